// A client terminal's CSV exports: the server answers each export's text,
// written as its rows are read as a whole list is, and the text is the file
// the server's own window writes from the same rows, byte for byte. The
// server never writes, or looks at, a path a client names.
#include <filesystem>
#include <string>
#include <vector>

#include "commands/door.h"
#include "lan_fixture.h"
#include "support/page_csv.h"
#include "support/temp_dir.h"
#include "whole_lists.h"

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

// An export as the window's page asks it (a file written at `path`) and as
// a client terminal asks it (its text), under the same filters.
struct CsvExport {
  std::string page_cmd;
  Json page_args;  // without the path
  std::string network_cmd;
  Json network_args;
};

const std::vector<CsvExport>& exports() {
  static const std::vector<CsvExport> kExports = {
      {"export_payments_csv", Json::object(), "export_payments_csv_text", Json::object()},
      {"export_payments_csv",
       {{"startDate", "2025-01-02"}, {"endDate", "2025-03-01"}, {"search", "BIG-1001"}},
       "export_payments_csv_text",
       {{"start_date", "2025-01-02"}, {"end_date", "2025-03-01"}, {"search", "BIG-1001"}}},
      {"export_outstanding_csv", Json::object(), "export_outstanding_csv_text", Json::object()},
      {"export_outstanding_csv",
       {{"search", "BIG-12"}},
       "export_outstanding_csv_text",
       {{"search", "BIG-12"}}},
      {"export_report_csv",
       {{"report", "expense"}},
       "export_report_csv_text",
       {{"report", "expense"}}},
      {"export_report_csv",
       {{"report", "orders"}, {"startDate", "2025-01-01"}, {"endDate", "2025-06-30"}},
       "export_report_csv_text",
       {{"report", "orders"}, {"start_date", "2025-01-01"}, {"end_date", "2025-06-30"}}},
      {"export_report_csv",
       {{"report", "customer_statement"}, {"customerId", kStatementCustomer}},
       "export_report_csv_text",
       {{"report", "customer_statement"}, {"customer_id", kStatementCustomer}}},
      {"export_expenses_csv", Json::object(), "export_expenses_csv_text", Json::object()},
      {"export_expenses_csv",
       {{"startDate", "2025-02-01"}, {"search", "eee"}},
       "export_expenses_csv_text",
       {{"start_date", "2025-02-01"}, {"search", "eee"}}},
      {"export_pricing_csv", Json::object(), "export_pricing_csv_text", Json::object()},
  };
  return kExports;
}

class LanCsvExportsTest : public LanServerTest {
 protected:
  void SetUp() override {
    LanServerTest::SetUp();
    for (const std::string& sql : whole_lists_shop_sql()) exec(sql);
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO items (item_code, name, created_at, updated_at) SELECT 'I-' || i, "
        "'=SUM(\"' || i || '\")', 't', 't' FROM n");
    token_ = sign_in("admin", std::string(kInitialAdminPassword));
  }

  HttpAnswer ask(const CsvExport& e, const std::string& token, const Json& extra = {}) {
    Json args = e.network_args;
    if (extra.is_object()) args.update(extra);
    return call(e.network_cmd, args, token);
  }

  // The file the window's export writes at `file`.
  std::string window_file(const CsvExport& e, const fs::path& file) {
    Json args = e.page_args;
    args["path"] = file.string();
    commands::CallContext context(path());
    const commands::CallAnswer answer = commands::serve_call(
        context, commands::Door::kPage, Json{{"cmd", e.page_cmd}, {"args", args}}.dump());
    EXPECT_EQ(answer.kind, commands::CallAnswer::Kind::kOk) << answer.body;
    return file_text(file);
  }

  std::string token_;
  TempDir out_;
};

}  // namespace

// Each export's answer over the network is the window's file, byte for
// byte, sent as CSV text; a path among the arguments is neither written
// nor looked at.
TEST_F(LanCsvExportsTest, EachExportsAnswerIsTheWindowsFile) {
  const fs::path server_folder = out_.path() / "server-folder";
  fs::create_directories(server_folder);
  int n = 0;
  for (const CsvExport& e : exports()) {
    SCOPED_TRACE(e.network_cmd + " " + e.network_args.dump());
    const std::string file = window_file(e, out_.path() / (std::to_string(++n) + ".csv"));
    ASSERT_GT(file.size(), 1000u);
    const HttpAnswer answer =
        ask(e, token_, {{"path", (server_folder / "x.csv").string()}, {"file_path", "/"}});
    EXPECT_EQ(answer.status, 200) << answer.body.substr(0, 300);
    EXPECT_EQ(answer.header("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_TRUE(answer.body == file) << answer.body.size() << " bytes, the file " << file.size();
    EXPECT_TRUE(fs::is_empty(server_folder));
  }
}

// An export needs what its list needs: a session, and the expense report's
// an administrator's; an export with nothing to list, or that the window's
// own would refuse, is refused with the same words; and the window's page
// cannot ask for the text.
TEST_F(LanCsvExportsTest, AnExportIsRefusedAsItsListIs) {
  add_cashier();
  const std::string cashier = sign_in("casey", "casey-pw");
  const CsvExport& payments = exports().front();
  EXPECT_EQ(ask(payments, "").status, 401);
  EXPECT_EQ(ask(payments, cashier).status, 200);
  const CsvExport expense = {"", {}, "export_report_csv_text", {{"report", "expense"}}};
  const HttpAnswer refused = ask(expense, cashier);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, commands::kAdminOnlyText);
  const CsvExport sales = {"", {}, "export_report_csv_text", {{"report", "orders"}}};
  EXPECT_EQ(ask(sales, cashier).status, 200);
  EXPECT_EQ(ask(payments, token_, {{"payment_method", "BANK"}}).body,
            "No payments available to export.");
  const CsvExport unknown = {"", {}, "export_report_csv_text", {{"report", "profit_loss"}}};
  EXPECT_EQ(ask(unknown, token_).body, "Unknown report: profit_loss");
  commands::CallContext context(path());
  const commands::CallAnswer page = commands::serve_call(
      context, commands::Door::kPage, R"({"cmd":"export_payments_csv_text","args":{}})");
  EXPECT_EQ(page.kind, commands::CallAnswer::Kind::kNotServed);
  EXPECT_EQ(page.body, "Command export_payments_csv_text is served to client terminals only");
}

}  // namespace qs::testing
