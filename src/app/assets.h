// The front end's files, compiled into the program as brotli streams, and
// how they are answered: the same for the window's app:// scheme and for the
// headless test host.
//
// Thread safety: the table is constant; serve_asset() may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qs::app {

struct AssetEntry {
  const char* path;     // absolute, forward slashes: "/index.html"
  const uint8_t* data;  // one brotli stream
  size_t size;
};

// Sorted by path (the generator writes it so).
using AssetTable = std::span<const AssetEntry>;

// The table built from the front end (defined by the generated source of the
// program and of the test host).
AssetTable embedded_assets();

// The policy sent with every answer. Scripts and styles come from the app
// itself; commands may go to the shop's server on the LAN over plain HTTP.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self' http: https:; "
    "worker-src 'self' blob:; object-src 'none'; frame-src 'none'; base-uri 'self'; "
    "form-action 'none'";

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The content type for a path's extension ("application/octet-stream" when
// unknown).
std::string_view content_type_for(std::string_view path);

// Answers one request path ("/" means "/index.html"; a query or fragment is
// ignored). Each call decompresses the entry anew. A missing path answers
// 404 "Not found"; an entry that does not decompress 500 "Damaged asset".
AssetResponse serve_asset(AssetTable table, std::string_view request_path);

}  // namespace qs::app
