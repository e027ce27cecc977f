// Field marks around edits of the text: what a deletion takes with it, where
// typed text goes beside a mark, and that no field is left ending at the
// start of a paragraph. Every edit is undone back to the text it started from.
#include <gtest/gtest.h>

#include <string>

#include "core/containers/Memory.h"
#include "operations/Editing.h"
#include "tests/document/FieldMarkupFixture.h"

namespace {

void deleteBracketed(TMarkupDoc& d, TTextPos from, TTextPos to) {
  d.doc.LiftFieldMarks(from, to, 0);
  DeleteRange(d.doc, TFragment{from, to}, 0);
  d.doc.RestoreFieldMarks(from, from);
}

void typeBracketed(TMarkupDoc& d, TTextPos at, const std::string& text) {
  d.doc.LiftFieldMarks(at, at, 1);
  TMemory m;
  m.AppendString(text);
  const TTextPos end = InsertPlainText(d.doc, m, at, 0);
  d.doc.RestoreFieldMarks(end, end);
}

}  // namespace

TEST(FieldMarksEdit, DeletionRemovesWholeFieldsAndMovesCutOnes) {
  struct Case {
    const char* Name;
    std::string Before;
    TTextPos From, To;
    std::string After;
  } cases[] = {
      // The hyperlink inside goes (with undo bringing it back); the bookmark
      // whose start was deleted starts where the deleted text began.
      {"link and bookmark start", "ab[hlink]h [bmark]b end", At(0, 1), At(0, 9), "a[brk]b end"},
      // A bookmark that starts at the end of the range stays where it is.
      {"bookmark at the end", "ab[hlink]h[bmark]b", At(0, 1), At(0, 6), "a[bmark]b"},
      // An empty field at the range's start stays, unless the whole story goes.
      {"empty at the start", "ab[e]ecd", At(0, 2), At(0, 3), "ab[e]ed"},
      // The end mark that stood after the deleted text comes to its start.
      {"end cut off", "[bab cd]b ef", At(0, 3), At(0, 7), "[bab ]bf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkupDoc d;
    d.Define('h', FieldKindCode, ftHyperlink, u"HYPERLINK \"http://example.org\"");
    d.Define('b', FieldKindBookmark, 0, u"Mark");
    d.Define('e', FieldKindCode, ftIndexEntry, u"XE \"e\"");
    d.AddMarked(c.Before);
    TOperation* op = d.Run([&] { deleteBracketed(d, c.From, c.To); });
    EXPECT_EQ(d.Show(0), c.After);
    d.doc.UpdateFieldIndex();
    EXPECT_EQ(d.doc.Fields->ContainsItem(d.Get('h')), c.After.find("[h") != std::string::npos);
    op->Undo();
    EXPECT_EQ(d.Show(0), c.Before);
    op->Redo();
    EXPECT_EQ(d.Show(0), c.After);
  }
}

TEST(FieldMarksEdit, TypingExtendsABookmarkButNotACodeField) {
  struct Case {
    const char* Name;
    std::string Before;
    std::int32_t At;
    bool MoveBookmarks;
    std::string After;
  } cases[] = {
      {"bookmark start", "x[bword]b", 1, false, "x[bTTword]b"},
      {"code field start", "x[cword]c", 1, false, "xTT[cword]c"},
      {"bookmark end", "x[bword]by", 5, false, "x[bword]bTTy"},
      {"code field end", "x[cword]cy", 5, false, "x[cword]cTTy"},
      // Moving bookmark starts: an empty bookmark moves as a whole.
      {"moved bookmark start", "x[bword]b", 1, true, "xTT[bword]b"},
      {"moved empty bookmark", "x[b]bword", 1, true, "xTT[b]bword"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkupDoc d;
    d.Define('b', FieldKindBookmark, 0, u"Mark");
    d.Define('c', FieldKindCode, ftPage, u"PAGE");
    d.AddMarked(c.Before);
    if (c.MoveBookmarks) d.doc.PushFlag(mfMoveBookmarkStarts);
    TOperation* op = d.Run([&] { typeBracketed(d, At(0, c.At), "TT"); });
    if (c.MoveBookmarks) d.doc.PopFlag();
    EXPECT_EQ(d.Show(0), c.After);
    op->Undo();
    EXPECT_EQ(d.Show(0), c.Before);
    op->Redo();
    EXPECT_EQ(d.Show(0), c.After);
  }
}

TEST(FieldMarksEdit, NoFieldEndsAtTheStartOfAParagraph) {
  TMarkupDoc d;
  d.Define('c', FieldKindCode, ftPage, u"PAGE");
  d.Define('e', FieldKindBookmark, 0, u"Empty");
  d.AddMarked("a[cb");
  d.AddMarked("[e]eef]c gh");
  const std::string before = d.ShowAll();
  TOperation* op = d.Run([&] { deleteBracketed(d, At(1, 0), At(1, 2)); });
  // The code field's end goes to the end of the paragraph before; the empty
  // bookmark that starts the paragraph keeps its end there.
  EXPECT_EQ(d.ShowAll(), "a[cb]c/[e]e gh");
  d.doc.UpdateFieldIndex();
  EXPECT_EQ(d.Get('c')->Range.EndPos.Par, 0);
  EXPECT_EQ(d.Get('e')->Range.EndPos.Par, 1);
  op->Undo();
  EXPECT_EQ(d.ShowAll(), before);
}

TEST(FieldMarksEdit, ADeletionOverParagraphsKeepsTheIndexEqualToARebuild) {
  TMarkupDoc d;
  d.Define('b', FieldKindBookmark, 0, u"Across");
  d.Define('c', FieldKindCode, ftPage, u"PAGE");
  d.Define('x', FieldKindCode, ftIndexEntry, u"XE \"x\"");
  d.AddMarked("one [btwo");
  d.AddMarked("three [cfour]c");
  d.AddMarked("five]b [x]x six");
  const std::string before = d.ShowAll();
  TOperation* op = d.Run([&] { deleteBracketed(d, At(0, 6), At(2, 2)); });
  EXPECT_EQ(d.ShowAll(), "one [btwve]b [x]x six");
  d.doc.UpdateFieldIndex();
  EXPECT_FALSE(d.doc.Fields->ContainsItem(d.Get('c')));
  EXPECT_EQ(d.Get('x')->Range.StartPos.Offset, 9);
  op->Undo();
  EXPECT_EQ(d.ShowAll(), before);
  d.doc.UpdateFieldIndex();
  EXPECT_TRUE(d.doc.Fields->ContainsItem(d.Get('c')));
  EXPECT_EQ(d.Get('c')->Range.StartPos.Par, 1);
}
