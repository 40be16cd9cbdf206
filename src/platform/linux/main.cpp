// The process entry: assembles the desktop shell around the program's
// start-up hook, command handler and window handlers, and gives it the main
// thread for the rest of the process's life.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/memory_release.h"
#include "app/setup.h"
#include "app/window_events.h"
#include "core/install_values.h"
#include "db/wal_checkpointer.h"
#include "network/lan_server.h"
#include "platform/linux/desktop_shell.h"

namespace qs::app {

int run(int argc, char** argv) {
  map_large_blocks_apart();
  // Copies the WAL back into the database off the writers' path; made once
  // the database is set up, it ends after every other connection, so that
  // closing its own folds the log into the file.
  std::unique_ptr<db::WalCheckpointer> checkpoints;
  // The shop's LAN server, made once the database path is known. It outlives
  // the shell, and its end waits for open connections to close.
  std::unique_ptr<network::LanServerSlot> lan;
  // Written by the set-up thread, read on the main thread once it is done.
  std::optional<PreparedDatabase> prepared;
  platform::ShellHooks hooks;
  hooks.prepare = [&prepared](const db::UpgradeProgress& progress) -> Status {
    QS_TRY(load_install_values());
    QS_ASSIGN_OR_RETURN(prepared, prepare_database(progress));
    return {};
  };
  hooks.setup = [&lan, &checkpoints, &prepared](AppHandle& app) -> Status {
    QS_TRY(finish_setup(app, *prepared));
    const NetworkStartup network = prepared->network;
    const std::string db_path = app.try_get_db_path().value_or("");
    if (!db_path.empty()) checkpoints = std::make_unique<db::WalCheckpointer>(db_path);
    network::LanServerOptions options;
    options.api.db_path = db_path;
    lan = std::make_unique<network::LanServerSlot>(std::move(options));
    // A port that cannot be bound at launch is told to the staff when the
    // page starts and on the network tab (get_network_server_failure); the
    // program starts all the same.
    if (network.serve) {
      if (Status started = lan->start(network.port); !started.ok()) {
        std::fprintf(stderr, "LAN server: %s\n", started.error().text.c_str());
      }
    }
    return {};
  };
  hooks.lan_server = [&lan]() -> commands::ServerControl* { return lan.get(); };
  hooks.close_requested = handle_close_requested;
  hooks.second_instance = on_second_instance;
  return platform::run_shell(argc, argv, std::move(hooks));
}

}  // namespace qs::app

int main(int argc, char** argv) { return qs::app::run(argc, argv); }
