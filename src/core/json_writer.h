// Writes JSON text directly into a string, without building a tree: the
// command doors write every answer through it. A writer given a sink hands
// its text over in pieces as it goes instead of holding it whole, so that an
// answer of hundreds of megabytes takes one piece of memory.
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
#include <cstring>
#include <string>
#include <string_view>

namespace qs {

// Where a streaming JsonWriter hands its text.
class JsonSink {
 public:
  virtual ~JsonSink() = default;
  // Takes the next piece of the text. False when whoever reads it is gone:
  // the writer then drops the rest.
  virtual bool take(std::string_view text) = 0;
};

class JsonWriter {
 public:
  enum class KeyOrder : uint8_t { kFields, kSorted };

  // The size of the pieces a streaming writer hands over (a longer string
  // goes in one piece).
  static constexpr std::size_t kPiece = 64 * 1024;

  // `sink` null: the writer holds the whole text (take()); otherwise it
  // hands it to `sink` in pieces, the last one at finish().
  explicit JsonWriter(KeyOrder order = KeyOrder::kFields, JsonSink* sink = nullptr)
      : order_(order), sink_(sink) {
    out_.resize(sink == nullptr ? 256 : kPiece);
  }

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

  // Makes room for `bytes` more text, so a long answer whose size is known
  // roughly is not copied each time the text outgrows its buffer.
  void reserve_more(std::size_t bytes) {
    if (sink_ == nullptr && out_.size() - length_ < bytes) out_.resize(length_ + bytes);
  }

  // A streaming writer: hands the text still held to the sink. False when
  // the sink refused a piece.
  bool finish() {
    hand_over();
    return !abandoned_;
  }
  // True once the sink refused a piece: what is written since is dropped,
  // and a long list stops being written (core/record.h).
  bool abandoned() const { return abandoned_; }

  std::size_t size() const { return length_; }
  std::string_view text() const { return {out_.data(), length_}; }
  // The text written; the writer is empty afterwards.
  std::string take() {
    out_.resize(length_);
    length_ = 0;
    return std::move(out_);
  }

 private:
  // Appends go through room(): the buffer is kept at its full size and
  // length_ says how much of it is text, so an append is one bounds check
  // and a copy (answers of tens of megabytes are made of millions of them).
  char* room(std::size_t n) {
    if (out_.size() - length_ < n) grow(n);
    char* at = out_.data() + length_;
    length_ += n;
    return at;
  }
  // Makes room for `n` more bytes: a streaming writer hands its text over
  // first, any other grows its buffer.
  void grow(std::size_t n);
  void hand_over();
  void put(char c) { *room(1) = c; }
  void put(std::string_view text) {
    if (!text.empty()) std::memcpy(room(text.size()), text.data(), text.size());
  }
  // A value that follows another value of the same container gets a comma;
  // a value after a key, or first in its container, does not.
  void before_value() {
    if (need_comma_) put(',');
    need_comma_ = true;
  }
  // The quoted, escaped text without the comma rule.
  void write_string(std::string_view value);

  KeyOrder order_;
  JsonSink* sink_;
  std::string out_;
  std::size_t length_ = 0;
  bool need_comma_ = false;
  bool abandoned_ = false;
};

}  // namespace qs
