#pragma once
// The edit commands, ids 3000-5999: typing, deletion, the clipboard and the
// Didora Vozo, insertion, selection, undo, text commands, navigation,
// bookmarks, hyperlinks, fields, notes, clips and the index. One executor
// (ExecuteEditCommand) and one enabled test (IsEditCommandEnabled) serve the
// whole range: they run the steps and rules every edit command shares and
// hand the id to what its family registered for it (PlugEditCommand). The
// work several families share (deleting the selection, keeping a table's
// paragraph mark out of it, the selection rules of enabled tests, sounds)
// is here too.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandManager.h"

class TCommandManager;
class TDoc;
struct TTextPos;

constexpr TCommandId EditCommandsFirst = 3000;
constexpr TCommandId EditCommandsLast = 5999;

// Reasons the edit commands record (texts in DisabledReasons.cpp).
constexpr std::uint8_t ReasonNothingToUndo = 5;
constexpr std::uint8_t ReasonNothingToRedo = 6;
constexpr std::uint8_t ReasonNothingSelected = 7;
constexpr std::uint8_t ReasonMultipleSelection = 11;
constexpr std::uint8_t ReasonSingleParagraph = 12;
constexpr std::uint8_t ReasonSelectionHasTables = 13;
constexpr std::uint8_t ReasonSelectionHasNotes = 14;
constexpr std::uint8_t ReasonSeveralNotes = 15;
constexpr std::uint8_t ReasonNoteEndSelected = 16;
constexpr std::uint8_t ReasonComplexFields = 17;
constexpr std::uint8_t ReasonSelectionHasBreaks = 18;
constexpr std::uint8_t ReasonTargetIsClippyBank = 19;
constexpr std::uint8_t ReasonClippyBankEmpty = 20;
constexpr std::uint8_t ReasonHeaderFooterEdited = 24;
constexpr std::uint8_t ReasonNotesSelected = 25;
constexpr std::uint8_t ReasonClipboardEmpty = 9;
constexpr std::uint8_t ReasonNoFormatCopied = 78;

// How an edit command's enabled test treats a missing target document.
enum class TEditTargetRule : std::uint8_t {
  NeedsTarget,  // no target: disabled with ReasonNoDocument; the row's test is asked only with one
  OwnTest,      // the row's test is asked also without a target (its Doc is then nil)
  Always,       // always enabled; the row's test is not asked
};

// What a family registers for an id. Doc is the target document (nil only
// for the rules that allow none).
struct TEditCommand {
  std::function<void(TCommandManager&, TDoc*, TCommandId)> Execute;
  // Empty: enabled. A test that answers false records a reason.
  std::function<bool(TCommandManager&, TDoc*, TCommandId)> IsEnabled;
  // Empty: the command manager's check-state table answers.
  std::function<std::uint8_t(TCommandManager&, TDoc*, TCommandId)> CheckState;
  TEditTargetRule Target = TEditTargetRule::NeedsTarget;
  // Undo and redo leave a running multi-range overtype alone.
  bool KeepsOvertype = false;
};

// Registers Command for First..Last (replacing what was there) and plugs the
// ids into Manager, whose Execute and IsEnabled then reach the two below.
void PlugEditCommand(TCommandManager& Manager, TCommandId First, TCommandId Last, const TEditCommand& Command);
void PlugEditCommand(TCommandManager& Manager, TCommandId Id, const TEditCommand& Command);
// Removes what was registered for First..Last and unplugs the ids from Manager.
void UnplugEditCommand(TCommandManager& Manager, TCommandId First, TCommandId Last);
bool IsEditCommandRegistered(TCommandId Id);

// The executor of the range: the common steps around the registered command
// (the editing time, ending a multi-range overtype, joining two tables that
// a deletion left touching).
void ExecuteEditCommand(TCommandManager& Manager, TCommandId Id);
// The enabled test of the range: without a target only the commands whose
// rule allows it; an id nobody registered is disabled with NotAvailableReason.
bool IsEditCommandEnabled(TCommandManager& Manager, TCommandId Id);

// What the edit commands ask of the shell above (filled at start-up); empty
// members are skipped.
struct TEditCommandHooks {
  // Keystroke sounds are on.
  std::function<bool()> KeystrokeSoundsOn;
  // The main window's Insert/Overwrite flag is inverted and the interface updated.
  std::function<void()> ToggleOverwrite;
  // Spelling as you type: the word at the caret is checked once the caret leaves it.
  std::function<void(TDoc&)> CheckWordAtCaretLater;
  // The sound manager is told that AutoCorrect acted.
  std::function<void()> AutoCorrectActed;
  // Brings the interface up to date now (TMainForm.UpdateUI).
  std::function<void()> UpdateUI;
  // The folder pictures were last inserted from.
  std::function<std::string()> LastPictureFolder;
  // The dispatcher forgets the file the open dialog previewed last.
  std::function<void()> ForgetPreviewedFile;
  // The current mouse tool acts on the new selection (Highlight, Font color, ...).
  std::function<void(TDoc&)> ApplyMouseToolToSelection;
  // Every open document is painted again (the highlighted instances changed).
  std::function<void()> RefreshOpenDocuments;
};
TEditCommandHooks& EditCommandHooks();

// Sound events of the edit commands.
constexpr int SoundAutoCorrect = 2200, SoundDeletion = 2300, SoundCopy = 2320, SoundPaste = 2340,
              SoundCut = 2360, SoundAppendToClippyBank = 2380, SoundCutToClippyBank = 2385,
              SoundClearClippyBank = 2400, SoundPasteFromClippyBank = 2420, SoundInsertDateTime = 2460,
              SoundToggleOverwrite = 2520, SoundUndo = 2540, SoundRedo = 2560, SoundKeystroke = 12400;
// Plays a sound event unless a command runs another with its sounds off.
void PlayEditSound(int Event);
// While one lives, PlayEditSound plays nothing.
class TEditSoundsOff {
 public:
  TEditSoundsOff();
  ~TEditSoundsOff();
  TEditSoundsOff(const TEditSoundsOff&) = delete;
  TEditSoundsOff& operator=(const TEditSoundsOff&) = delete;
};

// The message of every deletion that would take a note's closing mark.
extern const char* const NoteEndMessage;
// Shows NoteEndMessage (information).
void ShowNoteEndMessage();

// Deletes the selection of Doc (Delete, Backspace, Cut and the commands that
// remove what is selected): refused with the note message when a fragment
// takes a note's closing mark; the whole main text of the Didora Vozo empties
// it (command 3460, quietly); else one deletion, asking the common join step
// when the fragment was the whole run of paragraphs between two tables.
void DeleteSelectionCommand(TCommandManager& Manager, TDoc& Doc);
// Before a break is typed: when the last selected fragment ends with the mark
// of a paragraph that a table follows, that mark leaves the selection.
void KeepTableParMarkOutOfSelection(TDoc& Doc);
// Asks the common step after the running command to join the table before
// the caret with the table at it.
void RequestTableJoin();

// The laid-out line at Pos (paginated as far as it): its first offset and
// the offset after its last character. Without a layout the paragraph is one line.
void GetLineAt(TDoc& Doc, const TTextPos& Pos, std::int32_t& First, std::int32_t& End);

// Enabled rules several families share; each records its reason when false.
bool RequireSelection(TCommandManager& Manager, TDoc& Doc);         // 7
bool RequireNotRowEndsOnly(TCommandManager& Manager, TDoc& Doc);    // 8
bool RequireCopyableSelection(TCommandManager& Manager, TDoc& Doc); // 7, then 8
bool RequireBreakPlace(TCommandManager& Manager, TDoc& Doc);        // 24, 25
