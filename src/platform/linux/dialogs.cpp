/*
 * Both kinds of dialog are shown without waiting: a function builds the widget, connects a
 * "response" handler and returns to the main loop, and the handler later delivers the answer.
 * Whatever the answer needs must therefore outlive the function that showed the dialog. For a file
 * chooser that is a heap-allocated OpenChooser handed to the handler; for a confirm box it is a
 * counted reference to WebKit's dialog.
 */
#include "platform/linux/dialogs.h"

#include <memory>
#include <string>
#include <utility>

#include "core/identity.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/user_folders.h"

namespace qs::platform {
namespace {

// The chooser, and who waits for its answer, from its showing to its answer.
struct OpenChooser {
  // GTK does not keep a native chooser alive as it does a top-level window, so this reference has
  // to last until the answer.
  GObjectPtr<GtkFileChooserNative> chooser;
  std::function<void(app::ChosenFiles)> done;
};

// Each extension becomes two patterns: "Png" gives "*.png" and "*.PNG". The extension "*" has no
// case and gives plain "*", which also matches names without a dot.
void add_filter(GtkFileChooser* chooser, const app::FileFilter& f) {
  GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser takes it
  if (!f.name.empty()) gtk_file_filter_set_name(filter, f.name.c_str());
  for (const std::string& extension : f.extensions) {
    // Both cases, as file systems here tell them apart.
    const GCharPtr lower(g_utf8_strdown(extension.c_str(), -1));
    const GCharPtr upper(g_utf8_strup(lower.get(), -1));
    for (const gchar* e : {lower.get(), upper.get()}) {
      const std::string pattern = std::string(e) == "*" ? "*" : std::string("*.") + e;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
  }
  gtk_file_chooser_add_filter(chooser, filter);
}

// For a widget outside a window, gtk_widget_get_toplevel returns the topmost widget it finds, not
// null, hence the type check. A null result leaves the box without a parent.
GtkWindow* window_of(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Returns the box still hidden, so that the caller can connect "response" before showing it.
GtkWidget* message_box(WebKitWebView* view, GtkDialogFlags flags, GtkMessageType type,
                       GtkButtonsType buttons, const char* message) {
  // The page's text goes in as an argument to "%s": as the format itself, a message such as "100%
  // sure" would be read for conversions.
  GtkWidget* box = gtk_message_dialog_new(
      window_of(view), static_cast<GtkDialogFlags>(flags | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      buttons, "%s", message);
  gtk_window_set_title(GTK_WINDOW(box), qs::kProductName);
  return box;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const char* message = webkit_script_dialog_get_message(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
    // The page goes on at once; the box stays until the user closes it.
    GtkWidget* box = message_box(view, GtkDialogFlags{}, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, message);
    // Closing the box by its window frame or Escape also arrives as a response, so this one
    // handler covers each way out.
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer) {
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     nullptr);
    gtk_widget_show(box);
    return TRUE;
  }
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // The page waits for the answer; the box holds the dialog until then.
    GtkWidget* box =
        message_box(view, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, message);
    // The reference taken here belongs to the connection. GLib calls the unref function when the
    // connection goes, so it is released even if the box is destroyed along with its window before
    // an answer.
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto* pending = static_cast<WebKitScriptDialog*>(data);
          // The answer must be set before the close, which lets the page go on with it. A response
          // other than OK, such as closing the box, counts as a refusal.
          webkit_script_dialog_confirm_set_confirmed(pending, response == GTK_RESPONSE_OK);
          webkit_script_dialog_close(pending);
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        webkit_script_dialog_ref(dialog),
        +[](gpointer data, GClosure*) {
          webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(data));
        },
        GConnectFlags{});
    gtk_widget_show(box);
    return TRUE;
  }
  // Other kinds, such as prompt(), are left to WebKit's own handling.
  return FALSE;
}

}  // namespace

void show_file_dialog(GtkWindow* parent, const app::FileDialogRequest& request,
                      std::function<void(app::ChosenFiles)> done) {
  // Saving wins over `directory` when both are set.
  const GtkFileChooserAction action =
      request.save ? GTK_FILE_CHOOSER_ACTION_SAVE
                   : (request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                        : GTK_FILE_CHOOSER_ACTION_OPEN);
  auto open = std::make_unique<OpenChooser>(
      OpenChooser{GObjectPtr<GtkFileChooserNative>(gtk_file_chooser_native_new(
                      request.title.empty() ? nullptr : request.title.c_str(), parent, action,
                      nullptr, nullptr)),
                  std::move(done)});
  GtkFileChooser* fc = GTK_FILE_CHOOSER(open->chooser.get());
  gtk_file_chooser_set_select_multiple(fc, request.multiple);
  if (request.save) {
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    const app::SaveDialogStart start =
        app::save_dialog_start(request.default_path, documents_folder());
    gtk_file_chooser_set_current_folder(fc, start.folder.c_str());
    // Without a suggested name the field is left alone and only the folder is preset.
    if (!start.name.empty()) gtk_file_chooser_set_current_name(fc, start.name.c_str());
  }
  for (const app::FileFilter& filter : request.filters) add_filter(fc, filter);
  g_signal_connect(open->chooser.get(), "response",
                   G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     // Dropped on return, and with it the chooser.
                     const std::unique_ptr<OpenChooser> open(static_cast<OpenChooser*>(data));
                     // Stays without a value unless the user accepts, which is how `done` tells a
                     // cancelled dialog from an answer.
                     app::ChosenFiles chosen;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                       chosen.emplace();
                       for (GSList* f = files; f != nullptr; f = f->next) {
                         chosen->emplace_back(static_cast<const char*>(f->data));
                       }
                       // The list and its strings belong to the caller; the loop has already
                       // copied each path.
                       g_slist_free_full(files, g_free);
                     }
                     // Runs last, while `open` still holds both the callback and the chooser.
                     open->done(std::move(chosen));
                   }),
                   open.get());
  GtkNativeDialog* native = GTK_NATIVE_DIALOG(open->chooser.get());
  gtk_native_dialog_set_modal(native, TRUE);
  gtk_native_dialog_show(native);
  // Until this line an early exit would free the chooser; after it the handler's own unique_ptr
  // does.
  open.release();  // owned by the response handler from here
}

void connect_script_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace qs::platform
