#include "gdrive/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/exception_guard.h"

namespace qs::gdrive {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl's global set-up is not safe to race with the first handles.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Called by libcurl, which an exception must not cross: a body that cannot
// be kept (memory ran out) ends the transfer with a write error instead.
size_t append_body(char* data, size_t size, size_t count, void* target) {
  const bool kept = run_guarded("receiving an HTTP answer", [&] {
    static_cast<std::string*>(target)->append(data, size * count);
  });
  return kept ? size * count : 0;
}

// Appends one line; false when out of memory (the list is kept).
bool append_header(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// A request's body as libcurl takes it, a piece at a time: the text before
// the file, the file read at its places, the text after it.
class BodyReader {
 public:
  explicit BodyReader(const HttpRequest& request)
      : head_(request.body),
        file_(request.body_file),
        file_size_(request.body_file != nullptr ? request.body_file->size : 0),
        tail_(request.body_tail) {}

  uint64_t size() const { return head_.size() + file_size_ + tail_.size(); }

  // Called by libcurl for the next piece: how many bytes it put at `to`, or
  // CURL_READFUNC_ABORT when the file cannot be read or ends early.
  static size_t read(char* to, size_t size, size_t count, void* self) {
    return static_cast<BodyReader*>(self)->fill(to, size * count);
  }

 private:
  size_t fill(char* to, size_t room) {
    size_t put = 0;
    while (put < room && at_ < size()) {
      if (at_ < head_.size()) {
        put += copy_text(head_, at_, to + put, room - put);
      } else if (at_ < head_.size() + file_size_) {
        const uint64_t in_file = at_ - head_.size();
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(room - put, file_size_ - in_file));
        const ssize_t n = ::pread(file_->fd.get(), to + put, want, static_cast<off_t>(in_file));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CURL_READFUNC_ABORT;
        put += static_cast<size_t>(n);
        at_ += static_cast<uint64_t>(n);
      } else {
        put += copy_text(tail_, at_ - head_.size() - file_size_, to + put, room - put);
      }
    }
    return put;
  }

  // Copies what fits of `text` from `from` on, and moves on past it.
  size_t copy_text(std::string_view text, uint64_t from, char* to, size_t room) {
    const size_t n = std::min<size_t>(room, text.size() - static_cast<size_t>(from));
    std::memcpy(to, text.data() + from, n);
    at_ += n;
    return n;
  }

  std::string_view head_;
  const RegularFile* file_;
  uint64_t file_size_;
  std::string_view tail_;
  uint64_t at_ = 0;
};

std::string without_query(const std::string& url) { return url.substr(0, url.find('?')); }

Error transport_error(const std::string& url, CURLcode code, const char* detail) {
  const std::string reason = detail[0] != '\0' ? detail : curl_easy_strerror(code);
  return Error{"request to " + without_query(url) + " failed: " + reason};
}

}  // namespace

Result<HttpResponse> send_http(const HttpRequest& request, const HttpLimits& limits) {
  init_curl_once();
  CurlHandle curl(curl_easy_init());
  if (!curl) return transport_error(request.url, CURLE_FAILED_INIT, "");

  HeaderList headers;
  bool listed = true;
  for (const std::string& line : request.headers) listed = listed && append_header(headers, line);
  // Without this libcurl may wait for a "100 Continue" before sending a body.
  if (!listed || !append_header(headers, "Expect:")) {
    return transport_error(request.url, CURLE_OUT_OF_MEMORY, "");
  }

  HttpResponse response;
  char detail[CURL_ERROR_SIZE] = {0};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  BodyReader body(request);
  if (request.method == HttpRequest::Method::kPost) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (request.body_file != nullptr) {
      curl_easy_setopt(h, CURLOPT_READFUNCTION, &BodyReader::read);
      curl_easy_setopt(h, CURLOPT_READDATA, &body);
    } else {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) return transport_error(request.url, code, detail);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  if (response.status >= 400) {
    return Error{"HTTP status " + std::to_string(response.status) + " from " +
                 without_query(request.url)};
  }
  return response;
}

}  // namespace qs::gdrive
