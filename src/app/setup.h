// The start-up hook: runs once on the main thread after the main window has
// been made and before any call from the page is served.
#pragma once

#include "app/app_handle.h"
#include "app/network_startup.h"
#include "core/result.h"

namespace qs::app {

// Prepares the database under the data folder (folder created, schema
// brought up to date), starts the backup scheduler, puts up the tray, and
// registers the database path.
// Returns the network settings read at start, for the server start; or the
// first error, which ends the process ("Failed to setup app: <text>").
Result<NetworkStartup> setup_app(AppHandle& app);

}  // namespace qs::app
