/*
 * Answers a front end request by reducing its path to a table key, finding the key by binary
 * search and unpacking that entry's brotli stream into memory. The content type comes from the
 * extension alone, not from the bytes. Nothing is kept between calls: the decoder and the body
 * belong to one request. A missing or damaged entry comes back as an ordinary response with a
 * status and a short text.
 */
#include "app/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace qs::app {
namespace {

constexpr std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".svg", "image/svg+xml"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".map", "application/json"},
    {".wasm", "application/wasm"},
};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: in "/v1.2/readme" the dot is at 3 and the
  // slash at 5, so the file has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view ext = path.substr(dot);
  for (const auto& [known, type] : kContentTypes) {
    // Equal sizes are required first, as std::equal reads as many characters of known as ext has.
    // Only ext is folded, so the list must stay in lower case.
    if (known.size() == ext.size() &&
        std::equal(ext.begin(), ext.end(), known.begin(), [](char a, char b) {
          return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
        })) {
      return type;
    }
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(AssetTable table, std::string_view request_path) {
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  if (request_path.empty() || request_path == "/") request_path = "/index.html";

  const auto it = std::lower_bound(
      table.begin(), table.end(), request_path,
      [](const AssetEntry& e, std::string_view p) { return std::string_view(e.path) < p; });
  // lower_bound gives the first path not less than the request, which may be another file.
  if (it == table.end() || std::string_view(it->path) != request_path) {
    return {404, "text/plain; charset=utf-8", "Not found"};
  }

  std::string body;
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (state == nullptr) return {500, "text/plain; charset=utf-8", "Damaged asset"};
  size_t avail_in = it->size;
  const uint8_t* next_in = it->data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t chunk[65536];
    size_t avail_out = sizeof chunk;
    uint8_t* next_out = chunk;
    result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out,
                                           nullptr);
    // With 5536 bytes of the chunk left unused, 60000 are appended.
    body.append(reinterpret_cast<const char*>(chunk), sizeof chunk - avail_out);
  }
  // The whole input was offered at once, so a call for more means a cut stream; bytes left after
  // its end also count as damage.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) {
    return {500, "text/plain; charset=utf-8", "Damaged asset"};
  }
  return {200, std::string(content_type_for(request_path)), std::move(body)};
}

}  // namespace qs::app
