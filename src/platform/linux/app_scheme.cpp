/*
 * Answers the web view's requests for the app's own scheme out of the assets embedded in the
 * program. Registration hands WebKit a callback, which checks the request's origin, looks up the
 * asset and finishes the request with a body stream, a status and security headers. The origin
 * test is also exported for use outside the callback.
 */
#include "platform/linux/app_scheme.h"

#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "app/assets.h"
#include "core/identity.h"
#include "platform/linux/gobject_ptr.h"

namespace qs::platform {
namespace {

using HeadersPtr = std::unique_ptr<SoupMessageHeaders, ReleaseWith<soup_message_headers_unref>>;

// Answers one asset request of the page from the embedded table.
void serve_app_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  app::AssetResponse r = is_own_uri(webkit_uri_scheme_request_get_uri(request))
                             ? app::serve_asset(app::embedded_assets(), path ? path : "/")
                             : app::AssetResponse{404, "text/plain", "Not found"};
  // Drops the parameters: "text/html; charset=utf-8" becomes "text/html". Without a semicolon,
  // find gives npos and substr keeps the whole text.
  const std::string mime = r.content_type.substr(0, r.content_type.find(';'));
  // g_bytes_new copies the body, so the stream stays valid after r is destroyed on return.
  const GBytesPtr bytes(g_bytes_new(r.body.data(), r.body.size()));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(r.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  HeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  soup_message_headers_append(headers.get(), "Content-Security-Policy",
                              app::kContentSecurityPolicy);
  soup_message_headers_append(headers.get(), "X-Content-Type-Options", "nosniff");
  // Headers replace what the response says of itself: repeat the type.
  soup_message_headers_append(headers.get(), "Content-Type", r.content_type.c_str());
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

bool is_own_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view u(uri);
  const std::string origin = qs::kPageOrigin;
  return u == origin || u.starts_with(origin + "/");
}

void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, qs::kPageScheme, serve_app_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, qs::kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, qs::kPageScheme);
}

}  // namespace qs::platform
