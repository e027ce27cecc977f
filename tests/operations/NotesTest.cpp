// Converting notes between the two note stories, and the note texts kept in
// the order of their references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "core/text/FontManager.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/DragDrop.h"
#include "operations/Notes.h"
#include "operations/TableRowsColumns.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;

namespace {

class NotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallFieldWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
  }
};

// The texts of a note story, in story order.
std::string storyTexts(TDoc& doc, std::int32_t story) {
  std::string out;
  if (doc.StoryParCounts[story] == 0) return out;
  for (std::int32_t p = doc.GetStoryFirstPar(story); p <= doc.GetStoryLastPar(story); ++p)
    for (char c : (out.empty() ? "" : "|") + Text(doc, p)) out += c == '\x11' ? '#' : c;
  return out;
}

TField* noteWithText(TDoc& doc, const std::string& text) {
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindNoteText && Text(doc, f->Range.StartPos.Par).find(text) != std::string::npos) return f;
  }
  return nullptr;
}

}  // namespace

TEST_F(NotesTest, ConvertedNotesChangeStoryStyleAndFollowTheirReferences) {
  TDoc doc(false);
  // Footnote a, endnote b, footnote c, in this order in the text.
  LoadRtfBody(doc,
          "\\pard One{\\chftn{\\footnote\\pard{\\chftn} a}} two{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} b}} "
          "three{\\chftn{\\footnote\\pard{\\chftn} c}} end\\par");
  ASSERT_EQ(storyTexts(doc, StoryFootnotes), "# a|# c");
  ASSERT_EQ(storyTexts(doc, StoryEndnotes), "# b");
  TField* b = noteWithText(doc, " b");
  ASSERT_NE(b, nullptr);
  TList notes;
  notes.Add(b);
  const std::string before = DumpDocument(doc);
  doc.PerformOperation(okConvertNotes, {&notes});
  const std::string after = DumpDocument(doc);
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "# a|# b|# c");
  EXPECT_EQ(storyTexts(doc, StoryEndnotes), "");
  EXPECT_EQ(b->IsEndnote, 0);
  const TStyle* style = doc.Styles->GetStyle(doc.GetPar(b->Range.StartPos.Par)->ParFormat().StyleIndex);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(doc.Styles->IndexOfBuiltIn(bsFootnoteText), doc.GetPar(b->Range.StartPos.Par)->ParFormat().StyleIndex);
  EXPECT_EQ(doc.Caret.Par, b->Range.StartPos.Par);
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc), before);
  EXPECT_EQ(b->IsEndnote, 1);
  doc.RedoStep();
  EXPECT_EQ(DumpDocument(doc), after);

  // Both footnotes the other way: the endnotes story keeps text order.
  TList two;
  two.Add(noteWithText(doc, " a"));
  two.Add(noteWithText(doc, " c"));
  doc.PerformOperation(okConvertNotes, {&two});
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "# b");
  EXPECT_EQ(storyTexts(doc, StoryEndnotes), "# a|# c");
}

namespace {

// Runs kind 60 and checks that undo gives back the document of before and
// redo that of after.
void insertNoteUndoable(TDoc& doc, const TInsertNote_Options& options) {
  const std::string before = DumpWithFieldIndex(doc);
  doc.PerformOperation(okInsertNote, {const_cast<TInsertNote_Options*>(&options)});
  const std::string after = DumpWithFieldIndex(doc);
  const TTextPos caret = doc.Caret;
  ASSERT_NE(before, after);
  doc.UndoStep(true);
  EXPECT_EQ(DumpWithFieldIndex(doc), before);
  doc.RedoStep();
  EXPECT_EQ(DumpWithFieldIndex(doc), after);
  doc.Caret = caret;
}


}  // namespace

TEST_F(NotesTest, InsertedNotesStandInTextOrderWithTheirMarks) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard Alpha beta gamma\\par");
  // The second note first, at "gamma"; then one at "beta".
  doc.Caret = TTextPos{0, 11, 0, 0};
  TInsertNote_Options footnote;
  insertNoteUndoable(doc, footnote);
  const std::int32_t first = doc.GetStoryFirstPar(StoryFootnotes);
  EXPECT_EQ(doc.StoryParCounts[StoryFootnotes], 1);
  EXPECT_EQ(Text(doc, first), "\x11 ");
  // The caret stands in the note after the mark and its space.
  EXPECT_EQ(doc.Caret.Par, first);
  EXPECT_EQ(doc.Caret.Offset, 2);
  Type(doc, 'g');
  doc.Caret = TTextPos{0, 6, 0, 0};
  insertNoteUndoable(doc, footnote);
  EXPECT_EQ(Text(doc, 0), "Alpha \x11" "beta \x11gamma");
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "# |# g");
  doc.UpdateFieldIndex();
  TField* g = noteWithText(doc, " g");
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->Reference, nullptr);
  EXPECT_EQ(g->Reference->NoteText, g);
  EXPECT_TRUE(g->Reference->NoteFlags & nfAutoNumbered);
  EXPECT_EQ(g->Reference->Range.StartPos.Offset, 12);
  EXPECT_EQ(doc.GetPar(g->Range.StartPos.Par)->ParFormat().StyleIndex, doc.Styles->IndexOfBuiltIn(bsFootnoteText));
  // Laid out, the numbers follow the text.
  PaginateIfNeeded(doc);
  std::vector<std::int32_t> numbers;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (doc.Fields->Get<TField>(i)->Kind == FieldKindNoteReference) numbers.push_back(doc.Fields->Get<TField>(i)->NoteNumber);
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(NotesTest, AnEndnoteWithACustomMarkReplacesTheSelection) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard One two{\\chftn{\\footnote\\pard{\\chftn} f}} three\\par");
  doc.Selection->SetFragment(0, 4, 0, 7);  // "two"
  TInsertNote_Options options;
  options.Story = 2;
  options.CustomMark = u"\u00a7a";
  insertNoteUndoable(doc, options);
  EXPECT_EQ(Text(doc, 0).substr(0, 4), "One ");
  const std::int32_t par = doc.GetStoryFirstPar(StoryEndnotes);
  EXPECT_EQ(doc.StoryParCounts[StoryEndnotes], 1);
  EXPECT_EQ(doc.StoryParCounts[StoryFootnotes], 1);
  TField* note = nullptr;
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (doc.Fields->Get<TField>(i)->Kind == FieldKindNoteText && doc.Fields->Get<TField>(i)->IsEndnote) note = doc.Fields->Get<TField>(i);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Range.StartPos.Par, par);
  EXPECT_FALSE(note->Reference->NoteFlags & nfAutoNumbered);
  // Two characters of mark in the text and in the note, the caret after them and the space.
  EXPECT_EQ(note->Reference->Range.StartPos.Offset, 4);
  EXPECT_EQ(note->Reference->Range.EndPos.Offset, 6);
  EXPECT_EQ(doc.GetPar(par)->GetLength(), 4);
  EXPECT_EQ(doc.Caret.Par, par);
  EXPECT_EQ(doc.Caret.Offset, 3);
  EXPECT_EQ(doc.GetPar(par)->ParFormat().StyleIndex, doc.Styles->IndexOfBuiltIn(bsEndnoteText));
  // The footnote that was there is untouched.
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "# f");
}

TEST_F(NotesTest, ASymbolMarkKeepsItsFontInTheTextAndTheNote) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard Text\\par");
  doc.Caret = TTextPos{0, 4, 0, 0};
  TInsertNote_Options options;
  options.CustomMark = u"*";
  options.SymbolFont = "DejaVu Serif";
  options.Language = 1033;  // Western: the font in character set 0
  insertNoteUndoable(doc, options);
  doc.UpdateFieldIndex();
  std::vector<TField*> symbols;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (doc.Fields->Get<TField>(i)->FieldType == ftSymbol && doc.Fields->Get<TField>(i)->Kind == FieldKindCode)
      symbols.push_back(doc.Fields->Get<TField>(i));
  ASSERT_EQ(symbols.size(), 2u);
  // The mark's font, in the text and in the note, is the symbol's; the
  // text around keeps its own.
  const std::int32_t font = GetFontManager()->FindOrAddFont("DejaVu Serif", 0, false);
  for (TField* s : symbols) {
    TCharFormat f;
    doc.GetRawCharFormatAt(s->Range.StartPos.Par, s->Range.StartPos.Offset, f);
    EXPECT_EQ(f.Font, font);
    std::u16string name;
    EXPECT_EQ(ParseSymbolInstruction(s->Instruction, name), '*');
    EXPECT_EQ(name, u"DejaVu Serif");
  }
  // The text after the reference is back in its own font.
  TCharFormat after, before;
  doc.GetRawCharFormatAt(0, 0, before);
  doc.GetRawCharFormatAt(0, 5, after);
  EXPECT_EQ(after.Font, before.Font);
}

TEST_F(NotesTest, ANoteAtABookmarksStartUndoesWithoutTakingTheBookmarkMark) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard One {\\*\\bkmkstart here}two{\\*\\bkmkend here} three\\par");
  doc.Caret = TTextPos{0, 4, 0, 0};
  insertNoteUndoable(doc, TInsertNote_Options{});
  TField* bookmark = FindBookmark(doc, u"here");
  ASSERT_NE(bookmark, nullptr);
  doc.UpdateFieldIndex();
  EXPECT_EQ(bookmark->Range.StartPos.Offset, 4);
  EXPECT_EQ(bookmark->Range.EndPos.Offset, 8);
}

TEST_F(NotesTest, ANoteReferenceShowsTheNumberOrTheCustomMarksFirstCharacter) {
  RegisterFieldResultWorkers();
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard One {\\*\\bkmkstart n}{\\*\\bkmkend n}two {\\*\\bkmkstart m}{\\*\\bkmkend m}three. See "
          "{\\field{\\*\\fldinst NOTEREF n}{\\fldrslt x}} and {\\field{\\*\\fldinst NOTEREF m}{\\fldrslt x}}\\par");
  TInsertNote_Options custom;
  custom.CustomMark = u"*a";
  doc.Caret = TTextPos{0, 8, 0, 0};  // at "three": custom mark
  doc.PerformOperation(okInsertNote, {&custom});
  TInsertNote_Options numbered;
  doc.Caret = TTextPos{0, 4, 0, 0};  // at "two": numbered
  doc.PerformOperation(okInsertNote, {&numbered});
  PaginateIfNeeded(doc);
  TFragment range;
  GetMainAndNotesRange(doc, range);
  TFieldTypeSet codes;
  codes.set(ftNoteRef);
  doc.PerformOperation(okUpdateFields, {nullptr, &range, &codes});
  const std::string text = Text(doc, 0);
  EXPECT_NE(text.find("See 1 and *"), std::string::npos) << text;
}

// Deleting a note reference deletes its note text and nothing of the note
// after it: the next note keeps its marks and its reference finds it; undo
// and redo give the dumps from before and after.
TEST_F(NotesTest, DeletingANoteReferenceLeavesTheNextNoteWhole) {
  for (const bool endnotes : {false, true}) {
    TDoc doc(false);
    const std::string kind = endnotes ? "\\ftnalt" : "";
    LoadRtfBody(doc, "\\pard One{\\chftn{\\footnote" + kind + "\\pard{\\chftn} first}} two{\\chftn{\\footnote" + kind +
                     "\\pard{\\chftn} second}} three\\par");
    const std::int32_t story = endnotes ? StoryEndnotes : StoryFootnotes;
    ASSERT_EQ(storyTexts(doc, story), "# first|# second");
    const std::string before = DumpDocument(doc, ddEditState);
    TTextPos a{0, 2, 0, 0}, b{0, 5, 0, 0};
    std::uint16_t flags = 0;
    doc.PerformOperation(okDeleteText, {nullptr, &a, &b, &flags});
    EXPECT_EQ(Text(doc, 0), "Ontwo\x11 three");
    EXPECT_EQ(storyTexts(doc, story), "# second");
    TField* second = noteWithText(doc, "second");
    ASSERT_NE(second, nullptr) << endnotes;
    ASSERT_NE(second->Reference, nullptr) << endnotes;
    EXPECT_EQ(second->Reference->NoteText, second);
    EXPECT_EQ(second->Range.StartPos.Offset, 0);
    const std::string after = DumpDocument(doc, ddEditState);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, ddEditState), before) << endnotes;
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, ddEditState), after) << endnotes;
  }
}

// Cells, rows and tables deleted take the texts of the notes referenced in
// them along, and a row dragged elsewhere brings its notes without leaving
// the old texts behind; with the history dropped afterwards, a new note still
// finds every other note's reference.
TEST_F(NotesTest, DeletedTableCellsTakeTheirNotesAlong) {
  RegisterTableRowsColumnsWorkers();
  constexpr int dragged = -1;
  struct TCase {
    const char* Name;
    int Mode;  // a cell deletion mode, or the first row dragged to the start
    const char* Footnotes;
    const char* Endnotes;
  };
  const TCase cases[] = {
      {"rows", dcRows, "# kept", ""},
      {"table", dcTable, "# kept", ""},
      {"shift left", dcShiftLeft, "# kept", ""},
      {"shift up", dcShiftUp, "# kept", ""},
      {"row dragged", dragged, "# foot A|# kept", "# end A"},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    // Before | A(footnote, endnote) B | C D | After(footnote)
    LoadRtfBody(doc,
            "\\pard Before\\par" +
                testsupport::RtfTableRows({{"A{\\chftn{\\footnote\\pard{\\chftn} foot A}}"
                                            "{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} end A}}",
                                            "B"},
                                           {"C", "D"}},
                                          2000) +
                "\\pard After{\\chftn{\\footnote\\pard{\\chftn} kept}}\\par");
    ASSERT_EQ(storyTexts(doc, StoryFootnotes), "# foot A|# kept");
    ASSERT_EQ(storyTexts(doc, StoryEndnotes), "# end A");
    ASSERT_EQ(Text(doc, 2), "B");
    const std::string before = DumpWithFieldIndex(doc);
    if (c.Mode == dragged) {
      doc.Selection->SetFragment(1, 0, 3, doc.GetPar(3)->GetLength());
      TTextPos none, drop{0, 0, 0, 0};
      std::uint16_t flags = ddMove;
      doc.PerformOperation(okDropContent, {doc.Selection, &none, &none, &drop, &flags});
    } else {
      doc.Caret = TTextPos{1, 0, 0, 0};
      auto mode = static_cast<std::uint8_t>(c.Mode);
      doc.PerformOperation(okDeleteCells, {&mode});
    }
    EXPECT_EQ(storyTexts(doc, StoryFootnotes), c.Footnotes) << c.Name;
    EXPECT_EQ(storyTexts(doc, StoryEndnotes), c.Endnotes) << c.Name;
    ASSERT_TRUE(NotesLinked(doc)) << c.Name;
    const std::string after = DumpWithFieldIndex(doc);
    ASSERT_NE(after, before) << c.Name;
    doc.UndoStep(true);
    EXPECT_EQ(DumpWithFieldIndex(doc), before) << c.Name;
    doc.RedoStep();
    EXPECT_EQ(DumpWithFieldIndex(doc), after) << c.Name;
    // The history goes (freeing what the steps held); a new note at the end
    // of the text puts the notes in reference order again.
    doc.ClearUndoHistory();
    ASSERT_TRUE(NotesLinked(doc)) << c.Name;
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    doc.Selection->Clear();
    doc.Caret = TTextPos{last, doc.GetPar(last)->GetLength() - 1, 0, 0};
    TInsertNote_Options footnote;
    doc.PerformOperation(okInsertNote, {&footnote});
    EXPECT_TRUE(NotesLinked(doc)) << c.Name;
    EXPECT_EQ(storyTexts(doc, StoryFootnotes), std::string(c.Footnotes) + "|# ") << c.Name;
  }
}

// A cell deleted with shift up moves the one below up, note and all. Once
// that is undone and a new edit drops it from the history, the note that
// went back down is the text's alone: deleting it and undoing that brings it
// back with its text.
TEST_F(NotesTest, ANoteMovedUpAndBackKeepsItsReference) {
  RegisterTableRowsColumnsWorkers();
  TDoc doc(false);
  // Before | A B | C(footnote) D | After
  LoadRtfBody(doc,
          "\\pard Before\\par" +
              testsupport::RtfTableRows({{"A", "B"}, {"C{\\chftn{\\footnote\\pard{\\chftn} moved}}", "D"}}, 2000) +
              "\\pard After\\par");
  ASSERT_EQ(Text(doc, 4), "C\x11");
  doc.Caret = TTextPos{1, 0, 0, 0};
  std::uint8_t mode = dcShiftUp;
  doc.PerformOperation(okDeleteCells, {&mode});
  ASSERT_EQ(Text(doc, 1), "C\x11");
  doc.UndoStep(true);
  ASSERT_EQ(Text(doc, 4), "C\x11");
  const std::string before = DumpWithFieldIndex(doc);
  TTextPos a{4, 1, 0, 0}, b{4, 2, 0, 0};
  std::uint16_t flags = 0;
  doc.PerformOperation(okDeleteText, {nullptr, &a, &b, &flags});
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "");
  doc.UndoStep(true);
  ASSERT_TRUE(NotesLinked(doc));
  EXPECT_EQ(DumpWithFieldIndex(doc), before);
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "# moved");
}

// A note reference in a header or footer (a file from elsewhere can hold one)
// brings no note onto the pages: laid out with every page, a note longer than
// a page came back on each new page and the layout never ended.
TEST_F(NotesTest, ANoteCalledFromAHeaderOrFooterIsNotBroughtInWithEveryPage) {
  std::string note;
  for (int i = 0; i < 80; ++i) note += "Note line " + std::to_string(i) + ".\\par ";
  for (const char* area : {"footer", "header"}) {
    SCOPED_TRACE(area);
    TDoc doc(true);
    LoadRtfBody(doc, std::string("{\\") + area + " \\pard Area{\\super\\chftn}{\\footnote \\pard\\plain{\\super\\chftn} " +
                     note + "End.}\\par}\\pard Body\\par");
    ASSERT_EQ(doc.StoryParCounts[StoryFootnotes], 81);
    doc.SetViewMode(vmPrintLayout);
    PaginateRange(doc, 0, 20);
    EXPECT_TRUE(doc.Flag(mfLayoutComplete));
    EXPECT_EQ(doc.Pages->Count, 1);
  }
}

