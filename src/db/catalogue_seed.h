// Writes the built-in catalogue into a database whose schema exists.
//
// Every statement runs on the caller's connection and commits by itself
// unless the caller holds a transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

struct NameId {
  int64_t id;
  std::string name;
};

// Runs a prepared statement without parameters whose rows hold an id in
// column 0 and a name in column 1, and returns the rows in order. Rows that
// cannot be read are left out; a failing step ends the list early. Never
// fails.
std::vector<NameId> load_name_id_map(Statement& stmt);

// Inserts each built-in category and service that is missing by name, with
// its list position as display order and `timestamp` as both times. An
// existing name is left untouched. Fails with the first statement's error.
Status insert_builtin_categories_and_services(Connection& conn, const std::string& timestamp);

// Makes sure the built-in categories and services exist, then writes the
// built-in items and their prices unless the items table already holds 50
// rows or more. With 1 to 49 rows, items whose code begins with "ITEM-" (in
// any letter case) are first deleted with their prices, so a shop's own items
// stay and the built-in ones are written anew. Fails with the first failing
// statement's error; rows written before it stay.
Status seed_catalogue(Connection& conn);

// True when seed_catalogue would write a row, or when that cannot be read.
// Only reads.
bool catalogue_seed_needed(const Connection& conn);

}  // namespace qs::db
