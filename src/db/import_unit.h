// The unit of work of a CSV import, which keeps going past records that
// fail: the rules that say when it must stop instead.
//
// Thread safety: uses only the connection passed in.
#pragma once

#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// Watches the transaction an import runs in. SQLite ends a transaction by
// itself when a write meets a full disk or an I/O error while pages are
// spilled: it rolls all of it back, and every statement after that would
// commit on its own, so an import that went on would commit part of a file
// that it then reports as failed.
class ImportUnit {
 public:
  // Notes whether `conn` is inside a transaction now. An import called
  // outside one (each record then commits alone) is never stopped for a
  // lost transaction.
  explicit ImportUnit(const Connection& conn) : conn_(conn), in_unit_(conn.in_transaction()) {}

  // Ok while the import may go on after `failure` at `where` ("row 5", as
  // the import's row messages number its records), whether that failure is
  // a record's own or a lookup's that the import takes as "not found".
  // Fails with kImportDiskFullText when the disk is full, and with
  // "The import stopped at <where>: the database ended its transaction
  // (<failure>). Nothing was imported." when the transaction is gone.
  Status may_go_on(std::string_view where, const Error& failure) const;
  // The same check before a record starts, without a failure at hand.
  Status still_open(std::string_view where) const;

 private:
  const Connection& conn_;
  bool in_unit_;
};

// Writes the pages the import changed into the log before its caller
// commits, so that a full disk is met here, where the import can say that
// nothing was imported (kImportDiskFullText), rather than in the commit.
// Other failures give SQLite's text. Does nothing outside a transaction.
Status flush_import(Connection& conn);

// `failure` in the import's words: kImportDiskFullText for a full disk,
// else unchanged.
Error import_failure(Error failure);

}  // namespace qs::db
