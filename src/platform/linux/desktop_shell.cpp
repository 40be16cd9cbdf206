#include "platform/linux/desktop_shell.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/assets.h"
#include "app/bridge.h"
#include "app/data_folder.h"
#include "app/invoke_key.h"
#include "app/print_paper.h"
#include "core/identity.h"
#include "platform/linux/print.h"
#include "platform/linux/single_instance.h"

#undef G_LOG_DOMAIN
#define G_LOG_DOMAIN "sudvance"

namespace qs::platform {
namespace {

using nlohmann::json;

bool is_own_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view u(uri);
  const std::string origin = qs::kPageOrigin;
  return u == origin || u.starts_with(origin + "/");
}

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void open_external(const char* uri) {
  if (uri == nullptr || !app::is_openable_url(uri)) return;
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

// Answers one asset request of the page from the embedded table.
void serve_app_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  app::AssetResponse r = is_own_uri(webkit_uri_scheme_request_get_uri(request))
                             ? app::serve_asset(app::embedded_assets(), path ? path : "/")
                             : app::AssetResponse{404, "text/plain", "Not found"};
  const std::string mime = r.content_type.substr(0, r.content_type.find(';'));
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", app::kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  // Headers replace what the response says of itself: repeat the type.
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Answers a bridge message; `value` gives the page's script context.
void send_reply(JSCValue* value, WebKitScriptMessageReply* reply, const std::string& reply_json) {
  JSCValue* result = jsc_value_new_from_json(jsc_value_get_context(value), reply_json.c_str());
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
}

// A reply that is sent later (file dialogs).
struct PendingReply {
  JSCValue* value;
  WebKitScriptMessageReply* reply;
  bool multiple;
};

class DesktopShell;
// A tray menu item's owner and id.
using MenuTarget = std::pair<DesktopShell*, std::string>;

class DesktopShell final : public app::AppHandle,
                           public app::MainWindow,
                           public commands::WindowControl {
 public:
  DesktopShell(ShellHooks hooks, std::string key, std::filesystem::path data_folder)
      : hooks_(std::move(hooks)),
        key_(std::move(key)),
        data_folder_(std::move(data_folder)),
        printer_(hooks_.print_folder) {}

  void create_window();
  Status setup() { return hooks_.setup(*this); }
  void second_instance(const app::InstanceMessage& m) {
    hooks_.second_instance(*this, m.args, m.cwd);
  }
  int exit_code() const { return exit_code_; }

  // AppHandle
  app::MainWindow* main_window() override { return window_ != nullptr ? this : nullptr; }
  Status create_tray(const app::TrayConfig& tray) override;
  void exit(int code) override {
    exit_code_ = code;
    gtk_main_quit();
  }

  // MainWindow
  void show() override { gtk_widget_show(window_); }
  void unminimize() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
  void set_focus() override { gtk_window_present(GTK_WINDOW(window_)); }
  void hide() override { gtk_widget_hide(window_); }

  // WindowControl (the window commands of the page)
  void request_close() override {
    if (!close_requested()) destroy_later();
  }
  void minimize() override { gtk_window_iconify(GTK_WINDOW(window_)); }
  void toggle_maximize() override {
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
      gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
      gtk_window_maximize(GTK_WINDOW(window_));
    }
  }

 private:
  // True when the window went to the tray; otherwise the close goes on.
  bool close_requested() {
    emit_to_page("close-requested");
    if (hooks_.close_requested(*this, *this) != app::CloseOutcome::kHidden) return false;
    emit_to_page("hidden-to-tray");
    return true;
  }
  void destroy_later() {
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<DesktopShell*>(data);
          if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  void emit_to_page(std::string_view event) {
    if (view_ == nullptr || !is_own_uri(webkit_web_view_get_uri(view_))) return;
    const std::string script = app::shell_event_script(event);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  void start_drag() {
    if (!button_down_) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, static_cast<gint>(press_x_),
                               static_cast<gint>(press_y_), press_time_);
  }

  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void run_shell_op(const app::BridgeMessage& msg, JSCValue* value,
                    WebKitScriptMessageReply* reply);
  void run_file_dialog(bool save, const json& options, JSCValue* value,
                       WebKitScriptMessageReply* reply);
  void install_icon();

  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer);

  ShellHooks hooks_;
  std::string key_;
  std::filesystem::path data_folder_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  std::vector<std::unique_ptr<MenuTarget>> menu_ids_;
  app::TrayConfig tray_;
  std::string icon_path_;
  int exit_code_ = 0;
  bool button_down_ = false;
  gdouble press_x_ = 0, press_y_ = 0;
  guint32 press_time_ = 0;
  bool answered_once_ = false;
  std::unique_ptr<commands::CallContext> call_context_;
  PagePrinter printer_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

void DesktopShell::install_icon() {
  // The tray and the window use the front end's logo when it has one.
  const app::AssetResponse logo = app::serve_asset(app::embedded_assets(), "/favicon.png");
  if (logo.status != 200) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(logo.body.data()),
                              logo.body.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    gtk_window_set_icon(GTK_WINDOW(window_), gdk_pixbuf_loader_get_pixbuf(loader));
  }
  g_object_unref(loader);
  const auto folder = data_folder_ / "icons";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream out(folder / "quorvel-sudvance.png", std::ios::binary | std::ios::trunc);
  out << logo.body;
  if (out.good()) icon_path_ = folder.string();
}

void DesktopShell::create_window() {
  // Browser storage and caches live under the data folder, so localStorage
  // persists across runs.
  const std::string data_dir = (data_folder_ / "webview" / "data").string();
  const std::string cache_dir = (data_folder_ / "webview" / "cache").string();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_register_uri_scheme(context, qs::kPageScheme, serve_app_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, qs::kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, qs::kPageScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::sudvance",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     static_cast<DesktopShell*>(data)->handle_message(value, reply);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, app::kBridgeHandlerName, nullptr);
  const std::string own_pages = std::string(qs::kPageOrigin) + "/*";
  const gchar* allow[] = {own_pages.c_str(), nullptr};
  const std::string bridge = app::shell_bridge_script(key_);
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  if (!hooks_.extra_page_script.empty()) {
    WebKitUserScript* extra = webkit_user_script_new(
        hooks_.extra_page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, extra);
    webkit_user_script_unref(extra);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Software painting: shop PCs and virtual displays without working GL
  // drivers otherwise show an empty window.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  const GdkRGBA background = {qs::kBackgroundRgb[0] / 255.0, qs::kBackgroundRgb[1] / 255.0,
                              qs::kBackgroundRgb[2] / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &background);

  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(
      view_, "create",
      G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
        open_external(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return nullptr;
      }),
      nullptr);
  // The page gets no notifications, location, camera or microphone.
  g_signal_connect(
      view_, "permission-request",
      G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
        webkit_permission_request_deny(request);
        return TRUE;
      }),
      nullptr);
  // The press that a drag region's "start drag" message refers to.
  g_signal_connect(view_, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) -> gboolean {
                     auto* self = static_cast<DesktopShell*>(data);
                     if (e->button == 1) {
                       self->button_down_ = true;
                       self->press_x_ = e->x_root;
                       self->press_y_ = e->y_root;
                       self->press_time_ = e->time;
                     }
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_, "button-release-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) -> gboolean {
                     if (e->button == 1) static_cast<DesktopShell*>(data)->button_down_ = false;
                     return FALSE;
                   }),
                   this);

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
  gtk_window_maximize(window);
  install_icon();
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  printer_.attach(view_, window);

  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     return static_cast<DesktopShell*>(data)->close_requested() ? TRUE : FALSE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<DesktopShell*>(data);
                     self->window_ = nullptr;
                     self->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);
  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState*, gpointer data) -> gboolean {
                     static_cast<DesktopShell*>(data)->emit_to_page("resized");
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "size-allocate",
                   G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) {
                     static_cast<DesktopShell*>(data)->emit_to_page("resized");
                   }),
                   this);

  gtk_widget_show_all(window_);
  const std::string entry = std::string(qs::kPageOrigin) + qs::kMainWindowEntry;
  webkit_web_view_load_uri(view_, entry.c_str());
}

Status DesktopShell::create_tray(const app::TrayConfig& tray) {
  tray_ = tray;
  const bool has_icon = !icon_path_.empty();
  indicator_ = app_indicator_new(qs::kAppIdentifier,
                                 has_icon ? "quorvel-sudvance" : "application-x-executable",
                                 APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (indicator_ == nullptr) return Error{"Cannot create the tray icon"};
  if (has_icon) app_indicator_set_icon_theme_path(indicator_, icon_path_.c_str());
  app_indicator_set_title(indicator_, tray_.tooltip.c_str());
  GtkWidget* menu = gtk_menu_new();
  for (const app::TrayMenuItem& item : tray_.menu) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    auto& id = menu_ids_.emplace_back(std::make_unique<MenuTarget>(this, item.id));
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                       auto* target = static_cast<MenuTarget*>(data);
                       target->first->tray_.on_menu(*target->first, target->second);
                     }),
                     id.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator_, GTK_MENU(menu));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

void DesktopShell::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Only the app's own page, carrying this run's key, may call.
  if (view_ == nullptr || !is_own_uri(webkit_web_view_get_uri(view_))) {
    return send_reply(value, reply,
                      app::reply_error("Calls are accepted only from the app's page"));
  }
  gchar* text = jsc_value_to_json(value, 0);
  const std::string message = text != nullptr ? text : "";
  g_free(text);
  auto msg = app::parse_bridge_message(message, key_);
  if (!msg.ok()) return send_reply(value, reply, app::reply_error(msg.error().text));

  if (msg->op != "invoke") return run_shell_op(*msg, value, reply);
  if (!call_context_) {
    call_context_ = std::make_unique<commands::CallContext>(try_get_db_path().value_or(""), this);
  }
  const commands::CallAnswer answer = hooks_.invoke(*call_context_, message);
  send_reply(value, reply,
             answer.kind == commands::CallAnswer::Kind::kOk ? app::reply_ok(answer.body)
                                                            : app::reply_error(answer.body));
  if (!answered_once_) {
    answered_once_ = true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started_)
                        .count();
    g_debug("first bridge answer after %lld ms", static_cast<long long>(ms));
  }
}

void DesktopShell::run_shell_op(const app::BridgeMessage& msg, JSCValue* value,
                                WebKitScriptMessageReply* reply) {
  switch (app::shell_op_access(msg.op)) {
    case app::ShellOpAccess::kDenied:
      return send_reply(value, reply, app::reply_error(app::not_allowed_text(msg.op)));
    case app::ShellOpAccess::kUnknown:
      return send_reply(value, reply, app::reply_error(app::not_found_text(msg.op)));
    case app::ShellOpAccess::kGranted:
      break;
  }
  const json payload = app::object_member(msg.payload, "payload");
  GtkWindow* window = GTK_WINDOW(window_);
  json result = nullptr;
  if (msg.op == "window.is_maximized") {
    result = gtk_window_is_maximized(window) != FALSE;
  } else if (msg.op == "window.minimize") {
    minimize();
  } else if (msg.op == "window.maximize") {
    gtk_window_maximize(window);
  } else if (msg.op == "window.unmaximize") {
    gtk_window_unmaximize(window);
  } else if (msg.op == "window.toggle_maximize" || msg.op == "window.internal_toggle_maximize") {
    toggle_maximize();
  } else if (msg.op == "window.start_drag") {
    start_drag();
  } else if (msg.op == "print.paper") {
    auto paper = app::paper_for_print(payload);
    if (!paper.ok()) return send_reply(value, reply, app::reply_error(paper.error().text));
    printer_.set_paper(*std::move(paper));
  } else if (msg.op == "window.close") {
    const bool hidden = close_requested();
    result = {{"hidden", hidden}};
    if (!hidden) destroy_later();
  } else if (msg.op == "shell.open_url") {
    const json url = payload.value("url", json());
    if (!url.is_string() || !app::is_openable_url(url.get<std::string>())) {
      return send_reply(value, reply, app::reply_error(app::not_allowed_text(msg.op)));
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.get_ref<const std::string&>().c_str(), nullptr,
                                           &error)) {
      const std::string text = error != nullptr ? error->message : "Cannot open the address";
      g_clear_error(&error);
      return send_reply(value, reply, app::reply_error(text));
    }
  } else if (msg.op == "dialog.open" || msg.op == "dialog.save") {
    return run_file_dialog(msg.op == "dialog.save", app::object_member(payload, "options"), value,
                           reply);
  }
  send_reply(value, reply, app::reply_ok(dump(result)));
}

void DesktopShell::run_file_dialog(bool save, const json& options, JSCValue* value,
                                   WebKitScriptMessageReply* reply) {
  const auto text = [&](const char* key) {
    const json v = options.value(key, json());
    return v.is_string() ? v.get<std::string>() : std::string();
  };
  const bool multiple = !save && options.value("multiple", json(false)) == json(true);
  const bool directory = !save && options.value("directory", json(false)) == json(true);
  const std::string title = text("title");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), GTK_WINDOW(window_),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE
           : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN),
      nullptr, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, multiple);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    const std::filesystem::path suggested = text("defaultPath");
    if (suggested.has_parent_path()) {
      gtk_file_chooser_set_current_folder(fc, suggested.parent_path().c_str());
    }
    if (suggested.has_filename())
      gtk_file_chooser_set_current_name(fc, suggested.filename().c_str());
  }
  const json filters = options.value("filters", json::array());
  if (filters.is_array()) {
    for (const json& f : filters) {
      if (!f.is_object()) continue;
      GtkFileFilter* filter = gtk_file_filter_new();
      const json name = f.value("name", json());
      if (name.is_string())
        gtk_file_filter_set_name(filter, name.get_ref<const std::string&>().c_str());
      for (const json& ext : f.value("extensions", json::array())) {
        if (!ext.is_string()) continue;
        gchar* lower = g_utf8_strdown(ext.get_ref<const std::string&>().c_str(), -1);
        gchar* upper = g_utf8_strup(lower, -1);
        for (const gchar* e : {lower, upper}) {
          const std::string pattern = std::string(e) == "*" ? "*" : std::string("*.") + e;
          gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        g_free(lower);
        g_free(upper);
      }
      gtk_file_chooser_add_filter(fc, filter);
    }
  }
  webkit_script_message_reply_ref(reply);
  g_object_ref(value);
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
                     json chosen = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                       json all = json::array();
                       for (GSList* f = files; f != nullptr; f = f->next) {
                         all.push_back(static_cast<const char*>(f->data));
                       }
                       g_slist_free_full(files, g_free);
                       if (pending->multiple) {
                         chosen = all;
                       } else if (!all.empty()) {
                         chosen = all.front();
                       }
                     }
                     send_reply(pending->value, pending->reply, app::reply_ok(dump(chosen)));
                     webkit_script_message_reply_unref(pending->reply);
                     g_object_unref(pending->value);
                     g_object_unref(dialog);
                   }),
                   (new PendingReply{value, reply, multiple}));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

gboolean DesktopShell::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<DesktopShell*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const char* message = webkit_script_dialog_get_message(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
    // The page goes on at once; the box stays until the user closes it.
    GtkWidget* box =
        gtk_message_dialog_new(GTK_WINDOW(self->window_), GTK_DIALOG_DESTROY_WITH_PARENT,
                               GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", message);
    gtk_window_set_title(GTK_WINDOW(box), qs::kProductName);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer) {
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     nullptr);
    gtk_widget_show(box);
    return TRUE;
  }
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // The page waits for the answer.
    webkit_script_dialog_ref(dialog);
    GtkWidget* box = gtk_message_dialog_new(
        GTK_WINDOW(self->window_),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s", message);
    gtk_window_set_title(GTK_WINDOW(box), qs::kProductName);
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                       auto* pending = static_cast<WebKitScriptDialog*>(data);
                       webkit_script_dialog_confirm_set_confirmed(pending,
                                                                  response == GTK_RESPONSE_OK);
                       webkit_script_dialog_close(pending);
                       webkit_script_dialog_unref(pending);
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     dialog);
    gtk_widget_show(box);
    return TRUE;
  }
  return FALSE;
}

gboolean DesktopShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view u = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_uri(uri) || u == "about:blank" || u == "about:srcdoc")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) open_external(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void fatal(const std::string& line) { std::cerr << line << std::endl; }

}  // namespace

int run_shell(int argc, char** argv, ShellHooks hooks) {
  auto folder = app::app_data_folder();
  if (!folder.ok()) {
    fatal("error while running application: " + folder.error().text);
    return 1;
  }
  app::InstanceMessage hand_over;
  std::error_code ec;
  hand_over.cwd = std::filesystem::current_path(ec).string();
  hand_over.args.assign(argv, argv + argc);
  auto guard = SingleInstanceGuard::acquire(folder->string(), hand_over);
  if (!guard.ok()) {
    fatal(guard.error().text);
    return 1;
  }
  if (*guard == nullptr) return 0;  // the running instance took over

  if (!gtk_init_check(&argc, &argv)) {
    fatal(std::string(qs::kProductName) +
          " needs a graphical display: none was found (DISPLAY / WAYLAND_DISPLAY); "
          "run it in a desktop session or under xvfb-run");
    return 1;
  }
  // The window's theme is light whatever the desktop prefers.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  auto key = app::make_invoke_key();
  if (!key.ok()) {
    fatal("error while running application: " + key.error().text);
    return 1;
  }

  DesktopShell shell(std::move(hooks), std::move(key).value(), std::move(folder).value());
  shell.create_window();
  (*guard)->listen([&shell](const app::InstanceMessage& m) { shell.second_instance(m); });
  if (Status setup = shell.setup(); !setup.ok()) {
    fatal("Failed to setup app: " + setup.error().text);
    return 1;
  }
  gtk_main();
  return shell.exit_code();
}

}  // namespace qs::platform
