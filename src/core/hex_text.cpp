/*
 * Turns each byte into two digits, high half first, in a string reserved at its final size.
 */
#include "core/hex_text.h"

namespace qs {

std::string hex_text(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Unsigned, since a negative char would index before the digit table.
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

}  // namespace qs
