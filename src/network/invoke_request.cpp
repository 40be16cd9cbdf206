#include "network/invoke_request.h"

#include <algorithm>
#include <cctype>

namespace qs::network {
namespace {

constexpr std::string_view kParseFailed = "Failed to parse the request body as JSON: ";
constexpr std::string_view kWrongShape =
    "Failed to deserialize the JSON body into the target type: ";

HttpRefusal malformed(std::string_view fault) {
  return {400, std::string(kParseFailed) + std::string(fault)};
}
HttpRefusal wrong_shape(std::string_view fault) {
  return {422, std::string(kWrongShape) + std::string(fault)};
}

bool is_token(std::string_view text) {
  static constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?={} \t";
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return c > 0x20 && c < 0x7f && kSpecials.find(c) == std::string_view::npos;
  });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Builds the door's message from a name and optional arguments.
InvokeRequest make_request(std::string cmd, JsonValue* args) {
  InvokeRequest request;
  request.cmd = cmd;
  request.message.kind = JsonValue::Kind::kObject;
  if (args != nullptr) request.message.members.push_back(JsonMember{"args", std::move(*args)});
  JsonValue name{.kind = JsonValue::Kind::kString};
  name.text = std::move(cmd);
  request.message.members.push_back(JsonMember{"cmd", std::move(name)});
  return request;
}

std::variant<InvokeRequest, HttpRefusal> from_cmd_value(JsonValue& cmd, JsonValue* args) {
  if (cmd.kind != JsonValue::Kind::kString) {
    return wrong_shape("cmd: invalid type: " + describe_json_value(cmd) + ", expected a string");
  }
  return make_request(std::move(cmd.text), args);
}

// The length of the first JSON value of `body` with the blanks before it:
// what follows is not the call's business. Only brackets and strings are
// followed; the parser judges whether the value is well formed. When the
// value does not end, the whole body is taken, so the parser reports it.
std::size_t first_value_length(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size() &&
         (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) {
    ++i;
  }
  int depth = 0;
  bool in_string = false;
  for (; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (depth == 0) return i + 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        if (--depth <= 0) return i + 1;
        break;
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case ',':
        // The end of a number or a literal at the top.
        if (depth == 0) return i;
        break;
      default:
        break;
    }
  }
  return body.size();
}

}  // namespace

bool is_json_content_type(std::string_view content_type) {
  if (!std::ranges::all_of(content_type,
                           [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); })) {
    return false;
  }
  const std::string_view essence = trim(content_type.substr(0, content_type.find(';')));
  const auto slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = essence.substr(0, slash);
  const std::string_view subtype = essence.substr(slash + 1);
  if (!is_token(type) || !is_token(subtype) || !iequals(type, "application")) return false;
  return iequals(subtype, "json") ||
         (subtype.size() > 5 && iequals(subtype.substr(subtype.size() - 5), "+json"));
}

std::variant<InvokeRequest, HttpRefusal> read_invoke_request(std::string_view body) {
  auto parsed = parse_json(body.substr(0, first_value_length(body)));
  if (!parsed.ok()) return malformed(parsed.error().text);
  JsonValue& root = parsed.value();
  if (root.kind == JsonValue::Kind::kArray) {
    const std::size_t n = root.elements.size();
    if (n > 2)
      return malformed("invalid length " + std::to_string(n) +
                       ", expected fewer elements in array");
    if (n < 2) {
      return wrong_shape("invalid length " + std::to_string(n) +
                         ", expected struct InvokeRequest with 2 elements");
    }
    return from_cmd_value(root.elements[0], &root.elements[1]);
  }
  if (root.kind != JsonValue::Kind::kObject) {
    return wrong_shape("invalid type: " + describe_json_value(root) +
                       ", expected struct InvokeRequest");
  }
  JsonValue* cmd = nullptr;
  JsonValue* args = nullptr;
  for (JsonMember& member : root.members) {
    JsonValue** slot = member.key == "cmd" ? &cmd : member.key == "args" ? &args : nullptr;
    if (slot == nullptr) continue;
    if (*slot != nullptr) return wrong_shape("duplicate field `" + member.key + "`");
    *slot = &member.value;
  }
  if (cmd == nullptr) return wrong_shape("missing field `cmd`");
  return from_cmd_value(*cmd, args);
}

}  // namespace qs::network
