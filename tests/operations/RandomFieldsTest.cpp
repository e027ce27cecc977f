// Random runs of the field, note, bookmark, link and contents operations on
// documents with headings, bookmarks, notes, index entries and nested fields:
// after every step the field index equals a full rebuild, undoing everything
// gives back the document of the start and redoing it that of the end.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/Notes.h"
#include "operations/StyleOperations.h"

using namespace edittest;

namespace {

// The test draws a random document, loads it and runs eight random operations on it, then undoes
// and redoes them all. Its local engine is reached through rng, so rng must be set before the
// first draw, and an extra or reordered draw changes the rest of a seed's run. After each step,
// undo and redo the field index is turned into strings twice, before and after a forced rebuild,
// and compared. Dumps are compared only at the two ends of the history.
std::mt19937* rng = nullptr;

std::int32_t pick(std::int32_t lo, std::int32_t hi) {  // inclusive
  return std::uniform_int_distribution<std::int32_t>(lo, hi)(*rng);
}

// A document of random paragraphs: headings, bookmarks, footnotes, index
// entries and a TITLE field holding an AUTHOR field.
std::string randomRtf() {
  std::string body;
  const int pars = pick(3, 9);
  for (int i = 0; i < pars; ++i) {
    const int kind = pick(0, 5);
    // Kinds 0 and 1 become headings, so kind 1 writes \pard\s2 and a space; the other kinds use
    // style 0 and add one special item each below.
    body += kind <= 1 ? "\\pard\\s" + std::to_string(kind + 1) + " " : "\\pard\\s0 ";
    body += "Par" + std::to_string(i) + " text";
    if (kind == 2) body += "{\\*\\bkmkstart b" + std::to_string(i) + "}mark{\\*\\bkmkend b" + std::to_string(i) + "}";
    if (kind == 3) body += "{\\chftn{\\footnote\\pard{\\chftn} note " + std::to_string(i) + "}}";
    if (kind == 4) body += "{\\field{\\*\\fldinst XE \"entry" + std::to_string(i) + "\"}{\\fldrslt }}";
    if (kind == 5)
      body += " {\\field{\\*\\fldinst TITLE}{\\fldrslt old {\\field{\\*\\fldinst AUTHOR}{\\fldrslt who}}}} end";
    body += "\\par";
  }
  // The title and author differ from the stored results "old" and "who", so a field update has
  // something to replace.
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}"
         "{\\s2 heading 2;}}{\\info{\\title Report}{\\author Ann}}" +
         body + "}";
}

// The index as it stands: each field with its range and enclosing fields in
// list order, the bookmark lists and the locked fields.
std::vector<std::string> indexState(TDoc& doc) {
  // Fields are written by reference id, with 0 for none, so two states compare as text.
  auto id = [&](const void* f) { return std::to_string(f ? doc.Refs.IdOf(static_cast<TField*>(const_cast<void*>(f))) : 0); };
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    // A field with id 5 over offsets 3 to 9 of paragraph 0 and no enclosing field reads 5:0,3-0,9
    // in 0/0.
    out.push_back(id(f) + ":" + std::to_string(f->Range.StartPos.Par) + "," + std::to_string(f->Range.StartPos.Offset) +
                  "-" + std::to_string(f->Range.EndPos.Par) + "," + std::to_string(f->Range.EndPos.Offset) + " in " +
                  id(f->Parent) + "/" + id(f->ParentAtEnd));
  }
  for (const TStringList* names : {&doc.BookmarkNames, &doc.SortedBookmarkNames})
    for (std::int32_t i = 0; i < names->Count; ++i)
      out.push_back("bookmark " + names->Ref(i) + " " + id(names->GetObject(i)));
  for (std::int32_t i = 0; i < doc.LockedRanges->Count; ++i) out.push_back("locked " + id(doc.LockedRanges->GetItem(i)));
  return out;
}

// The first update settles whatever the last step left pending, and indexState copies the result
// into strings, so the rebuild cannot alter what was kept. Only then is the stale flag set, which
// makes the second update build the index anew.
void expectIndexEqualsRebuild(TDoc& doc) {
  doc.UpdateFieldIndex();
  const std::vector<std::string> kept = indexState(doc);
  doc.SetFlag(mfFieldIndexStale, true);
  doc.UpdateFieldIndex();
  EXPECT_EQ(kept, indexState(doc));
}

// An offset runs from 0 to one less than the length, so a paragraph of length 5 gives 0 to 4. The
// clamp keeps the range valid for a length of 0.
TTextPos mainPos(TDoc& doc) {
  const std::int32_t par = pick(0, doc.GetStoryLastPar(StoryMain));
  return TTextPos{par, pick(0, std::max(0, doc.GetPar(par)->GetLength() - 1)), 0, 0};
}

void selectInPar(TDoc& doc) {
  const TTextPos at = mainPos(doc);
  // The end is cut to the last offset of the paragraph: with length 9, start 6 and a draw of 4 it
  // is 8, not 10. A draw of 0 leaves an empty range.
  const std::int32_t end = std::min(doc.GetPar(at.Par)->GetLength() - 1, at.Offset + pick(0, 4));
  doc.Selection->SetFragment(at.Par, at.Offset, at.Par, end);
  doc.Caret = TTextPos{at.Par, end, 0, 0};
}

// One random operation; true when it ran.
void randomFieldOperation(TDoc& doc) {
  doc.Selection->Clear();
  doc.Caret = mainPos(doc);
  switch (pick(0, 7)) {
    case 0: {
      TInsertNote_Options options;
      options.Story = static_cast<std::uint8_t>(pick(1, 2));
      if (pick(0, 3) == 0) options.CustomMark = u"*";
      if (pick(0, 1)) selectInPar(doc);
      doc.PerformOperation(okInsertNote, {&options});
      break;
    }
    case 1: {
      selectInPar(doc);
      std::string name = "rnd" + std::to_string(pick(0, 99));
      TField* made = nullptr;
      doc.PerformOperation(okAddBookmark, {&name, &made});
      break;
    }
    case 2: {
      selectInPar(doc);
      std::u16string instruction = u"HYPERLINK \"https://example.org/\"", text;
      doc.PerformOperation(okInsertHyperlink, {&instruction, &text});
      break;
    }
    case 3: {
      TGenerateTOC_Options options;
      options.RightAlign = static_cast<std::uint8_t>(pick(0, 1));
      std::uint8_t again = static_cast<std::uint8_t>(pick(0, 1));
      doc.Caret.Offset = 0;
      doc.PerformOperation(okTableOfContents, {&options, &again});
      break;
    }
    case 4: {
      TFragment range;
      GetMainAndNotesRange(doc, range);
      TFieldTypeSet all;
      all.set();
      doc.PerformOperation(okUpdateFields, {nullptr, &range, &all});
      break;
    }
    case 5: {
      TList notes;
      // The loop below reads doc.Fields directly, so the index has to be current first. Each note
      // is taken with an even chance, and with none taken no operation is performed.
      doc.UpdateFieldIndex();
      for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
        if (doc.Fields->Get<TField>(i)->Kind == FieldKindNoteText && pick(0, 1)) notes.Add(doc.Fields->GetItem(i));
      if (notes.Count) doc.PerformOperation(okConvertNotes, {&notes});
      break;
    }
    case 6: {
      std::uint8_t code = pick(0, 1) ? ftPage : ftTitle;
      std::u16string switches;
      TField* made = nullptr;
      doc.PerformOperation(okInsertFieldOfType, {&code, &switches, &made});
      break;
    }
    default: Type(doc, pick(0, 3) == 0 ? '\r' : 'k'); break;
  }
}

}  // namespace

class RandomFields : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterStyleWorkers();
    InstallFieldWorkers();
    RegisterFieldResultWorkers();
    DocServices().GroupUndo = [] { return false; };
  }
  // Workers and services are set outside the fixture object and would stay in force for later
  // tests, so both are reset here.
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
  }
};

TEST_P(RandomFields, EveryStepUndoesAndRedoesExactly) {
  std::mt19937 engine(GetParam());
  rng = &engine;
  TDoc doc(false);
  const std::string rtf = randomRtf();
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  // Loading must not be undoable, or the undo loop would run past the state dumped as start.
  doc.ClearUndoHistory();
  const std::string start = DumpWithFieldIndex(doc);
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    randomFieldOperation(doc);
    expectIndexEqualsRebuild(doc);
  }
  const std::string end = DumpWithFieldIndex(doc);
  // Runs until the history is used up rather than eight times, since a step may record nothing.
  while (doc.CanUndo()) {
    doc.UndoStep(true);
    expectIndexEqualsRebuild(doc);
  }
  EXPECT_EQ(DumpWithFieldIndex(doc), start);
  while (doc.CanRedo()) {
    doc.RedoStep();
    expectIndexEqualsRebuild(doc);
  }
  EXPECT_EQ(DumpWithFieldIndex(doc), end);
}

// gtest makes a separate test of each seed, so a failing document can be run again alone.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomFields,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                                           19u, 20u, 21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 31u, 32u, 33u, 34u,
                                           35u, 36u, 37u, 38u, 39u, 40u, 305u));

