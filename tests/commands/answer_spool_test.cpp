// The file a whole list's answer is held in while its reader takes it: the
// program's alone and nameless, counted against the files' budget until it
// goes, and the start's clean-up removes the spools' own names only.
#include "commands/answer_spool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qs::commands {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(AnswerSpoolTest, HoldsTheTextInAFileOfItsOwnWithoutAName) {
  const testing::TempDir dir;
  SpoolBudget budget(1 << 20, 0);
  {
    auto spool = AnswerSpool::open(dir.path(), budget);
    ASSERT_TRUE(spool.ok()) << spool.error().text;
    EXPECT_TRUE((*spool)->take("[1,"));
    EXPECT_TRUE((*spool)->take(""));
    EXPECT_TRUE((*spool)->take("2]"));
    EXPECT_EQ((*spool)->size(), 5u);
    EXPECT_EQ(budget.used(), 5u);
    EXPECT_FALSE((*spool)->failure().has_value());
    std::string text = "value:";
    ASSERT_TRUE((*spool)->append_to(text).ok());
    EXPECT_EQ(text, "value:[1,2]");
    struct stat file {};
    ASSERT_EQ(::fstat((*spool)->descriptor(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(file.st_nlink, 0u);
    EXPECT_TRUE(names_in(dir.path()).empty());
  }
  EXPECT_EQ(budget.used(), 0u);
}

// Beyond the budget a spool refuses the piece that does not fit, keeps the
// sentence, and a new one is refused while the budget is full.
TEST(AnswerSpoolTest, StopsAtTheBudgetWithASentence) {
  const testing::TempDir dir;
  SpoolBudget budget(10, 0);
  auto first = AnswerSpool::open(dir.path(), budget);
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE((*first)->take("123456"));
  EXPECT_FALSE((*first)->take("78901"));
  EXPECT_EQ((*first)->failure(), std::optional<std::string>(kSpoolsFullText));
  EXPECT_FALSE((*first)->take("1"));
  EXPECT_EQ(budget.used(), 6u);
  auto second = AnswerSpool::open(dir.path(), budget);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE((*second)->take("7890"));
  auto third = AnswerSpool::open(dir.path(), budget);
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.error().text, kSpoolsFullText);
  first->reset();
  EXPECT_EQ(budget.used(), 4u);
}

// The disk's floor: a file is not made, and stops growing, while the disk
// would keep less than the budget's free space; the sentence says to free
// some and ask again, and the bytes go back to the budget.
TEST(AnswerSpoolTest, StopsAtTheDisksFloorWithASentence) {
  const testing::TempDir dir;
  const uint64_t floor = uint64_t{256} << 20;
  SpoolBudget budget(uint64_t{1} << 30, floor);
  std::atomic<uint64_t> room = floor - 1;
  budget.set_free_space_reader([&](int) { return std::optional<uint64_t>(room.load()); });
  auto refused = AnswerSpool::open(dir.path(), budget);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, kSpoolDiskFullText);
  EXPECT_EQ(budget.used(), 0u);

  room = floor + (uint64_t{64} << 20);
  auto spool = AnswerSpool::open(dir.path(), budget);
  ASSERT_TRUE(spool.ok()) << spool.error().text;
  const std::string piece(1 << 20, 'x');
  EXPECT_TRUE((*spool)->take(piece));
  room = floor;  // another program filled the disk meanwhile
  bool taken = true;
  for (int i = 0; i < 64 && taken; ++i) taken = (*spool)->take(piece);
  EXPECT_FALSE(taken);
  EXPECT_EQ((*spool)->failure(), std::optional<std::string>(kSpoolDiskFullText));
  spool->reset();
  EXPECT_EQ(budget.used(), 0u);
  // The disk unread: the files go on under the budget alone.
  budget.set_free_space_reader([](int) { return std::optional<uint64_t>(); });
  EXPECT_TRUE(AnswerSpool::open(dir.path(), budget).ok());
}

// The LAN files' limit keeps them within what the system holds in memory
// before it writes pages to the disk: half of that room, within the least
// and the most, and the most where the room cannot be read.
TEST(AnswerSpoolTest, TheLansLimitIsHalfWhatTheSystemKeepsUnwritten) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  const std::string meminfo = "MemTotal:       24000000 kB\nMemAvailable:   20480000 kB\n";
  struct Case {
    const char* name;
    std::string meminfo;
    const char* bytes;
    const char* ratio;
    std::optional<uint64_t> room;
    uint64_t limit;
  };
  const Case kCases[] = {
      {"ratio of the memory available", meminfo, "0\n", "10\n", 2097152000, 1048576000},
      {"bytes set win over the ratio", meminfo, "1073741824\n", "10\n", 1024 * kMiB,
       kSpoolLeastLimit},
      {"a small machine keeps the least", "MemAvailable: 2000000 kB\n", "0", "10", 204800000,
       kSpoolLeastLimit},
      {"a large machine keeps the most", "MemAvailable: 200000000 kB\n", "0", "40", 81920000000,
       kSpoolDiskLimit},
      {"no memory line", "MemTotal: 24000000 kB\n", "0", "10", std::nullopt, kSpoolDiskLimit},
      {"unreadable files", "", "", "", std::nullopt, kSpoolDiskLimit},
      {"a ratio beyond a hundred", meminfo, "0", "250", std::nullopt, kSpoolDiskLimit},
      {"a memory figure beyond reason", "MemAvailable: 99999999999999999999 kB\n", "0", "10",
       std::nullopt, kSpoolDiskLimit},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<uint64_t> room = unwritten_room(c.meminfo, c.bytes, c.ratio);
    EXPECT_EQ(room, c.room);
    EXPECT_EQ(lan_spool_limit(room), c.limit);
  }
  // The running system's budget is one of those.
  const uint64_t running = answer_spool_budget().limit();
  EXPECT_GE(running, kSpoolLeastLimit);
  EXPECT_LE(running, kSpoolDiskLimit);
}

TEST(AnswerSpoolTest, ASpoolIsMadeInItsDatabasesFolder) {
  EXPECT_EQ(spool_folder("/data/shop/database/laundry.db"), fs::path("/data/shop/database"));
}

// Only regular files whose name has exactly the spools' form go.
TEST(AnswerSpoolTest, TheCleanUpRemovesOnlyTheSpoolsOwnNames) {
  const testing::TempDir dir;
  const fs::path folder = dir.path();
  const std::vector<std::string> kept = {
      "laundry.db",
      ".qs-answer-0123456789abcdef.tmp.keep",
      ".qs-answer-0123456789ABCDEF.tmp",
      ".qs-answer-0123456789abcde.tmp",
      "qs-answer-0123456789abcdef.tmp",
      ".qs-answer-0123456789abcdeg.tmp",
  };
  for (const std::string& name : kept) std::ofstream(folder / name) << "x";
  std::ofstream(folder / ".qs-answer-00000000000000ff.tmp") << "x";
  fs::create_directory(folder / ".qs-answer-0000000000000001.tmp");
  fs::create_symlink(folder / "laundry.db", folder / ".qs-answer-0000000000000002.tmp");
  remove_leftover_spools(folder);
  std::vector<std::string> left = names_in(folder);
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.push_back(".qs-answer-0000000000000001.tmp");
  expected.push_back(".qs-answer-0000000000000002.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(fs::exists(folder / "laundry.db"));
}

}  // namespace
}  // namespace qs::commands
