// The field index kept current by the steps that change marks and text:
// after every step of random runs (fields added around ranges, removed,
// marks moved, text typed and deleted, paragraphs joined and split again by
// undo) it equals a full rebuild of the same document, also while undoing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/history/InsDel.h"
#include "document/history/StructSteps.h"
#include "tests/document/FieldMarkupFixture.h"

namespace {

// The index as it stands: fields in list order with ranges and enclosing
// fields, both bookmark lists and the locked fields.
std::vector<std::string> indexState(TMarkupDoc& d) {
  TDoc& doc = d.doc;
  auto id = [&](const void* f) {
    return std::to_string(f ? doc.Refs.IdOf(static_cast<TField*>(const_cast<void*>(f))) : 0);
  };
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    out.push_back(id(f) + ":" + std::to_string(f->Range.StartPos.Par) + "," + std::to_string(f->Range.StartPos.Offset) +
                  "-" + std::to_string(f->Range.EndPos.Par) + "," + std::to_string(f->Range.EndPos.Offset) + " in " +
                  id(f->Parent) + "/" + id(f->ParentAtEnd));
  }
  for (const TStringList* names : {&doc.BookmarkNames, &doc.SortedBookmarkNames})
    for (std::int32_t i = 0; i < names->Count; ++i) out.push_back("bookmark " + names->Ref(i) + " " + id(names->GetObject(i)));
  for (std::int32_t i = 0; i < doc.LockedRanges->Count; ++i) out.push_back("locked " + id(doc.LockedRanges->GetItem(i)));
  return out;
}

// Compares the index brought up to date by the steps with a rebuild, and
// says whether the steps' way kept it without one.
void expectEqualsRebuild(TMarkupDoc& d, const std::string& log = {}) {
  d.doc.UpdateFieldIndex();
  const std::vector<std::string> kept = indexState(d);
  d.doc.SetFlag(mfFieldIndexStale, true);
  d.doc.UpdateFieldIndex();
  EXPECT_EQ(kept, indexState(d)) << d.ShowAll() << " after " << log;
}

// Whether a paragraph holds a field mark at an offset From..To. Text is cut
// only where no mark stands, as editing does after lifting the marks.
bool marksWithin(TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to) {
  for (TContentCursor c(doc.GetPar(par)->Content); !c.AtEnd(); c.Next())
    if (c.AtRecord() && c.IsFieldMark() && c.Offset() >= from && c.Offset() <= to) return true;
  return false;
}

class TRun {
 public:
  TRun(TMarkupDoc& D, std::uint32_t Seed) : d(D), random(Seed) {}

  std::int32_t pick(std::int32_t lo, std::int32_t hi) {
    if (hi < lo) return lo;
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
  }
  TTextPos somewhere() {
    const std::int32_t par = pick(0, d.doc.GetParCount() - 1);
    return At(par, pick(0, d.doc.GetPar(par)->GetLength() - 1));
  }

  // One random change as one operation.
  TOperation* change(const std::string& free) {
    TDoc& doc = d.doc;
    const std::int32_t kind = pick(0, 6);
    Log += std::to_string(kind) + " ";
    switch (kind) {
      case 0: {  // a field around a range of one or two paragraphs
        if (free.empty()) break;
        TField* f = d.Get(free[static_cast<std::size_t>(pick(0, static_cast<std::int32_t>(free.size()) - 1))]);
        TTextPos a = somewhere(), b = somewhere();
        if (CompareTextPos(b, a) < 0) std::swap(a, b);
        return d.Run([&] { doc.InsertFieldAround(f, a.Par, a.Offset, b.Par, b.Offset); });
      }
      case 1: {  // a field removed
        doc.UpdateFieldIndex();
        if (doc.Fields->Count == 0) break;
        TField* f = doc.Fields->Get<TField>(pick(0, doc.Fields->Count - 1));
        return d.Run([&] { doc.RemoveField(f); });
      }
      case 2: {  // an end mark moved within its paragraph, among the marks there
        doc.UpdateFieldIndex();
        if (doc.Fields->Count == 0) break;
        TField* f = doc.Fields->Get<TField>(pick(0, doc.Fields->Count - 1));
        const TFragment r = f->Range;
        const std::int32_t from = r.StartPos.Par == r.EndPos.Par ? r.StartPos.Offset : 0;
        const std::int32_t to = pick(from, doc.GetPar(r.EndPos.Par)->GetLength() - 1);
        std::int32_t slot = pick(0, 1) ? 0 : TDoc::FieldSlotLast;
        if (r.StartPos.Par == r.EndPos.Par && to == r.StartPos.Offset) slot = TDoc::FieldSlotLast;  // after its start
        return d.Run([&] {
          doc.InsertOrRemoveFieldMark(f, r.EndPos.Par, r.EndPos.Offset, true, true, 0);
          doc.InsertOrRemoveFieldMark(f, r.EndPos.Par, to, true, false, slot);
        });
      }
      case 3:
      case 5: {  // text typed
        const TTextPos at = somewhere();
        auto* step = new TInsDelOperation(&doc, 0);
        step->StartPar = at.Par;
        step->StartOffset = at.Offset;
        step->Story = StoryMain;
        step->Content.AppendString("ab");
        return d.Run([&] {
          step->Redo();
          doc.AddSubOperation(step);
        });
      }
      case 4: {  // text deleted within a paragraph
        const TTextPos at = somewhere();
        const std::int32_t length = d.doc.GetPar(at.Par)->GetLength();
        if (at.Offset + 1 >= length) break;
        const std::int32_t end = pick(at.Offset + 1, length - 1);
        if (marksWithin(doc, at.Par, at.Offset, end)) break;
        auto* step = new TInsDelOperation(&doc, 1);
        step->StartPar = step->EndPar = at.Par;
        step->StartOffset = at.Offset;
        step->EndOffset = end;
        step->Story = StoryMain;
        return d.Run([&] {
          step->Redo();
          doc.AddSubOperation(step);
        });
      }
      default: {  // two paragraphs joined at a point between them (undo splits them again)
        if (doc.GetParCount() < 3) break;
        const std::int32_t par = pick(0, doc.GetParCount() - 2);
        const std::int32_t last = doc.GetPar(par)->GetLength() - 1;
        if (marksWithin(doc, par, last, last + 1) || marksWithin(doc, par + 1, 0, 0)) break;
        auto* step = new TInsDelOperation(&doc, 1);
        step->StartPar = par;
        step->StartOffset = doc.GetPar(par)->GetLength() - 1;
        step->EndPar = par + 1;
        step->EndOffset = 0;
        step->ParCount = 1;
        step->Story = StoryMain;
        return d.Run([&] {
          step->Redo();
          doc.AddSubOperation(step);
        });
      }
    }
    return nullptr;
  }

  std::string Log;

 private:
  TMarkupDoc& d;
  std::mt19937 random;
};

}  // namespace

class FieldIndexSteps : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(FieldIndexSteps, EveryStepLeavesTheIndexOfARebuild) {
  TMarkupDoc d;
  d.Define('a', FieldKindBookmark, 0, u"Alpha");
  d.Define('b', FieldKindBookmark, 0, u"alpha");  // the same name but for case
  d.Define('c', FieldKindCode, ftPage, u"PAGE");
  d.Define('e', FieldKindCode, ftIndexEntry, u"XE \"e\"");
  d.Define('l', FieldKindLockedRange);
  TField* p = d.Define('p', FieldKindBookmark, 0, u"_Toc1");
  p->NoteFlags = nfPrivateBookmark;
  d.Define('n', FieldKindBookmark, 0, u"New");
  d.Define('m', FieldKindBookmark, 0, u"Alpha");
  d.Define('f', FieldKindCode, ftDate, u"DATE");
  d.Define('k', FieldKindLockedRange);
  // Nested, crossing, empty and paragraph-spanning fields, marks sharing offsets.
  d.AddMarked("one [a[ctwo]c]a three");
  d.AddMarked("[e]e four [bfive");
  d.AddMarked("six]b [lseven[p]l eight]p");
  d.AddMarked("nine ten");
  d.AddMarked("eleven twelve");
  d.AddMarked("thirteen");
  d.AddMarked("fourteen fifteen");
  d.doc.UpdateFieldIndex();
  TRun run(d, GetParam());
  std::vector<TOperation*> done;
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    // The fields out of the text can be placed again.
    std::string free;
    for (char c : std::string("abcelpnmfk"))
      if (!d.doc.Fields->ContainsItem(d.Get(c))) free += c;
    const std::string before = d.ShowAll();
    if (TOperation* op = run.change(free)) done.push_back(op);
    expectEqualsRebuild(d, before + " by " + run.Log);
  }
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    (*it)->Undo();
    expectEqualsRebuild(d);
  }
  for (TOperation* op : done) {
    op->Redo();
    expectEqualsRebuild(d);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FieldIndexSteps, ::testing::Range(1u, 41u));

// A step that the index cannot follow in place (marks arriving with text)
// falls back to a rebuild, and the rebuild is what a lookup then sees.
TEST(FieldIndexSteps, MarksArrivingWithTextRebuildTheIndex) {
  TMarkupDoc d;
  d.Define('a', FieldKindBookmark, 0, u"A");
  d.AddMarked("x[ay]az");
  d.AddMarked("second");
  d.doc.UpdateFieldIndex();
  auto* cut = new TInsDelOperation(&d.doc, 1);
  cut->StartPar = cut->EndPar = 0;
  cut->StartOffset = 0;
  cut->EndOffset = 3;
  cut->Story = StoryMain;
  TOperation* op = d.Run([&] {
    cut->Redo();
    d.doc.AddSubOperation(cut);
  });
  op->Undo();
  expectEqualsRebuild(d);
  EXPECT_EQ(d.Get('a')->Range.EndPos.Offset, 2);
}

// Typing keeps the index without a full rebuild wherever it can: in a sound
// document always (the touched paragraph is read again at the next lookup),
// in one with an unclosed field only while the edited paragraph holds no
// mark. Either way the index then equals a rebuild.
TEST(FieldIndexSteps, TypingRebuildsTheIndexOnlyWhereADamagedOneNeedsIt) {
  struct TCase {
    const char* First;
    std::int32_t Par;
    bool Typed;  // else a character deleted
    bool Rebuilt;
  };
  const TCase cases[] = {
      {"one [ctwo]c three", 1, true, false},  {"one [ctwo]c three", 0, true, false},
      {"one [ctwo three", 1, true, false},    {"one [ctwo three", 1, false, false},
      {"one [ctwo three", 0, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.First) + " in " + std::to_string(c.Par) + (c.Typed ? " typed" : " deleted"));
    TMarkupDoc d;
    d.Define('c', FieldKindCode, ftPage, u"PAGE");
    d.AddMarked(c.First);
    d.AddMarked("four five six");
    d.doc.UpdateFieldIndex();
    auto* step = new TInsDelOperation(&d.doc, c.Typed ? 0 : 1);
    step->StartPar = step->EndPar = c.Par;
    step->StartOffset = 1;
    step->EndOffset = 2;
    step->Story = StoryMain;
    if (c.Typed) step->Content.AppendString("x");
    TOperation* op = d.Run([&] {
      step->Redo();
      d.doc.AddSubOperation(step);
    });
    EXPECT_EQ(d.doc.Flag(mfFieldIndexStale), c.Rebuilt);
    expectEqualsRebuild(d);
    op->Undo();
    EXPECT_EQ(d.doc.Flag(mfFieldIndexStale), c.Rebuilt);
    expectEqualsRebuild(d);
  }
}
