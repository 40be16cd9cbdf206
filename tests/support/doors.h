// Test access to the two doors of the command table: a page call by name and
// argument text, and a network call as the LAN server makes it, both through
// serve_call with a fresh CallContext.
#pragma once

#include <string>
#include <string_view>

#include "commands/door.h"
#include "core/json_writer.h"
#include "support/doors.h"

namespace qs::commands {

enum class InvokeStatus { kOk, kRejected, kNotFound };

struct InvokeReply {
  InvokeStatus status = InvokeStatus::kNotFound;
  std::string body;  // the result's JSON text, or the error text
};

inline std::string call_message(std::string_view name, std::string_view args_json) {
  JsonWriter w;
  w.begin_object();
  w.key("cmd");
  w.string(name);
  if (!args_json.empty()) {
    w.key("args");
    w.raw(args_json);
  }
  w.end_object();
  return w.take();
}

inline CallAnswer serve_with(const InvokeContext& ctx, Door door, std::string_view name,
                             std::string_view args_json) {
  CallContext call(ctx.db_path, ctx.window);
  call.set_acting_user(ctx.acting_user);
  call.set_server_control(ctx.server);
  return serve_call(call, door, call_message(name, args_json));
}

// A call from the page; `args_json` empty sends no arguments.
inline InvokeReply handle_invoke(const InvokeContext& ctx, std::string_view name,
                                 std::string_view args_json) {
  CallAnswer a = serve_with(ctx, Door::kPage, name, args_json);
  switch (a.kind) {
    case CallAnswer::Kind::kOk:
      return {InvokeStatus::kOk, std::move(a.body)};
    case CallAnswer::Kind::kNotFound:
      return {InvokeStatus::kNotFound, std::move(a.body)};
    default:
      return {InvokeStatus::kRejected, std::move(a.body)};
  }
}

struct NetworkReply {
  int status = 200;
  std::string body;
  std::string content_type;
};

// A call from a client terminal; `args_json` empty sends no `args`.
inline NetworkReply dispatch_network_command(const InvokeContext& ctx, std::string_view name,
                                             std::string_view args_json) {
  CallAnswer a = serve_with(ctx, Door::kNetwork, name, args_json);
  const int status = http_status(a.kind);
  return {status, std::move(a.body),
          status == 200 ? "application/json" : "text/plain; charset=utf-8"};
}

}  // namespace qs::commands
