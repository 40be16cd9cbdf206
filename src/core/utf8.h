// UTF-8 validation for text that leaves the program as JSON or is handed back
// as a string: the JSON writers refuse anything that is not UTF-8. And the
// trimming of pasted or stored text, and the rule for a text a message shows
// as it is.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no truncated sequence. The empty text is valid.
bool is_valid_utf8(std::string_view text);

// The byte length of the well-formed UTF-8 character that `text` starts
// with (1 for ASCII), or 0 when it does not start with one: a stray or
// overlong byte, a surrogate, a character past U+10FFFF or cut short, or
// the empty text.
std::size_t utf8_char_length(std::string_view text);

// The byte length of the first `chars` characters of `text` as SQLite's
// substr() and length() count them: a byte from 0xC0 up takes the
// continuation bytes (0x80 to 0xBF) after it, any other byte is one
// character. On valid UTF-8 that is its characters.
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t chars);

// The longest start of `text` of at most `max_bytes` bytes that does not
// end inside a character (before a continuation byte).
std::string_view utf8_head(std::string_view text, std::size_t max_bytes);

// `text` without the Unicode white space (the White_Space property: ASCII
// tab to carriage return and space, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at either end.
std::string_view trim_unicode_whitespace(std::string_view text);

// The longest text a message shows as it is.
inline constexpr std::size_t kMaxShownTextBytes = 64;

// `text` in double quotes when a message can show it as it is: at most
// kMaxShownTextBytes bytes and valid UTF-8. Nothing otherwise: a long or
// binary value is named, never echoed.
std::optional<std::string> shown_quoted(std::string_view text);

}  // namespace qs
