#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace qs {
namespace {

TEST(Utf8Test, AcceptsWellFormedTextAndRefusesEveryMalformedShape) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},              // U+00E9
      {"\xE2\x82\xAC", true},          // U+20AC
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xEF\xBB\xBFtext", true},      // byte-order mark
      {"\x80", false},                 // lone continuation byte
      {"\xC0\xAF", false},             // overlong "/"
      {"\xE0\x80\xAF", false},         // overlong "/"
      {"\xF0\x80\x80\xAF", false},     // overlong "/"
      {"\xED\xA0\x80", false},         // surrogate U+D800
      {"\xF4\x90\x80\x80", false},     // past U+10FFFF
      {"\xF5\x80\x80\x80", false},     // lead byte never used
      {"\xC3", false},                 // truncated at the end
      {"\xE2\x82", false},             // truncated at the end
      {"\xE2\x28\xA1", false},         // bad continuation
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(is_valid_utf8(text), valid) << testing::PrintToString(text);
  }
}

// The one decoder the JSON writer, the validator and the order search share:
// the length of the first character only, whatever follows it.
TEST(Utf8Test, MeasuresTheFirstCharacterOnly) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"ab", 1},
      {"\xC3\xA9\x80", 2},              // U+00E9, then a stray byte
      {"\xE2\x82\xAC\xE2", 3},          // U+20AC, then a cut character
      {"\xF0\x9F\x98\x80\xF0\x9F", 4},  // U+1F600
      {"\xE2\x82", 0},                  // cut short
      {"\xED\xBF\xBF", 0},              // surrogate
      {"\xC1\xBF", 0},                  // overlong
      {"\xBF", 0},                      // continuation byte
  };
  for (const auto& [text, length] : cases) {
    EXPECT_EQ(utf8_char_length(text), length) << testing::PrintToString(text);
  }
}

TEST(Utf8Test, TrimsUnicodeWhiteSpaceAtBothEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  4/0AX code \n", "4/0AX code"},
      {"\xC2\xA0\xE3\x80\x80"
       "abc\xE2\x80\xA8\xC2\x85",
       "abc"},  // U+00A0 U+3000 ... U+2028 U+0085
      {"\xE2\x80\x8Bzero-width\xE2\x80\x8B",
       "\xE2\x80\x8Bzero-width\xE2\x80\x8B"},  // U+200B is no space
      {"a \xE2\x80\x80 b", "a \xE2\x80\x80 b"},
  };
  for (const auto& [text, trimmed] : cases) {
    EXPECT_EQ(trim_unicode_whitespace(text), trimmed) << testing::PrintToString(text);
  }
}

// Characters counted as SQLite's substr() counts them, so a length checked
// here agrees with one the database checks.
TEST(Utf8Test, CountsCharactersAsSqliteDoes) {
  const std::tuple<std::string, std::size_t, std::size_t> cases[] = {
      {"", 3, 0},
      {"2024-05-31", 7, 7},
      {"ab", 7, 2},
      {"\xC3\xA9t\xC3\xA9", 2, 3},     // U+00E9 t
      {"\xF0\x9F\x98\x80x", 1, 4},     // U+1F600
      {"\xE2\x82\xAC\xE2\x82", 2, 5},  // U+20AC, then a cut character
      {"\xBF\xBFx", 2, 2},             // stray bytes count one each
      {"a\xC3\xA9", 0, 0},
  };
  for (const auto& [text, chars, bytes] : cases) {
    EXPECT_EQ(utf8_prefix_bytes(text, chars), bytes) << testing::PrintToString(text);
  }
}

TEST(Utf8Test, CutsAHeadAtACharacterBoundary) {
  const std::tuple<std::string, std::size_t, std::string> cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"ab\xC3\xA9", 3, "ab"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC\xE2\x82\xAC"},
      {"\xE2\x82\xAC", 0, ""},
  };
  for (const auto& [text, max_bytes, head] : cases) {
    EXPECT_EQ(utf8_head(text, max_bytes), head) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace qs
