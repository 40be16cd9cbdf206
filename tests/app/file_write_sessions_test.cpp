// A file the page writes in pieces (shell/file_write_sessions.h), through
// the page's commands: the pieces make the file, which is replaced only at
// the finish; a cancel, a failed write or the page going away leave it as it
// was and remove the temporary; a write belongs to whoever opened it.
#include "shell/file_write_sessions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/durable_file.h"
#include "support/doors.h"
#include "support/temp_dir.h"

namespace qs::testing {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in `folder`.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The real steps, but every write fails as a full disk would.
class FullDisk : public FileSteps {
 public:
  int write(int, std::string_view) override { return ENOSPC; }
};

class FileWriteSessionsTest : public ::testing::Test {
 protected:
  void TearDown() override { shell::file_write_sessions().abort_all(); }

  std::string begin(const fs::path& file) {
    return page_.call("begin_file_write", {{"path", file.string()}}).get<std::string>();
  }
  DoorAnswer append(const std::string& session, const std::string& text) {
    return page_.invoke("append_file_piece", {{"session", session}, {"text", text}});
  }

  const Doors page_;
  TempDir dir_;
};

}  // namespace

// Pieces written in order make the file, byte for byte; until the finish
// the file holds what it held, and nothing but it stands in its folder
// afterwards.
TEST_F(FileWriteSessionsTest, PiecesMakeTheFileAtTheFinish) {
  const fs::path file = dir_.path() / "export.csv";
  std::ofstream(file) << "old";
  const std::string session = begin(file);
  EXPECT_EQ(session.size(), 32u);
  const std::string pieces[] = {"\"Order #\",\"Name\"", "\r\n\"ORD-1\",\"'=SUM(1)\"",
                                "\r\n\"ORD-2\",\"caf\xC3\xA9 \"\"x\"\"\""};
  std::string whole;
  for (const std::string& piece : pieces) {
    EXPECT_TRUE(append(session, piece).ok());
    whole += piece;
  }
  EXPECT_EQ(slurp(file), "old");
  EXPECT_TRUE(page_.call("finish_file_write", {{"session", session}}).is_null());
  EXPECT_EQ(slurp(file), whole);
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"export.csv"});
  EXPECT_EQ(shell::file_write_sessions().open_writes(), 0u);
  // A finished write takes no more.
  EXPECT_EQ(append(session, "more").body, shell::kUnknownWriteText);
}

// A cancel, a failed write, a piece beyond the bound and the page going
// away each end the write: the file stays as it was, and its temporary is
// gone.
TEST_F(FileWriteSessionsTest, AWriteThatEndsUnfinishedLeavesTheFileAsItWas) {
  const fs::path file = dir_.path() / "kept.csv";
  std::ofstream(file) << "kept";
  const auto unchanged = [&] {
    EXPECT_EQ(slurp(file), "kept");
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kept.csv"});
  };
  std::string session = begin(file);
  ASSERT_TRUE(append(session, "part").ok());
  EXPECT_TRUE(page_.call("abort_file_write", {{"session", session}}).is_null());
  unchanged();

  {
    // The steps are swapped only while no write runs: the write begins and
    // ends under them.
    FullDisk full;
    ScopedFileSteps use(full);
    session = begin(file);
    EXPECT_EQ(append(session, "part").body, "No space left on device (os error 28)");
  }
  unchanged();
  EXPECT_EQ(page_.invoke("finish_file_write", {{"session", session}}).body,
            shell::kUnknownWriteText);

  session = begin(file);
  const std::string too_long(shell::kMaxWritePieceBytes + 1, 'x');
  EXPECT_FALSE(append(session, too_long).ok());
  unchanged();
  EXPECT_EQ(append(session, "part").body, shell::kUnknownWriteText);

  session = begin(file);
  ASSERT_TRUE(append(session, "part").ok());
  shell::file_write_sessions().abort_all();
  unchanged();
  EXPECT_EQ(append(session, "more").body, shell::kUnknownWriteText);
}

// A write is reached only by the id its opener was told: another id, or a
// second write opened on the same file (by any path to it), cannot write
// it; a write of another file goes on beside it. The live database is
// refused as for every file write, and the network serves none of these.
TEST_F(FileWriteSessionsTest, AWriteBelongsToItsOpener) {
  const fs::path file = dir_.path() / "a.csv";
  const std::string first = begin(file);
  EXPECT_EQ(page_.refuse("begin_file_write", {{"path", file.string()}}),
            shell::kFileBeingWrittenText);
  fs::create_directory_symlink(dir_.path(), dir_.path() / "via");
  EXPECT_EQ(page_.refuse("begin_file_write", {{"path", (dir_.path() / "via" / "a.csv").string()}}),
            shell::kFileBeingWrittenText);
  const std::string second = begin(dir_.path() / "b.csv");
  EXPECT_NE(first, second);
  EXPECT_EQ(append(std::string(32, '0'), "x").body, shell::kUnknownWriteText);
  ASSERT_TRUE(append(first, "first").ok());
  ASSERT_TRUE(append(second, "second").ok());
  EXPECT_TRUE(page_.call("finish_file_write", {{"session", second}}).is_null());
  EXPECT_TRUE(page_.call("finish_file_write", {{"session", first}}).is_null());
  EXPECT_EQ(slurp(file), "first");
  EXPECT_EQ(slurp(dir_.path() / "b.csv"), "second");

  const fs::path shop = dir_.path() / "shop.db";
  std::ofstream(shop) << "db";
  const Doors with_shop(shop.string());
  EXPECT_FALSE(with_shop.invoke("begin_file_write", {{"path", shop.string()}}).ok());
  EXPECT_EQ(slurp(shop), "db");
  for (const char* local :
       {"begin_file_write", "append_file_piece", "finish_file_write", "abort_file_write"}) {
    EXPECT_EQ(page_.net(local, {{"path", file.string()}}).status, 400) << local;
  }
}

}  // namespace qs::testing
