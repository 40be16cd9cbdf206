/*
 * Reads amounts and builds the row messages of an import. parse_amount_cents peels the text in a
 * fixed order: outer spaces, currency code, parentheses, sign and grouping commas, and what is
 * left must be a number from_chars reads to its last character. An ImportRow writes through to the
 * summary it was given, raising the row count when made and the skip or error count as the record
 * is judged; success_count is left to the caller.
 */
#include "core/import_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/utf8.h"

namespace qs {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A currency code written before or after the number.
std::string_view without_currency_code(std::string_view s) {
  // The size test comes first, so for text under three characters the wrapped `s.size() - 3` is
  // never used as an index.
  auto code_at = [&](size_t at) {
    return s.size() > 3 && is_letter(s[at]) && is_letter(s[at + 1]) && is_letter(s[at + 2]);
  };
  // The fourth character must not be a letter, so "AEDX 5" keeps its letters and is refused later
  // as no number.
  if (code_at(0) && !is_letter(s[3])) return trim_spaces(s.substr(3));
  if (code_at(s.size() - 3) && !is_letter(s[s.size() - 4])) {
    return trim_spaces(s.substr(0, s.size() - 3));
  }
  return s;
}

// "1,250" with `separator` ',': a first group of one to three digits, then
// groups of exactly three. Returns the digits alone, or nullopt.
std::optional<std::string> ungrouped(std::string_view digits, char separator) {
  // For "1,250" the first turn takes "1" and the second "250", giving "1250". "1250,000" fails on
  // its first group, and "1,250," on the empty last one.
  std::string out;
  size_t group = 0;
  bool first = true;
  for (size_t start = 0;; start = group + 1) {
    group = digits.find(separator, start);
    const std::string_view part = digits.substr(start, group - start);
    const bool fits = first ? !part.empty() && part.size() <= 3 : part.size() == 3;
    if (!fits || !all_digits(part)) return std::nullopt;
    out += part;
    first = false;
    if (group == std::string_view::npos) return out;
  }
}

// The number in the plain form from_chars reads, or nullopt.
std::optional<std::string> plain_number(std::string_view s) {
  std::string sign;
  // The sign comes off before grouping, so it does not count towards the first group's three
  // digits: "-1,250.00" becomes "-" + "1250" + ".00".
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    sign = std::string(1, s.front());
    s.remove_prefix(1);
  }
  const size_t period = s.find('.');
  // Commas only group the whole part ("1,250.00", "1,250"): a decimal comma
  // ("12,5") is not read.
  const std::string_view whole = s.substr(0, period);
  if (whole.find(',') == std::string_view::npos) return sign + std::string(s);
  auto digits = ungrouped(whole, ',');
  if (!digits) return std::nullopt;
  return sign + *digits + std::string(s.substr(whole.size()));
}

}  // namespace

bool name_too_long(std::string_view text) {
  return utf8_prefix_bytes(text, kMaxImportedNameChars) < text.size();
}

std::string quoted_cell(std::string_view cell) {
  constexpr size_t kShown = 40;
  const size_t cut = utf8_prefix_bytes(cell, kShown);
  return "\"" + std::string(cell.substr(0, cut)) + (cut < cell.size() ? "...\"" : "\"");
}

std::optional<int64_t> parse_amount_cents(std::string_view text) {
  text = without_currency_code(trim_spaces(text));
  bool negative = false;
  // The currency code is already gone here, so "AED (40)" is read as -40, while "(AED 40)" keeps
  // its code inside and is refused.
  if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
    negative = true;
    text = trim_spaces(text.substr(1, text.size() - 2));
  }
  std::optional<std::string> number = plain_number(text);
  if (!number) return std::nullopt;
  std::string_view digits = *number;
  // from_chars takes no plus sign; a second sign after it stays refused.
  if (digits.starts_with('+') && !digits.substr(1).starts_with('-')) digits.remove_prefix(1);
  // Parentheses already mean a negative, so "(-40)" is refused instead of turning into plus 40.
  if (negative && (digits.starts_with('-') || digits.starts_with('+'))) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // `end` short of the last character means trailing text, as in "12x". from_chars accepts "inf"
  // and "nan", hence the isfinite test.
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  const double cents = std::round((negative ? -value : value) * 100.0);
  // 2^63 is exactly representable; every double below it fits in int64_t.
  constexpr double kLimit = 9223372036854775808.0;
  // Multiplying by 100 can overflow a large finite value to infinity, which this range test also
  // refuses. The cast below is undefined for a double outside the range.
  if (!(cents >= -kLimit && cents < kLimit)) return std::nullopt;
  return static_cast<int64_t>(cents);
}

// The summary and the text behind `error_prefix` are referred to, not copied, so both must outlive
// the row. With `rows_before` 1, the first record is "row 2".
ImportRow::ImportRow(ImportSummary& summary, int64_t rows_before, std::string_view error_prefix)
    : summary_(summary), error_prefix_(error_prefix) {
  const std::string number = std::to_string(++summary_.total_rows + rows_before);
  where_ = "row " + number;
  row_ = "Row " + number + ": ";
}

void ImportRow::fail(std::string_view why) {
  summary_.error_details.push_back(row_ + std::string(error_prefix_) + std::string(why));
  ++summary_.error_count;
}

// Goes through note, so a skip message carries no error prefix, unlike a failure's.
void ImportRow::skip(std::string_view why) {
  note(why);
  ++summary_.skip_count;
}

void ImportRow::note(std::string_view text) {
  summary_.error_details.push_back(row_ + std::string(text));
}

// True means the failure is already counted and its message added; calling fail again for the same
// record would count it twice.
bool ImportRow::fails_unreadable(const CsvRecord& record, const std::vector<std::string>& header,
                                 std::span<const std::optional<std::size_t>> columns) {
  const std::optional<std::string> unread = unreadable_record(record, header, columns);
  if (unread) fail(*unread);
  return unread.has_value();
}

}  // namespace qs
