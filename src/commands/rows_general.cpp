// Commands that belong to no feature area.
#include "commands/command_table.h"

namespace qs::commands {
namespace {

struct GreetArgs {
  std::string name;
};
constexpr auto describe_record(std::type_identity<GreetArgs>) {
  using R = GreetArgs;
  return record<R>("Args", field<&R::name>("name"));
}

// A check that the page reaches native code end to end.
Result<std::string> greet(Call&, GreetArgs args) {
  return "Hello, " + args.name + "! Your counter is connected to Quorvel Sudvance.";
}

constexpr CommandRow kRows[] = {
    command<GreetArgs, greet>("greet", {}, Tx::kNone, staff()),
};

}  // namespace

std::span<const CommandRow> general_rows() { return kRows; }

}  // namespace qs::commands
