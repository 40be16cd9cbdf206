// The one set of argument-reading rules shared by both command doors.
//
// A record (an input record such as OrderCalculationInput, or a command's
// arguments) is described once by a RecordSpec: its name and its fields in
// declared order, each with its snake_case key, an optional second key, the
// key under which the page sends it, and whether it is required, optional
// (std::optional member: missing or null give absent) or defaulted (missing
// keeps the member's initial value; null is refused). From that description
//   - read_record() reads the record from a JSON object (members visited in
//     byte order of their keys, other keys skipped, a field given twice
//     refused, required fields checked in declared order) or from a JSON
//     array (one element per field in declared order);
//   - read_call_arguments() reads a page call's arguments one by one under
//     their page keys and frames a fault as
//     "invalid args `{key}` for command `{command}`: {fault}".
// Values are read by read_value(), whose kind follows the member's type:
// bool, int64_t/int32_t/uint16_t, std::string, std::optional<T>,
// std::vector<T>, a string-to-string map, or another described record.
//
// Thread safety: stateless; callable from any thread.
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
#include <vector>

#include "commands/json_value.h"
#include "core/result.h"

namespace qs::commands {

enum class Presence : uint8_t { kRequired, kOptional, kDefaulted };

struct FieldSpec {
  std::string_view key;       // the record's (and the network's) key
  std::string_view alias;     // a second key filling the same field, or empty
  std::string_view page_key;  // the key of this argument in a page call
  Presence presence = Presence::kRequired;
  // Reads `value` into this field of the record at `record`.
  Status (*read)(const JsonValue& value, void* record) = nullptr;
};

// Specialize for each record type R:
//   template <> struct RecordSpec<R> {
//     static constexpr std::string_view name = "R";   // "Args" for a command's arguments
//     static constexpr auto fields = fields_of<R>(field<&R::a>("a"), ...);
//   };
template <class R>
struct RecordSpec;

template <class R>
concept DescribedRecord = requires {
  { RecordSpec<R>::name } -> std::convertible_to<std::string_view>;
  RecordSpec<R>::fields;
};

// The rules themselves (record_reader.cpp). `out` points to the record that
// `fields` describe, initialised to its defaults.
Status read_record(const JsonValue& value, std::string_view name, std::span<const FieldSpec> fields,
                   void* out);
Status read_call_arguments(const JsonValue& payload, std::string_view command,
                           std::span<const FieldSpec> fields, void* out);

Status read_bool(const JsonValue& value, bool& out);
Status read_string(const JsonValue& value, std::string& out);
// An integer within [min, max]; `type_name` is the expectation ("i64").
Status read_integer(const JsonValue& value, int64_t min, int64_t max, std::string_view type_name,
                    int64_t& out);
// Requires an array ("a sequence") or an object of strings ("a map").
Status check_sequence(const JsonValue& value);
Status check_string_map(const JsonValue& value);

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
    static_assert(DescribedRecord<T>, "a record field needs a RecordSpec");
    return read_record(value, RecordSpec<T>::name, RecordSpec<T>::fields, &out);
  }
}

// Reads a described record.
template <DescribedRecord R>
Status read_record(const JsonValue& value, R& out) {
  return read_record(value, RecordSpec<R>::name, RecordSpec<R>::fields, &out);
}

template <class R>
struct TypedField {
  FieldSpec spec;

  // A second key that fills the same field (network path).
  constexpr TypedField alias(std::string_view key) const {
    TypedField f = *this;
    f.spec.alias = key;
    return f;
  }
  // The key under which the page sends this argument, when it differs.
  constexpr TypedField page_key(std::string_view key) const {
    TypedField f = *this;
    f.spec.page_key = key;
    return f;
  }
  // Missing keeps the member's initial value; null is still refused.
  constexpr TypedField defaulted() const {
    TypedField f = *this;
    f.spec.presence = Presence::kDefaulted;
    return f;
  }
};

template <auto Member>
Status read_member(const JsonValue& value, void* record) {
  using Record = typename detail::MemberOf<Member>::Record;
  return read_value(value, static_cast<Record*>(record)->*Member);
}

// One field of a record: `field<&R::member>("key")`. A std::optional member
// is optional, any other is required.
template <auto Member>
constexpr TypedField<typename detail::MemberOf<Member>::Record> field(std::string_view key) {
  using Type = typename detail::MemberOf<Member>::Type;
  return {FieldSpec{key,
                    {},
                    key,
                    detail::IsOptional<Type>::value ? Presence::kOptional : Presence::kRequired,
                    &read_member<Member>}};
}

// The field list of record R, in declared order.
template <class R, class... F>
requires(std::same_as<F, TypedField<R>>&&...) constexpr std::array<
    FieldSpec, sizeof...(F)> fields_of(F... fields) {
  static_assert(sizeof...(F) <= 64, "a record has at most 64 fields");
  return {fields.spec...};
}

}  // namespace qs::commands
