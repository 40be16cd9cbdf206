// Test-only program: the desktop program with a script of a smoke test's
// added to its page after the bridge script, so the test can make the page
// call commands and shell messages as the front end does. With
// QS_PROBE_PRINT_FOLDER set, every print goes to a PDF file in that folder
// without a dialog; with QS_PROBE_SAVE_FOLDER set, every save dialog
// answers at once with the suggested name in that folder; with
// QS_PROBE_HOLD_UPGRADE_UNTIL set to a file's path, an upgrade of the
// database waits after its first piece of work until that file exists, so a
// test can watch the window while it runs for as long as it needs (at most
// kLongestHold: a test that died before releasing it leaves no probe
// waiting for ever). Never installed.
//
//   qs_shell_probe <script file> [program arguments...]
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "app/memory_release.h"
#include "app/setup.h"
#include "app/window_events.h"
#include "core/install_values.h"
#include "platform/linux/desktop_shell.h"

namespace {

constexpr std::chrono::minutes kLongestHold{10};

// Waits until `release` exists, or says on stderr that it never came.
void hold_until(const std::string& release) {
  const auto until = std::chrono::steady_clock::now() + kLongestHold;
  while (!std::filesystem::exists(release)) {
    if (std::chrono::steady_clock::now() > until) {
      std::cerr << "qs_shell_probe: " << release << " did not appear within "
                << kLongestHold.count() << " minutes; the upgrade goes on\n";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: qs_shell_probe <script file> [program arguments...]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    std::cerr << "qs_shell_probe: cannot read " << argv[1] << "\n";
    return 2;
  }
  argv[1] = argv[0];  // the program's own arguments follow the script
  qs::app::map_large_blocks_apart();
  qs::platform::ShellHooks hooks;
  const char* hold = std::getenv("QS_PROBE_HOLD_UPGRADE_UNTIL");
  const std::string release = hold ? hold : "";
  std::optional<qs::app::PreparedDatabase> prepared;
  hooks.prepare = [&prepared, release](const qs::db::UpgradeProgress& progress) -> qs::Status {
    QS_TRY(qs::load_install_values());
    QS_ASSIGN_OR_RETURN(prepared, qs::app::prepare_database([&](int done, int total) {
                          progress(done, total);
                          if (done == 1 && !release.empty()) hold_until(release);
                        }));
    return {};
  };
  hooks.setup = [&prepared](qs::app::AppHandle& app) -> qs::Status {
    return qs::app::finish_setup(app, *prepared);
  };
  hooks.close_requested = qs::app::handle_close_requested;
  hooks.second_instance = qs::app::on_second_instance;
  hooks.extra_page_script = std::move(script);
  if (const char* folder = std::getenv("QS_PROBE_PRINT_FOLDER")) hooks.print_folder = folder;
  if (const char* folder = std::getenv("QS_PROBE_SAVE_FOLDER")) hooks.save_folder = folder;
  return qs::platform::run_shell(argc - 1, argv + 1, std::move(hooks));
}
