// The price list's CSV export (Services & Rates), made by the program from
// the catalogue as the screen makes it from the lists it holds
// (ui/catalogue/pricingLogic.ts): the layout the price-matrix import reads,
// in the CSV form of every export (core/csv_text.h), so that a catalogue of
// thousands of items is written without the page building it.
//
// Thread safety: as the connection.
#pragma once

#include "core/csv_text.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::catalogue {

// The refusal of an export of a catalogue with no item.
inline constexpr const char* kNoItemsToExportText = "No items available to export.";

// Hands `take` the CSV text of every item (query_catalog_items' order,
// active or not), a piece at a time (CsvPieces): the header "Category",
// "Item Code", "Item Name" and every service's name (list_services' order),
// then per item its category name (empty without one), code, name and per
// service its price in units with two decimals, empty where it has none.
// Fails with kNoItemsToExportText when there is no item, before anything is
// handed on, else with the database's or `take`'s text. The caller holds a
// read transaction so that items and services show one state.
Status pricing_csv(const db::Connection& conn, const CsvTake& take);

}  // namespace qs::catalogue
