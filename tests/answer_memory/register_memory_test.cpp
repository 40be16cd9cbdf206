// What a whole list's answer (every register and report written as its
// rows are read) costs the LAN server on a shop where each answers two
// megabytes or more: a piece of its text, its rows being written as they
// are read, whether the client reads it all, stops reading or leaves; and
// the text a client receives is the command's JSON, byte for byte.
//
// Memory is the heap this program holds through operator new (heap_count.h),
// server and client alike: the client here keeps only counts.
#include <future>
#include <memory>
#include <nlohmann/json.hpp>

#include "answer_memory/heap_count.h"
#include "app/bridge.h"
#include "app/command_worker.h"
#include "commands/answer_spool.h"
#include "commands/door.h"
#include "network/lan_fixture.h"
#include "network/raw_client.h"
#include "network/whole_lists.h"
#include "support/patience.h"

namespace qs::testing {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What the server may hold while it writes one answer: a piece of its text
// (core/json_writer.h) and what any call takes, a fraction of any of the
// answers (each above 2 MiB).
constexpr int64_t kHeld = 8 * 64 * 1024;

std::string request(uint16_t port, const std::string& token, const std::string& body,
                    const char* version) {
  return "POST /api/v1/invoke " + std::string(version) +
         "\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nConnection: close\r\nAuthorization: Bearer " +
         token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class RegisterMemoryTest : public LanServerTest {
 protected:
  void SetUp() override {
    LanServerTest::SetUp();
    for (const std::string& sql : whole_lists_shop_sql()) exec(sql);
    token_ = sign_in("admin", std::string(kInitialAdminPassword));
  }

  // The list's text as the network door writes it whole.
  std::string expected(const WholeListCall& list) const {
    commands::CallContext context(path());
    const commands::CallAnswer answer =
        commands::serve_call(context, commands::Door::kNetwork, list.body);
    EXPECT_EQ(answer.kind, commands::CallAnswer::Kind::kOk) << answer.body;
    EXPECT_GT(answer.body.size(), 2 * kMiB);
    return answer.body;
  }

  std::string token_;
};

}  // namespace

// A client that reads the whole list, and one that stops reading after its
// first piece: the server holds a piece of the text, never the rows nor the
// text whole.
TEST_F(RegisterMemoryTest, AWholeListTakesAPieceOfItsText) {
  const uint16_t port = server_->port();
  // Each of the server's threads keeps the buffer of its first message's
  // parse (core/json_value.cpp) for the messages that follow: every list is
  // asked once first, so that what a list's answer takes is measured alone.
  for (const WholeListCall& list : whole_list_calls()) {
    ASSERT_EQ(post(list.body, {{"Authorization", "Bearer " + token_}}).status, 200) << list.cmd;
  }
  for (const WholeListCall& list : whole_list_calls()) {
    SCOPED_TRACE(list.cmd);
    const std::size_t size = expected(list).size();
    {
      const int64_t before = heap_live_bytes();
      reset_heap_peak();
      RawClient reader(port);
      reader.send(request(port, token_, list.body, "HTTP/1.1"));
      EXPECT_GT(reader.count_to_end(), size);
      EXPECT_LT(heap_peak_bytes() - before, kHeld) << "answer " << size;
    }
    ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
    const int64_t before = heap_live_bytes();
    reset_heap_peak();
    // Its small receive buffer leaves most of the answer on the server's
    // side, where the server waits for room.
    auto stopped = std::make_unique<RawClient>(port, "127.0.0.1", 16 * 1024);
    stopped->send(request(port, token_, list.body, "HTTP/1.1"));
    EXPECT_TRUE(stopped->received_some());
    EXPECT_EQ(server_->calls_in_progress(), 1u);
    EXPECT_LT(heap_peak_bytes() - before, kHeld);
    // Once it leaves, the call stops.
    stopped.reset();
    ASSERT_TRUE(eventually([&] { return server_->calls_in_progress() == 0; }));
    EXPECT_LT(heap_live_bytes() - before, kHeld);
  }
}

// Each list written as it is made reaches the client as the network door's
// text (JSON, or a CSV export's text as such), byte for byte: chunked over HTTP/1.1, and up to the
// connection's end over HTTP/1.0; and a keep-alive client reads it through
// its HTTP library and calls again.
TEST_F(RegisterMemoryTest, AStreamedListIsTheCommandsJson) {
  const uint16_t port = server_->port();
  for (const WholeListCall& list : whole_list_calls()) {
    SCOPED_TRACE(list.cmd);
    const std::string whole = expected(list);
    for (const char* version : {"HTTP/1.1", "HTTP/1.0"}) {
      SCOPED_TRACE(version);
      RawClient client(port);
      client.send(request(port, token_, list.body, version));
      const std::string answer = client.read_to_end();
      const auto head_end = answer.find("\r\n\r\n");
      ASSERT_NE(head_end, std::string::npos);
      const std::string head = answer.substr(0, head_end + 4);
      const std::string_view body = std::string_view(answer).substr(head_end + 4);
      EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
      const bool csv = commands::find_command(list.cmd)->csv_answer;
      EXPECT_NE(head.find(csv ? "Content-Type: text/csv; charset=utf-8\r\n"
                              : "Content-Type: application/json\r\n"),
                std::string::npos)
          << head;
      EXPECT_NE(head.find("Connection: close\r\n"), std::string::npos) << head;
      if (std::string_view(version) == "HTTP/1.1") {
        EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;
        EXPECT_TRUE(unchunked(body) == whole);
      } else {
        EXPECT_EQ(head.find("Transfer-Encoding"), std::string::npos) << head;
        EXPECT_TRUE(body == whole);
      }
    }
    const HttpAnswer kept = post(list.body, {{"Authorization", "Bearer " + token_}});
    EXPECT_EQ(kept.status, 200);
    EXPECT_TRUE(kept.body == whole);
    EXPECT_EQ(call("get_time_slots", nullptr, token_).status, 200);
  }
}

// The page's door (its command worker, as the window's bridge uses it) holds
// a whole list once: in the reply it hands over, made from the list's file
// in one string; the reply is the one the door's text makes. When the
// window's lists' files fill their disk budget, a list is refused with a
// sentence, save one short enough to be held in memory; the LAN's files
// filling theirs refuse it nothing.
TEST_F(RegisterMemoryTest, ThePageDoorHoldsAWholeListOnce) {
  app::CommandWorker worker(path(), nullptr);
  const auto reply_of = [&](const std::string& message) {
    std::promise<std::string> replied;
    EXPECT_TRUE(worker.post(parse_json(message).value(), [&replied](std::string reply) {
      replied.set_value(std::move(reply));
    }));
    return replied.get_future().get();
  };
  for (const commands::CommandRow& row : commands::all_commands()) {
    // A CSV export's text is the client terminals' alone.
    if (!row.whole_register || row.csv_answer) continue;
    SCOPED_TRACE(row.name);
    const nlohmann::json args = row.name == "get_report_customer_statement"
                                    ? nlohmann::json{{"customerId", kStatementCustomer}}
                                    : nlohmann::json::object();
    const std::string message = nlohmann::json{{"cmd", row.name}, {"args", args}}.dump();
    std::string whole;
    {
      commands::CallContext context(path());
      const commands::CallAnswer answer =
          commands::serve_call(context, commands::Door::kPage, message);
      ASSERT_EQ(answer.kind, commands::CallAnswer::Kind::kOk) << answer.body;
      ASSERT_GT(answer.body.size(), 2 * kMiB);
      whole = app::reply_ok(answer.body);
    }
    const int64_t before = heap_live_bytes();
    reset_heap_peak();
    const std::string reply = reply_of(message);
    EXPECT_LT(heap_peak_bytes() - before, static_cast<int64_t>(reply.size()) + kHeld);
    EXPECT_TRUE(reply == whole);
  }
  // A month's list is held in memory and needs no file.
  const std::string month =
      R"({"cmd":"list_payments","args":{"startDate":"2025-01-01","endDate":"2025-01-31"}})";
  std::string month_reply;
  {
    commands::CallContext context(path());
    const commands::CallAnswer answer = commands::serve_call(context, commands::Door::kPage, month);
    ASSERT_EQ(answer.kind, commands::CallAnswer::Kind::kOk) << answer.body;
    ASSERT_GT(answer.body.size(), 128 * 1024u);
    month_reply = app::reply_ok(answer.body);
  }
  const std::string whole_register = R"({"cmd":"list_payments","args":{}})";
  commands::SpoolBudget& budget = commands::page_spool_budget();
  ASSERT_TRUE(budget.reserve(commands::kPageSpoolLimit));
  EXPECT_EQ(reply_of(whole_register), app::reply_error(commands::kPageSpoolsFullText));
  EXPECT_TRUE(reply_of(month) == month_reply);
  budget.release(commands::kPageSpoolLimit);
  // The LAN's files, full, take nothing of the window's room.
  commands::SpoolBudget& lan = commands::answer_spool_budget();
  ASSERT_TRUE(lan.reserve(lan.limit()));
  EXPECT_TRUE(reply_of(whole_register).starts_with(app::kOkReplyHead));
  lan.release(lan.limit());
}

}  // namespace qs::testing
