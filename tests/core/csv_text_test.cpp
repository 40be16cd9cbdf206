// The program's CSV text against the page's own (ui/tests/unit/
// exportCsv.test.ts holds the page to the same cases).
#include "core/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qs {
namespace {

TEST(CsvTextTest, CellsAreGuardedAsThePageGuardsThem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=SUM(A1)", "'=SUM(A1)"},
      {"@cmd", "'@cmd"},
      {"+cmd|x", "'+cmd|x"},
      {"-2+3", "'-2+3"},
      {"\tx", "'\tx"},
      {"\rx", "'\rx"},
      {"-12.50", "-12.50"},
      {"+971 50 123 4567", "+971 50 123 4567"},
      {"+1 (555) 010-0100", "+1 (555) 010-0100"},
      {"plain", "plain"},
      {"", ""},
      // The page's number and phone patterns, to their edges.
      {"-1.", "-1."},
      {"-.5", "-.5"},
      {"-.", "'-."},
      {"+1e5", "+1e5"},
      {"-1E-5", "-1E-5"},
      {"-1e", "'-1e"},
      {"+", "'+"},
      {"+\u00a0971\u3000", "+\u00a0971\u3000"},
      {"+971\u200b", "'+971\u200b"},
      {"+٩٧١", "'+٩٧١"},
      {"-محمد", "'-محمد"},
      {"محمد", "محمد"},
  };
  for (const auto& [cell, expected] : cases) EXPECT_EQ(csv_cell_text(cell), expected) << cell;
}

TEST(CsvTextTest, LinesAreQuotedAndJoinedByCrLfWithNoneAfterTheLast) {
  std::string csv;
  append_csv_line(csv, {"Name", "Note", "X", "N"});
  append_csv_line(csv, {"Ali, Jr", "say \"hi\"", "", "=1\"2"});
  EXPECT_EQ(csv,
            "\"Name\",\"Note\",\"X\",\"N\"\r\n\"Ali, Jr\",\"say \"\"hi\"\"\",\"\",\"'=1\"\"2\"");
}

// Lines handed on in pieces join to the text of the same lines made whole,
// each piece handed on once it holds its size, the rest by finish; a
// failing take ends the export with its text.
TEST(CsvTextTest, PiecesJoinToTheWholeTextAndStayNearTheirSize) {
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < 40; ++i) lines.push_back({"row " + std::to_string(i), "=x", "a\"b"});
  std::string whole;
  for (const auto& cells : lines) append_csv_line(whole, cells);
  for (const size_t piece_bytes : {size_t{1}, size_t{25}, size_t{64}, whole.size() + 1}) {
    SCOPED_TRACE(piece_bytes);
    std::vector<std::string> pieces;
    CsvPieces csv(
        [&](std::string_view piece) {
          pieces.emplace_back(piece);
          return Status::Ok();
        },
        piece_bytes);
    for (const auto& cells : lines) {
      ASSERT_TRUE(csv.line(cells).ok());
    }
    ASSERT_TRUE(csv.finish().ok());
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i + 1 < pieces.size()) {
        EXPECT_GE(pieces[i].size(), piece_bytes);
      }
      EXPECT_LT(pieces[i].size(), piece_bytes + 40);
      joined += pieces[i];
    }
    EXPECT_EQ(joined, whole);
  }
  CsvPieces refused([](std::string_view) -> Status { return Error{"Disk full"}; }, 8);
  const Status status = refused.line({"more than eight bytes"});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "Disk full");
}

TEST(CsvTextTest, AmountsHaveTwoDecimalsAsThePageWritesThem) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0.00"},         {5, "0.05"},       {-5, "-0.05"}, {1005, "10.05"},
      {123456, "1234.56"}, {-1250, "-12.50"}, {100, "1.00"}};
  for (const auto& [cents, text] : cases) EXPECT_EQ(cents_decimal_text(cents), text) << cents;
}

}  // namespace
}  // namespace qs
