// Every whole list (the registers and reports written as their rows are
// read) on a shop where each answers two megabytes or more: a write made while
// a list is being written leaves its answer as the database stood when it
// began, and clients that take nothing of theirs hold up no other list.
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "commands/answer_spool.h"
#include "commands/door.h"
#include "network/context_shelf.h"
#include "raw_client.h"
#include "whole_lists.h"

namespace qs::testing {
namespace {

constexpr auto kNoProgressDeadline = std::chrono::seconds(2);
// The log's bound beside a list being read: its usual size (SQLite's own
// checkpoint at 1,000 pages) and the writes that run before a checkpoint.
constexpr int kLogLimitMiB = 8;

class LanWholeListsTest : public LanServerTest {
 protected:
  void SetUp() override {
    tune_ = [](network::LanServerOptions& o) {
      o.write_deadline = kNoProgressDeadline;
      // One session asks for every list twice at once here: its shares
      // are those of the whole server.
      o.max_connections_per_session = o.max_registers_per_address = o.max_registers_per_account =
          o.max_registers;
    };
    LanServerTest::SetUp();
    for (const std::string& sql : whole_lists_shop_sql()) exec(sql);
    token_ = sign_in("admin", std::string(kInitialAdminPassword));
  }

  // The list asked for on a connection that closes after its answer.
  std::string request(const WholeListCall& list) const {
    return closing(invoke_request(server_->port(), list.body, token_));
  }

  // The list's text as the network door writes it whole, as the database
  // stands.
  std::string expected(const WholeListCall& list) const {
    commands::CallContext context(path());
    return commands::serve_call(context, commands::Door::kNetwork, list.body).body;
  }

  // A list short enough to need no file: one day's payments.
  static WholeListCall one_day_list() {
    return {
        "list_payments",
        R"({"cmd":"list_payments","args":{"start_date":"2025-01-02","end_date":"2025-01-02"}})"};
  }
  httplib::Headers signed_in() const { return {{"Authorization", "Bearer " + token_}}; }

  std::string token_;
};

}  // namespace

// A client takes nothing of a list once it has begun to arrive; meanwhile a
// write changes every row of every list, and writers write many times the
// log's usual size. The list holds no snapshot by then: its rows were all
// read before it began to go out, so SQLite starts its log over as usual.
// The list goes on from the state it began with: the client gets it whole
// and unchanged, and the next call sees the change.
TEST_F(LanWholeListsTest, AListGoesOutAsItBeganAndHoldsNoSnapshotWhileRead) {
  tune_ = [](network::LanServerOptions& o) { o.write_deadline = std::chrono::minutes(10); };
  start_server(0);
  token_ = sign_in("admin", std::string(kInitialAdminPassword));
  exec("CREATE TABLE filler (b BLOB)");
  // The test is about the log, not the disk's speed.
  exec("PRAGMA synchronous = OFF");
  const auto log_size = [&] { return std::filesystem::file_size(path() + "-wal"); };
  for (const WholeListCall& list : whole_list_calls()) {
    SCOPED_TRACE(list.cmd);
    const std::string before = expected(list);
    RawClient reader(server_->port(), "127.0.0.1", 16 * 1024);
    ASSERT_TRUE(reader.send(request(list)));
    ASSERT_TRUE(reader.answer_arrives());
    exec("BEGIN IMMEDIATE");
    for (const std::string& sql : whole_lists_change_sql()) exec(sql);
    exec("COMMIT");
    for (int i = 0; i < 2 * kLogLimitMiB; ++i)
      exec("INSERT INTO filler VALUES (zeroblob(1048576))");
    EXPECT_LE(log_size(), static_cast<uintmax_t>(kLogLimitMiB) << 20);
    exec("DELETE FROM filler");
    // The list is still being written: its client has taken little of it.
    EXPECT_EQ(server_->calls_in_progress(), 1u);
    const std::string answer = reader.read_to_end();
    ASSERT_TRUE(whole_chunked(answer)) << answer.size() << " bytes";
    EXPECT_TRUE(unchunked_body(answer) == before);
    EXPECT_NE(expected(list), before);
  }
}

// A stop of the server ends the lists being sent, however long their
// clients would still have to take them.
TEST_F(LanWholeListsTest, AStopEndsTheListsBeingSent) {
  tune_ = [](network::LanServerOptions& o) { o.write_deadline = std::chrono::minutes(10); };
  start_server(0);
  token_ = sign_in("admin", std::string(kInitialAdminPassword));
  std::vector<std::unique_ptr<RawClient>> stalled;
  for (const WholeListCall& list : whole_list_calls()) {
    stalled.push_back(std::make_unique<RawClient>(server_->port(), "127.0.0.1", 16 * 1024));
    ASSERT_TRUE(stalled.back()->send(request(list)));
  }
  for (auto& s : stalled) ASSERT_TRUE(s->answer_arrives());
  server_->stop();
  ASSERT_TRUE(eventually([&] { return server_->finished(); }));
  for (auto& s : stalled) EXPECT_FALSE(whole_chunked(s->read_to_end()));
}

// The lists' files fill their disk budget: a list asked then is refused
// with a sentence and when to ask again, and takes nothing of the budget;
// once there is room it is answered. A short list needs no file and is
// answered all along.
TEST_F(LanWholeListsTest, AListBeyondTheFilesBudgetIsRefusedWithASentence) {
  commands::SpoolBudget& budget = commands::answer_spool_budget();
  const WholeListCall list = whole_list_calls().front();
  const WholeListCall one_day = one_day_list();
  const std::string one_day_text = expected(one_day);
  ASSERT_GT(one_day_text.size(), 1000u);
  ASSERT_TRUE(budget.reserve(budget.limit()));
  const HttpAnswer refused = post(list.body, signed_in());
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, commands::kSpoolsFullText);
  EXPECT_EQ(refused.header("Retry-After"), "2");
  EXPECT_EQ(budget.used(), budget.limit());
  const HttpAnswer short_list = post(one_day.body, signed_in());
  EXPECT_EQ(short_list.status, 200);
  EXPECT_EQ(short_list.body, one_day_text);
  budget.release(budget.limit());
  EXPECT_EQ(post(list.body, signed_in()).status, 200);
  // The server lets go of the file once it has sent it, just after the
  // client has read its end.
  EXPECT_TRUE(eventually([&] { return budget.used() == 0; })) << budget.used();
}

// The disk near full: a list that needs a file is refused with a sentence
// that says to free some space, and a short list is answered all along;
// with room again the list is answered.
TEST_F(LanWholeListsTest, AListIsRefusedWhileTheDiskIsNearFull) {
  commands::SpoolBudget& budget = commands::answer_spool_budget();
  const WholeListCall list = whole_list_calls().front();
  const WholeListCall one_day = one_day_list();
  const std::string one_day_text = expected(one_day);
  budget.set_free_space_reader(
      [&](int) { return std::optional<uint64_t>(budget.kept_free() - 1); });
  const HttpAnswer refused = post(list.body, signed_in());
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, commands::kSpoolDiskFullText);
  EXPECT_EQ(budget.used(), 0u);
  const HttpAnswer short_list = post(one_day.body, signed_in());
  EXPECT_EQ(short_list.status, 200);
  EXPECT_EQ(short_list.body, one_day_text);
  budget.set_free_space_reader([](int) { return std::optional<uint64_t>(RoomyDisk::kRoom); });
  EXPECT_EQ(post(list.body, signed_in()).status, 200);
}

// A list whose client takes little while the rest of it would wait in its
// file, with the budget full but for a byte, is cut off once its answer has
// begun: the client sees the answer end unfinished, never a short list
// taken for whole, and the file's bytes go back to the budget.
TEST_F(LanWholeListsTest, AListThatFailsAfterItsFirstPartWentOutIsCutOff) {
  // A client that takes nothing is not what ends its list here.
  tune_ = [](network::LanServerOptions& o) { o.write_deadline = std::chrono::minutes(10); };
  start_server(0);
  token_ = sign_in("admin", std::string(kInitialAdminPassword));
  commands::SpoolBudget& budget = commands::answer_spool_budget();
  const uint64_t taken = budget.limit() - 1;
  for (const WholeListCall& list : whole_list_calls()) {
    SCOPED_TRACE(list.cmd);
    ASSERT_TRUE(budget.reserve(taken));
    RawClient reader(server_->port(), "127.0.0.1", 16 * 1024);
    ASSERT_TRUE(reader.send(request(list)));
    ASSERT_TRUE(reader.answer_arrives());
    // The server ends the list while its client still takes nothing.
    EXPECT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
    const std::string answer = reader.read_to_end();
    budget.release(taken);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 200);
    EXPECT_FALSE(whole_chunked(answer));
    EXPECT_TRUE(eventually([&] { return budget.used() == 0; })) << budget.used();
  }
}

// Clients that ask for each list and take none of it hold nothing up:
// every list is answered whole to others meanwhile, and light calls too;
// the unread answers end once their clients have taken nothing for the
// deadline.
TEST_F(LanWholeListsTest, StalledReadersHoldUpNoOtherList) {
  const std::vector<WholeListCall> lists = whole_list_calls();
  std::vector<std::unique_ptr<RawClient>> stalled;
  for (const WholeListCall& list : lists) {
    stalled.push_back(std::make_unique<RawClient>(server_->port(), "127.0.0.1", 16 * 1024));
    ASSERT_TRUE(stalled.back()->send(request(list)));
  }
  for (auto& s : stalled) ASSERT_TRUE(s->answer_arrives());
  std::vector<std::future<std::string>> readers;
  for (const WholeListCall& list : lists) {
    readers.push_back(std::async(std::launch::async, [this, &list] {
      RawClient reader(server_->port());
      reader.send(request(list));
      return reader.read_to_end();
    }));
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    const std::string text = readers[i].get();
    EXPECT_TRUE(whole_chunked(text)) << lists[i].cmd << ": " << text.substr(0, 300);
  }
  EXPECT_EQ(call("get_time_slots", nullptr, token_).status, 200);
  // The stalled ones are cut off once they have taken nothing for the
  // deadline.
  ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
  for (auto& s : stalled) EXPECT_FALSE(whole_chunked(s->read_to_end()));
}

// Whole lists asked one after another, more of them than the threads that
// run lists, leave the server with a few database connections open, not
// one for each thread that served a list.
TEST_F(LanWholeListsTest, ListsOneAfterAnotherLeaveAFewConnectionsOpen) {
  const auto open_connections = [&] {
    const std::filesystem::path shop = std::filesystem::canonical(path());
    int open = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(fd.path(), error) == shop) ++open;
    }
    return open;
  };
  const int before = open_connections();
  for (int round = 0; round < 4; ++round) {
    for (const WholeListCall& list : whole_list_calls()) {
      ASSERT_EQ(post(list.body, signed_in()).status, 200) << list.cmd;
    }
  }
  EXPECT_LE(open_connections() - before, static_cast<int>(network::ContextShelf::kKeptIdle));
}

}  // namespace qs::testing
