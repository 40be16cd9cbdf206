#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/install_values.h"
#include "support/doors.h"
#include "support/temp_dir.h"

namespace qs::commands {
namespace {

using qs::testing::DoorAnswer;
using qs::testing::Doors;
using qs::testing::OrderedJson;

class RecordingWindow : public WindowControl {
 public:
  void request_close() override { calls.push_back("close"); }
  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  std::vector<std::string> calls;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShellRowsTest, VersionOnBothDoors) {
  const Doors doors;
  const DoorAnswer page = doors.invoke_text("get_app_version", "{}");
  EXPECT_TRUE(page.ok());
  EXPECT_EQ(page.body, "\"1.2.0\"");
  const DoorAnswer net = doors.net_text("get_app_version", "null");
  EXPECT_EQ(net.status, 200);
  EXPECT_EQ(net.body, "\"1.2.0\"");
}

TEST(ShellRowsTest, FileCommandsReadTheirPageKeys) {
  testing::TempDir dir;
  const Doors doors;
  const std::string path = dir.file("a.csv");
  const OrderedJson text = {{"path", path}, {"content", "\xEF\xBB\xBFx,y"}};
  EXPECT_EQ(doors.invoke("write_app_text_file", text).body, "null");
  const DoorAnswer read = doors.invoke("read_app_text_file", {{"path", path}});
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.body, "\"\xEF\xBB\xBFx,y\"");

  const OrderedJson pdf = {{"path", dir.file("a.pdf")},
                           {"base64Data", "data:application/pdf;base64,JVBERg=="}};
  EXPECT_TRUE(doors.invoke("write_binary_file", pdf).ok());
  EXPECT_EQ(slurp(dir.file("a.pdf")), "%PDF");
}

TEST(ShellRowsTest, FileCommandErrorsReachThePage) {
  testing::TempDir dir;
  const Doors doors;
  const DoorAnswer missing = doors.invoke("read_app_text_file", {{"path", dir.file("none.csv")}});
  EXPECT_TRUE(missing.refused());
  EXPECT_EQ(missing.body, "No such file or directory (os error 2)");
  const OrderedJson bad = {{"path", dir.file("b.bin")}, {"base64Data", "QQ"}};
  const DoorAnswer padding = doors.invoke("write_binary_file", bad);
  EXPECT_TRUE(padding.refused());
  EXPECT_EQ(padding.body, "Invalid padding");
  EXPECT_FALSE(std::filesystem::exists(dir.file("b.bin")));
  const DoorAnswer no_key = doors.invoke_text("write_text_file", R"({"path":"/tmp/x"})");
  EXPECT_TRUE(no_key.refused());
  EXPECT_NE(no_key.body.find("`content`"), std::string::npos) << no_key.body;
}

// The live database and its side files are refused to every file command,
// by their own path, another spelling and a symlink; nothing is read or
// changed. An ordinary file beside them still works.
TEST(ShellRowsTest, FileCommandsRefuseTheLiveDatabaseAndItsSideFiles) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const std::string live = dir.file("laundry.db");
  const Doors doors(live);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::ofstream(live + suffix, std::ios::binary) << "live" << suffix;
  }
  fs::create_directory(dir.file("sub"));
  const struct {
    const char* cmd;
    OrderedJson extra;
  } commands[] = {
      {"read_app_text_file", OrderedJson::object()},
      {"write_app_text_file", {{"content", "x"}}},
      {"write_text_file", {{"content", "x"}}},
      {"write_binary_file", {{"base64Data", "eA=="}}},
  };
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string target = live + suffix;
    const std::string link = dir.file(std::string("link") + suffix);
    fs::create_symlink(target, link);
    const std::string spelled = dir.file("sub/../laundry.db") + suffix;
    for (const std::string& path : {target, link, spelled}) {
      for (const auto& c : commands) {
        OrderedJson args = c.extra;
        args["path"] = path;
        EXPECT_EQ(doors.refuse(c.cmd, args),
                  "This file is the shop's live database and cannot be opened here. Choose "
                  "another file.")
            << c.cmd << " " << path;
        EXPECT_EQ(slurp(target), std::string("live") + suffix) << c.cmd << " " << path;
      }
    }
  }
  // A missing side file is refused too: a write would create it.
  fs::remove(live + "-journal");
  EXPECT_TRUE(
      doors.invoke("write_text_file", {{"path", live + "-journal"}, {"content", "x"}}).refused());
  EXPECT_FALSE(fs::exists(live + "-journal"));

  const std::string ordinary = dir.file("laundry.db.csv");
  for (const auto& c : commands) {
    OrderedJson args = c.extra;
    args["path"] = ordinary;
    if (c.cmd != std::string("read_app_text_file")) {
      EXPECT_TRUE(doors.invoke(c.cmd, args).ok()) << c.cmd;
    }
  }
  EXPECT_EQ(doors.call("read_app_text_file", {{"path", ordinary}}), "x");
}

TEST(ShellRowsTest, WindowCommandsActOnTheCallingWindow) {
  RecordingWindow window;
  Doors doors;
  doors.set_window(&window);
  for (const char* cmd :
       {"minimize_app_window", "toggle_maximize_app_window", "close_app_window"}) {
    const DoorAnswer r = doors.invoke_text(cmd, "{}");
    EXPECT_TRUE(r.ok()) << cmd;
    EXPECT_EQ(r.body, "null") << cmd;
  }
  EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "toggle_maximize", "close"}));
  EXPECT_EQ(Doors().invoke_text("close_app_window", "{}").body, "null");
}

TEST(ShellRowsTest, TrackingBaseUrlIsTheInstallationValue) {
  InstallValues values;
  values.tracking_base_url = "https://track.shop.example:8443";
  values.gdrive_client_secret = "not-for-the-page";
  const ScopedInstallValues scoped(values);
  const DoorAnswer r = Doors().invoke_text("get_tracking_base_url", "{}");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.body, "\"https://track.shop.example:8443\"");
}

TEST(ShellRowsTest, LocalOnlyOnTheNetworkDoor) {
  for (const char* cmd : {"get_tracking_base_url", "read_app_text_file", "write_app_text_file",
                          "write_text_file", "write_binary_file", "close_app_window",
                          "minimize_app_window", "toggle_maximize_app_window"}) {
    const DoorAnswer r = Doors().net_text(cmd, R"({"path":"/etc/passwd"})");
    EXPECT_EQ(r.status, 400) << cmd;
    EXPECT_EQ(r.body, std::string("Command ") + cmd + " is not exposed over local network server");
  }
}

}  // namespace
}  // namespace qs::commands
