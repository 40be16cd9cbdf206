#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "core/install_values.h"
#include "support/doors.h"
#include "support/temp_dir.h"

namespace qs::commands {
namespace {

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
  const InvokeContext ctx;
  const InvokeReply page = handle_invoke(ctx, "get_app_version", "{}");
  EXPECT_EQ(page.status, InvokeStatus::kOk);
  EXPECT_EQ(page.body, "\"1.2.0\"");
  const NetworkReply net = dispatch_network_command(ctx, "get_app_version", "null");
  EXPECT_EQ(net.status, 200);
  EXPECT_EQ(net.body, "\"1.2.0\"");
}

TEST(ShellRowsTest, FileCommandsReadTheirPageKeys) {
  testing::TempDir dir;
  const InvokeContext ctx;
  const std::string path = dir.file("a.csv");
  const nlohmann::json text = {{"path", path}, {"content", "\xEF\xBB\xBFx,y"}};
  EXPECT_EQ(handle_invoke(ctx, "write_app_text_file", text.dump()).body, "null");
  const InvokeReply read =
      handle_invoke(ctx, "read_app_text_file", nlohmann::json{{"path", path}}.dump());
  EXPECT_EQ(read.status, InvokeStatus::kOk);
  EXPECT_EQ(read.body, "\"\xEF\xBB\xBFx,y\"");

  const nlohmann::json pdf = {{"path", dir.file("a.pdf")},
                              {"base64Data", "data:application/pdf;base64,JVBERg=="}};
  EXPECT_EQ(handle_invoke(ctx, "write_binary_file", pdf.dump()).status, InvokeStatus::kOk);
  EXPECT_EQ(slurp(dir.file("a.pdf")), "%PDF");
}

TEST(ShellRowsTest, FileCommandErrorsReachThePage) {
  testing::TempDir dir;
  const InvokeContext ctx;
  const InvokeReply missing = handle_invoke(ctx, "read_app_text_file",
                                            nlohmann::json{{"path", dir.file("none.csv")}}.dump());
  EXPECT_EQ(missing.status, InvokeStatus::kRejected);
  EXPECT_EQ(missing.body, "No such file or directory (os error 2)");
  const nlohmann::json bad = {{"path", dir.file("b.bin")}, {"base64Data", "QQ"}};
  const InvokeReply padding = handle_invoke(ctx, "write_binary_file", bad.dump());
  EXPECT_EQ(padding.status, InvokeStatus::kRejected);
  EXPECT_EQ(padding.body, "Invalid padding");
  EXPECT_FALSE(std::filesystem::exists(dir.file("b.bin")));
  const InvokeReply no_key = handle_invoke(ctx, "write_text_file", R"({"path":"/tmp/x"})");
  EXPECT_EQ(no_key.status, InvokeStatus::kRejected);
  EXPECT_NE(no_key.body.find("`content`"), std::string::npos) << no_key.body;
}

TEST(ShellRowsTest, WindowCommandsActOnTheCallingWindow) {
  RecordingWindow window;
  InvokeContext ctx;
  ctx.window = &window;
  for (const char* cmd :
       {"minimize_app_window", "toggle_maximize_app_window", "close_app_window"}) {
    const InvokeReply r = handle_invoke(ctx, cmd, "{}");
    EXPECT_EQ(r.status, InvokeStatus::kOk) << cmd;
    EXPECT_EQ(r.body, "null") << cmd;
  }
  EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "toggle_maximize", "close"}));
  EXPECT_EQ(handle_invoke(InvokeContext{}, "close_app_window", "{}").body, "null");
}

TEST(ShellRowsTest, TrackingBaseUrlIsTheInstallationValue) {
  InstallValues values;
  values.tracking_base_url = "https://track.shop.example:8443";
  values.gdrive_client_secret = "not-for-the-page";
  const ScopedInstallValues scoped(values);
  const InvokeReply r = handle_invoke(InvokeContext{}, "get_tracking_base_url", "{}");
  EXPECT_EQ(r.status, InvokeStatus::kOk);
  EXPECT_EQ(r.body, "\"https://track.shop.example:8443\"");
}

TEST(ShellRowsTest, LocalOnlyOnTheNetworkDoor) {
  for (const char* cmd : {"get_tracking_base_url", "read_app_text_file", "write_app_text_file",
                          "write_text_file", "write_binary_file", "close_app_window",
                          "minimize_app_window", "toggle_maximize_app_window"}) {
    const NetworkReply r =
        dispatch_network_command(InvokeContext{}, cmd, R"({"path":"/etc/passwd"})");
    EXPECT_EQ(r.status, 400) << cmd;
    EXPECT_EQ(r.body, std::string("Command ") + cmd + " is not exposed over local network server");
  }
}

}  // namespace
}  // namespace qs::commands
