// Errors that the program raises itself; guarded blocks catch them as std::exception.
#pragma once

#include <stdexcept>
#include <string>

// An abstract operation that a base class cannot perform.
class NotImplementedError : public std::logic_error {
 public:
  explicit NotImplementedError(const std::string& operation)
      : std::logic_error("operation not implemented: " + operation) {}
};
