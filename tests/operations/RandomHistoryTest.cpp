// Thousands of random edits, undos and redos: after each, every paragraph
// must be byte for byte what it was when the history last stood at the same
// place. The edits are raw steps over plain text, typing, and the real
// workers over a table that holds notes and fields.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "EditTestSupport.h"
#include "document/history/CompactTyping.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/Notes.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"

using namespace edittest;

namespace {

std::mt19937* historyRng = nullptr;

std::int32_t pickBetween(std::int32_t lo, std::int32_t hi) {  // inclusive
  return std::uniform_int_distribution<std::int32_t>(lo, hi)(*historyRng);
}

std::string randomText() {
  static const char alphabet[] = "abcdefgh xyz";
  std::string t;
  const int n = pickBetween(1, 6);
  for (int i = 0; i < n; ++i) {
    const int r = pickBetween(0, 19);
    if (r == 0) {
      t += '\r';
    } else if (r == 1) {
      t += '\t';
    } else {
      t += alphabet[pickBetween(0, sizeof alphabet - 2)];
    }
  }
  return t;
}

TTextPos randomMainPos(TDoc& doc) {
  const std::int32_t par = pickBetween(0, doc.GetParCount() - 1);
  return TTextPos{par, pickBetween(0, doc.GetPar(par)->GetLength() - 1), 0, 0};
}

void randomEdit(TDoc& doc) {
  const int kind = pickBetween(0, 12);
  const std::int32_t count = doc.GetParCount();
  if (kind <= 2 || count < 3) {
    TMemory m;
    m.AppendString(randomText());
    InsertPlainText(doc, m, randomMainPos(doc), 0);
  } else if (kind == 3) {
    // Formatted text: a bold or italic run, or a font size change.
    TMemory m;
    const auto field = static_cast<std::uint8_t>(pickBetween(0, 2) == 0 ? cfSize : pickBetween(cfBold, cfItalic));
    AppendContentRecord(m, field, field == cfSize ? pickBetween(16, 30) : 1);
    m.AppendString(randomText().substr(0, 1) + "q");
    if (pickBetween(0, 1)) AppendContentRecord(m, field, field == cfSize ? 24 : 0);
    InsertContentAt(doc, m, randomMainPos(doc), 0);
  } else if (kind == 4) {
    // A field around some text.
    auto* field = new TTestField();
    const std::int32_t id = doc.Refs.Add(field);
    TMemory m;
    AppendContentRecord(m, ccFieldStart, id);
    m.AppendString("fld");
    AppendContentRecord(m, ccFieldEnd, id);
    InsertContentAt(doc, m, randomMainPos(doc), 0);
  } else if (kind <= 6) {
    // Within one paragraph.
    const std::int32_t par = pickBetween(0, count - 1);
    const std::int32_t len = doc.GetPar(par)->GetLength();
    if (len < 2) return;
    const std::int32_t s = pickBetween(0, len - 2);
    DeleteRange(doc, TFragment{{par, s, 0, 0}, {par, pickBetween(s + 1, len - 1), 0, 0}}, 0);
  } else if (kind <= 8) {
    // Across paragraphs.
    const std::int32_t p1 = pickBetween(0, count - 2);
    const std::int32_t p2 = pickBetween(p1 + 1, std::min(count - 1, p1 + 3));
    const TTextPos a{p1, pickBetween(0, doc.GetPar(p1)->GetLength() - 1), 0, 0};
    const TTextPos b{p2, pickBetween(0, doc.GetPar(p2)->GetLength() - 1), 0, 0};
    DeleteRange(doc, TFragment{a, b}, 0);
  } else if (kind == 10 || kind == 11) {
    // Character formatting over a range of one or more paragraphs.
    const std::int32_t p1 = pickBetween(0, count - 1);
    const std::int32_t p2 = pickBetween(p1, std::min(count - 1, p1 + 2));
    TTextPos a{p1, pickBetween(0, doc.GetPar(p1)->GetLength() - 1), 0, 0};
    TTextPos b{p2, pickBetween(0, doc.GetPar(p2)->GetLength()), 0, 0};
    if (CompareTextPos(a, b) > 0) std::swap(a, b);
    TCharFormat f = UnsetCharFormat;
    const int field = pickBetween(0, 3);
    if (field == 0) f.Bold = pickBetween(0, 1);
    if (field == 1) f.Italic = pickBetween(0, 1);
    if (field == 2) f.Size = pickBetween(16, 30);
    if (field == 3) {
      f.Bold = 1;
      f.Underline = pickBetween(0, 2);
    }
    const TFragment r{a, b};
    ApplyCharFormat(doc, nullptr, &r, f, 0);
  } else if (kind == 12) {
    const std::int32_t p1 = pickBetween(0, count - 1);
    const TFragment r{{p1, 0, 0, 0}, {std::min(count - 1, p1 + pickBetween(0, 2)), 0, 0, 0}};
    TParFormat f = UnsetParFormat;
    f.Alignment = pickBetween(0, 3);
    if (pickBetween(0, 1)) f.LeftIndent = 360 * pickBetween(0, 3);
    ApplyParFormat(doc, nullptr, &r, f);
  } else {
    // Whole paragraphs at the end.
    DeleteRange(doc, TFragment{{pickBetween(std::max(1, count - 3), count - 1), 0, 0, 0}, {count, 0, 0, 0}}, 0);
  }
}

void randomWorker(TDoc& doc, TOperationArgs&) {
  const int steps = pickBetween(1, 3);
  for (int i = 0; i < steps; ++i) randomEdit(doc);
  doc.GetPostActions().CaretPos = TTextPos{};
  doc.GetPostActions().Selection->Clear();
}

// Counts of what a walk through the history did.
struct TWalk {
  std::int32_t Edits = 0, Undos = 0, Redos = 0;
};

// Rounds of random undos, redos, undos and redos of everything, and Edit
// (which runs one operation): after each, every paragraph must be byte for
// byte what it was when the history last stood at the same place, and Check
// must hold.
void walkHistory(TDoc& doc, int Rounds, const std::function<void()>& Edit, TWalk& Walk,
                 const std::function<::testing::AssertionResult()>& Check = {}) {
  std::vector<std::vector<std::string>> states{Snapshot(doc)};
  for (int i = 0; i < Rounds; ++i) {
    const int r = pickBetween(0, 99);
    if (r < 25 && doc.CanUndo()) {
      doc.UndoStep(true);
      ++Walk.Undos;
    } else if (r < 45 && doc.CanRedo()) {
      doc.RedoStep();
      ++Walk.Redos;
    } else if (r == 45) {
      doc.UndoAll();
    } else if (r == 46) {
      doc.RedoAll();
    } else {
      const std::int32_t h = doc.HistoryIndex;
      Edit();
      if (doc.HistoryIndex != h) {
        ASSERT_EQ(doc.HistoryIndex, h + 1);
        // states[k] is the document while the history index is k - 1.
        states.resize(static_cast<size_t>(h) + 3);
        states[static_cast<size_t>(h) + 2] = Snapshot(doc);
        ++Walk.Edits;
        if (Check) { ASSERT_TRUE(Check()) << "round " << i; }
        continue;
      }
    }
    const auto now = Snapshot(doc);
    const auto& want = states[static_cast<size_t>(doc.HistoryIndex) + 1];
    ASSERT_EQ(now.size(), want.size()) << "round " << i;
    for (size_t k = 0; k < now.size(); ++k) ASSERT_EQ(now[k], want[k]) << "round " << i << " paragraph " << k;
    ASSERT_EQ(doc.GetParCount(), doc.StoryParCounts[StoryMain] + doc.StoryParCounts[StoryFootnotes] +
                                     doc.StoryParCounts[StoryEndnotes] + doc.StoryParCounts[StoryHeadersFooters]);
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p) ASSERT_EQ(doc.GetPar(p)->Index, p) << "round " << i;
    if (Check) { ASSERT_TRUE(Check()) << "round " << i; }
  }
}

// A random position of the main text.
TTextPos mainStoryPos(TDoc& doc) {
  const std::int32_t par = pickBetween(0, doc.GetStoryLastPar(StoryMain));
  return TTextPos{par, pickBetween(0, doc.GetPar(par)->GetLength() - 1), 0, 0};
}

// One operation of the real workers on the document whose table holds notes
// and fields: typing, deleting a range, deleting cells, rows or the table,
// inserting rows, inserting a note. A refused one records nothing.
void randomTableEdit(TDoc& doc) {
  doc.Selection->Clear();
  const TTextPos at = mainStoryPos(doc);
  MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
  const bool inTable = IsParInTable(doc, at.Par);
  try {
    switch (pickBetween(0, 5)) {
      case 0: {
        TMemory m;
        m.AppendString(randomText());
        std::uint16_t flags = 0;
        doc.PerformOperation(okInputText, {&m, &flags});
        break;
      }
      case 1: {
        TTextPos end = mainStoryPos(doc);
        TTextPos start = at;
        if (CompareTextPos(end, start) < 0) std::swap(start, end);
        std::uint16_t flags = 0;
        doc.PerformOperation(okDeleteText, {nullptr, &start, &end, &flags});
        break;
      }
      case 2:
      case 3:
        if (!inTable) break;
        if (pickBetween(0, 1)) {
          auto mode = static_cast<std::uint8_t>(pickBetween(dcShiftUp, dcTable));
          doc.PerformOperation(okDeleteCells, {&mode});
        } else {
          doc.PerformOperation(pickBetween(0, 1) ? okRowsAbove : okRowsBelow, {});
        }
        break;
      default: {
        TInsertNote_Options options;
        options.Story = static_cast<std::uint8_t>(pickBetween(1, 2));
        doc.PerformOperation(okInsertNote, {&options});
        break;
      }
    }
  } catch (const EQuilloraError&) {
    // refused: nothing recorded
  }
  doc.Selection->Clear();
}

}  // namespace

class RandomHistory : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomHistory, UndoAndRedoRestoreEveryState) {
  std::mt19937 engine(GetParam());
  historyRng = &engine;
  SetOperationWorker(okInputContent, randomWorker);
  DocServices().GroupUndo = [] { return false; };
  TDoc doc(false);
  Fill(doc, {"The quick brown fox", "jumps over", "the lazy dog"});
  TWalk walk;
  walkHistory(doc, 4000, [&] { doc.PerformOperation(okInputContent, {}); }, walk);
  EXPECT_GT(walk.Edits, 1000);
  EXPECT_GT(walk.Undos, 500);
  EXPECT_GT(walk.Redos, 100);
  SetOperationWorker(okInputContent, nullptr);
  DocServices() = TDocServices{};
  historyRng = nullptr;
}

// The same walk over a table holding notes and fields, edited by the real
// workers: dropping a redo list frees what its steps held, and every note
// keeps a live reference throughout.
TEST_P(RandomHistory, TableEditsWithNotesRestoreEveryState) {
  std::mt19937 engine(GetParam());
  historyRng = &engine;
  RegisterEditingWorkers();
  RegisterTableRowWorkers();
  RegisterTableRowsColumnsWorkers();
  RegisterNoteWorkers();
  DocServices().GroupUndo = [] { return false; };
  TDoc doc(false);
  ASSERT_TRUE(LoadRtfText(doc, TableNotesRtf));
  TWalk walk;
  walkHistory(doc, 400, [&] { randomTableEdit(doc); }, walk, [&] { return NotesLinked(doc); });
  EXPECT_GT(walk.Edits, 100);
  EXPECT_GT(walk.Undos, 50);
  for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  DocServices() = TDocServices{};
  historyRng = nullptr;
}

// Typing as the document window types: one character an operation, marked
// as typing once committed, undone in groups. The history keeps settled typed
// characters in compact form; undo and redo through it must restore every
// state and put the caret back where each character left it.
TEST_P(RandomHistory, TypingUndoesAndRedoesThroughItsCompactForm) {
  std::mt19937 engine(GetParam());
  historyRng = &engine;
  RegisterEditingWorkers();
  TDoc doc(false);
  Fill(doc, {"The quick brown fox", "jumps over", "the lazy dog"});
  doc.ClearUndoHistory();
  std::vector<std::vector<std::string>> states{Snapshot(doc)};
  std::vector<TTextPos> carets{doc.Caret};  // carets[k]: after the operation at index k - 1
  std::int32_t undos = 0, redos = 0, compact = 0;
  for (int i = 0; i < 3000; ++i) {
    const int r = pickBetween(0, 99);
    if (r < 15 && doc.CanUndo()) {
      doc.UndoStep(true);
      ++undos;
    } else if (r < 27 && doc.CanRedo()) {
      doc.RedoStep();
      ++redos;
      const TTextPos& want = carets[static_cast<size_t>(doc.HistoryIndex) + 1];
      ASSERT_EQ(doc.Caret.Par, want.Par) << "round " << i;
      ASSERT_EQ(doc.Caret.Offset, want.Offset) << "round " << i;
    } else {
      if (r < 35) {
        const TTextPos at = randomMainPos(doc);
        MoveCaretTo(doc, at.Par, at.Offset, 0, 0);
      }
      static const char typed[] = "abcdefgh xyz\r";
      const char c = typed[pickBetween(0, sizeof typed - 2)];
      TMemory m;
      m.AppendByte(static_cast<std::uint8_t>(c));
      std::uint16_t flags = 0;
      const std::int32_t h = doc.HistoryIndex;
      doc.PerformOperation(okInputText, {&m, &flags});
      ASSERT_EQ(doc.HistoryIndex, h + 1);
      TOperation* op = doc.GetOperation(doc.HistoryIndex);
      if (c == ' ')
        op->TypedSpace = 1;
      else if (c != '\r')
        op->TypedChar = 1;
      states.resize(static_cast<size_t>(h) + 3);
      carets.resize(states.size());
      states[static_cast<size_t>(h) + 2] = Snapshot(doc);
      carets[static_cast<size_t>(h) + 2] = doc.Caret;
      if (h >= 0 && IsCompactHistoryEntry(doc.History->GetItem(h))) ++compact;
      continue;
    }
    const auto now = Snapshot(doc);
    const auto& want = states[static_cast<size_t>(doc.HistoryIndex) + 1];
    ASSERT_EQ(now.size(), want.size()) << "round " << i;
    for (size_t k = 0; k < now.size(); ++k) ASSERT_EQ(now[k], want[k]) << "round " << i << " paragraph " << k;
  }
  EXPECT_GT(compact, 1000);
  EXPECT_GT(undos, 200);
  EXPECT_GT(redos, 30);  // typing drops the redo list and redo goes a typed run at a time
  for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  DocServices() = TDocServices{};
  historyRng = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHistory, ::testing::Values(20261214u, 7u, 99991u));
