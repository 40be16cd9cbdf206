/*
 * Checks how packed assets are looked up and answered, using a small fixture site. The table comes
 * from fixture_assets, serve_asset turns it and a request path into a status, a type and a body,
 * and the body is compared with the source file on disk. Further tests cover damaged data, the
 * type chosen by extension and the content security policy's text.
 */
#include "app/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

qs::app::AssetTable fixture_assets();

namespace qs::app {
namespace {

// Reads in binary, so the bytes compare exactly with a served body. A file that cannot be opened
// reads as an empty string.
std::string fixture_file(const std::string& relative) {
  std::ifstream in(std::filesystem::path(QS_SOURCE_DIR) / "tests/app/fixture_site" / relative,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetsTest, TableHoldsEveryFileSortedByPath) {
  const AssetTable table = fixture_assets();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_STREQ(table[0].path, "/assets/garments/item_001.webp");
  EXPECT_STREQ(table[3].path, "/index.html");
  // Strictly less, so a path listed twice fails as well as one out of order.
  for (size_t i = 1; i < table.size(); ++i) {
    EXPECT_LT(std::string_view(table[i - 1].path), std::string_view(table[i].path));
  }
}

TEST(AssetsTest, ServesDecompressedFilesWithTheirTypes) {
  const AssetTable table = fixture_assets();
  struct Case {
    std::string request, file, type;
  } cases[] = {
      {"/index.html", "index.html", "text/html; charset=utf-8"},
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/assets/site.js?v=3", "assets/site.js", "text/javascript; charset=utf-8"},
      {"/assets/site.css#x", "assets/site.css", "text/css; charset=utf-8"},
      {"/assets/garments/item_001.webp", "assets/garments/item_001.webp", "image/webp"},
  };
  // A query or fragment takes no part in the lookup: /assets/site.js?v=3 must give the bytes of
  // assets/site.js.
  for (const auto& c : cases) {
    const AssetResponse r = serve_asset(table, c.request);
    EXPECT_EQ(r.status, 200) << c.request;
    EXPECT_EQ(r.content_type, c.type) << c.request;
    EXPECT_EQ(r.body, fixture_file(c.file)) << c.request;
  }
}

TEST(AssetsTest, UnknownPathsAreNotFound) {
  // Only a whole path matches: one letter short, a bare folder, no leading slash and an unresolved
  // .. each give 404.
  for (const char* path :
       {"/missing.js", "/index.htm", "/assets", "index.html", "/../index.html"}) {
    const AssetResponse r = serve_asset(fixture_assets(), path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.body, "Not found");
  }
}

TEST(AssetsTest, DamagedEntryIsAnErrorNotGarbage) {
  const uint8_t junk[] = {0xFF, 0xFF, 0xFF, 0x00};
  const AssetEntry entries[] = {{"/index.html", junk, sizeof junk}};
  const AssetResponse r = serve_asset(entries, "/index.html");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "Damaged asset");
}

TEST(AssetsTest, ContentTypesByExtension) {
  EXPECT_EQ(content_type_for("/favicon.ico"), "image/x-icon");
  EXPECT_EQ(content_type_for("/logo.SVG"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/favicon.png"), "image/png");
  // The only dot is in the folder's name, so the file has no extension and gets the general binary
  // type.
  EXPECT_EQ(content_type_for("/a.b/README"), "application/octet-stream");
}

TEST(AssetsTest, PolicyKeepsScriptsLocalAndAllowsTheLanServer) {
  const std::string csp = kContentSecurityPolicy;
  // The semicolon is part of the searched text, so no further source may follow 'self' for
  // scripts.
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos);
  EXPECT_NE(csp.find("connect-src 'self' http:"), std::string::npos);
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
}

}  // namespace
}  // namespace qs::app
