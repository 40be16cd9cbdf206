// Writes JSON text directly into a string, without building a tree: the
// command doors write every answer through it.
//
// Two key orders: kFields writes a record's keys in the order its description
// lists them (the page's answers); kSorted writes them in byte order (the
// network's answers). Strings are written as UTF-8 with only the escapes JSON
// needs; a byte that is not part of well-formed UTF-8 becomes U+FFFD, so the
// answer stays valid JSON whatever the database holds.
//
// Thread safety: a writer belongs to one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class JsonWriter {
 public:
  enum class KeyOrder : uint8_t { kFields, kSorted };

  explicit JsonWriter(KeyOrder order = KeyOrder::kFields) : order_(order) { out_.reserve(256); }

  KeyOrder key_order() const { return order_; }

  void null();
  void boolean(bool value);
  void integer(int64_t value);
  void unsigned_integer(uint64_t value);
  // The shortest text that reads back to the same double, with ".0" on whole
  // numbers; NaN and infinities are written as null.
  void number(double value);
  void string(std::string_view value);
  // Text that is already one complete JSON value.
  void raw(std::string_view json);

  void begin_object();
  void key(std::string_view key);
  // A key known to need no escape (a record's field key): written as it is.
  void plain_key(std::string_view key);
  void end_object();
  void begin_array();
  void end_array();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  KeyOrder order_;
  std::string out_;
  // One entry per open container: whether it has an element yet.
  std::vector<bool> has_element_;
  bool after_key_ = false;
};

}  // namespace qs
