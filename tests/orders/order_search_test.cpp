// The orders search answers exactly what LIKE over the order number and the
// customer's name and mobile answers, whichever way it finds its rows: the
// newest orders alone, the order numbers' index or the walk over every
// order.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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
// letters beyond ASCII in both cases, LIKE's wildcards, quotes, a query
// language's words, a backslash, a four-byte character, the Kelvin sign (which Unicode
// folds to "k" and LIKE does not).
const std::vector<std::string> kNames = {
    "Émile Zola",   "émile zola",     "Straße Eins",     "O'Brien",       "Percent 50% Off",
    "Under_score",  "Quote \"Q\" Me", "Back\\slash Bob", "😀 Smiley Shop", "Kelvin \xE2\x84\xAA",
    "İstanbul Inn", "NEAR AND OR",    "Plain 1",         "Plain 12",      "PLAIN 123"};
const std::vector<std::string> kNumbers = {
    "ÉCOLE-7",  "école-8",         "ORD-%-1", "ORD_X", "ab\"cd",         "[abc]*",
    "NEAR-AND", "K\xE2\x84\xAA-9", "😀-1",     "x y z", "ORD-000001-OLD", "QJX-5"};
// Numbers too short for a run of three characters, given to the oldest
// orders alone: one of a character beyond ASCII that a stray continuation
// byte lengthens (SQLite reads "é\x80" as one character).
const std::vector<std::string> kShortNumbers = {"W", "w9", "Ω", "9", "éW", "\xC3\xA9\x80W", ""};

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
    for (size_t i = 0; i < kShortNumbers.size(); ++i) {
      ASSERT_TRUE(db::execute(conn, "UPDATE orders SET order_number = ? WHERE id = ?",
                              kShortNumbers[i], int64_t(40 + i))
                      .ok());
    }
    ASSERT_TRUE(tx->commit().ok());
  }

  // The plain statement: `select` with the search's pattern as ?1 and, when
  // the filter is given, `condition` with its value as ?2; then `tail`.
  db::Statement plain_statement(const db::Connection& conn, std::string sql,
                                const std::string& search, std::string_view condition,
                                const std::optional<std::string>& filter, std::string_view tail) {
    if (filter) sql.append(condition);
    sql.append(tail);
    auto stmt = db::Statement::prepare(conn, sql);
    if (!stmt.ok()) throw std::runtime_error(stmt.error().text);
    EXPECT_TRUE(stmt->bind(1, "%" + search + "%").ok());
    if (filter) {
      EXPECT_TRUE(stmt->bind(2, *filter).ok());
    }
    return std::move(*stmt);
  }

  // The ids the search's plain statement answers, or its error text.
  std::string expected(const std::string& search, const std::optional<std::string>& status,
                       int64_t limit, int64_t offset) {
    auto conn = open();
    auto stmt = plain_statement(
        conn,
        "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE 1=1 AND "
        "(o.order_number LIKE ?1 OR c.name LIKE ?1 OR c.mobile LIKE ?1)",
        search, " AND o.status = ?2", status, " ORDER BY o.id DESC LIMIT ?3 OFFSET ?4");
    EXPECT_TRUE(stmt.bind(3, limit).ok());
    EXPECT_TRUE(stmt.bind(4, offset).ok());
    std::string out;
    for (;;) {
      auto row = stmt.step();
      if (!row.ok()) return row.error().text;
      if (!*row) return out;
      out += std::to_string(*stmt.get_int(0)) + " ";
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
      "zzz-none", "zq", "q", "ORD-9", "Plain 9", "jq", "ZZ", "!", "~~",
      // short texts matching few orders (numbers of every length, names) and many
      "qj", "QJ", "xj", "w", "W9", "9", "é", "éW", "Ω", "j", "zo", "12", "1", "o", "D-", "ob", "ï",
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
  // Texts too short for a run find the same through the distinct trigrams.
  EXPECT_EQ(actual("ed", std::nullopt, 15, 0), "200 ");
  EXPECT_EQ(actual("FR", std::nullopt, 15, 0), std::to_string(kOrders + 1) + " ");
}

// The payment register's search answers what LIKE over the order's number,
// the payment's customer's name and the payment's reference answers, with
// its count and valid sum, whether it reads its candidates or the whole
// register.
class RegisterSearchTest : public OrderSearchTest {
 protected:
  void SetUp() override {
    OrderSearchTest::SetUp();
    // Two payments of every order (more than a search reads as
    // candidates); some by card, some void, some taken from
    // another customer than the order's; references on a few, odd ones
    // among the oldest.
    sql("INSERT INTO payments (order_id, customer_id, payment_date, payment_timestamp, amount, "
        "payment_method, reference_number, recorded_by, is_void, created_at) SELECT id, CASE WHEN "
        "id % 13 = 0 THEN 1 + (customer_id + 3) % 16 ELSE customer_id END, order_date, order_date "
        "|| 'T10:00:00+00:00', 100 + id % 50, CASE WHEN id % 7 = 0 THEN 'CARD' ELSE 'CASH' END, "
        "CASE WHEN id % 97 = 0 THEN 'TXN-' || id END, 1, id % 11 = 0, 't' FROM orders UNION ALL "
        "SELECT id, customer_id, order_date, order_date || 'T12:00:00+00:00', 70, 'CASH', CASE "
        "id WHEN 90 THEN 'Ωmega' WHEN 91 THEN 'x' WHEN 92 THEN '50% off' END, 1, 0, 't' FROM "
        "orders");
  }

  // The ids, count and valid sum of the register's plain statement.
  Json expected(const std::string& search, const std::optional<std::string>& method) {
    auto conn = open();
    auto stmt = plain_statement(
        conn,
        "SELECT p.id, p.amount, p.is_void FROM payments p JOIN orders o ON p.order_id = o.id "
        "JOIN customers c ON p.customer_id = c.id WHERE (o.order_number LIKE ?1 OR c.name LIKE "
        "?1 OR p.reference_number LIKE ?1)",
        search, " AND p.payment_method = ?2", method,
        " ORDER BY p.payment_date DESC, p.payment_timestamp DESC, p.id DESC");
    Json ids = Json::array();
    int64_t valid_cents = 0;
    for (;;) {
      auto row = stmt.step();
      EXPECT_TRUE(row.ok());
      if (!row.ok() || !*row) break;
      ids.push_back(*stmt.get_int(0));
      if (*stmt.get_int(2) == 0) valid_cents += *stmt.get_int(1);
    }
    return {{"ids", ids}, {"total", ids.size()}, {"total_cents", valid_cents}};
  }
};

TEST_F(RegisterSearchTest, AnswersWhatLikeAnswers) {
  const std::vector<std::string> searches = {
      // nothing matches, long and short
      "zzz-none", "zq", "q", "jq", "ORD-9",
      // few match: order numbers of every length, names, references
      "qj", "QJ", "w", "W9", "éW", "Ω", "Ωmega", "x", "50%", "txn-97", "TXN", "Émile", "k",
      "ORD-000001", "ORD-0001",
      // many match
      "ORD", "05", "Plain", "9", "1", "o", "%", "_"};
  const std::vector<std::optional<std::string>> methods = {std::nullopt, "CARD"};
  for (const std::string& search : searches) {
    for (const auto& method : methods) {
      const Json want = expected(search, method);
      Json args = {{"search", search}};
      if (method) args["method"] = *method;
      Json whole_ids = Json::array();
      for (const Json& row : call("list_payments", args)) whole_ids.push_back(row["id"]);
      EXPECT_EQ(whole_ids, want["ids"]) << "list_payments \"" << search << "\"";
      for (const auto& [limit, offset] :
           {std::pair{15, 0}, std::pair{2, 3}, std::pair{1000, 0}, std::pair{5, 40000}}) {
        const Json page = call("list_payments_page", windowed(args, limit, offset));
        Json page_ids = Json::array();
        for (const Json& row : page["rows"]) page_ids.push_back(row["id"]);
        EXPECT_EQ(page_ids, slice(want["ids"], limit, offset))
            << "page \"" << search << "\" " << method.value_or("-") << " " << limit << "/"
            << offset;
        EXPECT_EQ(page["total"], want["total"]) << search;
        EXPECT_EQ(page["total_cents"], want["total_cents"]) << search;
      }
    }
  }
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
  // No order number of three characters or more holds it: only the orders
  // whose numbers are too short for a trigram, long text or short.
  for (const char* search : {"zzz-none", "zq", "v", "zq%zzz"}) {
    EXPECT_EQ(candidates(search), (std::vector<int64_t>{40, 41, 42, 43, 44, 45, 46})) << search;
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
