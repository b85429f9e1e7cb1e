// The one base class of every error the system raises (rather than returns).
// It carries the class name and the message, which is what the console
// program's guard for unexpected errors prints.
#pragma once

#include <exception>
#include <string>

namespace zorbex {

class Exception : public std::exception {
 public:
  Exception(std::string className, std::string message)
      : className_(std::move(className)), message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& ClassName() const { return className_; }
  const std::string& Message() const { return message_; }

 private:
  std::string className_;
  std::string message_;
};

// A host service failed unexpectedly (a time stamp that cannot be read, ...).
class EPlatformError : public Exception {
 public:
  explicit EPlatformError(std::string message) : Exception("EPlatformError", std::move(message)) {}
};

}  // namespace zorbex
