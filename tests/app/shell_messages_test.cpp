/*
 * Sends JSON messages through handle_shell_message to a recording window and compares the calls
 * made and the answer given. An operation name is first checked for access, then its payload is
 * read, then the window is asked. Most operations answer before the handler returns; the dialogs
 * answer only when the test runs the callback that FakeWindow kept in pending. Cases in a table
 * get a fresh window, so calls recorded for one cannot leak into the next.
 */
#include "app/shell_messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qs::app {
namespace {

// Records what the handlers asked of the window.
class FakeWindow final : public ShellWindow {
 public:
  // Not recorded in calls: a query leaves the list empty, which lets tests show that nothing was
  // done to the window.
  bool is_maximized() override { return maximized; }
  void minimize() override { calls.push_back("minimize"); }
  void maximize() override { calls.push_back("maximize"); }
  void unmaximize() override { calls.push_back("unmaximize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  void start_drag() override { calls.push_back("start_drag"); }
  // The returned flag says whether the window was hidden instead of closed; the handler passes it
  // on as "hidden" in its answer.
  bool close() override {
    calls.push_back("close");
    return hides;
  }
  // The URL is recorded even when the call is set to fail. An empty open_error means success.
  Status open_url(const std::string& url) override {
    calls.push_back("open " + url);
    return open_error.empty() ? Status{} : Status(Error{open_error});
  }
  void set_print_paper(Paper p) override { paper = std::move(p); }
  // Keeps the callback without running it, as a real dialog stays open after the request. The test
  // decides when and with what choice it ends; a second request replaces the first.
  void choose_files(const FileDialogRequest& r, std::function<void(ChosenFiles)> done) override {
    request = r;
    pending = std::move(done);
  }
  StartProgress start_progress() override { return progress; }

  bool maximized = false;
  bool hides = true;
  std::string open_error;
  std::vector<std::string> calls;
  std::optional<FileDialogRequest> request;
  std::optional<Paper> paper;
  std::function<void(ChosenFiles)> pending;
  StartProgress progress;
};

// A parse failure is recorded but does not stop the test, since ASSERT cannot be used in a
// function that returns a value; the caller then goes on with a default JsonValue.
JsonValue parse(const std::string& text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? std::move(value).value() : JsonValue{};
}

// The answer as "ok <json>" or "error <text>"; empty while none came.
std::string send(FakeWindow& window, std::string_view op, const std::string& message = "{}") {
  // The callback holds a reference to this local, so it may run only before send returns. A dialog
  // callback left in pending by send must therefore not be run later; tests that finish a dialog
  // call the handler themselves.
  std::string got;
  handle_shell_message(window, op, parse(message), [&got](Result<std::string> answer) {
    got = answer.ok() ? "ok " + *answer : "error " + answer.error().text;
  });
  return got;
}

TEST(ShellMessagesTest, OneTableGivesAccess) {
  for (const char* op :
       {"window.is_maximized", "window.minimize", "window.maximize", "window.unmaximize",
        "window.toggle_maximize", "window.internal_toggle_maximize", "window.close",
        "window.start_drag", "shell.open_url", "dialog.open", "dialog.save", "print.paper",
        "start.progress"}) {
    EXPECT_EQ(shell_op_access(op), ShellOpAccess::kGranted) << op;
  }
  // Denied names are known to the table but refused, which gives a different error from a name it
  // does not know, such as window.fly.
  for (const char* op : {"window.show", "window.hide", "window.set_focus", "window.unminimize",
                         "notification.notify", "shell.open_path", "window.set_title"}) {
    EXPECT_EQ(shell_op_access(op), ShellOpAccess::kDenied) << op;
  }
  EXPECT_EQ(shell_op_access("window.fly"), ShellOpAccess::kUnknown);
}

TEST(ShellMessagesTest, WindowMessagesActAndAnswer) {
  struct Case {
    const char* op;
    const char* call;  // what the window was asked, "" for nothing
    const char* answer;
  };
  const Case cases[] = {
      {"window.is_maximized", "", "ok true"},
      {"window.minimize", "minimize", "ok null"},
      {"window.maximize", "maximize", "ok null"},
      {"window.unmaximize", "unmaximize", "ok null"},
      {"window.toggle_maximize", "toggle_maximize", "ok null"},
      {"window.internal_toggle_maximize", "toggle_maximize", "ok null"},
      {"window.start_drag", "start_drag", "ok null"},
      {"window.close", "close", R"(ok {"hidden":true})"},
      {"window.show", "", "error Command window.show not allowed by ACL"},
      {"shell.open_path", "", "error Command shell.open_path not allowed by ACL"},
      {"window.fly", "", "error Command window.fly not found"},
  };
  for (const Case& c : cases) {
    FakeWindow window;
    // Differs from the default, so "ok true" for window.is_maximized shows that the window was
    // really asked.
    window.maximized = true;
    EXPECT_EQ(send(window, c.op), c.answer) << c.op;
    // An empty call text starts with the terminating zero, which selects the empty list: refused
    // operations and plain queries must not reach any recorded method.
    const std::vector<std::string> expected =
        *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
    EXPECT_EQ(window.calls, expected) << c.op;
  }
  FakeWindow quitting;
  quitting.hides = false;
  EXPECT_EQ(send(quitting, "window.close"), R"(ok {"hidden":false})");
}

// The splash reads how far the start has come: an upgrade's pieces while
// it runs, then ready.
TEST(ShellMessagesTest, StartProgressAnswersTheLatestState) {
  struct Case {
    StartProgress progress;
    const char* answer;
  };
  // The first case uses the default StartProgress, as before any work is known: not ready, with
  // zero of zero pieces done.
  const Case cases[] = {
      {{}, R"(ok {"ready":false,"done":0,"total":0})"},
      {{false, 1, 3}, R"(ok {"ready":false,"done":1,"total":3})"},
      {{true, 3, 3}, R"(ok {"ready":true,"done":3,"total":3})"},
  };
  for (const Case& c : cases) {
    FakeWindow window;
    window.progress = c.progress;
    EXPECT_EQ(send(window, "start.progress"), c.answer);
    EXPECT_TRUE(window.calls.empty());
  }
}

TEST(ShellMessagesTest, TheOpenerTakesOnlyItsSchemesAndAnyPayloadShape) {
  FakeWindow window;
  EXPECT_EQ(send(window, "shell.open_url", R"({"payload":{"url":"https://wa.me/1"}})"), "ok null");
  EXPECT_EQ(window.calls, std::vector<std::string>{"open https://wa.me/1"});
  // A scheme that is not allowed, a url that is not text, payloads that are not objects, and a url
  // outside the payload or none at all. They share the refusal text of a denied operation, and the
  // window is not asked.
  for (const char* message :
       {R"({"payload":{"url":"file:///etc/passwd"}})", R"({"payload":{"url":7}})",
        R"({"payload":"https://a"})", R"({"payload":["https://a"]})", R"({"payload":null})",
        R"({"url":"https://a"})", "{}"}) {
    FakeWindow w;
    EXPECT_EQ(send(w, "shell.open_url", message), "error Command shell.open_url not allowed by ACL")
        << message;
    EXPECT_TRUE(w.calls.empty()) << message;
  }
  // The mailto scheme passes the check, so this error comes from the window and must reach the
  // page unchanged.
  FakeWindow failing;
  failing.open_error = "No application is registered";
  EXPECT_EQ(send(failing, "shell.open_url", R"({"payload":{"url":"mailto:a@b.c"}})"),
            "error No application is registered");
}

TEST(ShellMessagesTest, DialogOptionsAreReadAndAnsweredLater) {
  FakeWindow window;
  // Mixes good and wrong types to show that wrong ones are dropped without failing the request. Of
  // three filter entries, "junk" is skipped, the first loses its 7 and keeps "csv" and "*", and
  // the last stays with no extensions because its value is text, not a list.
  const std::string open = R"({"payload":{"options":{"title":"Import","multiple":true,
      "directory":"yes","defaultPath":"/tmp/x.csv",
      "filters":[{"name":"CSV","extensions":["csv",7,"*"]},"junk",{"extensions":"csv"}]}}})";
  EXPECT_EQ(send(window, "dialog.open", open), "");  // no answer before the dialog's
  ASSERT_TRUE(window.request.has_value());
  const FileDialogRequest& r = *window.request;
  EXPECT_FALSE(r.save);
  EXPECT_EQ(r.title, "Import");
  EXPECT_TRUE(r.multiple);
  EXPECT_FALSE(r.directory);      // only the boolean true counts
  EXPECT_EQ(r.default_path, "");  // a save dialog's option
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].name, "CSV");
  EXPECT_EQ(r.filters[0].extensions, (std::vector<std::string>{"csv", "*"}));
  EXPECT_TRUE(r.filters[1].extensions.empty());

  struct Case {
    const char* op;
    const char* message;
    ChosenFiles chosen;
    const char* answer;
  };
  // The answer's shape follows the request, not the number of paths: with multiple set, "/a" and
  // "/b" come back as a list; without it only "/a" comes back, as plain text. No choice and an
  // empty choice both give null. A save answers one path even when multiple is set.
  const Case cases[] = {
      {"dialog.open", R"({"payload":{"options":{"multiple":true}}})",
       std::vector<std::string>{"/a", "/b"}, R"(ok ["/a","/b"])"},
      {"dialog.open", R"({"payload":{"options":{"multiple":true}}})", std::nullopt, "ok null"},
      {"dialog.open", R"({"payload":{}})", std::vector<std::string>{"/a", "/b"}, R"(ok "/a")"},
      {"dialog.open", "{}", std::vector<std::string>{}, "ok null"},
      {"dialog.save", R"({"payload":{"options":{"defaultPath":"/home/r.pdf","multiple":true}}})",
       std::vector<std::string>{"/home/r.pdf"}, R"(ok "/home/r.pdf")"},
      {"dialog.save", R"({"payload":{"options":[]}})", std::nullopt, "ok null"},
  };
  for (const Case& c : cases) {
    FakeWindow w;
    // Declared here, not inside a helper, so it is still alive when pending runs after the handler
    // has returned.
    std::string got;
    handle_shell_message(w, c.op, parse(c.message), [&got](Result<std::string> answer) {
      got = answer.ok() ? "ok " + *answer : "error " + answer.error().text;
    });
    // Calling an empty std::function would throw, so the test stops here if the handler never
    // asked for a dialog.
    ASSERT_TRUE(w.pending) << c.message;
    w.pending(c.chosen);
    EXPECT_EQ(got, c.answer) << c.message;
  }
  FakeWindow save;
  send(save, "dialog.save", R"({"payload":{"options":{"defaultPath":"/home/r.pdf"}}})");
  ASSERT_TRUE(save.request.has_value());
  EXPECT_TRUE(save.request->save);
  EXPECT_EQ(save.request->default_path, "/home/r.pdf");
  EXPECT_FALSE(save.request->multiple);
}

// Every save of the page (invoice, QR picture, CSV export, backup copy)
// suggests a bare name: the dialog offers it in the documents folder, where
// receipts and labels printed to a file go, not in the working folder.
TEST(ShellMessagesTest, SaveDialogOpensInTheDocumentsFolderUnlessTheSuggestionNamesOne) {
  const std::filesystem::path documents = "/home/asha/Documents";
  struct Case {
    std::string default_path;
    std::filesystem::path folder;
    std::string name;
  };
  // A suggestion with a folder is split at its last slash. "/tmp/exports/" gives the folder
  // without its trailing slash and an empty name; the two spellings are unequal as paths, so the
  // comparison below would notice the slash.
  const Case cases[] = {
      {"Invoice-ORD-000001.pdf", documents, "Invoice-ORD-000001.pdf"},
      {"ORD-000001-QR.png", documents, "ORD-000001-QR.png"},
      {"sales_report.csv", documents, "sales_report.csv"},
      {"", documents, ""},
      {"/tmp/exports/r.pdf", "/tmp/exports", "r.pdf"},
      {"/tmp/exports/", "/tmp/exports", ""},
  };
  for (const Case& c : cases) {
    const SaveDialogStart start = save_dialog_start(c.default_path, documents);
    EXPECT_EQ(start.folder, c.folder) << c.default_path;
    EXPECT_EQ(start.name, c.name) << c.default_path;
  }
}

TEST(ShellMessagesTest, PrintPaperSetsTheNextPrintsPaper) {
  FakeWindow window;
  // The width of 80 is not in the message: it follows from the form "receipt", while the height is
  // taken from heightMm.
  EXPECT_EQ(send(window, "print.paper", R"({"payload":{"form":"receipt","heightMm":143}})"),
            "ok null");
  ASSERT_TRUE(window.paper.has_value());
  EXPECT_EQ(window.paper->width_mm, 80);
  EXPECT_EQ(window.paper->height_mm, 143);
  // Cleared so that the next check can tell a refused form from one that set a paper again.
  window.paper.reset();
  EXPECT_EQ(send(window, "print.paper", R"({"payload":{"form":"poster"}})"),
            "error Unknown print form");
  EXPECT_FALSE(window.paper.has_value());
}

}  // namespace
}  // namespace qs::app
