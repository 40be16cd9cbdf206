// Reading a CSV table held in memory: comma-separated fields, double-quote
// quoting with "" for a quote inside, records ended by LF, CR LF or a lone
// CR (inside no quotes), blank lines skipped, records of any length. A
// leading UTF-8 byte-order mark is skipped, and the surrounding whitespace
// of every field is trimmed after unquoting.
//
// Quoting is strict, so that no text inside a quoted cell ever becomes a
// record or a field of another: a quote may open a cell only as its first
// byte and must close before the comma or line break that ends the cell.
// Any other quote refuses its record (that record only), where:
//   - a quote inside a cell that does not start with one (5", or a space
//     before the opening quote) is read as text, so the record ends where a
//     strict RFC 4180 reader ends it;
//   - after text that follows a closing quote, a strict reader starts again
//     on the next line, while the text may as well have been meant as part
//     of the cell; every line up to where both readings agree again on the
//     start of a record belongs to the refused record;
//   - a quote that opens and is never closed (in either reading) ends the
//     reading: nothing from that record on is read, and its error names the
//     line where reading stopped.
// Every record read is thus one a strict reader (Python's csv with
// strict=True, going on at the next line after an error) reads the same
// way.
//
// Thread safety: pure function, safe from any thread.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qs {

inline constexpr std::string_view kQuoteInsideText =
    "a double quote stands inside a cell that does not start with one: a quote may open a cell "
    "only as its first character (no space before it), and a quote within a quoted cell is "
    "written twice (\"\")";

inline constexpr std::string_view kTextAfterQuoteText =
    "text follows the closing quote of a cell: a double quote inside a quoted cell must be "
    "written twice (\"\"), and a cell that starts with one must end with one";

// The error of the record whose quote is never closed, reading having
// stopped at `line` (the record's first line; the file's first is 1).
std::string unterminated_quote_text(std::size_t line);

struct CsvRecord {
  std::vector<std::string> fields;  // trimmed
  // Set when the record cannot be read; its fields are then empty.
  std::optional<std::string> error;

  // The field at `index`, or null when the record is shorter.
  const std::string* field(std::size_t index) const {
    return index < fields.size() ? &fields[index] : nullptr;
  }
  // The field at `index`, or the empty text when the record is shorter.
  std::string_view field_or_empty(std::size_t index) const {
    const std::string* f = field(index);
    return f ? std::string_view(*f) : std::string_view();
  }
};

struct CsvTable {
  std::vector<std::string> header;  // the first record; empty for an empty text
  std::vector<CsvRecord> records;   // every later record, in file order
};

// Splits `text` into the header and the records. Fails when the header line
// cannot be read ("CSV header error: " + its error text) or memory runs out.
Result<CsvTable> read_csv_table(std::string_view text);

// A line break inside a cell that holds one line (a code, a name, a phone
// number, an amount) nearly always comes from a quote opened by mistake that
// took the following lines, and the records on them, into that cell. Returns
// the row's message for the first such cell among `columns` (the columns
// the caller reads that hold one line; nullopt entries are skipped) or past
// the header's width, where no cell is expected; nullopt when there is none.
std::optional<std::string> cell_over_lines(const CsvRecord& record,
                                           const std::vector<std::string>& header,
                                           std::span<const std::optional<std::size_t>> columns);

// A cell past the header's width that holds text nearly always comes from
// a comma inside a cell that is not in double quotes (a decimal comma in
// "12,5", an address "Marina, Dubai"), which moved every later cell of the
// record one column on: each of them would be read under another column.
// Returns the row's message for the first such cell; nullopt when every cell
// past the header is empty (trailing commas).
std::optional<std::string> cell_past_header(const CsvRecord& record,
                                            const std::vector<std::string>& header);

// Why `record` cannot be read as a row, "Failed to read record: " + the
// reason: its own error, else cell_over_lines' for `columns`, else
// cell_past_header's. Nullopt when it can be read.
std::optional<std::string> unreadable_record(const CsvRecord& record,
                                             const std::vector<std::string>& header,
                                             std::span<const std::optional<std::size_t>> columns);

// Header names compare after folding A to Z to lower case.
//
// The column of the first of `names` that some header matches (the leftmost
// such header); nullopt when none matches.
std::optional<std::size_t> find_column(const std::vector<std::string>& header,
                                       std::initializer_list<std::string_view> names);
// The leftmost column whose header matches any of `names`.
std::optional<std::size_t> find_first_column(const std::vector<std::string>& header,
                                             std::initializer_list<std::string_view> names);

}  // namespace qs
