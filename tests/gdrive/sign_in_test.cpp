/*
 * Follows a Drive sign-in from the address given to the browser to the tokens in the settings
 * table, with a local fake answering for the provider. Asking for the address starts a loopback
 * listener and leaves a sign-in waiting outside the test object, with its state, verifier and
 * redirect. Either the browser's return to that listener or a pasted code completes it; the code
 * is then exchanged, the email fetched, and the account stored last. Because the waiting sign-in
 * is found without being passed in, each test has to end it before the next one runs.
 */
#include "gdrive/sign_in.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>

#include "core/base64.h"
#include "gdrive/answer_page.h"
#include "gdrive/link.h"
#include "gdrive/percent_encoding.h"
#include "gdrive/sealed_settings.h"
#include "gdrive_fixture.h"
#include "support/patience.h"

namespace qs::gdrive {
namespace {

using testing::CannedAnswer;

// The address's query as name=value pairs in order, values decoded.
std::vector<std::pair<std::string, std::string>> query_of(const std::string& url) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Without a '?', find() gives npos and npos + 1 wraps to 0, so the whole string is read. The
  // empty address that start_sign_in() returns on failure therefore yields no pairs.
  std::string_view rest = std::string_view(url).substr(url.find('?') + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // At the last pair there is no '&' left: the pair is all of the rest, and emptying the rest
    // ends the loop.
    rest = amp == std::string_view::npos ? "" : rest.substr(amp + 1);
    const size_t eq = pair.find('=');
    pairs.emplace_back(std::string(pair.substr(0, eq)), percent_decode(pair.substr(eq + 1)));
  }
  return pairs;
}

// Gives the first value under the name. The marker keeps a missing parameter apart from one that
// is present but empty.
std::string value_of(const std::string& url, const std::string& name) {
  for (const auto& [n, v] : query_of(url)) {
    if (n == name) return v;
  }
  return "<absent>";
}

std::string s256(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  // The raw digest is encoded by its size, as it may hold NUL bytes, and not as hex. Its 32 bytes
  // give 43 characters of unpadded base64url, the form the S256 challenge has in the address.
  return encode_base64url(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

class SignInTest : public testing::GdriveTest {
 protected:
  // Closes a listener the test left open and forgets its sign-in; otherwise a code pasted in the
  // next test would be exchanged with this one's redirect and verifier.
  void TearDown() override { end_sign_in(); }

  std::string start_sign_in() {
    auto url = get_gdrive_auth_url(db_path(), config(), {0, std::chrono::minutes(1)});
    // An ASSERT can't be used in a function that returns a value, so the failure is recorded and
    // an empty address goes back.
    EXPECT_TRUE(url.ok()) << url.error().text;
    return url.ok() ? *url : std::string();
  }

  // The listener's port, read back from the address's redirect_uri.
  static int listener_port(const std::string& url) {
    const std::string redirect = value_of(url, "redirect_uri");
    return std::stoi(redirect.substr(std::string("http://127.0.0.1:").size()));
  }

  // Returns the first token request. A test that links more than once has to pick later ones by
  // index.
  testing::RecordedRequest token_request() {
    for (const auto& r : google_.requests()) {
      if (r.line() == "POST /token") return r;
    }
    ADD_FAILURE() << "no token request";
    return {};
  }
};

TEST_F(SignInTest, TheAddressCarriesTheClientStateAndChallengeInOrder) {
  const std::string url = start_sign_in();
  const InstallValues values = google_.install_values();
  // The expected start stops right before the port, which differs from one sign-in to the next.
  ASSERT_TRUE(url.starts_with(values.gdrive_auth_url + "?client_id=" + values.gdrive_client_id +
                              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A"))
      << url;
  EXPECT_NE(
      url.find("&response_type=code&scope=https%3A%2F%2Fwww.example.com%2Fauth%2Fdrive.file%20"
               "https%3A%2F%2Fwww.example.com%2Fauth%2Fuserinfo.email&access_type=offline&"
               "prompt=consent&state="),
      std::string::npos)
      << url;
  std::vector<std::string> names;
  for (const auto& [name, value] : query_of(url)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope",
                                             "access_type", "prompt", "state", "code_challenge",
                                             "code_challenge_method"}));
  EXPECT_EQ(value_of(url, "state").size(), 43u);
  EXPECT_EQ(value_of(url, "code_challenge").size(), 43u);
  EXPECT_EQ(value_of(url, "code_challenge_method"), "S256");
  // Each sign-in has its own state and verifier.
  const std::string again = start_sign_in();
  EXPECT_NE(value_of(again, "state"), value_of(url, "state"));
  EXPECT_NE(value_of(again, "code_challenge"), value_of(url, "code_challenge"));
  // Building an address is purely local: two sign-ins have begun and the provider has heard of
  // neither.
  EXPECT_TRUE(google_.requests().empty());
}

TEST_F(SignInTest, TheBrowsersReturnLinksTheAccountWithThePkceVerifier) {
  const std::string url = start_sign_in();
  testing::PatientClient browser("127.0.0.1", listener_port(url));
  // A return with the wrong state gets a 400 and its code is not exchanged. It doesn't use up the
  // sign-in either: the genuine return below still succeeds on the same listener.
  auto refused = browser.Get("/callback?code=stolen&state=guessed");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_TRUE(google_.requests().empty());

  // The code travels escaped, as 4%2F0AX-code; the listener decodes it, and the token request's
  // form shows it as 4/0AX-code.
  auto page = browser.Get("/callback?code=4%2F0AX-code&scope=x&state=" + value_of(url, "state"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, linked_page("shop@example.com"));

  EXPECT_EQ(google_.request_lines(),
            (std::vector<std::string>{"POST /token", "GET /oauth2/v3/userinfo"}));
  const auto token = token_request();
  const InstallValues values = google_.install_values();
  // The verifier is random, so the expected map borrows it from the request. The comparison thus
  // proves that the field is there and that no others are; its value is checked below by hashing
  // it into the address's challenge.
  EXPECT_EQ(token.form, (std::map<std::string, std::string>{
                            {"code", "4/0AX-code"},
                            {"client_id", values.gdrive_client_id},
                            {"client_secret", values.gdrive_client_secret},
                            {"redirect_uri", value_of(url, "redirect_uri")},
                            {"grant_type", "authorization_code"},
                            {"code_verifier", token.form.at("code_verifier")}}));
  // The form is compared as a map, which loses the order, so the raw body is looked at for the
  // first two fields.
  EXPECT_TRUE(token.body.starts_with("code=4%2F0AX-code&client_id=")) << token.body;
  EXPECT_EQ(s256(token.form.at("code_verifier")), value_of(url, "code_challenge"));
  EXPECT_EQ(google_.requests()[1].authorization, "Bearer access-1");

  EXPECT_EQ(setting("gdrive_connected"), "true");
  EXPECT_EQ(setting("gdrive_email"), "shop@example.com");
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_access_token"), "access-1");
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_refresh_token"), "refresh-1");
  auto shown = db::get_settings(conn());
  ASSERT_TRUE(shown.ok());
  // The listing of settings leaves both tokens out, even in sealed form, while the email stays
  // visible.
  EXPECT_EQ(shown->count("gdrive_access_token") + shown->count("gdrive_refresh_token"), 0u);
  EXPECT_EQ(shown->at("gdrive_email"), "shop@example.com");
}

TEST_F(SignInTest, APastedCodeUsesTheWaitingSignInAndEndsIt) {
  const std::string url = start_sign_in();
  // The code is pasted with blanks around it and no redirect is given. The exchange must use the
  // redirect and verifier of the waiting sign-in, as the provider ties the code to both.
  auto email = link_gdrive_account(conn(), "  4/0AX-pasted \n", std::nullopt, config());
  ASSERT_TRUE(email.ok()) << email.error().text;
  EXPECT_EQ(*email, "shop@example.com");
  const auto token = token_request();
  EXPECT_EQ(token.form.at("code"), "4/0AX-pasted");
  EXPECT_EQ(token.form.at("redirect_uri"), value_of(url, "redirect_uri"));
  EXPECT_EQ(s256(token.form.at("code_verifier")), value_of(url, "code_challenge"));
  // The sign-in is over: its listener is gone.
  testing::PatientClient browser("127.0.0.1", listener_port(url));
  // No HTTP answer comes back at all, not even a 400, because nothing listens on the port any
  // more.
  EXPECT_FALSE(browser.Get("/callback?code=x&state=" + value_of(url, "state")));
  EXPECT_EQ(setting("gdrive_connected"), "true");
}

TEST_F(SignInTest, APastedCodeWithoutASignInUsesTheFixedRedirectAndNoVerifier) {
  auto email = link_gdrive_account(conn(), "code", std::nullopt, config());
  ASSERT_TRUE(email.ok()) << email.error().text;
  const auto token = token_request();
  // With no sign-in waiting there is no listener port to name and no verifier to send, so the
  // field is left out and not sent empty.
  EXPECT_EQ(token.form.at("redirect_uri"), "http://127.0.0.1:8989/callback");
  EXPECT_EQ(token.form.count("code_verifier"), 0u);

  auto given = link_gdrive_account(conn(), "code", "urn:ietf:wg:oauth:2.0:oob", config());
  ASSERT_TRUE(given.ok()) << given.error().text;
  // Each link takes two requests, token and user info, so the second link's token request is at
  // index 2.
  EXPECT_EQ(google_.requests()[2].form.at("redirect_uri"), "urn:ietf:wg:oauth:2.0:oob");
}

TEST_F(SignInTest, ALinkWithoutARefreshTokenKeepsTheStoredOne) {
  ASSERT_TRUE(link_gdrive_account(conn(), "first", std::nullopt, config()).ok());
  google_.omit_refresh_token();
  ASSERT_TRUE(link_gdrive_account(conn(), "second", std::nullopt, config()).ok());
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_access_token"), "access-2");
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_refresh_token"), "refresh-1");
  // An empty refresh token in the answer counts as none: writing it would wipe the stored one and
  // leave nothing to renew access with.
  google_.queue("POST /token", CannedAnswer::status_with(
                                   200, R"({"access_token":"access-9","refresh_token":""})"));
  // access-9 comes from a canned answer, so the answer to the call that carries it is canned too.
  google_.queue("GET /oauth2/v3/userinfo",
                CannedAnswer::status_with(200, R"({"email":"shop@example.com"})"));
  ASSERT_TRUE(link_gdrive_account(conn(), "third", std::nullopt, config()).ok());
  EXPECT_EQ(read_encrypted_setting(conn(), "gdrive_refresh_token"), "refresh-1");
}

TEST_F(SignInTest, AFailedExchangeStoresNothing) {
  const std::string token_url = google_.base_url() + "/token";
  const std::string user_url = google_.base_url() + "/oauth2/v3/userinfo";
  struct Case {
    std::string route;
    CannedAnswer answer;
    std::string text;  // the error starts with it
  };
  const Case cases[] = {
      {"POST /token", CannedAnswer::status_with(500, "busy"),
       "Google OAuth exchange failed: HTTP status 500 from " + token_url},
      {"POST /token", CannedAnswer::status_with(401, R"({"error":"invalid_client"})"),
       "Google OAuth exchange failed: HTTP status 401 from " + token_url},
      {"POST /token", CannedAnswer::drop(),
       "Google OAuth exchange failed: request to " + token_url + " failed: "},
      {"POST /token", CannedAnswer::status_with(200, "{\"access_token\":"),
       "Invalid token response: Failed to read JSON: "},
      {"POST /token", CannedAnswer::status_with(200, R"({"access_token":"a","expires_in":-3600})"),
       "Invalid token response: Failed to read JSON: invalid type for `expires_in`: expected an "
       "unsigned integer"},
      {"GET /oauth2/v3/userinfo", CannedAnswer::status_with(401),
       "Failed to fetch user email: HTTP status 401 from " + user_url},
      {"GET /oauth2/v3/userinfo", CannedAnswer::hang(),
       "Failed to fetch user email: request to " + user_url + " failed: Operation too slow"},
      {"GET /oauth2/v3/userinfo", CannedAnswer::status_with(200, R"({"name":"x"})"),
       "Failed to read user info: Failed to read JSON: missing field `email`"},
  };
  for (const Case& c : cases) {
    // The queued answer replaces the fake's normal one for a single request. In the user info
    // cases the token request before it therefore succeeds.
    google_.queue(c.route, c.answer);
    auto email = link_gdrive_account(conn(), "code", std::nullopt, config(c.answer));
    ASSERT_FALSE(email.ok()) << c.text;
    EXPECT_TRUE(email.error().text.starts_with(c.text)) << email.error().text;
    // This holds for the user info cases too, where a good access token was already in hand:
    // nothing is written until both calls have succeeded.
    EXPECT_EQ(setting("gdrive_connected"), std::nullopt) << c.text;
    EXPECT_EQ(setting("gdrive_access_token"), std::nullopt) << c.text;
  }
}

TEST_F(SignInTest, ABlankCodeIsRefusedWithoutARequest) {
  // The last code is U+3000, the ideographic space, in UTF-8: blank is judged by Unicode and not
  // just by ASCII.
  for (const char* code : {"", "   ", "\t\n", "\xE3\x80\x80"}) {
    auto email = link_gdrive_account(conn(), code, std::nullopt, config());
    ASSERT_FALSE(email.ok());
    EXPECT_EQ(email.error().text, "Authorization code cannot be empty.");
  }
  EXPECT_TRUE(google_.requests().empty());
}

TEST_F(SignInTest, UnlinkingEmptiesTheLinkTwiceOverWithoutARequest) {
  ASSERT_TRUE(link_gdrive_account(conn(), "code", std::nullopt, config()).ok());
  // Written by hand, as no upload runs here, to show that unlinking leaves the time of the last
  // sync alone.
  put_setting("last_gdrive_sync_at", "2026-01-01T23:00:00+00:00");
  const size_t requests = google_.requests().size();
  // The second round unlinks an account that is already unlinked, which must succeed and change
  // nothing.
  for (int i = 0; i < 2; ++i) {
    const Status s = unlink_gdrive_account(conn());
    ASSERT_TRUE(s.ok()) << s.error().text;
    EXPECT_EQ(setting("gdrive_connected"), "false");
    for (const char* key : {"gdrive_email", "gdrive_refresh_token", "gdrive_access_token"}) {
      // The rows are emptied and not deleted: a deleted row would read as nullopt here.
      EXPECT_EQ(setting(key), "") << key;
    }
    EXPECT_EQ(setting("last_gdrive_sync_at"), "2026-01-01T23:00:00+00:00");
  }
  EXPECT_EQ(google_.requests().size(), requests);
}

}  // namespace
}  // namespace qs::gdrive
