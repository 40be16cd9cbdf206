/*
 * Reads two settings as text and turns them into the start-up choice. Failed reads and malformed
 * ports end in defaults, so read_network_startup has no error to return.
 */
#include "app/network_startup.h"

namespace qs::app {
namespace {

Result<std::string> read_setting_text(db::Connection& conn, std::string_view sql) {
  QS_ASSIGN_OR_RETURN(auto stmt, db::Statement::prepare(conn, sql));
  QS_TRY(stmt.step_row());
  return stmt.get_text(0);
}

}  // namespace

Result<std::string> read_network_mode_setting(db::Connection& conn) {
  return read_setting_text(conn, "SELECT value FROM settings WHERE key = 'local_network_mode';");
}

Result<std::string> read_server_port_setting(db::Connection& conn) {
  return read_setting_text(conn, "SELECT value FROM settings WHERE key = 'local_server_port';");
}

std::optional<uint16_t> parse_server_port(std::string_view text) {
  // One sign at most is dropped: "+80" gives 80, while "+" and "++80" give nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checked after each digit, so the value is at most 65535 before the next multiplication and
    // cannot overflow 32 bits, however long the text. "65536" is refused at its last digit.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

NetworkStartup read_network_startup(db::Connection& conn) {
  NetworkStartup startup;
  auto mode = read_network_mode_setting(conn);
  startup.serve = mode.ok() && *mode == "SERVER";
  auto port_text = read_server_port_setting(conn);
  if (port_text.ok())
    startup.port = parse_server_port(*port_text).value_or(commands::kDefaultServerPort);
  return startup;
}

}  // namespace qs::app
