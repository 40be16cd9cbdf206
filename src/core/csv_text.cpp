/*
 * Writes CSV text whose cells are always quoted, and formats cents as decimal text. A cell whose
 * first character could make a spreadsheet read it as a formula gets a leading apostrophe, unless
 * the whole cell is a plain number or a phone number. Lines are either appended to a caller's
 * string or gathered by CsvPieces, which passes them on in pieces; both use append_line, so the
 * format is the same. After the last CsvPieces line, finish must be called to hand over what
 * remains.
 */
#include "core/csv_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/utf8.h"

namespace qs {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits from `at`; true when there was at least one.
bool skip_digits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at > start;
}

// [+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?, the whole text.
bool is_plain_number(std::string_view text) {
  // Accepts "-12.50", "5." and ".5e3", but not "." alone. "-1-2" stops at the second sign, short
  // of the end, and so fails the final length test.
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  if (skip_digits(text, at)) {
    if (at < text.size() && text[at] == '.') {
      ++at;
      skip_digits(text, at);
    }
  } else {
    if (at >= text.size() || text[at] != '.') return false;
    ++at;
    if (!skip_digits(text, at)) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!skip_digits(text, at)) return false;
  }
  return at == text.size();
}

// The UTF-8 forms of the white space beyond ASCII that the page's patterns
// know (JavaScript's \s): U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000 and U+FEFF.
constexpr std::array<std::string_view, 19> kPageWideSpaces = {
    "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
    "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};

// One ASCII character of a phone number: a digit, "(", ")", ".", "-" or
// white space.
bool is_phone_ascii(char c) {
  return is_digit(c) || c == '(' || c == ')' || c == '.' || c == '-' || c == ' ' ||
         (c >= '\t' && c <= '\r');
}

// \+[\d\s().-]+, the whole text.
bool is_phone_number(std::string_view text) {
  if (text.size() < 2 || text[0] != '+') return false;
  for (std::string_view rest = text.substr(1); !rest.empty();) {
    // A length of zero must end the loop, since removing no bytes would repeat the same step
    // forever.
    const std::size_t length = utf8_char_length(rest);
    if (length == 0) return false;
    const std::string_view c = rest.substr(0, length);
    const bool kept = length == 1 ? is_phone_ascii(c[0])
                                  : std::find(kPageWideSpaces.begin(), kPageWideSpaces.end(), c) !=
                                        kPageWideSpaces.end();
    if (!kept) return false;
    rest.remove_prefix(length);
  }
  return true;
}

bool needs_apostrophe(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
      // The exemptions matter only for "+" and "-", as neither pattern can start with the other
      // four characters. "-5" and "+1 (2) 3" stay as they are, while "-5+A1" gets the apostrophe.
      return !is_plain_number(text) && !is_phone_number(text);
    default:
      return false;
  }
}

}  // namespace

// Adds the apostrophe only; enclosing quotes and doubled inner quotes come from append_line.
std::string csv_cell_text(std::string_view text) {
  return needs_apostrophe(text) ? "'" + std::string(text) : std::string(text);
}

namespace {

// Appends one line of `cells`, after a CR LF when it follows another.
template <class Cells>
void append_line(std::string& out, const Cells& cells, bool follows_another) {
  // The break goes before a line, not after it, so the text ends without a line break.
  if (follows_another) out += "\r\n";
  bool first = true;
  for (const std::string_view cell : cells) {
    if (!first) out += ',';
    first = false;
    out += '"';
    // The apostrophe goes inside the quotes, making it part of the cell: =a"b is written as
    // "'=a""b".
    if (needs_apostrophe(cell)) out += '\'';
    for (const char c : cell) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
}

}  // namespace

void append_csv_line(std::string& out, std::initializer_list<std::string_view> cells) {
  // Text already in the string counts as an earlier line, so a new table must start with an empty
  // string.
  append_line(out, cells, !out.empty());
}

void append_csv_line(std::string& out, std::span<const std::string> cells) {
  append_line(out, cells, !out.empty());
}

CsvPieces::CsvPieces(CsvTake take, size_t piece_bytes)
    : take_(std::move(take)), piece_bytes_(piece_bytes) {}

template <class Cells>
Status CsvPieces::add_line(const Cells& cells) {
  // The flag, not the piece's emptiness, tells whether a line came before: a piece is emptied once
  // taken, and the next one must then begin with the line break.
  append_line(piece_, cells, started_);
  started_ = true;
  // Tested only after a whole line, so a piece never splits a line and may exceed the set size.
  if (piece_.size() < piece_bytes_) return Status::Ok();
  return finish();
}

Status CsvPieces::line(std::initializer_list<std::string_view> cells) { return add_line(cells); }

Status CsvPieces::line(std::span<const std::string> cells) { return add_line(cells); }

Status CsvPieces::finish() {
  // An empty piece is not passed on, so finish does nothing when the last line has just filled and
  // emptied one.
  if (piece_.empty()) return Status::Ok();
  QS_TRY(take_(piece_));
  piece_.clear();
  return Status::Ok();
}

std::string cents_decimal_text(int64_t cents) {
  // Negating as unsigned also works for the lowest int64_t, whose positive counterpart does not
  // fit the signed type.
  const uint64_t magnitude =
      cents < 0 ? uint64_t{0} - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  const uint64_t hundredths = magnitude % 100;
  // The sign comes from the cents, because the whole part may be zero: -5 gives "-0.05".
  std::string text = cents < 0 ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  text += static_cast<char>('0' + hundredths / 10);
  text += static_cast<char>('0' + hundredths % 10);
  return text;
}

}  // namespace qs
