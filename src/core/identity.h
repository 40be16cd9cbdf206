// The program's fixed identity and the configuration of its one window:
// compiled in, never read from a file or from the settings table.
#pragma once

#include <cstdint>

namespace qs {

inline constexpr const char* kProductName = "Quorvel Sudvance";
inline constexpr const char* kAppVersion = QS_APP_VERSION;  // "1.2.0", from the build
inline constexpr const char* kAppIdentifier = "com.quorvel.sudvance";

// The main window. Sizes are logical pixels of the inner area.
inline constexpr const char* kMainWindowTitle = "Quorvel Sudvance Enterprise";
inline constexpr const char* kMainWindowEntry = "/index.html";
inline constexpr int kWindowWidth = 1440;
inline constexpr int kWindowHeight = 900;
inline constexpr int kWindowMinWidth = 1024;
inline constexpr int kWindowMinHeight = 700;
// Shown before the page has painted: #F9F7F4, opaque.
inline constexpr uint8_t kBackgroundRgb[3] = {249, 247, 244};

// The page's origin. Browser storage is keyed by it, so scheme and host
// must never change.
inline constexpr const char* kPageScheme = "app";
inline constexpr const char* kPageOrigin = "app://local";

}  // namespace qs
