// A stand-in for the cloud drive's sign-in and Drive services on 127.0.0.1
// (a free port), for tests. It records every request and checks what it is
// sent the way the provider would: the bearer token on every Drive call, the
// form fields of the token endpoint, the folder and upload bodies.
//
// By default it behaves like a working provider: /token issues numbered
// access tokens ("access-1", ...) and a refresh token, the Drive endpoints
// accept only tokens it issued and has not expired, folders it creates are
// found by later searches. A test may queue other answers per route
// ("POST /token"): a status with a body, a dropped connection, or no answer
// at all (held until the fake is destroyed).
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/install_values.h"
#include "gdrive/http_client.h"
#include "support/patience.h"

namespace qs::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;  // raw, without "?"
  std::string authorization;
  std::string content_type;
  std::string body;
  std::map<std::string, std::string> form;  // a form body's fields, decoded

  std::string line() const { return method + " " + path; }
};

struct CannedAnswer {
  enum class Kind { kAnswer, kDrop, kHang };
  Kind kind = Kind::kAnswer;
  int status = 200;
  std::string body;

  static CannedAnswer status_with(int status, std::string body = "{}") {
    return {Kind::kAnswer, status, std::move(body)};
  }
  static CannedAnswer drop() { return {Kind::kDrop, 0, {}}; }
  static CannedAnswer hang() { return {Kind::kHang, 0, {}}; }
};

// Limits for calls to the fake: patient_limits() wait up to kPatience for
// an answer; stall_limits() end a call whose transfer stalls for a second,
// for an answer that never comes (hang()).
inline gdrive::HttpLimits patient_limits() { return {kPatience, kPatience}; }
inline gdrive::HttpLimits stall_limits() { return {kPatience, std::chrono::seconds(1)}; }

class FakeGoogle {
 public:
  FakeGoogle();
  ~FakeGoogle();
  FakeGoogle(const FakeGoogle&) = delete;
  FakeGoogle& operator=(const FakeGoogle&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Installation values naming this server's endpoints.
  InstallValues install_values() const;

  // The next request of `route` ("GET /oauth2/v3/userinfo") gets `answer`
  // instead of the provider's behaviour; several queue in order.
  void queue(const std::string& route, CannedAnswer answer);
  // The token endpoint leaves out the refresh token from now on.
  void omit_refresh_token() { with_refresh_token_ = false; }
  // Every access token issued so far stops working.
  void expire_access_tokens();
  // A folder named "Sudvance_Backups" that exists before any upload.
  void add_folder(const std::string& id);

  std::vector<RecordedRequest> requests() const;
  void clear_requests();
  std::vector<std::string> request_lines() const;

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  void behave(const RecordedRequest& r, httplib::Response& res);
  bool bearer_ok(const RecordedRequest& r) const;

  httplib::Server server_;
  // Set by the server's thread once its accept loop has ended (or never
  // began, the listen having failed).
  std::atomic<bool> listen_ended_{false};
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool releasing_ = false;
  std::vector<RecordedRequest> requests_;
  std::map<std::string, std::deque<CannedAnswer>> queued_;
  std::set<std::string> valid_tokens_;
  std::vector<std::string> folders_;
  int issued_ = 0;
  int uploads_ = 0;
  bool with_refresh_token_ = true;
};

}  // namespace qs::testing
