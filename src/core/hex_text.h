// Bytes as lowercase hexadecimal text, two digits a byte: the names and ids
// the program makes from random bytes or digests.
//
// Thread safety: pure function, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qs {

// "00ff10" for the bytes 0x00 0xFF 0x10.
std::string hex_text(std::string_view bytes);

}  // namespace qs
