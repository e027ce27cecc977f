#pragma once
// The base of the program's errors that the user must see: it carries the
// message to show. Every layer throws it or a class derived from it
// (core/Exceptions.h adds the file and format errors).
#include <stdexcept>
#include <string>

class EQuilloraError : public std::runtime_error {
 public:
  explicit EQuilloraError(const std::string& Message) : std::runtime_error(Message) {}
};
