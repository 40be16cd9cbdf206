// What a CSV import answers: its row counts and the message of every row
// that was skipped or failed, and the amount reader both imports share.
//
// Thread safety: plain values and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/csv_reader.h"
#include "core/record.h"

namespace qs {

struct ImportSummary {
  int64_t total_rows = 0;
  int64_t success_count = 0;
  int64_t skip_count = 0;
  int64_t error_count = 0;
  std::vector<std::string> error_details;  // row messages in record order
};
constexpr auto describe_record(std::type_identity<ImportSummary>) {
  using R = ImportSummary;
  return record<R>("ImportSummary", field<&R::total_rows>("total_rows"),
                   field<&R::success_count>("success_count"), field<&R::skip_count>("skip_count"),
                   field<&R::error_count>("error_count"),
                   field<&R::error_details>("error_details"));
}

// One record of an import: counted in the summary's rows when it is made,
// and named in its messages by its row, its place among the records plus
// `rows_before` (the rows the file holds above the first record that the
// import's messages count).
class ImportRow {
 public:
  ImportRow(ImportSummary& summary, int64_t rows_before, std::string_view error_prefix);

  // "row <n>", as a failure that ends the whole import names the record.
  const std::string& where() const { return where_; }
  // Counts the record as failed: "Row <n>: " + the error prefix + `why`.
  void fail(std::string_view why);
  // Counts the record as skipped: "Row <n>: " + `why`.
  void skip(std::string_view why);
  // Adds "Row <n>: " + `text`, a message that neither fails nor skips it.
  void note(std::string_view text);
  // Fails the record when it cannot be read as a row (unreadable_record,
  // core/csv_reader.h) and says so.
  bool fails_unreadable(const CsvRecord& record, const std::vector<std::string>& header,
                        std::span<const std::optional<std::size_t>> columns);

 private:
  ImportSummary& summary_;
  std::string where_;
  std::string row_;  // "Row <n>: "
  std::string_view error_prefix_;
};

// The text of an import that met a full disk. The import is one unit of
// work, so nothing of it stays.
inline constexpr const char* kImportDiskFullText =
    "The disk is full, so nothing was imported. Free some space on the disk and import the "
    "file again.";

// An amount in the currency's major unit as cents: the value × 100 rounded
// half away from zero in double precision, so "0.285" gives 28. Read are the
// forms a spreadsheet writes:
//   - a plain number: "12.50", "-3", "+0.5", "1e2", ".5";
//   - thousands grouped with commas: "1,250.00" and "1,250" are 1250 (the
//     groups after the first have exactly three digits);
//   - a three-letter currency code before or after, with or without a space:
//     "AED 300", "300 AED", "aed300";
//   - accounting negatives in parentheses: "(40.00)" is -40.
// Nullopt for anything else (a decimal comma, "12,5", included: read, it
// would make "1,250" the one form meaning 1250 or 1.25), for the words for
// infinity and not-a-number, and for cents outside 64 bits: those would
// otherwise be stored as 0 or the largest integer and overflow every later
// total.
std::optional<int64_t> parse_amount_cents(std::string_view text);

// The longest name an import takes (a customer's, an item's, a code, a
// category's, a service's), in characters: longer text is a mistake in the
// file (a column shifted, a whole paragraph pasted) that would overflow every
// screen and receipt.
inline constexpr size_t kMaxImportedNameChars = 200;

// Whether valid UTF-8 `text` has more than kMaxImportedNameChars characters.
bool name_too_long(std::string_view text);

// `cell` in double quotes for a row message, cut after 40 characters with
// "..." so one long cell cannot flood the summary.
std::string quoted_cell(std::string_view cell);

}  // namespace qs
