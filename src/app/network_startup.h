// The two settings that decide, at start-up, whether this terminal serves
// the shop's database on the local network, and on which port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/invoke.h"
#include "core/result.h"
#include "db/database.h"

namespace qs::app {

// The value of `local_network_mode`: the first row's value as text, or the
// database error (no row, NULL or a value that is not text included).
Result<std::string> read_network_mode_setting(db::Connection& conn);
// The value of `local_server_port`, read the same way.
Result<std::string> read_server_port_setting(db::Connection& conn);

// An unsigned 16-bit decimal: an optional "+", then one or more digits and
// nothing else, 0 to 65535 (leading zeros allowed). Nothing otherwise.
std::optional<uint16_t> parse_server_port(std::string_view text);

struct NetworkStartup {
  bool serve = false;  // `local_network_mode` is exactly "SERVER"
  uint16_t port = commands::kDefaultServerPort;
};

// Reads both settings; an unreadable mode counts as "STANDALONE", an
// unreadable or malformed port as 7890. Never fails.
NetworkStartup read_network_startup(db::Connection& conn);

}  // namespace qs::app
