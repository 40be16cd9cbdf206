/*
 * Walks UTF-8 text byte by byte to validate, measure, cut and trim it. utf8_char_length holds the
 * strict rule, and is_valid_utf8 applies it character after character. utf8_prefix_bytes and
 * utf8_head look only at the kind of each byte, so they also give an answer for malformed text.
 */
#include "core/utf8.h"

#include <array>
#include <cstddef>

namespace qs {
namespace {

// The UTF-8 forms of the characters with the White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

// The length of the white-space character that `text` starts (or, with
// `at_end`, ends) with; 0 when there is none.
size_t white_space_at(std::string_view text, bool at_end) {
  // No entry is the start or the end of another, so the order of the table does not matter.
  for (const std::string_view ws : kWhiteSpace) {
    if (at_end ? text.ends_with(ws) : text.starts_with(ws)) return ws.size();
  }
  return 0;
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_char_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Only the second byte's range depends on the lead. E0 80 80 fails because 80 is below A0, and
  // ED A0 80, which would be the surrogate U+D800, fails because A0 is above 9F.
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Has to come before the reads below, which would otherwise run past a character cut short.
  if (text.size() < length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (!is_continuation(text[k])) return 0;
  }
  return length;
}

bool is_valid_utf8(std::string_view s) {
  while (!s.empty()) {
    const size_t length = utf8_char_length(s);
    // A length of 0 must end the loop, since removing nothing would repeat it for ever.
    if (length == 0) return false;
    s.remove_prefix(length);
  }
  return true;
}

std::size_t utf8_prefix_bytes(std::string_view text, std::size_t chars) {
  std::size_t at = 0;
  for (; chars > 0 && at < text.size(); --chars) {
    // A stray continuation byte counts as a character of its own here. For C3 A9 61 and one
    // character, the lead C3 takes A9 along and the result is 2.
    if (static_cast<unsigned char>(text[at++]) < 0xC0) continue;
    while (at < text.size() && is_continuation(text[at])) ++at;
  }
  return at;
}

std::string_view utf8_head(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[cut] is the first byte left out, and it exists because the text is longer than max_bytes.
  // For 61 C3 A9 and 2 bytes it is A9, so the cut moves back to 1 and the half character goes.
  std::size_t cut = max_bytes;
  while (cut > 0 && is_continuation(text[cut])) --cut;
  return text.substr(0, cut);
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  while (const size_t n = white_space_at(text, false)) text.remove_prefix(n);
  while (const size_t n = white_space_at(text, true)) text.remove_suffix(n);
  return text;
}

std::optional<std::string> shown_quoted(std::string_view text) {
  if (text.size() > kMaxShownTextBytes || !is_valid_utf8(text)) return std::nullopt;
  return "\"" + std::string(text) + "\"";
}

}  // namespace qs
