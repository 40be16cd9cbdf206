/*
 * Appends JSON tokens to one buffer and places commas with a single flag instead of a stack of
 * open containers. Value methods first call before_value(), which writes the comma owed and sets
 * the flag; opening a container or writing a key clears it, and closing a container sets it again.
 * Nesting is not checked, so the caller must pair begin and end calls and write a key before each
 * member's value.
 */
#include "core/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/utf8.h"

namespace qs {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes copied into a JSON string as they are, without a look at what
// follows: printable ASCII but the quote and the backslash.
constexpr auto kPlainAscii = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

}  // namespace

// Runs before room() computes its write pointer, since resizing may move the buffer. With 250 of
// 256 bytes used, a request for 10 gives max(512, 260) = 512.
void JsonWriter::grow(std::size_t n) {
  if (sink_ == nullptr) {
    out_.resize(std::max(out_.size() * 2, length_ + n));
    return;
  }
  hand_over();
  // Back to pieces of kPiece after a longer string.
  out_.resize(std::max(n, kPiece));
}

void JsonWriter::hand_over() {
  if (sink_ == nullptr) return;
  if (length_ > 0 && !abandoned_) abandoned_ = !sink_->take(text());
  // Reset even after a refusal, so an abandoned writer reuses its buffer instead of growing it.
  length_ = 0;
}

void JsonWriter::null() {
  before_value();
  put("null");
}

void JsonWriter::boolean(bool value) {
  before_value();
  put(value ? "true" : "false");
}

void JsonWriter::integer(int64_t value) {
  before_value();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void JsonWriter::unsigned_integer(uint64_t value) {
  before_value();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void JsonWriter::number(double value) {
  // Tested ahead of before_value(), because null() makes that call itself and a second one would
  // add a stray comma.
  if (!std::isfinite(value)) return null();
  before_value();
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  const std::string_view text(buf, static_cast<std::size_t>(end - buf));
  put(text);
  // 5.0 is converted to "5" and gains ".0"; 1e+30 has an exponent and stays.
  if (text.find_first_of(".eE") == std::string_view::npos) put(".0");
}

void JsonWriter::string(std::string_view value) {
  before_value();
  write_string(value);
}

void JsonWriter::write_string(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && kPlainAscii[static_cast<unsigned char>(value[i])]) ++i;
  if (i == value.size()) {  // most texts: copied in one piece
    char* at = room(value.size() + 2);
    at[0] = '"';
    std::memcpy(at + 1, value.data(), value.size());
    at[value.size() + 1] = '"';
    return;
  }
  put('"');
  // For a"b the loop starts at i = 1, flushes a, writes the escape and sets plain to 2; the last
  // flush writes b.
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  auto flush = [&](std::size_t end) { put(value.substr(plain, end - plain)); };
  while (i < value.size()) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (kPlainAscii[c]) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t n = utf8_char_length(value.substr(i));
      if (n != 0) {
        i += n;
        continue;
      }
      flush(i);
      put("\xEF\xBF\xBD");
      // Skips one byte only, so the next is examined afresh.
      plain = ++i;
      continue;
    }
    flush(i);
    switch (c) {
      case '"':
        put("\\\"");
        break;
      case '\\':
        put("\\\\");
        break;
      case '\b':
        put("\\b");
        break;
      case '\f':
        put("\\f");
        break;
      case '\n':
        put("\\n");
        break;
      case '\r':
        put("\\r");
        break;
      case '\t':
        put("\\t");
        break;
      default:
        put("\\u00");
        put(kHex[c >> 4]);
        put(kHex[c & 0xF]);
    }
    plain = ++i;
  }
  flush(value.size());
  put('"');
}

void JsonWriter::raw(std::string_view json) {
  before_value();
  put(json);
}

void JsonWriter::begin_object() {
  before_value();
  put('{');
  need_comma_ = false;
}

void JsonWriter::key(std::string_view key) {
  before_value();
  write_string(key);
  put(':');
  need_comma_ = false;
}

void JsonWriter::plain_key(std::string_view key) {
  before_value();
  char* at = room(key.size() + 3);
  at[0] = '"';
  std::memcpy(at + 1, key.data(), key.size());
  at[key.size() + 1] = '"';
  at[key.size() + 2] = ':';
  need_comma_ = false;
}

void JsonWriter::end_object() {
  put('}');
  // An empty container left the flag false, so it must be set for the parent's next item.
  need_comma_ = true;
}

void JsonWriter::begin_array() {
  before_value();
  put('[');
  need_comma_ = false;
}

void JsonWriter::end_array() {
  put(']');
  need_comma_ = true;
}

}  // namespace qs
