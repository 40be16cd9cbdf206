// Record descriptions: a record's field list is written once, next to the
// record, and gives everything that moves the record in or out of the
// program:
//   - read_record(): the reader of the record from JSON, in object form
//     (members visited in byte order of their keys, other keys skipped, a
//     key written twice read once with its later value, both keys of an
//     aliased field refused, required fields checked in declared order) or
//     array form (one element per field in declared order); a command's own
//     arguments on the network (ReadMode::kNetworkArguments) refuse a key
//     written twice as well;
//   - read_call_arguments(): the reader of a page call's arguments, each
//     under its page key (camelCase of the snake_case key by rule, unless
//     declared; a key written twice gives its later value), a fault framed
//     as "invalid args `{key}` for command `{command}`: {fault}";
//   - write_value(): the JSON writer (keys in field order or in byte order,
//     see JsonWriter);
//   - db/rows.h: the reader of a table row, one column per scalar field in
//     declared order.
//
// A record is described by a `describe_record` function found by
// argument-dependent lookup in the record's own namespace:
//
//   struct Payment { int64_t id = 0; std::optional<std::string> notes; };
//   constexpr auto describe_record(std::type_identity<Payment>) {
//     using R = Payment;
//     return record<R>("Payment", field<&R::id>("id"), field<&R::notes>("notes"));
//   }
//
// Field kinds follow the member's type: bool, int64_t/int32_t/uint16_t,
// double (written only), std::string, std::optional<T> (missing or null:
// absent), std::vector<T>, a string-to-string map, RawJson (written only),
// or another described record.
//
// Thread safety: descriptions are constants; every function is stateless.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json_value.h"
#include "core/json_writer.h"
#include "core/result.h"

namespace qs {

enum class Presence : uint8_t {
  kRequired,
  kOptional,   // missing or null: the member's initial value (absent for std::optional)
  kDefaulted,  // missing: the member keeps its initial value; null is refused
};

enum class FieldKind : uint8_t { kValue, kInt64, kOptionalInt64, kRecord };

// Whether a shape is of a value as JSON writes it or as a reader takes it;
// read shapes mark the keys that may be left out with "?".
enum class ShapeUse : uint8_t { kWritten, kRead };

struct FieldSpec {
  std::string_view key;       // the record's key: JSON key, network key, column
  std::string_view alias;     // a second key that fills the same field, or empty
  std::string_view page_key;  // the page's key when it differs from the rule
  Presence presence = Presence::kRequired;
  // How a command's own arguments read this field on the network door.
  Presence network_presence = Presence::kRequired;
  // True: the key and the alias may both be given; the first non-null one
  // (key before alias) fills the field instead of "duplicate field".
  bool alias_fallback = false;
  // The text used instead of "missing field `key`" on the network door.
  std::string_view missing_text;
  // For an integer field: the largest value the network door takes (and
  // then nothing below 0); -1: any.
  int64_t network_max = -1;
  FieldKind kind = FieldKind::kValue;
  Status (*read)(const JsonValue& value, void* record) = nullptr;
  void (*write)(JsonWriter& out, const void* record) = nullptr;
  void* (*address)(void* record) = nullptr;
  std::span<const FieldSpec> (*nested)() = nullptr;         // kRecord: the inner fields
  void (*shape)(std::string& out, ShapeUse use) = nullptr;  // see write_shape
};

// Text that is already one JSON value; written as it stands.
struct RawJson {
  std::string text;
};

// The description of record R: its name (used in "expected struct {Name}"
// texts; "Args" for a command's arguments) and its fields in declared order.
template <class R, auto... Members>
struct RecordDescription {
  std::string_view name;
  std::array<FieldSpec, sizeof...(Members)> fields;
  // For a command's arguments: true when the network door reads arguments
  // it cannot read at all (missing, null, of another form, a field of a
  // wrong type) as the record's initial values instead of refusing the call.
  bool network_lenient = false;

  // The same description with network_lenient set.
  constexpr RecordDescription lenient_on_network() const {
    RecordDescription d = *this;
    d.network_lenient = true;
    return d;
  }
};

template <class R>
concept DescribedRecord = requires {
  describe_record(std::type_identity<R>{});
};

template <DescribedRecord R>
inline constexpr auto record_description = describe_record(std::type_identity<R>{});

template <DescribedRecord R>
std::span<const FieldSpec> fields_of() {
  return record_description<R>.fields;
}

// The page key of a field: declared, or the camelCase of its key
// ("order_id" → "orderId").
std::string page_key_of(const FieldSpec& field);

// How a read treats presence: the declared presence, or the network door's
// presence for a command's own arguments.
enum class ReadMode : uint8_t { kRecord, kNetworkArguments };

// The rules themselves (record.cpp). `out` points to the record that
// `fields` describe, initialised to its defaults.
Status read_record(const JsonValue& value, std::string_view name, std::span<const FieldSpec> fields,
                   void* out, ReadMode mode = ReadMode::kRecord);
Status read_call_arguments(const JsonValue& payload, std::string_view command,
                           std::span<const FieldSpec> fields, void* out);

// Sets the integer field at `path` ("created_by", or "input.created_by"
// through nested records) of the record at `record` to `value`. Fails when
// the path names no int64_t or std::optional<int64_t> field.
Status assign_int_field(std::span<const FieldSpec> fields, void* record, std::string_view path,
                        int64_t value);

Status read_bool(const JsonValue& value, bool& out);
Status read_string(const JsonValue& value, std::string& out);
// An integer within [min, max]; `type_name` is the expectation ("i64").
Status read_integer(const JsonValue& value, int64_t min, int64_t max, std::string_view type_name,
                    int64_t& out);
// Refuses any value: double fields are written only (answers carry them, no
// argument takes one).
Status refuse_written_only(const JsonValue& value);
// Requires an array ("a sequence") or an object of strings ("a map").
Status check_sequence(const JsonValue& value);
Status check_string_map(const JsonValue& value);

// The indices of `fields` in byte order of their keys.
std::vector<uint8_t> sorted_field_order(std::span<const FieldSpec> fields);
// Writes the fields of the record at `record` as one JSON object, in declared
// order or, for a kSorted writer, in `sorted` order.
void write_record(JsonWriter& out, std::span<const FieldSpec> fields,
                  std::span<const uint8_t> sorted, const void* record);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <>
struct IsStringMap<std::map<std::string, std::string>> : std::true_type {};
template <>
struct IsStringMap<std::unordered_map<std::string, std::string>> : std::true_type {};

template <class T>
constexpr std::string_view integer_type_name() {
  if constexpr (std::is_same_v<T, int64_t>) {
    return "i64";
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return "i32";
  } else {
    static_assert(std::is_same_v<T, uint16_t>, "integer fields are int64_t, int32_t or uint16_t");
    return "u16";
  }
}

template <auto Member>
struct MemberOf;
template <class C, class M, M C::*Member>
struct MemberOf<Member> {
  using Record = C;
  using Type = M;
};

}  // namespace detail

template <class T>
Status read_value(const JsonValue& value, T& out) {
  if constexpr (detail::IsOptional<T>::value) {
    if (value.is_null()) {
      out.reset();
      return Status::Ok();
    }
    typename T::value_type inner{};
    QS_TRY(read_value(value, inner));
    out = std::move(inner);
    return Status::Ok();
  } else if constexpr (std::is_same_v<T, bool>) {
    return read_bool(value, out);
  } else if constexpr (std::is_integral_v<T>) {
    int64_t n = 0;
    QS_TRY(read_integer(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                        detail::integer_type_name<T>(), n));
    out = static_cast<T>(n);
    return Status::Ok();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_string(value, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    return refuse_written_only(value);
  } else if constexpr (detail::IsVector<T>::value) {
    QS_TRY(check_sequence(value));
    out.clear();
    out.reserve(value.elements.size());
    for (const JsonValue& element : value.elements) {
      typename T::value_type item{};
      QS_TRY(read_value(element, item));
      out.push_back(std::move(item));
    }
    return Status::Ok();
  } else if constexpr (detail::IsStringMap<T>::value) {
    QS_TRY(check_string_map(value));
    out.clear();
    // Members are in key order; of a key written twice the later value stays.
    for (const JsonMember& m : value.members) out[m.key] = m.value.text;
    return Status::Ok();
  } else {
    static_assert(DescribedRecord<T>, "a record field needs a description");
    return read_record(value, record_description<T>.name, fields_of<T>(), &out);
  }
}

// Reads a described record.
template <DescribedRecord R>
Status read_record(const JsonValue& value, R& out) {
  return read_record(value, record_description<R>.name, fields_of<R>(), &out);
}

template <class T>
void write_value(JsonWriter& out, const T& value) {
  if constexpr (detail::IsOptional<T>::value) {
    if (value) {
      write_value(out, *value);
    } else {
      out.null();
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    out.boolean(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    out.integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    out.unsigned_integer(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    out.number(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out.string(value);
  } else if constexpr (std::is_same_v<T, RawJson>) {
    out.raw(value.text);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    out.null();
  } else if constexpr (detail::IsVector<T>::value) {
    out.begin_array();
    // A long list reserves its text from the size of its first elements.
    constexpr size_t kSample = 16;
    const size_t start = out.size();
    size_t written = 0;
    for (const auto& element : value) {
      // Nobody reads the rest of a streamed text.
      if (out.abandoned()) break;
      write_value(out, element);
      if (++written == kSample && value.size() > 4 * kSample) {
        const size_t per_element = (out.size() - start) / kSample;
        out.reserve_more(per_element * (value.size() - kSample) / 8 * 9);
      }
    }
    out.end_array();
  } else if constexpr (detail::IsStringMap<T>::value) {
    out.begin_object();
    if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
      for (const auto& [k, v] : value) {
        out.key(k);
        out.string(v);
      }
    } else {
      const std::map<std::string_view, std::string_view> sorted(value.begin(), value.end());
      for (const auto& [k, v] : sorted) {
        out.key(k);
        out.string(v);
      }
    }
    out.end_object();
  } else {
    static_assert(DescribedRecord<T>, "a written value needs a description");
    static const std::vector<uint8_t> sorted = sorted_field_order(fields_of<T>());
    write_record(out, fields_of<T>(), sorted, &value);
  }
}

// The value as compact JSON text.
template <class T>
std::string to_json_text(const T& value,
                         JsonWriter::KeyOrder order = JsonWriter::KeyOrder::kFields) {
  JsonWriter out(order);
  write_value(out, value);
  return out.take();
}

// `record` points at a Record, which holds Member itself or through a base.
template <class Record, auto Member>
Status read_member(const JsonValue& value, void* record) {
  return read_value(value, static_cast<Record*>(record)->*Member);
}

template <class Record, auto Member>
void write_member(JsonWriter& out, const void* record) {
  write_value(out, static_cast<const Record*>(record)->*Member);
}

template <class Record, auto Member>
void* member_address(void* record) {
  return &(static_cast<Record*>(record)->*Member);
}

// The field's accessors for records of type Record.
template <class Record, auto Member>
constexpr FieldSpec accessed_as(FieldSpec spec) {
  spec.read = &read_member<Record, Member>;
  spec.write = &write_member<Record, Member>;
  spec.address = &member_address<Record, Member>;
  return spec;
}

// The shape of a record with these fields: their keys, or for the page's
// arguments (`page_keys`) the keys the page sends them under.
void write_fields_shape(std::string& out, std::span<const FieldSpec> fields, ShapeUse use,
                        bool page_keys);

// Appends the shape of a T, for the check that keeps the page's record types
// in step with these descriptions: "number", "string", "boolean", "null",
// "any" (text that is already JSON), "map" (texts by key), "[T]" (a list),
// "T|null" (an optional) and "{key:T,...}" (a record, its keys in field
// order; for kRead, "key?:T" where the key may be left out).
template <class T>
void write_shape(std::string& out, ShapeUse use) {
  if constexpr (detail::IsOptional<T>::value) {
    write_shape<typename T::value_type>(out, use);
    out += "|null";
  } else if constexpr (std::is_same_v<T, bool>) {
    out += "boolean";
  } else if constexpr (std::is_arithmetic_v<T>) {
    out += "number";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out += "string";
  } else if constexpr (std::is_same_v<T, RawJson>) {
    out += "any";
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    out += "null";
  } else if constexpr (detail::IsVector<T>::value) {
    out += '[';
    write_shape<typename T::value_type>(out, use);
    out += ']';
  } else if constexpr (detail::IsStringMap<T>::value) {
    out += "map";
  } else {
    static_assert(DescribedRecord<T>, "a value with a shape needs a description");
    write_fields_shape(out, fields_of<T>(), use, false);
  }
}

template <class T>
std::span<const FieldSpec> nested_fields() {
  return fields_of<T>();
}

template <auto Member>
struct TypedField {
  FieldSpec spec;

  // A second key that fills the same field.
  constexpr TypedField alias(std::string_view key) const { return with(&FieldSpec::alias, key); }
  // A second key that may be given beside the first: the first non-null of
  // the two fills the field.
  constexpr TypedField fallback(std::string_view key) const {
    return alias(key).with(&FieldSpec::alias_fallback, true);
  }
  // The key under which the page sends this argument, where it breaks the
  // camelCase rule.
  constexpr TypedField page_key(std::string_view key) const {
    return with(&FieldSpec::page_key, key);
  }
  // Missing keeps the member's initial value; null is still refused.
  constexpr TypedField defaulted() const {
    return with(&FieldSpec::presence, Presence::kDefaulted)
        .with(&FieldSpec::network_presence, Presence::kDefaulted);
  }
  // Required from the page; a client terminal may leave it out or send
  // null and then gets the member's initial value.
  constexpr TypedField network_optional() const {
    return with(&FieldSpec::network_presence, Presence::kOptional);
  }
  // On the network door, a value from 0 to `max` only: a client terminal
  // cannot ask for more rows than a screen shows, nor for "all" with a
  // negative limit. Beyond it the read fails with "invalid value: integer
  // `{n}`, expected a limit from 0 to {max}".
  constexpr TypedField network_limit(int64_t max) const {
    static_assert(
        std::is_same_v<typename detail::MemberOf<Member>::Type, int64_t> ||
            std::is_same_v<typename detail::MemberOf<Member>::Type, std::optional<int64_t>>,
        "a limit is an integer field");
    return with(&FieldSpec::network_max, max);
  }
  // The network door's refusal when this required field is missing.
  constexpr TypedField network_missing_text(std::string_view text) const {
    return with(&FieldSpec::missing_text, text);
  }

 private:
  // This field with one setting of its spec changed.
  template <class V>
  constexpr TypedField with(V FieldSpec::*setting, V value) const {
    TypedField f = *this;
    f.spec.*setting = value;
    return f;
  }
};

// One field of a record: `field<&R::member>("key")`. A std::optional member
// is optional, any other is required.
template <auto Member>
constexpr TypedField<Member> field(std::string_view key) {
  using Type = typename detail::MemberOf<Member>::Type;
  FieldSpec spec;
  spec.key = key;
  spec.presence = detail::IsOptional<Type>::value ? Presence::kOptional : Presence::kRequired;
  spec.network_presence = spec.presence;
  if constexpr (std::is_same_v<Type, int64_t>) {
    spec.kind = FieldKind::kInt64;
  } else if constexpr (std::is_same_v<Type, std::optional<int64_t>>) {
    spec.kind = FieldKind::kOptionalInt64;
  } else if constexpr (DescribedRecord<Type>) {
    spec.kind = FieldKind::kRecord;
    spec.nested = &nested_fields<Type>;
  }
  spec.shape = &write_shape<Type>;
  return {accessed_as<typename detail::MemberOf<Member>::Record, Member>(spec)};
}

// The description of record R from its fields in declared order. A field
// may be a member of a base of R, so that fields shared by several records
// (a page's window) are declared once.
template <class R, auto... Members>
constexpr RecordDescription<R, Members...> record(std::string_view name,
                                                  TypedField<Members>... fields) {
  static_assert(sizeof...(Members) <= 64, "a record has at most 64 fields");
  static_assert((std::is_base_of_v<typename detail::MemberOf<Members>::Record, R> && ...),
                "every field is a member of the record or of its bases");
  return {name, {accessed_as<R, Members>(fields.spec)...}};
}

}  // namespace qs
