// The field routines of the dispatcher: the fields at the selection, the
// index-entry list and the index builder.
#include <gtest/gtest.h>

#include <string>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "operations/AlphaIndex.h"
#include "document/model/Section.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/ListNumbering.h"
#include "operations/StyleOperations.h"
#include "tests/document/FieldMarkupFixture.h"
#include "tests/operations/EditTestSupport.h"

using namespace edittest;

namespace {

// A main paragraph with a hyperlink, a page field inside a table of contents
// and two note references; the notes in their stories.
struct TNotesDoc : TMarkupDoc {
  // The main text reads "link toc 1 see2 and1": the link covers offsets 0 to 4, the table of
  // contents 5 to 10 with the page field at 9, the endnote reference is at 14 and the footnote
  // reference at 19. The tests address fields by these numbers, so a change to the markup moves
  // their carets and selections too. The notes become paragraphs 1 and 2.
  TNotesDoc() {
    Define('h', FieldKindCode, ftHyperlink, u"HYPERLINK \"http://example.org\"");
    Define('t', FieldKindCode, ftToc, u"TOC");
    Define('p', FieldKindCode, ftPage, u"PAGE");
    TField* r = Define('r', FieldKindNoteReference);
    TField* s = Define('s', FieldKindNoteReference);
    TField* f = Define('f', FieldKindNoteText);
    TField* e = Define('e', FieldKindNoteText);
    // This flag on the note text is the only thing set here that tells the endnote from the
    // footnote; both references are of the same kind.
    e->IsEndnote = 1;
    // Reference and note text point at each other, so a note can be found from a caret in the main
    // text as well as from one inside the note.
    r->NoteText = f;
    s->NoteText = e;
    f->Reference = r;
    e->Reference = s;
    AddMarked("[hlink]h [ttoc [p1]p]t see[s2]s and[r1]r");
    AddMarked("[fnote one]f", StoryFootnotes);
    AddMarked("[enote two]e", StoryEndnotes);
  }
  // Turns a field list into the letters the fields were defined with, in list order, so one string
  // comparison checks both content and order. A field whose letter is not in the string below adds
  // nothing to the result.
  std::string List(TFieldsAtSelection L) {
    std::string out;
    const TList* list = doc.FieldLists[L];
    for (std::int32_t i = 0; i < list->Count; ++i)
      for (char c : std::string("htprsfe"))
        if (list->GetItem(i) == Get(c)) out += c;
    return out;
  }
};

}  // namespace

// Calls the collector several times on one document, so each call also shows which lists the
// previous one left behind. The endnote is referenced before the footnote in the text, which is
// why "fe" further down can only come from the order of the stories and not from that of the
// references.
TEST(FieldWorkers, FieldsAtTheSelectionFillTheirLists) {
  TNotesDoc d;
  // A selection over the whole paragraph: links, notes by kind and in order,
  // and the fields of the code asked for.
  d.doc.Selection->SetFragment(0, 0, 0, 20);
  CollectFieldsAtSelection(d.doc, ftPage);
  EXPECT_EQ(d.List(faRequested), "p");
  EXPECT_EQ(d.List(faHyperlinks), "h");
  EXPECT_EQ(d.List(faFootnotes), "f");
  EXPECT_EQ(d.List(faEndnotes), "e");
  EXPECT_EQ(d.List(faNotes), "fe");  // the note stories in their order
  EXPECT_EQ(d.List(faTablesOfContents), "");  // the selection starts outside it
  EXPECT_TRUE(d.doc.Flag(mfFieldCachesValid));
  // Code 255 keeps valid caches, and the requested list with them.
  d.doc.Selection->SetFragment(0, 6, 0, 7);
  // The selection has moved off the link to offsets 6 to 7, yet the link is still listed, because
  // the lists of the first call count as valid.
  CollectFieldsAtSelection(d.doc, 255);
  EXPECT_EQ(d.List(faHyperlinks), "h");
  // With the flag dropped the same call looks at the new selection, which lies in the table of
  // contents and past the link. The page field at offset 9 is outside it too; "p" stays in the
  // requested list only because code 255 asks for no code and leaves that list alone.
  d.doc.SetFlag(mfFieldCachesValid, false);
  CollectFieldsAtSelection(d.doc, 255);
  EXPECT_EQ(d.List(faHyperlinks), "");
  EXPECT_EQ(d.List(faTablesOfContents), "t");
  EXPECT_EQ(d.List(faRequested), "p");
  // Without a selection: at the caret, or at a field that ends there.
  d.doc.Selection->Clear();
  d.doc.Caret = At(0, 2);
  // Asking for a real code collects afresh, although the test does not drop the cache flag first.
  // No page field is at offset 2, so the requested list is emptied.
  CollectFieldsAtSelection(d.doc, ftPage);
  EXPECT_EQ(d.List(faHyperlinks), "h");
  EXPECT_EQ(d.List(faRequested), "");
  // Offset 4 is just past the last letter of "link", the position where the hyperlink ends.
  d.doc.Caret = At(0, 4);
  CollectFieldsAtSelection(d.doc, ftPage);
  EXPECT_EQ(d.List(faHyperlinks), "h");
  d.doc.Caret = At(0, 14);  // on the endnote reference
  CollectFieldsAtSelection(d.doc, ftPage);
  EXPECT_EQ(d.List(faEndnotes), "e");
  EXPECT_EQ(d.List(faNotes), "e");
  d.doc.Caret = At(2, 1);  // inside the endnote itself
  CollectFieldsAtSelection(d.doc, ftPage);
  EXPECT_EQ(d.List(faEndnotes), "e");
}

TEST(FieldWorkers, IndexEntriesInDocumentOrderOrSorted) {
  TMarkupDoc d;
  d.Define('a', FieldKindCode, ftIndexEntry, u"XE \"pear\"");
  d.Define('b', FieldKindCode, ftIndexEntry, u"XE \"Apple\"");
  d.Define('c', FieldKindCode, ftIndexEntry, u"XE \"apple\"");
  d.Define('x', FieldKindCode, ftPage, u"PAGE");
  d.AddMarked("one[a]a two[b]b [x3]x");
  d.AddMarked("[c]c three");
  auto names = [&] {
    std::string out;
    for (std::int32_t i = 0; i < d.doc.IndexEntries->Count; ++i)
      for (char c : std::string("abcx"))
        if (d.doc.IndexEntries->GetItem(i) == d.Get(c)) out += c;
    return out;
  };
  UpdateIndexEntryList(d.doc);
  EXPECT_EQ(names(), "abc");
  EXPECT_TRUE(d.doc.Flag(mfIndexEntriesCurrent));
  // Switching the order does not make the list stale by itself: the next call leaves it in
  // document order, and only clearing mfIndexEntriesCurrent below gets it sorted.
  FieldOptions().IndexEntriesAlphabetical = [] { return true; };
  UpdateIndexEntryList(d.doc);
  EXPECT_EQ(names(), "abc");  // still current: not listed again
  d.doc.SetFlag(mfIndexEntriesCurrent, false);
  // Sorted, the entries are "apple" (c), "Apple" (b) and "pear" (a); the page field x is left out
  // in either order.
  UpdateIndexEntryList(d.doc);
  EXPECT_EQ(names(), "cba");  // letter case counts: lower case first
  // The options are shared by the whole program, so they go back to their defaults here or later
  // tests would get sorted lists.
  FieldOptions() = TFieldOptions{};
}

// Builds an index with a tab as separator, a tab leader and letter headings, then checks the text,
// the paragraph styles and the tab stop stored in the styles themselves.
TEST(FieldWorkers, IndexPageNumbersStandAtARightTabOfTheIndexStylesAndHeadingsTakeTheirStyle) {
  TMarkupDoc d;
  d.Define('a', FieldKindCode, ftIndexEntry, u"XE \"pear\"");
  d.Define('b', FieldKindCode, ftIndexEntry, u"XE \"apple:green\"");
  d.AddMarked("one[a]a two[b]b");
  d.AddMarked("end");
  d.Run([&] {
    // BuildIndex works from the list it is handed, so the list has to be filled first.
    UpdateIndexEntryList(d.doc);
    d.doc.Caret = At(1, 0);
    BuildIndex(d.doc, u"INDEX \\e \"\t\" \\y3 \\h \"A\"", *d.doc.IndexEntries);
  });
  std::vector<std::string> texts;
  std::vector<std::int32_t> styles;
  // Leaves out the first paragraph, which holds the entries, and the closing "end", so only the
  // paragraphs of the index are compared.
  for (std::int32_t i = 1; i < d.doc.GetParCount() - 1; ++i) {
    texts.push_back(Text(d.doc, i));
    const TStyle* style = d.doc.Styles->GetStyle(d.doc.GetPar(i)->ParFormat().StyleIndex);
    styles.push_back(style ? style->BuiltInId : -1);
  }
  // The colon in "apple:green" makes two levels. No entry names "apple" alone, so its line has no
  // page number and only "green" below it gets one.
  EXPECT_EQ(texts, (std::vector<std::string>{"A", "apple", "green\t1", "P", "pear\t1"}));
  EXPECT_EQ(styles, (std::vector<std::int32_t>{StyleIndexHeading, bsIndex1, bsIndex1 + 1, StyleIndexHeading, bsIndex1}));
  for (const std::int32_t id : {bsIndex1, bsIndex1 + 1}) {
    const TStyle* style = d.doc.Styles->GetStyle(d.doc.Styles->IndexOfBuiltIn(id));
    ASSERT_NE(style, nullptr);
    const TTabTable* tabs = GetTabManager()->GetTable(style->ParFormat.TabTable);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->Count(), 1);
    EXPECT_EQ(TabStopAlignment(tabs->GetStop(0)), taRight);
    EXPECT_EQ(TabStopLeader(tabs->GetStop(0)), 2);  // \y3: leader 3 - 1
  }
}

TEST(FieldWorkers, AnIndexIsBuiltInsideOneIndexFieldAndUndoneExactly) {
  TMarkupDoc d;
  d.Define('a', FieldKindCode, ftIndexEntry, u"XE \"pear\"");
  d.Define('b', FieldKindCode, ftIndexEntry, u"XE \"apple:green\"");
  // The \r switch names a bookmark that gives the page range. None called "Gone" is defined, so
  // the index shows an error text where the page number would be.
  d.Define('c', FieldKindCode, ftIndexEntry, u"XE \"Cats\" \\r \"Gone\"");
  d.AddMarked("one[a]a two[b]b[c]c");
  d.AddMarked("end");
  const std::string before = d.ShowAll();
  auto build = [&] {
    UpdateIndexEntryList(d.doc);
    // In the second build this same position is the first paragraph of the index already there,
    // which is how that index comes to be replaced instead of a second one being added.
    d.doc.Caret = At(1, 0);
    BuildIndex(d.doc, u"INDEX", *d.doc.IndexEntries);
  };
  TOperation* op = d.Run(build);
  auto texts = [&] {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < d.doc.GetParCount(); ++i) out.push_back(Text(d.doc, i));
    return out;
  };
  const std::vector<std::string> built = texts();
  // Without an \e switch a comma and a space separate entry and page. "Cats" stands between
  // "apple" and "pear", so its capital letter does not put it first.
  EXPECT_EQ(built, (std::vector<std::string>{"one two", "apple", "green, 1",
                                             "Cats, Error: invalid bookmark \"Gone\" in entry on page 1!",
                                             "pear, 1", "end"}));
  d.doc.UpdateFieldIndex();
  TField* index = d.doc.FindFieldAt(At(2, 0), nullptr, nullptr, ftIndex, FieldKindCode);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->Range.StartPos.Par, 1);
  EXPECT_EQ(index->Range.EndPos.Par, 5);  // the last index paragraph's mark inside
  // Each paragraph in the index style of its level.
  auto builtIn = [&](std::int32_t par) {
    const TStyle* style = d.doc.Styles->GetStyle(d.doc.GetPar(par)->ParFormat().StyleIndex);
    return style ? style->BuiltInId : -1;
  };
  EXPECT_EQ((std::vector<std::int32_t>{builtIn(1), builtIn(2), builtIn(3), builtIn(4)}),
            (std::vector<std::int32_t>{bsIndex1, bsIndex1 + 1, bsIndex1, bsIndex1}));
  TCharFormat error;
  // In "Cats, Error" offset 6 is the "E", so 7 is safely within the error text and not at its
  // edge.
  d.doc.GetRawCharFormatAt(3, 7, error);  // inside the error text
  EXPECT_EQ(error.Bold, 1);
  EXPECT_EQ(error.Color, 0x0000C0);
  // Building again at the same place replaces it.
  TOperation* again = d.Run(build);
  EXPECT_EQ(texts(), built);
  // The later build is undone first, since each operation can only be undone from the text it left
  // behind.
  again->Undo();
  op->Undo();
  EXPECT_EQ(d.ShowAll(), before);
  op->Redo();
  EXPECT_EQ(texts(), built);
}

// Goes through the dispatcher with a loaded document, so the workers must be registered before
// PerformOperation can build anything. A \c switch puts section breaks around the index, and the
// test follows which section each part of the text ends up in.
TEST(FieldWorkers, AnIndexInColumnsStandsInASectionOfItsOwn) {
  InstallListNumbering();
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  RegisterStyleWorkers();
  InstallFieldWorkers();
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\margl1000\\margr1000"
      "\\pard one{\\field{\\*\\fldinst XE \"pear\"}{\\fldrslt }} two{\\field{\\*\\fldinst XE \"apple\"}{\\fldrslt }}\\par"
      "\\pard after\\par}";
  TDoc doc(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  // Leaves the index as the only step in the history, so a single UndoStep must bring back the
  // loaded document.
  doc.ClearUndoHistory();
  ASSERT_EQ(doc.Sections->Count, 1);
  // The pointer is kept to show later that this very section object still holds the text after the
  // index, while the text before it gets a new section with the same columns and left margin.
  TSection* original = doc.Sections->Get<TSection>(0);
  // A copy, so the comparison below uses the values from before the operation.
  const TSectFormat format = original->SectFormat;
  const std::string before = DumpDocument(doc);
  // The start of "after", so the index comes between the two paragraphs.
  doc.Caret = TTextPos{1, 0, 0, 0};
  std::u16string instruction = u"INDEX \\c \"3\"";
  doc.PerformOperation(okIndex, {&instruction});
  const std::string after = DumpDocument(doc);
  // one / break / apple / pear / break / after
  ASSERT_EQ(doc.Sections->Count, 3);
  EXPECT_EQ(Text(doc, 2), "apple, 1");
  EXPECT_EQ(Text(doc, 3), "pear, 1");
  const TSection* first = doc.GetSectionOfPar(0);
  const TSection* index = doc.GetSectionOfPar(2);
  EXPECT_EQ(first->SectFormat.ColumnCount, format.ColumnCount);
  EXPECT_EQ(first->PageParams.LeftMargin, original->PageParams.LeftMargin);
  EXPECT_EQ(first->SectFormat.BreakKind, bkContinuous);
  EXPECT_EQ(index->SectFormat.ColumnCount, 3);
  EXPECT_EQ(index->SectFormat.BreakKind, bkContinuous);
  EXPECT_EQ(doc.GetSectionOfPar(doc.GetStoryLastPar(StoryMain)), original);  // the text after stays in its section
  doc.UpdateFieldIndex();
  TField* field = doc.FindFieldAt(TTextPos{2, 0, 0, 0}, nullptr, nullptr, ftIndex, FieldKindCode);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Range.StartPos.Par, 1);
  EXPECT_EQ(field->Range.EndPos.Par, 5);  // the closing break inside
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc), before);
  doc.RedoStep();
  EXPECT_EQ(DumpDocument(doc), after);
  // The worker table outlives the test; emptying it keeps these workers from acting in tests that
  // follow.
  for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
}

// The cell is 4000 wide with padding of 100 on the left and 200 on the right, and the index goes
// to the start of its text. The \c switch is given on purpose, to show that it has no effect here.
TEST(FieldWorkers, AnIndexInATableCellTakesItsTabFromTheCellAndNoColumns) {
  InstallListNumbering();
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  RegisterStyleWorkers();
  InstallFieldWorkers();
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
      "\\trowd\\trpaddl100\\trpaddr200\\trpaddfl3\\trpaddfr3\\cellx4000"
      "\\pard\\intbl one{\\field{\\*\\fldinst XE \"pear\"}{\\fldrslt }}\\cell\\row\\pard after\\par}";
  TDoc doc(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
  doc.Caret = TTextPos{0, 0, 0, 0};
  std::u16string instruction = u"INDEX \\e \"\t\" \\c \"2\"";
  doc.PerformOperation(okIndex, {&instruction});
  EXPECT_EQ(doc.Sections->Count, 1);  // no column sections in a table
  EXPECT_EQ(Text(doc, 0), "pear\t1");
  // The new paragraph has to belong to the cell like the one the caret was in.
  EXPECT_TRUE(doc.GetPar(0)->ParFormat().InTable);
  const TStyle* style = doc.Styles->GetStyle(doc.Styles->IndexOfBuiltIn(bsIndex1));
  ASSERT_NE(style, nullptr);
  const TTabTable* tabs = GetTabManager()->GetTable(style->ParFormat.TabTable);
  ASSERT_NE(tabs, nullptr);
  // The right tab stands at the inner width of the cell, 4000 - 100 - 200 = 3700, and not at the
  // width of the page's text.
  EXPECT_EQ(TabStopPosition(tabs->GetStop(0)), 4000 - 100 - 200);
  for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
}
