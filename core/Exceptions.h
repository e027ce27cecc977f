#pragma once
// The program's exceptions. Errors the user must see derive from EQuilloraError
// (platform/system/QuilloraError.h) and carry the message to show; EAbort ends
// an action quietly.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/system/QuilloraError.h"

// A file could not be opened, read or written.
class EFileError : public EQuilloraError {
 public:
  using EQuilloraError::EQuilloraError;
};

// Bad or unsupported data in a file, the clipboard or the settings.
class EFormatError : public EQuilloraError {
 public:
  using EQuilloraError::EQuilloraError;
};

// The quiet abort: ends an action without a message.
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// Builds a message from a format with "%s" and "%d" placeholders, filled in
// order from the arguments (strings for %s, integers for %d); "%%" is a percent.
template <typename... Args>
std::string FormatMessage(const std::string& Format, Args&&... args);

namespace detail {
inline void AppendArg(std::string& out, const std::string& s) { out += s; }
inline void AppendArg(std::string& out, const char* s) { out += s ? s : ""; }
template <typename T>
  requires std::is_integral_v<T>
inline void AppendArg(std::string& out, T v) { out += std::to_string(v); }
}  // namespace detail

template <typename... Args>
std::string FormatMessage(const std::string& Format, Args&&... args) {
  std::string out;
  std::size_t next = 0;
  auto put = [&](auto&& arg) {
    while (next < Format.size()) {
      char c = Format[next];
      if (c == '%' && next + 1 < Format.size()) {
        char k = Format[next + 1];
        next += 2;
        if (k == '%') { out += '%'; continue; }
        if (k == 's' || k == 'd') { detail::AppendArg(out, arg); return; }
        out += '%';
        out += k;
        continue;
      }
      out += c;
      ++next;
    }
  };
  (put(std::forward<Args>(args)), ...);
  while (next < Format.size()) {
    if (Format[next] == '%' && next + 1 < Format.size() && Format[next + 1] == '%') {
      out += '%';
      next += 2;
    } else {
      out += Format[next++];
    }
  }
  return out;
}
