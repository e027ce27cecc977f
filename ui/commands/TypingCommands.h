#pragma once
// The typing and deletion commands of the edit range: special characters
// and breaks (3000-3027, 3080-3083), deletions (3200-3320), Insert/Overwrite
// (3720), duplicating the selection (3500) and copying or pasting all
// formatting (3510, 3511).
#include <cstdint>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;

constexpr TCommandId CmdInsertParagraphMark = 3000, CmdInsertLineBreak = 3001, CmdInsertPageBreak = 3002,
                     CmdInsertTab = 3003, CmdInsertColumnBreak = 3022, CmdInsertEmSpace = 3025,
                     CmdInsertQuarterEmSpace = 3027, CmdSectionBreakFirst = 3080, CmdSectionBreakLast = 3083;
constexpr TCommandId CmdDelete = 3200, CmdBackspace = 3220, CmdDeletePrevWord = 3240, CmdDeleteNextWord = 3260,
                     CmdDeleteLine = 3280, CmdDeleteToLineStart = 3300, CmdDeleteToLineEnd = 3320;
constexpr TCommandId CmdDuplicateSelection = 3500, CmdCopyAllFormatting = 3510, CmdPasteAllFormatting = 3511,
                     CmdToggleOverwrite = 3720;
// Commands of other families these run.
constexpr TCommandId CmdSplitTable = 16112, CmdDeleteCells = 16150, CmdCopyParFormat = 9020,
                     CmdPasteParFormat = 9040, CmdCopyFontFormat = 12020, CmdPasteFontFormat = 12040;

// The code the special-character command Id types or inserts (0 for none).
std::uint16_t SpecialCharacterCode(TCommandId Id);

// Types a paragraph mark, a break or a section break (commands 3000-3002,
// 3022, 3080-3083) at the selection of Doc.
void TypeBreakCommand(TCommandManager& Manager, TDoc& Doc, TCommandId Id);
// Copies the selection right after itself (command 3500).
void DuplicateSelection(TDoc& Doc);

void PlugTypingCommands(TCommandManager& Manager);
