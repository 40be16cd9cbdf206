// Generated CSV files, full of stray, unclosed and misplaced quotes, read by
// the customer import and by a strict RFC 4180 reader (Python's csv module
// with strict=True, going on at the next line after an error): every
// customer the import creates or changes is a record that reader reads
// from the file the same way, so no text inside a quoted cell becomes or
// changes a customer.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/csv_reader.h"
#include "customers/customer_import.h"
#include "orders/orders_fixture.h"

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeed = 20261216;
constexpr int kFiles = 400;

// The customers present before each file: mobiles 0..4 of the pool.
constexpr int kExisting = 5;
constexpr std::array<const char*, 5> kNames = {"Ann", "Bob", "Eve", "Cy Lo", "Dan"};

std::string pool_mobile(int i) { return "050100000" + std::to_string(i); }

// Reads every file with Python's strict reader and prints one JSON list of
// records per file.
constexpr const char* kStrictReader = R"(import csv, json, sys
out = []
for i in range(int(sys.argv[2])):
    with open("%s/f%d.csv" % (sys.argv[1], i), newline="", encoding="utf-8") as f:
        reader = csv.reader(f, strict=True)
        records = []
        while True:
            try:
                records.append(next(reader))
            except StopIteration:
                break
            except csv.Error:
                continue
        out.append(records)
json.dump(out, sys.stdout)
)";

class CsvFileMaker {
 public:
  explicit CsvFileMaker(uint32_t seed) : rng_(seed) {}

  std::string file() {
    std::string text = "Name,Mobile,Address" + line_end();
    const int records = pick(1, 7);
    for (int r = 0; r < records; ++r) {
      if (pick(0, 9) == 0) text += line_end();  // a blank line
      const int cells = pick(0, 5) == 0 ? pick(1, 5) : 3;
      for (int c = 0; c < cells; ++c) {
        if (c > 0) text += ',';
        text += cell(c);
      }
      text += line_end();
    }
    // Now and then one more quote anywhere after the header.
    if (pick(0, 2) == 0) {
      const auto header_end = text.find_first_of("\r\n") + 1;
      text.insert(static_cast<std::size_t>(
                      pick(static_cast<int>(header_end), static_cast<int>(text.size()))),
                  "\"");
    }
    if (pick(0, 4) == 0) text.pop_back();  // no line end after the last record
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string line_end() {
    static constexpr std::array<const char*, 3> kEnds = {"\n", "\r\n", "\r"};
    return kEnds[static_cast<std::size_t>(pick(0, 2))];
  }

  // A plain value for column `column`: a name, a mobile of the pool or an
  // address.
  std::string plain(int column) {
    if (column == 1) return pool_mobile(pick(0, 9));
    if (column == 0) return kNames[static_cast<std::size_t>(pick(0, 4))];
    return pick(0, 1) == 0 ? "Street " + std::to_string(pick(1, 9)) : "Flat 2";
  }

  // Text that looks like records of its own, with a mobile of the pool.
  std::string records_inside() {
    return plain(0) + "," + plain(1) + line_end() + plain(0) + "," + plain(1);
  }

  std::string cell(int column) {
    switch (pick(0, 12)) {
      case 0:
        return "\"" + plain(column) + "\"";
      case 1:
        return "\"" + records_inside() + "\"";
      case 2:
        return "\"" + plain(column) + "\"\"x\"\"" + "\"";
      case 3:  // a quote inside an unquoted cell
        return plain(column) + "\"";
      case 4:  // a quote that opens and does not close here
        return "\"" + plain(column);
      case 5:  // text after the closing quote
        return "\"" + plain(column) + "\"" + plain(column);
      case 6:
        return " \"" + plain(column) + "\"";
      case 7:
        return "\"" + records_inside();
      case 8:
        return "";
      case 9:
        return "  " + plain(column) + " ";
      default:
        return plain(column);
    }
  }

  std::mt19937 rng_;
};

std::string trimmed(std::string s) {
  const char* space = " \t\n\r\v\f";
  s.erase(0, s.find_first_not_of(space));
  s.erase(s.find_last_not_of(space) + 1);
  return s;
}

// A customer as the comparison sees it: name, mobile, address ("" for none).
using Row = std::array<std::string, 3>;

class CsvDifferentialTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    // Hundreds of imports: none needs to survive a power cut.
    ASSERT_TRUE(db::execute_sql(conn_, "PRAGMA synchronous = OFF").ok());
  }

  // The shop's own customers (the walk-in one aside), by mobile.
  std::map<std::string, Row> customers() {
    auto stmt = db::Statement::prepare(
        conn_, "SELECT name, mobile, IFNULL(address, '') FROM customers WHERE is_system = 0");
    std::map<std::string, Row> out;
    while (stmt.ok() && stmt->step().value()) {
      Row row{stmt->get_text(0).value(), stmt->get_text(1).value(), stmt->get_text(2).value()};
      out[row[1]] = row;
    }
    return out;
  }

  void start_with_existing_customers() {
    std::string reset = "BEGIN; DELETE FROM customers WHERE is_system = 0;";
    for (int i = 0; i < kExisting; ++i) {
      reset +=
          "INSERT INTO customers (customer_code, name, mobile, address, created_at, "
          "updated_at) VALUES ('OLD-" +
          std::to_string(i) + "', 'Old " + std::to_string(i) + "', '" + pool_mobile(i) +
          "', 'Old street', 't', 't');";
    }
    ASSERT_EQ(sqlite3_exec(conn_.handle(), (reset + "COMMIT;").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
  }

  // One import in the command runner's unit of work.
  ImportSummary import(const std::string& text) {
    auto unit = db::Transaction::begin(conn_, db::Transaction::Mode::kImmediate);
    EXPECT_TRUE(unit.ok()) << unit.error().text;
    if (!unit.ok()) return ImportSummary{};
    auto summary = customers::import_customers_csv(conn_, text, 1);
    EXPECT_TRUE(summary.ok()) << summary.error().text;
    const Status committed = unit->commit();
    EXPECT_TRUE(committed.ok()) << committed.error().text;
    return summary.ok() ? *summary : ImportSummary{};
  }

  db::Connection conn_ = open();
};

TEST_F(CsvDifferentialTest, EveryCustomerMadeOrChangedIsARecordOfTheStrictReader) {
  CsvFileMaker maker(kSeed);
  std::vector<std::string> files;
  const fs::path files_folder = dir_.path() / "csv";
  fs::create_directories(files_folder);
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(maker.file());
    std::ofstream(files_folder / ("f" + std::to_string(i) + ".csv"), std::ios::binary)
        << files.back();
  }
  const fs::path script = dir_.path() / "strict_reader.py";
  std::ofstream(script) << kStrictReader;
  const fs::path read = dir_.path() / "strict_records.json";
  const std::string command = "python3 '" + script.string() + "' '" + files_folder.string() + "' " +
                              std::to_string(kFiles) + " > '" + read.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "python3 must run for this test: " << command;
  const auto strict = nlohmann::json::parse(std::ifstream(read));
  ASSERT_EQ(strict.size(), static_cast<std::size_t>(kFiles));

  int created = 0;
  int changed = 0;
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE("file " + std::to_string(i) + ":\n" + files[static_cast<std::size_t>(i)]);
    std::set<Row> records;
    for (const auto& record : strict[static_cast<std::size_t>(i)]) {
      auto field = [&](std::size_t n) {
        return n < record.size() ? trimmed(record[n].get<std::string>()) : std::string();
      };
      records.insert({field(0), field(1), field(2)});
    }
    start_with_existing_customers();
    const auto before = customers();
    (void)import(files[static_cast<std::size_t>(i)]);
    const auto after = customers();
    for (const auto& [mobile, row] : before) EXPECT_TRUE(after.contains(mobile)) << mobile;
    for (const auto& [mobile, row] : after) {
      const auto old = before.find(mobile);
      if (old != before.end() && old->second == row) continue;
      (old == before.end() ? created : changed)++;
      EXPECT_TRUE(records.contains(row)) << row[0] << "|" << row[1] << "|" << row[2];
    }
  }
  // The files exercise both kinds of write.
  EXPECT_GT(created, kFiles / 8);
  EXPECT_GT(changed, kFiles / 8);
}

// A quote that opens in the middle of a cell, or opens a cell and closes
// at the start of a later line, makes no customer of the text around it.
TEST_F(CsvDifferentialTest, QuotesThatOpenMidCellOrCloseLinesLaterMakeNoCustomer) {
  const std::string unread = "Error \u2014 Failed to read record: ";
  const struct {
    std::string text;
    std::vector<std::string> errors;
  } cases[] = {
      {"Name,Mobile,Address\n\"Ann,0501111111,\"Street\nBob,0502222222\"\n",
       {"Row 2: " + unread + std::string(kTextAfterQuoteText),
        "Row 3: " + unread + std::string(kQuoteInsideText)}},
      {"Name,Mobile\n\"Ann,0501111111\n\"Bob\rEve\",0502222222",
       {"Row 2: " + unread + std::string(kTextAfterQuoteText),
        "Row 3: " + unread + std::string(kQuoteInsideText)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    start_with_existing_customers();
    const auto before = customers();
    const ImportSummary summary = import(c.text);
    EXPECT_EQ(summary.error_details, c.errors);
    EXPECT_EQ(summary.success_count, 0);
    EXPECT_EQ(customers(), before);
  }
}

}  // namespace
}  // namespace qs::testing
