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

constexpr const char* kShapesFile = QS_SOURCE_DIR "/tests/data/command_shapes.json";

nlohmann::ordered_json shapes_of_every_command() {
  nlohmann::ordered_json shapes = nlohmann::ordered_json::object();
  for (const CommandRow& row : all_commands()) {
    std::string args;
    write_fields_shape(args, row.args(), ShapeUse::kRead, true);
    std::string result;
    row.result_shape(result);
    shapes[std::string(row.name)] = {{"args", args}, {"result", result}};
  }
  return shapes;
}

TEST(CommandShapes, MatchTheFileThePageIsCheckedAgainst) {
  const nlohmann::ordered_json shapes = shapes_of_every_command();
  const std::string text = shapes.dump(2) + "\n";
  if (const char* write = std::getenv("QS_WRITE_COMMAND_SHAPES"); write && *write == '1') {
    std::ofstream(kShapesFile, std::ios::binary) << text;
  }
  std::ifstream in(kShapesFile, std::ios::binary);
  ASSERT_TRUE(in) << kShapesFile;
  std::stringstream stored;
  stored << in.rdbuf();
  const nlohmann::ordered_json on_file = nlohmann::ordered_json::parse(stored.str());
  for (const auto& [name, shape] : shapes.items()) {
    EXPECT_EQ(on_file.value(name, nlohmann::ordered_json()), shape) << name;
  }
  EXPECT_EQ(on_file.size(), shapes.size());
  EXPECT_EQ(stored.str(), text)
      << "The commands' answers changed shape: run QS_WRITE_COMMAND_SHAPES=1 ctest -R "
         "CommandShapes, then bring ui/shared/api/records.ts in step (npm test checks it).";
}

}  // namespace
}  // namespace qs::commands
