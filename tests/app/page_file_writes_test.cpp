// The page's file writes along the window's own path: the bridge reads the
// message (app/bridge.h), page_reply makes the reply the page gets.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/bridge.h"
#include "app/page_reply.h"
#include "commands/door.h"
#include "core/base64.h"
#include "core/durable_file.h"
#include "support/temp_dir.h"

namespace qs::app {
namespace {

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` as a JSON string.
std::string json_text(std::string_view text) {
  std::string out = "\"";
  // Quotes and backslashes get a backslash and are then still added by the last branch, while CR
  // and LF are replaced whole by two-character escapes: `a"b` becomes `"a\"b"`. Other control
  // characters pass through as they are, so callers must not hand any over.
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The window's reply to a bridge message calling `cmd` with `args_json`.
std::string window_reply(commands::CallContext& ctx, std::string_view cmd,
                         std::string_view args_json) {
  // `cmd` and `args_json` go into the message unescaped, so `args_json` must already be valid
  // JSON; the callers build it with json_text. The message carries the same key, k1, that the
  // parser is given to expect.
  const std::string message = R"({"key":"k1","op":"invoke","cmd":")" + std::string(cmd) +
                              R"(","args":)" + std::string(args_json) + "}";
  Result<BridgeMessage> read = parse_bridge_message(message, "k1");
  // A message refused while being read never reaches page_reply. It is turned into an error reply
  // here, so the tests see one reply string whichever step refused.
  if (!read.ok()) return reply_error(read.error().text);
  return page_reply(ctx, read->message);
}

// A CSV export above the 8 MiB every other page message may take (a
// 1,000,000-order register's is about 40 MiB).
std::string large_csv() {
  std::string csv = R"("Order #","Customer Name","Amount")";
  // The size is checked before each 36-byte row is added, so the text ends at 9 MiB (9,437,184
  // bytes) or at most 35 bytes above, past the 8,388,608 that bind other messages. The doubled
  // quotes and line breaks also make its JSON form longer than the text itself.
  while (csv.size() < (std::size_t{9} << 20)) {
    csv += "\r\n\"ORD-0001234\",\"Noor \"\"N\"\"\",\"12.50\"";
  }
  return csv;
}

TEST(PageFileWritesTest, AWholeExportAboveTheOtherMessagesBoundIsWrittenInOneCall) {
  testing::TempDir dir;
  commands::CallContext ctx("");
  const std::string csv = large_csv();
  for (const char* cmd : {"write_app_text_file", "write_text_file"}) {
    // Each command writes a file of its own, so the second cannot pass on what the first one left.
    const auto path = dir.path() / (std::string(cmd) + ".csv");
    const std::string args =
        R"({"path":)" + json_text(path.string()) + R"(,"content":)" + json_text(csv) + "}";
    EXPECT_EQ(window_reply(ctx, cmd, args), R"({"ok":true,"value":null})") << cmd;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 9 MiB strings on a mismatch.
    EXPECT_TRUE(slurp(path) == csv) << cmd;
  }
  const auto pdf = dir.path() / "a.pdf";
  const std::string args = R"({"path":)" + json_text(pdf.string()) +
                           R"(,"base64Data":"data:application/pdf;base64,)" + encode_base64(csv) +
                           "\"}";
  EXPECT_EQ(window_reply(ctx, "write_binary_file", args), R"({"ok":true,"value":null})");
  // The decoded bytes alone must be in the file: the `data:application/pdf;base64,` prefix is not
  // part of it.
  EXPECT_TRUE(slurp(pdf) == csv);

  // Any other page message keeps its bound, and the network its own.
  const std::string greet = R"({"name":)" + json_text(csv) + "}";
  const std::string refused = window_reply(ctx, "greet", greet);
  EXPECT_TRUE(refused.starts_with(R"({"ok":false,"error":"The request is too large: )"));
  EXPECT_NE(refused.find("the limit is 8388608 bytes"), std::string::npos);
  const std::string network_message =
      R"({"cmd":"write_text_file","args":{"path":"/x","content":)" + json_text(csv) + "}}";
  EXPECT_EQ(commands::serve_call(ctx, commands::Door::kNetwork, network_message).kind,
            commands::CallAnswer::Kind::kTooLarge);
  // A file of 256 MiB fits in one message, as text or in Base64.
  EXPECT_GE(commands::kMaxPageFileMessageBytes, (std::size_t{256} << 20) / 3 * 4 + 4096);
  // The bound is inclusive: a message of exactly the limit passes and one byte more is refused.
  EXPECT_FALSE(
      commands::refuse_oversized(commands::Door::kPage, commands::kMaxPageFileMessageBytes));
  EXPECT_TRUE(
      commands::refuse_oversized(commands::Door::kPage, commands::kMaxPageFileMessageBytes + 1));
}

// A full disk: every write fails after half its bytes.
class FullDisk : public FileSteps {
 public:
  // Half the bytes really reach the descriptor before the error is returned, so a failed write
  // leaves partial data behind: 8 bytes handed over at once put down 4. The result of the real
  // write is dropped because ENOSPC is reported either way.
  int write(int fd, std::string_view bytes) override {
    (void)FileSteps::write(fd, bytes.substr(0, bytes.size() / 2));
    return ENOSPC;
  }
};

TEST(PageFileWritesTest, AWriteThatFailsTellsThePageWhyAndKeepsTheFileThere) {
  testing::TempDir dir;
  commands::CallContext ctx("");
  const auto kept = dir.path() / "kept.csv";
  std::ofstream(kept) << "old";
  std::filesystem::create_directory(dir.path() / "folder.csv");
  struct Case {
    std::filesystem::path path;
    bool disk_full;
    std::string told;
  };
  const std::vector<Case> cases = {
      {dir.path() / "missing" / "x.csv", false, "No such file or directory (os error 2)"},
      {dir.path() / "folder.csv", false, "Is a directory (os error 21)"},
      {kept, true, "No space left on device (os error 28)"},
  };
  for (const Case& c : cases) {
    FullDisk full;
    // Filled only for the disk-full case, so the other two fail on the real file system. It is
    // declared after `full` and so destroyed before it, which keeps the replaced steps from
    // outlasting the object they use.
    std::optional<ScopedFileSteps> steps;
    if (c.disk_full) steps.emplace(full);
    for (const char* cmd : {"write_app_text_file", "write_text_file"}) {
      const std::string args =
          R"({"path":)" + json_text(c.path.string()) + R"(,"content":"a,b\r\n1,2"})";
      EXPECT_EQ(window_reply(ctx, cmd, args), reply_error(c.told)) << cmd << " " << c.path;
    }
    const std::string args =
        R"({"path":)" + json_text(c.path.string()) + R"(,"base64Data":"QUJD"})";
    EXPECT_EQ(window_reply(ctx, "write_binary_file", args), reply_error(c.told)) << c.path;
  }
  // Three writes to this file failed halfway, two as text and one as Base64, and none of their
  // bytes may show in it.
  EXPECT_EQ(slurp(kept), "old");
}

}  // namespace
}  // namespace qs::app
