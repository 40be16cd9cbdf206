// Secrets kept in the settings table (the cloud drive's tokens): sealed with
// the machine's backup key and stored as standard Base64 text, so a copy of
// the database alone does not give them away. The empty value is stored as
// the empty text, unsealed.
//
// Thread safety: as the settings store; a Connection belongs to one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/database.h"

namespace qs::gdrive {

// The text stored for `value`: the empty text for an empty value, else the
// sealed bytes in standard Base64 with "=" padding. Fails with the sealing's
// error text.
Result<std::string> seal_setting_value(std::string_view value);

// Seals `value` and writes it under `key`. A sealing failure writes nothing.
Status save_encrypted_setting(db::Connection& conn, std::string_view key, std::string_view value);

// The opened value of `key`: nothing when the row is absent or unreadable,
// or when a sealed value cannot be opened (sealed on another machine) or is
// not UTF-8 text; the empty text for a value that is empty or only white
// space. A value that is not Base64 of sealed bytes is returned trimmed, as
// stored in plain text.
std::optional<std::string> read_encrypted_setting(db::Connection& conn, std::string_view key);

}  // namespace qs::gdrive
