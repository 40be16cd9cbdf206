/*
 * Parses JSON texts and checks the kinds, member order, descriptions and errors that come out.
 * Tests of good input go through one helper that turns a parse failure into a test failure; the
 * test of bad input calls the parser itself, since the error text is what it checks. No state
 * passes between tests.
 */
#include "core/json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace qs::commands {
namespace {

// A failed parse marks the test failed but does not stop it; the caller goes on with a default
// value.
JsonValue parse(std::string_view text) {
  auto v = parse_json(text);
  EXPECT_TRUE(v.ok()) << text << ": " << v.error().text;
  return v.ok() ? std::move(v).value() : JsonValue{};
}

TEST(JsonValue, KeepsRepeatedKeysAndSortsMembersByBytes) {
  JsonValue v = parse(R"({"b":1,"a":2,"b":3,"B":4,"_":5})");
  ASSERT_EQ(v.kind, JsonValue::Kind::kObject);
  std::string order;
  for (const auto& m : v.members) order += m.key + "=" + std::to_string(m.value.uint_value) + " ";
  // Byte order puts B (0x42) before _ (0x5F) before a (0x61), and the two b members stay as
  // written, 1 then 3.
  EXPECT_EQ(order, "B=4 _=5 a=2 b=1 b=3 ");
  EXPECT_EQ(v.find("b").size(), 2u);
  EXPECT_EQ(v.find("a").size(), 1u);
  EXPECT_TRUE(v.find("c").empty());
  EXPECT_TRUE(parse("[1]").find("a").empty());
}

TEST(JsonValue, NumberKinds) {
  EXPECT_EQ(parse("-5").kind, JsonValue::Kind::kInt);
  EXPECT_EQ(parse("18446744073709551615").kind, JsonValue::Kind::kUint);
  // One past the largest 64-bit unsigned number becomes a float instead of wrapping or failing.
  EXPECT_EQ(parse("18446744073709551616").kind, JsonValue::Kind::kFloat);
  EXPECT_EQ(parse("-9223372036854775809").kind, JsonValue::Kind::kFloat);
  EXPECT_EQ(parse("2.0").kind, JsonValue::Kind::kFloat);
  EXPECT_EQ(parse("1e2").kind, JsonValue::Kind::kFloat);
}

TEST(JsonValue, Descriptions) {
  const std::pair<const char*, const char*> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"2.5", "floating point `2.5`"},
      {"2.0", "floating point `2.0`"},
      {"7.0", "floating point `7.0`"},
      {"0.1", "floating point `0.1`"},
      {R"("12")", R"(string "12")"},
      {R"("say \"hi\"\\\n")", R"(string "say \"hi\"\\\n")"},
      {R"("Zoë")", "string \"Zoë\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [json, want] : cases) EXPECT_EQ(describe_json_value(parse(json)), want) << json;

  // A long string is named by its start and size, never echoed whole; the
  // cut falls on a character boundary.
  const std::string big =
      "\"" + std::string(63, 'a') + "\xC3\xA9" + std::string(10'000'000, 'b') + "\"";
  // The two-byte é fills bytes 64 and 65, so a cut after 64 bytes would split it. The size is 63 +
  // 2 + 10000000 = 10000065, quotes left out.
  EXPECT_EQ(describe_json_value(parse(big)),
            "string \"" + std::string(63, 'a') + "\"… (10000065 bytes)");
}

TEST(JsonValue, RefusesMalformedAndTooDeepInput) {
  for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "nul", "1 2", "\"\xff\""}) {
    auto v = parse_json(bad);
    ASSERT_FALSE(v.ok()) << bad;
    EXPECT_TRUE(v.error().text.starts_with("parse error at line 1, column ")) << v.error().text;
  }
  std::string deep(kMaxJsonDepth, '[');
  deep += std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json(deep).ok());
  // No bracket here is closed, yet the error is about depth: the limit stops the parser before it
  // reaches the end of the text.
  std::string deeper(100000, '[');
  auto v = parse_json(deeper);
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().text, "JSON nested deeper than 128 levels");
}

}  // namespace
}  // namespace qs::commands
