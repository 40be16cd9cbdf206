// Error values. Every fallible operation of the core returns a Result<T>
// (or Status for no value) carrying either the value or the system's own
// error text; nothing else crosses a command's boundary.
#pragma once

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

  // Requires ok().
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }

  // Requires !ok().
  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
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
  // Requires !ok().
  Error error() const { return Error{error_}; }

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
