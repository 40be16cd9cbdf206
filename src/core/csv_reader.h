// Reading a CSV table held in memory, with libcsv doing the splitting:
// comma-separated fields, double-quote quoting with "" for a quote inside,
// records ended by LF, CR LF or a lone CR (also inside no quotes only),
// blank lines skipped, records of any length. On top of libcsv this reader
// skips a leading UTF-8 byte-order mark, trims the surrounding whitespace
// of every field after unquoting, refuses a record that is not UTF-8 (that
// record only), refuses a record in which text follows the closing quote of
// a cell (that record only: the rest of that cell is read as unquoted text,
// and reading goes on at the first line after the record's end, so no record
// is ever made from lines inside one of its quoted cells), and refuses the
// record in which a quote opens that is never closed (the last record then:
// reading stops there, as the rest of the text is inside it). A quote inside
// a cell that does not begin with one is text (5" stays 5").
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

inline constexpr std::string_view kUnterminatedQuoteText =
    "a quoted field is never closed: a double quote opens here and no closing quote follows, so "
    "this record and every line after it cannot be read";

inline constexpr std::string_view kTextAfterQuoteText =
    "text follows the closing quote of a cell: a double quote inside a quoted cell must be "
    "written twice (\"\"), and a cell that starts with one must end with one";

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
