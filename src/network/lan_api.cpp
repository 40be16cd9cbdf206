#include "network/lan_api.h"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "commands/command_table.h"
#include "commands/door.h"
#include "core/clock.h"
#include "core/json_text.h"
#include "core/json_writer.h"
#include "db/database.h"
#include "network/account_state.h"
#include "network/context_shelf.h"
#include "network/thread_weight.h"

namespace qs::network {
namespace {

using commands::CallAnswer;
using Kind = commands::CallAnswer::Kind;

constexpr const char* kPingPath = "/api/v1/ping";
constexpr const char* kInvokePath = "/api/v1/invoke";
constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr const char* kJsonType = "application/json";
constexpr const char* kCsvType = "text/csv; charset=utf-8";

constexpr const char* kForeignHostText =
    "This server answers only requests addressed to this computer by its own address or name";
constexpr const char* kRepeatedHostText = "A request must carry exactly one Host header";
constexpr const char* kForeignOriginText =
    "Cross-origin requests are accepted only from the Sudvance application";
constexpr const char* kCrowdedSignInText = "Too many sign-ins at once; try again in a second";
constexpr const char* kBusyText =
    "The server is busy sending other large answers; try again in a moment";
constexpr const char* kBusyAddressText =
    "This computer is already receiving as many large answers as it may at once; try again when "
    "one of them has finished";
constexpr const char* kBusyAccountText =
    "This account is already receiving as many large answers as it may at once; try again when "
    "one of them has finished";
constexpr const char* kBodyLimitText = "Failed to buffer the request body: length limit exceeded";
constexpr const char* kBodyBrokeText =
    "Failed to buffer the request body: the connection ended before the whole body arrived";
constexpr const char* kBodyChunksText =
    "Failed to buffer the request body: its chunks are not well formed";
constexpr const char* kCodingText =
    "This server reads a request body sent as it is or in plain chunks (Transfer-Encoding: "
    "chunked) only";
constexpr const char* kBodyTooSlowText =
    "Failed to buffer the request body: the body did not arrive in the time allowed";

// Each worker thread keeps its call context, and with it its database
// connection, for as long as it lives; a whole list uses the one lent to it.
commands::CallContext& worker_context(const std::string& db_path) {
  if (commands::CallContext* lent = ContextShelf::lent_context()) return *lent;
  thread_local std::unique_ptr<commands::CallContext> context;
  if (!context || context->db_path() != db_path) {
    context = std::make_unique<commands::CallContext>(db_path, nullptr, this_threads_memory_map());
    context->set_sessions_required(true);
  }
  return *context;
}

CallAnswer serve_as(const std::string& db_path, const InvokeRequest& request,
                    std::optional<commands::ActingUser> user, JsonSink* stream = nullptr) {
  commands::CallContext& context = worker_context(db_path);
  context.set_acting_user(std::move(user));
  context.set_answer_sink(stream);
  CallAnswer answer = commands::serve_call(context, commands::Door::kNetwork, request.message);
  context.set_answer_sink(nullptr);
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

// True when the call's command runs with the session the call carries.
bool takes_session(const InvokeRequest& request) {
  const commands::CommandRow* row = commands::find_command(request.cmd);
  return row != nullptr && row->served && row->access.session;
}

HttpAnswer plain(int status, std::string text, bool close = false) {
  HttpAnswer a;
  a.status = status;
  if (!text.empty()) {
    a.content_type = kTextType;
    a.body = std::move(text);
  }
  a.close = close;
  return a;
}

// A refusal decided before the body was read: the body is left unread, so
// the connection cannot carry another request.
HttpAnswer refuse(int status, std::string text) { return plain(status, std::move(text), true); }

HttpAnswer method_not_allowed(const char* allow) {
  HttpAnswer a = refuse(405, {});
  a.headers.emplace_back("Allow", allow);
  return a;
}

}  // namespace

LanApi::LanApi(LanApiOptions options)
    : options_(std::move(options)),
      list_contexts_(std::make_unique<ContextShelf>(options_.db_path)),
      sessions_(options_.session_idle_limit, options_.now, SessionStore::kMaxPerUser,
                options_.server_runs),
      throttle_(options_.now),
      signed_in_addresses_(options_.signed_in_addresses
                               ? options_.signed_in_addresses
                               : std::make_shared<SignedInAddresses>(options_.now)) {}

LanApi::~LanApi() = default;

bool LanApi::origin_allowed(const std::string& origin) const {
  return std::ranges::find(options_.allowed_origins, origin) != options_.allowed_origins.end();
}

HttpAnswer LanApi::finish(const RequestHead& head, HttpAnswer answer) const {
  if (head.origin && !head.origin->empty() && origin_allowed(*head.origin)) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", *head.origin);
  }
  answer.headers.emplace_back(
      "Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
  return answer;
}

std::optional<HttpAnswer> LanApi::answer_head(const RequestHead& head) {
  // Two Host headers may name two hosts, and a proxy in front may have
  // checked the other one.
  if (head.host_headers > 1) return finish(head, refuse(400, kRepeatedHostText));
  if (!host_names_.accepts(head.host.value_or(""))) {
    return finish(head, refuse(403, kForeignHostText));
  }
  // A body in another coding (or chunked twice) cannot be read as plain
  // chunks: taken for them, its text would be read wrong.
  if (head.transfer_encoding && !boost::beast::iequals(*head.transfer_encoding, "chunked")) {
    return finish(head, refuse(501, kCodingText));
  }
  const bool allowed = head.origin && origin_allowed(*head.origin);
  if (head.method == "OPTIONS") {
    HttpAnswer a;
    if (allowed) {
      a.headers.emplace_back("Access-Control-Allow-Methods", "GET, HEAD, POST");
      a.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
    }
    return finish(head, std::move(a));
  }
  if (head.origin && !allowed) return finish(head, refuse(403, kForeignOriginText));
  if (head.path == kPingPath) {
    if (head.method != "GET" && head.method != "HEAD") {
      return finish(head, method_not_allowed("GET,HEAD"));
    }
    HttpAnswer a;
    a.content_type = kJsonType;
    a.body = ping_body();
    return finish(head, std::move(a));
  }
  if (head.path == kInvokePath) {
    if (head.method != "POST") return finish(head, method_not_allowed("POST"));
    if (!is_json_content_type(head.content_type)) return finish(head, refuse(415, kNotJsonText));
    return std::nullopt;
  }
  return finish(head, refuse(404, {}));
}

HttpAnswer LanApi::answer_body_fault(const RequestHead& head, BodyFault fault) const {
  switch (fault) {
    case BodyFault::kTooLarge:
      return finish(head, refuse(413, kBodyLimitText));
    case BodyFault::kBrokeOff:
      return finish(head, refuse(400, kBodyBrokeText));
    case BodyFault::kTooSlow:
      return finish(head, refuse(400, kBodyTooSlowText));
    case BodyFault::kBadChunks:
      return finish(head, refuse(400, kBodyChunksText));
  }
  return finish(head, refuse(400, kBodyBrokeText));
}

std::variant<InvokeRequest, HttpAnswer> LanApi::read_call(const RequestHead& head,
                                                          std::string_view body) const {
  auto request = read_invoke_request(body);
  if (auto* refusal = std::get_if<HttpRefusal>(&request)) {
    return finish(head, plain(refusal->status, std::move(refusal->text)));
  }
  return std::move(std::get<InvokeRequest>(request));
}

Caller LanApi::caller(const RequestHead& head, const InvokeRequest& request) {
  if (!takes_session(request)) return {};
  const std::optional<SessionUser> session =
      sessions_.peek(bearer_token(head.authorization), head.remote_address);
  if (!session) return {};
  return {.session = session->id, .account = session->user.id};
}

bool LanApi::writes(const InvokeRequest& request) {
  const commands::CommandRow* row = commands::find_command(request.cmd);
  return row != nullptr && row->served && row->tx == commands::Tx::kWrite;
}

HttpAnswer LanApi::answer_call(const RequestHead& head, const InvokeRequest& request,
                               JsonSink* stream) {
  CallResult answer = invoke(request, head, stream);
  if (answer.status == 200) {
    HttpAnswer a = streamed_head(head, request);
    a.body = std::move(answer.body);
    a.session = answer.session;
    return a;
  }
  return answer_refusal(head, std::move(answer));
}

HttpAnswer LanApi::streamed_head(const RequestHead& head, const InvokeRequest& request) const {
  const commands::CommandRow* row = commands::find_command(request.cmd);
  HttpAnswer a;
  a.content_type = row != nullptr && row->csv_answer ? kCsvType : kJsonType;
  return finish(head, std::move(a));
}

HttpAnswer LanApi::answer_refusal(const RequestHead& head, CallResult answer) const {
  HttpAnswer a;
  a.status = answer.status;
  // An empty text still goes out as text, as every refusal of a call does.
  a.content_type = kTextType;
  a.body = std::move(answer.body);
  if (answer.status == 401) a.headers.emplace_back("WWW-Authenticate", "Bearer");
  if (answer.retry_after > 0) {
    a.headers.emplace_back("Retry-After", std::to_string(answer.retry_after));
  }
  return finish(head, std::move(a));
}

Result<LanApi::SessionLookup> LanApi::session_user(std::string_view token,
                                                   const std::string& address) {
  SessionLookup found;
  std::optional<SessionUser> session = sessions_.find(token, address, &found.ended);
  if (!session) return found;
  QS_ASSIGN_OR_RETURN(db::Connection * conn, worker_context(options_.db_path).connection());
  QS_ASSIGN_OR_RETURN(const std::optional<AccountState> now,
                      read_account_state(*conn, session->user.id));
  found.ended = why_ended(session->account, now);
  if (found.ended == SessionEnd::kNone) {
    found.user = std::move(session->user);
    found.session = session->id;
  } else {
    sessions_.end(token, found.ended);
  }
  return found;
}

LanApi::CallResult LanApi::invoke(const InvokeRequest& request, const RequestHead& head,
                                  JsonSink* stream) {
  std::optional<ContextShelf::Loan> loan;
  if (stream != nullptr) loan.emplace(*list_contexts_);
  const std::string_view token = bearer_token(head.authorization);
  if (request.cmd == "login") return sign_in(request, head.remote_address);
  if (request.cmd == "logout") {
    sessions_.close(token);
    return {200, "null"};
  }
  // A call that takes no session is answered alike with one or without, so
  // it runs without one and its account is not read: the next call that
  // uses the session's rights checks them.
  std::optional<commands::ActingUser> user;
  uint64_t carried = 0;
  if (takes_session(request)) {
    Result<SessionLookup> session = session_user(token, head.remote_address);
    if (!session.ok()) return {500, std::move(session).error().text};
    // A terminal whose session has ended is told why on its sign-in screen.
    if (!session->user && session->ended != SessionEnd::kNone) {
      return {401, std::string(session_end_text(session->ended))};
    }
    user = std::move(session->user);
    carried = session->session;
    if (user) signed_in_addresses_->note(head.remote_address);
  }
  CallAnswer answer = serve_as(options_.db_path, request, std::move(user), stream);
  return {.status = commands::http_status(answer.kind),
          .body = std::move(answer.body),
          .session = carried};
}

std::optional<HttpAnswer> LanApi::begin_sign_in(const RequestHead& head) {
  const SignInThrottle::Turn turn = throttle_.begin_attempt(head.remote_address);
  if (turn.go()) return std::nullopt;
  if (turn.crowded) return crowded_sign_in(head);
  const int64_t wait = turn.wait_seconds;
  return answer_refusal(head, {429,
                               "Too many failed sign-ins from this computer. Try again in " +
                                   std::to_string(wait) + (wait == 1 ? " second." : " seconds."),
                               wait});
}

void LanApi::drop_sign_in(const RequestHead& head) {
  // Taken back as a success takes back its own attempt.
  throttle_.finished(head.remote_address, /*signed_in=*/true);
}

HttpAnswer LanApi::crowded_sign_in(const RequestHead& head) const {
  return answer_refusal(head, {429, kCrowdedSignInText, 1});
}

HttpAnswer LanApi::busy(const RequestHead& head) const { return busy(head, kBusyText); }

HttpAnswer LanApi::busy(const RequestHead& head, std::string text) const {
  return answer_refusal(head, {503, std::move(text), 2});
}

HttpAnswer LanApi::busy_address(const RequestHead& head) const {
  return answer_refusal(head, {503, kBusyAddressText, 2});
}

HttpAnswer LanApi::busy_account(const RequestHead& head) const {
  return answer_refusal(head, {503, kBusyAccountText, 2});
}

bool LanApi::signed_in_from(const std::string& address) const {
  return signed_in_addresses_->contains(address);
}

LanApi::CallResult LanApi::sign_in(const InvokeRequest& request, const std::string& address) {
  // The attempt that begin_sign_in() let begin ends here, whatever happens.
  struct AttemptEnd {
    SignInThrottle& throttle;
    const std::string& address;
    bool signed_in = false;
    ~AttemptEnd() { throttle.finished(address, signed_in); }
  } attempt{throttle_, address};
  CallAnswer answer = serve_as(options_.db_path, request, std::nullopt);
  if (answer.kind != Kind::kOk) return {commands::http_status(answer.kind), std::move(answer.body)};
  nlohmann::json user = nlohmann::json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
  if (!user.is_object() || !user.value("id", nlohmann::json()).is_number_integer() ||
      !user.value("role", nlohmann::json()).is_string()) {
    return {500, "The sign-in answered an unexpected record"};
  }
  const int64_t id = user["id"].get<int64_t>();
  auto conn = worker_context(options_.db_path).connection();
  if (!conn.ok()) return {500, std::move(conn).error().text};
  auto account = read_account_state(**conn, id);
  if (!account.ok()) return {500, std::move(account).error().text};
  // Changed or removed between the sign-in and this read: sign in again.
  if (!*account) return {500, "The account changed while signing in; sign in again"};
  SessionUser session{{id, user["role"].get<std::string>()}, std::move(**account), address};
  auto token = sessions_.open(std::move(session));
  if (!token.ok()) return {500, token.error().text};
  attempt.signed_in = true;
  signed_in_addresses_->note(address);
  const uint64_t opened = SessionStore::id_of(*token);
  user["session_token"] = std::move(token).value();
  return {.status = 200, .body = json_text(user), .session = opened};
}

}  // namespace qs::network
