// The JSON form in which both command doors receive arguments. Unlike a
// JSON library's object, it keeps a key written twice as two members, so
// that each reader decides: the network's command arguments refuse the
// field given twice, the other readers take the later value. Object members are kept sorted by key
// in byte order (a repeated key keeps its written order), the order in which record readers visit
// them.
//
// Thread safety: plain values; no shared state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qs {

struct JsonMember;

struct JsonValue {
  enum class Kind : uint8_t { kNull, kBool, kInt, kUint, kFloat, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  int64_t int_value = 0;            // kInt: a negative integer
  uint64_t uint_value = 0;          // kUint: a non-negative integer up to 2^64-1
  double float_value = 0;           // kFloat: a fraction, an exponent, or an integer beyond 64 bits
  std::string text;                 // kString
  std::vector<JsonValue> elements;  // kArray
  std::vector<JsonMember> members;  // kObject, sorted by key

  bool is_null() const { return kind == Kind::kNull; }
  // The members named `key`, in written order; empty when not an object.
  std::span<const JsonMember> find(std::string_view key) const;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// Objects and arrays may nest this deep; deeper input is refused rather
// than risking the stack.
inline constexpr int kMaxJsonDepth = 128;

// Parses one complete JSON text. Fails with the parser's description of the
// fault and its position ("parse error at line 1, column 3: ...").
Result<JsonValue> parse_json(std::string_view text);

// How a refused value is named in argument errors: "null", "boolean `true`",
// "integer `5`", "floating point `2.5`", "string \"x\"", "sequence", "map".
// A string longer than 64 bytes is quoted up to there, then "… (N bytes)".
std::string describe_json_value(const JsonValue& value);

}  // namespace qs
