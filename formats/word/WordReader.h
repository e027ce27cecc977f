#pragma once
// The Word 97 and Word 6/95 binary document (.doc) reader, and the routines
// it shares with a writer of the format: the packed dates of the document
// properties and the default section properties.
#include <array>
#include <cstdint>

struct TLoadContext;

// A load step of the load driver for dfDoc. False (after a message for
// files) when the document is encrypted or does not fit its own layout;
// what was read before stays in the document.
bool ReadDoc(TLoadContext& Context);

// The packed date of the format (minutes, hours, day, month, years since
// 1900 in bits 0-5, 6-10, 11-15, 16-19, 20-28) as a date-time value. 0 stays
// 0; a date that does not exist gives 0.
double UnpackDttm(std::uint32_t Dttm);
// The inverse: seconds are dropped and no weekday is written; 0 gives 0.
std::uint32_t PackDttm(double DateTime);

// The 27 section properties of the format's section modifiers.
enum TWordSectionField : int {
  wsOrientation, wsPageWidth, wsPageHeight, wsLeft, wsRight, wsTop, wsBottom, wsHeaderDistance,
  wsFooterDistance, wsTitlePage, wsHeaderFlags, wsColumnCount, wsBreakKind, wsEvenlySpaced, wsColumnSpacing,
  wsLineBetween, wsPageNumberFormat, wsPageNumberStart, wsRestartPageNumbers, wsFootnotePosition,
  wsFootnoteFormat, wsFootnoteStart, wsFootnoteRestart, wsEndnoteFormat, wsEndnoteStart, wsEndnoteRestart,
  wsEndnotesHere, WordSectionFieldCount
};
using TWordSectionProperties = std::array<std::int32_t, WordSectionFieldCount>;
// Portrait letter paper, 1800/1440-twip margins, one column, a new-page break;
// the note fields unset.
const TWordSectionProperties& DefaultWordSectionProperties();
