// The page's bridge on the native side: the script message handler the page
// posts to, the key and origin checks, the shell's own messages (served at
// once on the main thread) and the page's commands, which run on the command
// worker and answer through the message's deferred reply.
//
// Thread safety: main thread only, except where a member says otherwise.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge.h"
#include "app/command_worker.h"
#include "app/shell_messages.h"
#include "commands/invoke.h"
#include "platform/linux/gobject_ptr.h"

namespace qs::platform {

class PageBridge {
 public:
  // `key` is this run's invoke key; the shell's messages act on `window`.
  PageBridge(std::string key, app::ShellWindow& window);
  // Stops the command worker first: every call already posted runs.
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Adds the bridge script to the app's own pages in `content`, then
  // `extra_script` (a test program's; empty in the program), and listens to
  // the page's messages.
  void attach(WebKitUserContentManager* content, const std::string& extra_script);
  // The web view whose page may call; null once the window is gone. The
  // files its page was writing in pieces are cancelled when it loads another
  // page (a reload), as when the window goes.
  void set_view(WebKitWebView* view);
  // Starts the command worker; calls the page made before wait for it and
  // run first, in the order made. The window commands act on `window`
  // through the main thread; the LAN server commands on `server` (null:
  // none in this program).
  void start_commands(std::string db_path, commands::WindowControl& window,
                      commands::ServerControl* server);
  // Stops the command worker as the destructor does. Calls still waiting
  // for a worker that never started (a start that failed) get no answer:
  // the process is ending.
  void stop_commands();

 private:
  // A message waiting for its command's answer. Its references are taken
  // and dropped on the main thread only.
  struct PendingReply {
    GObjectPtr<JSCValue> value;  // gives the page's script context
    ScriptReplyPtr reply;
  };
  class WindowOnMain;
  // A command call made before the worker started.
  struct WaitingCall {
    app::BridgeMessage msg;
    std::size_t bytes;
    uint64_t id;
  };

  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
  // Keeps the reply of a message that is answered later; returns its id.
  uint64_t hold(JSCValue* value, WebKitScriptMessageReply* reply);
  // Sends a held reply and lets it go.
  void finish(uint64_t id, std::string reply_json);
  void post_command(app::BridgeMessage msg, std::size_t bytes, uint64_t id);
  void deliver(uint64_t id, std::string reply_json);

  std::string key_;
  app::ShellWindow& window_;
  WebKitWebView* view_ = nullptr;
  std::map<uint64_t, PendingReply> pending_;
  std::vector<WaitingCall> waiting_;  // until the worker starts
  uint64_t next_id_ = 0;
  bool answered_once_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::unique_ptr<WindowOnMain> window_on_main_;
  std::unique_ptr<app::CommandWorker> worker_;  // last: stopped before the rest goes
};

}  // namespace qs::platform
