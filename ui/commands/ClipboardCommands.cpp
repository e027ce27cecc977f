// The clipboard and Didora Vozo commands (see ClipboardCommands.h).
#include "ui/commands/ClipboardCommands.h"

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Paste.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/TypingCommands.h"

namespace {

// Edit options: the Didora Vozo collects plain text.
constexpr std::int32_t eoClippyBankPlainText = 0x200;
// AutoCorrect options: correct while typing.
constexpr std::uint16_t acWhileTyping = 0x0001;

TClipboardCommandHooks& hooks() { return ClipboardCommandHooks(); }

// What the last reading of the clipboard found.
struct TClipboardState {
  // Cached between updates: canPaste refreshes both fields together, and only after a successful
  // reading. A TableKind of 255 means the content came from no table selection.
  bool CanPaste = false;
  std::uint8_t TableKind = 255;
} clipboardState;

// A missing hook counts as not collecting, so the copy sound is still played.
bool collects() { return hooks().CollectsClipboard && hooks().CollectsClipboard(); }

// Passes false so that a mere enabled test never loads the bank. Null stands both for a missing
// hook and for a bank that is not loaded.
TDoc* loadedBank() { return hooks().ClippyBank ? hooks().ClippyBank(false) : nullptr; }

bool bankHasContent(const TDoc* bank) {
  return bank && (bank->GetParCount() > 1 || bank->GetPar(0)->GetLength() > 0);
}

// Passes the readiness on and records the disabled reason when it is false, so it can end a chain
// of && tests.
bool hookReady(TCommandManager& m, bool ready) {
  if (ready) return true;
  SetNotAvailable(m);
  return false;
}

bool notTheBank(TCommandManager& m, const TDoc& doc) {
  if (!doc.IsClippyBank) return true;
  m.SetDisabledReason(ReasonTargetIsClippyBank);
  return false;
}

bool bankWithContent(TCommandManager& m) {
  if (bankHasContent(loadedBank())) return true;
  m.SetDisabledReason(ReasonClippyBankEmpty);
  return false;
}

// The clipboard test of the paste commands.
bool canPaste(TCommandManager& m, TDoc& doc, TCommandId id) {
  if (!RequireNotRowEndsOnly(m, doc)) return false;
  if (!hookReady(m, static_cast<bool>(hooks().ReadClipboard))) return false;
  // The clipboard is opened only after a change, since this test runs at UI updates. The flag is
  // cleared only when the reading worked; after a failure the old state stays in use and the flag
  // makes the next update try again.
  if (m.HasFlag(cmfClipboardChanged)) {
    bool can = false;
    std::uint8_t kind = 255;
    if (hooks().ReadClipboard(can, kind)) {
      clipboardState = {can, kind};
      m.SetFlags(cmfClipboardChanged, false);
    } else if (hooks().InvalidateUI) {
      // Another try at the next update.
      hooks().InvalidateUI();
    }
  }
  // Content held by the clipboard manager can be pasted even when the last reading found nothing,
  // so it overrides CanPaste but not the table tests below.
  const bool pending = hooks().HoldsPendingPaste && hooks().HoldsPendingPaste();
  if (!clipboardState.CanPaste && !pending) {
    m.SetDisabledReason(ReasonClipboardEmpty);
    return false;
  }
  // The range covers ids 3381 to 3384 and relies on their being consecutive; 3380 and the plain
  // paste stay outside it.
  if (id >= CmdPasteAsRows && id <= CmdPasteAsCellContents) {
    // Table content placed into a table at the caret; no reason of its own fits.
    const std::uint8_t kind = clipboardState.TableKind;
    // Kind 2, for example, passes for CmdPasteAsRows but not for CmdPasteAsColumns, which accepts
    // only 1 and 3. A selection in the target rules out all four commands, as does a caret outside
    // a table.
    const bool fits = kind != 255 && !HasSelection(doc) && IsParInTable(doc, doc.Caret.Par) &&
                      (id != CmdPasteAsColumns || kind == 1 || kind == 3);
    if (!fits) {
      m.SetDisabledReason(ReasonClipboardEmpty);
      return false;
    }
  }
  return OperationReady(m, okPaste);
}

void paste(TDoc& doc, std::int32_t mode, std::int32_t format) {
  // Files are offered to the hook first, but only in the plain mode. Paste special also arrives
  // with cmPaste, so its chosen format is passed along. When the hook takes the paste, neither the
  // operation nor the sound here follows.
  if (mode == cmPaste && hooks().PasteFiles && hooks().PasteFiles(doc, format)) return;
  TPasteData data;
  data.Kind = pkClipboard;
  data.Mode = mode;
  data.Format = format;
  doc.PerformOperation(okPaste, {&data});
  PlayEditSound(SoundPaste);
}

// Deletes what Cut copied: whole columns, rows or a table by "Delete cells".
void deleteCut(TCommandManager& m, TDoc& doc) {
  // Anything but whole cells gets 255 and so falls through to the ordinary deletion, as do whole
  // cells while CmdDeleteCells is not plugged.
  const std::uint8_t kind = IsWholeCellsFragment(doc, *doc.Selection) ? GetTableSelectionKind(doc) : 255;
  if (kind >= 1 && kind <= 3 && m.IsPlugged(CmdDeleteCells)) {
    m.Execute(CmdDeleteCells);
  } else {
    DeleteSelectionCommand(m, doc);
  }
}

// Puts the caret at the end of the bank's main text, typing a paragraph mark
// there first when the last paragraph is not empty.
void prepareBankEnd(TCommandManager& m, TDoc& bank) {
  const std::int32_t last = bank.GetStoryLastPar(StoryMain);
  const std::int32_t length = bank.GetPar(last)->GetLength();
  const std::string_view text = bank.GetPar(last)->CharText().View();
  const bool mark = !text.empty() && text.back() == scParagraphMark;
  // The caret goes before a closing paragraph mark. A last paragraph of "abc" plus its mark has
  // length 4 and gives end 3; one holding only the mark gives 0, and no further paragraph is
  // typed.
  const std::int32_t end = length - (mark ? 1 : 0);
  SetSelection(bank, last, end, last, end, 0);
  bank.Caret = TTextPos{last, end, 0, 0};
  if (end == 0) return;
  struct TTarget {
    TCommandManager& M;
    TDoc& Bank;
    // Initialised before the constructor body runs, so it holds the flags as they were before
    // acWhileTyping is cleared.
    std::uint16_t AutoCorrect = Options.Autocorrect.Flags;
    TTarget(TCommandManager& manager, TDoc& bank) : M(manager), Bank(bank) {
      M.PushTargetDoc(&Bank);
      Options.Autocorrect.Flags &= static_cast<std::uint16_t>(~acWhileTyping);
    }
    // Runs on an exception too, so neither the user's AutoCorrect setting nor the target document
    // stack stays altered.
    ~TTarget() {
      Options.Autocorrect.Flags = AutoCorrect;
      M.PopTargetDoc();
    }
  } target(m, bank);
  TEditSoundsOff quiet;
  // Must be set before the break is typed, so that the operation it makes is covered by the
  // override.
  bank.UndoNameOverride = unPaste;
  TypeBreakCommand(m, bank, CmdInsertParagraphMark);
}

// 3440: true when the selection reached the bank.
bool appendToBank(TCommandManager& m, TDoc& doc) {
  TDoc* bank = hooks().ClippyBank(true);
  if (!bank) return false;
  // The history index is taken before and after the preparation to tell whether a mark was typed.
  // With 5 before, 6 after the mark and 7 after the append, operation 7 is chained to the mark.
  // When the last paragraph was empty, the first two are equal and nothing is chained.
  const std::int32_t before = bank->HistoryIndex;
  prepareBankEnd(m, *bank);
  const std::int32_t typed = bank->HistoryIndex;
  const bool appended = hooks().AppendSelection(doc);
  if (appended && typed > before && bank->HistoryIndex > typed) bank->GetOperation(bank->HistoryIndex)->Chained = 1;
  if (appended) PlayEditSound(SoundAppendToClippyBank);
  return appended;
}

}  // namespace

const char* const CopyErrorMessage =
    "Error copying data to the clipboard. This error might be caused by lack of system resources.";

TClipboardCommandHooks& ClipboardCommandHooks() {
  // Constructed at the first call, so the hooks can be filled whatever the initialisation order of
  // other statics.
  static TClipboardCommandHooks h;
  return h;
}

bool CopySelectionCommand(TCommandManager& Manager, TDoc& Doc) {
  // The flag and the table kind describe the copy only while the hook runs. Both are reset below
  // before any sound, message or UI update.
  Manager.SetFlags(cmfCopyingSelection, true);
  Manager.CopyTableKind = IsWholeCellsFragment(Doc, *Doc.Selection) ? GetTableSelectionKind(Doc) : 255;
  bool ok = false;
  try {
    ok = hooks().CopySelection(Doc);
  } catch (const std::exception&) {
    ok = false;
  }
  Manager.SetFlags(cmfCopyingSelection, false);
  Manager.CopyTableKind = 255;
  // No copy sound is played here while the bank collects clipboard data.
  if (ok && !collects()) PlayEditSound(SoundCopy);
  if (!ok) ShowError(CopyErrorMessage);
  if (EditCommandHooks().UpdateUI) EditCommandHooks().UpdateUI();
  return ok;
}

void PlugClipboardCommands(TCommandManager& Manager) {
  const auto copyable = [](TCommandManager& m, TDoc* doc, TCommandId) {
    return RequireCopyableSelection(m, *doc) && hookReady(m, static_cast<bool>(hooks().CopySelection));
  };
  TEditCommand copy;
  copy.Execute = [](TCommandManager& m, TDoc* doc, TCommandId) { CopySelectionCommand(m, *doc); };
  copy.IsEnabled = copyable;
  PlugEditCommand(Manager, cmCopy, copy);
  // A cut whose copy failed keeps the selection.
  TEditCommand cut;
  cut.Execute = [](TCommandManager& m, TDoc* doc, TCommandId) {
    if (!CopySelectionCommand(m, *doc)) return;
    deleteCut(m, *doc);
    // A selection that is gone shows that the deletion took place; if it is still there, no cut
    // sound is played.
    if (!HasSelection(*doc)) PlayEditSound(SoundCut);
  };
  cut.IsEnabled = copyable;
  PlugEditCommand(Manager, cmCut, cut);

  TEditCommand pasteCommand;
  // The command id itself serves as the paste mode, so cmPaste and 3380 to 3384 reach the
  // operation unchanged in Data.Mode.
  pasteCommand.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) { paste(*doc, id, 0); };
  pasteCommand.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId id) { return canPaste(m, *doc, id); };
  PlugEditCommand(Manager, cmPaste, pasteCommand);
  PlugEditCommand(Manager, CmdPasteAsEnvironment, CmdPasteAsCellContents, pasteCommand);
  TEditCommand special = pasteCommand;
  special.Execute = [](TCommandManager&, TDoc* doc, TCommandId) {
    // The stored option is the starting value; the dialog gets the local variable and its result
    // goes to the paste. When it returns false, nothing is pasted.
    std::int32_t format = Options.Internal.PasteSpec_Fmt;
    if (CommandRunners().ShowPasteSpecialDialog(format)) paste(*doc, cmPaste, format);
  };
  special.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId id) {
    return canPaste(m, *doc, id) && RunnerReady(m, CommandRunners().ShowPasteSpecialDialog);
  };
  PlugEditCommand(Manager, CmdPasteSpecial, special);
  TEditCommand variants;
  variants.Target = TEditTargetRule::Always;
  variants.Execute = [](TCommandManager&, TDoc*, TCommandId) {};
  PlugEditCommand(Manager, CmdPasteVariants, variants);

  const auto appendable = [](TCommandManager& m, TDoc* doc, TCommandId) {
    // The bank is refused as the source first, since its own selection cannot be appended to
    // itself.
    return notTheBank(m, *doc) && RequireCopyableSelection(m, *doc) &&
           hookReady(m, hooks().ClippyBank && hooks().AppendSelection);
  };
  TEditCommand append;
  append.Execute = [](TCommandManager& m, TDoc* doc, TCommandId) { appendToBank(m, *doc); };
  append.IsEnabled = appendable;
  PlugEditCommand(Manager, CmdAppendToClippyBank, append);
  TEditCommand cutToBank;
  cutToBank.Execute = [](TCommandManager& m, TDoc* doc, TCommandId) {
    // The selection is deleted only once the bank has received it, so a failed append loses no
    // text.
    if (!appendToBank(m, *doc)) return;
    {
      // The inner block ends the silence before the cut sound below; without it that sound would
      // fall under the same guard.
      TEditSoundsOff quiet;
      deleteCut(m, *doc);
    }
    if (!HasSelection(*doc)) PlayEditSound(SoundCutToClippyBank);
  };
  cutToBank.IsEnabled = appendable;
  PlugEditCommand(Manager, CmdCutToClippyBank, cutToBank);

  TEditCommand empty;
  empty.Target = TEditTargetRule::OwnTest;
  empty.Execute = [](TCommandManager&, TDoc*, TCommandId) {
    // Tested again here because clearing applies only to a loaded bank; it is not loaded just to
    // be emptied.
    if (!loadedBank()) return;
    hooks().ClearClippyBank();
    PlayEditSound(SoundClearClippyBank);
  };
  empty.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    return bankWithContent(m) && hookReady(m, static_cast<bool>(hooks().ClearClippyBank));
  };
  PlugEditCommand(Manager, CmdEmptyClippyBank, empty);

  TEditCommand fromBank;
  fromBank.Execute = [](TCommandManager&, TDoc* doc, TCommandId) {
    doc->PerformOperation(okPasteClipHistory, {});
    PlayEditSound(SoundPasteFromClippyBank);
  };
  fromBank.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) {
    const TDocServices& s = DocServices();
    // The hook test comes last, so the reasons the user can act on, such as an empty bank, are
    // given first.
    return notTheBank(m, *doc) && bankWithContent(m) && RequireNotRowEndsOnly(m, *doc) &&
           hookReady(m, s.ClipHistoryIsEmpty && s.PasteClipHistory);
  };
  PlugEditCommand(Manager, CmdPasteFromClippyBank, fromBank);

  TEditCommand collect;
  collect.Target = TEditTargetRule::Always;
  collect.Execute = [](TCommandManager&, TDoc*, TCommandId) {
    // Switches to the opposite of the current state. The UI and the button are refreshed even if
    // no switching hook is set.
    if (hooks().SetCollectsClipboard) hooks().SetCollectsClipboard(!collects());
    if (hooks().InvalidateUI) hooks().InvalidateUI();
    if (hooks().RefreshClippyBankButton) hooks().RefreshClippyBankButton();
  };
  collect.CheckState = [](TCommandManager&, TDoc*, TCommandId) { return collects() ? csChecked : csUnchecked; };
  PlugEditCommand(Manager, CmdClippyBankCollects, collect);
  TEditCommand plain;
  plain.Target = TEditTargetRule::Always;
  // Flips this one bit and leaves the other edit options as they are; CheckState reads the same
  // bit back.
  plain.Execute = [](TCommandManager&, TDoc*, TCommandId) { Options.Edit.Flags ^= eoClippyBankPlainText; };
  plain.CheckState = [](TCommandManager&, TDoc*, TCommandId) {
    return (Options.Edit.Flags & eoClippyBankPlainText) ? csChecked : csUnchecked;
  };
  PlugEditCommand(Manager, CmdClippyBankPlainText, plain);
}
