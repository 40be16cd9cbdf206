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

}  // namespace
}  // namespace qs::users
