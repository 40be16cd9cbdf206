// Owners for the GLib, GTK and WebKit handles the shell keeps: each frees
// its handle with the library's own release function when it goes.
//
// Thread safety: as the handle; WebKit and GTK handles belong to the main
// thread.
#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace qs::platform {

template <auto Release>
struct ReleaseWith {
  template <typename T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

// A reference to a GObject (g_object_unref when dropped).
template <typename T>
using GObjectPtr = std::unique_ptr<T, ReleaseWith<g_object_unref>>;

// Takes a new reference to `object`, which the caller does not own.
template <typename T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

using GCharPtr = std::unique_ptr<gchar, ReleaseWith<g_free>>;
using GBytesPtr = std::unique_ptr<GBytes, ReleaseWith<g_bytes_unref>>;
using ScriptReplyPtr =
    std::unique_ptr<WebKitScriptMessageReply, ReleaseWith<webkit_script_message_reply_unref>>;
using UserScriptPtr = std::unique_ptr<WebKitUserScript, ReleaseWith<webkit_user_script_unref>>;

}  // namespace qs::platform
