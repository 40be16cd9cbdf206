#include "network/lan_api.h"

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "commands/command_table.h"
#include "commands/door.h"
#include "core/clock.h"
#include "core/json_writer.h"
#include "network/json_answer.h"

namespace qs::network {
namespace {

using commands::CallAnswer;
using Kind = commands::CallAnswer::Kind;

constexpr const char* kPingPath = "/api/v1/ping";
constexpr const char* kInvokePath = "/api/v1/invoke";
constexpr const char* kTextType = "text/plain; charset=utf-8";

constexpr const char* kForeignHostText =
    "This server answers only requests addressed to this computer by its own address or name";
constexpr const char* kForeignOriginText =
    "Cross-origin requests are accepted only from the Sudvance application";
constexpr const char* kBodyLimitText = "Failed to buffer the request body: length limit exceeded";
constexpr const char* kBodyBrokeText =
    "Failed to buffer the request body: the connection ended before the whole body arrived";

// Each worker thread keeps its call context, and with it its database
// connection, for as long as it lives.
commands::CallContext& worker_context(const std::string& db_path) {
  thread_local std::unique_ptr<commands::CallContext> context;
  if (!context || context->db_path() != db_path) {
    context = std::make_unique<commands::CallContext>(db_path);
    context->set_sessions_required(true);
  }
  return *context;
}

CallAnswer serve_as(const std::string& db_path, const InvokeRequest& request,
                    std::optional<commands::ActingUser> user) {
  commands::CallContext& context = worker_context(db_path);
  context.set_acting_user(std::move(user));
  CallAnswer answer = commands::serve_call(context, commands::Door::kNetwork, request.message);
  context.set_acting_user(std::nullopt);
  return answer;
}

// The server's identity, keys in this order.
std::string ping_body() {
  JsonWriter w;
  w.begin_object();
  w.key("status");
  w.string("online");
  w.key("app");
  w.string("sudvance");
  w.key("version");
  w.string(QS_APP_VERSION);
  w.key("server_time");
  w.string(format_rfc3339_utc(now_utc()));
  w.end_object();
  return w.take();
}

void refuse(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  // The request's body, if any, is left unread: the connection cannot
  // carry another request.
  res.set_header("Connection", "close");
  if (!text.empty()) res.set_content(text, kTextType);
}

}  // namespace

LanApi::LanApi(LanApiOptions options)
    : options_(std::move(options)),
      sessions_(options_.session_idle_limit, options_.now),
      throttle_(options_.now) {}

bool LanApi::origin_allowed(const std::string& origin) const {
  return std::ranges::find(options_.allowed_origins, origin) != options_.allowed_origins.end();
}

void LanApi::install(httplib::Server& server) {
  using httplib::Request;
  using httplib::Response;
  using Handled = httplib::Server::HandlerResponse;

  server.set_pre_routing_handler([this](const Request& req, Response& res) {
    if (!host_names_.accepts(req.get_header_value("Host"))) {
      refuse(res, 403, kForeignHostText);
      return Handled::Handled;
    }
    const bool has_origin = req.has_header("Origin");
    const bool allowed = has_origin && origin_allowed(req.get_header_value("Origin"));
    if (req.method == "OPTIONS") {
      res.status = 200;
      if (allowed) {
        res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      }
      return Handled::Handled;
    }
    if (has_origin && !allowed) {
      refuse(res, 403, kForeignOriginText);
      return Handled::Handled;
    }
    if (req.path == kPingPath) {
      if (req.method == "GET" || req.method == "HEAD") return Handled::Unhandled;
      res.set_header("Allow", "GET,HEAD");
      refuse(res, 405, {});
      return Handled::Handled;
    }
    if (req.path == kInvokePath) {
      if (req.method == "POST") return Handled::Unhandled;
      res.set_header("Allow", "POST");
      refuse(res, 405, {});
      return Handled::Handled;
    }
    refuse(res, 404, {});
    return Handled::Handled;
  });

  server.set_post_routing_handler([this](const Request& req, Response& res) {
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && origin_allowed(origin)) {
      res.set_header("Access-Control-Allow-Origin", origin);
    }
    res.set_header("Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
  });

  server.Get(kPingPath, [](const Request&, Response& res) { set_json_answer(res, ping_body()); });

  server.Post(
      kInvokePath, [this](const Request& req, Response& res, const httplib::ContentReader& read) {
        std::string body;
        bool over_limit = false;
        const bool complete = read([&](const char* data, std::size_t size) {
          if (body.size() + size > commands::kMaxNetworkMessageBytes) {
            over_limit = true;
            return false;
          }
          body.append(data, size);
          return true;
        });
        if (!is_json_content_type(req.get_header_value("Content-Type"))) {
          res.status = 415;
          res.set_content(kNotJsonText, kTextType);
          if (!complete) res.set_header("Connection", "close");
          return;
        }
        if (!complete) {
          const bool too_large = over_limit || res.status == 413;
          return refuse(res, too_large ? 413 : 400, too_large ? kBodyLimitText : kBodyBrokeText);
        }
        auto request = read_invoke_request(body);
        if (auto* refusal = std::get_if<HttpRefusal>(&request)) {
          res.status = refusal->status;
          res.set_content(refusal->text, kTextType);
          return;
        }
        InvokeAnswer answer = invoke(std::get<InvokeRequest>(request), req.remote_addr,
                                     bearer_token(req.get_header_value("Authorization")));
        res.status = answer.status;
        if (answer.status == 200) {
          set_json_answer(res, std::move(answer.body));
        } else {
          res.set_content(answer.body, kTextType);
        }
        if (answer.status == 401) res.set_header("WWW-Authenticate", "Bearer");
        if (answer.retry_after > 0)
          res.set_header("Retry-After", std::to_string(answer.retry_after));
      });
  server.set_payload_max_length(commands::kMaxNetworkMessageBytes);
}

InvokeAnswer LanApi::invoke(const InvokeRequest& request, const std::string& address,
                            std::string_view token) {
  if (request.cmd == "login") return sign_in(request, address);
  if (request.cmd == "logout") {
    sessions_.close(token);
    return {200, "null"};
  }
  std::optional<commands::ActingUser> user = sessions_.find(token);
  const commands::CommandRow* row = commands::find_command(request.cmd);
  // Writers from several counters take turns here, in the order they came,
  // instead of polling SQLite's lock: its busy wait sleeps between tries and
  // lets newcomers overtake, so under load one counter could wait past the
  // busy timeout and be refused while the others keep writing.
  std::unique_lock<std::mutex> turn(write_turn_, std::defer_lock);
  if (row != nullptr && row->tx == commands::Tx::kWrite) turn.lock();
  CallAnswer answer = serve_as(options_.db_path, request, std::move(user));
  return {commands::http_status(answer.kind), std::move(answer.body)};
}

InvokeAnswer LanApi::sign_in(const InvokeRequest& request, const std::string& address) {
  if (const int64_t wait = throttle_.begin_attempt(address); wait > 0) {
    return {429,
            "Too many failed sign-ins from this computer. Try again in " + std::to_string(wait) +
                (wait == 1 ? " second." : " seconds."),
            wait};
  }
  CallAnswer answer = serve_as(options_.db_path, request, std::nullopt);
  if (answer.kind != Kind::kOk) return {commands::http_status(answer.kind), std::move(answer.body)};
  nlohmann::json user = nlohmann::json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
  if (!user.is_object() || !user.value("id", nlohmann::json()).is_number_integer() ||
      !user.value("role", nlohmann::json()).is_string()) {
    return {500, "The sign-in answered an unexpected record"};
  }
  auto token = sessions_.open({user["id"].get<int64_t>(), user["role"].get<std::string>()});
  if (!token.ok()) return {500, token.error().text};
  throttle_.succeeded(address);
  user["session_token"] = std::move(token).value();
  return {200, user.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace qs::network
