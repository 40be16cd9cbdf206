/*
 * Moves records between JSON and memory by walking a table of field descriptions, whose function
 * pointers do the typed work on an untyped record pointer. Reading splits into object form, array
 * form and page-call arguments, and each stops at the first fault, leaving the fields read so far
 * in the record. Nested records come back into read_record through the typed readers in the
 * header. The scalar readers at the end are shared by those templates. A field's position in the
 * table is its identity throughout, as a bit while reading and as an index while writing sorted
 * keys.
 */
#include "core/record.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/argument_errors.h"

namespace qs {
namespace {

using Kind = JsonValue::Kind;

const FieldSpec* field_for_key(std::span<const FieldSpec> fields, std::string_view key,
                               std::size_t& index) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The test for an empty alias keeps an empty JSON key from matching a field that has no alias.
    if (fields[i].key == key || (!fields[i].alias.empty() && fields[i].alias == key)) {
      index = i;
      return &fields[i];
    }
  }
  return nullptr;
}

Presence presence_of(const FieldSpec& f, ReadMode mode) {
  return mode == ReadMode::kNetworkArguments ? f.network_presence : f.presence;
}

// A fallback field: the key's non-null value, else the alias's.
const JsonValue* fallback_value(const JsonValue& object, const FieldSpec& f) {
  for (std::string_view k : {f.key, f.alias}) {
    for (const JsonMember& m : object.find(k)) {
      if (!m.value.is_null()) return &m.value;
    }
  }
  return nullptr;
}

// A field read on the network door within its bound, if it has one.
Status check_network_bound(const FieldSpec& f, void* out, ReadMode mode) {
  // Runs after the field's reader and checks the stored value. A negative network_max means no
  // bound.
  if (mode != ReadMode::kNetworkArguments || f.network_max < 0) return Status::Ok();
  int64_t value = 0;
  if (f.kind == FieldKind::kInt64) {
    value = *static_cast<int64_t*>(f.address(out));
  } else {
    // Only two member types can carry a bound, which network_limit asserts at compile time; the
    // cast relies on that. An absent value passes.
    const auto& optional = *static_cast<std::optional<int64_t>*>(f.address(out));
    if (!optional) return Status::Ok();
    value = *optional;
  }
  // Both ends are included: with a maximum of 200, 0 and 200 pass while -1 and 201 are refused.
  if (value >= 0 && value <= f.network_max) return Status::Ok();
  return Error{invalid_integer_value_text(std::to_string(value),
                                          "a limit from 0 to " + std::to_string(f.network_max))};
}

Status read_object_form(const JsonValue& object, std::span<const FieldSpec> fields, void* out,
                        ReadMode mode) {
  // One bit per field, which is why record() allows at most 64 fields. Fallback fields are filled
  // first, then the other members in turn, and last the bits show which required fields were not
  // given.
  uint64_t seen = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].alias_fallback) continue;
    if (const JsonValue* v = fallback_value(object, fields[i])) {
      QS_TRY(fields[i].read(*v, out));
      seen |= uint64_t{1} << i;
    }
  }
  const auto& members = object.members;
  for (std::size_t m = 0; m < members.size(); ++m) {
    const JsonMember& member = members[m];
    // An input record keeps the last value of a key written twice, as a JSON
    // object holding one value per key would; the earlier one is not read.
    // A repeated key sorts next to its twin.
    if (mode == ReadMode::kRecord && m + 1 < members.size() && members[m + 1].key == member.key) {
      continue;
    }
    std::size_t index = 0;
    const FieldSpec* f = field_for_key(fields, member.key, index);
    // Unknown keys are ignored. Fallback fields were settled by the first loop, and reading them
    // again would let the alias override the key or raise a duplicate fault.
    if (f == nullptr || f->alias_fallback) continue;
    const uint64_t bit = uint64_t{1} << index;
    // Both keys of an aliased field, or (for a command's own arguments on
    // the network) one key written twice: refused under the field's own key
    // either way.
    if (seen & bit) return Error{duplicate_field_text(f->key)};
    // Null for an optional field skips the reader, so a plain integer that is optional on the
    // network keeps its initial value instead of failing on its type.
    if (!(member.value.is_null() && presence_of(*f, mode) == Presence::kOptional)) {
      QS_TRY(f->read(member.value, out));
      QS_TRY(check_network_bound(*f, out, mode));
    }
    // Set for a skipped null too, so a null key together with its alias still counts as a
    // duplicate.
    seen |= bit;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!(seen & (uint64_t{1} << i)) && presence_of(fields[i], mode) == Presence::kRequired) {
      if (mode == ReadMode::kNetworkArguments && !fields[i].missing_text.empty()) {
        return Error{std::string(fields[i].missing_text)};
      }
      return Error{missing_field_text(fields[i].key)};
    }
  }
  return Status::Ok();
}

Status read_array_form(const JsonValue& array, std::string_view name,
                       std::span<const FieldSpec> fields, void* out, ReadMode mode) {
  const auto& elements = array.elements;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < elements.size()) {
      QS_TRY(fields[i].read(elements[i], out));
      QS_TRY(check_network_bound(fields[i], out, mode));
    } else if (presence_of(fields[i], mode) != Presence::kDefaulted) {
      return Error{invalid_length_text(i, struct_length_expectation(name, fields.size()))};
    }
  }
  if (elements.size() > fields.size()) {
    return Error{invalid_length_text(elements.size(), kFewerElementsExpectation)};
  }
  return Status::Ok();
}

// Follows a dotted path and moves `record` along with it. For "input.created_by" it finds the
// nested record "input", points `record` at that member and searches its fields for "created_by".
// The returned field is therefore relative to the changed pointer, not to the one passed in. A
// null pointer stays null and is left to the caller to refuse.
const FieldSpec* find_int_field(std::span<const FieldSpec> fields, void*& record,
                                std::string_view path) {
  const std::size_t dot = path.find('.');
  const std::string_view head = path.substr(0, dot);
  for (const FieldSpec& f : fields) {
    if (f.key != head) continue;
    if (dot == std::string_view::npos) {
      return f.kind == FieldKind::kInt64 || f.kind == FieldKind::kOptionalInt64 ? &f : nullptr;
    }
    if (f.kind != FieldKind::kRecord) return nullptr;
    record = record ? f.address(record) : nullptr;
    return find_int_field(f.nested(), record, path.substr(dot + 1));
  }
  return nullptr;
}

// Keys are short: the camelCase form is built in a buffer on the stack.
constexpr std::size_t kMaxKeyBytes = 64;

// Returns a view into the field description or into `buf`, so the result must not outlive `buf` or
// its next use. "order_id" becomes "orderId"; a leading underscore is dropped without a capital,
// so "_id" becomes "id". The result is never longer than the key, so the length test above the
// loop is enough.
std::string_view page_key_in(const FieldSpec& field, std::array<char, kMaxKeyBytes>& buf) {
  if (!field.page_key.empty()) return field.page_key;
  if (field.key.find('_') == std::string_view::npos || field.key.size() > buf.size()) {
    return field.key;
  }
  std::size_t n = 0;
  bool upper = false;
  for (char c : field.key) {
    if (c == '_') {
      upper = n > 0;
      continue;
    }
    // A digit uses up the pending capital: "a_2b" becomes "a2b".
    buf[n++] = upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return {buf.data(), n};
}

}  // namespace

std::string page_key_of(const FieldSpec& field) {
  std::array<char, kMaxKeyBytes> buf;
  return std::string(page_key_in(field, buf));
}

void write_fields_shape(std::string& out, std::span<const FieldSpec> fields, ShapeUse use,
                        bool page_keys) {
  out += '{';
  for (const FieldSpec& f : fields) {
    // Comparing addresses with the start of the span puts a comma before each field but the first.
    if (&f != fields.data()) out += ',';
    out += page_keys ? page_key_of(f) : std::string(f.key);
    // Follows the declared presence, not the network one, so a field optional only on the network
    // gets no mark.
    if (use == ShapeUse::kRead && f.presence != Presence::kRequired) out += '?';
    out += ':';
    f.shape(out, use);
  }
  out += '}';
}

// Nested records arrive here through read_value with the default mode, so the network presence,
// bounds and duplicate rule apply to the outermost fields only.
Status read_record(const JsonValue& value, std::string_view name, std::span<const FieldSpec> fields,
                   void* out, ReadMode mode) {
  switch (value.kind) {
    case Kind::kObject:
      return read_object_form(value, fields, out, mode);
    case Kind::kArray:
      return read_array_form(value, name, fields, out, mode);
    default:
      return Error{invalid_type_text(value, struct_expectation(name))};
  }
}

Status read_call_arguments(const JsonValue& payload, std::string_view command,
                           std::span<const FieldSpec> fields, void* out) {
  // Reused for each field; a key built in it is valid only within its own turn of the loop.
  std::array<char, kMaxKeyBytes> buf;
  // Walks the fields rather than the payload, so unknown keys pass unnoticed and faults come in
  // declared order. Aliases are not looked up here.
  for (const FieldSpec& f : fields) {
    const std::string_view key = page_key_in(f, buf);
    auto found = payload.find(key);
    if (found.empty()) {
      if (f.presence == Presence::kRequired) {
        return Error{invalid_args_text(key, command, missing_required_key_text(command, key))};
      }
      // Optional and defaulted arguments keep the value the record was initialised with.
      continue;
    }
    // A key written twice gives its later value, as in an input record.
    if (Status st = f.read(found.back().value, out); !st.ok()) {
      return Error{invalid_args_text(key, command, st.error().text)};
    }
  }
  return Status::Ok();
}

Status assign_int_field(std::span<const FieldSpec> fields, void* record, std::string_view path,
                        int64_t value) {
  // Changes `record` to the innermost record on the path, which is the one `address` needs below.
  const FieldSpec* f = find_int_field(fields, record, path);
  if (f == nullptr || record == nullptr) {
    return Error{"No integer field " + std::string(path) + " in the record"};
  }
  void* member = f->address(record);
  // The search returns only these two kinds, so the other branch can cast to an optional.
  if (f->kind == FieldKind::kInt64) {
    *static_cast<int64_t*>(member) = value;
  } else {
    *static_cast<std::optional<int64_t>*>(member) = value;
  }
  return Status::Ok();
}

// Sorts indices instead of fields, so the table stays constant: keys "id", "amount" give the order
// 1, 0. One byte per index suffices for 64 fields.
std::vector<uint8_t> sorted_field_order(std::span<const FieldSpec> fields) {
  std::vector<uint8_t> order(fields.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint8_t>(i);
  std::ranges::sort(order, {}, [&](uint8_t i) { return fields[i].key; });
  return order;
}

// `sorted` must hold each index of `fields` exactly once, since a sorted writer emits just the
// fields it lists. In the other order it is not read.
void write_record(JsonWriter& out, std::span<const FieldSpec> fields,
                  std::span<const uint8_t> sorted, const void* record) {
  out.begin_object();
  if (out.key_order() == JsonWriter::KeyOrder::kSorted) {
    for (uint8_t i : sorted) {
      out.plain_key(fields[i].key);
      fields[i].write(out, record);
    }
  } else {
    for (const FieldSpec& f : fields) {
      out.plain_key(f.key);
      f.write(out, record);
    }
  }
  out.end_object();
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

// Accepts both integer kinds of a JSON value and leaves `out` untouched on a fault.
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
    // Compared as unsigned before the cast, so a number above the signed range is refused rather
    // than turned negative. This needs a `max` of at least 0; for "u16", 65535 passes and 65536
    // does not.
    if (value.uint_value > static_cast<uint64_t>(max)) {
      return Error{invalid_integer_value_text(std::to_string(value.uint_value), type_name)};
    }
    out = static_cast<int64_t>(value.uint_value);
    return Status::Ok();
  }
  return Error{invalid_type_text(value, type_name)};
}

Status refuse_written_only(const JsonValue& value) {
  return Error{invalid_type_text(value, "no value: the field is written only")};
}

Status check_sequence(const JsonValue& value) {
  if (value.kind != Kind::kArray) return Error{invalid_type_text(value, "a sequence")};
  return Status::Ok();
}

// Checks each member up front, so read_value clears its target map only once the whole object is
// known to hold strings. An empty object passes.
Status check_string_map(const JsonValue& value) {
  if (value.kind != Kind::kObject) return Error{invalid_type_text(value, "a map")};
  for (const JsonMember& m : value.members) {
    if (m.value.kind != Kind::kString) return Error{invalid_type_text(m.value, "a string")};
  }
  return Status::Ok();
}

}  // namespace qs
