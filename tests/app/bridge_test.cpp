#include "app/bridge.h"

#include <gtest/gtest.h>

#include "app/instance_message.h"
#include "app/invoke_key.h"

namespace qs::app {
namespace {

TEST(InvokeKeyTest, Z85MatchesTheReferenceVector) {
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
  EXPECT_FALSE(invoke_key_matches(*a, a->substr(1)));
}

TEST(BridgeTest, ScriptCarriesTheKey) {
  const std::string script = shell_bridge_script("0123456789abcdefghij");
  EXPECT_NE(script.find("const KEY = '0123456789abcdefghij';"), std::string::npos);
  EXPECT_EQ(script.find("@KEY@"), std::string::npos);
}

TEST(BridgeTest, InvokeMessagesAreReadWhenTheKeyMatches) {
  auto msg = parse_bridge_message(
      R"({"key":"k1","op":"invoke","cmd":"get_app_version","args":{"orderId":7}})", "k1");
  ASSERT_TRUE(msg.ok()) << msg.error().text;
  EXPECT_EQ(msg->op, "invoke");
  EXPECT_EQ(msg->cmd, "get_app_version");
  EXPECT_EQ(msg->args_json, R"({"orderId":7})");
  auto no_args = parse_bridge_message(R"({"key":"k1","op":"invoke","cmd":"x"})", "k1");
  ASSERT_TRUE(no_args.ok());
  EXPECT_EQ(no_args->args_json, "{}");
  auto shell =
      parse_bridge_message(R"({"key":"k1","op":"shell.open_url","url":"https://a"})", "k1");
  ASSERT_TRUE(shell.ok());
  EXPECT_EQ(shell->payload["url"], "https://a");
}

TEST(BridgeTest, PayloadsThatAreNotObjectsReadAsEmpty) {
  const nlohmann::json with_options = nlohmann::json::parse(R"({"options":{"multiple":true}})");
  EXPECT_EQ(object_member(with_options, "options"), with_options["options"]);
  for (const char* text : {R"({"payload":"https://a"})", R"({"payload":[1]})", R"({"payload":7})",
                           R"({"payload":null})", "{}", R"("payload")", "[]"}) {
    const nlohmann::json doc = nlohmann::json::parse(text);
    const nlohmann::json payload = object_member(doc, "payload");
    ASSERT_TRUE(payload.is_object()) << text;
    EXPECT_TRUE(payload.empty()) << text;
    // What the shell then reads must not throw.
    EXPECT_TRUE(payload.value("url", nlohmann::json()).is_null()) << text;
    EXPECT_TRUE(object_member(payload, "options").empty()) << text;
  }
}

TEST(BridgeTest, MessagesWithoutTheKeyAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":"k2","op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":"","op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":1,"op":"invoke","cmd":"x"})", "Invalid invoke key"},
      {R"({"key":"k1","op":"invoke"})", "Invalid bridge message"},
      {R"({"key":"k1"})", "Invalid bridge message"},
      {R"(["k1","invoke"])", "Invalid bridge message"},
      {"not json", "Invalid bridge message"},
  };
  for (const auto& [json, text] : cases) {
    auto msg = parse_bridge_message(json, "k1");
    ASSERT_FALSE(msg.ok()) << json;
    EXPECT_EQ(msg.error().text, text) << json;
  }
}

TEST(BridgeTest, ShellOperationsThePageMayUse) {
  for (const char* op :
       {"window.minimize", "window.toggle_maximize", "window.close", "window.start_drag",
        "window.is_maximized", "shell.open_url", "dialog.open", "dialog.save", "print.paper"}) {
    EXPECT_EQ(shell_op_access(op), ShellOpAccess::kGranted) << op;
  }
  for (const char* op : {"window.show", "window.hide", "window.set_focus", "window.unminimize",
                         "notification.notify", "shell.open_path", "window.set_title"}) {
    EXPECT_EQ(shell_op_access(op), ShellOpAccess::kDenied) << op;
  }
  EXPECT_EQ(shell_op_access("window.fly"), ShellOpAccess::kUnknown);
  EXPECT_EQ(not_allowed_text("window.show"), "Command window.show not allowed by ACL");
  EXPECT_EQ(not_found_text("x"), "Command x not found");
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
  EXPECT_EQ(reply_ok("\"1.2.0\""), R"({"ok":true,"value":"1.2.0"})");
  EXPECT_EQ(reply_error("Bad \"x\"\n"), R"({"ok":false,"error":"Bad \"x\"\n"})");
  EXPECT_EQ(reply_error("\xFF"), R"({"ok":false,"error":"�"})");
}

TEST(InstanceMessageTest, RoundTripAndRefusals) {
  const InstanceMessage sent{"/home/shop", {"quorvel-sudvance", "--flag", "ä"}};
  auto got = decode_instance_message(encode_instance_message(sent));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->cwd, sent.cwd);
  EXPECT_EQ(got->args, sent.args);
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
  EXPECT_EQ(name.size(), std::string("com.quorvel.sudvance.instance.1000.").size() + 16);
  EXPECT_EQ(name, instance_socket_name(1000, "/home/shop/.local/share/com.quorvel.sudvance"));
  EXPECT_NE(name, instance_socket_name(1001, "/home/shop/.local/share/com.quorvel.sudvance"));
  EXPECT_NE(name, instance_socket_name(1000, "/tmp/test/com.quorvel.sudvance"));
}

}  // namespace
}  // namespace qs::app
