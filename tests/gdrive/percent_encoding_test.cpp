/*
 * Pins the percent codec and the form body built on it: letters, digits and "-._~" pass through
 * encoding, other bytes become uppercase %XX, and decoding has no failure result, so text it can't
 * decode comes back as sent.
 */
#include "gdrive/percent_encoding.h"

#include <gtest/gtest.h>

namespace qs::gdrive {
namespace {

TEST(PercentEncodingTest, EncodesEveryByteButTheUnreservedOnes) {
  EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percent_encode("http://127.0.0.1:8989/callback"),
            "http%3A%2F%2F127.0.0.1%3A8989%2Fcallback");
  EXPECT_EQ(percent_encode("a b+c&d=e"), "a%20b%2Bc%26d%3De");
  EXPECT_EQ(percent_encode("caf\xC3\xA9"), "caf%C3%A9");
  // The explicit length of 2 keeps the leading NUL; built from the literal alone, the string would
  // end before it and be empty.
  EXPECT_EQ(percent_encode(std::string("\0\xFF", 2)), "%00%FF");
}

TEST(PercentEncodingTest, FormBodyKeepsTheFieldOrder) {
  EXPECT_EQ(form_encode({{"code", "4/0Ab c"}, {"grant_type", "authorization_code"}}),
            "code=4%2F0Ab%20c&grant_type=authorization_code");
  EXPECT_EQ(form_encode({}), "");
}

TEST(PercentEncodingTest, DecodesOnlyWellFormedEscapes) {
  // A plus stays a plus, in step with the encoder, which writes a space as %20.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"a%2Fb", "a/b"},
      {"a%2fb", "a/b"},
      {"a%zz", "a%zz"},
      {"a%2", "a%2"},
      {"a%", "a%"},
      {"a+b", "a+b"},
      {"4%2F0AX%3D", "4/0AX="},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"bad%FFutf8", "bad%FFutf8"},  // decoded bytes are not UTF-8: kept as sent
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

}  // namespace
}  // namespace qs::gdrive
