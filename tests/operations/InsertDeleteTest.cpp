// Insertion and deletion through the dispatcher: each change undone and
// redone gives the document's dump from before and after it.
#include <gtest/gtest.h>

#include <functional>

#include "DumpSupport.h"
#include "EditTestSupport.h"
#include "document/layout/Layout.h"
#include "document/model/ContentCursor.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/EditingServices.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/Deletion.h"
#include "core/text/FontManager.h"
#include "tests/support/TableHelpers.h"
#include <algorithm>

using namespace edittest;

namespace {

// Runs insertions and deletions on small documents through their numbered operation workers and
// checks the text, records, sections, fields and formats that result. A typical test builds a
// document from plain paragraphs or RTF, sets the caret or a range, and passes the edit to
// expectUndoRedoRestores, which runs it, undoes it and redoes it while comparing dumps. The checks
// that follow therefore see the redone document, not just the first result. Workers and service
// tables are global state, so they are registered before each test and cleared after it.
class InsertDelete : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    // Clears the worker slot of each kind from 0 to OperationKindCount - 1. Together with the two
    // reset service tables this keeps a later test in the same process from running with workers
    // or hooks it did not install itself.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    EditingServices() = TEditingServices{};
  }
};

// The body goes in as raw RTF, so callers do their own escaping. Font 0 is both the only table
// entry and the default, so text without a font command uses it too.
std::string rtfDoc(const std::string& body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n" + body + "\n}\n";
}

std::string dump(TDoc& doc) { return DumpWithFieldSet(doc); }

// Runs an operation; its undo and redo must give the dumps from before and after it.
void expectUndoRedoRestores(TDoc& doc, const std::function<void()>& run) {
  const std::string before = dump(doc);
  // The history index is the only sign of whether the operation recorded anything, so it has to be
  // read before the run.
  const std::int32_t history = doc.HistoryIndex;
  run();
  const std::string after = dump(doc);
  // An operation that recorded nothing must also have changed nothing. Going on to UndoStep here
  // would take back some earlier operation, or none, and the comparison would say nothing about
  // this one.
  if (doc.HistoryIndex == history) {
    EXPECT_EQ(after, before);
    return;
  }
  doc.UndoStep(true);
  EXPECT_EQ(dump(doc), before);
  // The document is left redone, so whatever the caller checks afterwards holds for the redo as
  // well as for the first run.
  doc.RedoStep();
  EXPECT_EQ(dump(doc), after);
}

// The text goes in at the caret, so tests that need a certain place call PlaceCaretAt first. Text
// with a zero byte in it must come as a std::string built with an explicit length, since a bare
// literal would end at the zero.
void typeText(TDoc& doc, const std::string& text, std::uint16_t flags = 0) {
  TMemory m;
  m.AppendString(text);
  doc.PerformOperation(okInputText, {&m, &flags});
}

// The first argument is the slot for a compound fragment; with null there, the start and end
// positions give the range. The end is exclusive: offsets 1 to 3 of "six" leave "s".
void deleteRange(TDoc& doc, TTextPos start, TTextPos end, std::uint16_t flags = 0) {
  doc.PerformOperation(okDeleteText, {nullptr, &start, &end, &flags});
}

// The rfind call with position 0 can match only at the start of the paragraph, so this is a prefix
// test. The first match wins, and -1 means none, which callers have to check before using the
// result as an index.
std::int32_t findPar(TDoc& doc, const std::string& prefix) {
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
    if (Text(doc, p).rfind(prefix, 0) == 0) return p;
  return -1;
}

// A negative value, the default, counts the records of this code whatever they hold. Text runs are
// skipped, so a character that happens to equal the code is not counted.
std::int32_t countRecords(TDoc& doc, std::int32_t par, std::uint8_t code, std::int32_t value = -1) {
  std::int32_t n = 0;
  for (TContentCursor k(doc.GetPar(par)->Content); !k.AtEnd(); k.Next())
    if (!k.AtText() && k.Code() == code && (value < 0 || k.Value() == value)) ++n;
  return n;
}

// Loaded, this gives the main text five paragraphs in this order: "Before", the cells "Alpha" and
// "Beta", the row end, which shows as empty text, and "After".
const std::string tableRtf =
    "\\pard\\f0\\fs24 Before\\par\n" + testsupport::RtfTableRows({{"Alpha", "Beta"}}, 3000) + "\\pard After\\par";

}  // namespace

TEST_F(InsertDelete, LineBreaksOfPlainText) {
  struct TCase {
    std::string Text;
    std::vector<std::string> Pars;
  };
  // The caret is still at the start of the "x" paragraph, so "x" ends up behind whatever is typed.
  // A carriage return and a line feed, in either order, make one paragraph break, while two
  // carriage returns make two with an empty paragraph between them.
  const TCase cases[] = {
      {"a\r\nb", {"a", "bx"}},
      {"a\n\rb", {"a", "bx"}},
      {"a\r\rb", {"a", "", "bx"}},
      {"a\tb\x0b", {"a\tb\x07x"}},  // tab and line break (kind 7 in the character text)
      {"a\x01\x02", {"ax"}},         // other control characters are dropped
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {"x"});
    expectUndoRedoRestores(doc, [&] { typeText(doc, c.Text); });
    std::vector<std::string> pars;
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p) pars.push_back(Text(doc, p));
    EXPECT_EQ(pars, c.Pars) << c.Text;
  }
}

// A control character that is dropped leaves as little to insert as an empty string, and neither
// may leave an entry in the history. The count is compared with zero, so Fill must not record an
// operation either.
TEST_F(InsertDelete, EmptyTextInsertsNothing) {
  TDoc doc(false);
  Fill(doc, {"x"});
  typeText(doc, std::string("\x01", 1));
  typeText(doc, "");
  EXPECT_EQ(doc.History->Count, 0);
}

TEST_F(InsertDelete, SectionBreakBytesOutsideATable) {
  TDoc doc(false);
  Fill(doc, {"one two"});
  PlaceCaretAt(doc, TTextPos{0, 3, 0, 0});
  const std::int32_t sections = doc.Sections->Count;
  // The explicit length of 3 carries the zero in the middle. The caret at offset 3 splits "one
  // two" into "one" and " two", and the last byte, 2, becomes the break kind of the section before
  // the break.
  expectUndoRedoRestores(doc, [&] { typeText(doc, std::string("\x0c\x00\x02", 3)); });
  ASSERT_EQ(doc.GetParCount(), 2);
  EXPECT_EQ(doc.Sections->Count, sections + 1);
  // The section is looked up by paragraph below, so the bounds are brought up to date first.
  doc.UpdateSectionBounds();
  EXPECT_EQ(doc.GetSectionOfPar(0)->SectFormat.BreakKind, 2);
  EXPECT_EQ(Text(doc, 1), " two");
}

// Where the bytes 12, 0, k make no section break, the 12 is a page break and
// the two bytes after it are dropped: a kind above 3, or a note, which has
// no sections of its own.
TEST_F(InsertDelete, SectionBreakBytesThatMakeNoSectionBreak) {
  struct TCase {
    const char* Name;
    const char* Body;
    std::int32_t Story;
    const char* Bytes;
  };
  const TCase cases[] = {
      {"kind above 3", "\\pard ab\\par", StoryMain, "\x0c\x00\x07"},
      {"in a footnote", "\\pard Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The note.}} more\\par",
       StoryFootnotes, "\x0c\x00\x02"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    LoadWholeRtf(doc, rtfDoc(c.Body));
    // Story paragraphs are addressed by their index in the whole document, so the footnote's first
    // paragraph can be used in a position like one of the main text. A negative index would mean
    // that the RTF gave no such story.
    const std::int32_t par = doc.GetStoryFirstPar(c.Story);
    ASSERT_GE(par, 0);
    PlaceCaretAt(doc, TTextPos{par, 1, 0, 0});
    const std::int32_t pars = doc.GetParCount(), sections = doc.Sections->Count;
    // Bytes is a plain pointer to data with a zero in it; without the length of 3 only the first
    // byte would be typed.
    expectUndoRedoRestores(doc, [&] { typeText(doc, std::string(c.Bytes, 3)); });
    EXPECT_EQ(doc.GetParCount(), pars);
    EXPECT_EQ(doc.Sections->Count, sections);
    EXPECT_EQ(countRecords(doc, par, ccSpecialChar, scPageBreak), 1);
  }
}

TEST_F(InsertDelete, BreaksInATableCellBecomeLineBreaks) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc(tableRtf));
  const std::int32_t alpha = findPar(doc, "Alpha");
  ASSERT_GE(alpha, 0);
  PlaceCaretAt(doc, TTextPos{alpha, 2, 0, 0});
  const std::int32_t pars = doc.GetParCount(), sections = doc.Sections->Count;
  // The four bytes hold two breaks: the section break sequence 12, 0, 2 and the single byte 15.
  // Inside a cell each gives one line break, so two records are expected and neither the paragraph
  // nor the section count may move.
  expectUndoRedoRestores(doc, [&] { typeText(doc, std::string("\x0c\x00\x02\x0f", 4)); });
  EXPECT_EQ(doc.GetParCount(), pars);
  EXPECT_EQ(doc.Sections->Count, sections);
  EXPECT_EQ(countRecords(doc, alpha, ccSpecialChar, scLineBreak), 2);
  EXPECT_EQ(countRecords(doc, alpha, ccSpecialChar, scPageBreak), 0);
}

TEST_F(InsertDelete, TextAfterAnInsertionKeepsItsFormat) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc("\\pard\\f0 plain {\\b bold} tail\\par"));
  PlaceCaretAt(doc, TTextPos{0, 8, 0, 0});  // inside "bold"
  TCharFormat tail;
  // Offset 12 is the "a" of "tail" in "plain bold tail". After the edit the same character is at
  // offset 5 of "Zld tail", where its format is read again.
  doc.GetRawCharFormatAt(0, 12, tail);
  expectUndoRedoRestores(doc, [&] { typeText(doc, "XY\rZ"); });
  ASSERT_EQ(doc.GetParCount(), 2);
  EXPECT_EQ(Text(doc, 1), "Zld tail");
  TCharFormat z, d, t;
  doc.GetRawCharFormatAt(1, 0, z);
  // Offset 2 is the "d" left over from "bold". With the typed "Z" at offset 0 it shows that both
  // the new text and the old text after it stay bold on the far side of the paragraph break.
  doc.GetRawCharFormatAt(1, 2, d);
  doc.GetRawCharFormatAt(1, 5, t);
  EXPECT_NE(z.Bold, 0) << dump(doc);
  EXPECT_NE(d.Bold, 0);
  EXPECT_EQ(t.Bold, tail.Bold);
}

TEST_F(InsertDelete, AWideCharacterNoCodePageHoldsIsStoredAsUtf16) {
  TDoc doc(false);
  Fill(doc, {"ab"});
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  TMemory m;
  // The worker takes UTF-16 as bytes, low byte first, so U+0F00 goes in as 00 0F. The
  // ifUnicodeText flag is what makes it read the bytes in pairs.
  for (char16_t c : std::u16string(u"\u0F00")) {  // a Tibetan syllable
    m.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
    m.AppendByte(static_cast<std::uint8_t>(c >> 8));
  }
  std::uint16_t flags = ifUnicodeText;
  expectUndoRedoRestores(doc, [&] { doc.PerformOperation(okInputText, {&m, &flags}); });
  EXPECT_EQ(countRecords(doc, 0, ccWideChar, 0x0F00), 1);
  // The text after it keeps the font it had.
  TCharFormat before, after;
  // Both formats are read after the edit: offset 0 is the "a", offset 1 the new wide character and
  // offset 2 the "b". Only the new character may have changed font.
  doc.GetRawCharFormatAt(0, 0, before);
  doc.GetRawCharFormatAt(0, 2, after);
  EXPECT_EQ(after.Font, before.Font);
}

TEST_F(InsertDelete, DeletionRules) {
  struct TCase {
    const char* Name;
    std::string Body;
    // The range by the paragraphs' first words and offsets (an offset of -1: after the mark).
    const char* StartPar;
    std::int32_t StartOffset;
    const char* EndPar;
    std::int32_t EndOffset;
    std::uint16_t Flags;
    std::vector<std::string> Expected;
  };
  // In the first case "one" is cut after "o" and "three" before "ree", which join as "oree". The
  // first paragraph is centred and the third is not, so the joined paragraph shows whose format it
  // kept.
  const TCase cases[] = {
      {"middle of 1 to middle of 3 joins them", "\\pard\\qc one\\par\\pard two\\par\\pard three\\par\\pard four\\par",
       "one", 1, "three", 2, 0, {"oree", "four"}},
      {"the last mark stays", "\\pard one\\par\\pard two\\par", "one", 0, "two", -1, 0, {""}},
      {"into a following table: nothing", std::string(tableRtf), "Before", 2, "Alpha", 2, 0,
       {"Before", "Alpha", "Beta", "", "After"}},
      {"the mark before a table stays", std::string(tableRtf), "Before", 2, "Before", -1, 0,
       {"Be", "Alpha", "Beta", "", "After"}},
      {"whole paragraphs down to the end with the Delete command", "\\pard one\\par\\pard two\\par\\pard three\\par",
       "two", 0, "three", -1, dfMayTakeFinalMark, {"one"}},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    LoadWholeRtf(doc, rtfDoc(c.Body));
    const std::int32_t s = findPar(doc, c.StartPar), e = findPar(doc, c.EndPar);
    ASSERT_TRUE(s >= 0 && e >= 0) << c.Name;
    const TTextPos start{s, c.StartOffset, 0, 0};
    // An offset of -1 becomes the paragraph's length, which counts the mark: for "two" it is 4,
    // one past the mark at offset 3.
    const TTextPos end{e, c.EndOffset < 0 ? doc.GetPar(e)->GetLength() : c.EndOffset, 0, 0};
    // Copied by value before the run, because the deletion may replace or remove the paragraph it
    // comes from.
    const TParFormat first = doc.GetPar(s)->ParFormat();
    expectUndoRedoRestores(doc, [&] { deleteRange(doc, start, end, c.Flags); });
    std::vector<std::string> pars;
    // Stops at the last paragraph of the main story so that paragraphs of other stories do not get
    // into the comparison.
    for (std::int32_t p = 0; p < doc.GetStoryLastPar(StoryMain) + 1; ++p) pars.push_back(Text(doc, p));
    // Row-end paragraphs show their mark only.
    EXPECT_EQ(pars, c.Expected) << c.Name;
    // The case is picked by the start of its name, so renaming it would silently drop the
    // alignment check.
    if (std::string(c.Name).rfind("middle", 0) == 0) {
      EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, first.Alignment);
    }
  }
}

TEST_F(InsertDelete, WholeCellsAreEmptiedAndTheTableStays) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc(tableRtf));
  const std::int32_t alpha = findPar(doc, "Alpha"), beta = findPar(doc, "Beta");
  const std::int32_t pars = doc.GetParCount();
  std::uint16_t flags = 0;
  // The range runs from the start of the first cell to just past the end mark of the second,
  // covering both cells whole but not the row end. The texts go, while the paragraph count and the
  // cell and row marks must stay.
  TTextPos start{alpha, 0, 0, 0}, end{beta, doc.GetPar(beta)->GetLength(), 0, 0};
  expectUndoRedoRestores(doc, [&] { doc.PerformOperation(okDeleteText, {nullptr, &start, &end, &flags}); });
  EXPECT_EQ(doc.GetParCount(), pars);
  EXPECT_EQ(Text(doc, alpha), "");
  EXPECT_EQ(Text(doc, beta), "");
  EXPECT_TRUE(IsCellEndPar(doc, alpha));
  EXPECT_TRUE(IsRowEndPar(doc, beta + 1));
}

TEST_F(InsertDelete, SeveralFragmentsGoLastFirstAndTheCaretEndsAtTheFirst) {
  TDoc doc(false);
  Fill(doc, {"one two three", "four five"});
  TCompoundFragment* f = AllocCompoundFragment();
  f->Clear();
  // The count is set before the items are filled in through GetItem. They are listed from the end
  // of the text backwards: item 0 takes "four " from paragraph 1 and item 1 takes "two " from
  // paragraph 0. In that order no deletion shifts the offsets of one still to come.
  f->SetCount(2);
  *f->GetItem(0) = TFragment{{1, 0, 0, 0}, {1, 5, 0, 0}};
  *f->GetItem(1) = TFragment{{0, 4, 0, 0}, {0, 8, 0, 0}};
  std::uint16_t flags = 0;
  expectUndoRedoRestores(doc, [&] { doc.PerformOperation(okDeleteText, {f, nullptr, nullptr, &flags}); });
  // Released only after the undo and redo have run, so the fragment stays valid for the whole
  // check.
  ReleaseCompoundFragment(f);
  EXPECT_EQ(Text(doc, 0), "one three");
  EXPECT_EQ(Text(doc, 1), "five");
  // The caret goes to the start of the range that comes first in the text, (0, 4), although that
  // range is the last in the list.
  EXPECT_EQ(doc.Caret.Par, 0);
  EXPECT_EQ(doc.Caret.Offset, 4);
}

TEST_F(InsertDelete, DeletingAFootnoteReferenceDeletesItsText) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc("\\pard Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The note.}} more\\par"));
  ASSERT_GT(doc.StoryParCounts[StoryFootnotes], 0);
  // The range starts inside "Text" and ends inside " more", so the reference lies within it rather
  // than at an edge. The footnote story must then have no paragraphs left.
  expectUndoRedoRestores(doc, [&] { deleteRange(doc, TTextPos{0, 2, 0, 0}, TTextPos{0, 7, 0, 0}); });
  EXPECT_EQ(doc.StoryParCounts[StoryFootnotes], 0);
}

TEST_F(InsertDelete, DeletingASectionBreakGivesItsHeadersToTheNextSection) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc("\\pard one{\\header\\pard Head\\par}\\par\\sect\\sectd\\pard two\\par"));
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 2);
  TSection* first = doc.GetSectionOfPar(0);
  TField* header = nullptr;
  for (TField* f : first->HeadersFooters)
    if (f) header = f;
  ASSERT_NE(header, nullptr);
  // This section and the header are compared by pointer after an undo and a redo, so the test
  // depends on both steps keeping the same objects rather than building equal ones.
  TSection* second = doc.GetSectionOfPar(doc.GetStoryLastPar(StoryMain));
  // Read before the deletion, since the section may be gone afterwards.
  const std::int32_t breakPar = first->LastPar;
  expectUndoRedoRestores(doc, [&] {
    // The range covers a single position: from the last mark of the section's last paragraph to
    // the start of the next paragraph. That is just the break, so no text is deleted with it.
    deleteRange(doc, TTextPos{breakPar, doc.GetPar(breakPar)->GetLength() - 1, 0, 0},
                TTextPos{breakPar + 1, 0, 0, 0});
  });
  doc.UpdateSectionBounds();
  EXPECT_EQ(doc.Sections->Count, 1);
  bool moved = false;
  for (TField* f : second->HeadersFooters) moved = moved || f == header;
  EXPECT_TRUE(moved);
}

// Sections may share one header story (other formats' readers link it from
// each section that shows it): the section that goes takes no text with it
// that a remaining section still shows.
TEST_F(InsertDelete, DeletingASectionBreakKeepsAHeaderTheNextSectionShares) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc("\\pard one{\\header\\pard Head\\par}\\par\\sect\\sectd\\pard two\\par"));
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 2);
  TSection* first = doc.GetSectionOfPar(0);
  TSection* second = doc.GetSectionOfPar(doc.GetStoryLastPar(StoryMain));
  TField* header = first->HeadersFooters[hfOddHeader];
  ASSERT_NE(header, nullptr);
  // The RTF gives the header to the first section only, so the sharing is set up by hand, with
  // both sections holding the same field.
  second->HeadersFooters[hfOddHeader] = header;
  const std::int32_t breakPar = first->LastPar;
  expectUndoRedoRestores(doc, [&] {
    deleteRange(doc, TTextPos{breakPar, doc.GetPar(breakPar)->GetLength() - 1, 0, 0},
                TTextPos{breakPar + 1, 0, 0, 0});
  });
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 1);
  EXPECT_EQ(second->HeadersFooters[hfOddHeader], header);
  // The pointer alone would not show that the story's text survived, so the paragraph the field's
  // range points to is read too.
  EXPECT_EQ(Text(doc, header->Range.StartPos.Par), "Head");
}

TEST_F(InsertDelete, TheDeleteCommandOverTheWholeTextLeavesOneEmptyParagraphOfTheFirstStyle) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc("{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\\pard\\s1 Title\\par\\pard\\s0 Body\\par"));
  TFragment all;
  all.StartPos = TTextPos{0, 0, 0, 0};
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  all.EndPos = TTextPos{last, doc.GetPar(last)->GetLength(), 0, 0};
  // The flag stays up through the run, the undo and the redo, and is popped only when all three
  // are done.
  doc.PushFlag(mfDeletingWholeStory);
  expectUndoRedoRestores(doc, [&] { deleteRange(doc, all.StartPos, all.EndPos, dfMayTakeFinalMark); });
  doc.PopFlag();
  EXPECT_EQ(doc.GetStoryLastPar(StoryMain), 0);
  EXPECT_EQ(Text(doc, 0), "");
  // The first paragraph was in style 1, so 0 here means the style with index 0 and not the style
  // the text began with.
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, 0);
}

// A story whose last paragraph has no mark (an RTF file without a final \par):
// the position after its last character is a real caret, and a range up to it
// takes that character too.
TEST_F(InsertDelete, AStoryWhoseLastParagraphHasNoMark) {
  const std::string body = "\\pard ab\\par six";
  // Reads the raw character text, where a paragraph mark shows as the byte 2. This is how "six"
  // without a mark can be told from "six" with one.
  auto chars = [](TDoc& doc) {
    std::vector<std::string> pars;
    for (std::int32_t p = 0; p <= doc.GetStoryLastPar(StoryMain); ++p)
      pars.emplace_back(doc.GetPar(p)->CharText().View());
    return pars;
  };
  struct TDeleteCase {
    const char* Name;
    TTextPos Start, End;
    std::vector<std::string> Expected;  // character texts, the mark as kind 2
  };
  // In the first case the range takes "b", the mark and "six", leaving "a". The mark between the
  // paragraphs is gone and the end had none, so the remaining paragraph has no mark either.
  const TDeleteCase deletions[] = {
      {"across the mark to the end", {0, 1, 0, 0}, {1, 3, 0, 0}, {"a"}},
      {"inside the last paragraph to its end", {1, 1, 0, 0}, {1, 3, 0, 0}, {"ab\x02", "s"}},
      {"the whole last paragraph's text", {1, 0, 0, 0}, {1, 3, 0, 0}, {"ab\x02", ""}},
  };
  for (const TDeleteCase& c : deletions) {
    TDoc doc(false);
    LoadWholeRtf(doc, rtfDoc(body));
    // Each case depends on the reader leaving the last paragraph without a mark, so that is
    // checked before the edit.
    ASSERT_EQ(chars(doc), (std::vector<std::string>{"ab\x02", "six"})) << dump(doc);
    expectUndoRedoRestores(doc, [&] { deleteRange(doc, c.Start, c.End); });
    EXPECT_EQ(chars(doc), c.Expected) << c.Name;
  }
  // Typing at the end appends.
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc(body));
  PlaceCaretAt(doc, TTextPos{1, 3, 0, 0});
  expectUndoRedoRestores(doc, [&] { typeText(doc, "ty"); });
  EXPECT_EQ(chars(doc), (std::vector<std::string>{"ab\x02", "sixty"}));
  EXPECT_EQ(doc.Caret.Par, 1);
  EXPECT_EQ(doc.Caret.Offset, 5);
  // Copies from the end and to the end.
  struct TCopyCase {
    TFragment Range;
    TTextPos To;
    std::vector<std::string> Expected;
  };
  // In the last case "b", the mark and "six" are copied to the very start. The copied mark ends
  // the first paragraph as "b", and "six" joins the old "ab", giving "b", "sixab" and the
  // untouched "six".
  const TCopyCase copies[] = {
      {{{1, 1, 0, 0}, {1, 3, 0, 0}}, {1, 3, 0, 0}, {"ab\x02", "sixix"}},
      {{{0, 0, 0, 0}, {0, 2, 0, 0}}, {1, 3, 0, 0}, {"ab\x02", "sixab"}},
      {{{0, 1, 0, 0}, {1, 3, 0, 0}}, {0, 0, 0, 0}, {"b\x02", "sixab\x02", "six"}},
  };
  for (const TCopyCase& c : copies) {
    TDoc copied(false);
    LoadWholeRtf(copied, rtfDoc(body));
    expectUndoRedoRestores(copied, [&] {
      // CopyRangeTo is called directly and not through PerformOperation, so the test opens, closes
      // and commits the operation itself. The single undo step in the check has to take back the
      // whole copy.
      auto* op = new TOperation(&copied, unOperation);
      copied.BeginOperation(op);
      CopyRangeTo(copied, c.Range, c.To, 0);
      copied.EndOperation();
      copied.CommitOperation(op);
    });
    EXPECT_EQ(chars(copied), c.Expected) << c.Range.StartPos.Par << "," << c.Range.StartPos.Offset;
  }
}

// Deleting the whole main text of a plain-styled paragraph leaves it in its
// style's paragraph format: the direct formatting goes.
TEST_F(InsertDelete, DeletingTheWholeStoryResetsTheLastParagraphToItsStyle) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc("\\pard\\qc\\li720 one\\par\\pard\\qc two\\par"));
  // Checked first so that the 0 expected at the end shows a reset and not an alignment that was
  // never read.
  ASSERT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  doc.PushFlag(mfDeletingWholeStory);
  expectUndoRedoRestores(doc, [&] {
    deleteRange(doc, TTextPos{0, 0, 0, 0}, TTextPos{last, doc.GetPar(last)->GetLength(), 0, 0}, dfMayTakeFinalMark);
  });
  doc.PopFlag();
  EXPECT_EQ(doc.GetStoryLastPar(StoryMain), 0);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 0);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().LeftIndent, 0);
}

// A range from inside the first section through the text's last mark takes
// every section break with it: what is left keeps the first section's
// layout, not the last one's. Whole paragraphs with the Delete command take
// the last paragraph too; from inside a paragraph the last mark stays.
TEST_F(InsertDelete, DeletingTheTailOverSectionBreaksKeepsTheFirstSectionsSettings) {
  struct TCase {
    const char* Name;
    TTextPos Start;
    std::uint16_t Flags;
    const char* Left;
  };
  // What is left depends on where the range starts: from (1, 0) the whole of "one" stays, from (0,
  // 1) only "o", and from (0, 2) "on".
  const TCase cases[] = {
      {"whole paragraphs", {1, 0, 0, 0}, dfMayTakeFinalMark, "one"},
      {"from inside a paragraph", {0, 1, 0, 0}, 0, "o"},
      {"from inside a paragraph, Delete command", {0, 2, 0, 0}, dfMayTakeFinalMark, "on"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    LoadWholeRtf(doc, rtfDoc("\\sectd\\sbknone\\cols2\\pard one\\par\\pard two\\par\\sect"
                        "\\sectd\\sbkpage\\cols1\\pard three\\par\\pard four\\par"));
    doc.UpdateSectionBounds();
    ASSERT_EQ(doc.Sections->Count, 2);
    // A copy, because the deletion may remove the section object it is read from.
    const TSectFormat first = doc.Sections->Get<TSection>(0)->SectFormat;
    // With equal column counts the check at the end could not tell which section's layout was
    // kept.
    ASSERT_NE(first.ColumnCount, doc.Sections->Get<TSection>(1)->SectFormat.ColumnCount);
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    expectUndoRedoRestores(doc, [&] {
      deleteRange(doc, c.Start, TTextPos{last, doc.GetPar(last)->GetLength(), 0, 0}, c.Flags);
    });
    doc.UpdateSectionBounds();
    ASSERT_EQ(doc.GetStoryLastPar(StoryMain), 0);
    ASSERT_EQ(Text(doc, 0), c.Left);
    // Whichever sections are left must carry the first one's settings; the test does not fix how
    // many there are.
    for (std::int32_t i = 0; i < doc.Sections->Count; ++i) {
      EXPECT_EQ(doc.Sections->Get<TSection>(i)->SectFormat.ColumnCount, first.ColumnCount);
      EXPECT_EQ(doc.Sections->Get<TSection>(i)->SectFormat.BreakKind, first.BreakKind);
    }
  }
}

// Typed text beside field marks: a code field starting at the caret keeps
// the text out, a bookmark starting there takes it in.
TEST_F(InsertDelete, TypingAtAFieldsStartLeavesACodeFieldAndExtendsABookmark) {
  struct TCase {
    const char* Name;
    const char* Body;
    bool Inside;
  };
  // Both fields start at offset 2, after "ab". If "X" stays outside, the start moves to 3; if it
  // is taken in, the start stays at 2 and the text lands behind it.
  const TCase cases[] = {
      {"code field", "\\pard ab{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}cd\\par", false},
      {"bookmark", "\\pard ab{\\*\\bkmkstart m}cd{\\*\\bkmkend m}\\par", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    LoadWholeRtf(doc, rtfDoc(c.Body));
    doc.UpdateFieldIndex();
    ASSERT_EQ(doc.Fields->Count, 1);
    TField* f = doc.Fields->Get<TField>(0);
    // The caret is put exactly on the field's start, the one place where the text could belong to
    // either side.
    PlaceCaretAt(doc, f->Range.StartPos);
    expectUndoRedoRestores(doc, [&] { typeText(doc, "X"); });
    doc.UpdateFieldIndex();
    EXPECT_EQ(f->Range.StartPos.Offset, c.Inside ? 2 : 3);
  }
}

// A link whose text is its own address follows edits of the text; other
// links, and insertions of several paragraphs, leave the address alone.
TEST_F(InsertDelete, ALinkShowingItsAddressFollowsEditsOfIt) {
  struct TCase {
    const char* Name;
    const char* Shown;
    const char* Typed;    // at offset 7 of the link's text
    const char* Address;  // afterwards, with "#" and the bookmark
    const char* Tip;
  };
  const TCase cases[] = {
      {"text is the address", "http://a.example/", "x", "http://xa.example/", "http://xa.example/"},
      {"with a bookmark", "http://a.example/#top", "x", "http://xa.example/#top", "http://xa.example/#top"},
      {"other text", "the web site", "x", "http://a.example/", "http://a.example/"},
      {"a paragraph break", "http://a.example/", "\r", "http://a.example/", "http://a.example/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string shown = c.Shown;
    // A "#" in the shown text selects the instruction with a separate bookmark switch. The four
    // backslashes in the source are two in the RTF, which the RTF reader takes as one literal
    // backslash before the switch letter.
    const std::string instruction = shown.find('#') != std::string::npos
                                        ? "HYPERLINK \"http://a.example/\" \\\\l \"top\" \\\\o \"http://a.example/#top\""
                                        : "HYPERLINK \"http://a.example/\" \\\\o \"http://a.example/\"";
    TDoc doc(false);
    LoadWholeRtf(doc, rtfDoc("\\pard see {\\field{\\*\\fldinst " + instruction + "}{\\fldrslt " + shown + "}} here\\par"));
    doc.UpdateFieldIndex();
    ASSERT_EQ(doc.Fields->Count, 1);
    TField* link = doc.Fields->Get<TField>(0);
    PlaceCaretAt(doc, TTextPos{0, link->Range.StartPos.Offset + 7, 0, 0});
    expectUndoRedoRestores(doc, [&] { typeText(doc, c.Typed); });
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(link->Instruction, target, bookmark, tip);
    // The instruction keeps the bookmark apart from the target, so the two are joined again to
    // compare with the expected address.
    if (!bookmark.empty()) target += u"#" + bookmark;
    // Narrowing character by character is enough here because the addresses are plain ASCII.
    std::string address(target.begin(), target.end()), tip8(tip.begin(), tip.end());
    EXPECT_EQ(address, c.Address);
    EXPECT_EQ(tip8, c.Tip);
  }
}

// Whole paragraphs deleted down to the end of the text: a bookmark that
// began before them now ends where the text ends.
TEST_F(InsertDelete, ABookmarkCutByADeletedTailEndsAtTheNewEnd) {
  TDoc doc(false);
  LoadWholeRtf(doc, rtfDoc("\\pard one {\\*\\bkmkstart m}two\\par\\pard three{\\*\\bkmkend m}\\par\\pard four\\par"));
  doc.UpdateFieldIndex();
  ASSERT_EQ(doc.Fields->Count, 1);
  TField* mark = doc.Fields->Get<TField>(0);
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  expectUndoRedoRestores(doc, [&] {
    // The bookmark's end lies in "three", inside the deleted range, while its start in paragraph 0
    // is untouched.
    deleteRange(doc, TTextPos{1, 0, 0, 0}, TTextPos{last, doc.GetPar(last)->GetLength(), 0, 0}, dfMayTakeFinalMark);
  });
  ASSERT_EQ(doc.GetStoryLastPar(StoryMain), 0);
  doc.UpdateFieldIndex();
  ASSERT_EQ(doc.Fields->Count, 1);
  // "one " takes offsets 0 to 3, so the bookmark starts at 4. Its end moves to 7, right after
  // "two" and before the paragraph mark.
  EXPECT_EQ(mark->Range.StartPos.Offset, 4);
  EXPECT_EQ(mark->Range.EndPos.Par, 0);
  EXPECT_EQ(mark->Range.EndPos.Offset, 7);
}

namespace {

// The binary search gives a right answer only while GetCharCodes returns the codes in ascending
// order.
bool fontHas(std::int32_t font, std::uint32_t c) {
  const std::vector<std::uint32_t>& codes = GetFontManager()->GetCharCodes(font);
  return std::binary_search(codes.begin(), codes.end(), c);
}

}  // namespace

// The special characters of UTF-16 text, in the Latin-1 range too, become
// the document's own; other characters of the font's code page its bytes.
TEST_F(InsertDelete, SpecialCharactersOfUtf16Text) {
  struct TCase {
    char16_t Char;
    std::uint8_t Stored;
  };
  // U+00AD and U+00A0 also exist as single Latin-1 bytes, but must still turn into the document's
  // own codes. U+00E9 is the contrast: it has no special code and keeps its byte 0xE9.
  const TCase cases[] = {
      {u'\u00AD', scOptionalHyphen},    {u'\u2011', scNonBreakingHyphen}, {u'\u00A0', scNonBreakingSpace},
      {u'\u2013', scEnDash},            {u'\u2014', scEmDash},            {u'\u2003', 20},
      {u'\u00E9', 0xE9},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {"ab"});
    PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
    expectUndoRedoRestores(doc, [&] { TypeUtf16(doc, std::u16string(1, c.Char)); });
    EXPECT_EQ(Text(doc, 0), std::string("a") + static_cast<char>(c.Stored) + "b") << std::hex << int(c.Char);
  }
}

// A character of the running font's code page that the font lacks takes a
// font that has it, as the same byte; the text after it keeps its font. The
// bytes of a symbol font are its glyphs and keep it.
TEST_F(InsertDelete, ACodePageCharacterTheFontLacksTakesAFontThatHasIt) {
  struct TCase {
    const char* Face;
    bool Switches;
  };
  // Both faces must lack the euro sign, but only the first is expected to hand the character to
  // another font.
  for (const TCase& c : {TCase{"D050000L", true}, TCase{"Standard Symbols PS", false}}) {
    TDoc doc(false);
    LoadWholeRtf(doc, std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 ") + c.Face + ";}}\\pard\\f0 ab\\par}");
    PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
    TCharFormat running;
    doc.GetRawCharFormatAt(0, 0, running);
    // If the font manager supplied a face that has the euro sign, the test would have nothing to
    // show, so it stops here.
    ASSERT_FALSE(fontHas(running.Font, 0x20AC)) << c.Face;
    expectUndoRedoRestores(doc, [&] { TypeUtf16(doc, u"\u20AC"); });
    // The euro sign is byte 0x80 in the Windows Latin code page, and it is stored as that byte
    // whichever font it gets. The literal is split because "\x80b" would be read as one longer hex
    // escape.
    EXPECT_EQ(Text(doc, 0), "a\x80" "b") << c.Face;
    TCharFormat euro, after;
    doc.GetRawCharFormatAt(0, 1, euro);
    doc.GetRawCharFormatAt(0, 2, after);
    EXPECT_EQ(euro.Font != running.Font, c.Switches) << c.Face;
    if (c.Switches) { EXPECT_TRUE(fontHas(euro.Font, 0x20AC)); }
    // The "b" now sits at offset 2, behind the new character, and must not have taken over a
    // switched font.
    EXPECT_EQ(after.Font, running.Font);
  }
}
