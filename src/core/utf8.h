// UTF-8 validation for text that leaves the program as JSON or is handed back
// as a string: the JSON writers refuse anything that is not UTF-8.
//
// Thread safety: pure function, safe from any thread.
#pragma once

#include <string_view>

namespace qs {

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no truncated sequence. The empty text is valid.
bool is_valid_utf8(std::string_view text);

}  // namespace qs
