// Reading the body of POST /api/v1/invoke: the content type, then the JSON
// call message {"cmd": NAME, "args": VALUE} or its array form [NAME, VALUE].
// Each refusal carries the HTTP status and the text the client is shown.
//
// Thread safety: stateless.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/json_value.h"

namespace qs::network {

struct HttpRefusal {
  int status = 400;
  std::string text;
};

struct InvokeRequest {
  std::string cmd;
  // The call as the door takes it: an object with "cmd" and, when the
  // request gave them, "args".
  JsonValue message;
};

// True for "application/json" and "application/<anything>+json", with or
// without parameters; letter case does not matter.
bool is_json_content_type(std::string_view content_type);

// 415 with its text when the content type is not JSON.
inline constexpr const char* kNotJsonText =
    "Expected request with `Content-Type: application/json`";

// Reads a whole body: its first JSON value, and nothing after it. Malformed JSON, and extra
// elements in the array form, are refused with 400 ("Failed to parse the request body as JSON:
// ..."); JSON of the wrong shape (not an object or a two-element array, `cmd` missing, not a text
// or given twice, `args` given twice) with 422 ("Failed to deserialize the JSON body into the
// target type: ...").
std::variant<InvokeRequest, HttpRefusal> read_invoke_request(std::string_view body);

}  // namespace qs::network
