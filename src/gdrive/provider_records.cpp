#include "gdrive/provider_records.h"

#include <nlohmann/json.hpp>

namespace qs::gdrive {
namespace {

using Json = nlohmann::json;

// Builds the document like the library's own DOM reader, except that a key
// written twice in one object leaves that member discarded, so a record
// reader can refuse it instead of silently taking the last value.
class StrictDomBuilder : public nlohmann::json_sax<Json> {
 public:
  Json& root() { return root_; }
  const std::string& error() const { return error_; }

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    if (skip_depth_ > 0) return true;
    Json& object = *stack_.back();
    if (object.contains(k)) {
      object[k] = Json(Json::value_t::discarded);
      skip_next_value_ = true;
    } else {
      pending_key_ = std::move(k);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    // The library prefixes its texts with "[json.exception.parse_error.N] ".
    if (const auto bracket = error_.find("] ");
        error_.starts_with("[") && bracket != std::string::npos)
      error_.erase(0, bracket + 2);
    return false;
  }

 private:
  // Places a finished value where the document expects it.
  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }

  bool put(Json value) {
    if (skip_depth_ > 0) return true;
    if (skip_next_value_) {
      skip_next_value_ = false;
      return true;
    }
    place(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (skip_depth_ > 0 || skip_next_value_) {
      skip_next_value_ = false;
      ++skip_depth_;
      return true;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    stack_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Json*> stack_;
  std::string pending_key_;
  bool skip_next_value_ = false;
  int skip_depth_ = 0;
  std::string error_;
};

Error unreadable(const std::string& reason) { return Error{"Failed to read JSON: " + reason}; }

Result<Json> parse_object(std::string_view body) {
  StrictDomBuilder builder;
  const bool ok = Json::sax_parse(body, &builder, nlohmann::json::input_format_t::json,
                                  /*strict=*/true);
  if (!ok) return unreadable(builder.error());
  if (!builder.root().is_object()) return unreadable("invalid type: expected a JSON object");
  return std::move(builder.root());
}

// The member `key` of `object`: absent (missing or, where allowed, null),
// or the value, checked not to be a repeated key.
Result<const Json*> member(const Json& object, const char* key, bool null_is_absent) {
  const auto it = object.find(key);
  if (it == object.end()) return static_cast<const Json*>(nullptr);
  if (it->is_discarded()) return unreadable(std::string("duplicate field `") + key + "`");
  if (null_is_absent && it->is_null()) return static_cast<const Json*>(nullptr);
  return &*it;
}

Error wrong_type(const char* key, const char* expected) {
  return unreadable(std::string("invalid type for `") + key + "`: expected " + expected);
}

Result<std::string> required_text(const Json& object, const char* key) {
  QS_ASSIGN_OR_RETURN(const Json* value, member(object, key, false));
  if (value == nullptr) return unreadable(std::string("missing field `") + key + "`");
  if (!value->is_string()) return wrong_type(key, "a string");
  return value->get<std::string>();
}

// Optional texts take JSON null as absent.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  QS_ASSIGN_OR_RETURN(const Json* value, member(object, key, true));
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return wrong_type(key, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<uint64_t>> optional_unsigned(const Json& object, const char* key) {
  QS_ASSIGN_OR_RETURN(const Json* value, member(object, key, true));
  if (value == nullptr) return std::optional<uint64_t>();
  if (!value->is_number_unsigned()) return wrong_type(key, "an unsigned integer");
  return std::optional<uint64_t>(value->get<uint64_t>());
}

Result<GDriveFileItem> file_item_of(const Json& object) {
  if (!object.is_object()) return unreadable("invalid type for a file: expected a JSON object");
  GDriveFileItem item;
  QS_ASSIGN_OR_RETURN(item.id, required_text(object, "id"));
  QS_ASSIGN_OR_RETURN(item.name, required_text(object, "name"));
  QS_ASSIGN_OR_RETURN(item.mime_type, optional_text(object, "mimeType"));
  QS_ASSIGN_OR_RETURN(item.created_time, optional_text(object, "createdTime"));
  QS_ASSIGN_OR_RETURN(item.size, optional_text(object, "size"));
  return item;
}

}  // namespace

Result<GDriveTokenResponse> read_token_response(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const Json object, parse_object(body));
  GDriveTokenResponse token;
  QS_ASSIGN_OR_RETURN(token.access_token, required_text(object, "access_token"));
  QS_ASSIGN_OR_RETURN(token.refresh_token, optional_text(object, "refresh_token"));
  QS_ASSIGN_OR_RETURN(token.expires_in, optional_unsigned(object, "expires_in"));
  QS_ASSIGN_OR_RETURN(token.token_type, optional_text(object, "token_type"));
  return token;
}

Result<GDriveUserInfo> read_user_info(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const Json object, parse_object(body));
  GDriveUserInfo info;
  QS_ASSIGN_OR_RETURN(info.email, required_text(object, "email"));
  QS_ASSIGN_OR_RETURN(info.name, optional_text(object, "name"));
  return info;
}

Result<GDriveFileItem> read_file_item(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const Json object, parse_object(body));
  return file_item_of(object);
}

Result<GDriveFileListResponse> read_file_list(std::string_view body) {
  QS_ASSIGN_OR_RETURN(const Json object, parse_object(body));
  QS_ASSIGN_OR_RETURN(const Json* files, member(object, "files", false));
  if (files == nullptr) return unreadable("missing field `files`");
  if (!files->is_array()) return wrong_type("files", "an array");
  GDriveFileListResponse list;
  for (const Json& entry : *files) {
    QS_ASSIGN_OR_RETURN(auto item, file_item_of(entry));
    list.files.push_back(std::move(item));
  }
  return list;
}

}  // namespace qs::gdrive
