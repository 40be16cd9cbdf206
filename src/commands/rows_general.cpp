// Commands that belong to no feature area.
#include "commands/command_table.h"

namespace qs::commands {
namespace {

struct GreetArgs {
  std::string name;
};

}  // namespace

template <>
struct RecordSpec<GreetArgs> {
  static constexpr std::string_view name = "Args";
  static constexpr auto fields = fields_of<GreetArgs>(field<&GreetArgs::name>("name"));
};

namespace {

// A check that the page reaches native code end to end.
Result<std::string> greet(const InvokeContext&, GreetArgs args) {
  return "Hello, " + args.name + "! Your counter is connected to Quorvel Sudvance.";
}

constexpr CommandRow kRows[] = {
    served<GreetArgs, greet>("greet"),
};

}  // namespace

std::span<const CommandRow> general_rows() { return kRows; }

}  // namespace qs::commands
