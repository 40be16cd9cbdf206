/*
 * Serves each GET and POST on a background thread through handle(), which records the request and
 * then gives the route's next queued answer or, if none is queued, lets behave() play the
 * provider. One mutex guards the record, the queues, the tokens and the folders; handle() keeps it
 * locked while behave() runs, so behave() and bearer_ok() must not lock it again. Shutdown has a
 * fixed order: release the hung requests, wait until the accept loop can be stopped, stop it, then
 * join the thread.
 */
#include "fake_google.h"

#include <cstdio>
#include <cstdlib>

#include "core/listen_socket.h"
#include "support/initialized_database.h"

namespace qs::testing {
namespace {

constexpr const char* kJson = "application/json; charset=UTF-8";
constexpr const char* kClientId = "123456789012-fakeclientfakeclientfakeclient12.apps.example";
constexpr const char* kClientSecret = "FAKE-secret-for-the-fake-google-00";
constexpr const char* kFolderQuery =
    "name='Sudvance_Backups' and mimeType='application/vnd.google-apps.folder' and "
    "trashed=false";

// The parser decodes names and values. A map keeps one value per key, so a field sent twice shows
// up once.
std::map<std::string, std::string> form_fields(const std::string& body) {
  httplib::Params params;
  httplib::detail::parse_query_text(body, params);
  return {params.begin(), params.end()};
}

}  // namespace

FakeGoogle::FakeGoogle() {
  server_.set_socket_options(set_listen_socket_options);
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    handle(req, res);
  };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  // Binding here and not on the thread makes port_ valid for base_url() as soon as the constructor
  // returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  // Started in the constructor's body, when the mutex and the other members declared after thread_
  // already exist for the handlers to use.
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    listen_ended_ = true;
  });
}

FakeGoogle::~FakeGoogle() {
  {
    // The flag is set under the lock so that a hung request cannot test it, miss the notification
    // and then sleep for good. Such a request would keep its handler busy and the join below
    // waiting.
    const std::lock_guard lock(mutex_);
    releasing_ = true;
  }
  released_.notify_all();
  // stop() does nothing before the accept loop runs: it is waited for, with
  // a deadline, unless the listen already ended.
  if (!eventually([this] { return server_.is_running() || listen_ended_; })) {
    // Going on would hang: stop() would have no effect and join() would wait for a thread that
    // does not end.
    std::fprintf(stderr, "The fake drive server's accept loop never began.\n");
    std::abort();
  }
  server_.stop();
  thread_.join();
}

InstallValues FakeGoogle::install_values() const {
  InstallValues v = test_install_values();
  v.gdrive_client_id = kClientId;
  v.gdrive_client_secret = kClientSecret;
  v.gdrive_auth_url = base_url() + "/o/oauth2/v2/auth";
  v.gdrive_token_url = base_url() + "/token";
  v.gdrive_userinfo_url = base_url() + "/oauth2/v3/userinfo";
  v.gdrive_scopes =
      "https://www.example.com/auth/drive.file https://www.example.com/auth/userinfo.email";
  v.gdrive_api_url = base_url() + "/drive/v3";
  v.gdrive_upload_url = base_url() + "/upload/drive/v3";
  return v;
}

// The route is compared with RecordedRequest::line(), which has the method and path but no query.
// A route written with "?q=..." would never match.
void FakeGoogle::queue(const std::string& route, CannedAnswer answer) {
  const std::lock_guard lock(mutex_);
  queued_[route].push_back(std::move(answer));
}

void FakeGoogle::expire_access_tokens() {
  const std::lock_guard lock(mutex_);
  // Refresh tokens sit in the same set under the prefix "refresh-" and stay valid, so a client can
  // still trade one for a new access token.
  std::erase_if(valid_tokens_, [](const std::string& t) { return t.starts_with("access-"); });
}

void FakeGoogle::add_folder(const std::string& id) {
  const std::lock_guard lock(mutex_);
  folders_.push_back(id);
}

std::vector<RecordedRequest> FakeGoogle::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void FakeGoogle::clear_requests() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
}

std::vector<std::string> FakeGoogle::request_lines() const {
  std::vector<std::string> lines;
  // requests() takes the lock and returns a copy, so this method must not hold the lock itself.
  for (const RecordedRequest& r : requests()) lines.push_back(r.line());
  return lines;
}

void FakeGoogle::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  const size_t question = req.target.find('?');
  r.query = question == std::string::npos ? "" : req.target.substr(question + 1);
  r.authorization = req.get_header_value("Authorization");
  r.content_type = req.get_header_value("Content-Type");
  r.body = req.body;
  // The comparison is exact: a content type with a charset added leaves form empty, and the token
  // endpoint then sees its fields as absent.
  if (r.content_type == "application/x-www-form-urlencoded") r.form = form_fields(r.body);

  std::unique_lock lock(mutex_);
  // Recorded before any answer is chosen, so refused, dropped and hung requests are listed too.
  requests_.push_back(r);
  auto& queue = queued_[r.line()];
  if (queue.empty()) return behave(r, res);  // keeps the lock: the fake's state changes
  // Copied, because pop_front() destroys the element in the queue.
  const CannedAnswer answer = queue.front();
  queue.pop_front();
  switch (answer.kind) {
    case CannedAnswer::Kind::kAnswer:
      res.status = answer.status;
      res.set_content(answer.body, kJson);
      return;
    case CannedAnswer::Kind::kDrop:
      // Promises a body and closes the connection before sending it.
      res.set_content_provider(1000, kJson,
                               [](size_t, size_t, httplib::DataSink&) { return false; });
      return;
    case CannedAnswer::Kind::kHang:
      // Waiting gives up the mutex, so other requests are still served and the destructor can take
      // it to set releasing_.
      released_.wait(lock, [this] { return releasing_; });
      return;
  }
}

// Reads valid_tokens_, so the caller must hold mutex_. The 7 is the length of "Bearer " with its
// space.
bool FakeGoogle::bearer_ok(const RecordedRequest& r) const {
  return r.authorization.starts_with("Bearer ") &&
         valid_tokens_.contains(r.authorization.substr(7));
}

void FakeGoogle::behave(const RecordedRequest& r, httplib::Response& res) {
  const auto answer = [&res](int status, const std::string& body) {
    res.status = status;
    res.set_content(body, kJson);
  };
  // Handled ahead of the bearer check, since a client asking for its first access token has none
  // to show.
  if (r.line() == "POST /token") {
    const auto field = [&r](const char* name) {
      auto it = r.form.find(name);
      return it == r.form.end() ? std::string("<absent>") : it->second;
    };
    if (field("client_id") != kClientId || field("client_secret") != kClientSecret) {
      return answer(401, R"({"error":"invalid_client"})");
    }
    const std::string grant = field("grant_type");
    // Any code is accepted except "bad-code", which a test can send to get invalid_grant. A
    // refresh must name a token that was issued here.
    const bool by_code = grant == "authorization_code" && field("code") != "bad-code" &&
                         field("redirect_uri") != "<absent>";
    const bool by_refresh =
        grant == "refresh_token" && valid_tokens_.contains(field("refresh_token"));
    if (!by_code && !by_refresh) return answer(400, R"({"error":"invalid_grant"})");
    // Both kinds of token share one counter: a first sign-in gives access-1 and refresh-1, and
    // refreshing then gives access-2 with no new refresh token.
    const std::string access = "access-" + std::to_string(++issued_);
    valid_tokens_.insert(access);
    std::string body = R"({"access_token":")" + access + R"(","expires_in":3599,)";
    if (by_code && with_refresh_token_) {
      const std::string refresh = "refresh-" + std::to_string(issued_);
      valid_tokens_.insert(refresh);
      body += R"("refresh_token":")" + refresh + R"(",)";
    }
    return answer(200, body + R"("token_type":"Bearer"})");
  }
  if (!bearer_ok(r))
    return answer(401, R"({"error":{"code":401,"message":"Invalid Credentials"}})");
  if (r.line() == "GET /oauth2/v3/userinfo") {
    return answer(200, R"({"sub":"1","email":"shop@example.com","name":"Shop Owner"})");
  }
  if (r.line() == "GET /drive/v3/files") {
    httplib::Params params;
    httplib::detail::parse_query_text(r.query, params);
    // The search is compared after decoding but otherwise letter for letter, so a change to the
    // client's folder query needs the same change in kFolderQuery.
    if (params.find("q") == params.end() || params.find("q")->second != kFolderQuery) {
      return answer(400, R"({"error":"bad query"})");
    }
    std::string files;
    for (const std::string& id : folders_) {
      files += std::string(files.empty() ? "" : ",") + R"({"id":")" + id +
               R"(","name":"Sudvance_Backups"})";
    }
    return answer(200, R"({"files":[)" + files + "]}");
  }
  if (r.line() == "POST /drive/v3/files") {
    // The body is compared as text, so the order of the keys and the absence of spaces matter.
    if (r.content_type != "application/json" ||
        r.body !=
            R"({"mimeType":"application/vnd.google-apps.folder","name":"Sudvance_Backups"})") {
      return answer(400, R"({"error":"bad folder"})");
    }
    // Numbered by how many folders exist: folder-1 when there are none, folder-2 after one
    // add_folder().
    folders_.push_back("folder-" + std::to_string(folders_.size() + 1));
    return answer(
        200, R"({"id":")" + folders_.back() +
                 R"(","name":"Sudvance_Backups","mimeType":"application/vnd.google-apps.folder"})");
  }
  if (r.line() == "POST /upload/drive/v3/files") {
    // Only the query and the content type are checked here; tests look at the parts of the upload
    // in the recorded body.
    if (r.query != "uploadType=multipart" ||
        !r.content_type.starts_with("multipart/related; boundary=")) {
      return answer(400, R"({"error":"bad upload"})");
    }
    return answer(200, R"({"id":"file-)" + std::to_string(++uploads_) + R"(","name":"upload"})");
  }
  answer(404, R"({"error":"not found"})");
}

}  // namespace qs::testing
