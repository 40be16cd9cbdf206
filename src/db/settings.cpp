#include "db/settings.h"

#include <algorithm>
#include <cstdint>

#include "core/clock.h"

namespace qs::db {
namespace {

// Text handed to the page and the network must be valid UTF-8 (the JSON
// writers refuse anything else), so a stored value that is not counts as
// unreadable.
bool is_valid_utf8(std::string_view s) {
  static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t extra;
    uint32_t cp;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return false;
    }
    if (s.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Column `col` of the current row as valid UTF-8 text, or nothing.
std::optional<std::string> read_utf8_text(const Statement& stmt, int col) {
  auto text = stmt.get_text(col);
  if (!text.ok() || !is_valid_utf8(*text)) return std::nullopt;
  return std::move(text).value();
}

bool is_secret(std::string_view key) {
  return std::find(kSecretSettingKeys.begin(), kSecretSettingKeys.end(), key) !=
         kSecretSettingKeys.end();
}

constexpr std::string_view kUpsertSql =
    "INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?)\n"
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";

}  // namespace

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

Result<SettingsMap> get_settings(const std::string& db_path) {
  QS_ASSIGN_OR_RETURN(auto conn, Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, "SELECT key, value FROM settings"));
  SettingsMap settings;
  while (true) {
    auto has_row = stmt.step();
    if (!has_row.ok() || !*has_row) break;
    auto key = read_utf8_text(stmt, 0);
    auto value = read_utf8_text(stmt, 1);
    if (!key || !value || is_secret(*key)) continue;
    settings.insert_or_assign(std::move(*key), std::move(*value));
  }
  return settings;
}

Status update_setting(const std::string& db_path, std::string_view key, std::string_view value) {
  QS_ASSIGN_OR_RETURN(auto conn, Connection::open(db_path));
  QS_TRY(execute(conn, kUpsertSql, key, value, format_rfc3339_utc(now_utc())));
  return Status::Ok();
}

Status update_settings(const std::string& db_path, const SettingsMap& settings) {
  QS_ASSIGN_OR_RETURN(auto conn, Connection::open(db_path));
  QS_ASSIGN_OR_RETURN(auto tx, Transaction::begin(conn));
  const std::string now = format_rfc3339_utc(now_utc());
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, kUpsertSql));
  for (const auto& [key, value] : settings) {
    stmt.reset();
    QS_TRY(stmt.bind_all(key, value, now));
    QS_TRY(stmt.execute());
  }
  return tx.commit();
}

Status save_company_logo(const std::string& db_path, std::string_view logo) {
  QS_ASSIGN_OR_RETURN(auto conn, Connection::open(db_path));
  QS_TRY(execute(conn,
                 "INSERT INTO settings (key, value, updated_at) VALUES ('company_logo', ?, ?)\n"
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                 "updated_at = excluded.updated_at",
                 logo, format_rfc3339_utc(now_utc())));
  return Status::Ok();
}

}  // namespace qs::db
