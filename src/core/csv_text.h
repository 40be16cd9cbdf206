// The text of a CSV export as the page makes it (ui/shared/helpers/
// exportCsv.ts), for the lists the program writes to a file itself: every
// cell in double quotes with the quotes inside it doubled, cells joined by
// commas, lines by CR LF with none after the last, and a text cell that a
// spreadsheet would run as a formula behind an apostrophe.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qs {

// A text cell as the file shows it: as it is, or behind an apostrophe when
// it starts with "=", "+", "-", "@", a tab or a CR and is neither a plain
// number ("-12.50", "1e5") nor a phone number ("+971 50 123 4567").
std::string csv_cell_text(std::string_view text);

// Appends one line of text cells: a CR LF first unless `out` is empty.
void append_csv_line(std::string& out, std::initializer_list<std::string_view> cells);
void append_csv_line(std::string& out, std::span<const std::string> cells);

// An amount in cents as a plain number with two decimals ("1234.56",
// "-0.05"), as the page writes amounts into its exports.
std::string cents_decimal_text(int64_t cents);

}  // namespace qs
