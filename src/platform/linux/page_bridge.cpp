#include "platform/linux/page_bridge.h"

#include <cstring>
#include <utility>

#include "app/bridge.h"
#include "app/memory_release.h"
#include "core/identity.h"
#include "platform/linux/app_scheme.h"
#include "platform/linux/main_thread.h"
#include "shell/file_write_sessions.h"

#undef G_LOG_DOMAIN
#define G_LOG_DOMAIN "sudvance"

namespace qs::platform {
namespace {

// The page gets the reply's JSON text and parses it itself: a value built
// here (jsc_value_new_from_json) reaches the page with its object keys
// reordered, and costs several times the page's own JSON.parse on large
// answers. The text goes over as bytes with their length, so nothing in it
// can end it early; text that is not UTF-8 (a damaged stored value) has its
// bad bytes replaced rather than the whole reply lost. The bytes are the
// reply's own string, handed over without a copy: a whole list's reply is
// hundreds of megabytes.
void send_reply(JSCValue* value, WebKitScriptMessageReply* reply, std::string reply_json) {
  GBytesPtr bytes;
  if (g_utf8_validate_len(reply_json.data(), reply_json.size(), nullptr)) {
    auto* owned = new std::string(std::move(reply_json));
    bytes.reset(g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        +[](gpointer text) { delete static_cast<std::string*>(text); }, owned));
  } else {
    gchar* valid = g_utf8_make_valid(reply_json.data(), static_cast<gssize>(reply_json.size()));
    bytes.reset(g_bytes_new_take(valid, std::strlen(valid)));
  }
  const GObjectPtr<JSCValue> text(
      jsc_value_new_string_from_bytes(jsc_value_get_context(value), bytes.get()));
  webkit_script_message_reply_return_value(reply, text.get());
}

}  // namespace

// The window commands run on the worker thread; GTK work must not. Each
// request is handed to the main thread and the command answers at once (the
// answer follows the request there, so the page sees it after the window
// acted).
class PageBridge::WindowOnMain final : public commands::WindowControl {
 public:
  explicit WindowOnMain(commands::WindowControl& window) : window_(window) {}
  void request_close() override {
    run_on_main([&w = window_] { w.request_close(); });
  }
  void minimize() override {
    run_on_main([&w = window_] { w.minimize(); });
  }
  void toggle_maximize() override {
    run_on_main([&w = window_] { w.toggle_maximize(); });
  }

 private:
  commands::WindowControl& window_;
};

PageBridge::PageBridge(std::string key, app::ShellWindow& window)
    : key_(std::move(key)), window_(window) {}

PageBridge::~PageBridge() { stop_commands(); }

void PageBridge::set_view(WebKitWebView* view) {
  if (view == nullptr) shell::file_write_sessions().abort_all();
  if (view != nullptr && view != view_) {
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_STARTED) shell::file_write_sessions().abort_all();
                     }),
                     nullptr);
  }
  view_ = view;
}

void PageBridge::attach(WebKitUserContentManager* content, const std::string& extra_script) {
  g_signal_connect(content, "script-message-with-reply-received::sudvance",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     static_cast<PageBridge*>(data)->on_message(value, reply);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, app::kBridgeHandlerName, nullptr);
  const std::string own_pages = std::string(qs::kPageOrigin) + "/*";
  const gchar* allow[] = {own_pages.c_str(), nullptr};
  const std::string bridge = app::shell_bridge_script(key_);
  for (const std::string* source : {&bridge, &extra_script}) {
    if (source->empty()) continue;
    const UserScriptPtr script(
        webkit_user_script_new(source->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
  }
}

void PageBridge::start_commands(std::string db_path, commands::WindowControl& window,
                                commands::ServerControl* server) {
  window_on_main_ = std::make_unique<WindowOnMain>(window);
  worker_ = std::make_unique<app::CommandWorker>(std::move(db_path), window_on_main_.get(), server);
  std::vector<WaitingCall> waiting = std::move(waiting_);
  waiting_.clear();
  for (WaitingCall& call : waiting) post_command(std::move(call.msg), call.bytes, call.id);
}

void PageBridge::stop_commands() {
  if (worker_) worker_->stop();
  shell::file_write_sessions().abort_all();
}

void PageBridge::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Only the app's own page, carrying this run's key, may call.
  if (view_ == nullptr || !is_own_uri(webkit_web_view_get_uri(view_))) {
    return send_reply(value, reply,
                      app::reply_error("Calls are accepted only from the app's page"));
  }
  std::size_t bytes = 0;
  Result<app::BridgeMessage> msg = [&]() -> Result<app::BridgeMessage> {
    const GCharPtr text(jsc_value_to_json(value, 0));
    if (!text) return Error{"Invalid bridge message"};
    const std::string_view json(text.get());
    bytes = json.size();
    return app::parse_bridge_message(json, key_);
  }();
  if (bytes >= app::kLargeMessageBytes && !msg.ok()) app::release_freed_memory();
  if (!msg.ok()) return send_reply(value, reply, app::reply_error(msg.error().text));

  const uint64_t id = hold(value, reply);
  if (msg->op == "invoke") return post_command(std::move(msg).value(), bytes, id);
  app::handle_shell_message(window_, msg->op, msg->message, [this, id](Result<std::string> answer) {
    finish(id, answer.ok() ? app::reply_ok(*answer) : app::reply_error(answer.error().text));
  });
}

uint64_t PageBridge::hold(JSCValue* value, WebKitScriptMessageReply* reply) {
  const uint64_t id = next_id_++;
  pending_.emplace(
      id, PendingReply{ref_object(value), ScriptReplyPtr(webkit_script_message_reply_ref(reply))});
  return id;
}

void PageBridge::finish(uint64_t id, std::string reply_json) {
  auto found = pending_.find(id);
  if (found == pending_.end()) return;
  send_reply(found->second.value.get(), found->second.reply.get(), std::move(reply_json));
  pending_.erase(found);
}

void PageBridge::post_command(app::BridgeMessage msg, std::size_t bytes, uint64_t id) {
  // The start is still setting the database up: the call runs once it is done.
  if (!worker_) return waiting_.push_back(WaitingCall{std::move(msg), bytes, id});
  const bool posted = worker_->post(
      std::move(msg.message),
      [this, id](std::string reply) {
        // On the worker thread: only the hand-over to the main thread here.
        run_on_main(
            [this, id, reply = std::move(reply)]() mutable { deliver(id, std::move(reply)); });
      },
      bytes);
  if (!posted) finish(id, app::reply_error("The program is ending"));
}

void PageBridge::deliver(uint64_t id, std::string reply_json) {
  finish(id, std::move(reply_json));
  if (answered_once_) return;
  answered_once_ = true;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started_)
                      .count();
  g_debug("first bridge answer after %lld ms", static_cast<long long>(ms));
}

}  // namespace qs::platform
