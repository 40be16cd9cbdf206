// The body of a JSON answer of an httplib server, sent as it is.
#pragma once

#include <string>

namespace httplib {
struct Response;
}

namespace qs::network {

// Makes `body` the response's content with the type "application/json",
// never compressed. httplib compresses an "application/json" body for any
// client that accepts it and prefers brotli at its slowest quality: the
// answer of the whole payment register (about 50 MB) kept a worker busy for
// minutes. A body given through a content provider of known length is sent
// uncompressed, under the same type.
//
// Thread safety: touches only `res`.
void set_json_answer(httplib::Response& res, std::string body);

}  // namespace qs::network
