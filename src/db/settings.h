// The settings store: the shop's configuration, one text value per key in the
// `settings` table. The store knows no keys of its own; any key may be read
// or written.
//
// The commands (get_settings, update_setting, update_settings,
// save_company_logo) open their own connection on the database path and close
// it on every return. The two readers work on a connection, or open
// transaction, that the caller owns.
//
// Thread safety: every function may run on any thread; callers must not
// share one Connection between threads.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// Settings that hold secrets (the sealed cloud-drive tokens). They never
// leave the native side: get_settings leaves them out.
inline constexpr std::array<std::string_view, 2> kSecretSettingKeys = {"gdrive_access_token",
                                                                       "gdrive_refresh_token"};

// Whether `key` is one of the secret settings above.
bool is_secret_setting(std::string_view key);

// An optional single sign followed by one or more ASCII digits, fitting in
// 64 bits; anything else (blanks, a decimal point, an empty text) is absent.
std::optional<int64_t> parse_setting_integer(std::string_view text);

// The settings that hold a number within a range, each a whole number in
// decimal text: the tax rate in hundredths of a percent, 0 to 10000 (0 to
// 100 %), and the delivery charge and the express and urgent surcharges
// (hundredths of a percent, or minor units when the surcharge type is
// "FIXED") 0 to kMaxStoredAmount (core/stored_values.h), so that no order
// carries a negative tax or charge, or an amount beyond the bound. Why
// `value` cannot be the value of `key`: "The tax rate cannot be "-500": it
// is a whole number of hundredths of a percent from 0 to 10000 (100 %)";
// nothing when it can, or when `key` holds no such number.
std::optional<std::string> setting_out_of_range(std::string_view key, std::string_view value);

// The refusal of such a value: setting_out_of_range's text followed by
// kSettingNotSavedText.
inline constexpr const char* kSettingNotSavedText =
    ". Nothing was saved: enter a value in that range.";

// Key to text value. Keys are unique; their order carries no meaning.
using SettingsMap = std::map<std::string, std::string>;

// The value stored under `key`, or a copy of `fallback` whenever it cannot be
// had: no row, a NULL or non-text value, text that is not valid UTF-8, or a
// failing statement (missing table, locked database). Never fails.
std::string get_setting_or(const Connection& conn, std::string_view key, std::string_view fallback);

// The value stored under `key`, or nothing in the same cases as above.
std::optional<std::string> get_setting(const Connection& conn, std::string_view key);

// Every row whose key and value are both valid text, except the secret
// settings above. Rows that cannot be read
// are left out; a failure while stepping ends the reading with the rows read
// so far. Fails only when the database cannot be opened or the query not
// prepared, with the database's text.
Result<SettingsMap> get_settings(Connection& conn);

// Fails with the refusal of `value` for `key`, or of the first entry of
// `settings`, out of its setting's range (setting_out_of_range followed by
// kSettingNotSavedText).
Status check_setting(std::string_view key, std::string_view value);
Status check_settings(const SettingsMap& settings);

// Inserts or replaces one setting (the empty text is stored as such, never as
// NULL), stamping `updated_at` with the current time. Refuses a value out of
// its setting's range (setting_out_of_range, kSettingNotSavedText). Returns
// the database's text on failure.
Status update_setting(Connection& conn, std::string_view key, std::string_view value);

// Writes every entry in one transaction with one shared `updated_at`: either
// all entries are stored or, on the first failure (a value out of its
// setting's range among them), none is and its text is returned. An empty
// map succeeds and changes nothing.
Status update_settings(Connection& conn, const SettingsMap& settings);

// Stores the logo text under "company_logo" byte for byte (the page sends an
// image data URI, or the empty text to remove it).
Status save_company_logo(Connection& conn, std::string_view logo);

}  // namespace qs::db
