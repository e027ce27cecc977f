// What the dispatcher does around a worker: the caret formats before typing,
// and the operations that follow a committed one (formats after a symbol,
// field results after a table of contents, a new field or page numbering,
// the bookmarks of a removed table of contents, an index built again while
// its own length moves its entries).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "tests/document/TextDocFixture.h"

namespace {

// A step that exchanges one value of the document's tab width.
class TSetTabStep : public TSubOperation {
 public:
  TSetTabStep(TDoc* d, std::int32_t v) : TSubOperation(d), Value(v) {}
  std::int32_t Value;
  void Undo() override { std::swap(Doc->DefaultTabWidth, Value); }
};

void setTab(TDoc& doc, std::int32_t v) {
  auto* s = new TSetTabStep(&doc, v);
  s->Redo();
  doc.AddSubOperation(s);
}

// What the field-update worker was asked to do.
struct TUpdateCall {
  TFragment Range;
  TFieldTypeSet Types;
};
std::vector<TUpdateCall> updates;

void recordUpdate(TDoc& d, TOperationArgs& a) {
  updates.push_back({*static_cast<const TFragment*>(a.Arg(1)), *static_cast<const TFieldTypeSet*>(a.Arg(2))});
  setTab(d, 100 + static_cast<std::int32_t>(updates.size()));
}

TFieldTypeSet types(std::initializer_list<int> List) {
  TFieldTypeSet t;
  for (int x : List) t.set(static_cast<std::size_t>(x));
  return t;
}

TFragment Span(std::int32_t P1, std::int32_t O1, std::int32_t P2, std::int32_t O2) {
  TFragment r;
  MakeFragment(P1, O1, P2, O2, r);
  return r;
}

// A document shown (not hidden), so that operations are committed and followed up.
struct TShownDoc : TTextDoc {
  TShownDoc() { doc.SetFlag(mfHidden, false); }
  // A field with its marks in the text; the document owns it.
  TField* AddField(std::uint8_t Kind, std::uint8_t Type, TFragment At, std::u16string Instruction = {}) {
    auto* f = new TField(Kind);
    f->FieldType = Type;
    f->Instruction = std::move(Instruction);
    doc.Refs.Add(f);
    doc.OwnedFields->Add(f);
    TInsDelFieldOperation step(&doc, 0, f);
    step.StartPar = At.StartPos.Par;
    step.StartOffset = At.StartPos.Offset;
    step.EndPar = At.EndPos.Par;
    step.EndOffset = At.EndPos.Offset;
    step.EndMarksBefore = TDoc::FieldSlotLast;
    step.Redo();
    doc.UpdateFieldIndex();
    return f;
  }
};

class FollowUps : public ::testing::Test {
 protected:
  void SetUp() override {
    updates.clear();
    savedEditFlags = Options.Edit.Flags;
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    FieldWorkers() = TFieldWorkers{};
    Options.Edit.Flags = savedEditFlags;
  }
  std::int32_t savedEditFlags = 0;
};

TEST_F(FollowUps, TypingKindsRecomputeTheCaretFormatsBeforeTheirWorker) {
  static std::int32_t seenBold;
  struct TCase {
    std::uint8_t Kind;
    std::int32_t BoldSeen;
  };
  // The typing kinds start from the format in force at the caret; others
  // find the typing format as it was left.
  for (const TCase& c : {TCase{okInputContent, 0}, TCase{okInputText, 0}, TCase{okTabs, 1}}) {
    TShownDoc d;
    d.Add("plain text");
    d.doc.Caret = TTextPos{0, 3, 0, 0};
    d.doc.CurrentCharFormat = DefaultCharFormat;
    d.doc.TypingFormat = DefaultCharFormat;
    d.doc.TypingFormat.Bold = 1;  // left over from elsewhere
    seenBold = -1;
    SetOperationWorker(c.Kind, [](TDoc& doc, TOperationArgs&) { seenBold = doc.TypingFormat.Bold; });
    d.doc.PerformOperation(c.Kind, {});
    EXPECT_EQ(seenBold, c.BoldSeen) << "kind " << int(c.Kind);
    SetOperationWorker(c.Kind, nullptr);
  }
}

TEST_F(FollowUps, SymbolFollowUpFormatsWithTheFormatWithoutSelectionOptionOff) {
  static std::vector<std::int32_t> seenOption;
  seenOption.clear();
  TShownDoc d;
  d.Add("text");
  Options.Edit.Flags |= 0x80;
  SetOperationWorker(okInsertSymbol, [](TDoc& doc, TOperationArgs&) { setTab(doc, 11); });
  SetOperationWorker(okCharFormat, [](TDoc& doc, TOperationArgs&) {
    seenOption.push_back(Options.Edit.Flags & 0x80);
    setTab(doc, 12);
  });
  d.doc.PerformOperation(okInsertSymbol, {});
  ASSERT_EQ(seenOption, std::vector<std::int32_t>{0});
  EXPECT_EQ(Options.Edit.Flags & 0x80, 0x80);
  ASSERT_EQ(d.doc.History->Count, 2);
  EXPECT_TRUE(d.doc.GetOperation(1)->Chained);

  // A follow-up that fails gives the option back as well.
  SetOperationWorker(okCharFormat, [](TDoc&, TOperationArgs&) { throw EQuilloraError("no font"); });
  EXPECT_THROW(d.doc.PerformOperation(okInsertSymbol, {}), EQuilloraError);
  EXPECT_EQ(Options.Edit.Flags & 0x80, 0x80);
}

TEST_F(FollowUps, TableOfContentsFillsInItsPageReferences) {
  TShownDoc d;
  d.Add("Contents");
  d.Add("Chapter one\t1");
  d.Add("after the table");
  d.Add("Chapter one");
  TField* table = d.AddField(FieldKindCode, ftToc, Span(0, 0, 2, 0), u"TOC \\o \"1-3\"");
  d.AddField(FieldKindCode, ftPageRef, Span(1, 12, 1, 13), u"PAGEREF _Toc1 \\h");
  d.AddField(FieldKindBookmark, 0, Span(3, 0, 3, 11), u"_Toc1");
  d.doc.Caret = TTextPos{2, 0, 0, 0};
  static std::int32_t headings;
  SetOperationWorker(okTableOfContents, [](TDoc& doc, TOperationArgs& a) {
    setTab(doc, 1);
    a.HeadingCount = headings;
  });
  SetOperationWorker(okUpdateFields, recordUpdate);

  headings = 0;  // nothing found: no follow-up
  DocServices().ShowInformation = [](const std::string&) {};
  d.doc.PerformOperation(okTableOfContents, {});
  EXPECT_TRUE(updates.empty());

  headings = 2;
  d.doc.PerformOperation(okTableOfContents, {});
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(FragmentsEqual(updates[0].Range, table->Range));
  EXPECT_EQ(updates[0].Types, types({ftPageRef}));
  const std::int32_t last = d.doc.History->Count - 1;
  EXPECT_TRUE(d.doc.GetOperation(last)->Chained);
  EXPECT_EQ(d.doc.GetOperation(last)->UndoName, unTableOfContents);
  // One undo takes the table with its page numbers.
  d.doc.UndoStep(true);
  EXPECT_EQ(d.doc.HistoryIndex, 0);
}

TEST_F(FollowUps, NewFieldGetsItsResultAndTheCaretGoesToItsEnd) {
  TShownDoc d;
  d.Add("before  after");
  static TField* made;
  made = d.AddField(FieldKindCode, ftDate, Span(0, 7, 0, 8), u"DATE");
  d.doc.Caret = TTextPos{0, 7, 0, 0};
  SetOperationWorker(okInsertFieldOfType, [](TDoc& doc, TOperationArgs& a) {
    setTab(doc, 5);
    a.NewField = made;
  });
  SetOperationWorker(okUpdateFields, [](TDoc& doc, TOperationArgs& a) {
    recordUpdate(doc, a);
    made->Range.EndPos.Offset = 12;  // the result is longer than the placeholder
  });
  d.doc.PerformOperation(okInsertFieldOfType, {});
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(FragmentsEqual(updates[0].Range, Span(0, 7, 0, 8)));
  EXPECT_EQ(updates[0].Types, types({ftDate}));
  ASSERT_EQ(d.doc.History->Count, 2);
  const TOperation* follow = d.doc.GetOperation(1);
  EXPECT_TRUE(follow->Chained);
  EXPECT_EQ(follow->UndoName, unInsertField);
  EXPECT_EQ(follow->CaretAfter.Par, 0);
  EXPECT_EQ(follow->CaretAfter.Offset, 12);
  EXPECT_EQ(d.doc.Caret.Par, 0);
  EXPECT_EQ(d.doc.Caret.Offset, 12);
}

TEST_F(FollowUps, PageNumberingUpdatesThePageFieldsOfTheCaretsSection) {
  TShownDoc d;
  d.Add("one");
  d.Add("two");
  d.Add("three");
  d.doc.UpdateSectionBounds();
  d.doc.Caret = TTextPos{1, 1, 0, 0};
  SetOperationWorker(okPageNumbers, [](TDoc& doc, TOperationArgs&) { setTab(doc, 7); });
  SetOperationWorker(okUpdateFields, recordUpdate);
  d.doc.PerformOperation(okPageNumbers, {});
  ASSERT_EQ(updates.size(), 1u);
  // From the section's start to the last character of its last paragraph.
  EXPECT_TRUE(FragmentsEqual(updates[0].Range, Span(0, 0, 2, 5)));
  EXPECT_EQ(updates[0].Types, types({ftPage, ftPageRef}));
  ASSERT_EQ(d.doc.History->Count, 2);
  EXPECT_EQ(d.doc.GetOperation(1)->UndoName, unPageNumbers);
  EXPECT_TRUE(d.doc.GetOperation(1)->Chained);
}

// A table of contents with what lies around it: a hyperlink of its own to a
// bookmark (twice), one to a bookmark that does not exist, one with a file
// target, a bookmark at its start and a hyperlink outside it.
struct TTocDoc : TShownDoc {
  TField* table = nullptr;
  TTocDoc() {
    Add("Contents");
    Add("Chapter one\t1");
    Add("Chapter two\t2");
    Add("Chapter one");
    Add("Chapter two");
    std::u16string toOne, toTwo, toNothing, toFile, outside;
    BuildHyperlinkInstruction(u"", u"_Toc1", u"", toOne);
    BuildHyperlinkInstruction(u"", u"_Toc2", u"", toTwo);
    BuildHyperlinkInstruction(u"", u"_Gone", u"", toNothing);
    BuildHyperlinkInstruction(u"other.rtf", u"_Toc2", u"", toFile);
    BuildHyperlinkInstruction(u"", u"_Far", u"", outside);
    AddField(FieldKindBookmark, 0, Span(0, 0, 0, 8), u"_Start");
    table = AddField(FieldKindCode, ftToc, Span(0, 0, 3, 0), u"TOC \\o \"1-3\"");
    AddField(FieldKindCode, ftHyperlink, Span(1, 0, 1, 13), toOne);
    AddField(FieldKindCode, ftHyperlink, Span(1, 3, 1, 6), toOne);
    AddField(FieldKindCode, ftHyperlink, Span(2, 0, 2, 13), toTwo);
    AddField(FieldKindCode, ftHyperlink, Span(2, 2, 2, 4), toNothing);
    AddField(FieldKindCode, ftHyperlink, Span(2, 5, 2, 7), toFile);
    AddField(FieldKindBookmark, 0, Span(3, 0, 3, 11), u"_Toc1");
    AddField(FieldKindCode, ftHyperlink, Span(3, 0, 3, 3), outside);
    AddField(FieldKindBookmark, 0, Span(4, 0, 4, 11), u"_Toc2");
    AddField(FieldKindBookmark, 0, Span(4, 2, 4, 5), u"_Far");
  }
};

TTocDoc* tocDoc;
std::vector<std::u16string> removedBookmarks;
std::vector<std::int32_t> askedMessages;
bool answerYes;

TEST_F(FollowUps, RemovingATableOfContentsOffersToRemoveTheBookmarksItReliesOn) {
  removedBookmarks.clear();
  SetOperationWorker(okRemoveTableOfContents, [](TDoc& doc, TOperationArgs&) { setTab(doc, 39); });
  FieldWorkers().CollectFieldsAtSelection = [](TDoc& doc, std::uint8_t code) {
    EXPECT_EQ(code, 255);
    doc.FieldLists[faTablesOfContents]->Clear();
    doc.FieldLists[faTablesOfContents]->Add(tocDoc->table);
  };
  DocServices().AskOptionalMessage = [](std::int32_t number, const std::string&) {
    askedMessages.push_back(number);
    return answerYes;
  };
  for (bool yes : {false, true}) {
    TTocDoc d;
    tocDoc = &d;
    askedMessages.clear();
    answerYes = yes;
    d.doc.PerformOperation(okRemoveTableOfContents, {});
    EXPECT_EQ(askedMessages, std::vector<std::int32_t>{16});
    if (!yes) {
      EXPECT_TRUE(removedBookmarks.empty());
      EXPECT_EQ(d.doc.History->Count, 1);
      continue;
    }
    // The fields are looked at from the last to the first; each bookmark once,
    // and only those the table's own links name or that start with it.
    ASSERT_EQ(d.doc.History->Count, 4);
    for (std::int32_t i = 1; i < 4; ++i) {
      const TOperation* op = d.doc.GetOperation(i);
      ASSERT_EQ(op->Steps->Count, 1);
      const auto* step = dynamic_cast<const TInsDelFieldOperation*>(op->Steps->Get<TSubOperation>(0));
      ASSERT_NE(step, nullptr);
      removedBookmarks.push_back(step->Field->Instruction);
      EXPECT_FALSE(d.doc.Fields->ContainsItem(step->Field));
    }
    EXPECT_EQ(removedBookmarks, (std::vector<std::u16string>{u"_Toc2", u"_Toc1", u"_Start"}));
    EXPECT_EQ(d.doc.GetOperation(0)->UndoName, unRemoveFields);
    for (std::int32_t i = 1; i < 4; ++i) {
      EXPECT_TRUE(d.doc.GetOperation(i)->Chained);
      EXPECT_EQ(d.doc.GetOperation(i)->UndoName, unRemoveFields);
    }
    // One undo takes the table and its bookmarks.
    d.doc.UndoStep(true);
    EXPECT_EQ(d.doc.HistoryIndex, -1);
  }
}

TEST_F(FollowUps, RemovingATableOfContentsWithoutBookmarksAsksNothing) {
  SetOperationWorker(okRemoveTableOfContents, [](TDoc& doc, TOperationArgs&) { setTab(doc, 39); });
  DocServices().AskOptionalMessage = [](std::int32_t number, const std::string&) {
    askedMessages.push_back(number);
    return true;
  };
  askedMessages.clear();
  TShownDoc d;
  d.Add("no table here");
  // Without the field routines the kind is not available and nothing changes.
  EXPECT_THROW(d.doc.PerformOperation(okRemoveTableOfContents, {}), EOperationUnavailable);
  EXPECT_EQ(d.doc.History->Count, 0);
  FieldWorkers().CollectFieldsAtSelection = [](TDoc&, std::uint8_t) {};
  d.doc.PerformOperation(okRemoveTableOfContents, {});
  EXPECT_TRUE(askedMessages.empty());
  EXPECT_EQ(d.doc.History->Count, 1);
}

// The index routines of a test: the entry list is what the test holds; the
// builder notes each call and may add an entry of its own the first time.
struct TIndexCall {
  std::uint8_t ViewMode;
  std::u16string Instruction;
  std::int32_t Entries;
  TTextPos Caret;
};
std::vector<TIndexCall> indexCalls;
std::vector<TField*> indexEntries;
TField* entryAddedByFirstBuild;

void installIndexRoutines() {
  FieldWorkers().UpdateIndexEntryList = [](TDoc& doc) {
    if (!doc.IndexEntries) doc.IndexEntries = new TList();  // the document frees it
    doc.IndexEntries->Clear();
    for (TField* f : indexEntries) doc.IndexEntries->Add(f);
  };
  FieldWorkers().BuildIndex = [](TDoc& doc, const std::u16string& instruction, TList& entries) {
    indexCalls.push_back({doc.ViewMode, instruction, entries.Count, doc.Caret});
    setTab(doc, 81);
    doc.PostActions[0].CaretPos = TTextPos{2, 0, 0, 0};  // after the index
    if (indexCalls.size() == 1 && entryAddedByFirstBuild) indexEntries.push_back(entryAddedByFirstBuild);
  };
}

TEST_F(FollowUps, AnIndexIsBuiltInPrintLayoutAndAgainWhileItsEntriesMove) {
  struct TCase {
    bool EntriesChange;
    std::size_t Builds;
  };
  for (const TCase& c : {TCase{false, 1}, TCase{true, 2}}) {
    TShownDoc d;
    d.Add("Apple");
    d.Add("Index goes here");
    d.Add("Pear");
    TField* apple = d.AddField(FieldKindCode, ftIndexEntry, Span(0, 0, 0, 1), u"XE \"Apple\"");
    TField* pear = d.AddField(FieldKindCode, ftIndexEntry, Span(2, 0, 2, 1), u"XE \"Pear\"");
    indexEntries = {pear, apple};
    indexCalls.clear();
    entryAddedByFirstBuild = c.EntriesChange ? d.AddField(FieldKindCode, ftIndexEntry, Span(2, 1, 2, 2), u"XE \"P\"")
                                             : nullptr;
    installIndexRoutines();
    d.doc.ViewMode = vmDraft;
    d.doc.Caret = TTextPos{2, 0, 0, 0};
    const std::int32_t flagDepth = d.doc.FlagStack->Count;
    std::u16string instruction = u"INDEX \\c \"2\"";
    d.doc.PerformOperation(okIndex, {&instruction});

    ASSERT_EQ(indexCalls.size(), c.Builds);
    EXPECT_EQ(indexCalls[0].ViewMode, vmPrintLayout);
    EXPECT_EQ(indexCalls[0].Instruction, instruction);
    EXPECT_EQ(indexCalls[0].Entries, 2);
    EXPECT_EQ(d.doc.ViewMode, vmDraft);
    EXPECT_EQ(d.doc.FlagStack->Count, flagDepth);
    ASSERT_EQ(d.doc.History->Count, static_cast<std::int32_t>(c.Builds));
    EXPECT_EQ(d.doc.GetOperation(0)->UndoName, unIndex);
    if (c.Builds == 2) {
      // Built again at the end of the paragraph before the caret, with the
      // same arguments, and undone with the first build.
      EXPECT_EQ(indexCalls[1].ViewMode, vmPrintLayout);
      EXPECT_EQ(indexCalls[1].Instruction, instruction);
      EXPECT_EQ(indexCalls[1].Entries, 3);
      EXPECT_EQ(indexCalls[1].Caret.Par, 1);
      EXPECT_EQ(indexCalls[1].Caret.Offset, d.doc.GetPar(1)->GetLength() - 1);
      EXPECT_TRUE(d.doc.GetOperation(1)->Chained);
      EXPECT_EQ(d.doc.GetOperation(1)->UndoName, unIndex);
      d.doc.UndoStep(true);
      EXPECT_EQ(d.doc.HistoryIndex, -1);
    }
  }
}

TEST_F(FollowUps, AnIndexThatCannotBeBuiltLeavesTheViewAsItWas) {
  TShownDoc d;
  d.Add("text");
  d.doc.ViewMode = vmDraft;
  const std::int32_t flagDepth = d.doc.FlagStack->Count;
  std::u16string instruction = u"INDEX";
  EXPECT_THROW(d.doc.PerformOperation(okIndex, {&instruction}), EOperationUnavailable);
  indexEntries.clear();
  installIndexRoutines();
  FieldWorkers().BuildIndex = [](TDoc& doc, const std::u16string&, TList&) {
    setTab(doc, 81);
    throw EQuilloraError("no room");
  };
  const std::int32_t tab = d.doc.DefaultTabWidth;
  EXPECT_THROW(d.doc.PerformOperation(okIndex, {&instruction}), EQuilloraError);
  EXPECT_EQ(d.doc.DefaultTabWidth, tab);
  EXPECT_EQ(d.doc.ViewMode, vmDraft);
  EXPECT_EQ(d.doc.FlagStack->Count, flagDepth);
  EXPECT_EQ(d.doc.History->Count, 0);
}

// A draft view has pages of its own: the pages an index was built with are
// compared in print layout, or the index would be built over and over.
TEST_F(FollowUps, AnIndexBuiltFromADraftViewOfALongDocumentIsBuiltOnce) {
  TShownDoc d;
  for (int i = 0; i < 300; ++i) d.Add("Line of text number " + std::to_string(i));
  indexEntries = {d.AddField(FieldKindCode, ftIndexEntry, Span(250, 0, 250, 1), u"XE \"Line\"")};
  indexCalls.clear();
  entryAddedByFirstBuild = nullptr;
  installIndexRoutines();
  FieldWorkers().BuildIndex = [](TDoc& doc, const std::u16string& instruction, TList& entries) {
    TTextPos at = static_cast<TField*>(entries.Get<TField>(0))->Range.StartPos;
    LocatePos(doc, at, false);
    EXPECT_GT(at.Page, 0);  // the entry lies past the first page
    indexCalls.push_back({doc.ViewMode, instruction, entries.Count, doc.Caret});
    setTab(doc, 81);
    if (indexCalls.size() > 3) throw EQuilloraError("built over and over");
  };
  d.doc.ViewMode = vmDraft;
  std::u16string instruction = u"INDEX";
  d.doc.PerformOperation(okIndex, {&instruction});
  EXPECT_EQ(indexCalls.size(), 1u);
  EXPECT_EQ(d.doc.ViewMode, vmDraft);
}

}  // namespace
