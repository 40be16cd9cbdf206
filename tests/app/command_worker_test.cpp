#include "app/command_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backup/machine_identity.h"
#include "backup/restore.h"
#include "backup/sealed_payload.h"
#include "commands/command_table.h"
#include "support/call_gate.h"
#include "support/fake_machine_identity.h"
#include "support/initialized_database.h"
#include "support/patience.h"

namespace qs::app {
namespace {

JsonValue call(const std::string& text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? std::move(value).value() : JsonValue{};
}

// Collects answers in the order the worker hands them over.
struct Answers {
  std::mutex mutex;
  std::vector<std::string> got;  // the reply texts
  CommandWorker::AnswerSink sink() {
    return [this](std::string reply) {
      const std::lock_guard<std::mutex> lock(mutex);
      got.push_back(std::move(reply));
    };
  }
};

std::string ok(const std::string& value) { return R"({"ok":true,"value":)" + value + "}"; }

class CommandWorkerTest : public testing::InitializedDatabaseTest {};

TEST_F(CommandWorkerTest, RunsCallsInTheOrderPostedAndAnswersEach) {
  Answers answers;
  {
    CommandWorker worker(path(), nullptr);
    for (int i = 1; i <= 40; ++i) {
      ASSERT_TRUE(
          worker.post(call(R"({"cmd":"update_setting","args":{"key":"shop_note","value":")" +
                           std::to_string(i) + "\"}}"),
                      answers.sink()));
    }
    ASSERT_TRUE(worker.post(call(R"({"cmd":"get_app_version","args":{}})"), answers.sink()));
    ASSERT_TRUE(worker.post(call(R"({"cmd":"nope"})"), answers.sink()));
    ASSERT_TRUE(worker.post(call(R"({"args":{}})"), answers.sink()));
  }  // the destructor runs what was posted
  ASSERT_EQ(answers.got.size(), 43u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(answers.got[i], ok("null"));
  EXPECT_EQ(answers.got[40], ok("\"1.2.0\""));
  EXPECT_EQ(answers.got[41], R"({"ok":false,"error":"Command nope not found"})");
  EXPECT_TRUE(answers.got[42].starts_with(R"({"ok":false,"error":"Invalid call message)"));
  // The last write ran last.
  EXPECT_EQ(testing::query_text(conn(), "SELECT value FROM settings WHERE key = 'shop_note'"),
            "40");
}

TEST_F(CommandWorkerTest, StopRefusesLaterCallsAndCanBeRepeated) {
  Answers answers;
  CommandWorker worker(path(), nullptr);
  ASSERT_TRUE(worker.post(call(R"({"cmd":"get_app_version"})"), answers.sink()));
  worker.stop();
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_FALSE(worker.post(call(R"({"cmd":"get_app_version"})"), answers.sink()));
  worker.stop();
  EXPECT_EQ(answers.got.size(), 1u);
}

TEST_F(CommandWorkerTest, PostingNeverWaitsForTheDatabaseLock) {
  // Another connection holds the write lock while the page's write is
  // posted: post returns at once, and the write lands once the lock goes.
  auto other = testing::open_test_database(path());
  ASSERT_TRUE(other.has_value());
  auto lock = db::Transaction::begin(*other, db::Transaction::Mode::kImmediate);
  ASSERT_TRUE(lock.ok()) << lock.error().text;

  CommandWorker worker(path(), nullptr);
  std::promise<std::string> answered;
  ASSERT_TRUE(
      worker.post(call(R"({"cmd":"update_setting","args":{"key":"shop_note","value":"x"}})"),
                  [&answered](std::string reply) { answered.set_value(std::move(reply)); }));
  ASSERT_TRUE(lock->commit().ok());
  EXPECT_EQ(answered.get_future().get(), ok("null"));
  EXPECT_EQ(testing::query_text(conn(), "SELECT value FROM settings WHERE key = 'shop_note'"), "x");
}

TEST_F(CommandWorkerTest, ASinkThatThrowsLosesOnlyItsOwnAnswer) {
  struct NotAStdException {};
  Answers answers;
  {
    CommandWorker worker(path(), nullptr);
    ASSERT_TRUE(worker.post(call(R"({"cmd":"get_app_version"})"),
                            [](std::string) { throw NotAStdException{}; }));
    ASSERT_TRUE(worker.post(call(R"({"cmd":"get_app_version"})"), answers.sink()));
  }
  EXPECT_EQ(answers.got, (std::vector<std::string>{ok("\"1.2.0\"")}));
}

// A chosen file that never ends, never comes or is too large for the page is
// refused at once: the call posted behind its read is answered.
TEST_F(CommandWorkerTest, AReadOfAnEndlessOrOversizedFileHoldsNoCallBehindIt) {
  namespace fs = std::filesystem;
  const fs::path fifo = dir_.path() / "pipe.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero = dir_.path() / "zero.csv";
  fs::create_symlink("/dev/zero", zero);
  // 100 MiB that take no room on the disk.
  const fs::path big = dir_.path() / "big.csv";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{100} << 20), 0);
    ::close(fd);
  }
  const std::string not_regular =
      "This is not a regular file and cannot be read here. Choose another file.";
  const std::pair<fs::path, std::string> cases[] = {
      {fifo, not_regular},
      {zero, not_regular},
      {big,
       "This file is 100.0 MiB, more than the 64 MiB that can be read here. Choose a smaller "
       "file."},
  };
  for (const auto& [file, refusal] : cases) {
    SCOPED_TRACE(file.filename().string());
    Answers answers;
    CommandWorker worker(path(), nullptr);
    ASSERT_TRUE(worker.post(
        call(R"({"cmd":"read_app_text_file","args":{"path":")" + file.string() + "\"}}"),
        answers.sink()));
    ASSERT_TRUE(worker.post(call(R"({"cmd":"get_app_version","args":{}})"), answers.sink()));
    ASSERT_TRUE(testing::eventually([&] {
      const std::lock_guard<std::mutex> lock(answers.mutex);
      return answers.got.size() == 2;
    }));
    EXPECT_EQ(answers.got[0], R"({"ok":false,"error":")" + refusal + "\"}");
    EXPECT_EQ(answers.got[1], ok("\"1.2.0\""));
  }
}

// The bytes this process has read through read() and pread() so far.
uint64_t bytes_read_by_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "/proc/self/io gives no rchar";
  return 0;
}

// A large file chosen for restore is judged by its first bytes (a sealed
// one by the first piece it opens to): one that is not a backup is refused
// without being read or copied, and the call posted behind it is answered.
TEST_F(CommandWorkerTest, ALargeFileThatIsNotABackupIsRefusedUnreadWhileCallsBehindItAnswer) {
  namespace fs = std::filesystem;
  constexpr off_t kSize = off_t{3} << 30;
  const fs::path backups = fs::path(path()).parent_path().parent_path() / "backups";
  fs::create_directories(backups);
  // 3 GiB that take no room on the disk, after the first bytes of each kind
  // of file a restore reads.
  const auto sparse = [&](const fs::path& file, std::string_view head) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(::ftruncate(fd, kSize), 0);
    ::close(fd);
    return file;
  };
  const std::string not_backup =
      "The chosen file is not a backup of this program: it is not a database at all. Choose a "
      "backup_....zip file from the backups folder, or a copy of laundry.db. Nothing was "
      "restored.";
  const std::string not_archive = "Invalid backup archive format: *";
  struct Case {
    std::string call;
    std::string refusal;  // exact, or a prefix when it ends with "*"
  };
  const Case cases[] = {
      {R"({"cmd":"restore_from_file_path","args":{"filePath":")" +
           sparse(dir_.path() / "zeros.bin", "").string() + "\"}}",
       not_backup},
      {R"({"cmd":"restore_from_file_path","args":{"filePath":")" +
           sparse(dir_.path() / "header.db", std::string_view("SQLite format 3\0", 16)).string() +
           "\"}}",
       not_backup},
      {R"({"cmd":"restore_from_file_path","args":{"filePath":")" +
           sparse(dir_.path() / "start.zip", "PK\x03\x04").string() + "\"}}",
       not_archive},
      {R"({"cmd":"restore_backup","args":{"filename":")" +
           sparse(backups / "zeros.zip", "").filename().string() + "\"}}",
       not_archive},
      // Sealed under another key: its first piece opens to no backup's
      // first bytes, so the seal's tag at its end is never read for.
      {R"({"cmd":"restore_from_file_path","args":{"filePath":")" +
           sparse(dir_.path() / "sealed-elsewhere.zip",
                  std::string(backup::kSealMagic) + "twelve bytes")
               .string() +
           "\"}}",
       backup::kAuthErrorText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Answers refused;
    Answers version;
    const uint64_t read_before = bytes_read_by_process();
    {
      CommandWorker worker(path(), nullptr);
      ASSERT_TRUE(worker.post(call(c.call), refused.sink()));
      ASSERT_TRUE(worker.post(call(R"({"cmd":"get_app_version","args":{}})"), version.sink()));
      for (Answers* answers : {&refused, &version}) {
        ASSERT_TRUE(testing::eventually([&] {
          const std::lock_guard<std::mutex> lock(answers->mutex);
          return answers->got.size() == 1;
        }));
      }
    }
    EXPECT_LT(bytes_read_by_process() - read_before, uint64_t{64} << 20);
    if (c.refusal.ends_with("*")) {
      const std::string head =
          R"({"ok":false,"error":")" + c.refusal.substr(0, c.refusal.size() - 1);
      EXPECT_TRUE(refused.got[0].starts_with(head)) << refused.got[0];
    } else {
      EXPECT_EQ(refused.got[0], R"({"ok":false,"error":")" + c.refusal + "\"}");
    }
    EXPECT_EQ(version.got[0], ok("\"1.2.0\""));
    // Nothing of the file was copied beside the shop.
    for (const auto& entry : fs::directory_iterator(backups)) {
      EXPECT_EQ(entry.path().filename(), "zeros.zip");
    }
  }
}

// Holds a restore once its file is unpacked, until the gate opens.
class RestoreHeldAtUnpacked final : public backup::RestoreWatcher {
 public:
  explicit RestoreHeldAtUnpacked(testing::CallGate& gate) : gate_(gate) {}
  void reached(backup::RestoreStage stage) override {
    if (stage == backup::RestoreStage::kUnpacked) gate_.pass();
  }

 private:
  testing::CallGate& gate_;
};

// A backup, a restore, an export or an upload may take minutes: the calls
// posted after it are answered while it runs, and it is answered once done.
TEST_F(CommandWorkerTest, CallsPostedBehindALongRestoreAreAnsweredWhileItRuns) {
  ScopedInstallValues values(testing::with_backup_key_values(testing::test_install_values()));
  testing::FakeMachineIdentity machine(testing::test_machine());
  backup::ScopedMachineIdentitySource identity(machine);
  std::string archive;
  {
    Answers made;
    {
      CommandWorker worker(path(), nullptr);
      ASSERT_TRUE(worker.post(call(R"({"cmd":"backup_now","args":{}})"), made.sink()));
    }
    ASSERT_EQ(made.got.size(), 1u);
    ASSERT_TRUE(made.got[0].starts_with(R"({"ok":true,"value":"backup_)")) << made.got[0];
    archive = made.got[0].substr(20, made.got[0].size() - 22);
  }
  testing::CallGate gate;
  RestoreHeldAtUnpacked held(gate);
  const backup::ScopedRestoreWatcher watch(held);
  Answers answers;
  CommandWorker worker(path(), nullptr);
  // Declared after the worker: the gate opens before the worker stops,
  // whatever the test's outcome.
  const auto shut = gate.shut([](std::size_t held) { return held == 0; });
  ASSERT_TRUE(worker.post(
      call(R"({"cmd":"restore_backup","args":{"filename":")" + archive + "\"}}"), answers.sink()));
  ASSERT_TRUE(testing::eventually([&] { return gate.holds() == 1; }));
  ASSERT_TRUE(worker.post(call(R"({"cmd":"get_app_version","args":{}})"), answers.sink()));
  ASSERT_TRUE(testing::eventually([&] {
    const std::lock_guard<std::mutex> lock(answers.mutex);
    return answers.got.size() == 1;
  }));
  EXPECT_EQ(answers.got[0], ok("\"1.2.0\""));
  gate.open();
  ASSERT_TRUE(testing::eventually([&] {
    const std::lock_guard<std::mutex> lock(answers.mutex);
    return answers.got.size() == 2;
  }));
  EXPECT_EQ(answers.got[1], ok("null"));
}

// An export writes a whole list to a file, which takes seconds at a large
// shop: every one runs beside the page's other calls, as a backup does.
TEST_F(CommandWorkerTest, EveryExportRunsAsLongFileWork) {
  std::vector<std::string> exports;
  for (const commands::CommandRow& row : commands::all_commands()) {
    const std::string_view name = row.name;
    // An export's text for a client terminal never runs on the page's worker.
    if (!name.starts_with("export_") || row.csv_answer) continue;
    exports.emplace_back(name);
    EXPECT_TRUE(row.long_file_work) << name;
  }
  EXPECT_GE(exports.size(), 6u);
}

// Records the window commands and the thread they came on.
class FakeWindowControl final : public commands::WindowControl {
 public:
  void request_close() override { note("close"); }
  void minimize() override { note("minimize"); }
  void toggle_maximize() override { note("toggle_maximize"); }
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;

 private:
  void note(const char* what) {
    calls.emplace_back(what);
    threads.push_back(std::this_thread::get_id());
  }
};

TEST_F(CommandWorkerTest, WindowCommandsReachTheWindowFromTheWorkerThread) {
  FakeWindowControl window;
  Answers answers;
  {
    CommandWorker worker(path(), &window);
    for (const char* cmd :
         {"minimize_app_window", "toggle_maximize_app_window", "close_app_window"}) {
      ASSERT_TRUE(
          worker.post(call(std::string(R"({"cmd":")") + cmd + R"(","args":{}})"), answers.sink()));
    }
  }
  EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "toggle_maximize", "close"}));
  for (const std::thread::id& id : window.threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(answers.got.size(), 3u);
}

// Records what the page's server commands asked of this terminal's server.
struct FakeServerControl final : commands::ServerControl {
  std::vector<std::string> calls;
  bool serving = false;
  Status start(uint16_t port) override {
    calls.push_back("start " + std::to_string(port));
    serving = true;
    return Status::Ok();
  }
  void stop() override {
    calls.emplace_back("stop");
    serving = false;
  }
  bool running() const override { return serving; }
};

TEST_F(CommandWorkerTest, ServerCommandsActOnTheProgramsServer) {
  FakeServerControl server;
  Answers answers;
  {
    CommandWorker worker(path(), nullptr, &server);
    for (const char* text : {R"({"cmd":"start_network_server","args":{"port":8123}})",
                             R"({"cmd":"get_network_server_status","args":{}})",
                             R"({"cmd":"stop_network_server","args":{}})",
                             R"({"cmd":"get_network_server_status","args":{}})"}) {
      ASSERT_TRUE(worker.post(call(text), answers.sink()));
    }
  }
  EXPECT_EQ(server.calls, (std::vector<std::string>{"start 8123", "stop"}));
  EXPECT_EQ(answers.got,
            (std::vector<std::string>{ok("null"), ok("true"), ok("null"), ok("false")}));
}

}  // namespace
}  // namespace qs::app
