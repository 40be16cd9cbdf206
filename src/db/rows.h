// Reading table rows into described records (core/record.h): one column per
// scalar field, in the order the record's description lists them, with the
// strict column readers of db::Statement. Fields that hold lists or other
// records take no column; the caller fills them.
//
// Thread safety: uses only the connection or statement passed in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/record.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::db {
namespace detail {

template <class T>
inline constexpr bool kIsColumn =
    std::is_same_v<T, int64_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, bool> ||
    std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, std::optional<int64_t>> || std::is_same_v<T, std::optional<double>> ||
    std::is_same_v<T, std::optional<std::string>> || std::is_same_v<T, std::optional<bool>>;

template <class T>
Status read_column(const Statement& s, int col, T& out) {
  if constexpr (std::is_same_v<T, int64_t>) {
    QS_ASSIGN_OR_RETURN(out, s.get_int(col));
  } else if constexpr (std::is_same_v<T, int32_t>) {
    QS_ASSIGN_OR_RETURN(const int64_t v, s.get_int(col));
    out = static_cast<int32_t>(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    QS_ASSIGN_OR_RETURN(out, s.get_bool(col));
  } else if constexpr (std::is_same_v<T, double>) {
    QS_ASSIGN_OR_RETURN(out, s.get_double(col));
  } else if constexpr (std::is_same_v<T, std::string>) {
    QS_TRY(s.read_text(col, out));
  } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
    QS_ASSIGN_OR_RETURN(out, s.get_optional_int(col));
  } else if constexpr (std::is_same_v<T, std::optional<double>>) {
    QS_ASSIGN_OR_RETURN(out, s.get_optional_double(col));
  } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
    QS_ASSIGN_OR_RETURN(const auto v, s.get_optional_int(col));
    out = v ? std::optional<bool>(*v != 0) : std::nullopt;
  } else {
    QS_TRY(s.read_optional_text(col, out));
  }
  return Status::Ok();
}

template <class R, auto... Members>
Status read_columns(const Statement& s, R& out, const RecordDescription<R, Members...>&) {
  int col = 0;
  Status status;
  auto one = [&](auto member) {
    using T = std::remove_cvref_t<decltype(out.*member)>;
    if constexpr (kIsColumn<T>) {
      if (status.ok()) status = read_column(s, col, out.*member);
      ++col;
    }
  };
  (one(Members), ...);
  return status;
}

}  // namespace detail

// Reads the current row of `s` into `out`.
template <DescribedRecord R>
Status read_row(const Statement& s, R& out) {
  return detail::read_columns(s, out, record_description<R>);
}

// Reads the remaining rows of `stmt`. Returns the first error; never a
// partial list. `expected` (an upper bound of the row count, or 0) is
// reserved up front: a long list then never moves its rows while it grows.
template <DescribedRecord R>
Result<std::vector<R>> collect_rows(Statement& stmt, size_t expected = 0) {
  std::vector<R> rows;
  rows.reserve(expected);
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) return rows;
    QS_TRY(read_row(stmt, rows.emplace_back()));
  }
}

// What a reader that walks a list hands each row to, in turn; a failure
// stops the walk with its text.
template <class R>
using RowTake = std::function<Status(const R&)>;

// Hands `take` each remaining row of `stmt` as the statement steps, read
// strictly into one record that is reused: nothing holds the rows. Stops
// at the first failure (of the step, the column reader or `take`) with its
// text.
template <DescribedRecord R>
Status for_each_row(Statement& stmt, const RowTake<R>& take) {
  R row{};
  return for_each_step(stmt, [&]() -> Status {
    QS_TRY(read_row(stmt, row));
    return take(row);
  });
}

// Reads the remaining rows of `stmt`, leaving out each row whose columns do
// not read as the record's fields (a NULL in a text column, a text in an
// integer column); a failure to step still fails.
template <DescribedRecord R>
Result<std::vector<R>> collect_readable_rows(Statement& stmt) {
  std::vector<R> rows;
  for (;;) {
    QS_ASSIGN_OR_RETURN(const bool has_row, stmt.step());
    if (!has_row) return rows;
    R row{};
    if (read_row(stmt, row).ok()) rows.push_back(std::move(row));
  }
}

// Runs `sql` with `args` bound in order and reads every row. Returns the
// first error (SQLite's text or a column reader's); never a partial list.
template <DescribedRecord R, typename... Args>
Result<std::vector<R>> query_rows(const Connection& conn, std::string_view sql,
                                  const Args&... args) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all(args...));
  return collect_rows<R>(stmt);
}

// `sql` prepared with `params` bound in order (filters built at run time).
// Returns SQLite's text on failure.
inline Result<Statement> prepare_bound(const Connection& conn, std::string_view sql,
                                       const std::vector<std::string>& params) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  int index = 0;
  for (const std::string& p : params) QS_TRY(stmt.bind(++index, p));
  return stmt;
}

// Runs `sql` with parameters bound from a list of texts and reads every
// row; `expected` as for collect_rows.
template <DescribedRecord R>
Result<std::vector<R>> query_rows_bound(const Connection& conn, std::string_view sql,
                                        const std::vector<std::string>& params,
                                        size_t expected = 0) {
  QS_ASSIGN_OR_RETURN(auto stmt, prepare_bound(conn, sql, params));
  return collect_rows<R>(stmt, expected);
}

// The first row; fails with "Query returned no rows" when there is none.
template <DescribedRecord R, typename... Args>
Result<R> query_row(const Connection& conn, std::string_view sql, const Args&... args) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, sql));
  QS_TRY(stmt.bind_all(args...));
  QS_TRY(stmt.step_row());
  R row{};
  QS_TRY(read_row(stmt, row));
  return row;
}

}  // namespace qs::db
