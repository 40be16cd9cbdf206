#include "core/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

std::string written(std::string_view text) {
  JsonWriter w;
  w.string(text);
  return w.take();
}

TEST(JsonWriterString, EscapesWhatJsonNeedsAndKeepsTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
      {"tab\tnew\nreturn\r\b\f", R"("tab\tnew\nreturn\r\b\f")"},
      {std::string("nul\0end", 7), R"("nul\u0000end")"},
      {"\x1f", R"("\u001f")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"a\xC3", "\"a\xEF\xBF\xBD\""},                                // truncated at the end
      {"\x80x\xFFy", "\"\xEF\xBF\xBDx\xEF\xBF\xBDy\""},              // stray bytes
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"/<>", R"("/<>")"},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(written(text), json) << json;
}

TEST(JsonWriterString, KeysAndValuesInObjects) {
  JsonWriter w;
  w.begin_object();
  w.key("a\"b");
  w.string("x");
  w.key("n");
  w.integer(-5);
  w.end_object();
  EXPECT_EQ(w.take(), R"({"a\"b":"x","n":-5})");
}

}  // namespace
}  // namespace qs
