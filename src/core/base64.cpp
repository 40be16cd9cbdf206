/*
 * Turns bytes into Base64 text and back. Both public encoders run one shared routine and differ in
 * the alphabet and padding they pass to it. Decoding reads a table derived from the standard
 * alphabet, takes whole groups of four symbols first, then handles the last group apart, since
 * padding, length and leftover bits matter there. The unpadded decoder adds the missing "=" and
 * hands over to the strict one, so both accept the same canonical form.
 */
#include "core/base64.h"

#include <array>
#include <cstdint>

namespace qs {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> table{};
  // Zero is the value of "A", so bytes outside the alphabet need a marker above 63.
  for (auto& v : table) v = kInvalid;
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kStandard[i])] = i;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = make_decode_table();

Error invalid_symbol(size_t offset, unsigned char c) {
  return Error{"Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + "."};
}

std::string encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to uint8_t come before the shifts because a plain char may be signed, and a byte
    // such as 0xFF would otherwise spread ones over the whole group.
    const uint32_t group = (static_cast<uint8_t>(bytes[i]) << 16) |
                           (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(group >> shift) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // Absent bytes stay zero, so the spare bits of the last symbol are zero, as decode_base64_strict
  // demands.
  uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
  if (rest == 2) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
  out.push_back(alphabet[(group >> 18) & 63]);
  out.push_back(alphabet[(group >> 12) & 63]);
  if (rest == 2) out.push_back(alphabet[(group >> 6) & 63]);
  if (pad) out.append(3 - rest, '=');
  return out;
}

}  // namespace

std::string encode_base64(std::string_view bytes) { return encode(bytes, kStandard, true); }

std::string encode_base64url(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

Result<std::string> decode_base64_strict(std::string_view in) {
  const size_t n = in.size();
  const size_t rem = n % 4;
  // A lone trailing symbol: name a stray character (a line end, say) first.
  if (rem == 1) {
    const auto last = static_cast<unsigned char>(in[n - 1]);
    if (last != '=' && kDecode[last] == kInvalid) return invalid_symbol(n - 1, last);
  }
  // Whole groups of four before the last group, which may carry padding.
  const size_t whole = n < 4 ? 0 : n - rem - (rem == 0 ? 4 : 0);
  std::string out;
  out.reserve(n / 4 * 3 + 3);
  for (size_t i = 0; i < whole; i += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if (kDecode[c] == kInvalid) return invalid_symbol(i + k, c);
      group = (group << 6) | kDecode[c];
    }
    out.push_back(static_cast<char>(group >> 16));
    out.push_back(static_cast<char>(group >> 8));
    out.push_back(static_cast<char>(group));
  }

  size_t morsels = 0, padding = 0, first_padding = 0;
  unsigned char last_symbol = 0;
  uint32_t values[4] = {0, 0, 0, 0};
  for (size_t k = 0; whole + k < n; ++k) {
    const auto c = static_cast<unsigned char>(in[whole + k]);
    if (c == '=') {
      // At least two symbols are needed to make one byte, so "=" can stand only third or fourth in
      // the group.
      if (k < 2) return invalid_symbol(whole + k, c);
      if (padding == 0) first_padding = k;
      ++padding;
      continue;
    }
    // A symbol after padding is blamed on the first "=", not on the symbol itself: "QQ=A" reports
    // offset 2.
    if (padding > 0) return invalid_symbol(whole + first_padding, '=');
    if (kDecode[c] == kInvalid) return invalid_symbol(whole + k, c);
    last_symbol = c;
    values[morsels++] = kDecode[c];
  }
  if (n > 0 && morsels < 2)
    return Error{"Invalid input length: " + std::to_string(whole + morsels)};
  if ((padding + morsels) % 4 != 0) return Error{"Invalid padding"};
  // Only empty input gets here without symbols, and it decodes to empty output.
  if (morsels == 0) return out;

  const uint32_t bits = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
  const size_t out_bytes = morsels - 1;  // 2 symbols give 1 byte, 3 give 2, 4 give 3
  // Bits the last symbol carries beyond the output bytes must be zero.
  const uint32_t unused = bits & ((1u << (24 - out_bytes * 8)) - 1);
  // "QQ==" gives bits 0x410000, whose low 16 are zero, so it decodes to 0x41. "QR==" leaves 0x1000
  // there and is refused, which keeps a single spelling for each byte string.
  if (unused != 0) {
    return Error{"Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                 std::to_string(whole + morsels - 1) + "."};
  }
  for (size_t b = 0; b < out_bytes; ++b) out.push_back(static_cast<char>(bits >> (16 - 8 * b)));
  return out;
}

Result<std::string> decode_base64_unpadded(std::string_view text) {
  if (const size_t pad = text.find('='); pad != std::string_view::npos) {
    return invalid_symbol(pad, '=');
  }
  // Checked before padding, since one leftover symbol plus three "=" would be reported as a bad
  // symbol instead of a bad length.
  if (text.size() % 4 == 1) return Error{"Invalid input length: " + std::to_string(text.size())};
  std::string padded(text);
  // Padding goes at the end only, so offsets in the strict decoder's errors also fit the caller's
  // text.
  if (padded.size() % 4 != 0) padded.append(4 - padded.size() % 4, '=');
  return decode_base64_strict(padded);
}

bool is_base64_symbol(char c) { return kDecode[static_cast<unsigned char>(c)] != kInvalid; }

}  // namespace qs
