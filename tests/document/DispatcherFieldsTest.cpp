// The kinds the dispatcher carries out itself: removing fields and bookmarks,
// the links a new hyperlink replaces, pasting the clipboard history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "platform/nls/CodePages.h"
#include "tests/document/TextDocFixture.h"

namespace {

// A shown document of one paragraph with real fields (their marks in the stream).
struct TFieldsDoc : TTextDoc {
  TFieldsDoc() {
    doc.SetFlag(mfHidden, false);
    Add("alpha beta gamma delta");
    plainSize = doc.GetPar(0)->Content.Size;
  }
  TField* AddField(std::uint8_t Kind, std::uint8_t Type, std::int32_t From, std::int32_t To,
                   std::u16string Instruction) {
    auto* f = new TField(Kind);
    f->FieldType = Type;
    f->Instruction = std::move(Instruction);
    doc.Refs.Add(f);
    // Inserted by the step that removes marks, run backwards.
    TInsDelFieldOperation step(&doc, 0, f);
    step.StartPar = step.EndPar = 0;
    step.StartOffset = From;
    step.EndOffset = To;
    step.Redo();
    MakeFragment(0, From, 0, To, f->Range);
    if (Kind == FieldKindBookmark) {
      doc.SortedBookmarkNames.AddObject(WideToUtf8(f->Instruction), f);
      doc.BookmarkNames.AddObject(WideToUtf8(f->Instruction), f);
    }
    return f;
  }
  // The number of field marks in the paragraph's stream: it holds plain text
  // and its mark besides them.
  int Marks() { return (doc.GetPar(0)->Content.Size - plainSize) / ContentRecordSize; }

 private:
  std::int32_t plainSize = 0;
};

class DispatcherFields : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    FieldWorkers() = TFieldWorkers{};
  }
};

std::vector<const TField*> removedFields(const TOperation& op) {
  std::vector<const TField*> out;
  for (std::int32_t i = 0; i < op.Steps->Count; ++i)
    if (const auto* s = dynamic_cast<const TInsDelFieldOperation*>(op.Steps->Get<TSubOperation>(i)))
      out.push_back(s->Field);
  return out;
}

}  // namespace

// Removing fields takes their marks away, last first, keeps their text, the
// caret and the selection, and undoes as one operation.
TEST_F(DispatcherFields, RemovedFieldsLoseTheirMarksAndKeepTheirText) {
  TFieldsDoc d;
  TField* a = d.AddField(FieldKindCode, ftPage, 0, 5, u"PAGE");
  TField* b = d.AddField(FieldKindBookmark, 0, 6, 10, u"Two");
  ASSERT_EQ(d.Marks(), 4);
  const std::string text(d.doc.GetPar(0)->CharText().View());
  d.doc.Caret = TTextPos{0, 7, 0, 0};
  d.doc.Selection->SetFragment(0, 2, 0, 7);
  TList fields;
  fields.Add(a);
  fields.Add(b);
  d.doc.PerformOperation(okRemoveFields, {&fields});
  ASSERT_EQ(d.doc.History->Count, 1);
  EXPECT_EQ(d.doc.GetOperation(0)->UndoName, unRemoveFields);
  EXPECT_EQ(removedFields(*d.doc.GetOperation(0)), (std::vector<const TField*>{b, a}));
  EXPECT_EQ(d.Marks(), 0);
  EXPECT_EQ(d.doc.GetPar(0)->CharText().View(), text);
  EXPECT_FALSE(d.doc.Fields->ContainsItem(a));
  EXPECT_EQ(d.doc.Caret.Offset, 7);
  ASSERT_FALSE(d.doc.Selection->IsEmpty());
  EXPECT_EQ(d.doc.Selection->GetItem(0)->StartPos.Offset, 2);
  d.doc.UndoStep(true);
  EXPECT_EQ(d.Marks(), 4);
  EXPECT_TRUE(d.doc.Fields->ContainsItem(a));
  EXPECT_TRUE(d.doc.Fields->ContainsItem(b));
}

// A bookmark is removed by its name; an unknown name commits nothing.
TEST_F(DispatcherFields, BookmarkRemovedByName) {
  struct Case {
    std::u16string Name;
    bool Removed;
  };
  for (const Case& c : {Case{u"Two", true}, Case{u"two", true}, Case{u"Nowhere", false}}) {
    SCOPED_TRACE(WideToUtf8(c.Name));
    TFieldsDoc d;
    TField* b = d.AddField(FieldKindBookmark, 0, 6, 10, u"Two");
    std::u16string name = c.Name;
    d.doc.PerformOperation(okRemoveBookmark, {&name});
    EXPECT_EQ(d.doc.History->Count, c.Removed ? 1 : 0);
    EXPECT_EQ(d.doc.Fields->ContainsItem(b), !c.Removed);
    if (c.Removed) { EXPECT_EQ(d.doc.GetOperation(0)->UndoName, unFormatBookmarks); }
  }
}

// A new hyperlink replaces the links of the selection: they are removed
// (last first) before the worker runs, in the same operation.
TEST_F(DispatcherFields, NewHyperlinkReplacesTheSelectedLinks) {
  static TFieldsDoc* current;
  static std::vector<TField*> links;
  static int marksSeenByWorker;
  TFieldsDoc d;
  current = &d;
  links = {d.AddField(FieldKindCode, ftHyperlink, 0, 5, u"HYPERLINK \"a\""),
           d.AddField(FieldKindCode, ftHyperlink, 11, 16, u"HYPERLINK \"b\"")};
  TField* other = d.AddField(FieldKindBookmark, 0, 6, 10, u"Kept");
  FieldWorkers().CollectFieldsAtSelection = [](TDoc& doc, std::uint8_t) {
    doc.FieldLists[faHyperlinks]->Clear();
    for (TField* f : links) doc.FieldLists[faHyperlinks]->Add(f);
  };
  SetOperationWorker(okInsertHyperlink, [](TDoc& doc, TOperationArgs&) {
    marksSeenByWorker = current->Marks();
    auto* step = new TFormatTabsOperation(&doc, 360, FormatUnset, *doc.Selection);
    step->Redo();
    doc.AddSubOperation(step);
  });
  std::u16string instruction = u"HYPERLINK \"c\"", text = u"c";
  d.doc.PerformOperation(okInsertHyperlink, {&instruction, &text});
  EXPECT_EQ(marksSeenByWorker, 2);  // only the bookmark's
  ASSERT_EQ(d.doc.History->Count, 1);
  EXPECT_EQ(removedFields(*d.doc.GetOperation(0)), (std::vector<const TField*>{links[1], links[0]}));
  EXPECT_TRUE(d.doc.Fields->ContainsItem(other));
}

// Pasting the clipboard history: nothing when it is empty; otherwise the
// paste runs with flag 124 raised, as one operation named "paste".
TEST_F(DispatcherFields, ClipboardHistoryPastesOnlyWhenItHoldsSomething) {
  static bool empty;
  static int pastes;
  static bool flagDuringPaste;
  DocServices().ClipHistoryIsEmpty = [] { return empty; };
  DocServices().PasteClipHistory = [](TDoc* doc) {
    ++pastes;
    flagDuringPaste = doc->Flag(mfPastingClipHistory);
    auto* step = new TFormatTabsOperation(doc, 360, FormatUnset, *doc->Selection);
    step->Redo();
    doc->AddSubOperation(step);
  };
  for (bool e : {true, false}) {
    SCOPED_TRACE(e ? "empty" : "not empty");
    empty = e;
    pastes = 0;
    TFieldsDoc d;
    d.doc.PerformOperation(okPasteClipHistory, {});
    EXPECT_EQ(pastes, e ? 0 : 1);
    EXPECT_EQ(d.doc.History->Count, e ? 0 : 1);
    if (!e) {
      EXPECT_TRUE(flagDuringPaste);
      EXPECT_EQ(d.doc.GetOperation(0)->UndoName, unPaste);
    }
    EXPECT_FALSE(d.doc.Flag(mfPastingClipHistory));
  }
  DocServices() = TDocServices{};
  TFieldsDoc d;
  EXPECT_THROW(d.doc.PerformOperation(okPasteClipHistory, {}), EOperationUnavailable);
}
