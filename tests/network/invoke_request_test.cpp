// Reading POST /api/v1/invoke: the content type and the call message.
#include <gtest/gtest.h>

#include "network/invoke_request.h"

namespace qs::network {
namespace {

TEST(InvokeRequest, ContentTypeMustBeJson) {
  // Case, parameters after the semicolon and spaces around the value do not matter, and a subtype
  // ending in +json counts as JSON.
  for (const char* json : {"application/json", "application/json; charset=utf-8",
                           "Application/JSON", "application/vnd.api+json", " application/json "}) {
    EXPECT_TRUE(is_json_content_type(json)) << json;
  }
  // The suffix needs a name before its plus sign, the type must be application, and a space or
  // control character inside the value refuses it.
  for (const char* other : {"", "text/plain", "application/jsonx", "application/+json",
                            "application", "application/", "text/json", "application/json\x01",
                            "application/js on", "multipart/form-data; boundary=x"}) {
    EXPECT_FALSE(is_json_content_type(other)) << other;
  }
}

TEST(InvokeRequest, ReadsBothFormsAndRefusesOthers) {
  // The two openings go with two statuses: 400 for kParse and 422 for kShape. An array that is too
  // long falls under the first, one that is too short under the second.
  constexpr std::string_view kParse = "Failed to parse the request body as JSON: ";
  constexpr std::string_view kShape = "Failed to deserialize the JSON body into the target type: ";
  // Reading stops where the first value closes, and brackets or escaped quotes inside strings do
  // not close it: in the case with the escaped quote the command is a"} and the tail is left
  // alone. So "5 tail" fails for its shape, not its syntax. Columns count from 1: in {"cmd":"x",}
  // the brace that should have been a key is character 12.
  const struct {
    const char* body;
    int status;  // 0: read
    std::string text;
  } cases[] = {
      {R"({"cmd":"get_settings"})", 0, ""},
      {R"({"cmd":"get_settings","args":null,"extra":[1]})", 0, ""},
      {R"(["greet",{"name":"x"}])", 0, ""},
      // What follows the value is not read.
      {R"({"cmd":"get_settings"} and then some text)", 0, ""},
      {R"({"cmd":"get_settings","args":{"q":"}"}}}{"cmd":)", 0, ""},
      {R"(  ["greet",{"name":"]"}]])", 0, ""},
      {"{\"cmd\":\"get_settings\"}\r\n", 0, ""},
      {R"({"cmd":"a\"}"} tail)", 0, ""},
      {"5 tail", 422,
       std::string(kShape) + "invalid type: integer `5`, expected struct InvokeRequest"},
      {"", 400,
       std::string(kParse) +
           "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
           "input; expected '[', '{', or a literal"},
      {R"({"cmd":"x",})", 400,
       std::string(kParse) +
           "parse error at line 1, column 12: syntax error while parsing object key - unexpected "
           "'}'; expected string literal"},
      {R"(["a",null,1])", 400,
       std::string(kParse) + "invalid length 3, expected fewer elements in array"},
      {"{}", 422, std::string(kShape) + "missing field `cmd`"},
      {R"({"cmd":5})", 422,
       std::string(kShape) + "cmd: invalid type: integer `5`, expected a string"},
      {R"({"cmd":"a","cmd":"b"})", 422, std::string(kShape) + "duplicate field `cmd`"},
      {R"({"cmd":"a","args":1,"args":2})", 422, std::string(kShape) + "duplicate field `args`"},
      {R"(["a"])", 422,
       std::string(kShape) + "invalid length 1, expected struct InvokeRequest with 2 elements"},
      {R"("get_settings")", 422,
       std::string(kShape) +
           R"(invalid type: string "get_settings", expected struct InvokeRequest)"},
  };
  for (const auto& c : cases) {
    auto read = read_invoke_request(c.body);
    if (c.status == 0) {
      // ASSERT, because std::get below would throw on the other alternative.
      ASSERT_TRUE(std::holds_alternative<InvokeRequest>(read)) << c.body;
      const InvokeRequest& request = std::get<InvokeRequest>(read);
      // The message holds the command under "cmd" exactly once for the array form too, so code
      // that looks it up by name need not know which form was sent.
      EXPECT_EQ(request.message.find("cmd").size(), 1u) << c.body;
      EXPECT_EQ(request.message.find("cmd")[0].value.text, request.cmd) << c.body;
    } else {
      ASSERT_TRUE(std::holds_alternative<HttpRefusal>(read)) << c.body;
      EXPECT_EQ(std::get<HttpRefusal>(read).status, c.status) << c.body;
      EXPECT_EQ(std::get<HttpRefusal>(read).text, c.text) << c.body;
    }
  }
}

// The second element of the array is found under "args", just as if the object form had been sent.
TEST(InvokeRequest, ArrayFormKeepsItsArguments) {
  auto read = read_invoke_request(R"(["greet",{"name":"Ann"}])");
  // `request` refers into `read`, which must stay alive while it is used; a refusal would make
  // std::get throw and fail the test.
  const auto& request = std::get<InvokeRequest>(read);
  EXPECT_EQ(request.cmd, "greet");
  // `find` gives the matches for a key as a list, so its size is checked before the first one is
  // used.
  ASSERT_EQ(request.message.find("args").size(), 1u);
  EXPECT_EQ(request.message.find("args")[0].value.find("name")[0].value.text, "Ann");
}

}  // namespace
}  // namespace qs::network
