// The tests' own folders: made fresh, removed afterwards, and never quietly
// replaced by another place when they cannot be made.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, MakesAFolderAndRemovesItAfterwards) {
  fs::path root;
  {
    TempDir dir;
    ASSERT_TRUE(dir.path().is_absolute()) << dir.path();
    ASSERT_TRUE(fs::is_directory(dir.path()));
    root = dir.path().parent_path();
  }
  EXPECT_FALSE(fs::exists(root));
}

// Where the folder cannot be made, the test stops with the reason instead
// of working in a folder that is not its own.
TEST(TempDirTest, AFolderThatCannotBeMadeStopsTheTest) {
  TempDir outer;
  const fs::path missing = outer.path() / "missing";
  try {
    TempDir inner(missing);
    ADD_FAILURE() << "made " << inner.path();
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.path1(), missing / "qs-test-XXXXXX");
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
  }
}

}  // namespace
}  // namespace qs::testing
