// The program writes all its JSON text through JsonWriter (core/
// json_writer.h). Where a value is most easily built as a tree first (an
// audit row's details, a message of the window's shell, a request body of
// the Drive upload), the tree is nlohmann's, and its text is written here by
// the same writer: the same escapes, the same numbers, and a byte that is
// not part of well-formed UTF-8 becomes U+FFFD instead of throwing.
//
// Thread safety: pure functions, safe from any thread.
#pragma once

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json_writer.h"

namespace qs {

// Writes `value` (nlohmann's json or ordered_json) to `out`: an object's
// keys in the tree's own order.
template <class Tree>
void write_json_tree(JsonWriter& out, const Tree& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::object:
      out.begin_object();
      for (auto it = value.begin(); it != value.end(); ++it) {
        out.key(it.key());
        write_json_tree(out, it.value());
      }
      out.end_object();
      return;
    case Type::array:
      out.begin_array();
      for (const auto& element : value) write_json_tree(out, element);
      out.end_array();
      return;
    case Type::string:
      out.string(value.template get_ref<const std::string&>());
      return;
    case Type::boolean:
      out.boolean(value.template get<bool>());
      return;
    case Type::number_integer:
      out.integer(value.template get<int64_t>());
      return;
    case Type::number_unsigned:
      out.unsigned_integer(value.template get<uint64_t>());
      return;
    case Type::number_float:
      out.number(value.template get<double>());
      return;
    case Type::null:
    case Type::binary:
    case Type::discarded:
      out.null();
      return;
  }
}

// `value` as one line of JSON text without blanks. Anything nlohmann's json
// is made from (a brace list, a vector) is written as that json.
inline std::string json_text(const nlohmann::json& value) {
  JsonWriter out;
  write_json_tree(out, value);
  return out.take();
}
template <class Tree>
requires std::same_as<Tree, nlohmann::ordered_json> std::string json_text(const Tree& value) {
  JsonWriter out;
  write_json_tree(out, value);
  return out.take();
}

// `value` as a JSON number: the shortest text that reads back, with ".0"
// on whole numbers.
inline std::string json_number(double value) {
  JsonWriter out;
  out.number(value);
  return out.take();
}

// `text` as one JSON string.
inline std::string json_string(std::string_view text) {
  JsonWriter out;
  out.string(text);
  return out.take();
}

}  // namespace qs
