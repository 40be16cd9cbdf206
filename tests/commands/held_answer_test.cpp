// A whole list's text held in memory up to its door's share and in a file
// of its own past it: every byte kept in order either way, the file counted
// against the files' budget, and a file the budget cannot take refused with
// its sentence.
#include "commands/held_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/temp_dir.h"

namespace qs::commands {
namespace {

TEST(HeldAnswerTest, HoldsItsShareInMemoryInsideItsFrameAndThePastInAFile) {
  const testing::TempDir dir;
  SpoolBudget budget(1 << 20, 0);
  {
    HeldAnswer text(dir.path(), 8, {"{\"v\":", "}"}, budget);
    EXPECT_TRUE(text.take("[1,2,"));
    EXPECT_TRUE(text.take("3]"));
    EXPECT_EQ(text.spool(), nullptr);
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(text.take_held(), "{\"v\":[1,2,3]}");
  }
  // Past its share the text goes to its file, without the frame.
  HeldAnswer text(dir.path(), 8, {"{\"v\":", "}"}, budget);
  EXPECT_TRUE(text.take("[1,2,"));
  EXPECT_TRUE(text.take("3]"));
  EXPECT_TRUE(text.take(",[4]"));
  ASSERT_NE(text.spool(), nullptr);
  EXPECT_EQ(budget.used(), 11u);
  std::string whole;
  ASSERT_TRUE(text.spool()->append_to(whole).ok());
  EXPECT_EQ(whole, "[1,2,3],[4]");
  EXPECT_FALSE(text.failure().has_value());
}

// A share of several pieces is held whole in memory, however the pieces
// fall, and a text one byte longer goes to its file whole.
TEST(HeldAnswerTest, AShareOfManyPiecesIsHeldWholeAndTheByteBeyondMovesIt) {
  const testing::TempDir dir;
  SpoolBudget budget(1 << 20, 0);
  constexpr std::size_t kShare = 3 * JsonWriter::kPiece + 5;
  std::string all;
  for (std::size_t i = 0; all.size() < kShare + 1; ++i) all += static_cast<char>('a' + i % 26);
  for (const std::size_t length : {kShare, kShare + 1}) {
    SCOPED_TRACE(length);
    HeldAnswer text(dir.path(), kShare, {"<", ">"}, budget);
    for (std::size_t at = 0; at < length; at += 1000) {
      ASSERT_TRUE(
          text.take(std::string_view(all).substr(at, std::min<std::size_t>(1000, length - at))));
    }
    if (length == kShare) {
      ASSERT_EQ(text.spool(), nullptr);
      EXPECT_TRUE(text.take_held() == "<" + all.substr(0, length) + ">");
    } else {
      ASSERT_NE(text.spool(), nullptr);
      std::string whole;
      ASSERT_TRUE(text.spool()->append_to(whole).ok());
      EXPECT_TRUE(whole == all.substr(0, length));
    }
  }
}

TEST(HeldAnswerTest, AFileTheBudgetCannotTakeIsRefusedWithItsSentence) {
  const testing::TempDir dir;
  for (const uint64_t room : {0, 4}) {
    SCOPED_TRACE(room);
    SpoolBudget budget(room, 0);
    HeldAnswer text(dir.path(), 2, {}, budget);
    EXPECT_TRUE(text.take("[]"));
    EXPECT_FALSE(text.take("[1,2,3]"));
    EXPECT_EQ(text.failure(), std::optional<std::string>(kSpoolsFullText));
    EXPECT_FALSE(text.take("x"));
  }
}

}  // namespace
}  // namespace qs::commands
