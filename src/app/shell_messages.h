// The shell's own messages: what the page asks of its window and of the
// desktop with `__QS_BRIDGE__.send(op, payload)`, as opposed to the commands
// of the command table. One table names every message the page may know of,
// whether it may use it and what serves it; the platform layer supplies the
// window (ShellWindow) the handlers act on.
//
// Thread safety: main thread only, like the window.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/print_paper.h"
#include "app/start_progress.h"
#include "core/json_value.h"
#include "core/result.h"

namespace qs::app {

struct FileFilter {
  std::string name;                     // empty: unnamed
  std::vector<std::string> extensions;  // "pdf", "*" for any file
};

// What `dialog.open` / `dialog.save` ask for (payload {options: {title,
// filters, defaultPath, multiple, directory}}); anything of the wrong type is
// left at its default.
struct FileDialogRequest {
  bool save = false;
  std::string title;         // empty: the system's title
  std::string default_path;  // save only: suggested folder and name
  bool multiple = false;     // open only
  bool directory = false;    // open only: choose a folder
  std::vector<FileFilter> filters;
};

// Where a save dialog opens and the name it offers.
struct SaveDialogStart {
  std::filesystem::path folder;
  std::string name;  // empty: none offered
};

// The start of the save dialog of `default_path`: its folder and name, the
// folder being `documents` when it names none. The page suggests bare names
// ("Invoice-ORD-000001.pdf"), and every document it saves is then offered in
// the folder its prints to a file go to, never in the process's working
// folder.
SaveDialogStart save_dialog_start(const std::string& default_path,
                                  const std::filesystem::path& documents);

// The paths chosen in a file dialog, or nothing when it was cancelled.
using ChosenFiles = std::optional<std::vector<std::string>>;

// The main window as the shell's messages see it; the platform layer
// implements it.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual bool is_maximized() = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void toggle_maximize() = 0;
  // Moves the window with the pressed left button, if one is pressed.
  virtual void start_drag() = 0;
  // Asks to close: true when the window went to the tray; otherwise the
  // program ends once the reply is sent.
  virtual bool close() = 0;
  // Opens an address that passed is_openable_url in the default program.
  // Returns the system's text when it cannot.
  virtual Status open_url(const std::string& url) = 0;
  // Shows a file dialog and calls `done` once with the outcome, later.
  // The paper of the next print of the page (print_paper.h).
  virtual void set_print_paper(Paper paper) = 0;
  virtual void choose_files(const FileDialogRequest& request,
                            std::function<void(ChosenFiles)> done) = 0;
  // How far the program's start has come (the page's splash asks it while
  // its commands still wait for the start to end).
  virtual StartProgress start_progress() = 0;
};

enum class ShellOpAccess { kGranted, kDenied, kUnknown };

// Whether the page may use one of the shell's messages ("window.minimize",
// "shell.open_url", ...). Showing, hiding, focusing the window, its setters,
// notifications and opening local paths are denied.
ShellOpAccess shell_op_access(std::string_view op);

// "Command <name> not allowed by ACL" / "Command <name> not found".
std::string not_allowed_text(std::string_view name);
std::string not_found_text(std::string_view name);

// The answer to one shell message: the value as JSON text, or the error
// text. Called exactly once, at once or later (file dialogs).
using ShellReply = std::function<void(Result<std::string>)>;

// Serves one shell message: `message` is the whole bridge message, whose
// "payload" (an object, else taken as empty) carries the arguments. A denied
// message answers "Command <op> not allowed by ACL", an unknown one "Command
// <op> not found".
void handle_shell_message(ShellWindow& window, std::string_view op, const JsonValue& message,
                          ShellReply reply);

}  // namespace qs::app
