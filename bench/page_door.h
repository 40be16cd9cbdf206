// Calls a command through the page's door as the window does: one call
// message made into the window's reply to the page (app/page_reply.h), so a
// benchmark times and holds what the user's call does. Ends the benchmark
// on a refusal.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/bridge.h"
#include "app/page_reply.h"
#include "commands/door.h"
#include "core/json_value.h"

namespace qs::bench {

// The reply the page gets: {"ok":true,"value":...}.
inline std::string page_call(commands::CallContext& ctx, std::string_view name,
                             std::string_view args_json) {
  std::string message = "{\"cmd\":\"";
  message += name;
  message += "\",\"args\":";
  message += args_json.empty() ? std::string_view("{}") : args_json;
  message += '}';
  Result<JsonValue> parsed = parse_json(message);
  if (!parsed.ok()) {
    std::fprintf(stderr, "%.*s: the call message is not JSON\n", static_cast<int>(name.size()),
                 name.data());
    std::exit(1);
  }
  std::string reply = app::page_reply(ctx, parsed.value());
  if (!reply.starts_with(app::kOkReplyHead)) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), reply.c_str());
    std::exit(1);
  }
  return reply;
}

}  // namespace qs::bench
