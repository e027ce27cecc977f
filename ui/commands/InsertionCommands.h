#pragma once
// The insertion commands of the edit range: dates and times (as text or as
// fields), page-number fields, symbols, horizontal lines, pictures, files,
// fields and addresses; the find window; saving the selection or its
// pictures; the calculator.
#include <cstdint>
#include <string>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;

constexpr TCommandId CmdInsertDateTime = 3520, CmdInsertDate = 3540, CmdInsertTime = 3560, CmdInsertPageNumber = 3570,
                     CmdInsertPageCount = 3571, CmdInsertSymbol = 3580, CmdInsertHorizontalLine = 3590,
                     CmdInsertPicture = 3600, CmdInsertClipart = 3605, CmdInsertFile = 3620, CmdInsertField = 3630,
                     CmdFind = 3640, CmdReplace = 3641, CmdFindNext = 3645, CmdFindCommandLast = 3649,
                     CmdSaveSelectionAs = 3680, CmdSavePicturesAs = 3700, CmdCalculate = 4120,
                     CmdDateFormatFirst = 4260, CmdDateFormatLast = 4300, CmdInsertAddresses = 5100,
                     CmdAddressBooks = 5105;
// The parameterised command that inserts a picture from a folder.
constexpr TCommandId CmdParamInsertPicture = 204500;

// The instruction of a date or time field in a picture: the date-format
// switch with the picture quoted, and the case switch of Case 1-4.
std::u16string DateFieldInstruction(const std::string& Picture, std::uint8_t Case);
// Applies a case option to a date or time text: 1 upper case, 2 lower case,
// 3 the first letter upper case, 4 every word's first letter upper case.
void ApplyDateCase(std::u16string& Text, std::uint8_t Case);
// Inserts the current date or time in Language with its format Index, as a
// field or as text as the options say.
void InsertDateTime(TDoc& Doc, std::int32_t Language, std::int32_t Index);
// The RTF that inserts a horizontal line with the shape properties Props:
// with a paragraph break before and two behind where the caret needs them.
std::string HorizontalLineRtf(TDoc& Doc, const std::string& Props);

void PlugInsertionCommands(TCommandManager& Manager);
