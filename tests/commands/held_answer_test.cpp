// A whole list's text held in memory up to its door's share and in a file
// of its own past it: every byte kept in order either way, the file counted
// against the files' budget, and a file the budget cannot take refused with
// its sentence.
#include "commands/held_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace qs::commands {
namespace {

TEST(HeldAnswerTest, HoldsItsShareInMemoryAndThePastInAFile) {
  const testing::TempDir dir;
  SpoolBudget budget(1 << 20);
  HeldAnswer text(dir.path(), 8, budget);
  EXPECT_TRUE(text.take("[1,2,"));
  EXPECT_TRUE(text.take("3]"));
  EXPECT_EQ(text.spool(), nullptr);
  EXPECT_EQ(text.held(), "[1,2,3]");
  EXPECT_EQ(budget.used(), 0u);

  EXPECT_TRUE(text.take(",[4]"));
  ASSERT_NE(text.spool(), nullptr);
  EXPECT_TRUE(text.held().empty());
  EXPECT_EQ(budget.used(), 11u);
  std::string whole;
  ASSERT_TRUE(text.spool()->append_to(whole).ok());
  EXPECT_EQ(whole, "[1,2,3],[4]");
  EXPECT_FALSE(text.failure().has_value());
}

TEST(HeldAnswerTest, AFileTheBudgetCannotTakeIsRefusedWithItsSentence) {
  const testing::TempDir dir;
  for (const uint64_t room : {0, 4}) {
    SCOPED_TRACE(room);
    SpoolBudget budget(room);
    HeldAnswer text(dir.path(), 2, budget);
    EXPECT_TRUE(text.take("[]"));
    EXPECT_FALSE(text.take("[1,2,3]"));
    EXPECT_EQ(text.failure(), std::optional<std::string>(kSpoolsFullText));
    EXPECT_FALSE(text.take("x"));
  }
}

}  // namespace
}  // namespace qs::commands
