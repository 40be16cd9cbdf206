/*
 * Checks how tray clicks, a second start of the program and a close request turn into window
 * calls, which FakeApp records in order. Whether closing hides the window depends on a setting
 * read from the registered database, and then on whether a tray icon is there to bring it back.
 * When the setting cannot be read, hiding is the answer. Small databases made by settings_db
 * supply the values.
 */
#include "app/window_events.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/database.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"

namespace qs::app {
namespace {

using Calls = std::vector<std::string>;

// A database holding only the settings table, with `close_to_tray` as the
// setting's value (nothing: no row).
std::string settings_db(const testing::TempDir& dir, std::optional<std::string> close_to_tray) {
  // Uses EXPECT throughout because ASSERT needs a void function. The connection closes on return,
  // so the code under test opens the file by itself through the returned path.
  const std::string path = dir.file("laundry.db");
  auto conn = db::Connection::open(path);
  EXPECT_TRUE(conn.ok());
  EXPECT_TRUE(db::execute_sql(*conn, "CREATE TABLE settings (key TEXT PRIMARY KEY, value)").ok());
  if (close_to_tray) {
    EXPECT_TRUE(db::execute(*conn, "INSERT INTO settings VALUES ('backup_close_to_tray', ?)",
                            *close_to_tray)
                    .ok());
  }
  return path;
}

TEST(WindowEventsTest, TrayMenuInDisplayOrder) {
  const TrayConfig tray = make_tray_config();
  EXPECT_EQ(tray.tooltip, "Quorvel Sudvance");
  ASSERT_EQ(tray.menu.size(), 3u);
  EXPECT_EQ(tray.menu[0].id, "show");
  EXPECT_EQ(tray.menu[0].label, "Show Sudvance");
  EXPECT_EQ(tray.menu[1].id, "backup_now");
  EXPECT_EQ(tray.menu[1].label, "Run Backup Now");
  EXPECT_EQ(tray.menu[2].id, "quit");
  EXPECT_EQ(tray.menu[2].label, "Exit Sudvance");
}

TEST(WindowEventsTest, TrayMenuActions) {
  testing::FakeApp app;
  const TrayConfig tray = make_tray_config();
  tray.on_menu(app, "show");
  // The order counts: the window is made visible and restored before it is given the focus.
  EXPECT_EQ(app.window.calls, (Calls{"show", "unminimize", "set_focus"}));
  EXPECT_TRUE(app.exit_codes.empty());
  // Ids are compared exactly, so an unknown one and one in capitals do nothing and the count stays
  // at the three calls from "show".
  tray.on_menu(app, "other");
  tray.on_menu(app, "SHOW");
  EXPECT_EQ(app.window.calls.size(), 3u);
  tray.on_menu(app, "quit");
  EXPECT_EQ(app.exit_codes, (std::vector<int>{0}));
}

TEST(WindowEventsTest, SecondInstanceBringsTheWindowForward) {
  testing::FakeApp app;
  on_second_instance(app, {"quorvel-sudvance", "--x"}, "/tmp");
  EXPECT_EQ(app.window.calls, (Calls{"show", "unminimize", "set_focus"}));
  app.has_window = false;
  on_second_instance(app, {}, "/");  // nothing to bring forward, nothing fails
}

TEST(WindowEventsTest, CloseHidesOnlyForTrueOneOrUnreadable) {
  // Only the exact texts "true" and "1" hide, with no trimming or change of case. A missing row
  // hides too, but an empty value is a value and does not.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"true", true}, {"1", true},     {std::nullopt, true}, {"false", false}, {"0", false},
      {"", false},    {"TRUE", false}, {"yes", false},       {"true ", false}};
  for (const auto& [value, hides] : cases) {
    testing::TempDir dir;
    const std::string path = settings_db(dir, value);
    EXPECT_EQ(close_hides_to_tray(path), hides) << value.value_or("<no row>");
  }
}

TEST(WindowEventsTest, CloseHidesWhenTheDatabaseCannotBeRead) {
  testing::TempDir dir;
  // No path at all, as when no database has been registered.
  EXPECT_TRUE(close_hides_to_tray(std::nullopt));
  std::filesystem::create_directory(dir.file("laundry.db"));  // a folder where the file belongs
  EXPECT_TRUE(close_hides_to_tray(dir.file("laundry.db")));
  EXPECT_TRUE(close_hides_to_tray(dir.file("empty.db")));  // no settings table

  // The untyped column keeps 0 as an integer. The text "0" would let the close go ahead, but a
  // number counts as unreadable and so hides.
  auto conn = db::Connection::open(dir.file("typed.db"));
  ASSERT_TRUE(db::execute_sql(*conn, "CREATE TABLE settings (key TEXT, value)").ok());
  ASSERT_TRUE(
      db::execute_sql(*conn, "INSERT INTO settings VALUES ('backup_close_to_tray', 0)").ok());
  EXPECT_TRUE(close_hides_to_tray(dir.file("typed.db")));  // not text
}

TEST(WindowEventsTest, CloseRequestHidesMinimizesOrProceeds) {
  // The setting is decided first: when it is false the tray does not matter and the window is not
  // called. Only when hiding is wanted does a missing tray change the outcome, to minimizing.
  const struct {
    std::optional<std::string> close_to_tray;
    bool tray_shown;
    CloseOutcome outcome;
    Calls calls;
  } cases[] = {
      {"true", true, CloseOutcome::kHidden, {"hide"}},
      {std::nullopt, true, CloseOutcome::kHidden, {"hide"}},
      // No tray host: a hidden window could never come back.
      {"true", false, CloseOutcome::kMinimized, {"minimize"}},
      {"false", true, CloseOutcome::kProceed, {}},
      {"false", false, CloseOutcome::kProceed, {}},
  };
  for (const auto& c : cases) {
    // A new app for each case is needed because only the first registered path is kept; a shared
    // one would go on reading the first case's database.
    testing::TempDir dir;
    testing::FakeApp app;
    app.tray_shown = c.tray_shown;
    ASSERT_TRUE(app.manage_db_path(settings_db(dir, c.close_to_tray)));
    EXPECT_EQ(handle_close_requested(app, app.window), c.outcome)
        << c.close_to_tray.value_or("<no row>") << " tray " << c.tray_shown;
    EXPECT_EQ(app.window.calls, c.calls) << c.close_to_tray.value_or("<no row>");
  }
}

TEST(WindowEventsTest, FirstDbPathRegistrationStays) {
  testing::FakeApp app;
  EXPECT_FALSE(app.try_get_db_path());
  EXPECT_TRUE(app.manage_db_path("/a/laundry.db"));
  // A second registration is refused and leaves the first path in place, so callers must check the
  // result.
  EXPECT_FALSE(app.manage_db_path("/b/laundry.db"));
  EXPECT_EQ(app.try_get_db_path(), "/a/laundry.db");
}

}  // namespace
}  // namespace qs::app
