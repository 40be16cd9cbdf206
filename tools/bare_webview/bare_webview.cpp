// Benchmark baseline: the least a WebKitGTK window can be. It shows an empty
// page from an app:// scheme whose one script posts a message with reply;
// it prints "first bridge answer after N ms" when that message arrives, then
// stays open until killed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>

namespace {

// The handler name "bench" has to match the signal detail and the registration in main, or the
// message reaches nobody.
constexpr char kPage[] =
    "<!doctype html><html><body><script>"
    "window.webkit.messageHandlers.bench.postMessage('ping');"
    "</script></body></html>";

// Set before main runs, so the time printed includes starting GTK and WebKit. The steady clock
// ignores changes to the system time.
const auto kStart = std::chrono::steady_clock::now();

}  // namespace

int main(int argc, char** argv) {
  // Unlike gtk_init, this returns false when there is no display, so the program can say so and
  // exit with 1.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bare_webview: no display\n");
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(
      context, "app",
      [](WebKitURISchemeRequest* request, gpointer) {
        // The length leaves out the terminating zero. The stream does not copy the page; kPage
        // lasts as long as the program, so no free function is given.
        GInputStream* stream =
            g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
        webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
        g_object_unref(stream);
      },
      nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the handler is registered, so that no message can arrive unheard.
  g_signal_connect(content, "script-message-with-reply-received::bench",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer) -> gboolean {
                     // The answer is made in the context the message came from; it settles the
                     // promise that postMessage returned to the page.
                     JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "pong");
                     webkit_script_message_reply_return_value(reply, answer);
                     g_object_unref(answer);
                     const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - kStart)
                                         .count();
                     std::fprintf(stderr, "first bridge answer after %lld ms\n",
                                  static_cast<long long>(ms));
                     // TRUE tells WebKit that the message was handled here.
                     return TRUE;
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  // Both objects can only be given to a web view while it is constructed, hence g_object_new.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  // Loaded last: the page needs the app scheme to be found and the handler to be there when its
  // script runs.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://local/index.html");
  gtk_main();
  return 0;
}
