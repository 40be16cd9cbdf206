/*
 * Checks the text that passes between the page and the program, and between two instances of it. A
 * fresh key is written into the bridge script, and parse_bridge_message accepts a message only
 * when it carries that key, giving back its op and the parsed message. Other tests fix which URLs
 * may be opened, the JSON of replies, and the encoding and socket name used for instance messages.
 * Refusals are compared by their exact text, so rewording an error means changing it here too.
 */
#include "app/bridge.h"

#include <gtest/gtest.h>

#include "app/instance_message.h"
#include "app/invoke_key.h"

namespace qs::app {
namespace {

TEST(InvokeKeyTest, Z85MatchesTheReferenceVector) {
  // Z85 writes each four bytes as five characters, so these eight bytes give ten.
  const unsigned char bytes[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(std::string_view(reinterpret_cast<const char*>(bytes), 8)), "HelloWorld");
}

TEST(InvokeKeyTest, KeysAreTwentyCharactersAndFreshEachTime) {
  auto a = make_invoke_key();
  auto b = make_invoke_key();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->size(), 20u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->find_first_of("\"'\\"), std::string::npos);  // safe inside the script
  EXPECT_TRUE(invoke_key_matches(*a, *a));
  EXPECT_FALSE(invoke_key_matches(*a, *b));
  // A key that lacks its first character has another length and must simply not match.
  EXPECT_FALSE(invoke_key_matches(*a, a->substr(1)));
}

TEST(BridgeTest, ScriptCarriesTheKey) {
  const std::string script = shell_bridge_script("0123456789abcdefghij");
  EXPECT_NE(script.find("const KEY = '0123456789abcdefghij';"), std::string::npos);
  // The placeholder must be gone everywhere, since one left behind would reach the page as literal
  // text.
  EXPECT_EQ(script.find("@KEY@"), std::string::npos);
}

TEST(BridgeTest, InvokeMessagesAreReadWhenTheKeyMatches) {
  auto msg = parse_bridge_message(
      R"({"key":"k1","op":"invoke","cmd":"get_app_version","args":{"orderId":7}})", "k1");
  ASSERT_TRUE(msg.ok()) << msg.error().text;
  EXPECT_EQ(msg->op, "invoke");
  // The door reads the same parse.
  ASSERT_EQ(msg->message.find("cmd").size(), 1u);
  EXPECT_EQ(msg->message.find("cmd")[0].value.text, "get_app_version");
  ASSERT_EQ(msg->message.find("args").size(), 1u);
  // find gives the members of that name as a sequence, hence the index at each level. The number 7
  // is read back as an unsigned integer, not as text.
  EXPECT_EQ(msg->message.find("args")[0].value.find("orderId")[0].value.uint_value, 7u);
  auto shell = parse_bridge_message(
      R"({"key":"k1","op":"shell.open_url","payload":{"url":"https://a"}})", "k1");
  ASSERT_TRUE(shell.ok());
  EXPECT_EQ(shell->op, "shell.open_url");
  EXPECT_EQ(shell->message.find("payload")[0].value.find("url")[0].value.text, "https://a");
}

TEST(BridgeTest, MessagesWithoutTheKeyAreRefused) {
  // The expected texts show which check answers first. An array is refused for its shape, although
  // it has no key either; an object is then refused for its key, and only one with the right key
  // is refused for a missing or non-text op. A key given twice is refused even when both copies
  // are right.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":"k2","op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":"","op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":1,"op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":"k1","key":"k1","op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":"k1"})", "Invalid bridge message"},
      {R"({"key":"k1","op":7})", "Invalid bridge message"},
      {R"(["k1","invoke"])", "Invalid bridge message"},
      {"not json", "Invalid bridge message"},
  };
  for (const auto& [json, text] : cases) {
    auto msg = parse_bridge_message(json, "k1");
    ASSERT_FALSE(msg.ok()) << json;
    EXPECT_EQ(msg.error().text, text) << json;
  }
}

TEST(BridgeTest, DeepAndHugeMessagesAreRefusedBeforeAnythingWalksThem) {
  // The brackets are balanced, so the nesting depth alone is what makes this message unacceptable.
  constexpr std::size_t kDepth = 100000;
  const std::string deep = R"({"key":"k1","op":"invoke","cmd":"greet","args":)" +
                           std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
  auto refused = parse_bridge_message(deep, "k1");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "Invalid bridge message");

  // The name alone is 10485760 bytes, above the limit of 8388608. The error gives the size of the
  // whole message, not of the name.
  const std::string huge = R"({"key":"k1","op":"invoke","cmd":"greet","args":{"name":")" +
                           std::string(std::size_t{10} << 20, 'a') + "\"}}";
  auto too_large = parse_bridge_message(huge, "k1");
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().text, "The request is too large: " + std::to_string(huge.size()) +
                                        " bytes, the limit is 8388608 bytes");
}

TEST(BridgeTest, OpenerScope) {
  for (const char* url : {"https://wa.me/123", "http://maps.example/?q=a", "HTTPS://X.Y",
                          "mailto:shop@example.com", "tel:+15550100"}) {
    EXPECT_TRUE(is_openable_url(url)) << url;
  }
  for (const char* url :
       {"file:///etc/passwd", "ftp://x", "/home/user/a.pdf", "javascript:alert(1)",
        "app://local/index.html", "https:evil", "httpsx://a", ""}) {
    EXPECT_FALSE(is_openable_url(url)) << url;
  }
}

TEST(BridgeTest, RepliesAreJson) {
  // reply_ok inserts its argument as ready JSON, so the caller passes a string value with its
  // quotes. reply_error takes plain text and does the quoting and escaping itself.
  EXPECT_EQ(reply_ok("\"1.2.0\""), R"({"ok":true,"value":"1.2.0"})");
  EXPECT_EQ(reply_error("Bad \"x\"\n"), R"({"ok":false,"error":"Bad \"x\"\n"})");
  // A lone 0xFF byte is not valid UTF-8, so it is replaced by U+FFFD to keep the reply readable as
  // JSON.
  EXPECT_EQ(reply_error("\xFF"), R"({"ok":false,"error":"�"})");
}

TEST(InstanceMessageTest, RoundTripAndRefusals) {
  const InstanceMessage sent{"/home/shop", {"quorvel-sudvance", "--flag", "ä"}};
  auto got = decode_instance_message(encode_instance_message(sent));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->cwd, sent.cwd);
  EXPECT_EQ(got->args, sent.args);
  // Both members are required and typed: cwd must be text and args an array holding only text.
  for (const std::string bad : {"", "{}", R"({"cwd":1,"args":[]})", R"({"cwd":"/","args":[1]})",
                                R"({"cwd":"/","args":"x"})"}) {
    auto r = decode_instance_message(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().text, "Invalid instance message");
  }
  EXPECT_FALSE(decode_instance_message(std::string(kMaxInstanceMessageBytes + 1, ' ')).ok());
  const std::string name =
      instance_socket_name(1000, "/home/shop/.local/share/com.quorvel.sudvance");
  EXPECT_TRUE(name.starts_with("com.quorvel.sudvance.instance.1000.")) << name;
  // After the number and its dot come 16 characters, whatever the length of the path. The same
  // number and path give the same name again, which lets a later instance find the first; changing
  // either one gives another name.
  EXPECT_EQ(name.size(), std::string("com.quorvel.sudvance.instance.1000.").size() + 16);
  EXPECT_EQ(name, instance_socket_name(1000, "/home/shop/.local/share/com.quorvel.sudvance"));
  EXPECT_NE(name, instance_socket_name(1001, "/home/shop/.local/share/com.quorvel.sudvance"));
  EXPECT_NE(name, instance_socket_name(1000, "/tmp/test/com.quorvel.sudvance"));
}

}  // namespace
}  // namespace qs::app
