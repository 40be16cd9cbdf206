// The LAN server over real HTTP: routes, statuses and texts, the
// cross-origin layer, the Host check, sessions and the sign-in throttle.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

#include "commands/command_table.h"
#include "db/database.h"
#include "raw_client.h"

namespace qs::testing {
namespace {

// Sends requests to a running LAN server and compares the statuses, headers and exact sentences
// that come back. All tests but the last share one fixture: client_, post and call send requests,
// page_door_ runs commands as the shop's own page does, exec and count go straight to the
// database, and moving now_ makes time pass for the server. Order matters within a test: a sign-in
// precedes the calls that carry its token, and a change of clock, account or database precedes the
// call that must notice it. The limit here is 2,097,152 bytes of request body: exactly that many
// are accepted, one more is refused.
constexpr std::size_t kLimit = std::size_t{2} << 20;

TEST_F(LanServerTest, PingAndRouteAnswers) {
  HttpAnswer ping = answer_of(client_->Get("/api/v1/ping"));
  ASSERT_EQ(ping.status, 200);
  EXPECT_EQ(ping.header("Content-Type"), "application/json");
  // The time between this beginning and the ending checked below differs on every run, so the two
  // fixed ends are compared instead of the whole body. The ending also pins the time to a zero UTC
  // offset.
  ASSERT_TRUE(ping.body.starts_with(
      R"({"status":"online","app":"sudvance","version":")" QS_APP_VERSION R"(","server_time":")"))
      << ping.body;
  EXPECT_TRUE(ping.body.ends_with(R"(+00:00"})")) << ping.body;

  // HEAD must answer with the status and headers of GET but no body, since a client does not
  // expect one after it.
  HttpAnswer head = answer_of(client_->Head("/api/v1/ping"));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.header("Content-Type"), "application/json");

  const struct {
    const char* method;
    const char* path;
    int status;
    const char* allow;
  } cases[] = {
      {"POST", "/api/v1/ping", 405, "GET,HEAD"}, {"DELETE", "/api/v1/ping", 405, "GET,HEAD"},
      {"GET", "/api/v1/invoke", 405, "POST"},    {"PUT", "/api/v1/invoke", 405, "POST"},
      {"GET", "/api/v2/ping", 404, "<none>"},    {"GET", "/api/v1/ping/", 404, "<none>"},
      {"GET", "/API/v1/ping", 404, "<none>"},    {"POST", "/", 404, "<none>"},
  };
  for (const auto& c : cases) {
    // The request is put together by hand because the method comes from the table, while the
    // client's Get and Head each fix their own.
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    HttpAnswer a = answer_of(client_->send(req));
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(a.header("Allow"), c.allow) << c.method << " " << c.path;
    EXPECT_EQ(a.body, "") << c.method << " " << c.path;
  }
}

// A large answer compressed with brotli at httplib's quality took minutes of
// a worker; JSON goes out as it is, whatever the client accepts.
TEST_F(LanServerTest, JsonAnswersAreSentUncompressed) {
  // Without this httplib would unpack a compressed body by itself, and the size and JSON checks
  // below would no longer look at the bytes as they were sent.
  client_->set_decompress(false);
  const httplib::Headers accepts = {{"Accept-Encoding", "gzip, deflate, br"}};
  const HttpAnswer ping = answer_of(client_->Get("/api/v1/ping", accepts));
  const HttpAnswer settings = post(R"({"cmd":"get_settings"})", accepts);
  for (const HttpAnswer& a : {ping, settings}) {
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.header("Content-Encoding"), "<none>");
    EXPECT_EQ(a.header("Content-Type"), "application/json");
    // The length announced must equal the bytes received, which holds only when nothing was
    // encoded on the way.
    EXPECT_EQ(a.header("Content-Length"), std::to_string(a.body.size()));
    EXPECT_TRUE(Json::accept(a.body)) << a.body;
  }
  // A known key shows that the second answer carries the settings themselves and not just some
  // other valid JSON.
  EXPECT_TRUE(Json::parse(settings.body).contains("company_name")) << settings.body;
}

TEST_F(LanServerTest, CrossOriginPermissionOnlyForTheAppsOwnPage) {
  // This is what a browser asks before a page may send a POST with an Authorization header and a
  // JSON body; the real call goes out only if the answer grants the origin, the method and both
  // headers.
  httplib::Request preflight;
  preflight.method = "OPTIONS";
  preflight.path = "/api/v1/invoke";
  preflight.headers = {{"Origin", "app://local"},
                       {"Access-Control-Request-Method", "POST"},
                       {"Access-Control-Request-Headers", "authorization,content-type"}};
  HttpAnswer ours = answer_of(client_->send(preflight));
  EXPECT_EQ(ours.status, 200);
  EXPECT_EQ(ours.body, "");
  EXPECT_EQ(ours.header("Access-Control-Allow-Origin"), "app://local");
  EXPECT_EQ(ours.header("Access-Control-Allow-Headers"), "Authorization, Content-Type");
  EXPECT_EQ(ours.header("Access-Control-Allow-Methods"), "GET, HEAD, POST");
  EXPECT_EQ(ours.header("Vary"),
            "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");

  // Another site, the literal "null" that browsers send for a page without an origin of its own,
  // and a page served from this same computer: being local earns no permission, only the exact
  // origin of the application does.
  for (const char* foreign : {"https://evil.example", "null", "http://127.0.0.1:8080"}) {
    // The headers are a multimap, so emplace alone would add a second Origin beside the first, and
    // the request would still carry the permitted one.
    preflight.headers.erase("Origin");
    preflight.headers.emplace("Origin", foreign);
    HttpAnswer theirs = answer_of(client_->send(preflight));
    // What keeps a browser from going on is the missing permission, so the headers are checked
    // here and the status of the preflight is left open.
    EXPECT_EQ(theirs.header("Access-Control-Allow-Origin"), "<none>") << foreign;
    EXPECT_EQ(theirs.header("Access-Control-Allow-Headers"), "<none>") << foreign;

    // The request itself is refused before anything runs.
    HttpAnswer call = post(R"({"cmd":"update_setting","args":{"key":"company_name","value":"X"}})",
                           {{"Origin", foreign}});
    // The call carries no session either, so 403 rather than 401 shows that the origin is judged
    // before the session.
    EXPECT_EQ(call.status, 403) << foreign;
    EXPECT_EQ(call.body, "Cross-origin requests are accepted only from the Sudvance application");
    EXPECT_EQ(call.header("Access-Control-Allow-Origin"), "<none>") << foreign;
  }
  // Looks in the table itself: a call that wrote the setting and only then answered 403 would be
  // found here.
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE value = 'X'"), 0);

  // Ordinary answers need the permission too, the 404 below included; without it a browser hides
  // even the status from the page that asked.
  HttpAnswer ping = answer_of(client_->Get("/api/v1/ping", {{"Origin", "app://local"}}));
  EXPECT_EQ(ping.status, 200);
  EXPECT_EQ(ping.header("Access-Control-Allow-Origin"), "app://local");
  HttpAnswer missing = answer_of(client_->Get("/nope", {{"Origin", "app://local"}}));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.header("Access-Control-Allow-Origin"), "app://local");
}

TEST_F(LanServerTest, ForeignHostIsRefused) {
  const std::string port = std::to_string(server_->port());
  // A foreign name is refused with the server's right port behind it as well as with no port. A
  // web page can have its own name resolve to this computer, and its requests then arrive here
  // still carrying that name as Host.
  for (const std::string& host :
       {"evil.example:" + port, std::string("shop.attacker.test"), std::string()}) {
    HttpAnswer ping = answer_of(client_->Get("/api/v1/ping", {{"Host", host}}));
    EXPECT_EQ(ping.status, 403) << host;
    HttpAnswer call = post(R"({"cmd":"get_settings"})", {{"Host", host}});
    EXPECT_EQ(call.status, 403) << host;
    EXPECT_EQ(call.body,
              "This server answers only requests addressed to this computer by its own address "
              "or name");
  }
  // The same request passes once the name is one for this computer, so the refusals above come
  // from the Host header alone.
  for (const std::string& host : {"localhost:" + port, "127.0.0.1:" + port}) {
    EXPECT_EQ(answer_of(client_->Get("/api/v1/ping", {{"Host", host}})).status, 200) << host;
  }
}

TEST_F(LanServerTest, InvokeRefusalsAndTheirTexts) {
  const std::string greet = R"({"cmd":"greet","args":{"name":"Ann"}})";
  const std::string hello = R"("Hello, Ann! Your counter is connected to Quorvel Sudvance.")";
  // `size` bytes of a call that greets a long name.
  auto greet_of_size = [](std::size_t size) {
    // The fixed parts take 31 + 3 = 34 bytes, so for a size of 2,097,152 the name gets 2,097,118
    // letters and the whole body is exactly as long as asked. A size below 34 would wrap around in
    // the unsigned subtraction.
    const std::string head = R"({"cmd":"greet","args":{"name":")", tail = R"("}})";
    return head + std::string(size - head.size() - tail.size(), 'a') + tail;
  };
  // The rows also fix the order of the checks. A body one byte too long sent as text/plain gets
  // 415, not 413, so the content type is judged before the length. The last row sends the call as
  // an array, the command first and its arguments by position, and gets the same greeting as the
  // object form.
  const struct {
    std::string body;
    const char* type;
    int status;
    std::string text;  // empty: only the status is checked
  } cases[] = {
      {greet, "application/json", 200, hello},
      {greet, "application/json; charset=utf-8", 200, hello},
      {greet, "text/plain", 415, "Expected request with `Content-Type: application/json`"},
      {greet, "", 415, "Expected request with `Content-Type: application/json`"},
      {greet_of_size(kLimit + 1), "application/json", 413,
       "Failed to buffer the request body: length limit exceeded"},
      {greet_of_size(kLimit + 1), "text/plain", 415,
       "Expected request with `Content-Type: application/json`"},
      {greet_of_size(kLimit), "application/json", 200, ""},
      {"", "application/json", 400, ""},
      {"{}", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: missing field `cmd`"},
      {R"({"cmd":"write_text_file","args":{"path":"/tmp/x","content":"y"}})", "application/json",
       400, "Command write_text_file is not exposed over local network server"},
      {R"({"cmd":"start_network_server"})", "application/json", 400,
       "Command start_network_server is not exposed over local network server"},
      {R"({"cmd":"greet","args":{}})", "application/json", 400, "missing field `name`"},
      {R"(["greet",["Ann"]])", "application/json", 200, hello},
  };
  // An administrator's session goes with every row, so no refusal below can come from a missing
  // sign-in or a lower role; commands that are not exposed stay closed even to this account.
  const httplib::Headers session = {
      {"Authorization", "Bearer " + sign_in("admin", std::string(kInitialAdminPassword))}};
  for (const auto& c : cases) {
    HttpAnswer a = post(c.body, session, c.type);
    EXPECT_EQ(a.status, c.status) << c.body.substr(0, 80) << " as " << c.type;
    if (!c.text.empty()) {
      EXPECT_EQ(a.body, c.text) << c.body.substr(0, 80);
    }
    // Refusals are sentences to show to a person and go out as plain text; a client must look at
    // the status before it parses a body as JSON.
    if (a.status != 200) {
      EXPECT_EQ(a.header("Content-Type"), "text/plain; charset=utf-8");
    }
  }
}

TEST_F(LanServerTest, ChunkedBodyOverTheLimitIsRefused) {
  // A chunked body announces no total length beforehand, so the server can notice the excess only
  // by counting what arrives. The content is blank because the refusal must come before it is
  // parsed.
  const std::string big(kLimit + 10, ' ');
  auto r = client_->Post(
      "/api/v1/invoke",
      [&](std::size_t offset, httplib::DataSink& sink) {
        // Pieces of 65,536 bytes: 32 of them make exactly the limit of 2,097,152, and the 33rd
        // brings the last 10 bytes, the first ones over it. The provider is called again until
        // done() is reached, so it must be called with the last piece.
        const std::size_t n = std::min<std::size_t>(64 * 1024, big.size() - offset);
        sink.write(big.data() + offset, n);
        if (offset + n == big.size()) sink.done();
        return true;
      },
      "application/json");
  // An answer has to arrive at all: a server that merely dropped the connection at the limit would
  // leave the client with an error and no sentence.
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 413);
  EXPECT_EQ(r->body, "Failed to buffer the request body: length limit exceeded");
}

// A body framed in a way the server does not read whole is refused with a
// sentence: a coding other than plain chunks (501, never read as chunks),
// a chunk whose size does not fit in 64 bits (400, never taken for a body
// that broke off).
TEST_F(LanServerTest, ABodyFramedBeyondPlainChunksIsRefusedWithASentence) {
  const std::string body = R"({"cmd":"is_first_run"})";
  char size[16];
  // Chunk sizes are written in hexadecimal: this body has 22 bytes, so the line reads 16. A
  // decimal 22 would announce 34 bytes and run past the body.
  std::snprintf(size, sizeof size, "%zx", body.size());
  const std::string chunks = std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
  struct Framing {
    const char* coding;
    std::string body;
    int status;
    const char* text;
  };
  const char* const kCodingText =
      "This server reads a request body sent as it is or in plain chunks "
      "(Transfer-Encoding: chunked) only";
  // The first two rows carry well-formed chunks, so only the named coding can be the cause of the
  // refusal. In the last row the size is a 1 followed by 20 zeros, in hexadecimal 2 to the power
  // of 80, far beyond 64 bits.
  const Framing kFramings[] = {
      {"gzip, chunked", chunks, 501, kCodingText},
      {"chunked, chunked", chunks, 501, kCodingText},
      {"gzip", body, 501, kCodingText},
      {"chunked", "1" + std::string(20, '0') + "\r\n" + body + "\r\n0\r\n\r\n", 400,
       "Failed to buffer the request body: its chunks are not well formed"},
  };
  for (const Framing& framing : kFramings) {
    SCOPED_TRACE(framing.coding);
    RawClient client(server_->port());
    // Written by hand on a raw connection, because an ordinary HTTP client frames the body itself
    // and would not send these combinations.
    ASSERT_TRUE(client.send(
        "POST /api/v1/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
        "\r\nContent-Type: application/json\r\nTransfer-Encoding: " + framing.coding + "\r\n\r\n" +
        framing.body));
    const std::string answer = client.read_answer();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(framing.status) + " ")) << answer;
    // The blank line before the text ends the headers, so this compares the whole body and not
    // only its last words.
    EXPECT_TRUE(answer.ends_with(std::string("\r\n\r\n") + framing.text)) << answer;
  }
  // Plain chunks are read.
  RawClient client(server_->port());
  // The same chunks as in the refused rows now pass, and the capital letter shows that the name of
  // the coding is matched without regard to case.
  ASSERT_TRUE(client.send(
      "POST /api/v1/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
      "\r\nContent-Type: application/json\r\nTransfer-Encoding: Chunked"
      "\r\n\r\n" +
      chunks));
  EXPECT_TRUE(client.read_answer().starts_with("HTTP/1.1 200 "));
}

TEST_F(LanServerTest, SignInAnswersASessionTokenAndSignOutEndsIt) {
  HttpAnswer a =
      call("login", {{"username", "admin"}, {"password", std::string(kInitialAdminPassword)}});
  ASSERT_EQ(a.status, 200) << a.body;
  const Json user = Json::parse(a.body);
  EXPECT_EQ(user["role"], "ADMIN");
  const std::string token = user["session_token"];
  // Tests below make up tokens of this same length, so that they are refused for being unknown and
  // not for their size.
  EXPECT_EQ(token.size(), 43u);
  // Keys come out in byte order, the token among them.
  EXPECT_EQ(a.body,
            R"({"id":1,"name":"Administrator","phone":null,"role":"ADMIN","session_token":")" +
                token + R"(","username":"admin"})");
  // The token is not kept in the database.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE details LIKE '%" + token + "%'"), 0);

  HttpAnswer out = call("logout", nullptr, token);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.body, "null");
  // Signing out twice, or without a session, is harmless.
  EXPECT_EQ(call("logout", nullptr, token).status, 200);
  EXPECT_EQ(call("logout").status, 200);

  HttpAnswer wrong = call("login", {{"username", "admin"}, {"password", "nope"}});
  // A wrong password answers 500 with a sentence, not 401, which on other commands means that the
  // session is missing or over.
  EXPECT_EQ(wrong.status, 500);
  EXPECT_EQ(wrong.body, "Invalid username or password");
  EXPECT_EQ(wrong.body.find("session_token"), std::string::npos);
}

TEST_F(LanServerTest, RepeatedFailedSignInsAreSlowedDown) {
  const Json wrong = {{"username", "admin"}, {"password", "guess"}};
  const Json right = {{"username", "admin"}, {"password", std::string(kInitialAdminPassword)}};
  // The free failures are answered like any wrong password; the throttle steps in only with the
  // attempt after them.
  for (int i = 0; i < network::SignInThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(call("login", wrong).status, 500) << i;
  }
  // Even the right password is turned away during the wait, so the answer gives no hint whether a
  // guess was correct.
  HttpAnswer slowed = call("login", right);
  EXPECT_EQ(slowed.status, 429);
  EXPECT_EQ(slowed.body, "Too many failed sign-ins from this computer. Try again in 1 second.");
  EXPECT_EQ(slowed.header("Retry-After"), "1");
  // The clock is moved by hand, so the wait passes without sleeping. The server reads it from its
  // own threads, hence the atomic load and store; this thread alone moves it here.
  now_ = now_.load() + std::chrono::seconds(1);
  EXPECT_EQ(call("login", right).status, 200);
  // The success takes back only its own attempt: the guesses before it
  // still count, so a known password between guesses resets nothing.
  EXPECT_EQ(call("login", wrong).status, 429);
  // One second is enough again: the attempt just turned away with 429 did not lengthen the wait.
  now_ = now_.load() + std::chrono::seconds(1);
  EXPECT_EQ(call("login", right).status, 200);
}

TEST_F(LanServerTest, ForgedActingUserIsReplacedByTheSessionsUser) {
  // The id is kept to compare with the order's author at the end; the order itself names another
  // user.
  const int64_t cashier = add_cashier();
  const std::string token = sign_in("casey", "casey-pw");
  const Json input = one_shirt_order(500, "2020-01-01");  // claims to be the administrator
  HttpAnswer created = call("create_order", {{"input", input}}, token);
  ASSERT_EQ(created.status, 200) << created.body;
  // Used here to read a value, not to count rows: the test makes a single order, so the query
  // gives the one author stored.
  EXPECT_EQ(count("SELECT created_by FROM orders"), cashier);
}

// Walks the whole command table, so a new row is tested without a change here. Each command is
// called with empty arguments, and access must be decided before these are looked at, or a missing
// field would hide a 401 or 403. The same two tokens serve the entire walk, so no command called
// this way may end a session.
TEST_F(LanServerTest, EveryServedCommandIsHeldAsItsRowDeclares) {
  add_cashier();
  const std::string cashier = sign_in("casey", "casey-pw");
  const std::string admin = sign_in("admin", std::string(kInitialAdminPassword));
  int walked = 0;
  for (const commands::CommandRow& row : commands::all_commands()) {
    const std::string name(row.name);
    // Rows that are not served are refused even to an administrator, so the answer depends on the
    // table and not on the caller.
    if (!row.served) {
      EXPECT_EQ(call(name, Json::object(), admin).status, 400) << name;
      continue;
    }
    ++walked;
    const HttpAnswer anonymous = call(name, Json::object());
    // Compared as two truths, so it fails both ways: when a command that needs a session runs
    // without one, and when an open command asks for one.
    EXPECT_EQ(anonymous.status == 401, row.access.session) << name << ": " << anonymous.body;
    // A refusal speaks to the person at the counter: it never names the
    // command behind the screen.
    if (anonymous.status == 401) {
      EXPECT_EQ(anonymous.body, "Sign in on this terminal to continue") << name;
      EXPECT_EQ(anonymous.header("WWW-Authenticate"), "Bearer");
    }
    const HttpAnswer as_cashier = call(name, Json::object(), cashier);
    EXPECT_NE(as_cashier.status, 401) << name;
    // Exactly the commands reserved to administrators are refused; a stray 403 on any other row
    // fails as well.
    EXPECT_EQ(as_cashier.status == 403, row.access.min_role == commands::Role::kAdmin)
        << name << ": " << as_cashier.body;
    if (as_cashier.status == 403) {
      EXPECT_EQ(as_cashier.body, "Access Denied: Only Administrators are allowed to do this")
          << name;
    }
    // Other statuses are allowed here, since empty arguments are often wrong for a command; what
    // counts is that access was granted.
    const HttpAnswer as_admin = call(name, Json::object(), admin);
    EXPECT_NE(as_admin.status, 401) << name;
    EXPECT_NE(as_admin.status, 403) << name;
  }
  // Guards the walk itself: with an empty table, or one where hardly any row is served, the loop
  // would pass without having tested much.
  EXPECT_GT(walked, 30);
  // A token that was never issued counts as no session.
  EXPECT_EQ(call("list_users", nullptr, std::string(43, 'A')).status, 401);
  // After signing out the token opens nothing.
  EXPECT_EQ(call("get_time_slots", nullptr, cashier).status, 200);
  // The call just before succeeded with the same token, so the 401 after this one comes from
  // signing out.
  EXPECT_EQ(call("logout", nullptr, cashier).status, 200);
  EXPECT_EQ(call("get_time_slots", nullptr, cashier).status, 401);
}

// A session keeps only the rights its account still has: each change below
// ends it, whether made through the commands or behind the server's back
// (a restored backup replaces the accounts wholesale).
TEST_F(LanServerTest, SessionsEndWhenTheirAccountChanges) {
  const int64_t ada = add_ada();
  auto ada_as = [&](const char* role, bool active) { return ada_update(ada, role, active); };
  // Each row makes its change between two calls of one session and then takes it back, because the
  // next row signs in again as an active administrator with the first password.
  const struct {
    const char* change;
    std::function<void()> apply;
    std::function<void()> undo;
    const char* why;  // what the terminal is told
  } cases[] = {
      {"deactivated", [&] { page_door_.call("update_user", ada_as("ADMIN", false)); },
       [&] { page_door_.call("update_user", ada_as("ADMIN", true)); },
       "This account has been deactivated"},
      {"demoted", [&] { page_door_.call("update_user", ada_as("CASHIER", true)); },
       [&] { page_door_.call("update_user", ada_as("ADMIN", true)); },
       "Your role was changed; sign in again"},
      {"given a new password",
       [&] {
         page_door_.call("change_user_password",
                         {{"id", ada}, {"newPasswordCleartext", "ada-pw-2"}});
       },
       [&] {
         page_door_.call("change_user_password", {{"id", ada}, {"newPasswordCleartext", "ada-pw"}});
       },
       "Your password was changed; sign in again"},
      {"replaced by a restore",
       [&] {
         // Written straight into the table, past the commands, so nothing tells the server of it.
         // The stored hash now differs from the one at sign-in, which is reported as a changed
         // password.
         exec("UPDATE users SET password_hash = password_hash || 'x' WHERE username = 'ada'");
       },
       [&] {
         page_door_.call("change_user_password", {{"id", ada}, {"newPasswordCleartext", "ada-pw"}});
       },
       "Your password was changed; sign in again"},
  };
  // Signed in before any of the changes and used again only at the end, to show that ending one
  // account's sessions leaves another's alone.
  const std::string admin = sign_in("admin", std::string(kInitialAdminPassword));
  for (const auto& c : cases) {
    const std::string token = sign_in("ada", "ada-pw");
    ASSERT_EQ(call("list_users", nullptr, token).status, 200) << c.change;
    c.apply();
    const Json new_admin = {{"name", "Mallory"},
                            {"username", "mallory"},
                            {"password_cleartext", "m-pw"},
                            {"role", "ADMIN"}};
    // Asked twice because the reason must last: the second refusal has to repeat it and not fall
    // back to the general sentence about an ended session. The command would create an
    // administrator, so a session that kept its old rights would leave a trace in the users table.
    for (int again = 0; again < 2; ++again) {
      HttpAnswer refused = call("create_user", new_admin, token);
      EXPECT_EQ(refused.status, 401) << c.change << ": " << refused.body;
      EXPECT_EQ(refused.body, c.why) << c.change;
    }
    c.undo();
    // The session stays ended when the account is put back.
    EXPECT_EQ(call("list_users", nullptr, token).status, 401) << c.change;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE username = 'mallory'"), 0);
  // Other accounts' sessions are untouched.
  EXPECT_EQ(call("list_users", nullptr, admin).status, 200);
}

TEST_F(LanServerTest, SessionsEndAfterALongIdleTime) {
  const std::string token = sign_in("admin", std::string(kInitialAdminPassword));
  // Eleven hours without a call are still within the limit, and this call starts the count anew.
  // The next step waits 12 hours and 1 minute from here, not from the sign-in, and that is too
  // long.
  now_ = now_.load() + std::chrono::hours(11);
  EXPECT_EQ(call("list_users", nullptr, token).status, 200);
  now_ = now_.load() + std::chrono::hours(12) + std::chrono::minutes(1);
  const HttpAnswer ended = call("list_users", nullptr, token);
  EXPECT_EQ(ended.status, 401);
  EXPECT_EQ(ended.body, "Your session has ended; sign in again");
}

// Sessions end when the server stops; only a token that an earlier run of
// the program's server issued is told so, any other unknown one is told
// its session ended.
TEST_F(LanServerTest, OnlyATokenOfAnEarlierRunIsToldTheServerRestarted) {
  // A slot of its own is used, because the test has to stop and start the server within one run of
  // the program, on the same database.
  network::LanServerOptions options;
  options.address = "127.0.0.1";
  options.api.db_path = path();
  options.api.now = [this] { return now_.load(); };
  network::LanServerSlot slot(options);
  ASSERT_TRUE(slot.start(0).ok());
  const std::string earlier = admin_token_from(*slot.port(), "127.0.0.1");
  // Starting a running slot replaces its server, which ends the first token's session. Port 0 lets
  // the system choose a port each time, so the port is asked for again after every start.
  ASSERT_TRUE(slot.start(0).ok());
  const std::string current = admin_token_from(*slot.port(), "127.0.0.1");
  ASSERT_EQ(earlier.size(), 43u);
  std::string altered = current;
  // The new last letter differs from the old one whatever that was, so the token keeps its length
  // and nearly all its letters but was never issued.
  altered.back() = altered.back() == 'A' ? 'B' : 'A';
  const std::string restarted = "The server was restarted; sign in again";
  const std::string ended = "Your session has ended; sign in again";
  const struct {
    const char* name;
    std::string token;
    const std::string& text;
  } cases[] = {
      {"of the earlier run", earlier, restarted},
      {"made up", std::string(43, 'x'), ended},
      {"made up in the form of this run's", altered, ended},
      {"too short", "abc", ended},
  };
  for (const auto& c : cases) {
    const std::string answer =
        raw_call(*slot.port(), "127.0.0.1", R"({"cmd":"list_users"})", c.token);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 401 ")) << c.name << ": " << answer;
    // Two tokens of the right length, one issued earlier and one made up, must get different
    // sentences; the text is compared up to the blank line before it.
    EXPECT_TRUE(answer.ends_with("\r\n\r\n" + c.text)) << c.name << ": " << answer;
  }
}

// Deactivated and reactivated (or demoted and promoted back, or given a new
// password and the old one again) between two calls: the account reads as
// it did at sign-in, but the session still ends, and says why. So it does
// when another program changes the account, and when a backup is restored.
TEST_F(LanServerTest, ASessionEndsOnAnyChangeOfItsAccountEvenWhenUndone) {
  const int64_t ada = add_ada();
  auto ada_as = [&](const char* role, bool active) { return ada_update(ada, role, active); };
  // Goes through the page's own door, so the change is made without using the session under test.
  auto set_password = [&](const char* password) {
    page_door_.call("change_user_password", {{"id", ada}, {"newPasswordCleartext", password}});
  };
  auto restore_copy_of_itself = [&] { restore_copy_of_the_shop(); };
  // Every row leaves the account as it was before the next call, so comparing its present state
  // with that at sign-in would find nothing. The reason expected is that of the change, not of its
  // undoing.
  const struct {
    const char* change;
    std::function<void()> change_and_undo;
    const char* why;
  } cases[] = {
      {"deactivated and reactivated",
       [&] {
         page_door_.call("update_user", ada_as("ADMIN", false));
         page_door_.call("update_user", ada_as("ADMIN", true));
       },
       "This account has been deactivated"},
      {"demoted and promoted",
       [&] {
         page_door_.call("update_user", ada_as("CASHIER", true));
         page_door_.call("update_user", ada_as("ADMIN", true));
       },
       "Your role was changed; sign in again"},
      {"given a new password and the old one back",
       [&] {
         set_password("ada-pw-2");
         set_password("ada-pw");
       },
       "Your password was changed; sign in again"},
      {"deactivated and reactivated by another program",
       [&] {
         // Two separate statements on the database, the second undoing the first: no command runs,
         // yet the session must end and still name the deactivation.
         exec("UPDATE users SET is_active = 0 WHERE username = 'ada'");
         exec("UPDATE users SET is_active = 1 WHERE username = 'ada'");
       },
       "This account has been deactivated"},
      {"restored from a backup", restore_copy_of_itself,
       "The shop's data was restored from a backup; sign in again"},
  };
  // This session lives through the first four rows and ends with the restore in the last one;
  // without that row the final check would fail.
  const std::string admin_before = sign_in("admin", std::string(kInitialAdminPassword));
  for (const auto& c : cases) {
    const std::string token = sign_in("ada", "ada-pw");
    ASSERT_EQ(call("list_users", nullptr, token).status, 200) << c.change;
    // A profile saved unchanged ends nothing.
    page_door_.call("update_user", ada_as("ADMIN", true));
    // Saving a profile is the command that also demotes and deactivates, so this shows that a
    // session ends on a real difference and not on every save.
    ASSERT_EQ(call("list_users", nullptr, token).status, 200) << c.change;
    c.change_and_undo();
    // The second call must give the same reason as the first, so the server has to remember why
    // the session ended.
    for (int again = 0; again < 2; ++again) {
      const HttpAnswer refused = call("list_users", nullptr, token);
      EXPECT_EQ(refused.status, 401) << c.change;
      EXPECT_EQ(refused.body, c.why) << c.change;
      EXPECT_EQ(refused.header("WWW-Authenticate"), "Bearer") << c.change;
    }
    // Signing in again works.
    EXPECT_EQ(call("list_users", nullptr, sign_in("ada", "ada-pw")).status, 200) << c.change;
  }
  // Only a restore touches the other accounts' sessions.
  EXPECT_EQ(call("list_users", nullptr, admin_before).body,
            "The shop's data was restored from a backup; sign in again");
}

// Changes of the database's schema that are not a restore end no session:
// statistics that ANALYZE or "PRAGMA optimize" make for the first time, an
// index another program adds. A restore made after them still ends them.
TEST_F(LanServerTest, OnlyARestoreEndsSessionsAsRestored) {
  const std::string token = sign_in("admin", std::string(kInitialAdminPassword));
  // Run in this order on one session: the first ANALYZE makes sure the statistics table exists,
  // the second only fills it again, and the index is added and then dropped. Each step is followed
  // by a call that must still succeed.
  const char* changes[] = {
      "PRAGMA optimize(0x10002)",  // may make statistics for the first time
      "ANALYZE",                   // makes sqlite_stat1
      "ANALYZE",
      "CREATE INDEX other_program_index ON expenses(amount)",
      "DROP INDEX other_program_index",
  };
  for (const char* change : changes) {
    exec(change);
    const HttpAnswer a = call("list_users", nullptr, token);
    EXPECT_EQ(a.status, 200) << change << ": " << a.body;
  }
  // Confirms that the statistics table was really created, so the calls in the loop did live
  // through a change of the schema.
  EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"), 1);
  // The same token, alive after all the changes above, must end now: having let those pass may not
  // make the server overlook a restore.
  restore_copy_of_the_shop();
  const HttpAnswer a = call("list_users", nullptr, token);
  EXPECT_EQ(a.status, 401);
  EXPECT_EQ(a.body, "The shop's data was restored from a backup; sign in again");
}

// A client terminal asks a list for at most a thousand rows at a time; more
// (or "all" with a negative limit) is refused before anything is read. The
// page's own calls are not bounded.
TEST_F(LanServerTest, ListsOnTheNetworkGiveAtMostAThousandRowsACall) {
  const std::string token = sign_in("admin", std::string(kInitialAdminPassword));
  // Both ends of the range are tried: 1000 and 0 are answered, 1001 and -1 refused. A limit left
  // out or null is answered as well. In the array form the arguments go by position and the
  // seventh is the limit, so 5000 there is caught just as it is by name.
  const struct {
    const char* cmd;
    Json args;
    const char* refusal;  // nullptr: answered
  } cases[] = {
      {"list_orders",
       {{"limit", 200000}, {"offset", 0}},
       "invalid value: integer `200000`, expected a limit from 0 to 1000"},
      {"list_orders",
       {{"limit", 1001}},
       "invalid value: integer `1001`, expected a limit from 0 to 1000"},
      {"list_orders",
       {{"limit", -1}},
       "invalid value: integer `-1`, expected a limit from 0 to 1000"},
      {"list_orders", Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 5000, 0}),
       "invalid value: integer `5000`, expected a limit from 0 to 1000"},
      {"list_orders", {{"limit", 1000}, {"offset", 0}}, nullptr},
      {"list_orders", {{"limit", 0}}, nullptr},
      {"list_orders", Json::object(), nullptr},
      {"get_customers",
       {{"limit", 1000000}},
       "invalid value: integer `1000000`, expected a limit from 0 to 1000"},
      {"get_customers", {{"limit", nullptr}}, nullptr},
      {"get_customers", {{"limit", 200}}, nullptr},
      {"list_audit_logs",
       {{"limit", 5000}, {"offset", 0}},
       "invalid value: integer `5000`, expected a limit from 0 to 1000"},
      {"list_audit_logs", {{"limit", 100}, {"offset", 0}}, nullptr},
  };
  for (const auto& c : cases) {
    const HttpAnswer a = call(c.cmd, c.args, token);
    if (c.refusal == nullptr) {
      EXPECT_EQ(a.status, 200) << c.cmd << " " << c.args.dump() << ": " << a.body;
    } else {
      EXPECT_EQ(a.status, 400) << c.cmd << " " << c.args.dump();
      EXPECT_EQ(a.body, c.refusal) << c.cmd << " " << c.args.dump();
    }
  }
  // The same sizes that the network refuses, 5000 and even -1, give a list through the page's
  // door, so the bound belongs to the server and not to the commands.
  EXPECT_TRUE(page_door_.call("list_orders", {{"limit", 5000}, {"offset", 0}}).is_array());
  EXPECT_TRUE(page_door_.call("list_audit_logs", {{"limit", -1}, {"offset", 0}}).is_array());
}

TEST(LanServerLife, PortIsBoundAloneAndStopClosesIt) {
  // Declared first and so destroyed last: the directory with the database outlives the servers
  // that use it.
  TempDir dir;
  network::LanServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.api.db_path = shop_database_path(dir);
  auto first = network::LanServer::start(options);
  ASSERT_TRUE(first.ok()) << first.error().text;
  // The system chose the port for the first server; asking for that very number makes the second
  // start collide with it.
  options.port = (*first)->port();
  auto second = network::LanServer::start(options);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text, "Cannot listen on 127.0.0.1:" + std::to_string(options.port) +
                                     ": Address already in use");

  network::LanServerSlot slot(options);
  // The slot must fail with the same sentence as a direct start and keep it for later, while it
  // counts as not running.
  const Status taken = slot.start(options.port);  // taken by `first`
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().text, second.error().text);
  EXPECT_FALSE(slot.running());
  EXPECT_EQ(slot.start_failure(), second.error().text);  // what the network tab shows
  (*first)->stop();
  EXPECT_FALSE((*first)->serving());
  ASSERT_TRUE(slot.start(options.port).ok());  // free again at once
  EXPECT_TRUE(slot.running());
  // A start that succeeds clears the failure kept from the one before, so an old message does not
  // linger beside a running server.
  EXPECT_EQ(slot.start_failure(), std::nullopt);
  EXPECT_EQ(slot.port(), options.port);
  PatientClient client("127.0.0.1", options.port);
  EXPECT_EQ(client.Get("/api/v1/ping")->status, 200);

  ASSERT_TRUE(slot.start(0).ok());  // a restart elsewhere closes the old listener
  ASSERT_TRUE(slot.port().has_value());
  // The old port being different is what lets the next check tell the closed listener from the new
  // one.
  EXPECT_NE(*slot.port(), options.port);
  PatientClient old("127.0.0.1", options.port);
  EXPECT_FALSE(old.Get("/api/v1/ping"));

  slot.stop();
  EXPECT_FALSE(slot.running());
  EXPECT_FALSE(slot.port().has_value());
  // Stopping a slot that is already stopped changes nothing, so callers need not ask first whether
  // it runs.
  slot.stop();
  EXPECT_FALSE(slot.running());
}

}  // namespace
}  // namespace qs::testing
