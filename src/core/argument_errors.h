// Every text with which either command door refuses arguments, made in this
// one place so that the page and the network answer alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json_value.h"

namespace qs {

// "invalid type: {described value}, expected {expected}".
std::string invalid_type_text(const JsonValue& got, std::string_view expected);
// "invalid value: integer `{digits}`, expected {expected}" (an integer
// outside the range of the wanted integer type).
std::string invalid_integer_value_text(std::string_view digits, std::string_view expected);
// "missing field `{key}`".
std::string missing_field_text(std::string_view key);
// "duplicate field `{key}`".
std::string duplicate_field_text(std::string_view key);
// "invalid length {length}, expected {expected}".
std::string invalid_length_text(std::size_t length, std::string_view expected);
// "struct {name}", what a record reader expects.
std::string struct_expectation(std::string_view name);
// "struct {name} with {count} elements" ("element" when count is 1).
std::string struct_length_expectation(std::string_view name, std::size_t count);
// "fewer elements in array", for an array longer than its record.
inline constexpr std::string_view kFewerElementsExpectation = "fewer elements in array";

// The page's frame: "invalid args `{key}` for command `{command}`: {inner}".
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view inner);
// "command {command} missing required key {key}".
std::string missing_required_key_text(std::string_view command, std::string_view key);
}  // namespace qs
