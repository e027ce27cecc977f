// The typing workers (text input, replaced ranges, deletion before typing at
// several places): each run undone and redone gives the dumps from before
// and after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EditTestSupport.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/EditingServices.h"
#include "operations/FieldMarks.h"
#include "operations/ListOperations.h"
#include "operations/Formatting.h"
#include "operations/Paste.h"
#include "operations/Deletion.h"
#include "operations/SmartSpacing.h"
#include "operations/Typing.h"
#include "core/text/FontManager.h"
#include "platform/keyboard/Keyboard.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;

namespace {

bool overtypeOn = false;

class TypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    overtypeOn = false;
    EditingServices().Overtype = [] { return overtypeOn; };
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    EditingServices() = TEditingServices{};
  }
};

void placeCaret(TDoc& doc, std::int32_t par, std::int32_t offset) {
  MoveCaretTo(doc, par, offset, PlaceCaretCollapse, 0);
}

void type(TDoc& doc, const std::string& text) {
  TMemory m;
  m.AppendString(text);
  std::uint16_t flags = 0;
  doc.PerformOperation(okInputText, {&m, &flags});
}

// A paragraph's text as UTF-16, without its mark.
std::u16string parText(TDoc& doc, std::int32_t par) {
  std::u16string text;
  GetFragmentText(doc, TFragment{TTextPos{par, 0, 0, 0}, TTextPos{par, doc.GetPar(par)->GetLength() - 1, 0, 0}}, 0,
                  text);
  return text;
}

void replace(TDoc& doc, TTextPos start, TTextPos end, const std::string& text) {
  TMemory m;
  m.AppendString(text);
  std::uint16_t flags = 0;
  doc.PerformOperation(okReplaceRange, {&start, &end, &m, &flags});
}

}  // namespace

TEST_F(TypingTest, OvertypeReplacesTheNextCharacterButNotTheMark) {
  struct TCase {
    std::int32_t Offset;
    bool Overtype;
    bool Pasting;
    const char* Expected;
  };
  const TCase cases[] = {
      {1, true, false, "aXc"},   // replaces the character after the caret
      {3, true, false, "abcX"},  // at the mark: inserted
      {1, false, false, "aXbc"},
      {1, true, true, "aXbc"},   // never while pasting
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {"abc"});
    placeCaret(doc, 0, c.Offset);
    overtypeOn = c.Overtype;
    if (c.Pasting) doc.PushFlag(mfPastingClipHistory);
    ExpectReversible(doc, [&] { type(doc, "X"); });
    if (c.Pasting) doc.PopFlag();
    EXPECT_EQ(Text(doc, 0), c.Expected);
  }
}

// Overtype hands the text's flags to its deletion: with smart cut and paste
// the replaced character goes as a deletion of it with smart spacing would
// take it, for typed text and for a symbol entered by its code.
TEST_F(TypingTest, OvertypeDeletesWithTheTextFlags) {
  InstallSmartSpacing();
  const std::uint16_t smart = ifSmartSpacing;
  for (const bool symbol : {false, true}) {
    for (const std::int32_t offset : {0, 1, 2}) {
      auto input = [&](TDoc& doc) {
        TMemory m;
        m.AppendString("X");
        std::uint16_t flags = smart;
        std::int32_t pars = 0;
        if (!symbol) return doc.PerformOperation(okInputText, {&m, &flags});
        doc.PushFlag(mfSymbolByCode);
        doc.PerformOperation(okInputContent, {&m, &pars, &flags});
        doc.PopFlag();
      };
      // The same edit as an insertion and then a deletion of the next character.
      TDoc plain(false);
      Fill(plain, {"a b"});
      placeCaret(plain, 0, offset);
      overtypeOn = false;
      input(plain);
      TTextPos s = plain.Caret, e = plain.Caret;
      ++e.Offset;
      std::uint16_t deletion = dfSmartSpacing;
      plain.PerformOperation(okDeleteText, {nullptr, &s, &e, &deletion});
      TDoc doc(false);
      Fill(doc, {"a b"});
      placeCaret(doc, 0, offset);
      overtypeOn = true;
      ExpectReversible(doc, [&] { input(doc); });
      EXPECT_EQ(Text(doc, 0), Text(plain, 0)) << (symbol ? "symbol at " : "typed at ") << offset;
    }
  }
  EditingServices().AdjustSpacesAt = nullptr;
}

TEST_F(TypingTest, EnterAtTheEndOfAHeadingStartsItsNextStyle) {
  TDoc doc(false);
  LoadRtfBody(doc, "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\snext0 heading 1;}}\\pard\\s1 Title\\par");
  ASSERT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, 1);
  placeCaret(doc, 0, 5);
  ExpectReversible(doc, [&] { type(doc, "\r"); });
  ASSERT_EQ(doc.GetParCount(), 2);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, 1);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, 0);
}

// Enter in an empty item of a bulleted or numbered list ends the list: the
// emptied item and the new paragraph both leave it and take the indents of
// the plain paragraph before the list.
TEST_F(TypingTest, EnterInAnEmptyListItemEndsTheList) {
  RegisterListWorkers();
  struct TCase {
    const char* Name;
    const char* Level;
  };
  const TCase cases[] = {
      {"bulleted", "\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"},
      {"numbered", "\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    LoadRtfBody(doc, std::string("{\\*\\listtable{\\list\\listid1{\\listlevel") + c.Level +
                     "\\fi-360\\li720}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                     "\\pard\\li100 Plain\\par\\pard\\ls1\\fi-360\\li720 One\\par\\pard\\ls1\\fi-360\\li720\\par");
    ASSERT_NE(doc.GetPar(2)->ParFormat().List, 0) << c.Name;
    placeCaret(doc, 2, 0);
    ExpectReversible(doc, [&] { type(doc, "\r"); });
    ASSERT_EQ(doc.GetParCount(), 4) << c.Name;
    EXPECT_NE(doc.GetPar(1)->ParFormat().List, 0) << c.Name << ": the item with text stays in the list";
    for (const std::int32_t par : {2, 3}) {
      EXPECT_EQ(doc.GetPar(par)->ParFormat().List, 0) << c.Name << " " << par;
      EXPECT_EQ(doc.GetPar(par)->ParFormat().LeftIndent, 100) << c.Name << " " << par;
      EXPECT_EQ(doc.GetPar(par)->ParFormat().FirstIndent, 0) << c.Name << " " << par;
    }
    EXPECT_TRUE(doc.Selection->IsEmpty()) << c.Name;
    EXPECT_EQ(doc.Caret.Par, 3) << c.Name;
    // Typing goes on in a plain paragraph.
    type(doc, "x");
    EXPECT_EQ(Text(doc, 3), "x") << c.Name;
    EXPECT_EQ(doc.GetPar(3)->ParFormat().List, 0) << c.Name;
  }
}

TEST_F(TypingTest, AReplacedRangeTakesTheFormatOfTheTextItReplaces) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard plain {\\b bold} tail\\par");
  ExpectReversible(doc, [&] { replace(doc, TTextPos{0, 6, 0, 0}, TTextPos{0, 10, 0, 0}, "NEW"); });
  EXPECT_EQ(Text(doc, 0), "plain NEW tail");
  TCharFormat f, tail;
  doc.GetRawCharFormatAt(0, 7, f);
  doc.GetRawCharFormatAt(0, 11, tail);
  EXPECT_NE(f.Bold, 0);
  EXPECT_EQ(tail.Bold, 0);
  EXPECT_EQ(doc.Caret.Offset, 9);
}

TEST_F(TypingTest, FindAndReplaceKeepsTheFormatsOfTheReplacedParagraphs) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard\\qc one\\par\\pard\\qr two\\par\\pard three\\par");
  doc.PushFlag(mfFindReplacing);
  ExpectReversible(doc, [&] { replace(doc, TTextPos{0, 1, 0, 0}, TTextPos{1, 1, 0, 0}, "A\rB"); });
  doc.PopFlag();
  ASSERT_EQ(Text(doc, 0), "oA");
  ASSERT_EQ(Text(doc, 1), "Bwo");
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);  // centred, as before
  EXPECT_EQ(doc.GetPar(1)->ParFormat().Alignment, 2);  // right, as before
}

TEST_F(TypingTest, ReplacingExactlyAHyperlinksTextDeactivatesTheLink) {
  static bool deactivated;
  deactivated = false;
  EditingServices().DeactivateHyperlink = [](TDoc&, const TTextPos&, const TTextPos&) { deactivated = true; };
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard see {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}} here\\par");
  doc.UpdateFieldIndex();
  TField* link = nullptr;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (doc.Fields->Get<TField>(i)->FieldType == 88) link = doc.Fields->Get<TField>(i);
  ASSERT_NE(link, nullptr);
  replace(doc, link->Range.StartPos, link->Range.EndPos, "text");
  EXPECT_TRUE(deactivated);
}

TEST_F(TypingTest, TypingOverSeveralRangesDeletesThemAndMarksEachPlace) {
  TDoc doc(false);
  Fill(doc, {"one two three four"});
  doc.Selection->Clear();
  doc.Selection->SetCount(2);
  *doc.Selection->GetItem(0) = TFragment{{0, 4, 0, 0}, {0, 7, 0, 0}};
  *doc.Selection->GetItem(1) = TFragment{{0, 14, 0, 0}, {0, 18, 0, 0}};
  ExpectReversible(doc, [&] { doc.PerformOperation(okDeleteForTyping, {}); });
  EXPECT_EQ(Text(doc, 0), "one  three ");
  std::vector<std::int32_t> marks;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    auto* f = doc.Fields->Get<TField>(i);
    TTextPos start, end;
    if (f->Kind == FieldKindBookmark && f->Instruction[0] == MultiTypingMarkPrefix &&
        FindFieldMarks(doc, doc.Refs.IdOf(f), start, end))
      marks.push_back(start.Offset);
  }
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, (std::vector<std::int32_t>{4, 11}));
  EXPECT_EQ(doc.Caret.Offset, 4);
}

TEST_F(TypingTest, APendingFormatReachesTheTypedText) {
  TDoc doc(false);
  Fill(doc, {"one two"});
  placeCaret(doc, 0, 7);
  TCharFormat f = UnsetCharFormat;
  f.Bold = 1;
  std::uint8_t flags = 0;
  doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &f, &flags});
  type(doc, "x");
  type(doc, "y");
  EXPECT_EQ(Text(doc, 0), "one twoxy");
  TCharFormat at;
  doc.GetRawCharFormatAt(0, 7, at);
  EXPECT_EQ(at.Bold, 1);
  doc.GetRawCharFormatAt(0, 8, at);
  EXPECT_EQ(at.Bold, 1);
  doc.GetRawCharFormatAt(0, 6, at);
  EXPECT_EQ(at.Bold, 0);
}

// Marking a place for fast navigation: a hidden bookmark around each selected
// range in a fresh slot list; marking the slot again replaces its list.
TEST_F(TypingTest, FastNavigationMarksReplaceTheSlotsList) {
  static TDoc* slotDoc;
  static std::vector<TField*> slot3;
  slotDoc = nullptr;
  slot3.clear();
  EditingServices().ResetFastNavSlot = [](std::int32_t slot, TDoc& d) {
    ASSERT_EQ(slot, 3);
    slotDoc = &d;
    slot3.clear();
  };
  EditingServices().AddFastNavMarker = [](std::int32_t, TField* marker) { slot3.push_back(marker); };
  TDoc doc(false);
  Fill(doc, {"one two three"});
  doc.Selection->Clear();
  doc.Selection->SetCount(2);
  *doc.Selection->GetItem(0) = TFragment{{0, 0, 0, 0}, {0, 3, 0, 0}};
  *doc.Selection->GetItem(1) = TFragment{{0, 8, 0, 0}, {0, 13, 0, 0}};
  std::int32_t slot = 3;
  ExpectReversible(doc, [&] { doc.PerformOperation(okFastNavigation, {&slot}); });
  ASSERT_EQ(slot3.size(), 2u);
  EXPECT_EQ(slotDoc, &doc);
  EXPECT_EQ(slot3[0]->Instruction, u"__fastnav1");
  EXPECT_EQ(slot3[1]->Instruction, u"__fastnav2");
  EXPECT_EQ(slot3[1]->NoteFlags, 10);
  TTextPos start, end;
  ASSERT_TRUE(FindFieldMarks(doc, doc.Refs.IdOf(slot3[1]), start, end));
  EXPECT_EQ(start.Offset, 8);
  EXPECT_EQ(end.Offset, 13);
  // Again, at the caret: one empty marker with the next free name.
  doc.Selection->Clear();
  doc.Caret = TTextPos{0, 4, 0, 0};
  doc.PerformOperation(okFastNavigation, {&slot});
  ASSERT_EQ(slot3.size(), 1u);
  EXPECT_EQ(slot3[0]->Instruction, u"__fastnav3");
  EXPECT_EQ(Text(doc, 0), "one two three");
}

// The keyboard layout chooses the language of typed text: a Russian layout
// over English text gives Russian in a Cyrillic font of the same face, the
// US layout keeps the text's language.
TEST_F(TypingTest, TheKeyboardLayoutChoosesTheLanguageOfTypedText) {
  struct TCase {
    const char* Name;
    std::uintptr_t Layout;
    std::int32_t Language;
    std::int32_t Charset;  // -1: the text's own font
  };
  const TCase cases[] = {
      {"US layout", 0x04090409, 1033, -1},
      {"Russian layout", 0x04190419, 1049, 204},
  };
  SetKeyboardLayouts("us,ru");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const HKL previous = ActivateKeyboardLayout(reinterpret_cast<HKL>(c.Layout), 0);
    ASSERT_NE(previous, nullptr);
    TDoc doc(false);
    LoadRtfBody(doc, "\\pard\\lang1033 some text\\par");
    placeCaret(doc, 0, 4);
    TCharFormat before;
    doc.GetRawCharFormatAt(0, 3, before);
    type(doc, "x");
    ActivateKeyboardLayout(previous, 0);
    TCharFormat typed;
    doc.GetRawCharFormatAt(0, 4, typed);
    EXPECT_EQ(typed.Language & 0xFFFF, c.Language);
    if (c.Charset < 0) {
      EXPECT_EQ(typed.Font, before.Font);
    } else {
      const TRegFont* font = GetFontManager()->GetFont(typed.Font);
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->Charset, c.Charset);
      EXPECT_EQ(font->FaceId, GetFontManager()->GetFont(before.Font)->FaceId);
    }
  }
  SetKeyboardLayouts("");  // back to the system's layouts
}

// Typing over a range that holds a note reference deletes the note's text
// too; the new text still takes the format of the text it replaces, not
// that of the deleted note text.
TEST_F(TypingTest, TypingOverANoteReferenceKeepsTheFormatOfTheReplacedText) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard\\fs24 ab{\\super\\chftn{\\footnote\\pard\\fs16{\\super\\chftn} The note.}}cd\\par");
  ASSERT_GT(doc.StoryParCounts[StoryFootnotes], 0);
  TCharFormat replaced;
  doc.GetRawCharFormatAt(0, 1, replaced);
  ExpectReversible(doc, [&] { replace(doc, TTextPos{0, 1, 0, 0}, TTextPos{0, 4, 0, 0}, "X"); });
  ASSERT_EQ(Text(doc, 0), "aXd");
  EXPECT_EQ(doc.StoryParCounts[StoryFootnotes], 0);
  TCharFormat typed;
  doc.GetRawCharFormatAt(0, 1, typed);
  EXPECT_EQ(typed.Script, replaced.Script);
  EXPECT_EQ(typed.Size, replaced.Size);
}

// Typing over whole cells empties them and leaves a marker in each cell, so
// that the typed text goes into every one of them.
TEST_F(TypingTest, TypingOverWholeCellsMarksEachCell) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard Before\\par" + testsupport::RtfTableRows({{"A1", "B1"}, {"A2", ""}}, 3000) + "\\pard After\\par");
  std::vector<std::int32_t> cells;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
    if (IsParInTable(doc, p) && !IsRowEndPar(doc, p)) cells.push_back(p);
  ASSERT_EQ(cells.size(), 4u);
  // Both rows, from the first cell's start to the end of the last (empty) cell.
  doc.Selection->SetFragment(cells[0], 0, cells[3], doc.GetPar(cells[3])->GetLength());
  ASSERT_TRUE(IsWholeCellsFragment(doc, *doc.Selection));
  ExpectReversible(doc, [&] { doc.PerformOperation(okDeleteForTyping, {}); });
  std::vector<std::int32_t> marked;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    auto* f = doc.Fields->Get<TField>(i);
    TTextPos start, end;
    if (f->Kind == FieldKindBookmark && f->Instruction[0] == MultiTypingMarkPrefix &&
        FindFieldMarks(doc, doc.Refs.IdOf(f), start, end)) {
      EXPECT_EQ(start.Offset, 0);
      marked.push_back(start.Par);
    }
  }
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, cells);
  for (std::int32_t p : cells) EXPECT_EQ(Text(doc, p), "");
  EXPECT_EQ(Text(doc, 0), "Before");
}

// Typing over one whole cell selected with its mark replaces everything in
// the cell, whatever its paragraphs; the cell mark stays.
TEST_F(TypingTest, TypingOverOneCellReplacesAllItsText) {
  struct TCase {
    const char* Name;
    const char* Cell;
    std::int32_t Pars;
  };
  const TCase cases[] = {
      {"one paragraph", "abc", 1},
      {"two paragraphs", "abc\\par\\pard\\intbl def", 2},
      {"an empty last paragraph", "abc\\par\\pard\\intbl ", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    LoadRtfBody(doc, "\\pard Before\\par" + testsupport::RtfTableRows({{c.Cell, "B1"}}, 3000) + "\\pard After\\par");
    const std::int32_t last = c.Pars;
    ASSERT_TRUE(IsCellEndPar(doc, last));
    doc.Selection->SetFragment(1, 0, last, doc.GetPar(last)->GetLength());
    const std::int32_t pars = doc.GetParCount();
    ExpectReversible(doc, [&] { type(doc, "X"); });
    EXPECT_EQ(doc.GetParCount(), pars - (c.Pars - 1));
    EXPECT_EQ(Text(doc, 1), "X");
    EXPECT_TRUE(IsCellEndPar(doc, 1));
    EXPECT_EQ(Text(doc, 2), "B1");
  }
}

// The caret's language: the current format's; for a selection of mixed
// languages, that of its first character (not the one before it).
TEST_F(TypingTest, TheCaretLanguage) {
  struct TCase {
    const char* Name;
    TTextPos Start, End;  // End equal to Start: the caret there
    std::int32_t Language;
  };
  // "Guten day Tag" (German, English, German), an empty French paragraph, a
  // table cell in Italian and an English paragraph.
  const TCase cases[] = {
      {"caret in German", {0, 2, 0, 0}, {0, 2, 0, 0}, 1031},
      {"caret in English", {0, 8, 0, 0}, {0, 8, 0, 0}, 1033},
      {"selection in English", {0, 6, 0, 0}, {0, 9, 0, 0}, 1033},
      {"mixed selection from German", {0, 1, 0, 0}, {0, 8, 0, 0}, 1031},
      {"mixed selection from English", {0, 6, 0, 0}, {0, 12, 0, 0}, 1033},
      {"empty paragraph", {1, 0, 0, 0}, {1, 0, 0, 0}, 1036},
      {"caret in a cell", {2, 2, 0, 0}, {2, 2, 0, 0}, 1040},
      {"mixed selection from a cell", {2, 0, 0, 0}, {4, 2, 0, 0}, 1040},
  };
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard\\lang1031 Guten {\\lang1033 day} Tag\\par"
          "\\pard\\lang1036\\par" + testsupport::RtfTableRows({{"\\lang1040 Ciao"}}, 3000) +
              "\\pard\\lang1033 End\\par");
  ASSERT_EQ(Text(doc, 0), "Guten day Tag");
  ASSERT_EQ(Text(doc, 1), "");
  ASSERT_TRUE(IsParInTable(doc, 2));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (CompareTextPos(c.Start, c.End) == 0) {
      placeCaret(doc, c.Start.Par, c.Start.Offset);
    } else {
      SetSelection(doc, c.Start.Par, c.Start.Offset, c.End.Par, c.End.Offset, 0);
    }
    UpdateCurrentFormat(doc);
    EXPECT_EQ(GetCaretLanguage(doc), c.Language);
  }
}

// In overtype mode a typed character replaces one character, whether the
// typed or the replaced one is a surrogate pair.
TEST_F(TypingTest, OvertypeReplacesOneCharacterWithSurrogatePairs) {
  struct TCase {
    const char16_t* Text;
    const char16_t* Typed;
    const char16_t* Expected;
  };
  const TCase cases[] = {
      {u"abc", u"\U0001F600", u"a\U0001F600c"},
      {u"a\U0001F600c", u"X", u"aXc"},
      {u"a\U0001F600c", u"\U0001F601", u"a\U0001F601c"},
      {u"a\U0001F600", u"X", u"aX"},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {"x"});
    placeCaret(doc, 0, 0);
    TypeUtf16(doc, c.Text);
    doc.ClearUndoHistory();
    placeCaret(doc, 0, 1);
    overtypeOn = true;
    ExpectReversible(doc, [&] { TypeUtf16(doc, c.Typed); });
    EXPECT_EQ(parText(doc, 0), std::u16string(c.Expected) + u"x");
  }
}

// The field index follows typed text lazily; the dump reads it as a lookup
// would, so a field after the typed text shows where the text now holds it.
TEST_F(TypingTest, TheDumpShowsAFieldWhereTypingMovedIt) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard one {\\*\\bkmkstart mark}two{\\*\\bkmkend mark} three\\par");
  ASSERT_NE(DumpDocument(doc, ddEditState).find("field range=0:4-0:7 kind=1"), std::string::npos);
  placeCaret(doc, 0, 0);
  type(doc, "xy");
  const std::string dump = DumpDocument(doc, ddEditState);
  EXPECT_NE(dump.find("field range=0:6-0:9 kind=1"), std::string::npos) << dump;
}

// Replacing text that starts at the place marked for typing deletes the only
// other fields, two notes whose texts stand in the other order (the later
// note was pasted): the note text deleted first is followed by the other's,
// so the index is read while the marker is lifted. The marker comes back on
// its own, and the index, rebuilt with no other field listed, still finds it.
TEST_F(TypingTest, AMarkerPutBackByAReplacementStaysListed) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard one two\\par\\pard a{\\super\\chftn{\\footnote\\pard{\\super\\chftn} First.}}bc\\par"
               "\\pard three\\par");
  placeCaret(doc, 1, 2);
  TPasteData data;
  data.Kind = pkRtf;
  data.Data.AppendString("{\\rtf1\\ansi x{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Pasted.}}y}");
  doc.PerformOperation(okPaste, {&data});
  doc.Selection->Clear();
  doc.Selection->SetFragment(0, 4, 0, 7);
  doc.PerformOperation(okDeleteForTyping, {});
  ASSERT_NE(DumpDocument(doc, ddEditState).find("field range=0:4-0:4 kind=1"), std::string::npos);
  ExpectReversible(doc, [&] { replace(doc, TTextPos{0, 4, 0, 0}, TTextPos{2, 0, 0, 0}, "x"); });
  const std::string dump = DumpDocument(doc, ddEditState);
  EXPECT_NE(dump.find("field range=0:4-0:4 kind=1"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("kind=3"), std::string::npos) << dump;
}

namespace {

// Enter inside "bo|ld" ("bo" bold): the break takes the typing format, so
// the first paragraph's mark is bold and typing at the new paragraph's start
// goes on in bold, while "ld" stays plain. Where the typing format is plain
// (after "ld"), an Enter carries no bold into the paragraphs it starts.
TEST_F(TypingTest, EnterInsideABoldWordCarriesTheTypingFormatOnlyOverItsOwnBreak) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard {\\b bo}ld\\par\\pard next\\par");
  auto bold = [&](std::int32_t Par, std::int32_t Offset) {
    TCharFormat f;
    doc.GetRawCharFormatAt(Par, Offset, f);
    return f.Bold == 1;
  };
  placeCaret(doc, 0, 2);
  type(doc, "\r");
  ASSERT_EQ(Text(doc, 0), "bo");
  ASSERT_EQ(Text(doc, 1), "ld");
  EXPECT_TRUE(bold(0, 1));
  EXPECT_TRUE(bold(0, 2)) << "the mark of the split paragraph";
  EXPECT_FALSE(bold(1, 0));
  EXPECT_FALSE(bold(1, 1));
  ExpectReversible(doc, [&] { type(doc, "x"); });
  ASSERT_EQ(Text(doc, 1), "xld");
  EXPECT_TRUE(bold(1, 0)) << "typing at the new paragraph's start goes on in bold";
  EXPECT_FALSE(bold(1, 1));
  placeCaret(doc, 1, 3);
  ExpectReversible(doc, [&] { type(doc, "\r"); });
  ExpectReversible(doc, [&] { type(doc, "\r"); });
  ExpectReversible(doc, [&] { type(doc, "z"); });
  ASSERT_EQ(Text(doc, 3), "z");
  for (std::int32_t p = 1; p <= 4; ++p)
    EXPECT_FALSE(bold(p, doc.GetPar(p)->GetLength() - 1)) << "mark of paragraph " << p;
  EXPECT_FALSE(bold(3, 0));
  ASSERT_EQ(Text(doc, 4), "next");
  EXPECT_FALSE(bold(4, 0));
}

}  // namespace
