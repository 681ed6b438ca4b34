#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tessaryn::publishing {

// A failure told to the author as it stands ("Import impossible : " + message).
struct Error {
  std::string message;
};

// A value or an Error; callers test ok() before reading value().
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }

  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

}  // namespace tessaryn::publishing
