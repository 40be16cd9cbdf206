// The page's dialogs: native file choosers for `dialog.open` and
// `dialog.save`, and native boxes for the page's alert() and confirm().
//
// Thread safety: main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "app/shell_messages.h"

namespace qs::platform {

// Shows a file chooser over `parent` and calls `done` once it is answered:
// the chosen paths, or nothing when cancelled.
void show_file_dialog(GtkWindow* parent, const app::FileDialogRequest& request,
                      std::function<void(app::ChosenFiles)> done);

// Shows the page's alert() (the page goes on at once) and confirm() (the
// page waits for the answer) as native boxes over the view's window.
void connect_script_dialogs(WebKitWebView* view);

}  // namespace qs::platform
