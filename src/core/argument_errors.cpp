/*
 * Builds the texts that report bad command arguments. The pieces nest: the expectation helpers
 * word what was wanted, the type, value and length texts take that wording as their expected part,
 * and invalid_args_text wraps such a text with the key and command it concerns.
 */
#include "core/argument_errors.h"

namespace qs {
namespace {

// Views of temporaries such as std::to_string's result are fine here: they live until the call
// ends, and the returned string owns its copy.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

}  // namespace

std::string invalid_type_text(const JsonValue& got, std::string_view expected) {
  return concat({"invalid type: ", describe_json_value(got), ", expected ", expected});
}

std::string invalid_integer_value_text(std::string_view digits, std::string_view expected) {
  return concat({"invalid value: integer `", digits, "`, expected ", expected});
}

std::string missing_field_text(std::string_view key) {
  return concat({"missing field `", key, "`"});
}

std::string duplicate_field_text(std::string_view key) {
  return concat({"duplicate field `", key, "`"});
}

std::string invalid_length_text(std::size_t length, std::string_view expected) {
  return concat({"invalid length ", std::to_string(length), ", expected ", expected});
}

std::string struct_expectation(std::string_view name) { return concat({"struct ", name}); }

// Only a count of 1 is singular: "struct Args with 1 element", but "with 0 elements".
std::string struct_length_expectation(std::string_view name, std::size_t count) {
  return concat(
      {"struct ", name, " with ", std::to_string(count), count == 1 ? " element" : " elements"});
}

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view inner) {
  return concat({"invalid args `", key, "` for command `", command, "`: ", inner});
}

std::string missing_required_key_text(std::string_view command, std::string_view key) {
  return concat({"command ", command, " missing required key ", key});
}

}  // namespace qs
