// Error values. Every fallible operation of the core returns a Result<T>
// (or Status for no value) carrying either the value or the system's own
// error text; nothing else crosses a command's boundary.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace qs {

// One error: the plain text that the page or the network peer is shown.
struct Error {
  std::string text;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Requires ok(): reading the value of a failed result is a fault of the
  // caller, caught by the assertions of a debug build.
  T& value() & { return checked_value(); }
  const T& value() const& { return checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T* operator->() { return &checked_value(); }
  const T* operator->() const { return &checked_value(); }
  T& operator*() & { return checked_value(); }
  const T& operator*() const& { return checked_value(); }

  // Requires !ok(), likewise asserted.
  const Error& error() const& { return checked_error(); }
  Error&& error() && { return std::move(checked_error()); }

 private:
  T& checked_value() {
    assert(ok() && "value of a failed Result");
    return std::get<0>(v_);
  }
  const T& checked_value() const {
    assert(ok() && "value of a failed Result");
    return std::get<0>(v_);
  }
  Error& checked_error() {
    assert(!ok() && "error of a successful Result");
    return std::get<1>(v_);
  }
  const Error& checked_error() const {
    assert(!ok() && "error of a successful Result");
    return std::get<1>(v_);
  }

  std::variant<T, Error> v_;
};

// Success or an error text, for operations without a value.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error.text)), ok_(false) {}  // NOLINT

  static Status Ok() { return Status(); }
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // Requires !ok(), asserted as for Result.
  Error error() const {
    assert(!ok_ && "error of a successful Status");
    return Error{error_};
  }

 private:
  std::string error_;
  bool ok_ = true;
};

}  // namespace qs

#define QS_CONCAT_INNER(a, b) a##b
#define QS_CONCAT(a, b) QS_CONCAT_INNER(a, b)

// Returns the error of a Status or Result expression from the enclosing
// function, which must return a Status or a Result.
#define QS_TRY(expr)                                         \
  do {                                                       \
    auto&& qs_try_result_ = (expr);                          \
    if (!qs_try_result_.ok()) return qs_try_result_.error(); \
  } while (0)

// Evaluates a Result expression; on error returns it, else moves the value
// into `lhs` (a declaration such as `auto x` or an existing variable).
#define QS_ASSIGN_OR_RETURN(lhs, expr) \
  QS_ASSIGN_OR_RETURN_IMPL(QS_CONCAT(qs_result_, __LINE__), lhs, expr)
#define QS_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                             \
  if (!tmp.ok()) return std::move(tmp).error();  \
  lhs = std::move(tmp).value()
