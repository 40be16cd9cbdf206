// The user's folders the shell offers documents in.
//
// Thread safety: any thread (GLib reads the XDG folders once).
#pragma once

#include <glib.h>

#include <filesystem>

namespace qs::platform {

// The user's documents folder, else the home folder: where prints to a file
// go and where save dialogs open.
inline std::filesystem::path documents_folder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  return documents != nullptr ? documents : g_get_home_dir();
}

}  // namespace qs::platform
