// Racing terminals against one LAN server, then a check that nothing was
// lost or doubled.
//
//   lan_race [--processes 8] [--calls 150] [--data <data folder>]
//            [--shared 32] [--backups <per administrator>] [--stop-every-ms 0]
//
// The server runs in a process of its own over <data folder>/database/
// laundry.db (made when missing; a copy of a seeded shop is used as it is);
// without --data, over a fresh database in a scratch folder (in /dev/shm
// where there is one), removed at the end. Before the race the program
// adds an account per terminal (a quarter of them, at least one, are
// administrators: voids and backups are theirs), some customers with
// opening balances and the shared orders. Then each terminal, a process of
// its own signed in with its own account, makes --calls requests on the
// shared and newest orders (race_terminal.h), recording every answer. With
// --stop-every-ms the server is stopped that often during the race, as the
// program stops it, and started again on its port: calls then go without
// an answer, and the terminals sign in again. With the server stopped,
// race_check.h holds the database against the records.
//
// Prints the calls, refusals and unanswered calls per command with their
// median and 99th percentile times, the refusals' texts, and every fault
// found. Exits 0 when the check finds none, 1 otherwise.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/data_folder.h"
#include "backup/backup_paths.h"
#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "db/query_value.h"
#include "db/wal_checkpointer.h"
#include "network/lan_server.h"
#include "race_check.h"
#include "race_record.h"
#include "race_terminal.h"
#include "timing.h"
#include "users/accounts.h"

namespace {

namespace fs = std::filesystem;
using qs::bench::AccountCalls;
using qs::bench::CallRecord;

struct Options {
  int processes = 8;
  int calls = 150;
  std::string data;  // empty: a scratch folder
  int shared = 32;
  int backups = -1;       // per administrator; -1: one per 4,000 calls, at least one
  int stop_every_ms = 0;  // 0: the server runs through the race
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "lan_race: %s\n", what.c_str());
  std::exit(2);
}

Options read_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) fail("missing value after " + flag);
    const std::string value = argv[++i];
    auto number = [&] {
      try {
        return std::stoi(value);
      } catch (...) {
        fail("not a number after " + flag + ": " + value);
      }
    };
    if (flag == "--processes") {
      o.processes = number();
    } else if (flag == "--calls") {
      o.calls = number();
    } else if (flag == "--data") {
      o.data = value;
    } else if (flag == "--shared") {
      o.shared = number();
    } else if (flag == "--backups") {
      o.backups = number();
    } else if (flag == "--stop-every-ms") {
      o.stop_every_ms = number();
    } else {
      fail("unknown option " + flag +
           " (use --processes, --calls, --data, --shared, --backups, --stop-every-ms)");
    }
  }
  if (o.processes < 1 || o.calls < 1 || o.shared < 1 || o.stop_every_ms < 0) {
    fail("counts must be at least 1");
  }
  if (o.backups < 0) o.backups = std::max(1, o.calls / 4000);
  return o;
}

// The scratch folder, removed when this process exits (also through
// fail()); the children end with _exit and leave it.
std::string scratch;

void remove_scratch() {
  std::error_code ignored;
  if (!scratch.empty()) fs::remove_all(scratch, ignored);
}

// A fresh folder, on memory-backed /dev/shm where there is one: the small
// race is about the server, and thousands of disk flushes would only slow
// it down.
std::string scratch_folder() {
  std::error_code ec;
  const fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "qs-lan-race-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fail("no scratch folder");
  scratch = pattern;
  std::atexit(remove_scratch);
  return pattern;
}

std::string random_password() {
  std::random_device device;
  std::string out;
  for (int i = 0; i < 24; ++i) out += "0123456789abcdefghijklmnopqrstuvwxyz"[device() % 36];
  return out;
}

struct Account {
  std::string username;
  bool admin = false;
  int64_t id = 0;
};

// Adds the accounts and notes what is there before the race.
qs::bench::BeforeRace prepare(const std::string& db_path, const std::string& password,
                              std::vector<Account>& accounts) {
  auto conn = qs::db::Connection::open(db_path);
  if (!conn.ok()) fail(conn.error().text);
  if (qs::Status s = qs::db::init_database(*conn); !s.ok()) fail(s.error().text);
  for (Account& a : accounts) {
    qs::users::CreateUserInput input;
    input.name = a.username;
    input.username = a.username;
    input.password_cleartext = password;
    input.role = a.admin ? "ADMIN" : "CASHIER";
    if (qs::Status s = qs::users::create_user(*conn, input); !s.ok()) fail(s.error().text);
    auto id = qs::db::query_int(*conn, "SELECT id FROM users WHERE username = ?", a.username);
    if (!id.ok()) fail(id.error().text);
    a.id = *id;
  }
  qs::bench::BeforeRace before;
  auto last_order = qs::db::query_int(*conn, "SELECT COALESCE(MAX(id), 0) FROM orders");
  auto last_payment = qs::db::query_int(*conn, "SELECT COALESCE(MAX(id), 0) FROM payments");
  if (!last_order.ok() || !last_payment.ok()) fail("cannot read the database");
  before.last_order_id = *last_order;
  before.last_payment_id = *last_payment;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(qs::backup::backups_folder(db_path), ec)) {
    before.backup_files.insert(entry.path().filename().string());
  }
  return before;
}

// The server's process: serves on `port` (0: any) until SIGTERM, then stops
// as the program does and waits for every connection to close. Writes to
// `out` its port (0 when it could not start), then a byte once it no longer
// listens.
[[noreturn]] void serve(const std::string& db_path, uint16_t port, int out) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  // Before any thread starts, so that none of them takes the signal.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  qs::network::LanServerOptions options;
  options.address = "127.0.0.1";
  options.port = port;
  options.api.db_path = db_path;
  // As the program does: checkpoints off the writers' path.
  const qs::db::WalCheckpointer checkpoints(db_path);
  auto server = qs::network::LanServer::start(std::move(options));
  port = 0;
  if (server.ok()) {
    port = (*server)->port();
  } else {
    std::fprintf(stderr, "lan_race: the server did not start: %s\n", server.error().text.c_str());
  }
  if (::write(out, &port, sizeof port) != sizeof port || port == 0) ::_exit(3);
  int signal = 0;
  sigwait(&stop_signals, &signal);
  (*server)->stop();
  const char stopped = 1;
  if (::write(out, &stopped, 1) != 1) ::_exit(3);
  ::close(out);
  server->reset();
  ::_exit(0);
}

struct ServerProcess {
  pid_t pid = -1;
  int pipe = -1;  // what serve() writes to `out`
};

// Starts the server's process on `port`; 0 picks one, written back.
ServerProcess start_server(const std::string& db_path, uint16_t& port) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) fail("no pipe");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) fail("cannot fork");
  if (pid == 0) {
    ::close(pipe_ends[0]);
    serve(db_path, port, pipe_ends[1]);
  }
  ::close(pipe_ends[1]);
  if (::read(pipe_ends[0], &port, sizeof port) != sizeof port || port == 0) {
    fail("the server did not start");
  }
  return {pid, pipe_ends[0]};
}

// Stops the server as the program does, and returns once it no longer
// listens: the program starts a new server then, while the old one lets
// its calls in progress finish.
void stop_listening(ServerProcess& server) {
  ::kill(server.pid, SIGTERM);
  char stopped = 0;
  static_cast<void>(::read(server.pipe, &stopped, 1));
  ::close(server.pipe);
}

// A terminal's process: signs in, makes its calls and writes their records.
pid_t start_terminal(const qs::bench::TerminalPlan& plan, const std::string& log_path) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) fail("cannot fork");
  if (pid != 0) return pid;
  qs::bench::RaceTerminal terminal(plan);
  // The server may be starting again at that moment.
  std::string why;
  bool signed_in = false;
  for (int tries = 0; tries < 50 && !signed_in; ++tries) signed_in = terminal.sign_in(why);
  if (!signed_in) {
    std::fprintf(stderr, "lan_race: %s could not sign in: %s\n", plan.username.c_str(),
                 why.c_str());
    ::_exit(3);
  }
  terminal.run();
  ::_exit(qs::bench::write_records(log_path, terminal.records()) ? 0 : 4);
}

// True when the process ended with code 0; otherwise a fault says how.
bool ended_cleanly(int status, const std::string& who, std::vector<std::string>& faults) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  faults.push_back(who + (WIFSIGNALED(status)
                              ? " ended by signal " + std::to_string(WTERMSIG(status))
                              : " exited with " + std::to_string(WEXITSTATUS(status))));
  return false;
}

// Waits for a stopped server's process to end.
void wait_for_server(const ServerProcess& server, std::vector<std::string>& faults) {
  int status = 0;
  if (::waitpid(server.pid, &status, 0) != server.pid) {
    faults.push_back("the server could not be waited for");
  } else {
    ended_cleanly(status, "the server", faults);
  }
}

void print_report(const std::vector<AccountCalls>& accounts, double seconds) {
  struct Kind {
    std::vector<double> ms;
    int64_t ok = 0, refused = 0, unanswered = 0;
  };
  std::map<std::string, Kind> kinds;
  std::map<std::string, int64_t> refusals;
  int64_t calls = 0;
  // Figures inside texts (amounts, ids) would split one refusal into many.
  const std::regex figures("[0-9]+");
  for (std::size_t i = 1; i < accounts.size(); ++i) {
    for (const CallRecord& r : accounts[i].records) {
      Kind& k = kinds[r.cmd];
      ++calls;
      if (r.answered()) k.ms.push_back(r.ms);
      if (r.ok()) {
        ++k.ok;
      } else if (r.answered()) {
        ++k.refused;
        refusals[r.cmd + " " + std::to_string(r.status) + " \"" +
                 std::regex_replace(r.text, figures, "N") + "\""] += 1;
      } else {
        ++k.unanswered;
        refusals[r.cmd + " no answer: " + r.text] += 1;
      }
    }
  }
  std::printf("%lld calls in %.1f s (%.0f calls/s)\n", static_cast<long long>(calls), seconds,
              static_cast<double>(calls) / seconds);
  std::printf("  %-22s %8s %8s %8s %8s %9s %9s %9s\n", "command", "calls", "done", "refused",
              "no answ.", "p50 ms", "p99 ms", "max ms");
  for (const auto& [cmd, k] : kinds) {
    const auto t = k.ms.empty() ? qs::bench::Timing{} : qs::bench::summarize(k.ms);
    std::printf("  %-22s %8lld %8lld %8lld %8lld %9.2f %9.2f %9.2f\n", cmd.c_str(),
                static_cast<long long>(k.ok + k.refused + k.unanswered),
                static_cast<long long>(k.ok), static_cast<long long>(k.refused),
                static_cast<long long>(k.unanswered), t.median_ms, t.p99_ms, t.max_ms);
  }
  std::vector<std::pair<int64_t, std::string>> by_count;
  for (const auto& [text, n] : refusals) by_count.emplace_back(n, text);
  std::sort(by_count.rbegin(), by_count.rend());
  std::printf("refusals and unanswered calls:\n");
  for (const auto& [n, text] : by_count) {
    std::printf("  %7lld  %s\n", static_cast<long long>(n), text.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const Options options = read_options(argc, argv);
  if (qs::Status s = qs::load_install_values(); !s.ok()) fail(s.error().text);
  const bool fresh = options.data.empty();
  const std::string folder = fresh ? scratch_folder() : options.data;
  const std::string db_path = qs::app::database_path(folder).string();
  if (qs::Status s = qs::app::ensure_database_folder(db_path); !s.ok()) fail(s.error().text);

  const std::string run_id = "race" + std::to_string(std::time(nullptr));
  const std::string password = random_password();
  const int admins = std::max(1, options.processes / 4);
  // The set-up's account first, then one per terminal, administrators last.
  std::vector<Account> accounts = {{run_id + "-setup", true}};
  for (int i = 0; i < options.processes; ++i) {
    accounts.push_back({run_id + "-" + std::to_string(i), i >= options.processes - admins});
  }
  const qs::bench::BeforeRace before = prepare(db_path, password, accounts);

  uint16_t port = 0;
  ServerProcess server = start_server(db_path, port);
  std::vector<AccountCalls> calls = {{"set-up", accounts[0].id, {}}};
  std::vector<int64_t> customers = {1};
  std::vector<int64_t> shared;
  {
    qs::bench::TerminalPlan plan;
    plan.index = options.processes;
    plan.port = port;
    plan.username = accounts[0].username;
    plan.password = password;
    plan.admin = true;
    plan.run_id = run_id;
    qs::bench::RaceTerminal setup(plan);
    std::string why;
    if (!setup.sign_in(why)) fail("the set-up could not sign in: " + why);
    for (int i = 0; i < 6; ++i) {
      const int64_t id = setup.add_customer(run_id + " customer " + std::to_string(i),
                                            "0500" + std::to_string(100000 + i), i % 2 * 2500);
      if (id <= 0) fail("the set-up could not add a customer");
      customers.push_back(id);
    }
    setup.use_customers(customers);
    for (int i = 0; i < options.shared; ++i) {
      const int64_t id = setup.add_order();
      if (id <= 0) fail("the set-up could not add an order");
      shared.push_back(id);
    }
    calls[0].records = setup.records();
  }

  qs::bench::ScratchDir logs;
  if (!logs.ok()) fail("no folder for the terminals' records");
  std::vector<pid_t> terminals;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < options.processes; ++i) {
    const Account& a = accounts[static_cast<std::size_t>(i) + 1];
    qs::bench::TerminalPlan plan;
    plan.index = i;
    plan.port = port;
    plan.username = a.username;
    plan.password = password;
    plan.admin = a.admin;
    plan.calls = options.calls;
    plan.shared_orders = shared;
    plan.customers = customers;
    plan.run_id = run_id;
    plan.backups = a.admin ? options.backups : 0;
    terminals.push_back(start_terminal(plan, logs.file("terminal-" + std::to_string(i))));
  }
  std::vector<std::string> faults;
  // Waits for the terminals, stopping the server and starting it again on
  // its port as often as asked meanwhile.
  std::vector<int> ended(terminals.size(), -1);
  std::vector<ServerProcess> stopped;
  int stops = 0;
  auto next_stop = started + std::chrono::milliseconds(options.stop_every_ms);
  for (std::size_t left = terminals.size(); left > 0;) {
    for (std::size_t i = 0; i < terminals.size(); ++i) {
      int status = 0;
      if (ended[i] == -1 && ::waitpid(terminals[i], &status, WNOHANG) == terminals[i]) {
        ended[i] = status;
        --left;
      }
    }
    if (options.stop_every_ms > 0 && left > 0 && std::chrono::steady_clock::now() >= next_stop) {
      stop_listening(server);
      stopped.push_back(server);
      server = start_server(db_path, port);
      ++stops;
      next_stop =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(options.stop_every_ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int i = 0; i < options.processes; ++i) {
    const Account& a = accounts[static_cast<std::size_t>(i) + 1];
    const std::string who = "terminal " + std::to_string(i);
    AccountCalls account{who + (a.admin ? " (admin)" : " (cashier)"), a.id, {}};
    if (ended_cleanly(ended[static_cast<std::size_t>(i)], who, faults) &&
        !qs::bench::read_records(logs.file("terminal-" + std::to_string(i)), account.records)) {
      faults.push_back(who + ": its records cannot be read");
    }
    calls.push_back(std::move(account));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  stop_listening(server);
  stopped.push_back(server);
  for (const ServerProcess& s : stopped) wait_for_server(s, faults);

  std::printf(
      "%d terminals (%d cashiers, %d administrators) x %d calls, %zu shared orders, on %s; "
      "server stopped and started again %d times\n",
      options.processes, options.processes - admins, admins, options.calls, shared.size(),
      fresh ? "a fresh database" : db_path.c_str(), stops);
  print_report(calls, seconds);
  const qs::bench::RaceFindings found =
      qs::bench::check_race(db_path, qs::backup::backups_folder(db_path).string(), before, calls);
  faults.insert(faults.end(), found.faults.begin(), found.faults.end());
  std::printf("checked %lld orders and %lld payments of the run\n",
              static_cast<long long>(found.orders_checked),
              static_cast<long long>(found.payments_checked));
  for (const auto& [text, counts] : found.unanswered) {
    std::printf("  writes without an answer (%s): %lld done, %lld not done\n", text.c_str(),
                static_cast<long long>(counts.first), static_cast<long long>(counts.second));
  }
  if (faults.empty()) {
    std::printf("nothing lost, nothing doubled, every balance and figure consistent\n");
  } else {
    std::printf("%zu faults:\n", faults.size());
    for (std::size_t i = 0; i < faults.size() && i < 40; ++i) {
      std::printf("  %s\n", faults[i].c_str());
    }
  }
  return faults.empty() ? 0 : 1;
}
