/*
 * Reads the provider's JSON answers into plain structs. Each public reader parses the body with
 * parse_object, then pulls out its fields through required_text, optional_text or
 * optional_unsigned, which all look keys up through member. The first problem ends the read with
 * an error, so a caller never gets a half-filled record. Texts are copied out of the parsed tree,
 * so the records outlive it.
 */
#include "gdrive/provider_records.h"

#include <span>
#include <string>
#include <utility>

#include "core/json_value.h"

namespace qs::gdrive {
namespace {

Error unreadable(const std::string& reason) { return Error{"Failed to read JSON: " + reason}; }

// Later lookups call find on the result, so a body that parses but holds an array or a bare value
// is refused here.
Result<JsonValue> parse_object(std::string_view body) {
  Result<JsonValue> parsed = parse_json(body);
  if (!parsed.ok()) return unreadable(parsed.error().text);
  if (parsed->kind != JsonValue::Kind::kObject) {
    return unreadable("invalid type: expected a JSON object");
  }
  return parsed;
}

// The member `key` of `object`: absent (missing or, where allowed, null),
// or the value, refused when the key is written twice.
Result<const JsonValue*> member(const JsonValue& object, const char* key, bool null_is_absent) {
  const std::span<const JsonMember> found = object.find(key);
  // A null pointer is a successful "absent", distinct from an error; each caller decides whether
  // absence is allowed. A non-null pointer refers into `object` and is valid only while that
  // lives.
  if (found.empty()) return static_cast<const JsonValue*>(nullptr);
  // Duplicates are refused before the null test, so a key given once as null and once as text is
  // still an error.
  if (found.size() > 1) return unreadable(std::string("duplicate field `") + key + "`");
  if (null_is_absent && found.front().value.is_null()) {
    return static_cast<const JsonValue*>(nullptr);
  }
  return &found.front().value;
}

Error wrong_type(const char* key, const char* expected) {
  return unreadable(std::string("invalid type for `") + key + "`: expected " + expected);
}

Result<std::string> required_text(const JsonValue& object, const char* key) {
  // With null not counted as absent, a null here is reported as a wrong type rather than a missing
  // field. Empty text is accepted.
  QS_ASSIGN_OR_RETURN(const JsonValue* value, member(object, key, false));
  if (value == nullptr) return unreadable(std::string("missing field `") + key + "`");
  if (value->kind != JsonValue::Kind::kString) return wrong_type(key, "a string");
  return value->text;
}

// Optional texts take JSON null as absent.
Result<std::optional<std::string>> optional_text(const JsonValue& object, const char* key) {
  QS_ASSIGN_OR_RETURN(const JsonValue* value, member(object, key, true));
  if (value == nullptr) return std::optional<std::string>();
  if (value->kind != JsonValue::Kind::kString) return wrong_type(key, "a string");
  return std::optional<std::string>(value->text);
}

Result<std::optional<uint64_t>> optional_unsigned(const JsonValue& object, const char* key) {
  QS_ASSIGN_OR_RETURN(const JsonValue* value, member(object, key, true));
  if (value == nullptr) return std::optional<uint64_t>();
  // Only the parser's unsigned kind passes: 3600 is read, while the quoted "3600" is refused.
  if (value->kind != JsonValue::Kind::kUint) return wrong_type(key, "an unsigned integer");
  return std::optional<uint64_t>(value->uint_value);
}

// Serves both a single file answer and each entry of a list. The kind is checked again because
// list entries have not been through parse_object.
Result<GDriveFileItem> file_item_of(const JsonValue& object) {
  if (object.kind != JsonValue::Kind::kObject)
    return unreadable("invalid type for a file: expected a JSON object");
  GDriveFileItem item;
  QS_ASSIGN_OR_RETURN(item.id, required_text(object, "id"));
  QS_ASSIGN_OR_RETURN(item.name, required_text(object, "name"));
  QS_ASSIGN_OR_RETURN(item.mime_type, optional_text(object, "mimeType"));
  QS_ASSIGN_OR_RETURN(item.created_time, optional_text(object, "createdTime"));
  // The size is read as text, so a bare JSON number here is refused as a wrong type.
  QS_ASSIGN_OR_RETURN(item.size, optional_text(object, "size"));
  return item;
}

}  // namespace

Result<GDriveTokenResponse> read_token_response(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const JsonValue object, parse_object(body));
  GDriveTokenResponse token;
  QS_ASSIGN_OR_RETURN(token.access_token, required_text(object, "access_token"));
  QS_ASSIGN_OR_RETURN(token.refresh_token, optional_text(object, "refresh_token"));
  QS_ASSIGN_OR_RETURN(token.expires_in, optional_unsigned(object, "expires_in"));
  QS_ASSIGN_OR_RETURN(token.token_type, optional_text(object, "token_type"));
  return token;
}

Result<GDriveUserInfo> read_user_info(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const JsonValue object, parse_object(body));
  GDriveUserInfo info;
  QS_ASSIGN_OR_RETURN(info.email, required_text(object, "email"));
  QS_ASSIGN_OR_RETURN(info.name, optional_text(object, "name"));
  return info;
}

Result<GDriveFileItem> read_file_item(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const JsonValue object, parse_object(body));
  // `object` must outlive this call, since file_item_of works on pointers into it; the returned
  // item holds its own copies.
  return file_item_of(object);
}

Result<GDriveFileListResponse> read_file_list(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const JsonValue object, parse_object(body));
  // `files` points into `object`, which stays in scope for the whole loop. A missing list is an
  // error, but an empty array gives an empty list.
  QS_ASSIGN_OR_RETURN(const JsonValue* files, member(object, "files", false));
  if (files == nullptr) return unreadable("missing field `files`");
  if (files->kind != JsonValue::Kind::kArray) return wrong_type("files", "an array");
  GDriveFileListResponse list;
  for (const JsonValue& entry : files->elements) {
    // One unreadable entry fails the whole list, so a caller never mistakes a partial list for a
    // full one.
    QS_ASSIGN_OR_RETURN(auto item, file_item_of(entry));
    list.files.push_back(std::move(item));
  }
  return list;
}

}  // namespace qs::gdrive
