// The one door: what it refuses before any command runs.
#include "commands/door.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace qs::commands {
namespace {

TEST(Door, MessagesNestedTooDeepAreRefusedWithoutWalkingThem) {
  // About 100,000 levels: a walk of this message would end the program.
  std::string deep = R"({"cmd":"greet","args":{"name":)";
  // The brackets are balanced, so depth is the only thing wrong with the message.
  deep += std::string(100'000, '[') + std::string(100'000, ']') + "}}";
  CallContext ctx("");
  for (Door door : {Door::kPage, Door::kNetwork}) {
    const CallAnswer answer = serve_call(ctx, door, deep);
    EXPECT_EQ(answer.kind, CallAnswer::Kind::kMalformed);
  }
  // The network's sentence gives the limit, 128 levels, and not the depth that was sent.
  const CallAnswer network = serve_call(ctx, Door::kNetwork, deep);
  EXPECT_EQ(network.body,
            "Failed to parse the request body as JSON: JSON nested deeper than 128 levels");
}

TEST(Door, MessagesAboveTheLimitAreRefusedUnreadAndNotEchoed) {
  CallContext ctx("");
  // The text alone is over the limit of 8388608 bytes, which is 8 MiB. The JSON around it adds 34
  // bytes, which makes the 10000034 in the answer.
  const std::string text(10'000'000, 'x');
  const std::string message = R"({"cmd":"greet","args":{"name":")" + text + R"("}})";
  const CallAnswer page = serve_call(ctx, Door::kPage, message);
  EXPECT_EQ(page.kind, CallAnswer::Kind::kTooLarge);
  EXPECT_EQ(page.body, "The request is too large: 10000034 bytes, the limit is 8388608 bytes");
  EXPECT_EQ(serve_call(ctx, Door::kNetwork, message).kind, CallAnswer::Kind::kTooLarge);
}

TEST(Door, AnswersEveryCallMessageShape) {
  CallContext ctx("");
  struct Case {
    const char* message;
    CallAnswer::Kind kind;
  };
  // A repeated cmd is malformed even when both values agree, although the page accepts a repeated
  // key inside args. An unknown name and a badly typed argument get kinds of their own because the
  // message around them is sound.
  const Case cases[] = {
      {R"({"cmd":"greet","args":{"name":"Ann"}})", CallAnswer::Kind::kOk},
      {R"({"args":{}})", CallAnswer::Kind::kMalformed},
      {R"({"cmd":5})", CallAnswer::Kind::kMalformed},
      {R"([1,2])", CallAnswer::Kind::kMalformed},
      {R"({"cmd":"nope"})", CallAnswer::Kind::kNotFound},
      {R"({"cmd":"greet","cmd":"greet"})", CallAnswer::Kind::kMalformed},
      {R"({"cmd":"greet","args":{"name":1}})", CallAnswer::Kind::kBadArguments},
  };
  for (const Case& c : cases)
    EXPECT_EQ(serve_call(ctx, Door::kPage, c.message).kind, c.kind) << c.message;
}

// A window whose every request throws what the test sets.
class ThrowingWindow final : public WindowControl {
 public:
  // Must be set before a request is made: calling an empty std::function throws
  // std::bad_function_call.
  std::function<void()> thrower;
  void request_close() override { thrower(); }
  void minimize() override { thrower(); }
  void toggle_maximize() override { thrower(); }
};

TEST(Door, AnythingABodyThrowsBecomesAnErrorAnswer) {
  struct NotAStdException {};
  ThrowingWindow window;
  // The context is given a pointer to the window, so the window is declared first and outlives it.
  CallContext ctx("", &window);
  // A standard exception, a class outside std::exception and a plain int: a handler for
  // std::exception alone would let the last two through.
  const std::function<void()> throwers[] = {
      [] { throw std::runtime_error("broken"); },
      [] { throw NotAStdException{}; },
      [] { throw 42; },
  };
  for (const auto& thrower : throwers) {
    window.thrower = thrower;
    const CallAnswer answer = serve_call(ctx, Door::kPage, R"({"cmd":"minimize_app_window"})");
    EXPECT_EQ(answer.kind, CallAnswer::Kind::kFailed);
    // The sentence is the same for all three, so the exception's own text, such as "broken", does
    // not reach the caller.
    EXPECT_EQ(answer.body, "Command minimize_app_window failed unexpectedly");
  }
  // The context serves the next call.
  window.thrower = [] {};
  EXPECT_EQ(serve_call(ctx, Door::kPage, R"({"cmd":"minimize_app_window"})").kind,
            CallAnswer::Kind::kOk);
}

}  // namespace
}  // namespace qs::commands
