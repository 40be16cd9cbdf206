/*
 * Runs the shell's text and binary file functions on real files in temporary folders and compares
 * stored bytes and exact error texts. Input files are made with plain streams, and written files
 * are read back with slurp instead of the read function under test, so a fault in one direction
 * cannot hide one in the other. Refusals are checked twice where it matters: by the error text,
 * and by what is left on disk afterwards.
 */
#include "shell/shell_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace qs::shell {
namespace {

// Binary mode keeps \r\n and other bytes as stored. A file that cannot be opened gives an empty
// string, so tests for empty content also check that the file exists.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShellCommandsTest, VersionIsThePackageVersion) { EXPECT_EQ(get_app_version(), "1.2.0"); }

TEST(ShellCommandsTest, ReadsTextExactlyAsStored) {
  testing::TempDir dir;
  const std::string bom = dir.file("bom.csv");
  // The literal is split after \xAC because a hex escape takes in all hex digits that follow,
  // including the 5. The temporary stream closes at the end of the statement, so the bytes are on
  // disk before the read.
  std::ofstream(bom, std::ios::binary) << "\xEF\xBB\xBFname,price\r\nShirt,\xE2\x82\xAC"
                                          "5\r\n";
  auto text = read_app_text_file(bom, "");
  ASSERT_TRUE(text.ok()) << text.error().text;
  EXPECT_EQ(*text,
            "\xEF\xBB\xBFname,price\r\nShirt,\xE2\x82\xAC"
            "5\r\n");

  std::ofstream(dir.file("empty.txt")).close();
  auto empty = read_app_text_file(dir.file("empty.txt"), "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");
}

TEST(ShellCommandsTest, ReadRefusesInvalidUtf8AndMissingFiles) {
  testing::TempDir dir;
  // In order: a lead byte without its continuation, an overlong form of "/", an encoded surrogate,
  // and a three-byte character cut off after two.
  for (const std::string bytes : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "ok\xE2\x82"}) {
    std::ofstream(dir.file("bad.txt"), std::ios::binary) << bytes;
    auto text = read_app_text_file(dir.file("bad.txt"), "");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().text, "stream did not contain valid UTF-8");
  }
  auto missing = read_app_text_file(dir.file("none.txt"), "");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

// A folder, and a file one byte past the bound, are refused before a byte
// is read; the size is named, rounded up to a tenth of a MiB.
TEST(ShellCommandsTest, ReadRefusesAFolderAndAFileAboveTheBound) {
  testing::TempDir dir;
  auto folder = read_app_text_file(dir.path().string(), "");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().text, kNotRegularFileText);
  const std::string big = dir.file("big.csv");
  std::ofstream(big).close();
  // Sets the length without writing 64 MiB of data. One byte over the bound rounds up to 64.1 in
  // the message.
  std::filesystem::resize_file(big, kMaxReadBytes + 1);
  auto large = read_app_text_file(big, "");
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(large.error().text,
            "This file is 64.1 MiB, more than the 64 MiB that can be read here. Choose a smaller "
            "file.");
}

TEST(ShellCommandsTest, WriteTextReplacesContentWithoutByteOrderMark) {
  testing::TempDir dir;
  const std::string path = dir.file("out.csv");
  // Longer than the new text, so a write that failed to truncate would leave a visible tail.
  std::ofstream(path) << "a much longer old content";
  ASSERT_TRUE(write_app_text_file(path, "Äb", "").ok());
  EXPECT_EQ(slurp(path),
            "\xC3\x84"
            "b");
  ASSERT_TRUE(write_text_file(path, "", "").ok());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(slurp(path), "");

  auto no_folder = write_text_to_path(dir.file("missing/out.csv"), "x", "");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().text, "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(ShellCommandsTest, WriteBinaryDecodesDataUrlsAndPlainBase64) {
  testing::TempDir dir;
  const std::string path = dir.file("a.pdf");
  ASSERT_TRUE(write_binary_file(path, "data:application/pdf;base64,JVBERg==", "").ok());
  EXPECT_EQ(slurp(path), "%PDF");
  ASSERT_TRUE(write_binary_file(path, "JVBERg==", "").ok());
  EXPECT_EQ(slurp(path), "%PDF");
  ASSERT_TRUE(
      write_binary_file(dir.file("empty.bin"), "data:application/octet-stream;base64,", "").ok());
  EXPECT_TRUE(std::filesystem::exists(dir.file("empty.bin")));
  EXPECT_EQ(slurp(dir.file("empty.bin")), "");
  // Only the first comma counts: a later one is part of the data.
  auto second_comma = write_binary_file(dir.file("c.bin"), "x,QQ==,", "");
  // After the first comma the data is "QQ==,": the second comma, code 44, stands at offset 4,
  // counted from the start of the data.
  ASSERT_FALSE(second_comma.ok());
  EXPECT_EQ(second_comma.error().text, "Invalid symbol 44, offset 4.");
}

TEST(ShellCommandsTest, WriteBinaryWritesNothingWhenDecodingFails) {
  testing::TempDir dir;
  const std::string path = dir.file("keep.bin");
  std::ofstream(path) << "old";
  // The newline after "QUJD" has code 10 and offset 4. The old content survives only if the whole
  // text is decoded before the file is opened for writing.
  auto r = write_binary_file(path, "data:image/png;base64,QUJD\nRA==", "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "Invalid symbol 10, offset 4.");
  EXPECT_EQ(slurp(path), "old");
  // "QQ" lacks its "==" padding and is refused, and no empty file may be left behind.
  EXPECT_FALSE(write_binary_file(dir.file("new.bin"), "QQ", "").ok());
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.bin")));
}

}  // namespace
}  // namespace qs::shell
