// The selection and text commands (see SelectionCommands.h).
#include "ui/commands/SelectionCommands.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "operations/DocumentSettings.h"
#include "operations/TextConversion.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"

namespace {

// Edit options of the highlighted instances of the selected text.
constexpr std::int32_t eoNoInstances = 0x10000, eoInstancesExact = 0x20000, eoEnterSelectsInstances = 0x40000,
                       eoNoInstancePreviews = 0x80000;

const TEditCommandHooks& selectionHooks() { return EditCommandHooks(); }

std::int32_t parLength(const TDoc& doc, std::int32_t par) { return doc.GetPar(par)->GetLength(); }

// With no selection, or with several fragments, the caret decides; a single selection counts from
// its start, wherever the caret stands in it.
TTextPos commandStart(const TDoc& doc) {
  return HasSingleSelection(doc) ? doc.Selection->GetItem(0)->StartPos : doc.Caret;
}

// Selects Start..End with the caret at the start; the mouse tool then acts on it.
void selectUnit(TDoc& doc, const TTextPos& start, const TTextPos& end) {
  // The selection, caret and anchor are all set before the hook runs, since the hook works on the
  // finished selection. An unfilled hook just leaves the selection as it is.
  SetSelection(doc, start.Par, start.Offset, end.Par, end.Offset, 0);
  doc.Caret = TTextPos{start.Par, start.Offset, 0, 0};
  doc.SelectionAnchor = doc.Caret;
  if (selectionHooks().ApplyMouseToolToSelection) selectionHooks().ApplyMouseToolToSelection(doc);
}

void selectWord(TDoc& doc) {
  TTextPos at = commandStart(doc);
  const std::string_view text = doc.GetPar(at.Par)->CharText().View();
  // The closing paragraph mark is not part of any word, so it is left out of the end.
  const std::int32_t end = static_cast<std::int32_t>(text.size()) -
                           (!text.empty() && text.back() == scParagraphMark ? 1 : 0);
  // At the paragraph's end the word is the one before it.
  if (at.Offset >= end && at.Offset > 0) at.Offset = end - 1;
  TTextSpan word;
  GetWordAt(doc, at, word);
  // Where no word is found the present selection and caret stay untouched.
  if (word.Length <= 0) return;
  selectUnit(doc, word.Pos, TTextPos{word.Pos.Par, word.Pos.Offset + word.Length, 0, 0});
}

// Works from the caret even when there is a selection, unlike the word and paragraph commands,
// which use commandStart. The line's bounds come from GetLineAt as offsets within the caret's
// paragraph.
void selectLine(TDoc& doc) {
  const TTextPos at = doc.Caret;
  std::int32_t first = 0, end = 0;
  GetLineAt(doc, at, first, end);
  selectUnit(doc, TTextPos{at.Par, first, 0, 0}, TTextPos{at.Par, end, 0, 0});
}

void selectSentence(TDoc& doc) {
  TFragment sentence;
  GetSentenceAt(doc, doc.Caret, sentence);
  if (IsFragmentEmpty(sentence)) return;
  selectUnit(doc, sentence.StartPos, sentence.EndPos);
}

void selectParagraph(TDoc& doc) {
  const std::int32_t par = commandStart(doc).Par;
  selectUnit(doc, TTextPos{par, 0, 0, 0}, TTextPos{par, parLength(doc, par), 0, 0});
}

// The page of a line's first character.
std::int32_t pageOfLine(TDoc& doc, std::int32_t par, std::int32_t line) {
  TTextPos pos{par, doc.GetPar(par)->GetLine(line)->FirstChar, 0, line};
  LocatePos(doc, pos, false);
  return pos.Page;
}

// Starts from the caret's line and walks line by line in both directions, asking the layout for
// each line's page, until a line lies on another page. The walk stays within the caret's story, so
// a page selection never runs from the body text into notes or the reverse.
void selectPage(TDoc& doc) {
  // LocatePos fills in page and line on a copy, so the caret itself is not changed.
  TTextPos at = doc.Caret;
  LocatePos(doc, at, false);
  const std::int32_t page = at.Page;
  const std::int32_t story = doc.GetStoryOfPar(at.Par);
  const std::int32_t firstPar = doc.GetStoryFirstPar(story), lastPar = doc.GetStoryLastPar(story);
  // A paragraph without lines has no first character to start from, so the command does nothing.
  if (doc.GetPar(at.Par)->GetLineCount() == 0) return;
  // Back to the first line on the page, forward to the last.
  TTextPos start{at.Par, doc.GetPar(at.Par)->GetLine(std::max(0, at.Line))->FirstChar, 0, 0};
  for (std::int32_t par = at.Par, line = at.Line - 1; par >= firstPar; --par) {
    if (par != at.Par) line = doc.GetPar(par)->GetLineCount() - 1;
    bool left = false;
    for (; line >= 0; --line) {
      if (pageOfLine(doc, par, line) != page) {
        left = true;
        break;
      }
      start = TTextPos{par, doc.GetPar(par)->GetLine(line)->FirstChar, 0, 0};
    }
    // The break above leaves just the inner loop; this flag ends the walk over the paragraphs as
    // well. A paragraph without lines does not set it and is passed over.
    if (left) break;
  }
  TTextPos end{at.Par, parLength(doc, at.Par), 0, 0};
  for (std::int32_t par = at.Par, line = at.Line; par <= lastPar; ++par) {
    if (par != at.Par) line = 0;
    bool left = false;
    const TPar* p = doc.GetPar(par);
    for (; line < p->GetLineCount(); ++line) {
      if (pageOfLine(doc, par, line) != page) {
        left = true;
        break;
      }
      const TLine* l = p->GetLine(line);
      // Moves the end to the close of each line that is still on the page, cut to the paragraph's
      // length so that the selection cannot reach beyond it.
      end = TTextPos{par, std::min(p->GetLength(), l->FirstChar + l->CharCount()), 0, 0};
    }
    if (left) break;
  }
  selectUnit(doc, start, end);
}

// Selects whole paragraphs, from the start of the section's first to the end of its last; a caret
// outside any section leaves the selection alone.
void selectCaretSection(TDoc& doc) {
  TSection* section = doc.GetSectionOfPar(doc.Caret.Par);
  if (!section) return;
  selectUnit(doc, TTextPos{section->FirstPar, 0, 0, 0},
             TTextPos{section->LastPar, parLength(doc, section->LastPar), 0, 0});
}

// The paragraphs First..Last a fragment covers (an end at offset 0 of the
// next paragraph does not count it).
void parsOf(const TFragment& f, std::int32_t& first, std::int32_t& last) {
  first = f.StartPos.Par;
  // From 3:0 to 5:0 (paragraph:offset) gives 3..4, and 3:0 to 5:2 gives 3..5. An empty fragment at
  // 5:0 still gives 5..5, because the end is drawn back only when it lies in a later paragraph
  // than the start.
  last = f.EndPos.Offset == 0 && f.EndPos.Par > first ? f.EndPos.Par - 1 : f.EndPos.Par;
}

// The note text holding Pos (nil outside the notes).
const TField* noteAt(const TDoc& doc, const TTextPos& pos) {
  for (std::int32_t i = 0; doc.Fields && i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    // Both ends of the note's range count as inside, so a position right at its end still finds
    // the note.
    if (f->Kind == FieldKindNoteText && PosInFragmentInclusive(pos, f->Range)) return f;
  }
  return nullptr;
}

bool isNoteStory(std::int32_t story) { return story == StoryFootnotes || story == StoryEndnotes; }

// Looks at the covered part of each paragraph only: from the start offset in the first, up to the
// end offset in the last, and the full text in between. A break just outside the fragment is not
// reported.
bool fragmentHasBreaks(const TDoc& doc, const TFragment& f) {
  for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < doc.GetParCount(); ++par) {
    const std::string_view text = doc.GetPar(par)->CharText().View();
    const std::size_t from = par == f.StartPos.Par ? static_cast<std::size_t>(f.StartPos.Offset) : 0;
    const std::size_t to = par == f.EndPos.Par ? std::min(text.size(), static_cast<std::size_t>(f.EndPos.Offset))
                                               : text.size();
    for (std::size_t i = from; i < to; ++i) {
      // Plain char may be signed, so the byte is made unsigned before it is compared with the
      // character codes.
      const auto c = static_cast<std::uint8_t>(text[i]);
      if (c == scPageBreak || c == scColumnBreak || c == ctSectionBreak) return true;
    }
  }
  return false;
}

// The selection as one fragment over several paragraphs (reasons 7, 11, 12).
bool oneFragmentOfParagraphs(TCommandManager& m, TDoc& doc, TFragment& f) {
  // The checks run from general to specific, and the first that fails decides the reason the user
  // sees. Bounds are read only once the fragments are known to form a single one.
  if (!RequireSelection(m, doc)) return false;
  if (!IsSingleFragmentAfterJoin(doc)) {
    m.SetDisabledReason(ReasonMultipleSelection);
    return false;
  }
  doc.Selection->GetBounds(f);
  std::int32_t first = 0, last = 0;
  parsOf(f, first, last);
  // A selection from 4:2 to 5:0 covers paragraph 4 alone and is refused, although it touches two
  // paragraphs.
  if (last > first) return true;
  m.SetDisabledReason(ReasonSingleParagraph);
  return false;
}

// Paragraphs can be joined when they lie all outside tables or all within one cell, and, in a note
// story, within one note. The operation's own readiness is asked last, after the selection has
// passed.
bool canJoin(TCommandManager& m, TDoc& doc) {
  TFragment f;
  if (!oneFragmentOfParagraphs(m, doc, f)) return false;
  std::int32_t first = 0, last = 0;
  parsOf(f, first, last);
  const bool startInTable = IsParInTable(doc, first);
  bool mixed = false;
  // Each paragraph is compared with the first, so one table in the middle of plain text is found
  // even when both ends lie outside it.
  for (std::int32_t par = first; par <= last; ++par) mixed = mixed || IsParInTable(doc, par) != startInTable;
  if (!mixed && startInTable) {
    TFragment cell;
    GetCellRange(doc, first, cell);
    // All paragraphs being in a table is not enough, as they may be in different cells. A cell
    // ending at 7:0 has 6 as its last paragraph, so last = 7 is refused; one ending at 7:5
    // includes 7, and refusal starts at 8.
    mixed = last > cell.EndPos.Par || (last == cell.EndPos.Par && cell.EndPos.Offset == 0);
    mixed = mixed || last >= cell.EndPos.Par + (cell.EndPos.Offset == 0 ? 0 : 1);
  }
  if (mixed) {
    m.SetDisabledReason(ReasonSelectionHasTables);
    return false;
  }
  // The two ends are compared by the note field that holds them. The start of paragraph last is
  // used rather than the fragment's end, which may already lie at offset 0 of the following note.
  if (isNoteStory(doc.GetStoryOfPar(first)) && noteAt(doc, f.StartPos) != noteAt(doc, TTextPos{last, 0, 0, 0})) {
    m.SetDisabledReason(ReasonSeveralNotes);
    return false;
  }
  return OperationReady(m, okJoinPars);
}

// Stricter than joining: sorting moves whole paragraphs, so a single table paragraph, note
// reference, break or partly covered complex field refuses it, and note stories are refused
// altogether.
bool canSort(TCommandManager& m, TDoc& doc) {
  TFragment f;
  if (!oneFragmentOfParagraphs(m, doc, f)) return false;
  std::int32_t first = 0, last = 0;
  parsOf(f, first, last);
  for (std::int32_t par = first; par <= last; ++par)
    if (IsParInTable(doc, par)) {
      m.SetDisabledReason(ReasonSelectionHasTables);
      return false;
    }
  if (isNoteStory(doc.GetStoryOfPar(first))) {
    m.SetDisabledReason(ReasonSelectionHasNotes);
    return false;
  }
  // Searched over the selection's own fragments; canSort has already made sure that they form one
  // continuous piece.
  TList notes;
  doc.CollectFieldsInFragments(*doc.Selection, FieldKindNoteReference, notes, -1);
  if (notes.Count > 0) {
    m.SetDisabledReason(ReasonSelectionHasNotes);
    return false;
  }
  if (FragmentCutsComplexField(doc, f)) {
    m.SetDisabledReason(ReasonComplexFields);
    return false;
  }
  if (fragmentHasBreaks(doc, f)) {
    m.SetDisabledReason(ReasonSelectionHasBreaks);
    return false;
  }
  return OperationReady(m, okSortPars);
}

void sortParagraphs(TDoc& doc, bool descending) {
  // Touching fragments must be merged before GetItem(0) is read, or only the first piece would be
  // sorted. canSort lets the command through only when this merge leaves one fragment.
  JoinTouchingFragments(doc, *doc.Selection);
  std::int32_t first = 0, last = 0;
  parsOf(*doc.Selection->GetItem(0), first, last);
  std::uint8_t order = descending ? 1 : 0;
  doc.PerformOperation(okSortPars, {&first, &last, &order});
}

// Kind 24 over the selection, the selection put back afterwards. Layout
// conversions (mode 0) name their pair, or nil for the active layout and
// the one before it.
void convertText(TDoc& doc, std::uint8_t mode, const TConvertLayoutParam* layouts) {
  std::uint16_t flags = ctRestoreSelection;
  doc.PerformOperation(okConvertText,
                       {doc.Selection, nullptr, &mode, const_cast<TConvertLayoutParam*>(layouts), &flags});
}

// The result is the mode number convertText passes on; 0 is kept for layout conversion, so the
// case modes start at 1. Of the ids plugged with this command only CmdHeadingCase reaches the
// default.
std::uint8_t caseMode(TCommandId id) {
  switch (id) {
    case CmdUppercase: return 1;
    case CmdLowercase: return 2;
    case CmdInvertCapitals: return 3;
    case CmdSentenceCase: return 4;
    default: return 5;
  }
}

void centreWindow(TDoc& doc) {
  const TDocLayout& layout = GetDocLayout(doc);
  // Half of what does not fit goes to the left: with an extent of 1000, a text area starting at 50
  // and a client width of 800, the view scrolls to (1000 - 50 - 800) / 2 = 75.
  ScrollViewX(doc, (doc.Extent.X - layout.TextAreaX - layout.ClientWidth) / 2);
}

void toggleInstanceOption(TCommandId id) {
  std::int32_t& flags = Options.Edit.Flags;
  switch (id) {
    case CmdHighlightInstances: {
      // The flag is stored inverted (set means off), so the old state has to be read before the
      // bit flips. The message then appears just when the feature goes from on to off.
      const bool wasOn = !(flags & eoNoInstances);
      flags ^= eoNoInstances;
      if (selectionHooks().RefreshOpenDocuments) selectionHooks().RefreshOpenDocuments();
      if (wasOn) ShowInformation(InstancesOffMessage);
      break;
    }
    case CmdInstancesExactMatch:
      flags ^= eoInstancesExact;
      if (selectionHooks().RefreshOpenDocuments) selectionHooks().RefreshOpenDocuments();
      break;
    // The last two options are only stored; unlike the first two, they do not refresh the open
    // documents.
    case CmdEnterSelectsInstances: flags ^= eoEnterSelectsInstances; break;
    default: flags ^= eoNoInstancePreviews; break;
  }
}

// Highlighting and previews are stored as "no" flags, so their check mark shows when the bit is
// clear; the other two show it when the bit is set. The cases must match toggleInstanceOption.
std::uint8_t instanceCheck(TCommandId id) {
  const std::int32_t flags = Options.Edit.Flags;
  bool on = false;
  switch (id) {
    case CmdHighlightInstances: on = !(flags & eoNoInstances); break;
    case CmdInstancesExactMatch: on = (flags & eoInstancesExact) != 0; break;
    case CmdEnterSelectsInstances: on = (flags & eoEnterSelectsInstances) != 0; break;
    default: on = !(flags & eoNoInstancePreviews); break;
  }
  return on ? csChecked : csUnchecked;
}

bool notDraft(TCommandManager& m, const TDoc& doc) {
  // Every view mode except print layout is refused, not just one draft mode.
  if (doc.ViewMode == vmPrintLayout) return true;
  m.SetDisabledReason(ReasonNotPrintLayout);
  return false;
}

}  // namespace

const char* const InstancesOffMessage =
    "\"Highlight instances of selected text\" is now off.\r\rYou can reactivate it on the \"Edit\" tab of the "
    "\"Tools | Options...\" dialog.";

// Fills one TEditCommand per group of related commands and plugs it under each id of the group;
// the shared lambdas tell the commands apart by the id they are given. Several Execute lambdas
// rely on what their IsEnabled has checked, such as a selection that merges into one fragment, so
// the two must be changed together.
void PlugSelectionCommands(TCommandManager& Manager) {
  TEditCommand select;
  select.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) {
    switch (id) {
      case CmdSelectAll:
        SelectAll(*doc);
        if (selectionHooks().ApplyMouseToolToSelection) selectionHooks().ApplyMouseToolToSelection(*doc);
        break;
      case CmdInvertSelection: InvertSelection(*doc); break;
      case CmdSelectWord: selectWord(*doc); break;
      case CmdSelectLine: selectLine(*doc); break;
      case CmdSelectSentence: selectSentence(*doc); break;
      case CmdSelectParagraph: selectParagraph(*doc); break;
      case CmdSelectPage: selectPage(*doc); break;
      case CmdSelectSection: selectCaretSection(*doc); break;
      // CmdGoToLastChange ends here, being the one plugged id without a case of its own. A new id
      // added to this group needs its own case, or it will jump to the last edit.
      default: GoToLastEdit(*doc); break;  // 3820
    }
  };
  for (TCommandId id : {CmdSelectAll, CmdInvertSelection, CmdSelectWord, CmdSelectLine, CmdSelectSentence,
                        CmdSelectParagraph, CmdGoToLastChange})
    PlugEditCommand(Manager, id, select);
  // Copied once Execute is set, so page and section run through the same switch and only gain an
  // enabling test.
  TEditCommand selectPart = select;
  selectPart.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId id) {
    // Print layout is required for the page command alone, since the section is found from the
    // document's structure and not from its pages.
    return RequireBreakPlace(m, *doc) && (id != CmdSelectPage || notDraft(m, *doc));
  };
  PlugEditCommand(Manager, CmdSelectPage, selectPart);
  PlugEditCommand(Manager, CmdSelectSection, selectPart);

  TEditCommand join;
  join.Execute = [](TCommandManager&, TDoc* doc, TCommandId) {
    // Merging comes first so that item 0 is the entire selection, as canJoin has checked.
    JoinTouchingFragments(*doc, *doc->Selection);
    // The operation gets a copy, separate from the fragment that the document's selection holds.
    TFragment first = *doc->Selection->GetItem(0);
    doc->PerformOperation(okJoinPars, {&first});
  };
  join.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) { return canJoin(m, *doc); };
  PlugEditCommand(Manager, CmdJoinParagraphs, join);
  TEditCommand split;
  split.Execute = [](TCommandManager&, TDoc* doc, TCommandId) {
    JoinTouchingFragments(*doc, *doc->Selection);
    // Splitting takes the whole selection object, where joining takes one fragment; no selection
    // at all is also let through to the operation.
    doc->PerformOperation(okSplitPars, {doc->Selection});
  };
  split.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) {
    // The join test is made only for two or more fragments, so zero or one goes straight to the
    // readiness check.
    if (doc->Selection->GetCount() > 1 && !IsSingleFragmentAfterJoin(*doc)) {
      m.SetDisabledReason(ReasonMultipleSelection);
      return false;
    }
    return OperationReady(m, okSplitPars);
  };
  PlugEditCommand(Manager, CmdSplitParagraphs, split);
  TEditCommand sort;
  sort.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) { sortParagraphs(*doc, id == CmdSortDescending); };
  sort.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) { return canSort(m, *doc); };
  PlugEditCommand(Manager, CmdSortAscending, CmdSortDescending, sort);
  TEditCommand move;
  move.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) {
    // The sign is the direction: -1 moves up and 1 moves down. No selection is asked for here, and
    // readiness is left to the operation.
    std::int32_t direction = id == CmdMoveParagraphsUp ? -1 : 1;
    doc->PerformOperation(okMovePars, {&direction});
  };
  move.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) { return OperationReady(m, okMovePars); };
  PlugEditCommand(Manager, CmdMoveParagraphsUp, CmdMoveParagraphsDown, move);

  TEditCommand layout;
  layout.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) {
    if (id != CmdConvertLayouts) {
      // A nil pair makes the operation use the active layout and the one before it, so this
      // command needs no dialog.
      convertText(*doc, 0, nullptr);
      return;
    }
    // The operation proposes the pair from the typing language and asks.
    TConvertLayoutParam pair;
    pair.SubMode = 1;
    convertText(*doc, 0, &pair);
  };
  layout.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId id) {
    // Only the command that lets the user choose needs the ChooseLayouts service; without it that
    // command is unavailable while CmdConvertLayoutNext keeps working.
    if (id == CmdConvertLayouts && !ConvertTextServices().ChooseLayouts) {
      SetNotAvailable(m);
      return false;
    }
    return OperationReady(m, okConvertText);
  };
  PlugEditCommand(Manager, CmdConvertLayoutNext, layout);
  PlugEditCommand(Manager, CmdConvertLayouts, layout);
  TEditCommand changeCase;
  changeCase.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) { convertText(*doc, caseMode(id), nullptr); };
  changeCase.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) {
    // Case changes need a selection, which the layout conversions above do not ask for. The test
    // also spares the operation a readiness check when nothing is selected.
    return RequireSelection(m, *doc) && OperationReady(m, okConvertText);
  };
  for (TCommandId id : {CmdUppercase, CmdLowercase, CmdInvertCapitals, CmdSentenceCase, CmdHeadingCase})
    PlugEditCommand(Manager, id, changeCase);
  // The toolbar shows the drop-down of its button instead.
  TEditCommand caseMenu;
  // Execute is deliberately empty, but the enabling test still matters: it greys the button under
  // the same selection rule as the case commands.
  caseMenu.Execute = [](TCommandManager&, TDoc*, TCommandId) {};
  caseMenu.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) { return RequireSelection(m, *doc); };
  PlugEditCommand(Manager, CmdChangeCase, caseMenu);

  TEditCommand centre;
  centre.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { centreWindow(*doc); };
  PlugEditCommand(Manager, CmdCentreWindow, centre);

  TEditCommand instances;
  instances.Execute = [](TCommandManager&, TDoc*, TCommandId id) { toggleInstanceOption(id); };
  instances.CheckState = [](TCommandManager&, TDoc*, TCommandId id) { return instanceCheck(id); };
  PlugEditCommand(Manager, CmdHighlightInstances, CmdInstancePreviews, instances);
}
