#pragma once
// The clipboard commands of the edit range: copy, cut, paste and its
// variants, paste special, and the Didora Vozo (append, cut to it, empty it,
// paste from it, collecting clipboard data or plain text). The clipboard
// manager and the Didora Vozo belong to the shell above; they are reached
// through ClipboardCommandHooks(), which the shell fills at start-up. While
// a hook is missing the commands that need it are disabled with
// NotAvailableReason.
#include <cstdint>
#include <functional>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;

constexpr TCommandId CmdPasteAsEnvironment = 3380, CmdPasteAsRows = 3381, CmdPasteAsColumns = 3382,
                     CmdPasteCells = 3383, CmdPasteAsCellContents = 3384, CmdPasteVariants = 3370,
                     CmdPasteSpecial = 3400, CmdAppendToClippyBank = 3440, CmdCutToClippyBank = 3445,
                     CmdEmptyClippyBank = 3460, CmdPasteFromClippyBank = 3480, CmdClippyBankCollects = 3485,
                     CmdClippyBankPlainText = 3486;

struct TClipboardCommandHooks {
  // Opens the clipboard (waiting up to 10 seconds), copies Doc's selection
  // in the clipboard formats and closes it; false when that failed.
  std::function<bool(TDoc& Doc)> CopySelection;
  // Opens the clipboard and reads whether its content can be pasted and the
  // table-selection kind it came from (255 none); false when the clipboard
  // could not be opened.
  std::function<bool(bool& CanPaste, std::uint8_t& TableKind)> ReadClipboard;
  // Files on the clipboard (a file list, pasted with Format 0 or the file
  // list's format) go to the document dispatcher, which inserts them into
  // Doc; true when that was the paste.
  std::function<bool(TDoc& Doc, std::int32_t Format)> PasteFiles;
  // The clipboard manager holds a dropped data object or a clipboard-history
  // entry being pasted.
  std::function<bool()> HoldsPendingPaste;
  // The Didora Vozo document: loaded (or made) when Load is set; nil when
  // it is not loaded.
  std::function<TDoc*(bool Load)> ClippyBank;
  // Copies Source's selection to the end of the Didora Vozo; true when it changed it.
  std::function<bool(TDoc& Source)> AppendSelection;
  // Empties the Didora Vozo.
  std::function<void()> ClearClippyBank;
  // Whether the Didora Vozo collects clipboard data, and switching it.
  std::function<bool()> CollectsClipboard;
  std::function<void(bool On)> SetCollectsClipboard;
  // The document bar's button of the Didora Vozo shows its state again.
  std::function<void()> RefreshClippyBankButton;
  std::function<void()> InvalidateUI;
};
TClipboardCommandHooks& ClipboardCommandHooks();

// The error of a failed copy.
extern const char* const CopyErrorMessage;

// Copies the selection of Doc to the clipboard (command 3340); false, after
// showing the error, when that failed.
bool CopySelectionCommand(TCommandManager& Manager, TDoc& Doc);

void PlugClipboardCommands(TCommandManager& Manager);
