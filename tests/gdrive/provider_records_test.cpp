/*
 * Feeds raw JSON text to the readers of the provider's answers and checks either the fields or the
 * error text. Keys a reader knows are held to their type and may appear once, and required ones
 * must be there, while unknown keys are skipped whatever they hold. The sign-in and upload code
 * puts these error texts behind a step name of its own, so a change of wording here also shows in
 * the messages checked by those tests.
 */
#include "gdrive/provider_records.h"

#include <gtest/gtest.h>

namespace qs::gdrive {
namespace {

TEST(ProviderRecordsTest, ReadsATokenAnswerAndIgnoresUnknownKeys) {
  // The answer ends in a space and a newline after its closing brace, which is accepted; other
  // text there, such as the " x" among the broken bodies of the next test, is not.
  auto token = read_token_response(
      R"({"access_token":"a","refresh_token":"r","expires_in":3599,"token_type":"Bearer",)"
      R"("scope":"x","id_token":{"nested":[1,2]}} )"
      "\n");
  ASSERT_TRUE(token.ok()) << token.error().text;
  EXPECT_EQ(token->access_token, "a");
  EXPECT_EQ(token->refresh_token, "r");
  EXPECT_EQ(token->expires_in, 3599u);
  EXPECT_EQ(token->token_type, "Bearer");

  // For an optional field null counts as absent. The required `access_token` gets no such
  // leniency: null there is a type error.
  auto bare = read_token_response(R"({"access_token":"a","expires_in":null})");
  ASSERT_TRUE(bare.ok()) << bare.error().text;
  EXPECT_FALSE(bare->refresh_token.has_value());
  EXPECT_FALSE(bare->expires_in.has_value());
}

TEST(ProviderRecordsTest, RefusesUnreadableTokenAnswers) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"access_token":"a","expires_in":-1})",
       "Failed to read JSON: invalid type for `expires_in`: expected an unsigned integer"},
      {R"({"access_token":"a","expires_in":1.5})",
       "Failed to read JSON: invalid type for `expires_in`: expected an unsigned integer"},
      {R"({"refresh_token":"r"})", "Failed to read JSON: missing field `access_token`"},
      {R"({"access_token":null})",
       "Failed to read JSON: invalid type for `access_token`: expected a string"},
      {R"({"access_token":7})",
       "Failed to read JSON: invalid type for `access_token`: expected a string"},
      {R"({"access_token":"a","access_token":"b"})",
       "Failed to read JSON: duplicate field `access_token`"},
      {R"(["access_token"])", "Failed to read JSON: invalid type: expected a JSON object"},
  };
  // These bodies are well-formed JSON, so the reader words the whole error and the text can be
  // compared in full.
  for (const auto& [body, text] : cases) {
    auto token = read_token_response(body);
    ASSERT_FALSE(token.ok()) << body;
    EXPECT_EQ(token.error().text, text) << body;
  }
  // Here the JSON itself can't be parsed and the detail depends on the parser, so just the prefix
  // is fixed. The JSON library's own "[json.exception" tag must not reach the message.
  for (const char* broken : {"", "{", R"({"access_token":"a"} x)", "<html>502</html>"}) {
    auto token = read_token_response(broken);
    ASSERT_FALSE(token.ok()) << broken;
    EXPECT_TRUE(token.error().text.starts_with("Failed to read JSON: ")) << token.error().text;
    EXPECT_EQ(token.error().text.find("[json.exception"), std::string::npos) << token.error().text;
  }
}

TEST(ProviderRecordsTest, AnUnlistedKeyTwiceIsIgnored) {
  // `sub` comes three times with three different types and still does no harm, since the duplicate
  // and type checks cover just the keys this reader takes.
  auto info = read_user_info(R"({"sub":"1","sub":{"a":[{"b":1}]},"email":"e@x","sub":2})");
  ASSERT_TRUE(info.ok()) << info.error().text;
  EXPECT_EQ(info->email, "e@x");
  EXPECT_FALSE(info->name.has_value());
}

TEST(ProviderRecordsTest, ReadsFileListsInTheProvidersOrder) {
  // Both entries have the same name, so their order is all that tells a caller which came first.
  // `size` arrives as a JSON string and stays text.
  auto list = read_file_list(
      R"({"files":[{"id":"F1","name":"Sudvance_Backups"},)"
      R"({"id":"F2","name":"Sudvance_Backups","mimeType":"m","createdTime":"t","size":"3"}]})");
  ASSERT_TRUE(list.ok()) << list.error().text;
  ASSERT_EQ(list->files.size(), 2u);
  EXPECT_EQ(list->files[0].id, "F1");
  EXPECT_EQ(list->files[1].size, "3");

  // An element of the array has no key to name, so the last message says "a file" where the others
  // quote a field.
  const std::pair<std::string, std::string> refused[] = {
      {R"({})", "Failed to read JSON: missing field `files`"},
      {R"({"files":{}})", "Failed to read JSON: invalid type for `files`: expected an array"},
      {R"({"files":[{"id":"F"}]})", "Failed to read JSON: missing field `name`"},
      {R"({"files":[{"id":"F","name":"n","id":"G"}]})",
       "Failed to read JSON: duplicate field `id`"},
      {R"({"files":[7]})", "Failed to read JSON: invalid type for a file: expected a JSON object"},
  };
  for (const auto& [body, text] : refused) {
    auto r = read_file_list(body);
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_EQ(r.error().text, text) << body;
  }
  auto item = read_file_item(R"({"id":"X","name":"backup.zip"})");
  ASSERT_TRUE(item.ok()) << item.error().text;
  EXPECT_EQ(item->id, "X");
}

}  // namespace
}  // namespace qs::gdrive
