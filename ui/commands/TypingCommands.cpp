// The typing and deletion commands (see TypingCommands.h).
#include "ui/commands/TypingCommands.h"

#include <algorithm>
#include <array>

#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "operations/Deletion.h"
#include "operations/Paste.h"
#include "operations/TableRows.h"
#include "operations/Typing.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"

namespace {

// The codes of commands 3000-3027, by id - 3000: the program's 8-bit text
// (11 line break, 12 page break, 15 column break, 16 nonbreaking hyphen, 31
// optional hyphen), the last three UTF-16.
constexpr std::array<std::uint16_t, 28> specialCodes = {
    13,   11,   12,   9,    0xA9, 0xAE, 0x99, 0xA0, 16,   31,   0x85, 0x97, 0x96,   0x27,
    0x91, 0x92, 0x93, 0x94, 0xAB, 0xBB, 0x84, 0x93, 15,   0xA7, 0xB6, 0x2003, 0x2002, 0x2005};

// The 8-bit codes the document keeps as special characters: they are typed
// (the text input makes them the special characters) instead of being
// inserted as a character of the code page.
bool typedAsSpecial(std::uint16_t code) {
  // The break codes 11, 12, 13 and 15 are absent because PlugTypingCommands sends their commands
  // to TypeBreakCommand. Tab, command 3003, reads index 3 of the table, code 9, and so is typed.
  return code == 9 || code == 16 || code == 31 || code == 0x96 || code == 0x97 || code == 0xA0;
}

// AutoCorrect options: correct while typing.
constexpr std::uint16_t acWhileTyping = 0x0001;
// Edit options: smart cut and paste.
constexpr std::int32_t eoSmartCutPaste = 0x20;

const TEditCommandHooks& typingHooks() { return EditCommandHooks(); }

std::int32_t parLength(const TDoc& doc, std::int32_t par) { return doc.GetPar(par)->GetLength(); }

// The character-text byte at a position (0 past the paragraph's text).
std::uint8_t charAt(const TDoc& doc, std::int32_t par, std::int32_t offset) {
  const std::string_view text = doc.GetPar(par)->CharText().View();
  // The sign test must come first: a negative offset cast to size_t would become a huge number.
  // Callers may therefore pass stop - 1 or n - 1 without a range check of their own.
  return offset >= 0 && static_cast<std::size_t>(offset) < text.size() ? static_cast<std::uint8_t>(text[offset]) : 0;
}

bool endsWithMark(const TDoc& doc, std::int32_t par) {
  const std::int32_t n = parLength(doc, par);
  return n > 0 && charAt(doc, par, n - 1) == scParagraphMark;
}

// Marks the newest history entry as undone together with the one before it,
// when Before (the history index before) shows that both were recorded.
void chainSince(TDoc& doc, std::int32_t before, std::int32_t first) {
  // First is the history index between the two steps. With before 4, first 5 and a current index
  // of 6, entry 6 is chained to entry 5. If the first step recorded nothing, first is still 4 and
  // the newest entry stays independent.
  if (first > before && doc.HistoryIndex > first) doc.GetOperation(doc.HistoryIndex)->Chained = 1;
}

void typeText(TDoc& doc, TMemory& text, std::uint16_t flags = 0) { doc.PerformOperation(okInputText, {&text, &flags}); }

// Step 8 of typing: AutoCorrect over what was just typed.
void autoCorrectTyped(TDoc& doc, std::uint8_t typed) {
  // Both the option bit and a registered worker are needed. DuplicateSelection clears this same
  // bit for a moment while it types a helper mark.
  if (!(Options.Autocorrect.Flags & acWhileTyping) || !GetOperationWorker(okAutoCorrectKey)) return;
  // Input that was not committed left nothing to correct.
  if (!doc.Flag(mfCommitted)) return;
  std::uint8_t c = typed;
  TTextPos at = doc.Caret;
  const std::int32_t before = doc.HistoryIndex;
  doc.PerformOperation(okAutoCorrectKey, {&c, &at});
  // An unchanged index means that AutoCorrect recorded no change, so the table fitting, the sound
  // and the hook are skipped.
  if (doc.HistoryIndex == before) return;
  // A table line typed right under a table takes that table's columns.
  FitRowsAtCaretToRowAbove(doc);
  PlayEditSound(SoundAutoCorrect);
  if (typingHooks().AutoCorrectActed) typingHooks().AutoCorrectActed();
}

void keystrokeSound() {
  if (typingHooks().KeystrokeSoundsOn && typingHooks().KeystrokeSoundsOn()) PlayEditSound(SoundKeystroke);
}

// True when the caret stands before the first character of the table's first paragraph. There a
// paragraph mark splits the table instead of being typed.
bool caretAtTableStart(const TDoc& doc) {
  if (doc.Caret.Offset != 0 || !IsParInTable(doc, doc.Caret.Par)) return false;
  TFragment table;
  GetTableRange(doc, doc.Caret.Par, table);
  return table.StartPos.Par == doc.Caret.Par;
}

// The plugged command goes first and the bare operation is the fallback. With neither present
// nothing happens, and TypeBreakCommand sees that from a history index that did not move.
void splitTable(TCommandManager& m, TDoc& doc) {
  if (m.IsPlugged(CmdSplitTable)) {
    m.Execute(CmdSplitTable);
  } else if (GetOperationWorker(okSplitTable)) {
    doc.PerformOperation(okSplitTable, {});
  }
}

void reduceToFirstFragment(TDoc& doc) {
  if (!doc.Selection || doc.Selection->GetCount() <= 1) return;
  // The fragment is copied by value because SetSelection replaces the selection it is read from.
  const TFragment first = *doc.Selection->GetItem(0);
  SetSelection(doc, first.StartPos.Par, first.StartPos.Offset, first.EndPos.Par, first.EndPos.Offset, 0);
}

// 3003-3021, 3023-3027: one character.
void insertCharacter(TDoc& doc, TCommandId id) {
  // Taken before the insertion, which replaces the selection. With several fragments selected,
  // AutoCorrect is not run afterwards.
  const bool oneRange = !doc.Selection || doc.Selection->GetCount() <= 1;
  const std::uint16_t code = SpecialCharacterCode(id);
  if (typedAsSpecial(code)) {
    PrepareSelectionForTyping(doc);
    TMemory text;
    text.AppendByte(static_cast<std::uint8_t>(code));
    typeText(doc, text);
  } else {
    TPasteData data;
    data.Kind = pkSymbol;
    data.Mode = pmPaste;
    data.SymbolCode = code;
    // The ids from 3025 on carry UTF-16 codes such as 0x2003, the others codes of the 8-bit table,
    // and SymbolEntry tells the two apart.
    data.SymbolEntry = id >= CmdInsertEmSpace ? 0 : 1;
    doc.PerformOperation(okPaste, {&data});
  }
  // A code above 255 does not fit the byte AutoCorrect takes: 0x2003 would be cut to 0x03. A space
  // stands in for it.
  if (oneRange) autoCorrectTyped(doc, code < 256 ? static_cast<std::uint8_t>(code) : ' ');
}

// The range from Pos to the start of the word before or after it, ordered.
bool wordRange(TDoc& doc, const TTextPos& pos, bool next, TTextPos& start, TTextPos& end) {
  TTextPos other;
  if (next) {
    NextWordStart(doc, pos, other);
  } else {
    PrevWordStart(doc, pos, other);
  }
  // Both ends come from the same comparison, so start never lies behind end whichever way the
  // search went. If the search did not move, the two are equal and the result is false, which
  // makes deleteWord do nothing.
  start = CompareTextPos(pos, other) <= 0 ? pos : other;
  end = CompareTextPos(pos, other) <= 0 ? other : pos;
  return CompareTextPos(start, end) != 0;
}

// The laid-out line at Pos: its first offset and the offset its end stops at
// (before the paragraph mark on the last line, before a line break that ends
// it). Without a layout the paragraph counts as one line.
void lineBounds(TDoc& doc, const TTextPos& pos, std::int32_t& first, std::int32_t& stop) {
  GetLineAt(doc, pos, first, stop);
  // For a line covering offsets 10 to 20 with a line break at 19, stop becomes 19. A paragraph
  // holding just its mark gives first 0 and stop 0, so the line deletions find nothing to take
  // there.
  if (stop > first && (charAt(doc, pos.Par, stop - 1) == scParagraphMark || charAt(doc, pos.Par, stop - 1) == scLineBreak))
    --stop;
}

TTextPos commandStart(const TDoc& doc) {
  return HasSingleSelection(doc) ? doc.Selection->GetItem(0)->StartPos : doc.Caret;
}

// Deletes Start..End (kind 16) unless it takes a note's closing mark; sound 2300.
void deleteRange(TDoc& doc, const TTextPos& start, const TTextPos& end, std::uint16_t flags) {
  // The test runs before anything changes, so a refused deletion leaves the document and its
  // history untouched and plays no deletion sound.
  if (FragmentTouchesNoteEnd(doc, TFragment{start, end})) {
    ShowNoteEndMessage();
    return;
  }
  // The operation takes its arguments by address and not as const, so it gets local copies.
  TTextPos s = start, e = end;
  doc.PerformOperation(okDeleteText, {nullptr, &s, &e, &flags});
  PlayEditSound(SoundDeletion);
}

bool emptyBetweenTables(const TDoc& doc, std::int32_t par) {
  // The index tests come first because par - 1 and par + 1 are read later in the chain. Length 1
  // together with a closing mark means an empty paragraph. The story comparison keeps a table that
  // opens the next story from counting as a neighbour.
  return par > 0 && par + 1 < doc.GetParCount() && parLength(doc, par) == 1 && endsWithMark(doc, par) &&
         !IsParInTable(doc, par) && IsParInTable(doc, par - 1) && IsParInTable(doc, par + 1) &&
         doc.GetStoryOfPar(par + 1) == doc.GetStoryOfPar(par);
}

// Consecutive deletions of single characters undo together as typing does:
// a run of characters, with a space or page break before or after it.
void markSingleDeletion(TOperation& op, std::uint8_t deleted) {
  // SingleDeletion is set for each such entry, while the second flag sorts the character: a space
  // or page break sets TypedSpace, a printable or wide character TypedChar. Other control codes
  // get neither.
  op.SingleDeletion = 1;
  if (deleted == ' ' || deleted == scPageBreak) {
    op.TypedSpace = 1;
  } else if (deleted > ' ' || deleted == ctWideChar) {
    op.TypedChar = 1;
  }
}

// One character of 3200 or 3220: the note check, the deletion, the word the
// spell checker looks at once the caret leaves it, the sound.
void deleteCharacter(TDoc& doc, const TTextPos& start, const TTextPos& end) {
  if (FragmentTouchesNoteEnd(doc, TFragment{start, end})) {
    ShowNoteEndMessage();
    return;
  }
  // The character has to be read before the deletion, since afterwards another one stands at this
  // position. Its code decides the undo flags and the spelling request below.
  const std::uint8_t c = charAt(doc, start.Par, start.Offset);
  std::uint16_t flags = 0;
  TTextPos s = start, e = end;
  const std::int32_t before = doc.HistoryIndex;
  doc.PerformOperation(okDeleteText, {nullptr, &s, &e, &flags});
  // Besides the commit flag the index must have grown. Otherwise the newest entry belongs to an
  // earlier action and would be marked wrongly.
  if (doc.Flag(mfCommitted) && doc.HistoryIndex > before) markSingleDeletion(*doc.GetOperation(doc.HistoryIndex), c);
  if (doc.Flag(mfCommitted) && c >= 32 && !WordSeparators[c] && typingHooks().CheckWordAtCaretLater)
    typingHooks().CheckWordAtCaretLater(doc);
  PlayEditSound(SoundDeletion);
}

void deleteForward(TCommandManager& m, TDoc& doc) {
  if (HasSelection(doc)) {
    DeleteSelectionCommand(m, doc);
    return;
  }
  const TTextPos caret = doc.Caret;
  const std::int32_t n = parLength(doc, caret.Par);
  if (caret.Offset >= n) return;
  // The join is requested ahead of the deletion that removes the separating paragraph;
  // deleteBackward keeps the same order.
  if (emptyBetweenTables(doc, caret.Par)) RequestTableJoin();
  deleteCharacter(doc, caret, TTextPos{caret.Par, caret.Offset + 1, 0, 0});
}

void deleteBackward(TCommandManager& m, TDoc& doc) {
  if (HasSelection(doc)) {
    // Backspace over whole cells removes the cells themselves when that command is plugged. Delete
    // has no such branch and goes straight to DeleteSelectionCommand.
    if (IsWholeCellsFragment(doc, *doc.Selection) && m.IsPlugged(CmdDeleteCells)) {
      m.Execute(CmdDeleteCells);
    } else {
      DeleteSelectionCommand(m, doc);
    }
    return;
  }
  const TTextPos caret = doc.Caret;
  if (caret.Offset > 0) {
    deleteCharacter(doc, TTextPos{caret.Par, caret.Offset - 1, 0, 0}, caret);
    return;
  }
  // In the first paragraph of a story there is no mark before the caret that belongs to the same
  // story, so Backspace stops here.
  if (caret.Par <= doc.GetStoryFirstPar(doc.GetStoryOfPar(caret.Par))) return;
  // An empty paragraph between two tables goes itself, and the tables join.
  if (emptyBetweenTables(doc, caret.Par)) {
    RequestTableJoin();
    deleteCharacter(doc, caret, TTextPos{caret.Par, 1, 0, 0});
    return;
  }
  const std::int32_t prev = caret.Par - 1;
  // Removing the previous paragraph's last character, its mark, joins the two paragraphs. With a
  // previous length of 12 the range is 11 to 12.
  deleteCharacter(doc, TTextPos{prev, parLength(doc, prev) - 1, 0, 0}, TTextPos{prev, parLength(doc, prev), 0, 0});
}

void deleteWord(TDoc& doc, bool next) {
  TTextPos start, end;
  // With a single selection the word is measured from the selection's start, not from the caret.
  if (!wordRange(doc, commandStart(doc), next, start, end)) return;
  deleteRange(doc, start, end, (Options.Edit.Flags & eoSmartCutPaste) ? dfSmartSpacing : 0);
}

void deleteLinePart(TDoc& doc, TCommandId id) {
  const TTextPos at = commandStart(doc);
  std::int32_t first = 0, stop = 0;
  lineBounds(doc, at, first, stop);
  std::int32_t from = first, to = stop;
  // On a line from 10 to 30 with the position at 18, deleting to the start takes 10 to 18,
  // deleting to the end takes 18 to 30, and deleting the line takes it all. The clamping keeps a
  // position beyond the line's stop from pulling the line break or mark into the range.
  if (id == CmdDeleteToLineStart) to = std::min(at.Offset, stop);
  if (id == CmdDeleteToLineEnd) from = std::max(at.Offset, first);
  if (to <= from) return;
  deleteRange(doc, TTextPos{at.Par, from, 0, 0}, TTextPos{at.Par, to, 0, 0}, 0);
  // An uncommitted deletion must not move the caret, so the selection is collapsed to the start of
  // the gap just after a commit.
  if (id != CmdDeleteToLineEnd && doc.Flag(mfCommitted)) SetSelection(doc, at.Par, from, at.Par, from, 0);
}

bool formatBrushOff(TCommandManager& m) {
  const auto& h = CommandHooks();
  // Without a State hook the brush counts as off, so the formatting commands stay available.
  if (!h.State || h.State(TShellState::MouseTool) != MouseToolFormatBrush) return true;
  m.SetDisabledReason(ReasonFormatBrushOn);
  return false;
}

void pasteAllFormatting(TCommandManager& m, TDoc& doc) {
  const std::int32_t before = doc.HistoryIndex;
  m.Execute(CmdPasteParFormat);
  const std::int32_t afterPar = doc.HistoryIndex;
  m.Execute(CmdPasteFontFormat);
  // Each entry that the two pastes recorded gets the common name. From index 4, a paragraph paste
  // at 5 and a font paste at 6 are both renamed, and 6 is then chained to 5. If just one of them
  // recorded, there is nothing to chain.
  for (std::int32_t i = before + 1; i <= doc.HistoryIndex && i >= 0; ++i) doc.GetOperation(i)->UndoName = unPasteAllFormatting;
  chainSince(doc, before, afterPar);
}

// The paragraph the fragment ends with, mark included: its index, else -1.
std::int32_t endsWithWholePar(const TDoc& doc, const TFragment& f) {
  // A whole paragraph can be selected in two forms. A fragment ending at offset 0 of paragraph 5
  // ends with paragraph 4, while one ending at the full length of paragraph 4 names it directly.
  if (f.EndPos.Offset == 0 && f.EndPos.Par > f.StartPos.Par) return endsWithMark(doc, f.EndPos.Par - 1) ? f.EndPos.Par - 1 : -1;
  if (f.EndPos.Offset >= parLength(doc, f.EndPos.Par) && endsWithMark(doc, f.EndPos.Par)) return f.EndPos.Par;
  return -1;
}

}  // namespace

std::uint16_t SpecialCharacterCode(TCommandId Id) {
  // The check guards the array index and gives 0 for the section breaks, 3080 to 3083, which build
  // their own bytes. Command 3022 reads index 22, code 15.
  if (Id < CmdInsertParagraphMark || Id > CmdInsertQuarterEmSpace) return 0;
  return specialCodes[Id - CmdInsertParagraphMark];
}

void TypeBreakCommand(TCommandManager& Manager, TDoc& Doc, TCommandId Id) {
  if (Id == CmdInsertParagraphMark && !HasSelection(Doc) && caretAtTableStart(Doc)) {
    splitTable(Manager, Doc);
    return;
  }
  const bool section = Id >= CmdSectionBreakFirst && Id <= CmdSectionBreakLast;
  const bool pageOrColumn = Id == CmdInsertPageBreak || Id == CmdInsertColumnBreak;
  // 1.
  KeepTableParMarkOutOfSelection(Doc);
  // Remembered before the selection shrinks to its first fragment, because it later suppresses
  // both the extra paragraph mark and AutoCorrect.
  const bool several = Doc.Selection && Doc.Selection->GetCount() > 1;
  // 3.
  reduceToFirstFragment(Doc);
  // A break inside a table splits the table first; both undo as one.
  const std::int32_t before = Doc.HistoryIndex;
  // Split equals before unless the table split records something, and in that case chainSince at
  // the end does nothing.
  std::int32_t split = before;
  if ((section || pageOrColumn) && IsParInTable(Doc, commandStart(Doc).Par)) {
    splitTable(Manager, Doc);
    split = Doc.HistoryIndex;
  }
  // 2.
  TMemory text;
  if (section) {
    // A section break is typed as three bytes: 12, 0 and the kind from 0 to 3. Command 3082 gives
    // 12, 0, 2.
    text.AppendByte(12);
    text.AppendByte(0);
    text.AppendByte(static_cast<std::uint8_t>(Id - CmdSectionBreakFirst));
  } else {
    const TTextPos start = commandStart(Doc);
    // In mid-paragraph a page or column break is preceded by a paragraph mark so that it begins a
    // new paragraph. At offset 0 it already does. The start is read after the table split, which
    // may have moved it.
    if (pageOrColumn && !several && start.Offset != 0) text.AppendByte(13);
    text.AppendByte(static_cast<std::uint8_t>(SpecialCharacterCode(Id)));
  }
  // 5.
  typeText(Doc, text);
  chainSince(Doc, before, split);
  // 7.
  keystrokeSound();
  // 8.
  if (!several) autoCorrectTyped(Doc, static_cast<std::uint8_t>(text.Data[text.Size - 1]));
}

void DuplicateSelection(TDoc& Doc) {
  // Touching fragments are merged before the count is taken, so that a selection in adjoining
  // pieces can be handled as one fragment.
  JoinTouchingFragments(Doc, *Doc.Selection);
  struct TSaved {
    TCompoundFragment* F = AllocCompoundFragment();
    ~TSaved() { ReleaseCompoundFragment(F); }
  } holder;
  // The holder's destructor returns the saved fragment on each way out, including an exception
  // from an operation.
  TCompoundFragment& saved = *holder.F;
  saved.Assign(*Doc.Selection);
  std::uint32_t flags = 0;
  std::int32_t markPar = -1;
  const std::int32_t before = Doc.HistoryIndex;
  TFragment bounds;
  Doc.Selection->GetBounds(bounds);
  if (Doc.Selection->GetCount() == 1) {
    const TFragment f = *Doc.Selection->GetItem(0);
    if ((Options.Edit.Flags & eoSmartCutPaste) && IsWholeWordsFragment(Doc, f)) flags |= 0x20;
    const std::int32_t par = endsWithWholePar(Doc, f);
    if (par >= 0) {
      const std::int32_t story = Doc.GetStoryOfPar(par);
      const bool lastOfStory = par >= Doc.GetStoryLastPar(story);
      const bool beforeTable = par + 1 < Doc.GetParCount() && IsParInTable(Doc, par + 1) && !IsParInTable(Doc, par);
      // After the last paragraph of a story there is no place to drop a further one, and before a
      // table the drop would land inside its first cell. In both cases a new paragraph is typed
      // first.
      if (lastOfStory || beforeTable) {
        // The copy starts on a paragraph of its own.
        const std::int32_t at = parLength(Doc, par) - 1;
        // The mark is typed just before the existing one, so paragraph par keeps its text and an
        // empty paragraph par + 1 follows to receive the copy.
        SetSelection(Doc, par, at, par, at, 0);
        Doc.Caret = TTextPos{par, at, 0, 0};
        const std::uint16_t autoCorrect = Options.Autocorrect.Flags;
        // AutoCorrect must not react to this helper mark. The saved flags are put back on the
        // normal path and in the catch block alike.
        Options.Autocorrect.Flags &= static_cast<std::uint16_t>(~acWhileTyping);
        Doc.UndoNameOverride = unPaste;
        TMemory mark;
        mark.AppendByte(13);
        try {
          typeText(Doc, mark);
        } catch (...) {
          Options.Autocorrect.Flags = autoCorrect;
          throw;
        }
        Options.Autocorrect.Flags = autoCorrect;
        if (Doc.HistoryIndex > before) markPar = par + 1;
        // Placing the caret for the helper mark replaced the selection, yet the drop below needs
        // the original one as its source.
        Doc.Selection->Assign(saved);
      }
    }
  } else {
    flags |= 0x40;
  }
  // The plain case drops at the selection's end. If that end lies behind a paragraph mark, the
  // start of the next paragraph is used, so whole paragraphs are not inserted into the one they
  // came from.
  TTextPos drop = bounds.EndPos;
  if (markPar >= 0) {
    drop = TTextPos{markPar, 0, 0, 0};
  } else if (endsWithWholePar(Doc, bounds) >= 0 && bounds.EndPos.Offset != 0 &&
             bounds.EndPos.Par + 1 < Doc.GetParCount()) {
    drop = TTextPos{bounds.EndPos.Par + 1, 0, 0, 0};
  }
  const std::int32_t beforeDrop = Doc.HistoryIndex;
  TTextPos start = bounds.StartPos, end = bounds.EndPos;
  Doc.PerformOperation(okDropContent, {Doc.Selection, &start, &end, &drop, &flags});
  chainSince(Doc, before, beforeDrop);
  if (markPar >= 0 && Doc.HistoryIndex > beforeDrop) {
    // The paragraph typed for the copy is left over behind it: it goes again.
    const std::int32_t copied = bounds.EndPos.Par - bounds.StartPos.Par + (bounds.EndPos.Offset == 0 ? 0 : 1);
    const std::int32_t extra = markPar + copied;
    // The leftover is removed only while it holds at most its mark; a paragraph with text is left
    // alone.
    if (extra < Doc.GetParCount() && extra > 0 && parLength(Doc, extra) <= 1) {
      const std::int32_t afterDrop = Doc.HistoryIndex;
      // The range covers the mark of the paragraph before the leftover, which merges the two.
      TTextPos s{extra - 1, parLength(Doc, extra - 1) - 1, 0, 0}, e{extra - 1, parLength(Doc, extra - 1), 0, 0};
      std::uint16_t deleteFlags = 0;
      Doc.PerformOperation(okDeleteText, {nullptr, &s, &e, &deleteFlags});
      chainSince(Doc, before, afterDrop);
    }
  }
  // The saved positions still fit because the copy was placed behind the original.
  Doc.Selection->Assign(saved);
  Doc.Caret = saved.GetItem(0)->StartPos;
}

void PlugTypingCommands(TCommandManager& Manager) {
  TEditCommand typed;
  typed.Execute = [](TCommandManager& m, TDoc* doc, TCommandId id) { TypeBreakCommand(m, *doc, id); };
  PlugEditCommand(Manager, CmdInsertParagraphMark, CmdInsertLineBreak, typed);
  TEditCommand breaks = typed;
  // The copied record keeps the Execute of typed and adds a place test, which plain paragraph
  // marks and line breaks go without.
  breaks.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) { return RequireBreakPlace(m, *doc); };
  PlugEditCommand(Manager, CmdInsertPageBreak, breaks);
  PlugEditCommand(Manager, CmdInsertColumnBreak, breaks);
  PlugEditCommand(Manager, CmdSectionBreakFirst, CmdSectionBreakLast, breaks);

  TEditCommand character;
  character.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) { insertCharacter(*doc, id); };
  // Two ranges, 3003 to 3021 and 3023 to 3027, leave out 3022 so that the column break stays with
  // the break commands.
  PlugEditCommand(Manager, CmdInsertTab, CmdInsertColumnBreak - 1, character);
  PlugEditCommand(Manager, CmdInsertColumnBreak + 1, CmdInsertQuarterEmSpace, character);

  TEditCommand del;
  del.Execute = [](TCommandManager& m, TDoc* doc, TCommandId id) {
    switch (id) {
      case CmdDelete: deleteForward(m, *doc); break;
      case CmdBackspace: deleteBackward(m, *doc); break;
      case CmdDeletePrevWord: case CmdDeleteNextWord: deleteWord(*doc, id == CmdDeleteNextWord); break;
      default: deleteLinePart(*doc, id); break;
    }
  };
  for (TCommandId id : {CmdDelete, CmdBackspace, CmdDeletePrevWord, CmdDeleteNextWord, CmdDeleteLine,
                        CmdDeleteToLineStart, CmdDeleteToLineEnd})
    PlugEditCommand(Manager, id, del);

  TEditCommand overwrite;
  overwrite.Execute = [](TCommandManager&, TDoc*, TCommandId) {
    if (typingHooks().ToggleOverwrite) typingHooks().ToggleOverwrite();
    PlayEditSound(SoundToggleOverwrite);
  };
  PlugEditCommand(Manager, CmdToggleOverwrite, overwrite);

  TEditCommand duplicate;
  duplicate.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { DuplicateSelection(*doc); };
  duplicate.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) {
    // The selection test has to come first, because the next check dereferences the selection.
    if (!RequireSelection(m, *doc)) return false;
    if (SelectionTouchesNoteEnd(*doc)) {
      m.SetDisabledReason(ReasonNoteEndSelected);
      return false;
    }
    return RequireNotRowEndsOnly(m, *doc) && OperationReady(m, okDropContent);
  };
  PlugEditCommand(Manager, CmdDuplicateSelection, duplicate);

  TEditCommand copyFormatting;
  copyFormatting.Execute = [](TCommandManager& m, TDoc*, TCommandId) {
    m.Execute(CmdCopyParFormat);
    m.Execute(CmdCopyFontFormat);
  };
  copyFormatting.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) { return formatBrushOff(m); };
  PlugEditCommand(Manager, CmdCopyAllFormatting, copyFormatting);
  TEditCommand pasteFormatting;
  pasteFormatting.Execute = [](TCommandManager& m, TDoc* doc, TCommandId) { pasteAllFormatting(m, *doc); };
  pasteFormatting.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    if (!formatBrushOff(m)) return false;
    // The paste commands know whether their format was copied.
    if (m.IsEnabled(CmdPasteParFormat) || m.IsEnabled(CmdPasteFontFormat)) return true;
    // Set after both queries, so this reason replaces one that a paste command's own check may
    // have left.
    m.SetDisabledReason(ReasonNoFormatCopied);
    return false;
  };
  PlugEditCommand(Manager, CmdPasteAllFormatting, pasteFormatting);
}
