// The shapes of every command's arguments (under the page's keys) and answer,
// written from the record descriptions, equal tests/data/command_shapes.json;
// the page's own check (ui/tests/unit/commandShapes.test.ts) holds its
// command map's argument and result types to the same file. Together they
// keep the page's record types in step with the records the commands read
// and write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "commands/command_table.h"

namespace qs::commands {
namespace {

using Shapes = nlohmann::ordered_json;

constexpr const char* kShapesFile = QS_SOURCE_DIR "/tests/data/command_shapes.json";

Shapes shapes_of_every_command() {
  Shapes shapes = Shapes::object();
  for (const CommandRow& row : all_commands()) {
    std::string args;
    write_fields_shape(args, row.args(), ShapeUse::kRead, true);
    std::string result;
    row.result_shape(result);
    shapes[std::string(row.name)] = {{"args", args}, {"result", result}};
  }
  return shapes;
}

// What differs between the shapes `made` and the file's text `stored`, a
// line for each command whose shape differs, that the file lacks or that it
// holds beyond the commands, in the order of `made` then of the file; a
// line for a file in another order or layout; empty when the text is the
// one the commands write.
std::string differences(const Shapes& made, const std::string& stored) {
  if (stored == made.dump(2) + "\n") return {};
  const Shapes on_file = Shapes::parse(stored, nullptr, false);
  if (on_file.is_discarded() || !on_file.is_object()) return "the file is not a JSON object\n";
  std::string out;
  for (const auto& [name, shape] : made.items()) {
    if (!on_file.contains(name)) {
      out += name + ": not in the file; the commands give " + shape.dump() + "\n";
    } else if (on_file[name] != shape) {
      out += name + ": the file has " + on_file[name].dump() + "; the commands give " +
             shape.dump() + "\n";
    }
  }
  for (const auto& [name, shape] : on_file.items()) {
    if (!made.contains(name)) out += name + ": in the file, but no command has this name\n";
  }
  return out.empty() ? "the file holds the same shapes in another order or layout\n" : out;
}

TEST(CommandShapes, DifferencesNameOnlyWhatDiffers) {
  const Shapes made = {{"a", {{"args", "{}"}, {"result", "number"}}},
                       {"b", {{"args", "{x:string}"}, {"result", "null"}}}};
  const std::string written = made.dump(2) + "\n";
  const struct {
    const char* what;
    std::string stored;
    std::string differences;
  } cases[] = {
      {"the same", written, ""},
      {"one shape changed",
       R"({"a": {"args": "{}", "result": "string"}, "b": {"args": "{x:string}", "result": "null"}})",
       "a: the file has {\"args\":\"{}\",\"result\":\"string\"}; the commands give "
       "{\"args\":\"{}\",\"result\":\"number\"}\n"},
      {"one missing, one extra",
       R"({"a": {"args": "{}", "result": "number"}, "c": {"args": "{}", "result": "null"}})",
       "b: not in the file; the commands give {\"args\":\"{x:string}\",\"result\":\"null\"}\n"
       "c: in the file, but no command has this name\n"},
      {"another layout", made.dump() + "\n",
       "the file holds the same shapes in another order or layout\n"},
      {"not JSON", "{", "the file is not a JSON object\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(differences(made, c.stored), c.differences) << c.what;
}

TEST(CommandShapes, MatchTheFileThePageIsCheckedAgainst) {
  const Shapes shapes = shapes_of_every_command();
  if (const char* write = std::getenv("QS_WRITE_COMMAND_SHAPES"); write && *write == '1') {
    std::ofstream(kShapesFile, std::ios::binary) << shapes.dump(2) << "\n";
  }
  std::ifstream in(kShapesFile, std::ios::binary);
  ASSERT_TRUE(in) << kShapesFile;
  std::stringstream stored;
  stored << in.rdbuf();
  const std::string differ = differences(shapes, stored.str());
  EXPECT_EQ(differ, "")
      << "The commands' answers changed shape: run QS_WRITE_COMMAND_SHAPES=1 ctest -R "
         "CommandShapes, then bring ui/shared/api/records.ts in step (npm test checks it).";
}

}  // namespace
}  // namespace qs::commands
