#pragma once
// The summary-information property set of a compound file: the stream
// "\005SummaryInformation", whose section with the summary-information format
// identifier holds numbered, typed properties. Only what documents need is
// read: the code page (property 1, a 2-byte integer) and the 8-bit strings
// (VT_LPSTR), kept as their bytes without the closing NUL. The writer makes
// the same kinds of properties.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/CompoundFile.h"

constexpr std::uint32_t PID_CODEPAGE = 1, PIDSI_TITLE = 2, PIDSI_SUBJECT = 3, PIDSI_AUTHOR = 4, PIDSI_KEYWORDS = 5,
                        PIDSI_COMMENTS = 6, PIDSI_LASTAUTHOR = 8, PIDSI_APPNAME = 18;
constexpr std::uint16_t VT_I2 = 2, VT_LPSTR = 30;

struct TSummaryInformation {
  bool HasCodePage = false;
  std::uint16_t CodePage = 0;
  std::map<std::uint32_t, std::string> Strings;  // property id -> bytes
};

// Reads the property set from the root storage; false when the stream is
// missing or its property set damaged (a property that does not fit its
// section is skipped, never read past the stream). A stream whose chain
// breaks off is read as far as it goes.
bool ReadSummaryInformation(const TCompoundFile& File, TSummaryInformation& Out);
// The same from the bytes of the stream.
bool ParseSummaryInformation(std::string_view Stream, TSummaryInformation& Out);

// The bytes of the stream "\005SummaryInformation": one section with the
// code page and the strings as VT_LPSTR, in the order given.
std::string BuildSummaryInformation(std::uint16_t CodePage,
                                    const std::vector<std::pair<std::uint32_t, std::string>>& Strings);
