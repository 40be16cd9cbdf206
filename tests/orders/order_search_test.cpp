// The orders search answers exactly what LIKE over the order number and the
// customer's name and mobile answers, whichever way it finds its rows: the
// newest orders alone, the order numbers' index or the walk over every
// order.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "db/order_search_index.h"
#include "db/query_value.h"
#include "orders_fixture.h"

namespace qs::testing {
namespace {

// More orders than the search reads before anything else, so that a match
// among the oldest is found by the index or the walk.
constexpr int64_t kOrders = 21000;

// Customers and order numbers holding what a search text can trip on:
// letters beyond ASCII in both cases, LIKE's wildcards, quotes, FTS5's own
// words, a backslash, a four-byte character, the Kelvin sign (which Unicode
// folds to "k" and LIKE does not).
const std::vector<std::string> kNames = {
    "Émile Zola",   "émile zola",     "Straße Eins",     "O'Brien",       "Percent 50% Off",
    "Under_score",  "Quote \"Q\" Me", "Back\\slash Bob", "😀 Smiley Shop", "Kelvin \xE2\x84\xAA",
    "İstanbul Inn", "NEAR AND OR",    "Plain 1",         "Plain 12",      "PLAIN 123"};
const std::vector<std::string> kNumbers = {"ÉCOLE-7", "école-8", "ORD-%-1",       "ORD_X",
                                           "ab\"cd",  "[abc]*",  "NEAR-AND",      "K\xE2\x84\xAA-9",
                                           "😀-1",     "x y z",   "ORD-000001-OLD"};

class OrderSearchTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    auto conn = open();
    auto tx = db::Transaction::begin(conn);
    ASSERT_TRUE(tx.ok());
    for (size_t i = 0; i < kNames.size(); ++i) {
      ASSERT_TRUE(db::execute(conn,
                              "INSERT INTO customers (customer_code, name, mobile, created_at, "
                              "updated_at) VALUES (?, ?, ?, 't', 't')",
                              "C-" + std::to_string(i), kNames[i],
                              "05" + std::to_string(10000000 + i * 1234567))
                      .ok());
    }
    // Ordinary orders of the walk-in and the customers above, in every
    // status; order numbers ORD-000001 on.
    ASSERT_TRUE(db::execute(conn,
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < ?) INSERT INTO orders (order_number, customer_id, "
                            "order_date, order_timestamp, subtotal, grand_total, amount_paid, "
                            "payment_status, status, created_by, created_at, updated_at) SELECT "
                            "printf('ORD-%06d', i), 1 + i % 16, date('2020-01-01', '+' || (i / "
                            "20) || ' days'), 't', 100, 100, (i % 3 = 0) * 100, CASE i % 3 WHEN "
                            "0 THEN 'PAID' ELSE 'UNPAID' END, CASE i % 4 WHEN 0 THEN 'COMPLETED' "
                            "WHEN 1 THEN 'RECEIVED' WHEN 2 THEN 'READY' ELSE 'CANCELLED' END, 1, "
                            "'t', 't' FROM n",
                            kOrders)
                    .ok());
    // The odd numbers among the oldest orders and among the newest.
    for (size_t i = 0; i < kNumbers.size(); ++i) {
      for (int64_t id : {int64_t(100 + i * 7), int64_t(kOrders - 3 - i * 5)}) {
        ASSERT_TRUE(db::execute(conn,
                                "UPDATE orders SET order_number = ? || '/' || id WHERE id = ?",
                                kNumbers[i], id)
                        .ok());
      }
    }
    ASSERT_TRUE(tx->commit().ok());
  }

  // The ids the search's plain statement answers, or its error text.
  std::string expected(const std::string& search, const std::optional<std::string>& status,
                       int64_t limit, int64_t offset) {
    auto conn = open();
    std::string sql =
        "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1 AND "
        "(o.order_number LIKE ?1 OR c.name LIKE ?1 OR c.mobile LIKE ?1)";
    if (status) sql += " AND o.status = ?4";
    sql += " ORDER BY o.id DESC LIMIT ?2 OFFSET ?3";
    auto stmt = db::Statement::prepare(conn, sql);
    EXPECT_TRUE(stmt.ok());
    EXPECT_TRUE(stmt->bind(1, "%" + search + "%").ok());
    EXPECT_TRUE(stmt->bind(2, limit).ok());
    EXPECT_TRUE(stmt->bind(3, offset).ok());
    if (status) {
      EXPECT_TRUE(stmt->bind(4, *status).ok());
    }
    std::string out;
    for (;;) {
      auto row = stmt->step();
      if (!row.ok()) return row.error().text;
      if (!*row) return out;
      out += std::to_string(*stmt->get_int(0)) + " ";
    }
  }

  // The ids list_orders answers, or its error text.
  std::string actual(const std::string& search, const std::optional<std::string>& status,
                     int64_t limit, int64_t offset) {
    Json args = {{"search", search}, {"limit", limit}, {"offset", offset}};
    if (status) args["status"] = *status;
    const auto reply = invoke("list_orders", args);
    if (!reply.ok()) return reply.body;
    std::string out;
    for (const auto& row : Json::parse(reply.body)) out += row["id"].dump() + " ";
    return out;
  }
};

TEST_F(OrderSearchTest, AnswersWhatLikeAnswers) {
  const std::vector<std::string> searches = {
      // nothing matches, long and short
      "zzz-none", "zq", "q", "ORD-9", "Plain 9",
      // many match, among the newest and among the oldest
      "ORD-0", "ord-02", "ORD-0001", "ORD-00010", "ORD-000001", "05",
      // case, in and beyond ASCII
      "Émile", "émile", "ÉMILE", "emile", "ÉCOLE", "école", "Straße", "STRASSE", "plain 12", "İst",
      "ist", "k", "\xE2\x84\xAA", "K\xE2\x84\xAA", "😀", "😀 Smi", "😀-1",
      // LIKE's wildcards and other specials typed by the user
      "%", "%%", "_", "__", "___", "50%", "50% O", "5_%", "_score", "Under_", "ORD-%-1", "ORD_X",
      "ORD-_-1", "a%c", "ab\"cd", "\"Q\"", "\"", "\"\"\"", "\\", "Back\\sl", "[abc]", "*", "NEAR",
      "NEAR AND", "AND", "O'Brien", "'", "-", "x y", " ", "   ",
      // a mobile, text between wildcards of every length
      "0510000", "1%0%0", "0_0_0", "O%R%D%-%0%0%0%0%1%0",
      // holding a NUL
      std::string("OR\0D", 4), std::string("ORD\0", 4)};
  const std::vector<std::optional<std::string>> statuses = {std::nullopt, "COMPLETED"};
  const std::vector<std::pair<int64_t, int64_t>> pages = {{15, 0}, {2, 1}, {-1, 3}};
  for (const std::string& search : searches) {
    for (const auto& status : statuses) {
      for (const auto& [limit, offset] : pages) {
        EXPECT_EQ(actual(search, status, limit, offset), expected(search, status, limit, offset))
            << "search \"" << search << "\" status " << status.value_or("-") << " limit " << limit
            << " offset " << offset;
      }
    }
  }
}

// A pattern longer than SQLite takes fails as the plain statement fails,
// even when no order could match it.
TEST_F(OrderSearchTest, PatternTooLongFailsAsLikeDoes) {
  const std::string search(60000, 'z');
  EXPECT_EQ(actual(search, std::nullopt, 15, 0), expected(search, std::nullopt, 15, 0));
  EXPECT_NE(actual(search, std::nullopt, 15, 0).find("LIKE or GLOB pattern too complex"),
            std::string::npos);
}

// The index follows every write of an order number: new orders, changed
// numbers and removed orders, numbers too short or too long for trigrams.
TEST_F(OrderSearchTest, IndexFollowsTheOrders) {
  const std::string long_number = std::string(70, 'L') + "-TAIL";
  sql("UPDATE orders SET order_number = 'RENAMED-1' WHERE id = 200");
  sql("UPDATE orders SET order_number = 'Q7' WHERE id = 201");
  sql("UPDATE orders SET order_number = '" + long_number + "' WHERE id = 202");
  sql("DELETE FROM orders WHERE id = 300");
  sql("INSERT INTO orders (order_number, customer_id, order_date, order_timestamp, subtotal, "
      "grand_total, created_by, created_at, updated_at) VALUES ('FRESH-1', 1, '2026-01-01', 't', "
      "0, 0, 1, 't', 't')");
  {
    auto conn = open();
    EXPECT_EQ(*db::order_search_index_differences(conn), 0);
  }
  EXPECT_EQ(actual("renamed", std::nullopt, 15, 0), "200 ");
  EXPECT_EQ(actual("ORD-000300", std::nullopt, 15, 0), "");
  EXPECT_EQ(actual("FRESH", std::nullopt, 15, 0), std::to_string(kOrders + 1) + " ");
  for (const std::string search : {"q7", "Q", "L-T", "-tail", "LLLL", "ORD-000202", "ORD-00020"}) {
    EXPECT_EQ(actual(search, std::nullopt, 15, 0), expected(search, std::nullopt, 15, 0)) << search;
  }
  sql("DELETE FROM orders WHERE id IN (201, 202)");
  auto conn = open();
  EXPECT_EQ(*db::order_search_index_differences(conn), 0);
}

// What the index names: every order a search can match, few enough to
// read, or nothing when it cannot narrow the search.
TEST_F(OrderSearchTest, CandidatesNarrowOrGiveWay) {
  auto conn = open();
  const auto candidates = [&](std::string_view search, int64_t most = 20000) {
    auto found = db::order_search_candidates(conn, search, most);
    EXPECT_TRUE(found.ok()) << search;
    return found.ok() ? *found : std::nullopt;
  };
  // Nothing to narrow with, or more than asked for.
  for (const std::string& search :
       {std::string(), std::string("%%"), std::string("_"), std::string("ab\0c", 5),
        std::string("\xFF"
                    "abc"),
        std::string("abc\xE2\x84"), std::string("ORD-0")}) {
    EXPECT_EQ(candidates(search), std::nullopt) << search;
  }
  EXPECT_EQ(candidates("ORD-0000", 100), std::nullopt);
  // No order number holds it: no candidate, long or short.
  for (const char* search : {"zzz-none", "zq", "q", "zq%zzz"}) {
    EXPECT_EQ(candidates(search), std::vector<int64_t>{}) << search;
  }
  // A few: every order whose number matches is among them.
  for (const char* search : {"x/12", "X/1", "ORD-020999", "Rd-02099", "/1", "😀", "d-%-1/1"}) {
    const auto found = candidates(search);
    ASSERT_TRUE(found) << search;
    std::vector<int64_t> matching;
    auto stmt = db::Statement::prepare(
        conn, "SELECT id FROM orders WHERE order_number LIKE '%' || ? || '%' ORDER BY id");
    ASSERT_TRUE(stmt.ok() && stmt->bind(1, std::string(search)).ok());
    while (*stmt->step()) matching.push_back(*stmt->get_int(0));
    EXPECT_FALSE(matching.empty()) << search;
    EXPECT_TRUE(std::includes(found->begin(), found->end(), matching.begin(), matching.end()))
        << search;
    EXPECT_LT(found->size(), 1000u) << search;
  }
}

}  // namespace
}  // namespace qs::testing
