/*
 * Fills C++ records from parsed JSON by walking a table of field descriptions, without knowing the
 * record's type: each field's read function casts the untyped pointer back and sets its member.
 * Page arguments are looked up field by field, while a record is read whole from an object or an
 * array, and nested records come back through the same entry. The first fault ends the reading
 * with the members before it already written, so a record is complete only after an Ok status.
 */
#include "commands/record_reader.h"

#include "commands/argument_errors.h"

namespace qs::commands {
namespace {

using Kind = JsonValue::Kind;

const FieldSpec* field_for_key(std::span<const FieldSpec> fields, std::string_view key,
                               std::size_t& index) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // An empty alias means there is none. Without that test a JSON member whose key is "" would
    // match the first field that has no alias.
    if (fields[i].key == key || (!fields[i].alias.empty() && fields[i].alias == key)) {
      index = i;
      return &fields[i];
    }
  }
  return nullptr;
}

Status read_object_form(const JsonValue& object, std::span<const FieldSpec> fields, void* out) {
  // One bit for each field index; fields_of keeps the shift in range by refusing more than 64
  // fields at compile time.
  uint64_t seen = 0;
  for (const JsonMember& member : object.members) {
    std::size_t index = 0;
    const FieldSpec* f = field_for_key(fields, member.key, index);
    if (f == nullptr) continue;
    const uint64_t bit = uint64_t{1} << index;
    // Both keys of an aliased field, or one key written twice: refused under
    // the field's own key either way.
    if (seen & bit) return Error{duplicate_field_text(f->key)};
    QS_TRY(f->read(member.value, out));
    seen |= bit;
  }
  // Runs after the members are read, so a bad value is reported before a missing key.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!(seen & (uint64_t{1} << i)) && fields[i].presence == Presence::kRequired) {
      return Error{missing_field_text(fields[i].key)};
    }
  }
  return Status::Ok();
}

Status read_array_form(const JsonValue& array, std::string_view name,
                       std::span<const FieldSpec> fields, void* out) {
  const auto& elements = array.elements;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < elements.size()) {
      QS_TRY(fields[i].read(elements[i], out));
    } else if (fields[i].presence != Presence::kDefaulted) {
      return Error{invalid_length_text(i, struct_length_expectation(name, fields.size()))};
    }
  }
  if (elements.size() > fields.size()) {
    return Error{invalid_length_text(elements.size(), kFewerElementsExpectation)};
  }
  return Status::Ok();
}

}  // namespace

Status read_record(const JsonValue& value, std::string_view name, std::span<const FieldSpec> fields,
                   void* out) {
  switch (value.kind) {
    case Kind::kObject:
      return read_object_form(value, fields, out);
    case Kind::kArray:
      return read_array_form(value, name, fields, out);
    default:
      return Error{invalid_type_text(value, struct_expectation(name))};
  }
}

Status read_call_arguments(const JsonValue& payload, std::string_view command,
                           std::span<const FieldSpec> fields, void* out) {
  // Goes by the fields, not the payload, so arguments with unknown keys are ignored and the first
  // fault in declared order is the one reported.
  for (const FieldSpec& f : fields) {
    auto found = payload.find(f.page_key);
    if (found.empty()) {
      if (f.presence == Presence::kRequired) {
        return Error{
            invalid_args_text(f.page_key, command, missing_required_key_text(command, f.page_key))};
      }
      continue;
    }
    if (found.size() > 1) {
      return Error{invalid_args_text(f.page_key, command, duplicate_field_text(f.page_key))};
    }
    if (Status st = f.read(found.front().value, out); !st.ok()) {
      return Error{invalid_args_text(f.page_key, command, st.error().text)};
    }
  }
  return Status::Ok();
}

Status read_bool(const JsonValue& value, bool& out) {
  if (value.kind != Kind::kBool) return Error{invalid_type_text(value, "a boolean")};
  out = value.boolean;
  return Status::Ok();
}

Status read_string(const JsonValue& value, std::string& out) {
  if (value.kind != Kind::kString) return Error{invalid_type_text(value, "a string")};
  out = value.text;
  return Status::Ok();
}

Status read_integer(const JsonValue& value, int64_t min, int64_t max, std::string_view type_name,
                    int64_t& out) {
  if (value.kind == Kind::kInt) {
    if (value.int_value < min || value.int_value > max) {
      return Error{invalid_integer_value_text(std::to_string(value.int_value), type_name)};
    }
    out = value.int_value;
    return Status::Ok();
  }
  if (value.kind == Kind::kUint) {
    // The cast needs a max that is not negative, and skipping min needs one that is not above
    // zero; the integer limits passed by read_value meet both. For a uint16_t, 70000 fails here or
    // in the signed branch.
    if (value.uint_value > static_cast<uint64_t>(max)) {
      return Error{invalid_integer_value_text(std::to_string(value.uint_value), type_name)};
    }
    out = static_cast<int64_t>(value.uint_value);
    return Status::Ok();
  }
  return Error{invalid_type_text(value, type_name)};
}

Status check_sequence(const JsonValue& value) {
  if (value.kind != Kind::kArray) return Error{invalid_type_text(value, "a sequence")};
  return Status::Ok();
}

// read_value copies each member's text without looking at its kind again, so every value has to be
// checked here.
Status check_string_map(const JsonValue& value) {
  if (value.kind != Kind::kObject) return Error{invalid_type_text(value, "a map")};
  for (const JsonMember& m : value.members) {
    if (m.value.kind != Kind::kString) return Error{invalid_type_text(m.value, "a string")};
  }
  return Status::Ok();
}

}  // namespace qs::commands
