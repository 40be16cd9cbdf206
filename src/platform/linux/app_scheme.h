// The app's own page: the app:// scheme that serves the embedded front end
// to the web view, with its security headers.
//
// Thread safety: main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace qs::platform {

// Whether `uri` is on the app's own origin (app://local).
bool is_own_uri(const char* uri);

// Serves the app:// scheme on `context` from the embedded asset table, marked
// secure and CORS-enabled so browser storage and fetch work as on https.
void register_app_scheme(WebKitWebContext* context);

}  // namespace qs::platform
