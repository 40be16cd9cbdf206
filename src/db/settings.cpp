/*
 * Reads and writes the settings table, which holds each value as text under its key. Writes pass
 * through check_setting first, which holds the keys of kRangedSettings to whole numbers within
 * their bounds and lets other keys take any text. Reads do not apply those bounds, and they leave
 * out a value that is not valid UTF-8.
 */
#include "db/settings.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/clock.h"
#include "core/stored_values.h"
#include "core/utf8.h"

namespace qs::db {
namespace {

// Column `col` of the current row as valid UTF-8 text, or nothing: text
// handed to the page and the network must be UTF-8, so a stored value that
// is not counts as unreadable.
std::optional<std::string> read_utf8_text(const Statement& stmt, int col) {
  // A failed read and invalid UTF-8 give the same empty result, so callers cannot tell them apart.
  auto text = stmt.get_text(col);
  if (!text.ok() || !is_valid_utf8(*text)) return std::nullopt;
  return std::move(text).value();
}

// A setting that holds a whole number from `low` to `high`, in `unit`.
struct RangedSetting {
  // Compared exactly with the key in the settings table; the other texts serve only the message of
  // setting_out_of_range.
  std::string_view key;
  std::string_view name;  // in the owner's words
  std::string_view unit;
  int64_t low;
  int64_t high;
  std::string_view high_shown;  // `high` as the owner reads it, or empty
};

// Both bounds are allowed values. A tax_rate of 825 means 8.25 %, and 10000 is the full 100 %. The
// surcharges have the wide bound of an amount because the same key can hold a percentage or a
// fixed sum.
constexpr std::array<RangedSetting, 4> kRangedSettings = {{
    {"tax_rate", "tax rate", "hundredths of a percent", 0, 10000, "100 %"},
    {"default_delivery_charge", "delivery charge", "minor units (cents)", 0, kMaxStoredAmount, ""},
    {"express_surcharge_pct", "express surcharge",
     "hundredths of a percent (minor units for a fixed surcharge)", 0, kMaxStoredAmount, ""},
    {"urgent_surcharge_pct", "urgent surcharge",
     "hundredths of a percent (minor units for a fixed surcharge)", 0, kMaxStoredAmount, ""},
}};

// `excluded` is SQLite's name for the row the INSERT tried to add. The conflict clause relies on
// key being the primary key of settings.
constexpr std::string_view kUpsertSql =
    "INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?)\n"
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";

}  // namespace

// The whole text has to be the number: "+5" gives 5 and "-5" gives -5, while "5.0", " 5", "+" and
// an empty text give nothing.
std::optional<int64_t> parse_setting_integer(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // This check has to come before the '+' is removed below. It refuses "+-5", which from_chars
  // would otherwise read as -5.
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  // from_chars takes a leading '-' but not '+'.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for 64 bits consists of digits only and passes the loop above; it is
  // refused here through `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Gives the reason for a refusal, or nothing when the value fits or the key has no range. For
// tax_rate, "10001" and "abc" both lead to a message ending in "from 0 to 10000 (100 %)".
std::optional<std::string> setting_out_of_range(std::string_view key, std::string_view value) {
  for (const RangedSetting& ranged : kRangedSettings) {
    if (ranged.key != key) continue;
    const auto number = parse_setting_integer(value);
    if (number && *number >= ranged.low && *number <= ranged.high) return std::nullopt;
    std::string reason = "The " + std::string(ranged.name) + " cannot be " +
                         shown_quoted(value).value_or("that text") + ": it is a whole number of " +
                         std::string(ranged.unit) + " from " + std::to_string(ranged.low) + " to " +
                         std::to_string(ranged.high);
    if (!ranged.high_shown.empty()) reason += " (" + std::string(ranged.high_shown) + ")";
    return reason;
  }
  return std::nullopt;
}

Status check_setting(std::string_view key, std::string_view value) {
  if (const auto reason = setting_out_of_range(key, value)) {
    return Error{*reason + kSettingNotSavedText};
  }
  return Status::Ok();
}

// Stops at the first refused value, so the error names one setting even when several are wrong.
Status check_settings(const SettingsMap& settings) {
  for (const auto& [key, value] : settings) QS_TRY(check_setting(key, value));
  return Status::Ok();
}

bool is_secret_setting(std::string_view key) {
  return std::find(kSecretSettingKeys.begin(), kSecretSettingKeys.end(), key) !=
         kSecretSettingKeys.end();
}

std::string get_setting_or(const Connection& conn, std::string_view key,
                           std::string_view fallback) {
  auto value = get_setting(conn, key);
  return value ? std::move(*value) : std::string(fallback);
}

// A missing row and a failed query both give nothing. Secret keys can be read here by name; it is
// get_settings that leaves them out.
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
    // One unreadable row does not stop the rest from being returned, it is just absent from the
    // map.
    if (!key || !value || is_secret_setting(*key)) continue;
    settings.insert_or_assign(std::move(*key), std::move(*value));
  }
  return settings;
}

Status update_setting(Connection& conn, std::string_view key, std::string_view value) {
  QS_TRY(check_setting(key, value));
  QS_TRY(execute(conn, kUpsertSql, key, value, format_rfc3339_utc(now_utc())));
  return Status::Ok();
}

// Every value is checked before the first write, so a refused one leaves the table unchanged. A
// database error midway leaves the earlier rows written unless the caller's transaction is rolled
// back. All rows get the same updated_at.
Status update_settings(Connection& conn, const SettingsMap& settings) {
  QS_TRY(check_settings(settings));
  const std::string now = format_rfc3339_utc(now_utc());
  QS_ASSIGN_OR_RETURN(auto stmt, Statement::prepare(conn, kUpsertSql));
  for (const auto& [key, value] : settings) {
    // SQLite refuses new bindings on a statement that has been stepped until it is reset.
    stmt.reset();
    QS_TRY(stmt.bind_all(key, value, now));
    QS_TRY(stmt.execute());
  }
  return Status::Ok();
}

// company_logo has no entry in kRangedSettings, so the check accepts any text for it.
Status save_company_logo(Connection& conn, std::string_view logo) {
  return update_setting(conn, "company_logo", logo);
}

}  // namespace qs::db
