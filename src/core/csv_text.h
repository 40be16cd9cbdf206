// The text of a CSV export as the page makes it (ui/shared/helpers/
// exportCsv.ts), for the lists the program writes to a file itself: every
// cell in double quotes with the quotes inside it doubled, cells joined by
// commas, lines by CR LF with none after the last, and a text cell that a
// spreadsheet would run as a formula behind an apostrophe.
//
// Thread safety: pure functions; a CsvPieces belongs to one writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace qs {

// A text cell as the file shows it: as it is, or behind an apostrophe when
// it starts with "=", "+", "-", "@", a tab or a CR and is neither a plain
// number ("-12.50", "1e5") nor a phone number ("+971 50 123 4567").
std::string csv_cell_text(std::string_view text);

// Appends one line of text cells: a CR LF first unless `out` is empty.
void append_csv_line(std::string& out, std::initializer_list<std::string_view> cells);
void append_csv_line(std::string& out, std::span<const std::string> cells);

// Takes one piece of an export's text; a failure ends the export.
using CsvTake = std::function<Status(std::string_view piece)>;

// The size of the pieces an export is handed on in: that of a whole list's
// JSON (core/json_writer.h), so that a CSV sent to a client terminal holds
// the server to a piece of the same size.
inline constexpr size_t kCsvPieceBytes = size_t{64} << 10;

// An export's lines handed on a piece at a time: lines are gathered until
// they hold `piece_bytes`, then handed to `take`, so that an export of any
// length is made in the memory of one piece and one line. The pieces
// joined are the text append_csv_line makes of the same lines.
class CsvPieces {
 public:
  explicit CsvPieces(CsvTake take, size_t piece_bytes = kCsvPieceBytes);

  // Adds one line of text cells; fails with `take`'s failure.
  Status line(std::initializer_list<std::string_view> cells);
  Status line(std::span<const std::string> cells);
  // Hands on the lines gathered since the last piece: the last call.
  Status finish();

 private:
  // Both line()s: appends the line, and hands the piece on once it is full.
  template <class Cells>
  Status add_line(const Cells& cells);

  CsvTake take_;
  size_t piece_bytes_;
  std::string piece_;
  bool started_ = false;
};

// An amount in cents as a plain number with two decimals ("1234.56",
// "-0.05"), as the page writes amounts into its exports.
std::string cents_decimal_text(int64_t cents);

}  // namespace qs
