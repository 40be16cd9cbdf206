#include "core/json_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"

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

// Where a streaming writer's pieces go; refuses every piece after the
// first `accept` of them.
struct Pieces final : JsonSink {
  explicit Pieces(std::size_t accept = SIZE_MAX) : accept(accept) {}
  bool take(std::string_view text) override {
    if (sizes.size() >= accept) return false;
    sizes.push_back(text.size());
    joined.append(text);
    return true;
  }
  std::size_t accept;
  std::vector<std::size_t> sizes;
  std::string joined;
};

// A list long enough for many pieces, with texts that need escapes and one
// longer than a piece.
std::vector<std::string> long_list() {
  std::vector<std::string> texts;
  for (int i = 0; i < 100000; ++i) texts.push_back("row \"" + std::to_string(i) + "\"\n\xff");
  texts[7000] = std::string(3 * JsonWriter::kPiece, 'x');
  return texts;
}

TEST(JsonWriterStream, HandsOverTheSameTextInPieces) {
  const std::vector<std::string> texts = long_list();
  for (const auto order : {JsonWriter::KeyOrder::kFields, JsonWriter::KeyOrder::kSorted}) {
    Pieces sink;
    JsonWriter streamed(order, &sink);
    write_value(streamed, texts);
    EXPECT_TRUE(streamed.finish());
    EXPECT_EQ(sink.joined, to_json_text(texts, order));
    ASSERT_GT(sink.sizes.size(), 10u);
    // Only the piece that holds the long text is longer than a piece.
    EXPECT_EQ(
        std::ranges::count_if(sink.sizes, [](std::size_t n) { return n > JsonWriter::kPiece; }), 1);
  }
}

// A sink whose reader has gone gets nothing more, and the list's writing
// stops.
TEST(JsonWriterStream, StopsWhenTheSinkRefuses) {
  Pieces sink(/*accept=*/1);
  JsonWriter streamed(JsonWriter::KeyOrder::kFields, &sink);
  write_value(streamed, long_list());
  EXPECT_TRUE(streamed.abandoned());
  EXPECT_FALSE(streamed.finish());
  EXPECT_EQ(sink.sizes.size(), 1u);
  EXPECT_LE(sink.joined.size(), JsonWriter::kPiece);
}

}  // namespace
}  // namespace qs
