/*
 * Answers the page's requests to its window and the desktop from one table that pairs message
 * names with handlers. A lookup by name has three outcomes: a handler runs, a row with a null
 * handler is refused as not allowed, or a missing row is reported as not found. Handlers pick
 * arguments out of untyped JSON through small readers that fall back to defaults, act on the
 * window and send JSON text or an error through the reply. File dialogs differ in timing: they
 * hand the reply to a callback that runs once the choice is known.
 */
#include "app/shell_messages.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/bridge.h"
#include "core/json_text.h"

namespace qs::app {
namespace {

using Kind = JsonValue::Kind;

// The member `key` of `object` when it is given once with the kind `kind`,
// else null: the page's payloads may be anything.
const JsonValue* member(const JsonValue& object, std::string_view key, Kind kind) {
  const auto found = object.find(key);
  // A key given twice counts as absent, so {"url": "a", "url": "b"} yields null rather than a pick
  // between the two.
  return found.size() == 1 && found[0].value.kind == kind ? &found[0].value : nullptr;
}

const JsonValue& object_member(const JsonValue& object, std::string_view key) {
  // Static because a reference is returned: the fallback has to outlive the call.
  static const JsonValue kEmpty{.kind = Kind::kObject};
  const JsonValue* found = member(object, key, Kind::kObject);
  return found != nullptr ? *found : kEmpty;
}

std::string text_member(const JsonValue& object, std::string_view key) {
  const JsonValue* found = member(object, key, Kind::kString);
  return found != nullptr ? found->text : std::string();
}

// Only a JSON true counts; the text "true" or the number 1 reads as false.
bool true_member(const JsonValue& object, std::string_view key) {
  const JsonValue* found = member(object, key, Kind::kBool);
  return found != nullptr && found->boolean;
}

FileDialogRequest read_file_dialog_request(bool save, const JsonValue& options) {
  FileDialogRequest request;
  request.save = save;
  request.title = text_member(options, "title");
  if (save) {
    request.default_path = text_member(options, "defaultPath");
  } else {
    request.multiple = true_member(options, "multiple");
    request.directory = true_member(options, "directory");
  }
  if (const JsonValue* filters = member(options, "filters", Kind::kArray)) {
    for (const JsonValue& f : filters->elements) {
      // An entry that isn't an object is dropped, while an object without usable extensions still
      // becomes a filter with an empty list.
      if (f.kind != Kind::kObject) continue;
      FileFilter filter;
      filter.name = text_member(f, "name");
      if (const JsonValue* extensions = member(f, "extensions", Kind::kArray)) {
        for (const JsonValue& e : extensions->elements) {
          if (e.kind == Kind::kString) filter.extensions.push_back(e.text);
        }
      }
      request.filters.push_back(std::move(filter));
    }
  }
  return request;
}

using Handler = void (*)(ShellWindow&, const JsonValue& payload, ShellReply& reply);

constexpr const char* kNull = "null";

void run_dialog(bool save, ShellWindow& w, const JsonValue& payload, ShellReply& reply) {
  const FileDialogRequest request =
      read_file_dialog_request(save, object_member(payload, "options"));
  // The callback may run after this function has returned, so it owns the reply and its own copy
  // of `multiple`. The move leaves the caller's `reply` unusable.
  w.choose_files(request,
                 [multiple = request.multiple, reply = std::move(reply)](ChosenFiles chosen) {
                   if (!chosen) return reply(std::string(kNull));
                   if (multiple) return reply(json_text(*chosen));
                   // A single choice is answered as one string, not a list: ["/a.pdf"] becomes
                   // "/a.pdf", and an empty list becomes null.
                   reply(chosen->empty() ? std::string(kNull) : json_text(chosen->front()));
                 });
}

// A window action that answers null once done.
template <void (ShellWindow::*Action)()>
void act(ShellWindow& w, const JsonValue&, ShellReply& r) {
  (w.*Action)();
  r(std::string(kNull));
}

// A handler answers at once unless it hands the reply on (the dialogs).
struct ShellMessage {
  std::string_view op;
  Handler run;  // null: the page may not use it
};

// Rows with a null handler make a known message answer "not allowed" instead of "not found".
// Lookup takes the first match, so a second row with the same name would never run.
constexpr ShellMessage kShellMessages[] = {
    {"window.is_maximized",
     [](ShellWindow& w, const JsonValue&, ShellReply& r) {
       r(std::string(w.is_maximized() ? "true" : "false"));
     }},
    {"window.minimize", &act<&ShellWindow::minimize>},
    {"window.maximize", &act<&ShellWindow::maximize>},
    {"window.unmaximize", &act<&ShellWindow::unmaximize>},
    {"window.toggle_maximize", &act<&ShellWindow::toggle_maximize>},
    // The drag region's double click.
    {"window.internal_toggle_maximize", &act<&ShellWindow::toggle_maximize>},
    {"window.start_drag", &act<&ShellWindow::start_drag>},
    {"print.paper",
     [](ShellWindow& w, const JsonValue& payload, ShellReply& r) {
       // On an error the window keeps the paper it had, as set_print_paper is not reached.
       auto paper = paper_for_print(payload);
       if (!paper.ok()) return r(paper.error());
       w.set_print_paper(*std::move(paper));
       r(std::string(kNull));
     }},
    {"window.close",
     [](ShellWindow& w, const JsonValue&, ShellReply& r) {
       r(json_text({{"hidden", w.close()}}));
     }},
    {"shell.open_url",
     [](ShellWindow& w, const JsonValue& payload, ShellReply& r) {
       const JsonValue* url = member(payload, "url", Kind::kString);
       // A missing, repeated or non-string address gets the same refusal as one that
       // is_openable_url rejects, so open_url is called only with addresses that passed.
       if (url == nullptr || !is_openable_url(url->text)) {
         return r(Error{not_allowed_text("shell.open_url")});
       }
       if (Status opened = w.open_url(url->text); !opened.ok()) return r(opened.error());
       r(std::string(kNull));
     }},
    // The splash's question while the start runs: answered at once, even
    // before the page's commands are served.
    {"start.progress", [](ShellWindow& w, const JsonValue&,
                          ShellReply& r) { r(start_progress_json(w.start_progress())); }},
    {"dialog.open", [](ShellWindow& w, const JsonValue& payload,
                       ShellReply& r) { run_dialog(false, w, payload, r); }},
    {"dialog.save", [](ShellWindow& w, const JsonValue& payload,
                       ShellReply& r) { run_dialog(true, w, payload, r); }},
    {"window.show", nullptr},
    {"window.hide", nullptr},
    {"window.set_focus", nullptr},
    {"window.unminimize", nullptr},
    {"window.center", nullptr},
    {"window.set_title", nullptr},
    {"window.set_size", nullptr},
    {"window.set_position", nullptr},
    {"window.set_decorations", nullptr},
    {"window.set_fullscreen", nullptr},
    {"window.set_always_on_top", nullptr},
    {"window.start_resize_dragging", nullptr},
    {"window.request_user_attention", nullptr},
    {"notification.notify", nullptr},
    {"notification.request_permission", nullptr},
    {"shell.open_path", nullptr},
    {"webview.create", nullptr},
};

const ShellMessage* find_shell_message(std::string_view op) {
  const auto* found = std::find_if(std::begin(kShellMessages), std::end(kShellMessages),
                                   [op](const ShellMessage& m) { return m.op == op; });
  return found == std::end(kShellMessages) ? nullptr : found;
}

}  // namespace

SaveDialogStart save_dialog_start(const std::string& default_path,
                                  const std::filesystem::path& documents) {
  // "/tmp/a.pdf" gives the folder "/tmp" and the name "a.pdf"; a bare "a.pdf" has no parent and
  // gives `documents`. "/tmp/" keeps its folder but offers no name.
  const std::filesystem::path suggested = default_path;
  return {suggested.has_parent_path() ? suggested.parent_path() : documents,
          suggested.filename().string()};
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

ShellOpAccess shell_op_access(std::string_view op) {
  const ShellMessage* found = find_shell_message(op);
  if (found == nullptr) return ShellOpAccess::kUnknown;
  return found->run != nullptr ? ShellOpAccess::kGranted : ShellOpAccess::kDenied;
}

void handle_shell_message(ShellWindow& window, std::string_view op, const JsonValue& message,
                          ShellReply reply) {
  const ShellMessage* found = find_shell_message(op);
  if (found == nullptr) return reply(Error{not_found_text(op)});
  if (found->run == nullptr) return reply(Error{not_allowed_text(op)});
  // `reply` goes by reference so that a dialog handler can move it out. The payload refers into
  // `message` or the shared empty object, so a handler that answers later must first copy what it
  // needs.
  found->run(window, object_member(message, "payload"), reply);
}

}  // namespace qs::app
