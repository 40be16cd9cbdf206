// A keyed digest of a set of rows (a, b), or of rows of any width, for
// telling whether a table holds exactly the rows a query answers without
// sorting either: two sets of millions of rows are compared in one pass over
// each.
//
// The key (SipHash's) is drawn at random for each RowSetDigest, so nobody
// who wrote the rows can make two different sets answer the same digest;
// two equal sets always do. A row repeated within a run of rows of the same
// integer b is counted once, as an INSERT OR IGNORE into a table keyed by
// (a, b) keeps it; any other repeat makes the digests differ, which costs
// the caller only a fill it could have skipped.
//
// Thread safety: belongs to the connection's thread.
#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

class RowSetDigest {
 public:
  // Registers the aggregate row_set_digest(a, b) on `conn` for the life of
  // the returned object, which must not outlive `conn`. Returns SQLite's
  // text, or "Failed to set up the row digest" when OpenSSL fails.
  static Result<RowSetDigest> on(const Connection& conn);
  ~RowSetDigest();
  RowSetDigest(RowSetDigest&& other) noexcept;
  RowSetDigest(const RowSetDigest&) = delete;
  RowSetDigest& operator=(const RowSetDigest&) = delete;
  RowSetDigest& operator=(RowSetDigest&&) = delete;

  // The digest of the rows (a, b) that `rows`, a query of two columns,
  // answers. Returns SQLite's text on failure.
  Result<std::string> of(const std::string& rows) const;

  // The digest of the rows that `rows`, a query of `columns` columns,
  // answers, each row counted as often as it comes (no row is ever merged
  // with another): two multisets of rows agree exactly when equal. Returns
  // SQLite's text on failure.
  Result<std::string> of_rows(const std::string& rows, int columns) const;

  struct Key;

 private:
  RowSetDigest(const Connection& conn, std::unique_ptr<Key> key);
  const Connection* conn_;
  std::unique_ptr<Key> key_;
};

}  // namespace qs::db
