// One HTTP(S) request to the cloud drive, made with libcurl. Every request
// has a connect time-out and a low-speed limit, so an unreachable or silent
// server ends in an error instead of hanging the caller. Redirects are not
// followed; only http and https are spoken.
//
// Thread safety: send_http may run on several threads at once; each call
// uses its own handle.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/durable_file.h"
#include "core/result.h"

namespace qs::gdrive {

struct HttpLimits {
  std::chrono::milliseconds connect_timeout{15000};
  // A transfer that moves less than one byte per second for this long,
  // including a server that accepts and never answers, is abandoned.
  std::chrono::seconds low_speed_time{60};
};

struct HttpRequest {
  enum class Method { kGet, kPost };
  Method method = Method::kGet;
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with kPost
  // With kPost, when set: sent after `body`, the whole of this file as the
  // system gave its size at the open, read a piece at a time as the
  // transfer takes it (so a large file is never held in memory), then
  // `body_tail`. The file must stay open for the call.
  const RegularFile* body_file = nullptr;
  std::string body_tail;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Sends `request` and reads the whole answer. Fails with "request to
// <address> failed: <reason>" when no answer arrives (no connection, time-out,
// dropped connection, a body file cut short) and with "HTTP status <n> from <address>" when the
// answer's status is 400 or above. The address is shown without its query.
Result<HttpResponse> send_http(const HttpRequest& request, const HttpLimits& limits);

}  // namespace qs::gdrive
