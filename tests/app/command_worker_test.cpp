#include "app/command_worker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
