/*
 * Builds the main window in layers, a splash below and a web view above, and ties GTK's signals to
 * the page. Control runs both ways: the page's requests come in through the bridge as calls on
 * AppWindow, and window changes go out as named events run as script in the page. A close from the
 * page or from the window manager passes through the same decision, which either keeps the window
 * or lets it be destroyed. Destruction clears the shared window and view pointers and ends the
 * main loop, and later calls from the page test those pointers. The signal handlers hold the
 * AppWindow as a plain pointer, so it has to outlive the window.
 */
#include "platform/linux/main_window.h"

#include <filesystem>
#include <utility>

#include "app/assets.h"
#include "app/bridge.h"
#include "core/durable_file.h"
#include "core/identity.h"
#include "platform/linux/app_scheme.h"
#include "platform/linux/dialogs.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/start_splash.h"

#undef G_LOG_DOMAIN
// GLib's log macros read this name where they are used. The g_debug lines below stay silent unless
// the G_MESSAGES_DEBUG environment variable names this domain or "all".
#define G_LOG_DOMAIN "sudvance"

namespace qs::platform {
namespace {

void open_external(const char* uri) {
  // Addresses that is_openable_url refuses are dropped silently. A failed launch is not reported
  // either, as no call from the page waits for a result here.
  if (uri == nullptr || !app::is_openable_url(uri)) return;
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

// Only the app's own pages load inside the window; new-window requests for
// web, mail and telephone addresses go to the default program.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves the decision on a response to WebKit's default; the rules below concern where a
  // navigation goes, not what comes back.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A string_view must not be built from a null pointer, so a missing address becomes an empty one
  // and matches neither "about:" page.
  const std::string_view u = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_uri(uri) || u == "about:blank" || u == "about:srcdoc")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) open_external(uri);
  // Reached by a foreign address in the window itself, which simply does not load, and by each
  // new-window request, whose address has by now been offered to the default program.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

// The bridge is given *this while the object is still being built; its constructor only stores the
// reference and calls nothing on it.
AppWindow::AppWindow(std::string key, std::filesystem::path data_folder,
                     std::function<app::CloseOutcome(app::MainWindow&)> decide_close)
    : data_folder_(std::move(data_folder)),
      decide_close_(std::move(decide_close)),
      bridge_(std::move(key), *this) {}

void AppWindow::show() { gtk_widget_show(window_); }

app::StartProgress AppWindow::start_progress() {
  // The page's splash asks as soon as it is drawn: GTK's splash under it
  // goes once the web process has shown that frame. The timer holds the
  // widget, not the window.
  if (splash_ != nullptr && !splash_leaving_) {
    // Set on the first call, so that a page asking for its progress again and again starts a
    // single timer.
    splash_leaving_ = true;
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kSplashOverlapMs,
        +[](gpointer splash) -> gboolean {
          gtk_widget_destroy(GTK_WIDGET(splash));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(splash_), g_object_unref);
  }
  return start_progress_.get();
}

void AppWindow::unminimize() { gtk_window_deiconify(GTK_WINDOW(window_)); }
void AppWindow::set_focus() { gtk_window_present(GTK_WINDOW(window_)); }
void AppWindow::hide() { gtk_widget_hide(window_); }

// The window's requests may arrive from the page after the window is gone.
bool AppWindow::is_maximized() {
  // A window that is gone counts as not maximized. toggle_maximize then goes on to maximize, which
  // does nothing without a window.
  return window_ != nullptr && gtk_window_is_maximized(GTK_WINDOW(window_));
}
void AppWindow::minimize() {
  if (window_ != nullptr) gtk_window_iconify(GTK_WINDOW(window_));
}
void AppWindow::maximize() {
  if (window_ != nullptr) gtk_window_maximize(GTK_WINDOW(window_));
}
void AppWindow::unmaximize() {
  if (window_ != nullptr) gtk_window_unmaximize(GTK_WINDOW(window_));
}
void AppWindow::toggle_maximize() {
  if (is_maximized()) {
    unmaximize();
  } else {
    maximize();
  }
}

void AppWindow::start_drag() {
  // The message from the page arrives some time after the press. If the button has been released
  // meanwhile, no drag starts, since the window would otherwise follow a pointer with no button
  // held.
  if (window_ == nullptr || !button_down_) return;
  // The window manager needs the press itself: button 1, its position on the screen, not in the
  // window, and its time. Fractions are cut off, so 812.6 becomes 812.
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, static_cast<gint>(press_x_),
                             static_cast<gint>(press_y_), press_time_);
}

// Returns true when the window stays, hidden or minimized, and false when it is going or already
// gone. On false the window still exists at return, as its destruction is only posted.
bool AppWindow::close() {
  if (window_ == nullptr) return false;
  const bool hidden = close_requested();
  if (!hidden) destroy_later();
  return hidden;
}

// The same path as close(), for the window command, which takes no result.
void AppWindow::request_close() { close(); }

Status AppWindow::open_url(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  // Copies the message before g_clear_error frees it.
  const std::string text = error != nullptr ? error->message : "Cannot open the address";
  g_clear_error(&error);
  return Error{text};
}

void AppWindow::choose_files(const app::FileDialogRequest& request,
                             std::function<void(app::ChosenFiles)> done) {
  // With a save folder set no dialog appears and `done` runs before this returns. Only the file
  // name of the suggestion is kept: a folder "out" and the path "docs/report.pdf" give
  // "out/report.pdf".
  if (request.save && !save_folder_.empty()) {
    const auto name = std::filesystem::path(request.default_path).filename();
    return done(std::vector<std::string>{(save_folder_ / name).string()});
  }
  show_file_dialog(window_ != nullptr ? GTK_WINDOW(window_) : nullptr, request, std::move(done));
}

bool AppWindow::close_requested() {
  // Sent before the decision, so the page hears of each request; if the window stays, the second
  // event below takes it back.
  emit_to_page("close-requested");
  const app::CloseOutcome outcome = decide_close_(*this);
  // For whoever watches the program's debug output (its smoke test): what
  // a close did, also where nothing changes on screen.
  g_debug("close request: %s", outcome == app::CloseOutcome::kHidden      ? "hidden to the tray"
                               : outcome == app::CloseOutcome::kMinimized ? "minimized"
                                                                          : "closing");
  // False lets the close go on: the "delete-event" handler leaves the destroying to GTK, while
  // close() posts it itself.
  if (outcome == app::CloseOutcome::kProceed) return false;
  // Hidden or minimized: the page drops its closing overlay.
  emit_to_page("hidden-to-tray");
  return true;
}

// g_idle_add runs at a lower priority than the tasks posted with run_on_main, so those already
// waiting go first.
void AppWindow::destroy_later() {
  // After the reply to the page's close has gone out.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<AppWindow*>(data);
        // Two closes in quick succession post two tasks. The first destroys the window, whose
        // "destroy" handler sets window_ to null, and the second then finds nothing to do.
        if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
        return G_SOURCE_REMOVE;
      },
      this);
}

// Events are not queued: one sent while the view is gone or shows something other than the app's
// own page is lost. The script's result is not looked at.
void AppWindow::emit_to_page(std::string_view event) {
  if (view_ == nullptr || !is_own_uri(webkit_web_view_get_uri(view_))) return;
  const std::string script = app::shell_event_script(event);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void AppWindow::install_icon() {
  // The tray and the window use the front end's logo when it has one.
  const app::AssetResponse logo = app::serve_asset(app::embedded_assets(), "/favicon.png");
  // Without a logo the window has no icon of its own and icon_folder_ stays empty, which the tray
  // reads as no icon.
  if (logo.status != 200) return;
  const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  // The image is complete only once the loader has been closed without error, so both calls must
  // succeed before the pixbuf is used.
  if (gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(logo.body.data()),
                              logo.body.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    // The window takes its own reference to the pixbuf, which therefore outlives the loader.
    gtk_window_set_icon(GTK_WINDOW(window_), gdk_pixbuf_loader_get_pixbuf(loader.get()));
  }
  const auto folder = data_folder_ / "icons";
  std::error_code ec;
  // An error lands in `ec` instead of being thrown; if the folder is missing, the write below
  // fails and icon_folder_ stays empty.
  std::filesystem::create_directories(folder, ec);
  if (write_file_durably(folder / "quorvel-sudvance.png", logo.body) == 0) {
    icon_folder_ = folder.string();
  }
}

// The parts are made in the order they depend on each other: storage, the context using it, the
// app's address scheme, the bridge's scripts, then the view. The scheme and scripts have to be in
// place before the first load, as the scripts run at document start.
WebKitWebView* AppWindow::create_view(const std::string& extra_script) {
  // Browser storage and caches live under the data folder, so localStorage
  // persists across runs.
  const std::string data_dir = (data_folder_ / "webview" / "data").string();
  const std::string cache_dir = (data_folder_ / "webview" / "cache").string();
  const GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  const GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_app_scheme(context.get());
  const GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  bridge_.attach(content.get(), extra_script);

  // The view takes its own references to the context and the content manager, so the local owners
  // may drop theirs on return. The view itself comes back with a floating reference, which the
  // overlay in create() takes over.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                            "user-content-manager", content.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Software painting: shop PCs and virtual displays without working GL
  // drivers otherwise show an empty window.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // GDK wants each channel from 0 to 1: a byte of 51 becomes 0.2 and 255 becomes 1. Dividing by
  // 255.0 keeps the fraction.
  const GdkRGBA background = {qs::kBackgroundRgb[0] / 255.0, qs::kBackgroundRgb[1] / 255.0,
                              qs::kBackgroundRgb[2] / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);

  connect_script_dialogs(view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(
      view, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
        // The address gets the same check as other outgoing links, and the null return means that
        // no second web view is made.
        open_external(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return nullptr;
      }),
      nullptr);
  // The page gets no notifications, location, camera or microphone.
  g_signal_connect(
      view, "permission-request",
      G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
        webkit_permission_request_deny(request);
        // TRUE marks the request as answered, so no default handler runs after the refusal.
        return TRUE;
      }),
      nullptr);
  // The press that a drag region's "start drag" message refers to.
  g_signal_connect(view, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) -> gboolean {
                     auto* self = static_cast<AppWindow*>(data);
                     // Only the primary button is recorded, matching the button 1 that start_drag
                     // passes on.
                     if (e->button == 1) {
                       self->button_down_ = true;
                       self->press_x_ = e->x_root;
                       self->press_y_ = e->y_root;
                       self->press_time_ = e->time;
                     }
                     // FALSE lets the press travel on to the web view; with TRUE the page would
                     // never see the click.
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view, "button-release-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) -> gboolean {
                     if (e->button == 1) static_cast<AppWindow*>(data)->button_down_ = false;
                     return FALSE;
                   }),
                   this);
  return view;
}

void AppWindow::create(const std::string& extra_script, const std::string& print_folder,
                       const std::string& save_folder) {
  save_folder_ = save_folder;
  view_ = create_view(extra_script);
  // Must come before the page loads: the bridge refuses each call while it has no view.
  bridge_.set_view(view_);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, qs::kMainWindowTitle);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_default_size(window, qs::kWindowWidth, qs::kWindowHeight);
  GdkGeometry geometry{};
  geometry.min_width = qs::kWindowMinWidth;
  geometry.min_height = qs::kWindowMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Asked before the window is shown, so it opens maximized; the default size above applies once
  // the user restores it.
  gtk_window_maximize(window);
  install_icon();
  // The web view lies over GTK's own splash: until the web process draws its
  // first frame the view is clear and the splash shows through.
  GtkWidget* layers = gtk_overlay_new();
  splash_ = make_start_splash();
  // gtk_widget_destroyed writes null through the address it is given. splash_ is thus cleared
  // whether the timer or the end of the window removes the widget, and start_progress leaves it
  // alone afterwards.
  g_signal_connect(splash_, "destroy", G_CALLBACK(gtk_widget_destroyed), &splash_);
  gtk_container_add(GTK_CONTAINER(layers), splash_);
  gtk_overlay_add_overlay(GTK_OVERLAY(layers), GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), layers);
  printer_.attach(view_, window, print_folder, data_folder_ / "print-settings.ini");

  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     // TRUE stops GTK's default handler, which would destroy the window. With
                     // FALSE GTK destroys it, so destroy_later is not needed on this path.
                     return static_cast<AppWindow*>(data)->close_requested() ? TRUE : FALSE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<AppWindow*>(data);
                     self->window_ = nullptr;
                     self->view_ = nullptr;
                     // Aborts the file writes still open and makes the bridge turn down calls that
                     // arrive from here on.
                     self->bridge_.set_view(nullptr);
                     gtk_main_quit();
                   }),
                   this);
  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState*, gpointer data) -> gboolean {
                     // The event carries only its name, so the page has to ask for the new state,
                     // for example through is_maximized. Changes of state and of size send the
                     // same event.
                     static_cast<AppWindow*>(data)->emit_to_page("resized");
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "size-allocate",
                   G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) {
                     static_cast<AppWindow*>(data)->emit_to_page("resized");
                   }),
                   this);

  gtk_widget_show_all(window_);
  const std::string entry = std::string(qs::kPageOrigin) + qs::kMainWindowEntry;
  // The load comes last, once the scheme, bridge, navigation guard and window handlers are all
  // connected, so the first page already runs under them.
  webkit_web_view_load_uri(view_, entry.c_str());
}

}  // namespace qs::platform
