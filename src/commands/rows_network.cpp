// The page's three commands for this terminal's LAN server. They act on the
// machine the page runs on, so the network never serves them.
#include <optional>

#include "commands/command_table.h"

namespace qs::commands {
namespace {

constexpr const char* kNoServerText = "The local network server is not available in this program";

struct StartServerArgs {
  std::optional<uint16_t> port;
};

constexpr auto describe_record(std::type_identity<StartServerArgs>) {
  using R = StartServerArgs;
  return record<R>("Args", field<&R::port>("port"));
}

Status start_network_server(Call& call, StartServerArgs args) {
  if (call.server() == nullptr) return Error{kNoServerText};
  return call.server()->start(args.port.value_or(kDefaultServerPort));
}

Status stop_network_server(Call& call, NoArgs) {
  if (call.server() != nullptr) call.server()->stop();
  return Status::Ok();
}

Result<bool> get_network_server_status(Call& call, NoArgs) {
  return call.server() != nullptr && call.server()->running();
}

// Why the server is not running when its last start failed, such as the
// program's own start at launch on a port another program holds.
Result<std::optional<std::string>> get_network_server_failure(Call& call, NoArgs) {
  if (call.server() == nullptr) return std::optional<std::string>();
  return call.server()->start_failure();
}

constexpr CommandRow kRows[] = {
    page_command<StartServerArgs, start_network_server>("start_network_server", {}, Tx::kNone,
                                                        admin()),
    page_command<NoArgs, stop_network_server>("stop_network_server", {}, Tx::kNone, admin()),
    page_command<NoArgs, get_network_server_status>("get_network_server_status", {}, Tx::kNone,
                                                    admin()),
    page_command<NoArgs, get_network_server_failure>("get_network_server_failure", {}, Tx::kNone,
                                                     admin()),
};

}  // namespace

std::span<const CommandRow> network_rows() { return kRows; }

}  // namespace qs::commands
