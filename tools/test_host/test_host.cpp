// Test-only program: serves the embedded front end over HTTP on 127.0.0.1
// and answers POST /invoke {"cmd", "args"} with the window's own reply to
// the call (app/page_reply.h: {"ok": true, "value"} with status 200, or
// {"ok": false, "error"} with status 400), made the way the window makes
// it, so that browser tests and benchmarks drive the real page against the
// real core along the user's path. Calls that are not its own page's get
// 403. Never installed.
//
//   qs_test_host <port> <data folder> [installation file] [--lan-origin <origin>]...
//                [--save-folder <folder>]
//
// The database is <data folder>/database/laundry.db, made or brought up to
// date at start. The installation values come from the given file, or else
// from the one beside the program (a browser test names a fake cloud-drive
// provider that way). Port 0 picks a free port. The line "listening on
// http://127.0.0.1:<port>" on standard output says the host is ready.
//
// POST /scheduler-pass runs the backup scheduler's pass at once, as the
// program's scheduler thread does once a minute, and answers what it did
// ("not due", "backed up", "failed", "refused"): a browser test of what the
// window says of scheduled backups does not wait for the minute.
//
// The page's server commands run a real LAN server, bound to 127.0.0.1 only;
// it also starts at start-up when the stored mode is SERVER, as in the
// program. Its cross-origin permission goes to the app's own origin and to
// each --lan-origin (another test host's page, acting as a client terminal).
//
// With --save-folder the page has a save dialog, as in the window: it
// chooses <folder>/<the suggested file name> at once. Without it the page
// has no dialogs, as in a plain browser, and downloads its exports.
#include <httplib.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/assets.h"
#include "app/bridge.h"
#include "app/data_folder.h"
#include "app/memory_release.h"
#include "app/network_startup.h"
#include "app/page_reply.h"
#include "backup/backup_scheduler.h"
#include "commands/door.h"
#include "core/clock.h"
#include "core/install_values.h"
#include "core/json_value.h"
#include "core/listen_socket.h"
#include "db/database.h"
#include "db/init_database.h"
#include "db/wal_checkpointer.h"
#include "network/lan_server.h"

namespace {

// Gives the page its bridge: calls go to POST /invoke on this host, whose
// reply is read as the window's bridge reads it; a refusal before the door
// (403, 413) is plain text.
constexpr const char* kBridgePath = "/__qs_bridge.js";
constexpr const char* kBridgeScript = R"JS((() => {
  'use strict';
  if (window.__QS_BRIDGE__) return;
  const SAVE_FOLDER = @SAVE_FOLDER@;
  const invoke = async (cmd, args) => {
    const response = await fetch('/invoke', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args }),
    });
    const text = await response.text();
    let reply;
    try { reply = JSON.parse(text); } catch { throw text; }
    if (reply && reply.ok === true) return reply.value;
    throw reply && typeof reply.error === 'string' ? reply.error : text;
  };
  const send = async (message, payload) => {
    if (message !== 'dialog.save') throw 'The test host offers only the save dialog';
    const suggested = String((payload && payload.options && payload.options.defaultPath) || 'export');
    return SAVE_FOLDER + '/' + suggested.split('/').pop();
  };
  const bridge = SAVE_FOLDER === null ? { invoke } : { invoke, send };
  Object.defineProperty(window, '__QS_BRIDGE__', { value: Object.freeze(bridge) });
})();
)JS";

// The bridge script, with the save dialog's folder or none.
std::string bridge_script(const std::optional<std::string>& save_folder) {
  std::string script(kBridgeScript);
  const std::string folder = save_folder ? nlohmann::json(*save_folder).dump() : "null";
  script.replace(script.find("@SAVE_FOLDER@"), 13, folder);
  return script;
}

int fail(const std::string& line) {
  std::cerr << "qs_test_host: " << line << std::endl;
  return 1;
}

// Puts the bridge script first into the page's head.
std::string with_bridge(std::string html) {
  const std::string tag = std::string("<script src=\"") + kBridgePath + "\"></script>";
  const size_t head = html.find("<head>");
  html.insert(head == std::string::npos ? 0 : head + 6, tag);
  return html;
}

// The window's reply to the call (app/page_reply.h); a message that is not
// JSON, or larger than its command takes, gets the door's refusal, as the
// window's bridge gives it.
void answer_invoke(qs::commands::CallContext& ctx, const httplib::Request& req,
                   httplib::Response& res) {
  std::string reply;
  qs::Result<qs::JsonValue> message = qs::parse_json(req.body);
  if (!message.ok()) {
    reply = qs::app::reply_error(
        qs::commands::serve_call(ctx, qs::commands::Door::kPage, req.body).body);
  } else if (auto refused = qs::commands::refuse_oversized(qs::commands::Door::kPage,
                                                           req.body.size(), *message)) {
    reply = qs::app::reply_error(refused->body);
  } else {
    reply = qs::app::page_reply(ctx, *message);
  }
  res.status = reply.starts_with(qs::app::kOkReplyHead) ? 200 : 400;
  res.set_content(std::move(reply), "application/json; charset=utf-8");
}

// The host writes files and accounts for whoever calls it, so only this
// host's own page may: a JSON body (another site's form or text/plain post
// cannot send one without a refused CORS preflight) addressed to this host
// by its own name (a rebound DNS name is refused).
bool is_own_page_call(const httplib::Request& req, int port) {
  const std::string type = req.get_header_value("Content-Type");
  const std::string host = req.get_header_value("Host");
  const std::string suffix = ":" + std::to_string(port);
  return type.starts_with("application/json") &&
         (host == "127.0.0.1" + suffix || host == "localhost" + suffix);
}

// Answers 403 to a call that is not this host's own page's, and says so.
bool refused_as_foreign(const httplib::Request& req, int port, httplib::Response& res) {
  if (is_own_page_call(req, port)) return false;
  res.status = 403;
  res.set_content("Calls are accepted only from this host's page", "text/plain; charset=utf-8");
  return true;
}

const char* pass_name(qs::backup::SchedulerPass pass) {
  using qs::backup::SchedulerPass;
  switch (pass) {
    case SchedulerPass::kNoDatabase:
      return "no database";
    case SchedulerPass::kNotDue:
      return "not due";
    case SchedulerPass::kBackedUp:
      return "backed up";
    case SchedulerPass::kBackupFailed:
      return "failed";
    case SchedulerPass::kBackupRefused:
      return "refused";
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  // After the port and the data folder: an optional installation file, then
  // any number of --lan-origin <origin> and --save-folder <folder>.
  std::vector<std::string> lan_origins = {qs::network::kAppOrigin};
  std::optional<std::string> save_folder;
  const char* install_file = nullptr;
  int next = 3;
  const auto is_option = [&](int at) { return std::string(argv[at]).starts_with("--"); };
  if (next < argc && !is_option(next)) install_file = argv[next++];
  for (; next + 1 < argc && is_option(next); next += 2) {
    const std::string option = argv[next];
    if (option == "--lan-origin") {
      lan_origins.emplace_back(argv[next + 1]);
    } else if (option == "--save-folder") {
      save_folder = argv[next + 1];
    } else {
      break;
    }
  }
  if (argc < 3 || next != argc) {
    std::cerr << "usage: qs_test_host <port> <data folder> [installation file] "
                 "[--lan-origin <origin>]... [--save-folder <folder>]\n";
    return 2;
  }
  int port = 0;
  try {
    port = std::stoi(argv[1]);
  } catch (...) {
    port = -1;
  }
  if (port < 0 || port > 65535) return fail(std::string("bad port ") + argv[1]);

  qs::app::map_large_blocks_apart();
  std::optional<qs::ScopedInstallValues> given_values;
  if (install_file != nullptr) {
    auto values = qs::read_install_values(install_file);
    if (!values.ok()) return fail(values.error().text);
    given_values.emplace(std::move(values).value());
  } else if (qs::Status s = qs::load_install_values(); !s.ok()) {
    return fail(s.error().text);
  }
  const std::string db_path = qs::app::database_path(argv[2]).string();
  if (qs::Status s = qs::app::ensure_database_folder(db_path); !s.ok()) {
    return fail(s.error().text);
  }
  qs::app::NetworkStartup startup;
  {
    auto conn = qs::db::Connection::open(db_path);
    if (!conn.ok()) return fail(conn.error().text);
    if (qs::Status s = qs::db::init_database(*conn); !s.ok()) return fail(s.error().text);
    startup = qs::app::read_network_startup(*conn);
  }
  // As the program does: checkpoints off the writers' path.
  qs::db::WalCheckpointer checkpoints(db_path);
  qs::network::LanServerOptions lan_options;
  lan_options.address = "127.0.0.1";
  lan_options.api.db_path = db_path;
  lan_options.api.allowed_origins = lan_origins;
  qs::network::LanServerSlot lan(std::move(lan_options));
  if (startup.serve) static_cast<void>(lan.start(startup.port));

  // One context for the host's life: commands run one at a time under the
  // lock below, so its connection is never shared between threads at once.
  qs::commands::CallContext ctx(db_path);
  ctx.set_server_control(&lan);
  httplib::Server server;
  // Commands run one at a time, as on the window's command worker. The lock
  // is per command, not per connection: a browser keeps idle keep-alive
  // connections open, and a single server thread would sit on one of them
  // while the page's next request waits for the keep-alive timeout.
  std::mutex invoke_mutex;
  // Every open connection holds a server thread until its keep-alive
  // timeout, and a browser opens several besides the test's own: with the
  // library's eight threads a new connection could wait in the queue longer
  // than a test waits for its answer.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // A body above the door's largest message is refused before it is read
  // into memory.
  server.set_payload_max_length(qs::commands::kMaxPageFileMessageBytes);
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        if (res.status != 413) return httplib::Server::HandlerResponse::Unhandled;
        const std::string length = req.get_header_value("Content-Length");
        std::size_t size = 0;
        std::from_chars(length.data(), length.data() + length.size(), size);
        const auto refused = qs::commands::refuse_oversized(qs::commands::Door::kPage, size);
        res.set_content(refused ? refused->body : "The request is too large",
                        "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_socket_options(qs::set_listen_socket_options);
  int bound = -1;
  server.Post("/invoke",
              [&ctx, &invoke_mutex, &bound](const httplib::Request& req, httplib::Response& res) {
                if (refused_as_foreign(req, bound, res)) return;
                const std::lock_guard<std::mutex> lock(invoke_mutex);
                answer_invoke(ctx, req, res);
                if (req.body.size() >= qs::app::kLargeMessageBytes) qs::app::release_freed_memory();
              });
  // On its own thread, as the program's scheduler runs beside the commands.
  server.Post("/scheduler-pass",
              [&db_path, &bound](const httplib::Request& req, httplib::Response& res) {
                if (refused_as_foreign(req, bound, res)) return;
                const auto pass = qs::backup::run_scheduler_pass(db_path, qs::now_utc());
                res.set_content(pass_name(pass), "text/plain; charset=utf-8");
              });
  server.Get(kBridgePath, [script = bridge_script(save_folder)](const httplib::Request&,
                                                                httplib::Response& res) {
    res.set_content(script, "text/javascript; charset=utf-8");
  });
  server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    qs::app::AssetResponse asset = qs::app::serve_asset(qs::app::embedded_assets(), req.path);
    if (asset.status == 200 && asset.content_type.starts_with("text/html")) {
      asset.body = with_bridge(std::move(asset.body));
    }
    res.status = asset.status;
    res.set_header("Content-Security-Policy", qs::app::kContentSecurityPolicy);
    res.set_content(std::move(asset.body), asset.content_type);
  });

  bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                    : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
  std::cout << "listening on http://127.0.0.1:" << bound << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
