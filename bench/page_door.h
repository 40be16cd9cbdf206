// Calls a command through the page's door as the window's bridge does: one
// call message text handed to serve_call. Ends the benchmark on a refusal.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/door.h"

namespace qs::bench {

inline std::string page_call(commands::CallContext& ctx, std::string_view name,
                             std::string_view args_json) {
  std::string message = "{\"cmd\":\"";
  message += name;
  message += "\",\"args\":";
  message += args_json.empty() ? std::string_view("{}") : args_json;
  message += '}';
  commands::CallAnswer answer = commands::serve_call(ctx, commands::Door::kPage, message);
  if (answer.kind != commands::CallAnswer::Kind::kOk) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(),
                 answer.body.c_str());
    std::exit(1);
  }
  return std::move(answer.body);
}

}  // namespace qs::bench
