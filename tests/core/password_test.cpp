/*
 * Checks how passwords are hashed, matched against stored PHC strings, and screened by cost.
 * hash_password makes a string that carries its own variant, costs and salt, so verify_password
 * needs only the password and that string. It returns a Result: an error for text that cannot be
 * parsed, and a plain false for a mismatch or a hash it will not run. check_password_hash judges a
 * stored string without a password and names the fault in its error text.
 */
#include "core/password.h"

#include <argon2.h>
#include <gtest/gtest.h>

namespace qs::users {
namespace {

TEST(Password, HashIsPhcArgon2idWithFreshSalt) {
  auto a = hash_password("s3cret!");
  auto b = hash_password("s3cret!");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(a->starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << *a;
  // The prefix takes 31 characters, which leaves 22 for a 16-byte salt in unpadded base64, one for
  // the separator and 43 for a 32-byte hash: 31 + 22 + 1 + 43 = 97.
  EXPECT_EQ(a->size(), 97u);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(*verify_password("s3cret!", *a));
  EXPECT_TRUE(*verify_password("s3cret!", *b));
  EXPECT_FALSE(*verify_password("S3cret!", *a));
  EXPECT_TRUE(*verify_password("", *hash_password("")));
}

TEST(Password, VerifiesHashesMadeWithOtherCosts) {
  char encoded[128];
  const char salt[] = "0123456789abcdef";
  // Three passes over 8192 KiB in one lane differ from the program's own costs, so a match shows
  // that the costs come from the string. The salt length of 16 leaves out the array's closing NUL.
  ASSERT_EQ(argon2id_hash_encoded(3, 8192, 1, "pw", 2, salt, 16, 32, encoded, sizeof encoded),
            ARGON2_OK);
  EXPECT_TRUE(*verify_password("pw", encoded));
  EXPECT_FALSE(*verify_password("px", encoded));
}

TEST(Password, MalformedStoredTexts) {
  for (const char* bad : {"", "plain", "$argon2id$", "$argon2id$v=19$m=1$$abc"}) {
    auto r = verify_password("pw", bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_TRUE(r.error().text.starts_with("Password hash parsing error: ")) << bad;
  }
  // Well-formed PHC text that names no Argon2 variant, or costs the verifier
  // refuses: no match rather than an error.
  EXPECT_FALSE(*verify_password("pw", "$bcrypt$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGFzaA"));
  EXPECT_FALSE(*verify_password("pw", "$argon2id$v=19$m=1,t=0,p=1$c2FsdHNhbHQ$aGFzaA"));
}

// A stored hash is one verify_password runs only when the Argon2 library
// reads it and its costs stay within four times the program's own.
TEST(Password, StoredHashesAreCheckedBeforeTheirCostIsPaid) {
  const std::string tail = "$c2FsdHNhbHQ$aGFzaA";  // 8-byte salt, 4-byte hash
  // The accepted row with m=77824, t=8, p=4 sits exactly at four times 19456, 2 and 1; the rows
  // after it pass one limit at a time. Argon2 needs 8 KiB for each lane, so m=8 with p=2 fails.
  // The ending aGFzaB differs from aGFzaA only in spare base64 bits, which must be zero.
  struct Case {
    std::string phc;
    const char* fault;  // "" when the hash is accepted
  } cases[] = {
      {*hash_password("pw"), ""},
      {"$argon2id$v=19$m=77824,t=8,p=4" + tail, ""},
      {"$argon2i$m=4096,t=3,p=1" + tail, ""},
      {"$argon2d$v=16$m=4096,t=1,p=1" + tail, ""},
      {"$argon2id$v=19$m=77825,t=2,p=1" + tail, "costs more than this program allows"},
      {"$argon2id$v=19$m=19456,t=9,p=1" + tail, "costs more than this program allows"},
      {"$argon2id$v=19$m=19456,t=2,p=5" + tail, "costs more than this program allows"},
      {"$argon2id$v=19$m=2097152,t=8,p=1" + tail, "costs more than this program allows"},
      {"$argon2id$v=19$m=99999999999,t=2,p=1" + tail, "not an Argon2 hash"},
      {"$argon2id$v=17$m=19456,t=2,p=1" + tail, "not an Argon2 hash"},
      {"$argon2id$v=19$m=7,t=1,p=1" + tail, "not an Argon2 hash"},
      {"$argon2id$v=19$m=8,t=1,p=2" + tail, "not an Argon2 hash"},
      {"$argon2id$v=19$m=19456,t=0,p=1" + tail, "not an Argon2 hash"},
      {"$argon2id$v=19$m=19456,t=2,p=0" + tail, "not an Argon2 hash"},
      {"$argon2id$v=19$t=2,m=19456,p=1" + tail, "not an Argon2 hash"},
      {"$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$aGFzaA", "not an Argon2 hash"},
      {"$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGE", "not an Argon2 hash"},
      {"$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGFzaB", "not an Argon2 hash"},
      {"$bcrypt$v=19$m=19456,t=2,p=1" + tail, "not an Argon2 hash"},
      {"", "missing leading '$'"},
      {"$argon2id$v=19$m=19456,t=2,p=1" + tail + "$x", "wrong number"},
  };
  for (const Case& c : cases) {
    const Status checked = check_password_hash(c.phc);
    if (*c.fault == '\0') {
      EXPECT_TRUE(checked.ok()) << c.phc << ": " << checked.error().text;
      continue;
    }
    ASSERT_FALSE(checked.ok()) << c.phc;
    EXPECT_NE(checked.error().text.find(c.fault), std::string::npos)
        << c.phc << ": " << checked.error().text;
    // verify_password never runs such a hash: no match (or the parse error).
    const Result<bool> verified = verify_password("pw", c.phc);
    // ok() is tested first because a parse error holds no bool to read.
    EXPECT_FALSE(verified.ok() && *verified) << c.phc;
  }
}

}  // namespace
}  // namespace qs::users
