#pragma once
// What editing reads of the AutoCorrect options of a language. The AutoCorrect
// manager keeps these options per language and fills the readers when it
// starts; while a reader is empty the answer is the option's default (off).
#include <cstdint>
#include <functional>

struct TAutoCorrectOptionReaders {
  // Dates and times typed in this language get nonbreaking spaces.
  std::function<bool(std::int32_t Language)> NonbreakingSpacesInDates;
};

inline TAutoCorrectOptionReaders& AutoCorrectOptionReaders() {
  static TAutoCorrectOptionReaders readers;
  return readers;
}
