/*
 * Seals a setting on its way into the database and opens it on the way out, letting values stored
 * in plain text pass through the same read.
 */
#include "gdrive/sealed_settings.h"

#include "backup/sealed_payload.h"
#include "core/base64.h"
#include "core/utf8.h"
#include "db/settings.h"

namespace qs::gdrive {

Result<std::string> seal_setting_value(std::string_view value) {
  if (value.empty()) return std::string();
  QS_ASSIGN_OR_RETURN(const std::string sealed, backup::encrypt_bytes(value));
  return encode_base64(sealed);
}

Status save_encrypted_setting(db::Connection& conn, std::string_view key, std::string_view value) {
  QS_ASSIGN_OR_RETURN(const std::string stored, seal_setting_value(value));
  return db::update_setting(conn, key, stored);
}

std::optional<std::string> read_encrypted_setting(db::Connection& conn, std::string_view key) {
  const std::optional<std::string> stored = db::get_setting(conn, key);
  if (!stored) return std::nullopt;
  const std::string_view trimmed = trim_unicode_whitespace(*stored);
  if (trimmed.empty()) return std::string();
  // A value that is not Base64 of sealed bytes was stored in plain text.
  const Result<std::string> bytes = decode_base64_strict(trimmed);
  // A plain-text word of four letters can also be valid Base64, so decoding alone proves nothing;
  // the missing magic then shows that it was never sealed.
  if (!bytes.ok() || !bytes->starts_with(backup::kSealMagic)) return std::string(trimmed);
  Result<std::string> opened = backup::decrypt_bytes(*bytes);
  // The caller sees the same result as for an absent row, not an error.
  if (!opened.ok() || !is_valid_utf8(*opened)) return std::nullopt;
  return std::move(opened).value();
}

}  // namespace qs::gdrive
