// The start-up set-up. Its database work runs on a thread of its own while
// the window shows the page's splash (an upgrade of a large shop takes a
// minute); what touches the window, the tray or the registered database
// path runs on the main thread after it, before any call from the page is
// served.
#pragma once

#include <string>

#include "app/app_handle.h"
#include "app/network_startup.h"
#include "core/result.h"
#include "db/init_database.h"

namespace qs::app {

// What the database work found, for the rest of the set-up.
struct PreparedDatabase {
  std::string path;  // the database file under the data folder
  NetworkStartup network;
};

// Creates the database folder under the data folder, opens the database,
// brings its schema up to date (an upgrade tells `progress` how far it has
// come, on the calling thread) and reads the network settings. Touches no
// window. Returns the first error, which ends the process ("Failed to setup
// app: <text>"): the folder's ("Invalid database path: <path>"), SQLite's.
// Thread safety: any one thread.
Result<PreparedDatabase> prepare_database(const db::UpgradeProgress& progress = {});

// Starts the backup scheduler, puts up the tray and registers the database
// path, in that order. Returns the tray's error, with the path unregistered.
// Main thread only.
Status finish_setup(AppHandle& app, const PreparedDatabase& prepared);

// Both in turn on the calling thread; returns the network settings read at
// start, for the server start, or the first error.
Result<NetworkStartup> setup_app(AppHandle& app);

}  // namespace qs::app
