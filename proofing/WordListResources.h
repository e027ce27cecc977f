#pragma once
// The word lists the program carries (resources of type "TXT": AutoCorrect's
// pairs and exceptions, the priority words of suggestions, the overused-words
// groups) and the user's edits of them, kept in the settings as differences.
//
// A list is 8-bit text in the language's ANSI code page, one line an item,
// a "key<TAB>value" pair or a comma-separated group, sorted by byte and
// front-coded: an item that starts with a byte c of 14..31 stands for the
// first c - 13 characters of its model followed by the rest. Pairs code key
// and value each against the same half of the line before; groups code each
// item against the item before it, across lines. A list is named by its
// purpose and primary language ("RplcTxt_9"); a missing one is empty.
//
// Replacement values in memory and in the stored differences are "^_#U"
// followed by the UTF-16 text in hex, low byte first ("A" is "4100").
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/containers/StringList.h"

class TSettingsStorage;

// The lines of the TXT resource Name (cut at the first NUL), not decoded.
void LoadTxtResource(TStrings& List, const std::string& Name);
// Decodes the front coding of a list of items or pairs in place.
void ExpandPrefixedPairs(TStrings& List);
// Decodes the front coding of a list of groups in place.
void ExpandPrefixedForms(TStrings& List);

inline constexpr std::string_view EncodedValueMark = "^_#U";
// A pair line with its value (or a line without a tab, the whole line)
// brought into the encoded form; encoded text is left as it is.
std::string EncodeReplacementLine(const std::string& Line, std::uint32_t CodePage);
// The text of an encoded value (after the mark: four hex digits a UTF-16
// unit, low byte first); a value without the mark is converted from the code
// page. Digits that are not hex end the text.
std::u16string DecodeReplacementValue(std::string_view Value, std::uint32_t CodePage);

// The shipped list ResourceName with the user's Additions and Removals (each
// items joined by "||") applied, sorted under the language (a primary
// language; comparisons under it with the default sublanguage). The caller
// owns the list.
std::unique_ptr<TStringList> LoadAdjustedWordList(const std::string& Additions, const std::string& ResourceName,
                                                  const std::string& Removals, bool EncodeValues, bool CaseSensitive,
                                                  std::int32_t Lang);
// Writes the differences between Current and the shipped list as the values
// Name (added items) and Name + "_Rmv" (removed shipped items) of the
// storage's open section; both are written, also when empty.
void SaveAdjustedWordList(const TStrings& Current, const std::string& ResourceName, const std::string& Name,
                          bool EncodeValues, TSettingsStorage& Storage);
