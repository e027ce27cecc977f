// The frame of the edit commands (see EditCommands.h): the one registration
// table of the range, its executor and enabled test, and the deletion and
// selection rules the families share.
#include "ui/commands/EditCommands.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Deletion.h"
#include "operations/TableRows.h"
#include "ui/commands/CommandManager.h"
#include "operations/WritingStatistics.h"

namespace {

// Both ends of the range are valid ids, hence the + 1: 5999 - 3000 + 1 gives 3000 rows, with id
// 5999 at index 2999.
constexpr int rowCount = EditCommandsLast - EditCommandsFirst + 1;

// The registered commands, by id - EditCommandsFirst.
struct TEditTable {
  // A null row means that nothing is registered for the id. Rows own their commands, so
  // registering again or unplugging destroys the old one.
  std::array<std::unique_ptr<TEditCommand>, rowCount> Rows;
};

// The table is built on the first call, so registration does not depend on the order in which
// static objects are initialized.
TEditTable& table() {
  static TEditTable t;
  return t;
}

// The range test must precede the subtraction, which would otherwise index outside the array. The
// result points into the table and lasts only as long as its row.
const TEditCommand* find(TCommandId Id) {
  if (Id < EditCommandsFirst || Id > EditCommandsLast) return nullptr;
  return table().Rows[Id - EditCommandsFirst].get();
}

// A counter rather than a flag, so that nested TEditSoundsOff objects work: sounds return when the
// last one is gone.
int soundsOff = 0;
// Raised by RequestTableJoin while a command runs and read by ExecuteEditCommand once it has
// returned.
bool joinRequested = false;

// Edit option: smart cut and paste.
constexpr std::int32_t eoSmartCutPaste = 0x20;

// Example: a fragment from (4, 0) to (6, 0) covers paragraphs 4 and 5, so paragraphs 3 and 6 must
// be in tables.
bool wholeParagraphsBetweenTables(const TDoc& Doc, const TFragment& F) {
  if (F.StartPos.Offset != 0) return false;
  std::int32_t last = F.EndPos.Par;
  // An end at offset 0 takes nothing of that paragraph, so the last one covered is the one before.
  // Any other end must reach the full length, mark included.
  if (F.EndPos.Offset == 0) {
    --last;
  } else if (F.EndPos.Offset < Doc.GetPar(last)->GetLength()) {
    return false;
  }
  const std::int32_t first = F.StartPos.Par;
  // An empty fragment at a paragraph start gets here with last one below first.
  if (last < first) return false;
  const std::int32_t story = Doc.GetStoryOfPar(first);
  // A neighbour is needed on both sides within the same story; this also keeps first - 1 and last
  // + 1 valid below.
  if (first <= Doc.GetStoryFirstPar(story) || last >= Doc.GetStoryLastPar(story)) return false;
  return IsParInTable(Doc, first - 1) && IsParInTable(Doc, last + 1) && !IsParInTable(Doc, first);
}

// The fragment holds word separators only (spaces, punctuation, marks).
bool separatorsOnly(const TDoc& Doc, const TFragment& F) {
  for (std::int32_t par = F.StartPos.Par; par <= F.EndPos.Par && par < Doc.GetParCount(); ++par) {
    const std::string_view text = Doc.GetPar(par)->CharText().View();
    const std::size_t from = par == F.StartPos.Par ? static_cast<std::size_t>(F.StartPos.Offset) : 0;
    // The end offset is clamped to the text; paragraphs between the first and the last are scanned
    // whole.
    const std::size_t to = par == F.EndPos.Par ? std::min(text.size(), static_cast<std::size_t>(F.EndPos.Offset))
                                               : text.size();
    for (std::size_t i = from; i < to; ++i)
      if (!WordSeparators[static_cast<std::uint8_t>(text[i])]) return false;
  }
  return true;
}

// Common step 3: the table before the caret and the table at it become one.
void joinTables(TDoc& Doc) { FitRowsAtCaretToRowAbove(Doc); }

}  // namespace

const char* const NoteEndMessage =
    "The last paragraph mark of a footnote/endnote cannot be deleted.\rTo remove a whole footnote/endnote, you must "
    "delete the corresponding footnote/endnote reference mark in the document main text. The note itself will be "
    "removed automatically.";

TEditCommandHooks& EditCommandHooks() {
  static TEditCommandHooks hooks;
  return hooks;
}

// Each id gets its own copy of Command, so one row can later be replaced or removed without
// touching the others.
void PlugEditCommand(TCommandManager& Manager, TCommandId First, TCommandId Last, const TEditCommand& Command) {
  for (TCommandId id = First; id <= Last; ++id) {
    if (id < EditCommandsFirst || id > EditCommandsLast) continue;
    table().Rows[id - EditCommandsFirst] = std::make_unique<TEditCommand>(Command);
  }
  TCommandHandler h;
  h.Execute = [](TCommandManager& m, TCommandId id) { ExecuteEditCommand(m, id); };
  h.IsEnabled = [](TCommandManager& m, TCommandId id) { return IsEditCommandEnabled(m, id); };
  if (Command.CheckState)
    h.CheckState = [](TCommandManager& m, TCommandId id) {
      // The row is looked up at each call instead of being captured, so the answer comes from
      // whatever is registered at that moment.
      const TEditCommand* c = find(id);
      return c && c->CheckState ? c->CheckState(m, m.GetTargetDoc(), id) : csUnchecked;
    };
  Manager.Plug(std::max(First, EditCommandsFirst), std::min(Last, EditCommandsLast), h);
}

void PlugEditCommand(TCommandManager& Manager, TCommandId Id, const TEditCommand& Command) {
  PlugEditCommand(Manager, Id, Id, Command);
}

void UnplugEditCommand(TCommandManager& Manager, TCommandId First, TCommandId Last) {
  for (TCommandId id = std::max(First, EditCommandsFirst); id <= std::min(Last, EditCommandsLast); ++id)
    table().Rows[id - EditCommandsFirst].reset();
  Manager.Unplug(First, Last);
}

bool IsEditCommandRegistered(TCommandId Id) { return find(Id) != nullptr; }

void ExecuteEditCommand(TCommandManager& Manager, TCommandId Id) {
  const TEditCommand* c = find(Id);
  if (!c || !c->Execute) return;
  TDoc* doc = Manager.GetTargetDoc();
  // 1.
  if (doc) AccumulateEditingTime(*doc);
  if (doc && !c->KeepsOvertype) doc->EndMultiOvertype();
  // 2.
  const bool outerJoin = joinRequested;
  // Commands can nest, as when DeleteSelectionCommand executes 3460. Each level starts with a
  // cleared request, so an inner one is neither lost to nor mistaken for the outer command's.
  joinRequested = false;
  // The destructor puts the outer value back even when the command throws, and on the normal path
  // only after the join step has read the flag.
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } restore{joinRequested, outerJoin};
  // The command may change the target document, so the join afterwards runs only if the target is
  // still the one fetched above.
  c->Execute(Manager, doc, Id);
  // 3.
  if (joinRequested && doc && Manager.GetTargetDoc() == doc) joinTables(*doc);
}

bool IsEditCommandEnabled(TCommandManager& Manager, TCommandId Id) {
  const TEditCommand* c = find(Id);
  if (!c) {
    Manager.SetDisabledReason(NotAvailableReason);
    return false;
  }
  if (c->Target == TEditTargetRule::Always) return true;
  TDoc* doc = Manager.GetTargetDoc();
  if (!doc && c->Target == TEditTargetRule::NeedsTarget) {
    Manager.SetDisabledReason(ReasonNoDocument);
    return false;
  }
  // Under OwnTest doc may be null here, so such a test must handle that itself.
  return !c->IsEnabled || c->IsEnabled(Manager, doc, Id);
}

void PlayEditSound(int Event) {
  if (soundsOff == 0) GetMessageBoxHost().PlaySoundEvent(Event);
}

TEditSoundsOff::TEditSoundsOff() { ++soundsOff; }
TEditSoundsOff::~TEditSoundsOff() { --soundsOff; }

void ShowNoteEndMessage() { ShowInformation(NoteEndMessage); }

void RequestTableJoin() { joinRequested = true; }

void DeleteSelectionCommand(TCommandManager& Manager, TDoc& Doc) {
  if (!HasSelection(Doc)) return;
  // 1.
  if (SelectionTouchesNoteEnd(Doc)) {
    ShowNoteEndMessage();
    return;
  }
  const std::int32_t count = Doc.Selection->GetCount();
  // A copy, so the comparisons below do not depend on the selection object.
  const TFragment one = *Doc.Selection->GetItem(0);
  // 2.
  if (Doc.IsClippyBank && count == 1 && IsEditCommandRegistered(3460)) {
    TFragment main;
    GetMainTextRange(Doc, main);
    if (FragmentsEqual(one, main)) {
      // Lives until the return, so 3460 and whatever it calls stay silent.
      TEditSoundsOff quiet;
      ExecuteEditCommand(Manager, 3460);
      return;
    }
  }
  // 3.
  std::uint16_t flags = dfMayTakeFinalMark;
  if (count == 1) {
    // Asked before the deletion, while the paragraphs between the tables still exist to be tested.
    // The join itself waits until the command has returned.
    if (wholeParagraphsBetweenTables(Doc, one)) RequestTableJoin();
    if ((Options.Edit.Flags & eoSmartCutPaste) && !separatorsOnly(Doc, one)) flags |= dfSmartSpacingWholeWords;
  }
  bool wholeStory = false;
  if (count == 1) {
    TFragment story;
    GetCaretStoryRange(Doc, story);
    wholeStory = FragmentsEqual(one, story);
  }
  if (wholeStory) Doc.PushFlag(mfDeletingWholeStory);
  // The flag must be popped on both paths; left pushed after an exception, it would mark later
  // operations as whole-story deletions.
  try {
    Doc.PerformOperation(okDeleteText, {Doc.Selection, nullptr, nullptr, &flags});
  } catch (...) {
    if (wholeStory) Doc.PopFlag();
    throw;
  }
  if (wholeStory) Doc.PopFlag();
  // 4.
  PlayEditSound(SoundDeletion);
}

// Example: paragraph 4 has length 10 with its mark and a table starts at paragraph 5. A selection
// ending at (5, 0) or (4, 10) then ends at (4, 9).
void KeepTableParMarkOutOfSelection(TDoc& Doc) {
  if (!HasSelection(Doc)) return;
  const std::int32_t lastIndex = Doc.Selection->GetCount() - 1;
  TFragment& last = *Doc.Selection->GetItem(lastIndex);
  std::int32_t par = last.EndPos.Par;
  if (last.EndPos.Offset == 0) {
    --par;
  } else if (last.EndPos.Offset < Doc.GetPar(par)->GetLength()) {
    return;
  }
  // The first test catches a last fragment that starts and ends at offset 0 of one paragraph; the
  // last one ensures that a following paragraph exists.
  if (par < last.StartPos.Par || par < 0 || par + 1 >= Doc.GetParCount()) return;
  if (Doc.GetStoryOfPar(par + 1) != Doc.GetStoryOfPar(par) || !IsParInTable(Doc, par + 1) || IsParInTable(Doc, par))
    return;
  const std::int32_t end = Doc.GetPar(par)->GetLength() - 1;
  // A single fragment is simply selected anew. With several, the last one is shortened in place so
  // that the others survive, and the caret is moved to the new end by hand.
  if (lastIndex == 0) {
    SetSelection(Doc, last.StartPos.Par, last.StartPos.Offset, par, end, 0);
  } else {
    MakeTextPos(par, end, last.EndPos);
    Doc.Caret = last.EndPos;
  }
}

void GetLineAt(TDoc& Doc, const TTextPos& Pos, std::int32_t& First, std::int32_t& End) {
  TTextPos pos = Pos;
  const TPar* par = Doc.GetPar(pos.Par);
  First = 0;
  End = par->GetLength();
  // Fills in pos.Line, which is why a copy of Pos is used, and must run before the line count is
  // read.
  LocatePos(Doc, pos, false);
  if (par->GetLineCount() > 0 && pos.Line >= 0 && pos.Line < par->GetLineCount()) {
    const TLine* line = par->GetLine(pos.Line);
    First = line->FirstChar;
    // End is exclusive and never passes the paragraph: a line starting at 40 with 35 characters
    // ends at 75, or at 70 if the paragraph has length 70.
    End = std::min(End, line->FirstChar + line->CharCount());
  }
}

bool RequireSelection(TCommandManager& Manager, TDoc& Doc) {
  if (HasSelection(Doc)) return true;
  Manager.SetDisabledReason(ReasonNothingSelected);
  return false;
}

bool RequireNotRowEndsOnly(TCommandManager& Manager, TDoc& Doc) {
  if (!SelectionIsRowEndsOnly(Doc)) return true;
  Manager.SetDisabledReason(ReasonRowEndsOnly);
  return false;
}

bool RequireCopyableSelection(TCommandManager& Manager, TDoc& Doc) {
  // The order decides the recorded reason: with nothing selected, the row-end test is not reached.
  return RequireSelection(Manager, Doc) && RequireNotRowEndsOnly(Manager, Doc);
}

bool RequireBreakPlace(TCommandManager& Manager, TDoc& Doc) {
  if (Doc.EditedHeaderFooter) {
    Manager.SetDisabledReason(ReasonHeaderFooterEdited);
    return false;
  }
  if (HasSelection(Doc)) {
    for (std::int32_t k = 0; k < Doc.Selection->GetCount(); ++k) {
      const TFragment& f = *Doc.Selection->GetItem(k);
      // A fragment is judged by the story of its start paragraph, and one in the notes is enough
      // to refuse. Without a selection the note test below decides.
      const std::int32_t story = Doc.GetStoryOfPar(f.StartPos.Par);
      if (story == StoryFootnotes || story == StoryEndnotes) {
        Manager.SetDisabledReason(ReasonNotesSelected);
        return false;
      }
    }
  } else if (IsInNoteStory(Doc)) {
    Manager.SetDisabledReason(ReasonNotesSelected);
    return false;
  }
  return true;
}
