#include "db/settings.h"

#include <algorithm>

#include "core/clock.h"
#include "core/utf8.h"

namespace qs::db {
namespace {

// Column `col` of the current row as valid UTF-8 text, or nothing: text
// handed to the page and the network must be UTF-8, so a stored value that
// is not counts as unreadable.
std::optional<std::string> read_utf8_text(const Statement& stmt, int col) {
  auto text = stmt.get_text(col);
  if (!text.ok() || !is_valid_utf8(*text)) return std::nullopt;
  return std::move(text).value();
}

constexpr std::string_view kUpsertSql =
    "INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?)\n"
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";

}  // namespace

bool is_secret_setting(std::string_view key) {
  return std::find(kSecretSettingKeys.begin(), kSecretSettingKeys.end(), key) !=
         kSecretSettingKeys.end();
}

std::string get_setting_or(const Connection& conn, std::string_view key,
                           std::string_view fallback) {
  auto value = get_setting(conn, key);
  return value ? std::move(*value) : std::string(fallback);
}

std::optional<std::string> get_setting(const Connection& conn, std::string_view key) {
  auto stmt = Statement::prepare(conn, "SELECT value FROM settings WHERE key = ?");
  if (!stmt.ok() || !stmt->bind_all(key).ok()) return std::nullopt;
  auto has_row = stmt->step();
  if (!has_row.ok() || !*has_row) return std::nullopt;
  return read_utf8_text(*stmt, 0);
}

Result<SettingsMap> get_settings(Connection& conn) {
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, "SELECT key, value FROM settings"));
  SettingsMap settings;
  while (true) {
    auto has_row = stmt.step();
    if (!has_row.ok() || !*has_row) break;
    auto key = read_utf8_text(stmt, 0);
    auto value = read_utf8_text(stmt, 1);
    if (!key || !value || is_secret_setting(*key)) continue;
    settings.insert_or_assign(std::move(*key), std::move(*value));
  }
  return settings;
}

Status update_setting(Connection& conn, std::string_view key, std::string_view value) {
  QS_TRY(execute(conn, kUpsertSql, key, value, format_rfc3339_utc(now_utc())));
  return Status::Ok();
}

Status update_settings(Connection& conn, const SettingsMap& settings) {
  const std::string now = format_rfc3339_utc(now_utc());
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, kUpsertSql));
  for (const auto& [key, value] : settings) {
    stmt.reset();
    QS_TRY(stmt.bind_all(key, value, now));
    QS_TRY(stmt.execute());
  }
  return Status::Ok();
}

Status save_company_logo(Connection& conn, std::string_view logo) {
  return update_setting(conn, "company_logo", logo);
}

}  // namespace qs::db
