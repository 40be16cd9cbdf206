/*
 * Runs the shell commands (version, text and binary files, window, tracking address) through the
 * page's door, and some of them through the network door, and compares the exact answers. Each
 * test builds its own Doors, and those that touch files work in a TempDir and look at the disk as
 * well as at the answer. The longest one holds a real database connection open while every file
 * command is aimed at it. Success with nothing to report is expected as the JSON text "null", and
 * a string answer keeps its JSON quotes in the body.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/install_values.h"
#include "db/database.h"
#include "db/journal_mode.h"
#include "db/query_value.h"
#include "support/doors.h"
#include "support/temp_dir.h"

namespace qs::commands {
namespace {

using qs::testing::DoorAnswer;
using qs::testing::Doors;
using qs::testing::OrderedJson;

// Keeps the calls in the order they arrive, so one comparison shows both which method ran and that
// none ran twice.
class RecordingWindow : public WindowControl {
 public:
  void request_close() override { calls.push_back("close"); }
  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  std::vector<std::string> calls;
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a check for absence needs something else.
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
  // The text starts with the three bytes of the UTF-8 byte order mark; the read below must give
  // them back, neither stripped nor doubled.
  const OrderedJson text = {{"path", path}, {"content", "\xEF\xBB\xBFx,y"}};
  EXPECT_EQ(doors.invoke("write_app_text_file", text).body, "null");
  const DoorAnswer read = doors.invoke("read_app_text_file", {{"path", path}});
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.body, "\"\xEF\xBB\xBFx,y\"");

  // The part up to the comma is a data URL header, not content: only "JVBERg==" is decoded, to the
  // four bytes "%PDF".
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
  // "QQ" lacks its closing "==". The command must refuse before it creates the file, which the
  // exists check below confirms.
  const OrderedJson bad = {{"path", dir.file("b.bin")}, {"base64Data", "QQ"}};
  const DoorAnswer padding = doors.invoke("write_binary_file", bad);
  EXPECT_TRUE(padding.refused());
  EXPECT_EQ(padding.body, "Invalid padding");
  EXPECT_FALSE(std::filesystem::exists(dir.file("b.bin")));
  const DoorAnswer no_key = doors.invoke_text("write_text_file", R"({"path":"/tmp/x"})");
  EXPECT_TRUE(no_key.refused());
  EXPECT_NE(no_key.body.find("`content`"), std::string::npos) << no_key.body;
}

// What a command must leave alone: the file's identity (a write replaces it
// by a rename) and its bytes, or its absence.
std::string file_state(const std::string& path, bool with_bytes) {
  // lstat does not follow a symlink, so a link put in the file's place would show as another
  // inode. With bytes, inode 812 holding "abc" gives "812:abc".
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_ino) + (with_bytes ? ":" + slurp(path) : "");
}

// The live database and its side files are refused to every command that
// reads or writes a path the page chose, by their own path, another spelling
// and a symlink; nothing is read or changed. An ordinary file beside them
// still works.
TEST(ShellRowsTest, FileCommandsRefuseTheLiveDatabaseAndItsSideFiles) {
  namespace fs = std::filesystem;
  // Declared before the connection, so it is destroyed after it: the database closes while its
  // directory still exists.
  testing::TempDir dir;
  fs::create_directory(dir.file("database"));
  fs::create_directory(dir.file("backups"));
  const std::string live = dir.file("database/laundry.db");
  // A live shop in WAL mode, held open so that its "-wal" and "-shm" stay;
  // its "-journal" does not exist, which a write would change.
  auto held = db::Connection::open(live);
  ASSERT_TRUE(held.ok()) << held.error().text;
  db::use_wal_journal(*held);
  ASSERT_TRUE(db::execute_sql(*held, "CREATE TABLE t (x)").ok());
  ASSERT_TRUE(db::execute_sql(*held, "INSERT INTO t VALUES (1)").ok());
  ASSERT_TRUE(fs::exists(live + "-wal"));
  const Doors doors(live);
  std::ofstream(dir.file("backups/b.zip"), std::ios::binary) << "sealed";
  // The extra arguments are valid in themselves, so the path alone can cause the refusal. "eA=="
  // is base64 for "x", the same content the text commands write.
  const struct {
    const char* cmd;
    const char* path_key;
    OrderedJson extra;
  } commands[] = {
      {"export_backup_file", "destinationPath", {{"filename", "b.zip"}}},
      {"read_app_text_file", "path", OrderedJson::object()},
      {"write_app_text_file", "path", {{"content", "x"}}},
      {"write_text_file", "path", {{"content", "x"}}},
      {"write_binary_file", "path", {{"base64Data", "eA=="}}},
  };
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string target = live + suffix;
    // The "-shm" index changes under any reader; its identity must stay.
    const bool with_bytes = std::string(suffix) != "-shm";
    const std::string before = file_state(target, with_bytes);
    const std::string link = dir.file(std::string("link") + suffix);
    // For "-journal" the link dangles, since its target does not exist; the refusal has to work
    // without a file to resolve.
    fs::create_symlink(target, link);
    // The way through "backups/.." resolves only because that directory was created above.
    const std::string spelled = dir.file("backups/../database/laundry.db") + suffix;
    for (const std::string& path : {target, link, spelled}) {
      for (const auto& c : commands) {
        OrderedJson args = c.extra;
        args[c.path_key] = path;
        EXPECT_EQ(doors.refuse(c.cmd, args),
                  "This file is the shop's live database and cannot be opened here. Choose "
                  "another file.")
            << c.cmd << " " << path;
        // Checked after each command, not once at the end, so a failure names the command and path
        // that caused the change.
        EXPECT_EQ(file_state(target, with_bytes), before) << c.cmd << " " << path;
      }
    }
  }
  EXPECT_EQ(db::query_int(*held, "SELECT x FROM t").value(), 1);

  // The name begins like the live database's but ends in none of its side-file suffixes, so a
  // refusal by prefix would fail here.
  const std::string ordinary = dir.file("laundry.db.csv");
  for (const auto& c : commands) {
    OrderedJson args = c.extra;
    args[c.path_key] = ordinary;
    // Comparing with a std::string compares the text; two char pointers would compare addresses.
    if (c.cmd != std::string("read_app_text_file")) {
      EXPECT_TRUE(doors.invoke(c.cmd, args).ok()) << c.cmd;
    }
    if (c.cmd == std::string("export_backup_file")) {
      EXPECT_EQ(slurp(ordinary), "sealed");
    }
  }
  // The rows run in table order: the export leaves "sealed", then the writers replace it, and the
  // last one leaves "x".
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
  // With no window set, the command still answers as a success.
  EXPECT_EQ(Doors().invoke_text("close_app_window", "{}").body, "null");
}

TEST(ShellRowsTest, TrackingBaseUrlIsTheInstallationValue) {
  InstallValues values;
  values.tracking_base_url = "https://track.shop.example:8443";
  // Set beside the address so that the exact comparison below also shows that the answer carries
  // nothing but the address.
  values.gdrive_client_secret = "not-for-the-page";
  const ScopedInstallValues scoped(values);
  const DoorAnswer r = Doors().invoke_text("get_tracking_base_url", "{}");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.body, "\"https://track.shop.example:8443\"");
}

// Every command gets the same arguments, fitting or not, and the expected refusal differs only by
// the command's name.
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
