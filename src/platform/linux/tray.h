// The tray icon and its menu (libayatana-appindicator: every click opens the
// menu; there is no click event of its own).
//
// Thread safety: main thread only.
#pragma once

#include <libayatana-appindicator/app-indicator.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_handle.h"
#include "platform/linux/gobject_ptr.h"

namespace qs::platform {

class Tray {
 public:
  // The menu's handler is called with `app`, which must outlive the tray.
  explicit Tray(app::AppHandle& app) : app_(app) {}

  // Puts up the icon: the one named "quorvel-sudvance" in `icon_folder`, or
  // a generic one when the folder is empty. Returns an error text when the
  // icon cannot be made; a second call replaces the first icon.
  Status create(const app::TrayConfig& config, const std::string& icon_folder);

  // Whether a tray host shows the icon now: a StatusNotifierWatcher owns its
  // name on the session bus (asked each time: hosts come and go with the
  // desktop). False without a session bus.
  static bool host_present();

 private:
  // What a menu item's handler needs; kept here so it outlives the menu.
  using MenuTarget = std::pair<Tray*, std::string>;

  app::AppHandle& app_;
  app::TrayConfig config_;
  GObjectPtr<AppIndicator> indicator_;
  std::vector<std::unique_ptr<MenuTarget>> menu_targets_;
};

}  // namespace qs::platform
