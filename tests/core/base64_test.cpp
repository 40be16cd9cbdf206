/*
 * Checks the base64 codec against fixed tables: a strict decoder that demands padding, one that
 * refuses it, and encoders for the standard and URL alphabets. Each decoder returns either the
 * bytes or an error, and the refusal tables compare the error text in full, so rewording a message
 * fails here. The encoder cases also send their standard text back through the strict decoder,
 * which proves the round trip.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qs {
namespace {

TEST(Base64Test, DecodesCanonicalInput) {
  // The last two rows reach both ends of the alphabet's symbols: '+' is 62 and '/' is 63, so
  // "+/+/" packs into FB FF BF.
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"QQ==", "A"},
                                                       {"QUI=", "AB"},
                                                       {"QUJD", "ABC"},
                                                       {"QUJDRA==", "ABCD"},
                                                       {"/w==", "\xFF"},
                                                       {"+/+/", "\xFB\xFF\xBF"}};
  for (const auto& [in, out] : cases) {
    auto r = decode_base64_strict(in);
    ASSERT_TRUE(r.ok()) << in << ": " << r.error().text;
    EXPECT_EQ(*r, out) << in;
  }
}

TEST(Base64Test, RefusesWithTheDecodersTexts) {
  // A stray symbol outranks a bad length: "QU JD" has five characters like "QUJDR", yet the space
  // is what gets reported. "QR==" fails because R is 17, binary 010001, and its low four bits
  // belong to no byte; Q is 16 and leaves them zero.
  const std::pair<std::string, std::string> cases[] = {
      {"QUJD\nRA==", "Invalid symbol 10, offset 4."},
      {"QUJDRA==\n", "Invalid symbol 10, offset 8."},
      {"QU JD", "Invalid symbol 32, offset 2."},
      {"QQ", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUJDRA", "Invalid padding"},
      {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"Q===", "Invalid symbol 61, offset 1."},
      {"=QQQ", "Invalid symbol 61, offset 0."},
      {"QQ==QQ==", "Invalid symbol 61, offset 2."},
      {"QQ=A", "Invalid symbol 61, offset 2."},
  };
  for (const auto& [in, text] : cases) {
    auto r = decode_base64_strict(in);
    ASSERT_FALSE(r.ok()) << in;
    EXPECT_EQ(r.error().text, text) << in;
  }
}

// The unpadded form PHC hashes hold: the same decoder, "=" refused.
TEST(Base64Test, DecodesUnpaddedInput) {
  const std::pair<std::string, std::string> decoded[] = {
      {"", ""}, {"QQ", "A"}, {"QUI", "AB"}, {"QUJD", "ABC"}, {"QUJDRA", "ABCD"}, {"/w", "\xFF"}};
  for (const auto& [in, out] : decoded) {
    auto r = decode_base64_unpadded(in);
    ASSERT_TRUE(r.ok()) << in << ": " << r.error().text;
    EXPECT_EQ(*r, out) << in;
  }
  // A single leftover character holds six bits, too few for a byte, so "Q" and "QUJDR" fail on
  // length while "QQ" decodes.
  const std::pair<std::string, std::string> refused[] = {
      {"QQ==", "Invalid symbol 61, offset 2."}, {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},     {"QR", "Invalid last symbol 82, offset 1."},
      {"QU$D", "Invalid symbol 36, offset 2."},
  };
  for (const auto& [in, text] : refused) {
    auto r = decode_base64_unpadded(in);
    ASSERT_FALSE(r.ok()) << in;
    EXPECT_EQ(r.error().text, text) << in;
  }
}

TEST(Base64Test, EncodesBothAlphabets) {
  struct Case {
    std::string bytes, standard, url;
  };
  const Case cases[] = {{"", "", ""},
                        {"A", "QQ==", "QQ"},
                        {"AB", "QUI=", "QUI"},
                        {"ABC", "QUJD", "QUJD"},
                        {"ABCD", "QUJDRA==", "QUJDRA"},
                        {"\xFB\xFF\xBF", "+/+/", "-_-_"}};
  for (const auto& c : cases) {
    EXPECT_EQ(encode_base64(c.bytes), c.standard) << c.standard;
    EXPECT_EQ(encode_base64url(c.bytes), c.url) << c.standard;
    auto back = decode_base64_strict(c.standard);
    ASSERT_TRUE(back.ok()) << c.standard;
    EXPECT_EQ(*back, c.bytes);
  }
}

}  // namespace
}  // namespace qs
