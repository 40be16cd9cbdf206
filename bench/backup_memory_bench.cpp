// The memory a backup's export and cloud upload take, and the time a large
// file that is not a backup takes to be refused.
//
// A shop of 200,000 orders (bench/shop_database.h) is backed up; its archive
// is then exported to a file and uploaded to a stand-in for the cloud drive
// on 127.0.0.1; each of the three in a process of its own (this program
// started again), which prints its peak resident memory before and after
// the step (the backup's counts the pages of the shop's copies SQLite maps
// while it proves the archive, which the system shares with its file cache). Last, a
// sparse file of zeros, then one of zeros after a seal's header (a file
// sealed under another key), is chosen for restore_from_file_path on the
// page's command worker, with get_app_version posted behind it; both times
// are printed.
//
//   build/backup_memory_bench [--orders N | --shop-from <data folder>] [--zeros-mib M]
//     --shop-from: a copy of a shop that build/seed_shop_database wrote
//     --zeros-mib: the size of the files of zeros (default 3072)
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_worker.h"
#include "backup/backup_create.h"
#include "backup/backup_list.h"
#include "backup/restore.h"
#include "backup/sealed_payload.h"
#include "core/install_values.h"
#include "db/database.h"
#include "db/init_database.h"
#include "db/settings.h"
#include "gdrive/sealed_settings.h"
#include "gdrive/upload.h"
#include "shop_database.h"

extern char** environ;

namespace qs::bench {
namespace {

namespace fs = std::filesystem;

// The process's peak resident memory (VmHWM, which a new program starts
// afresh, unlike getrusage's, which keeps its parent's across exec).
double peak_mib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmHWM:" && status >> kib) return kib / 1024.0;
  }
  return -1;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

gdrive::DriveConfig drive_at(int port) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  gdrive::DriveConfig config;
  config.userinfo_url = base + "/userinfo";
  config.token_url = base + "/token";
  config.files_url = base + "/files";
  config.upload_url = base + "/upload";
  return config;
}

// The step a child process runs: "backup <db>", "export <db> <archive>
// <destination>" or "upload <db> <archive> <port>".
int child(const std::vector<std::string>& args) {
  check(load_install_values(), "install values");
  const double before = peak_mib();
  const auto start = Clock::now();
  if (args[0] == "backup") {
    check(backup::backup_now(args[1], std::nullopt), "backup_now");
  } else if (args[0] == "export") {
    check(backup::export_backup_file(args[1], args[2], args[3]), "export_backup_file");
  } else {
    auto conn = check(Connection::open(args[1]), "open");
    check(gdrive::upload_backup_to_gdrive(conn, args[1], args[2], drive_at(std::stoi(args[3]))),
          "upload_backup_to_gdrive");
  }
  std::printf(
      "%-24s %8.1f ms  peak memory %7.1f MiB (%.1f MiB before it)\n",
      (args[0] == "backup" ? std::string("backup_now") : args[0] + " of the archive").c_str(),
      ms_since(start), peak_mib(), before);
  return 0;
}

void run_child(std::vector<std::string> args) {
  args.insert(args.begin(), {"/proc/self/exe", "--child"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start the child\n");
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

// Answers every call of the upload as a working drive would, reading and
// dropping the body as it comes.
class StandInDrive {
 public:
  StandInDrive() {
    const auto answer = [](const httplib::Request&, httplib::Response& res,
                           const httplib::ContentReader& read) {
      read([](const char*, size_t) { return true; });
      res.set_content(R"({"id":"file-1","name":"backup.zip"})", "application/json");
    };
    server_.Post(".*", answer);
    server_.Get(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"files":[{"id":"folder-1","name":"Sudvance_Backups"}]})",
                      "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~StandInDrive() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// restore_from_file_path of `mib` MiB of zeros after `head` (sparse: they
// take no room on the disk), `what` by name, on the page's worker, with
// get_app_version posted behind it.
void time_refusal(const std::string& db, const std::string& file, uint64_t mib,
                  const std::string& head, const char* what) {
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr || std::fwrite(head.data(), 1, head.size(), f) != head.size() ||
        std::fflush(f) != 0 || ::ftruncate(::fileno(f), static_cast<off_t>(mib << 20)) != 0) {
      std::fprintf(stderr, "cannot make %s\n", file.c_str());
      std::exit(1);
    }
    std::fclose(f);
  }
  app::CommandWorker worker(db, nullptr);
  std::promise<double> refused;
  std::promise<double> answered;
  const auto start = Clock::now();
  const auto message = [](const std::string& text) { return check(parse_json(text), "message"); };
  worker.post(message(R"({"cmd":"restore_from_file_path","args":{"filePath":")" + file + "\"}}"),
              [&](std::string reply) {
                refused.set_value(ms_since(start));
                std::printf("  answer: %.160s\n", reply.c_str());
              });
  worker.post(message(R"({"cmd":"get_app_version","args":{}})"),
              [&](std::string) { answered.set_value(ms_since(start)); });
  const double refused_ms = refused.get_future().get();
  const double answered_ms = answered.get_future().get();
  std::printf(
      "%llu MiB %s refused   %8.1f ms; get_app_version posted behind it answered at %.1f ms\n",
      static_cast<unsigned long long>(mib), what, refused_ms, answered_ms);
  fs::remove(file);
}

int run(const ShopSize& size, const std::optional<std::string>& from, uint64_t zeros_mib) {
  check(load_install_values(), "install values");
  ScratchDir dir;
  if (!dir.ok()) return 1;
  fs::create_directories(dir.file("data/database"));
  const std::string db = dir.file("data/database/laundry.db");
  {
    if (from) {
      auto seeded = check(Connection::open((fs::path(*from) / "database" / "laundry.db").string()),
                          "open the seeded shop");
      check(db::execute(seeded, "VACUUM INTO ?", db), "copy the seeded shop");
    }
    auto conn = check(Connection::open(db), "open");
    check(db::init_database(conn), "init");
    if (!from) {
      const auto start = Clock::now();
      seed(conn, size);
      std::printf("seeded %lld orders in %.1f s\n", static_cast<long long>(size.orders),
                  ms_since(start) / 1000);
    }
    check(db::update_setting(conn, "setup_complete", "true"), "setup");
    check(db::update_setting(conn, "gdrive_connected", "true"), "drive link");
    check(gdrive::save_encrypted_setting(conn, "gdrive_access_token", "bench-token"), "token");
  }
  run_child({"backup", db});
  std::string name;
  for (const auto& entry : fs::directory_iterator(dir.file("data/backups"))) {
    if (entry.path().extension() == ".zip") name = entry.path().filename().string();
  }
  std::printf("database %.1f MiB, archive %.1f MiB\n", fs::file_size(db) / 1048576.0,
              fs::file_size(dir.file("data/backups/" + name)) / 1048576.0);

  run_child({"export", db, name, dir.file("exported.zip")});
  {
    const StandInDrive drive;
    run_child({"upload", db, name, std::to_string(drive.port())});
  }
  time_refusal(db, dir.file("zeros.bin"), zeros_mib, "", "of zeros");
  // The seal's magic and a nonce before the zeros: a file sealed under
  // another key, which opens to no backup's first bytes here.
  time_refusal(db, dir.file("sealed-elsewhere.zip"), zeros_mib,
               std::string(backup::kSealMagic) + "twelve bytes", "sealed under another key");
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--child") {
    return qs::bench::child(std::vector<std::string>(argv + 2, argv + argc));
  }
  const std::optional<std::string> from = qs::bench::shop_from_args(argc, argv);
  const qs::bench::ShopSize size = qs::bench::shop_size_from_args(argc, argv);
  uint64_t zeros_mib = 3072;
  if (argc == 3 && std::string_view(argv[1]) == "--zeros-mib") {
    zeros_mib = std::strtoull(argv[2], nullptr, 10);
  } else if (argc != 1) {
    std::fprintf(stderr,
                 "usage: backup_memory_bench [--orders N | --shop-from <data folder>] "
                 "[--zeros-mib M]\n");
    return 2;
  }
  return qs::bench::run(size, from, zeros_mib);
}
