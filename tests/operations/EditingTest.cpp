/*
 * Runs the editing operations on small documents and compares text, raw formats, the field list
 * and the history before and after undo and redo. Typing and the failure cases go through
 * PerformOperation, which finds its work in the worker table that the fixture fills. The other
 * tests mostly call the insert, delete and copy functions directly inside RunAsOperation, which
 * opens, closes and commits one operation around them. A snapshot taken before the edit is the
 * yardstick: it holds each paragraph's stream, characters and format, so a restored text with a
 * lost format still fails.
 */
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "document/history/InsDel.h"
#include "document/model/DocServices.h"

using namespace edittest;

namespace {

class Editing : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEditingWorkers(); }
  // One test replaces the okInputContent worker and another sets GroupUndo. Both are shared state,
  // so they are reset here to keep them from the tests that follow.
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
  }
};

}  // namespace

// Each character is an operation of its own, hence the count of five, and the grouping happens
// only when steps are undone or redone. Undo takes a space together with the word after it: "ab
// cd" becomes "ab", then "". Redo takes the space with the word before it: "ab ", then "ab cd".
TEST_F(Editing, TypingIsUndoneWordByWord) {
  TDoc doc(false);
  Fill(doc, {""});
  for (char c : std::string("ab cd")) Type(doc, c);
  ASSERT_EQ(Text(doc, 0), "ab cd");
  EXPECT_EQ(doc.History->Count, 5);
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unTextInput);
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "ab");
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "");
  EXPECT_FALSE(doc.CanUndo());
  doc.RedoStep();
  EXPECT_EQ(Text(doc, 0), "ab ");
  doc.RedoStep();
  EXPECT_EQ(Text(doc, 0), "ab cd");
  EXPECT_EQ(doc.Caret.Offset, 5);
}

// With no word typed after the space, one undo takes all three characters and puts the caret back
// at 1, where typing began.
TEST_F(Editing, ASpaceTypedLastIsUndoneWithItsWord) {
  TDoc doc(false);
  Fill(doc, {"x"});
  doc.Caret.Offset = 1;
  for (char c : std::string("ab ")) Type(doc, c);
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "x");
  EXPECT_EQ(doc.Caret.Offset, 1);
}

TEST_F(Editing, WithoutGroupUndoEachCharacterIsOneStep) {
  // UndoStep(true) is called as in the grouped tests, so this service alone makes the undo stop
  // after "b".
  DocServices().GroupUndo = [] { return false; };
  TDoc doc(false);
  Fill(doc, {""});
  for (char c : std::string("ab")) Type(doc, c);
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "a");
}

TEST_F(Editing, TypingAtNonAdjacentPlacesIsNotGrouped) {
  TDoc doc(false);
  Fill(doc, {"0123456789"});
  doc.Caret.Offset = 1;
  Type(doc, 'a');
  // The caret kept in the post action and the document's own caret both move to 8, away from
  // offset 2 where the text after "a" continues. The undo may then remove only "b".
  doc.PostActions[0].CaretPos.Offset = 8;
  doc.Caret.Offset = 8;
  Type(doc, 'b');
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "0a123456789");
}

TEST_F(Editing, TypingOverTheSelectionReplacesIt) {
  TDoc doc(false);
  Fill(doc, {"hello world", "second"});
  // The range covers "world", the paragraph mark and "sec". What remains is "hello " and "ond",
  // joined in one paragraph around the typed "W". Deletion and typing form one step, so a single
  // undo restores both paragraphs and the selection.
  doc.Selection->SetFragment(0, 6, 1, 3);
  Type(doc, 'W');
  EXPECT_EQ(doc.GetParCount(), 1);
  EXPECT_EQ(Text(doc, 0), "hello Wond");
  EXPECT_TRUE(doc.Selection->IsEmpty());
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "hello world");
  EXPECT_EQ(Text(doc, 1), "second");
  EXPECT_FALSE(doc.Selection->IsEmpty());
}

TEST_F(Editing, CharacterAfterAFieldEndStaysOutsideTheField) {
  TDoc doc(false);
  Fill(doc, {""});
  auto* field = new TTestField();
  // The start and end records name the field by this id, so it must be known to the document
  // before the content is built.
  const std::int32_t id = doc.Refs.Add(field);
  TMemory content;
  AppendContentRecord(content, ccFieldStart, id);
  content.AppendString("f");
  AppendContentRecord(content, ccFieldEnd, id);
  RunAsOperation(doc, [&] { InsertContentAt(doc, content, TTextPos{}, 0); });
  EXPECT_EQ(doc.Fields->Count, 1);
  const auto before = Snapshot(doc);
  RunAsOperation(doc, [&] {
    // Offsets count characters only, not records. Offset 1 therefore fits both before and after
    // the field's end record, and the insertion has to choose the place after it.
    TMemory x;
    x.AppendString("x");
    InsertPlainText(doc, x, TTextPos{0, 1, 0, 0}, 0);
  });
  TPar* p = doc.GetPar(0);
  p->NormalizeContent();
  const std::string s(p->Content.View());
  // "f", the end mark, then "x".
  const auto fPos = s.find('f'), xPos = s.find('x');
  ASSERT_NE(xPos, std::string::npos);
  // One byte for "f" and one whole record lie between the two letters. The record starts at fPos +
  // 1 and has its code in the second byte, which is why the next check reads fPos + 2.
  EXPECT_EQ(xPos, fPos + 1 + ContentRecordSize);
  EXPECT_EQ(static_cast<std::uint8_t>(s[fPos + 2]), ccFieldEnd);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
  // Deleting the whole field takes it out of the field list; undo puts it back.
  RunAsOperation(doc, [&] { DeleteRange(doc, Range(0, 0, 0, 1), 0); });
  EXPECT_EQ(doc.Fields->Count, 0);
  doc.UndoStep(true);
  EXPECT_EQ(doc.Fields->Count, 1);
  EXPECT_EQ(Snapshot(doc), before);
}

TEST_F(Editing, DeletingABoldWordKeepsTheFormatsAround) {
  TDoc doc(false);
  Fill(doc, {""});
  TMemory content;
  content.AppendString("one ");
  AppendContentRecord(content, cfBold, 1);
  content.AppendString("two");
  AppendContentRecord(content, cfBold, 0);
  content.AppendString(" three");
  RunAsOperation(doc, [&] { InsertContentAt(doc, content, TTextPos{}, 0); });
  const auto before = Snapshot(doc);
  // Offsets 4 to 7 are "two". The two spaces around it meet, and offset 4 is now the second of
  // them, which must not pick up the bold.
  RunAsOperation(doc, [&] { DeleteRange(doc, Range(0, 4, 0, 7), 0); });
  EXPECT_EQ(Text(doc, 0), "one  three");
  TCharFormat f;
  doc.GetRawCharFormatAt(0, 4, f);
  EXPECT_EQ(f.Bold, 0);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
  doc.GetRawCharFormatAt(0, 5, f);
  EXPECT_EQ(f.Bold, 1);
  doc.GetRawCharFormatAt(0, 7, f);
  EXPECT_EQ(f.Bold, 0);
  // Deleting from the start of a bold run keeps the plain text after it plain.
  RunAsOperation(doc, [&] { DeleteRange(doc, Range(0, 0, 0, 6), 0); });
  // The deleted range 0 to 6 is "one tw", which contains the record that turns bold on. The
  // remaining text is "o three": its "o" must still be bold, and the space at offset 1 must be
  // plain.
  doc.GetRawCharFormatAt(0, 0, f);
  EXPECT_EQ(f.Bold, 1);
  doc.GetRawCharFormatAt(0, 1, f);
  EXPECT_EQ(f.Bold, 0);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
}

TEST_F(Editing, WholeParagraphsAtTheEndComeBackWithTheirFormats) {
  TDoc doc(false);
  Fill(doc, {"first", "second", "third"});
  // The formats are set before the snapshot is taken, so they belong to the state that undo has to
  // restore.
  doc.GetPar(0)->EditParFormat().Alignment = 1;  // the paragraph before is centred
  doc.GetPar(2)->EditParFormat().Alignment = 2;  // the second keeps the default
  const auto before = Snapshot(doc);
  // Paragraph 3 does not exist: one past the last paragraph, at offset 0, stands for the end of
  // the document. The range thus covers "second" and "third" with their marks.
  RunAsOperation(doc, [&] { DeleteRange(doc, Range(1, 0, 3, 0), 0); });
  EXPECT_EQ(doc.GetParCount(), 1);
  EXPECT_EQ(doc.StoryParCounts[StoryMain], 1);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
  // The centred paragraph 0 is the only one left after the deletion. A paragraph rebuilt by
  // splitting it would come back with alignment 1 instead of the default.
  EXPECT_EQ(doc.GetPar(1)->ParFormat().Alignment, DefaultParFormat.Alignment);
  doc.RedoStep();
  EXPECT_EQ(doc.GetParCount(), 1);
}

TEST_F(Editing, DeletingAcrossParagraphsAndUndoingAThousandTimes) {
  TDoc doc(false);
  Fill(doc, {"alpha beta", "gamma", "delta epsilon"});
  doc.GetPar(1)->EditParFormat().LeftIndent = 720;
  const auto before = Snapshot(doc);
  // The range takes "beta", all of "gamma" and "delta ", leaving "alpha " joined to "epsilon". The
  // indent of 720 goes with the middle paragraph, and each undo must bring it back.
  RunAsOperation(doc, [&] { DeleteRange(doc, Range(0, 6, 2, 6), 0); });
  const auto after = Snapshot(doc);
  EXPECT_EQ(Text(doc, 0), "alpha epsilon");
  // Anything an undo or redo leaves behind would add up over the rounds. The assertions stop at
  // the first round that differs and print its number.
  for (int i = 0; i < 1000; ++i) {
    doc.UndoStep(true);
    ASSERT_EQ(Snapshot(doc), before) << i;
    doc.RedoStep();
    ASSERT_EQ(Snapshot(doc), after) << i;
  }
}

TEST_F(Editing, BadPositionsAreRefusedAndChangeNothing) {
  TDoc doc(false);
  Fill(doc, {"abc"});
  const auto before = Snapshot(doc);
  TMemory text;
  text.AppendString("x");
  std::uint16_t flags = 0;
  // The paragraph has three characters and its mark, so offset 99 is no position in it. The
  // operation must throw before it changes or records anything.
  doc.Caret = TTextPos{0, 99, 0, 0};
  EXPECT_THROW(doc.PerformOperation(okInputText, {&text, &flags}), EQuilloraError);
  EXPECT_EQ(Snapshot(doc), before);
  TFragment bad = Range(0, 1, 5, 0);  // past the document end
  EXPECT_THROW(doc.PerformOperation(okDeleteText, {nullptr, &bad.StartPos, &bad.EndPos, &flags}), EQuilloraError);
  EXPECT_EQ(Snapshot(doc), before);
  EXPECT_EQ(doc.History->Count, 0);
}

TEST_F(Editing, AWorkerFailingHalfWayLeavesTheDocumentUnchanged) {
  TDoc doc(false);
  Fill(doc, {"one", "two"});
  doc.Caret = TTextPos{0, 1, 0, 0};
  const auto before = Snapshot(doc);
  SetOperationWorker(okInputContent, [](TDoc& d, TOperationArgs&) {
    TMemory t;
    t.AppendString("new\rtext");
    InsertPlainText(d, t, TTextPos{0, 2, 0, 0}, 0);
    DeleteRange(d, TFragment{{1, 0, 0, 0}, {2, 1, 0, 0}}, 0);
    throw EQuilloraError("Out of memory.");
  });
  EXPECT_THROW(doc.PerformOperation(okInputContent, {}), EQuilloraError);
  EXPECT_EQ(Snapshot(doc), before);
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(doc.Caret.Offset, 1);
  // A character typed afterwards shows that the failed operation is closed and that the caret at 1
  // still works.
  Type(doc, 'x');
  EXPECT_EQ(Text(doc, 0), "oxne");
}

TEST_F(Editing, FastReplaceExchangesCharactersInPlace) {
  TDoc doc(false);
  Fill(doc, {"page 12"});
  const auto before = Snapshot(doc);
  // The sub-operation is built by hand: its fields are set, Redo makes the change, and
  // AddSubOperation hands it to the open operation so that undo can reach it.
  RunAsOperation(doc, [&] {
    auto* s = new TFastReplaceTextOperation(&doc);
    s->Par = 0;
    s->Offset = 5;
    s->Text = "34";
    s->Redo();
    doc.AddSubOperation(s);
  });
  EXPECT_EQ(Text(doc, 0), "page 34");
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
  RunAsOperation(doc, [&] {
    auto* s = new TFastReplaceTextOperation2(&doc);
    s->Par = 0;
    // "page 12" has seven characters, so offset 7 is the paragraph mark itself, which is exchanged
    // for a page break character.
    s->Offset = 7;
    s->Char = scPageBreak;
    s->Redo();
    doc.AddSubOperation(s);
  });
  EXPECT_EQ(doc.GetPar(0)->CharText().Data[7], scPageBreak);
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
}

namespace {

// Appends each UTF-16 unit low byte first, with no terminator: U+2013 becomes the bytes 13 and 20
// in hex. InsertPlainText reads the bytes this way when ifUnicodeText is set.
void Utf16(std::u16string_view text, TMemory& m) {
  for (char16_t c : text) {
    m.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
    m.AppendByte(static_cast<std::uint8_t>(c >> 8));
  }
}

}  // namespace

TEST_F(Editing, UnicodePlainTextWithSpecialCharacters) {
  TDoc doc(false);
  Fill(doc, {"ab"});
  const auto before = Snapshot(doc);
  TTextPos end;
  // A dash, a no-break space, a line break (11), a character no code page of
  // the font holds, a CR LF and an LF CR pair (one break each), then "z".
  TMemory text;
  Utf16(u"x\u2013\u00A0\x0B\u4E2D\r\ny\n\rz\x01", text);
  RunAsOperation(doc, [&] { end = InsertPlainText(doc, text, TTextPos{0, 1, 0, 0}, ifUnicodeText); });
  ASSERT_EQ(doc.GetParCount(), 3);
  // After "a" and "x" come the codes for the dash, the no-break space and the line break, in that
  // order. The sixth character belongs to U+4E2D, whose single byte is not compared here;
  // GetWideText shows what it means.
  EXPECT_EQ(Text(doc, 0).substr(0, 5), "ax\x0F\x0C\x07");
  EXPECT_EQ(Text(doc, 0).size(), 6u);
  EXPECT_EQ(Text(doc, 1), "y");
  // The trailing control character 1 is dropped, so "z" meets the old "b" directly. The returned
  // position is between the two, at offset 1.
  EXPECT_EQ(Text(doc, 2), "zb");
  EXPECT_EQ(end.Par, 2);
  EXPECT_EQ(end.Offset, 1);
  // The wide character reads back as itself.
  EXPECT_EQ(doc.GetPar(0)->GetWideText().substr(5, 1), u"\u4E2D");
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
}

TEST_F(Editing, PlainTextInAGivenFormat) {
  TDoc doc(false);
  Fill(doc, {"ab"});
  TCharFormat bold = DefaultCharFormat;
  bold.Bold = 1;
  TMemory m;
  m.AppendString("XY");
  RunAsOperation(doc, [&] { InsertPlainText(doc, m, TTextPos{0, 1, 0, 0}, 0, &bold); });
  EXPECT_EQ(Text(doc, 0), "aXYb");
  TCharFormat f;
  // Offsets 1 and 2 are the inserted "XY". Offset 3 is the old "b", which shows that the given
  // format ends with the insertion.
  for (std::int32_t offset : {0, 1, 2, 3}) {
    doc.GetRawCharFormatAt(0, offset, f);
    EXPECT_EQ(f.Bold, offset == 1 || offset == 2 ? 1 : DefaultCharFormat.Bold) << offset;
  }
}

TEST_F(Editing, RangesCopiedAndMovedWithTheirFormats) {
  TDoc doc(false);
  Fill(doc, {"one two", "three", "four"});
  // "two" bold.
  TCharFormat bold = DefaultCharFormat;
  bold.Bold = 1;
  TMemory two;
  two.AppendString("two");
  // "two" is deleted and inserted again with a bold format, since this fixture registers only the
  // editing workers. The snapshot comes after it, so the undo steps below return to the bold text.
  RunAsOperation(doc, [&] {
    DeleteRange(doc, Range(0, 4, 0, 7), 0);
    InsertPlainText(doc, two, TTextPos{0, 4, 0, 0}, 0, &bold);
  });
  const auto before = Snapshot(doc);
  auto boldAt = [&](std::int32_t par, std::int32_t offset) {
    TCharFormat f;
    doc.GetRawCharFormatAt(par, offset, f);
    return f.Bold == 1;
  };

  // A copy of "wo" (inside the bold run) to the start of "four".
  TFragment placed;
  // Bold begins at offset 4, before the copied range, so the copy has to bring that format along.
  // It also has to end it again, or "four" would turn bold.
  RunAsOperation(doc, [&] { placed = CopyRangeTo(doc, Range(0, 5, 0, 7), TTextPos{2, 0, 0, 0}, 0); });
  EXPECT_EQ(Text(doc, 2), "wofour");
  EXPECT_TRUE(FragmentsEqual(placed, Range(2, 0, 2, 2)));
  EXPECT_TRUE(boldAt(2, 0));
  EXPECT_FALSE(boldAt(2, 2));
  EXPECT_EQ(Text(doc, 0), "one two");
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);

  // A copy across a paragraph mark: "two" + mark + "th".
  RunAsOperation(doc, [&] { placed = CopyRangeTo(doc, Range(0, 4, 1, 2), TTextPos{2, 2, 0, 0}, 0); });
  ASSERT_EQ(doc.GetParCount(), 4);
  EXPECT_EQ(Text(doc, 2), "fotwo");
  EXPECT_EQ(Text(doc, 3), "thur");
  EXPECT_TRUE(FragmentsEqual(placed, Range(2, 2, 3, 2)));
  EXPECT_TRUE(boldAt(2, 2));
  EXPECT_FALSE(boldAt(3, 0));
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);

  // A move of "three" before "one": the text leaves its place.
  RunAsOperation(doc, [&] { placed = CopyRangeTo(doc, Range(1, 0, 1, 5), TTextPos{0, 0, 0, 0}, crMove); });
  EXPECT_EQ(Text(doc, 0), "threeone two");
  EXPECT_EQ(Text(doc, 1), "");
  EXPECT_TRUE(FragmentsEqual(placed, Range(0, 0, 0, 5)));
  EXPECT_TRUE(boldAt(0, 9));
  doc.UndoStep(true);
  EXPECT_EQ(Snapshot(doc), before);
  // A moved range cannot take itself in; nothing is recorded.
  auto* op = new TOperation(&doc, unOperation);
  doc.BeginOperation(op);
  EXPECT_THROW(CopyRangeTo(doc, Range(1, 0, 1, 5), TTextPos{1, 2, 0, 0}, crMove), EQuilloraError);
  doc.EndOperation();
  EXPECT_TRUE(op->IsEmpty());
  delete op;
  EXPECT_EQ(Snapshot(doc), before);
}
