/*
 * Converts text to and from percent-encoded form one byte at a time. Encoding is strict and can't
 * fail; decoding never reports an error but falls back to the text it was given.
 */
#include "gdrive/percent_encoding.h"

#include <cstdint>

#include "core/utf8.h"

namespace qs::gdrive {
namespace {

bool passes_unencoded(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside kHex without
    // this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (passes_unencoded(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first: byte 0xC3 gives 12 and 3, so "%C3".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string form_encode(const std::vector<std::pair<std::string_view, std::string_view>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body.push_back('&');
    body += percent_encode(name);
    body.push_back('=');
    body += percent_encode(value);
  }
  return body;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%2" passes through unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skipping the digits means decoded output is never decoded again: "%2541" gives "%41",
        // not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  // The check covers the whole result, so one bad byte leaves every other escape undecoded too.
  if (!is_valid_utf8(out)) return std::string(text);
  return out;
}

}  // namespace qs::gdrive
