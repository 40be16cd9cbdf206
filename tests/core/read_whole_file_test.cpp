// A whole file read through the one descriptor it is opened with: what is
// read is what that file holds to its end, whatever size was looked up, a
// file past its caller's limit is refused with a sentence, and anything but
// a regular file fails at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/durable_file.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

TEST(ReadWholeFileTest, ReadsWhatTheOpenedFileHoldsOrSaysWhyNot) {
  const testing::TempDir dir;
  std::ofstream(dir.path() / "three") << "abc";
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // The system gives this file a size of 0 and then its text: a file that
  // grows after its size was taken is read the same way.
  const Result<std::string> grown = read_whole_file("/proc/self/status");
  ASSERT_TRUE(grown.ok()) << grown.error().text;
  EXPECT_TRUE(grown->starts_with("Name:")) << *grown;

  const Result<std::string> three = read_whole_file(dir.path() / "three");
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(*three, "abc");
  const struct {
    const char* name;
    const char* text;
  } failing[] = {
      {"missing", "No such file or directory"},
      {".", "Is a directory"},
      // A FIFO without a writer would block the reader for good.
      {"fifo", "Not a regular file"},
  };
  for (const auto& f : failing) {
    SCOPED_TRACE(f.name);
    const Result<std::string> read = read_whole_file(dir.path() / f.name);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text, f.text);
  }
}

// The one open decides: what it finds missing or refuses, and what it opens
// is what is read, whatever the name stands for afterwards.
TEST(ReadWholeFileTest, WhatIsOpenedOnceIsWhatIsRead) {
  const testing::TempDir dir;
  std::ofstream(dir.path() / "chosen") << "checked";
  std::ofstream(dir.path() / "other") << "planted after the check";
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* text;  // none: nothing stands there
  } unopened[] = {
      {"missing", nullptr},
      {"chosen/inside", nullptr},  // a part on the way is no folder
      {".", "Is a directory"},
      {"fifo", "Not a regular file"},
  };
  for (const auto& u : unopened) {
    SCOPED_TRACE(u.name);
    const auto opened = open_regular_file(dir.path() / u.name);
    if (u.text == nullptr) {
      ASSERT_TRUE(opened.ok()) << opened.error().text;
      EXPECT_FALSE(opened->has_value());
    } else {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().text, u.text);
    }
  }

  auto opened = open_regular_file(dir.path() / "chosen");
  ASSERT_TRUE(opened.ok() && opened->has_value());
  EXPECT_EQ((*opened)->size, 7u);
  // The name is given to another file between the open and the read.
  fs::rename(dir.path() / "other", dir.path() / "chosen");
  const Result<std::string> read = read_whole_file(**opened);
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(*read, "checked");
}

// The limit holds for the bytes read: a file stated larger is refused
// before anything is read, and one that holds more than it was stated
// (growing meanwhile) is refused once it passes the limit.
TEST(ReadWholeFileTest, AFileBeyondItsCallersLimitIsRefused) {
  const testing::TempDir dir;
  std::ofstream(dir.path() / "three") << "abc";
  const fs::path sparse = dir.path() / "sparse";
  { std::ofstream(sparse).put('\0'); }
  fs::resize_file(sparse, uint64_t{5} << 30);  // nothing is written
  const struct {
    fs::path path;
    uint64_t most;
    bool read;
  } cases[] = {
      {dir.path() / "three", 3, true},  {dir.path() / "three", 2, false},
      {dir.path() / "three", 0, false}, {sparse, uint64_t{1} << 20, false},
      {"/proc/self/status", 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string() + " " + std::to_string(c.most));
    const Result<std::string> read = read_whole_file(c.path, c.most);
    EXPECT_EQ(read.ok(), c.read);
    if (!read.ok()) {
      EXPECT_EQ(read.error().text, kFileTooLargeText);
    }
  }
}

}  // namespace
}  // namespace qs
