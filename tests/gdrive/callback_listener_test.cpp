/*
 * Checks how the browser's return from the sign-in is read and answered, first through plain calls
 * to read_callback and the page builders, then over HTTP against a running CallbackListener on a
 * free port. In the HTTP tests a link callback usually records what it was given in a Listened and
 * returns a preset outcome, so the page the browser received can be compared with the call behind
 * it. A listener goes on serving after wrong requests; the first answer with the right state, or
 * the time limit, ends it. Tests therefore call wait_until_stopped before they expect a later
 * request to fail.
 */
#include "gdrive/callback_listener.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "gdrive/answer_page.h"
#include "support/patience.h"

namespace qs::gdrive {
namespace {

// Contains '-' and '_' so that a case below can send them as %2D and %5F: the state has to match
// after decoding, not as raw text.
constexpr std::string_view kState = "Zx9-state_value";

TEST(CallbackListenerTest, ReadsTheCodeOfTheSignInsAnswer) {
  // Each pair is a request target and the code it must give. A valid escape is decoded, so 4%2F0AX
  // becomes 4/0AX, while the malformed %zz stays as it came. A '+' stays a plus, unlike in form
  // decoding, where it would become a space and spoil the code. An empty code still counts as
  // present, so the reading holds an empty string and not an error.
  const std::pair<std::string, std::string> cases[] = {
      {"/callback?code=abc&scope=x&state=Zx9-state_value", "abc"},
      {"/callback?state=Zx9-state_value&code=a%2Fb", "a/b"},
      {"/callback?state=Zx9-state_value&code=a%zz", "a%zz"},
      {"/callback?state=Zx9-state_value&code=a+b", "a+b"},
      {"/callback?state=Zx9%2Dstate%5Fvalue&code=4%2F0AX", "4/0AX"},
      {"/callback?code=&state=Zx9-state_value", ""},
  };
  for (const auto& [target, code] : cases) {
    const CallbackReading reading = read_callback("GET", target, kState);
    ASSERT_TRUE(reading.code.has_value()) << target << ": " << reading.error;
    EXPECT_EQ(*reading.code, code) << target;
  }
}

TEST(CallbackListenerTest, RefusesEverythingElseWithAnErrorPageText) {
  struct Case {
    std::string method, target;
    int status;
    std::string error;
  };
  const std::string not_ours =
      "Authentication Error: This sign-in answer does not belong to the sign-in that Sudvance "
      "started. Start the link again from Settings.";
  const std::string wrong_place =
      "Authentication Error: This address only takes the browser's return from the Google "
      "sign-in.";
  // The state is judged before the rest of the answer: a bare /callback lacks both state and code,
  // yet the error is about the state. A name given twice is refused even when both copies are
  // right, as with the repeated state. HEAD has its own case because httplib sends HEAD requests
  // to the handlers for GET, so the method has to be checked. The path must match whole, so
  // /callback/x gets 404.
  const Case cases[] = {
      {"GET", "/callback?code=abc&state=other", 400, not_ours},
      {"GET", "/callback?code=abc&state=Zx9-state_valu", 400, not_ours},
      {"GET", "/callback?code=abc", 400, not_ours},
      {"GET", "/callback", 400, not_ours},
      {"GET", "/callback?error=access_denied&state=Zx9-state_value", 400,
       "Authentication Error: Google returned no authorization code (access_denied)."},
      {"GET", "/callback?state=Zx9-state_value", 400,
       "Authentication Error: Google returned no authorization code."},
      {"GET", "/callback?code=a&code=b&state=Zx9-state_value", 400,
       "Authentication Error: The sign-in answer names \"code\" twice."},
      {"GET", "/callback?code=a&state=Zx9-state_value&state=Zx9-state_value", 400,
       "Authentication Error: The sign-in answer names \"state\" twice."},
      {"POST", "/callback?code=abc&state=Zx9-state_value", 405, wrong_place},
      {"HEAD", "/callback?code=abc&state=Zx9-state_value", 405, wrong_place},
      {"GET", "/favicon.ico", 404, wrong_place},
      {"GET", "/callback/x?code=abc&state=Zx9-state_value", 404, wrong_place},
      {"GET", "/?code=abc&state=Zx9-state_value", 404, wrong_place},
  };
  for (const Case& c : cases) {
    const CallbackReading reading = read_callback(c.method, c.target, kState);
    EXPECT_FALSE(reading.code.has_value()) << c.method << " " << c.target;
    EXPECT_EQ(reading.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(reading.error, c.error) << c.method << " " << c.target;
  }
}

TEST(CallbackListenerTest, TheLinkedPageIsExactAndEscapesTheMessage) {
  // The page is compared byte for byte, so a change to its markup or wording has to be made here
  // too. The three \x escapes are the UTF-8 bytes of the check mark.
  EXPECT_EQ(linked_page("shop@example.com"),
            "<!DOCTYPE html><html><head><title>Google Drive Connected</title></head>"
            "<body style=\"font-family: system-ui, sans-serif; text-align: center; padding: 50px; "
            "background: #FBF7EE; color: #1C1816;\">"
            "<div style=\"max-width: 480px; margin: 0 auto; background: #ffffff; padding: 32px; "
            "border-radius: 16px; border: 1px solid #E8E0D0; box-shadow: 0 4px 12px "
            "rgba(0,0,0,0.05);\">"
            "<h2 style=\"color: #2E7D32; margin-bottom: 8px;\">\xE2\x9C\x93 Google Drive Linked "
            "Successfully!</h2>"
            "<p style=\"color: #6B6059; font-size: 14px;\">Connected to "
            "<strong>shop@example.com</strong></p>"
            "<p style=\"color: #8B6914; font-size: 12px; font-weight: bold; margin-top: 24px;\">"
            "You may close this browser tab and return to Sudvance.</p></div></body></html>");
  // Holds the five characters that need escaping in HTML: <, >, both quotes and &. The & must not
  // be replaced after the others, or &lt; would become &amp;lt; and the searches below would find
  // nothing.
  const std::string hostile = "<img src=x onerror=\"alert('x')\">&";
  const std::string escaped = "&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;";
  EXPECT_NE(linked_page(hostile).find("<strong>" + escaped + "</strong>"), std::string::npos);
  EXPECT_NE(
      failure_page("Authentication Error: " + hostile).find("Authentication Error: " + escaped),
      std::string::npos);
  EXPECT_EQ(failure_page(hostile).find("<img"), std::string::npos);
}

// Filled by the link callback on a thread of the listener while the test waits for its HTTP
// answer. The strings have no lock, so read them only once that answer has arrived. The callback
// keeps a reference to this object, so declare it before the listener, which is then destroyed
// first.
struct Listened {
  std::unique_ptr<CallbackListener> listener;
  std::atomic<int> calls{0};
  std::string code_seen, redirect_seen;
};

// Port 0 lets the system choose a free port, which the test reads back with port(). The outcome is
// copied into the callback, while seen is only referenced. A failed start is recorded here and
// gives null, because gtest's ASSERT macros cannot be used in a function that returns a value;
// callers must check for null themselves.
std::unique_ptr<CallbackListener> start_listener(Listened& seen, Result<std::string> outcome,
                                                 std::chrono::milliseconds limit) {
  auto listener = CallbackListener::start(
      0, std::string(kState), limit,
      [&seen, outcome](const std::string& code, const std::string& redirect) {
        ++seen.calls;
        seen.code_seen = code;
        seen.redirect_seen = redirect;
        return outcome;
      });
  EXPECT_TRUE(listener.ok()) << listener.error().text;
  return listener.ok() ? std::move(listener).value() : nullptr;
}

TEST(CallbackListenerTest, KeepsWaitingThroughWrongRequestsAndServesOneSignIn) {
  Listened seen;
  auto listener =
      start_listener(seen, std::string("<b>shop</b>@example.com"), std::chrono::minutes(1));
  ASSERT_NE(listener, nullptr);
  testing::PatientClient browser("127.0.0.1", listener->port());

  auto wrong_state = browser.Get("/callback?code=abc&state=guess");
  ASSERT_TRUE(wrong_state);
  EXPECT_EQ(wrong_state->status, 400);
  EXPECT_NE(wrong_state->body.find("does not belong"), std::string::npos);
  auto posted = browser.Post("/callback?code=abc&state=Zx9-state_value", "", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
  auto elsewhere = browser.Get("/");
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 404);
  // The 400, 405 and 404 above neither reached the callback nor ended the wait, so the same
  // listener can still take the real answer.
  EXPECT_EQ(seen.calls, 0);

  auto answer = browser.Get("/callback?code=4%2F0AX-code&scope=a%20b&state=Zx9-state_value");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(answer->get_header_value("Connection"), "close");
  EXPECT_EQ(answer->body, linked_page("<b>shop</b>@example.com"));
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.code_seen, "4/0AX-code");
  // The callback gets the full redirect address with the port actually bound, because OAuth wants
  // the same redirect address in the token request as in the sign-in request.
  EXPECT_EQ(seen.redirect_seen,
            "http://127.0.0.1:" + std::to_string(listener->port()) + "/callback");

  // Without this wait the next request could arrive while the listener is still shutting down, and
  // its result would depend on timing.
  listener->wait_until_stopped();
  EXPECT_FALSE(browser.Get("/callback?code=again&state=Zx9-state_value"));
  EXPECT_EQ(seen.calls, 1);
}

TEST(CallbackListenerTest, AFailedLinkShowsItsErrorAndEndsTheSignIn) {
  Listened seen;
  auto listener =
      start_listener(seen, Error{"Authorization code cannot be empty."}, std::chrono::minutes(1));
  ASSERT_NE(listener, nullptr);
  testing::PatientClient browser("127.0.0.1", listener->port());
  // The two encoded spaces pass the reading as a code, so the callback runs and its error makes
  // the page. The status is 200 because the sign-in answer itself was accepted; only the linking
  // failed.
  auto answer = browser.Get("/callback?code=%20%20&state=Zx9-state_value");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body,
            failure_page("Authentication Error: Authorization code cannot be empty."));
  listener->wait_until_stopped();
  EXPECT_EQ(seen.calls, 1);
}

TEST(CallbackListenerTest, ALinkThatThrowsIsAFailedLink) {
  // Not derived from std::exception, so a handler for that type alone would miss it and the
  // exception would escape from the listener's thread. It carries no text, hence the general
  // message on the page.
  struct NotAStdException {};
  auto listener =
      CallbackListener::start(0, std::string(kState), std::chrono::minutes(1),
                              [](const std::string&, const std::string&) -> Result<std::string> {
                                throw NotAStdException{};
                              });
  ASSERT_TRUE(listener.ok()) << listener.error().text;
  testing::PatientClient browser("127.0.0.1", (*listener)->port());
  auto answer = browser.Get("/callback?code=abc&state=Zx9-state_value");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, failure_page("Authentication Error: The account could not be linked."));
  (*listener)->wait_until_stopped();
}

TEST(CallbackListenerTest, GivesUpAtItsTimeLimit) {
  Listened seen;
  auto listener = start_listener(seen, std::string("x@example.com"), std::chrono::milliseconds(50));
  ASSERT_NE(listener, nullptr);
  // Returns once the 50 ms have passed with no request. port() still gives the old number
  // afterwards, so the test can show that nothing answers there.
  listener->wait_until_stopped();
  testing::PatientClient browser("127.0.0.1", listener->port());
  EXPECT_FALSE(browser.Get("/callback?code=late&state=Zx9-state_value"));
  EXPECT_EQ(seen.calls, 0);
}

TEST(CallbackListenerTest, ASecondListenerCannotShareThePort) {
  Listened first_seen, second_seen;
  auto first = start_listener(first_seen, std::string("x@example.com"), std::chrono::minutes(1));
  ASSERT_NE(first, nullptr);
  // Asks for the very port the first listener holds. If both sockets allowed SO_REUSEPORT, this
  // bind could succeed and the browser's return could go to either listener.
  auto second = CallbackListener::start(
      first->port(), "s", std::chrono::minutes(1),
      [](const std::string&, const std::string&) { return Result<std::string>(std::string("y")); });
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text,
            "The sign-in listener cannot listen on 127.0.0.1:" + std::to_string(first->port()));
  // Destroying a waiting listener stops it at once.
  first.reset();
}

}  // namespace
}  // namespace qs::gdrive
