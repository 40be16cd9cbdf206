#include "core/json_value.h"

#include <simdjson.h>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/json_text.h"
#include "core/utf8.h"

namespace qs {
namespace {

// Stable: a key written twice keeps its written order. Objects are small, so
// an insertion sort in place beats a merge sort's buffer.
void sort_members(std::vector<JsonMember>& members) {
  auto less = [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; };
  if (members.size() > 32) return std::stable_sort(members.begin(), members.end(), less);
  for (std::size_t i = 1; i < members.size(); ++i) {
    if (!less(members[i], members[i - 1])) continue;
    JsonMember moving = std::move(members[i]);
    std::size_t j = i;
    for (; j > 0 && less(moving, members[j - 1]); --j) members[j] = std::move(members[j - 1]);
    members[j] = std::move(moving);
  }
}

// Builds a JsonValue from the parser's events. The stack holds the open
// containers; only the innermost one grows, so pointers to the outer ones
// stay valid.
class TreeBuilder {
 public:
  using json = nlohmann::json;

  bool null() { return put(JsonValue{}); }
  bool boolean(bool v) {
    JsonValue value{.kind = JsonValue::Kind::kBool};
    value.boolean = v;
    return put(std::move(value));
  }
  bool number_integer(json::number_integer_t v) {
    JsonValue value{.kind = JsonValue::Kind::kInt};
    value.int_value = v;
    return put(std::move(value));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    JsonValue value{.kind = JsonValue::Kind::kUint};
    value.uint_value = v;
    return put(std::move(value));
  }
  bool number_float(json::number_float_t v, const json::string_t&) {
    JsonValue value{.kind = JsonValue::Kind::kFloat};
    value.float_value = v;
    return put(std::move(value));
  }
  bool string(json::string_t& v) {
    JsonValue value{.kind = JsonValue::Kind::kString};
    value.text = std::move(v);
    return put(std::move(value));
  }
  bool binary(json::binary_t&) { return false; }  // not produced by the JSON text parser
  bool start_object(std::size_t) { return open(JsonValue::Kind::kObject); }
  bool key(json::string_t& k) {
    auto& members = stack_.back()->members;
    members.push_back(JsonMember{std::move(k), JsonValue{}});
    return true;
  }
  bool end_object() {
    sort_members(stack_.back()->members);
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(JsonValue::Kind::kArray); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (auto pos = error_.find("] "); error_.starts_with("[json.exception") && pos != error_.npos) {
      error_.erase(0, pos + 2);
    }
    return false;
  }

  JsonValue& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  // Stores a finished value where the parser is: the root, the next array
  // element, or the value of the member whose key came last.
  JsonValue* place(JsonValue value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    JsonValue& container = *stack_.back();
    if (container.kind == JsonValue::Kind::kArray) {
      container.elements.push_back(std::move(value));
      return &container.elements.back();
    }
    container.members.back().value = std::move(value);
    return &container.members.back().value;
  }
  bool put(JsonValue value) {
    place(std::move(value));
    return true;
  }
  bool open(JsonValue::Kind kind) {
    if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      error_ = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    stack_.push_back(place(JsonValue{.kind = kind}));
    return true;
  }

  JsonValue root_;
  std::vector<JsonValue*> stack_;
  std::string error_;
};

// Copies simdjson's document into the tree. The parser's depth limit bounds
// the recursion.
void build(simdjson::dom::element e, JsonValue& out) {
  using Type = simdjson::dom::element_type;
  switch (e.type()) {
    case Type::ARRAY: {
      out.kind = JsonValue::Kind::kArray;
      const simdjson::dom::array array = e.get_array().value_unsafe();
      out.elements.reserve(array.size());
      for (simdjson::dom::element child : array) build(child, out.elements.emplace_back());
      break;
    }
    case Type::OBJECT: {
      out.kind = JsonValue::Kind::kObject;
      const simdjson::dom::object object = e.get_object().value_unsafe();
      out.members.reserve(object.size());
      for (simdjson::dom::key_value_pair field : object) {
        JsonMember& member = out.members.emplace_back(JsonMember{std::string(field.key), {}});
        build(field.value, member.value);
      }
      sort_members(out.members);
      break;
    }
    case Type::INT64: {
      const int64_t v = e.get_int64().value_unsafe();
      if (v < 0) {
        out.kind = JsonValue::Kind::kInt;
        out.int_value = v;
      } else {
        out.kind = JsonValue::Kind::kUint;
        out.uint_value = static_cast<uint64_t>(v);
      }
      break;
    }
    case Type::UINT64:
      out.kind = JsonValue::Kind::kUint;
      out.uint_value = e.get_uint64().value_unsafe();
      break;
    case Type::DOUBLE:
      out.kind = JsonValue::Kind::kFloat;
      out.float_value = e.get_double().value_unsafe();
      break;
    case Type::STRING:
      out.kind = JsonValue::Kind::kString;
      out.text = std::string(e.get_string().value_unsafe());
      break;
    case Type::BOOL:
      out.kind = JsonValue::Kind::kBool;
      out.boolean = e.get_bool().value_unsafe();
      break;
    case Type::NULL_VALUE:
      out.kind = JsonValue::Kind::kNull;
      break;
  }
}

// Calls are small; a thread keeps one parser for them so its buffers are
// reused. A large message gets a parser of its own that is freed with it.
constexpr std::size_t kReusedParserBytes = std::size_t{64} << 10;

std::optional<JsonValue> parse_fast(std::string_view text) {
  auto parse_with = [&](simdjson::dom::parser& parser) -> std::optional<JsonValue> {
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) {
      return std::nullopt;
    }
    JsonValue value;
    build(root, value);
    return value;
  };
  if (text.size() > kReusedParserBytes) {
    simdjson::dom::parser parser;
    if (parser.allocate(text.size(), kMaxJsonDepth) != simdjson::SUCCESS) return std::nullopt;
    return parse_with(parser);
  }
  thread_local simdjson::dom::parser parser;
  thread_local bool ready = parser.allocate(kReusedParserBytes, kMaxJsonDepth) == simdjson::SUCCESS;
  if (!ready) return std::nullopt;
  return parse_with(parser);
}

}  // namespace

std::span<const JsonMember> JsonValue::find(std::string_view key) const {
  auto found =
      std::ranges::equal_range(members, key, std::ranges::less{},
                               [](const JsonMember& m) -> std::string_view { return m.key; });
  return {found.begin(), found.end()};
}

Result<JsonValue> parse_json(std::string_view text) {
  if (auto fast = parse_fast(text)) return std::move(*fast);
  // The slower reader decides what the fast one refused: it names the fault
  // and its place, and it reads integers beyond 64 bits as numbers.
  TreeBuilder builder;
  if (!nlohmann::json::sax_parse(text, &builder)) {
    return Error{builder.error().empty() ? "invalid JSON" : builder.error()};
  }
  return std::move(builder.root());
}

std::string describe_json_value(const JsonValue& value) {
  using Kind = JsonValue::Kind;
  switch (value.kind) {
    case Kind::kNull:
      return "null";
    case Kind::kBool:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::kInt:
      return "integer `" + std::to_string(value.int_value) + "`";
    case Kind::kUint:
      return "integer `" + std::to_string(value.uint_value) + "`";
    case Kind::kFloat:
      return "floating point `" + json_number(value.float_value) + "`";
    case Kind::kString: {
      // An error text names the value, it never echoes megabytes of input.
      if (value.text.size() <= kMaxShownTextBytes) return "string " + json_string(value.text);
      return "string " + json_string(utf8_head(value.text, kMaxShownTextBytes)) + "… (" +
             std::to_string(value.text.size()) + " bytes)";
    }
    case Kind::kArray:
      return "sequence";
    case Kind::kObject:
      return "map";
  }
  return "null";
}

}  // namespace qs
