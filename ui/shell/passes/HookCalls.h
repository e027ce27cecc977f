#pragma once
// Calls on the members of PassHooks() and the other hook records the passes
// use: a member left empty answers the caller's default (ask) or does
// nothing (run).
#include <functional>

template <typename R, typename... A>
inline R ask(const std::function<R(A...)>& Fn, R Default, A... Args) {
  return Fn ? Fn(Args...) : Default;
}

inline void run(const std::function<void()>& Fn) {
  if (Fn) Fn();
}
