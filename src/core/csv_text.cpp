#include "core/csv_text.h"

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

// The code point of the UTF-8 sequence at `at`, moving past it; -1 for a
// byte that starts no sequence.
int32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  int32_t point = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    point = lead & 0x07;
  } else {
    return -1;
  }
  for (; more > 0; --more) {
    if (at >= text.size()) return -1;
    const auto next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return -1;
    point = (point << 6) | (next & 0x3F);
  }
  return point;
}

// A white space as the page's patterns know it (JavaScript's \s).
bool is_page_space(int32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// \+[\d\s().-]+, the whole text.
bool is_phone_number(std::string_view text) {
  if (text.size() < 2 || text[0] != '+') return false;
  for (std::size_t at = 1; at < text.size();) {
    const int32_t c = next_code_point(text, at);
    const bool kept =
        (c >= '0' && c <= '9') || c == '(' || c == ')' || c == '.' || c == '-' || is_page_space(c);
    if (!kept) return false;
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
      return !is_plain_number(text) && !is_phone_number(text);
    default:
      return false;
  }
}

}  // namespace

std::string csv_cell_text(std::string_view text) {
  return needs_apostrophe(text) ? "'" + std::string(text) : std::string(text);
}

void append_csv_line(std::string& out, std::initializer_list<std::string_view> cells) {
  if (!out.empty()) out += "\r\n";
  bool first = true;
  for (const std::string_view cell : cells) {
    if (!first) out += ',';
    first = false;
    out += '"';
    if (needs_apostrophe(cell)) out += '\'';
    for (const char c : cell) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
}

std::string cents_decimal_text(int64_t cents) {
  const uint64_t magnitude =
      cents < 0 ? uint64_t{0} - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  const uint64_t hundredths = magnitude % 100;
  std::string text = cents < 0 ? "-" : "";
  text += std::to_string(magnitude / 100);
  text += '.';
  text += static_cast<char>('0' + hundredths / 10);
  text += static_cast<char>('0' + hundredths % 10);
  return text;
}

}  // namespace qs
