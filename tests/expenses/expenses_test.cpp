// Expense categories and expenses through both doors.
#include <algorithm>

#include "core/csv_text.h"
#include "db/amount_sums.h"
#include "orders/orders_fixture.h"
#include "support/page_csv.h"

namespace qs::testing {
namespace {

// Runs the expense commands through the page door (call, refuse) and the network door (net,
// net_ok), then compares the answers with the rows they leave in the database. A typical test
// records expenses with the helpers here, acts on them, and reads back the tables, the list or the
// newest audit row. The tests expect user 1 to exist as an administrator and the seeded categories
// to be present.
class ExpensesTest : public OrdersTest {
 protected:
  // The camelCase keys are the page's form; the network calls below use snake_case. The creator is
  // fixed as user 1, and optional fields are left out so that a test can add just the ones it is
  // about.
  Json expense_args(const std::string& date, int64_t category, int64_t amount) {
    return {{"expenseDate", date}, {"categoryId", category}, {"amount", amount}, {"createdBy", 1}};
  }
  // Records an expense through the page door; returns its id.
  int64_t record(const std::string& date, int64_t category, int64_t amount) {
    EXPECT_TRUE(call("create_expense", expense_args(date, category, amount)).is_null());
    // The create command answers null, so the id has to be read back. The highest id is the new
    // row's as long as nothing else inserts expenses in between.
    return std::stoll(scalar("SELECT MAX(id) FROM expenses"));
  }
  // Joins the ids in the order the list returns them, each followed by a space, so one comparison
  // checks both the filter and the order. Expected texts need the trailing space too: ids 4 and 3
  // give "4 3 ".
  std::string ids(const Json& args, bool network = false) {
    std::string out;
    for (const auto& e : network ? net_ok("list_expenses", args) : call("list_expenses", args)) {
      out += e["id"].dump() + " ";
    }
    return out;
  }
  Json void_args(int64_t id, int64_t user, const std::string& reason) {
    return {{"id", id}, {"voidedBy", user}, {"voidReason", reason}};
  }
  // In SQL, joining with a NULL gives NULL, so a match also proves that none of the five columns
  // was left empty.
  std::string last_audit() {
    return scalar(
        "SELECT action || '|' || entity_type || '|' || entity_id || '|' || user_id || "
        "'|' || details FROM audit_logs ORDER BY id DESC LIMIT 1");
  }
};

TEST_F(ExpensesTest, CategoriesByNameAndAddedTrimmed) {
  const Json seeded = call("get_expense_categories");
  std::string names;
  for (const auto& c : seeded) names += c["name"].get<std::string>() + "|";
  EXPECT_EQ(names, "Detergent & Supplies|Fuel|Maintenance|Others|Rent|Staff Salary|Utilities|");
  EXPECT_EQ(seeded[0]["is_active"], 1);  // the stored integer, not a boolean
  // The argument is a plain text instead of an object, which shows that this command takes no
  // notice of what it is sent.
  EXPECT_EQ(net_ok("get_expense_categories", Json("ignored")), in_network_order(seeded));

  // The name ends in a no-break space, so trimming has to cover more than ASCII blanks.
  const Json id = call("create_expense_category", {{"name", "  Marketing\u00a0"}});
  ASSERT_TRUE(id.is_number_integer());
  EXPECT_EQ(
      scalar("SELECT name || '/' || is_active FROM expense_categories WHERE id = " + id.dump()),
      "Marketing/1");
  EXPECT_TRUE(net_ok("create_expense_category", {{"name", "Cleaning"}}).is_number_integer());
  // The name is tested for emptiness after trimming, so blanks and a tab count as no name at all.
  EXPECT_EQ(refuse("create_expense_category", {{"name", " \t "}}),
            "Category name cannot be empty.");
  EXPECT_EQ(net("create_expense_category", {{"name", ""}}).body, "Category name cannot be empty.");
  // Trimming also comes before the insert: " Fuel " becomes "Fuel" and collides with the seeded
  // category.
  EXPECT_EQ(refuse("create_expense_category", {{"name", " Fuel "}}),
            "UNIQUE constraint failed: expense_categories.name");
  // Seven seeded categories plus Marketing and Cleaning; the refused names added nothing.
  EXPECT_EQ(call("get_expense_categories").size(), 9u);
}

TEST_F(ExpensesTest, CreateWritesTheExpenseAndItsAuditRow) {
  for (int64_t amount : {0, -500}) {
    EXPECT_EQ(refuse("create_expense", expense_args("2026-03-01", 3, amount)),
              "Expense amount must be greater than zero.");
  }
  // A refused amount must leave neither an expense nor an audit row behind.
  EXPECT_EQ(count("expenses"), 0);
  EXPECT_EQ(count("audit_logs"), 0);

  Json args = expense_args("2026-03-01", 3, 2500);
  // Unlike a category's name, the description is stored with its outer blanks, as the row read
  // back below shows.
  args["description"] = " Gas bill ";
  args["paymentMethod"] = "BANK_TRANSFER";
  args["notes"] = nullptr;
  EXPECT_TRUE(call("create_expense", args).is_null());
  // The reference was never sent and is stored as NULL. Without COALESCE that one NULL would turn
  // the whole joined text into NULL.
  EXPECT_EQ(scalar("SELECT expense_date || '|' || category_id || '|' || description || '|' || "
                   "amount || '|' || payment_method || '|' || COALESCE(reference, 'null') || "
                   "'|' || is_void || '|' || created_by || '|' || (created_at = updated_at) "
                   "FROM expenses"),
            "2026-03-01|3| Gas bill |2500|BANK_TRANSFER|null|0|1|1");
  EXPECT_EQ(last_audit(),
            "CREATE_EXPENSE|Expense|1|1|Recorded expense of amount 2500 for "
            "category id 3");

  // The network's array form, one element per field.
  EXPECT_TRUE(net_ok("create_expense",
                     Json::array({"2026-03-02", 1, nullptr, 100, nullptr, nullptr, nullptr, 1}))
                  .is_null());
  // The array form is matched by position, so a missing last element is refused outright instead
  // of being read as null.
  EXPECT_EQ(
      net("create_expense", Json::array({"2026-03-02", 1, nullptr, 100, nullptr, nullptr, nullptr}))
          .body,
      "invalid length 7, expected struct Args with 8 elements");
  // No category 999 exists, and it is the database's foreign key that refuses it.
  EXPECT_EQ(refuse("create_expense", expense_args("2026-03-01", 999, 100)),
            "FOREIGN KEY constraint failed");
  // One expense from each door. The audit count matches, so the insert that failed on its foreign
  // key left no audit row either.
  EXPECT_EQ(count("expenses"), 2);
  EXPECT_EQ(count("audit_logs"), 2);
}

TEST_F(ExpensesTest, ListFiltersAndOrder) {
  const int64_t a = record("2026-03-01", 1, 100);
  const int64_t b = record("2026-03-02", 2, 200);
  const int64_t c = record("2026-03-02", 1, 300);
  const int64_t d = record("2026-03-05", 1, 400);
  // Latest date first, and within one date the newest id first: c comes before b although both are
  // dated 2026-03-02.
  const std::string all = std::to_string(d) + " " + std::to_string(c) + " " + std::to_string(b) +
                          " " + std::to_string(a) + " ";
  EXPECT_EQ(ids(Json::object()), all);
  // An empty date means no bound, the same as leaving the key out.
  EXPECT_EQ(ids({{"startDate", ""}, {"endDate", ""}}), all);
  EXPECT_EQ(ids({{"startDate", "2026-03-02"}}),
            std::to_string(d) + " " + std::to_string(c) + " " + std::to_string(b) + " ");
  // Both bounds are inclusive, so one date used as start and end selects that day. The category
  // then leaves c and drops b.
  EXPECT_EQ(
      ids({{"start_date", "2026-03-02"}, {"end_date", "2026-03-02"}, {"category_id", 1}}, true),
      std::to_string(c) + " ");
  EXPECT_EQ(ids({{"categoryId", 2}}), std::to_string(b) + " ");

  // An expense that has lost its category must stay in the list, with null for the category's id
  // and name. It has the oldest date, so it is the last of the four rows.
  sql("UPDATE expenses SET category_id = NULL WHERE id = " + std::to_string(a));
  const Json rows = call("list_expenses", Json::object());
  const Json& row = rows[3];
  EXPECT_TRUE(row["category_id"].is_null());
  EXPECT_TRUE(row["category_name"].is_null());
  EXPECT_EQ(row["created_by_name"], scalar("SELECT name FROM users WHERE id = 1"));
  EXPECT_EQ(row["is_void"], 0);
  EXPECT_EQ(row.size(), 18u);
  // The raw text is checked here because the order of fields shows there, not in lookups by key.
  EXPECT_TRUE(invoke("list_expenses", Json::object()).body.starts_with(R"([{"id":)"));
}

// The screen's search as the page runs it (ui/expenses/expenseLogic.ts):
// description, category name or reference holds the text, ASCII letters
// folded, no other.
bool page_finds(const Json& e, std::string search) {
  // Only the bytes A to Z change. The bytes of a letter such as É lie outside that range and stay
  // as they are, so "école" does not find "École" while "DIESEL" finds "Diesel".
  const auto fold = [](std::string t) {
    for (char& c : t) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return t;
  };
  search = fold(search);
  return std::ranges::any_of(std::vector<std::string>{"description", "category_name", "reference"},
                             [&](const std::string& key) {
                               // A null field never matches, not even an empty search, so an
                               // expense with all three fields null is never found here.
                               return !e[key].is_null() &&
                                      fold(e[key].get<std::string>()).find(search) !=
                                          std::string::npos;
                             });
}

// The export the program writes equals the page's CSV of the list it shows:
// the list under the same filters, searched as the page searches it, in its
// order, with the screen's columns; nothing found writes nothing.
TEST_F(ExpensesTest, ExportIsThePagesCsvOfTheSearchedList) {
  // Sets columns directly in the table, since record() sends no description, reference or notes
  // and always names a category.
  const auto with = [&](int64_t id, const std::string& set) {
    sql("UPDATE expenses SET " + set + " WHERE id = " + std::to_string(id));
  };
  // The values carry a comma, quotes and leading =, - and + signs, the characters that need care
  // in a CSV opened as a spreadsheet.
  with(record("2026-03-01", 2, 1250), "description = '=Diesel, \"bulk\"', reference = '-INV-9'");
  with(record("2026-03-02", 1, 5), "description = 'École Fees', notes = '+1 note'");
  with(record("2026-03-02", 1, 99900), "category_id = NULL, payment_method = NULL");
  const int64_t voided = record("2026-03-04", 3, 700);
  ASSERT_TRUE(call("void_expense", void_args(voided, 1, "typed \"twice\"")).is_null());
  // The last two cases find nothing: "école" differs from the stored "École" in a letter that is
  // not folded, and category 2 holds only the diesel expense. They take the refusal branch below.
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::object(), ""},
      {{{"categoryId", 1}}, ""},
      {{{"startDate", "2026-03-02"}}, ""},
      {Json::object(), "DIESEL"},
      {Json::object(), "inv-"},
      {Json::object(), scalar("SELECT upper(name) FROM expense_categories WHERE id = 3")},
      {Json::object(), "École"},
      {Json::object(), "école"},
      {{{"categoryId", 2}}, "école"},
  };
  TempDir out;
  int n = 0;
  for (const auto& [filters, search] : cases) {
    const std::string where = filters.dump() + " " + search;
    // Each case gets a file of its own, so the check that no file was written cannot meet one from
    // an earlier case.
    const std::filesystem::path file = out.path() / (std::to_string(++n) + ".csv");
    Json args = filters;
    args["search"] = search;
    args["path"] = file.string();
    std::vector<std::vector<std::string>> lines = {
        {"Expense Date", "Category", "Description", "Amount", "Payment Method", "Reference",
         "Notes", "Status", "Recorded By", "Void Reason"}};
    const auto text = [](const Json& v) { return v.is_null() ? "" : v.get<std::string>(); };
    for (const Json& e : call("list_expenses", filters)) {
      // An empty search has to skip page_finds: the expense without category, description and
      // reference would otherwise be dropped from the unsearched list.
      if (!search.empty() && !page_finds(e, search)) continue;
      lines.push_back({text(e["expense_date"]),
                       e["category_name"].is_null() ? "Uncategorized" : text(e["category_name"]),
                       text(e["description"]), cents_decimal_text(e["amount"].get<int64_t>()),
                       text(e["payment_method"]), text(e["reference"]), text(e["notes"]),
                       e["is_void"] != 0 ? "VOIDED" : "ACTIVE", text(e["created_by_name"]),
                       text(e["void_reason"])});
    }
    // Only the heading is left, so nothing was found: the export must refuse and must not create
    // the file.
    if (lines.size() == 1) {
      EXPECT_EQ(refuse("export_expenses_csv", args), "No expenses available to export.") << where;
      EXPECT_FALSE(std::filesystem::exists(file)) << where;
      continue;
    }
    EXPECT_TRUE(call("export_expenses_csv", args).is_null()) << where;
    EXPECT_EQ(file_text(file), page_csv(lines)) << where;
  }
  // The export writes to a path on the machine running the program, and the network door refuses
  // it.
  EXPECT_EQ(net("export_expenses_csv", {{"path", (out.path() / "net.csv").string()}}).status, 400);
}

TEST_F(ExpensesTest, VoidChecksInOrder) {
  const int64_t manager = add_user("mgr", "MANAGER");
  const int64_t lower = add_user("low", "admin");
  // The role is spelt with a dotless i, which must not be taken for the ASCII letter when letter
  // case is ignored.
  const int64_t dotless = add_user("dot", "adm\u0131n");
  const int64_t cashier = add_user("cash", "CASHIER");
  const int64_t id = record("2026-03-01", 1, 2500);
  // The order of the checks shows because a case can fail several at once and must report the
  // first. The first case has a blank reason, an unknown user and an unknown expense, and the
  // reason is what gets reported.
  struct Case {
    Json args;
    const char* error;
  } cases[] = {
      {void_args(999, 999, " \t\u00a0"), "Void reason is required and cannot be empty."},
      {void_args(id, 999, "typo"), "User verification failed."},
      {void_args(id, manager, "typo"), "Permission denied: Only Administrators can void expenses."},
      {void_args(id, dotless, "typo"), "Permission denied: Only Administrators can void expenses."},
      // A non-administrator learns nothing of the expense.
      {void_args(999, cashier, "typo"),
       "Permission denied: Only Administrators can void expenses."},
      {void_args(999, 1, "typo"), "Expense record not found."},
  };
  for (const Case& c : cases) EXPECT_EQ(refuse("void_expense", c.args), c.error) << c.args.dump();
  EXPECT_EQ(scalar("SELECT is_void FROM expenses"), "0");

  // The reason is trimmed before it is stored, and the audit text carries the trimmed form.
  EXPECT_TRUE(call("void_expense", void_args(id, 1, "  duplicate bill \n")).is_null());
  EXPECT_EQ(last_audit(), "VOID_EXPENSE|Expense|" + std::to_string(id) +
                              "|1|Voided expense record #" + std::to_string(id) +
                              ". Reason: duplicate bill");
  const Json row = call("list_expenses", Json::object())[0];
  EXPECT_EQ(row["is_void"], 1);
  EXPECT_EQ(row["voided_by"], 1);
  EXPECT_EQ(row["voided_by_name"], scalar("SELECT name FROM users WHERE id = 1"));
  EXPECT_EQ(row["void_reason"], "duplicate bill");
  // Voiding stamps both columns with one time, later than the creation time.
  EXPECT_EQ(row["voided_at"], row["updated_at"]);
  EXPECT_NE(row["voided_at"], row["created_at"]);

  // A second void must change nothing: the first one's time and reason are compared after both
  // doors have refused.
  const std::string before = scalar("SELECT updated_at FROM expenses");
  EXPECT_EQ(refuse("void_expense", void_args(id, 1, "again")), "Expense record is already voided.");
  EXPECT_EQ(net("void_expense", {{"id", id}, {"voided_by", 1}, {"void_reason", "again"}}).body,
            "Expense record is already voided.");
  EXPECT_EQ(scalar("SELECT updated_at || ' ' || void_reason FROM expenses"),
            before + " duplicate bill");
  // One row for the recording and one for the successful void; none of the refusals was logged
  // here.
  EXPECT_EQ(count("audit_logs"), 2);
  // A role in other letter case is the administrator's (core/roles.h).
  const int64_t second = record("2026-03-02", 1, 100);
  EXPECT_TRUE(call("void_expense", void_args(second, lower, "typo")).is_null());
}

TEST_F(ExpensesTest, VoidOverTheNetworkActsAsTheSignedInAdministrator) {
  const int64_t cashier = add_user("cash", "CASHIER");
  const int64_t admin = add_user("boss", "ADMIN");
  const int64_t id = record("2026-03-01", 1, 2500);
  // The request names the cashier as the voiding user. The stored value further down is the
  // signed-in administrator, so the field in the request does not decide.
  const Json args = {{"id", id}, {"voided_by", cashier}, {"void_reason", "typo"}};
  auto refused = net("void_expense", args, signed_in(cashier, "CASHIER"));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "Access Denied: Only Administrators are allowed to do this");
  EXPECT_TRUE(net_ok("void_expense", args, signed_in(admin, "ADMIN")).is_null());
  EXPECT_EQ(scalar("SELECT voided_by FROM expenses"), std::to_string(admin));
  // The recording user is the session's too.
  net_ok("create_expense",
         {{"expense_date", "2026-03-02"}, {"category_id", 1}, {"amount", 5}, {"created_by", admin}},
         signed_in(cashier, "CASHIER"));
  // The request named the administrator as creator, but the cashier's session is what was stored.
  EXPECT_EQ(scalar("SELECT created_by FROM expenses ORDER BY id DESC LIMIT 1"),
            std::to_string(cashier));
}

// The expenses' amounts together stay within the bound one table may hold,
// which the backup and the restore hold too: an expense that would take them
// past it is refused with a sentence, so the shop stays one it can back up.
TEST_F(ExpensesTest, AnExpenseThatWouldTakeTheTablePastItsSumIsRefused) {
  // 999,999 expenses at the largest amount, one short of the bound.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) INSERT "
      "INTO expenses (expense_date, category_id, amount, payment_method, is_void, created_by, "
      "created_at, updated_at) SELECT '2026-03-01', 3, 1000000000000, 'CASH', i % 2, 1, 't', 't' "
      "FROM n");
  // This is the millionth expense of 1,000,000,000,000, which brings the sum to exactly 10^18.
  // Reaching the bound is allowed; only going past it is refused.
  record("2026-03-01", 3, 1'000'000'000'000);
  EXPECT_EQ(scalar("SELECT total(amount) FROM expenses"), "1.0e+18");
  // Half of the bulk rows are voided. Without them the sum would be only about half the bound, so
  // this refusal also shows that voided expenses count.
  EXPECT_EQ(refuse("create_expense", expense_args("2026-03-01", 3, 1'000'000'000'000)),
            db::table_sum_refusal("expenses"));
  EXPECT_EQ(count("expenses"), 1'000'000);
}

}  // namespace
}  // namespace qs::testing
