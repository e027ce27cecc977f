// The formats on either side of the caret and of typed text: beside field
// marks, at a paragraph's end, under the format brush.
#include <gtest/gtest.h>

#include "document/model/CaretFormats.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "tests/document/TextDocFixture.h"

namespace {

// "ab", a code field holding bold "cd", "ef".
struct TFieldPar : TTextDoc {
  TField field{FieldKindCode};
  TFieldPar() {
    Add("x");
    const std::int32_t id = doc.Refs.Add(&field);
    field.FieldType = ftPage;
    TPar* p = doc.GetPar(0);
    p->Content.SetSize(0);
    p->Content.AppendString("ab");
    AppendContentRecord(p->Content, ccFieldStart, id);
    AppendContentRecord(p->Content, cfBold, 1);
    p->Content.AppendString("cd");
    AppendContentRecord(p->Content, cfBold, 0);
    AppendContentRecord(p->Content, ccFieldEnd, id);
    p->Content.AppendString("ef");
    AppendContentRecord(p->Content, cfBold, 1);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    MakeFragment(0, 2, 0, 4, field.Range);
    doc.Fields->Add(&field);
  }
  ~TFieldPar() {
    doc.Fields->Clear();
    doc.Refs.Remove(doc.Refs.IdOf(&field));
  }
  void CaretAt(std::int32_t Offset) {
    doc.Caret = TTextPos{0, Offset, 0, 0};
    doc.CurrentCharFormat = DefaultCharFormat;
    doc.CurrentCharFormat.Italic = 1;  // shows where the current format is taken
    UpdateCaretFormats(doc, doc.Caret, false);
  }
};

}  // namespace

TEST(CaretFormats, TheMarksBesideTheCaret) {
  TFieldPar d;
  EXPECT_EQ(FieldMarkBesideCaret(d.doc, 0, 2), bmFieldStart);
  EXPECT_EQ(FieldMarkBesideCaret(d.doc, 0, 4), bmFieldEnd);
  EXPECT_EQ(FieldMarkBesideCaret(d.doc, 0, 1), bmNone);
  EXPECT_EQ(FieldMarkBesideCaret(d.doc, 0, 5), bmNone);
  EXPECT_EQ(FieldMarkBesideCaret(d.doc, 0, 0), bmNone);
  EXPECT_EQ(FieldMarkBesideCaret(d.doc, 5, 0), bmNone);
}

TEST(CaretFormats, BesideFieldMarksBothSidesAreReadRaw) {
  TFieldPar d;
  // Right after the field: the field's own last character, then the text after it.
  d.CaretAt(4);
  EXPECT_EQ(d.doc.FormatBeforeCaret.Bold, 1);
  EXPECT_EQ(d.doc.FormatBeforeCaret.Italic, 0);
  EXPECT_EQ(d.doc.FormatAfterCaret.Bold, 0);
  EXPECT_EQ(d.doc.TypingFormat.Italic, 1);  // typing keeps the current format
  // Before the field start: after = the field's first character.
  d.CaretAt(2);
  EXPECT_EQ(d.doc.FormatAfterCaret.Bold, 1);
  EXPECT_EQ(d.doc.FormatBeforeCaret.Bold, 0);
  EXPECT_EQ(d.doc.FormatBeforeCaret.Italic, 0);
  // Elsewhere: the current format before, the format at the caret after.
  d.CaretAt(5);
  EXPECT_EQ(d.doc.FormatBeforeCaret.Italic, 1);
}

TEST(CaretFormats, EndOfParagraphFlagAndFormatBrush) {
  TFieldPar d;
  d.doc.TypeAtParagraphEnd = 1;
  d.CaretAt(0);
  EXPECT_EQ(d.doc.TypingFormat.Bold, 1);  // the paragraph mark is bold
  EXPECT_EQ(d.doc.TypingFormat.Italic, 0);
  d.doc.TypeAtParagraphEnd = 0;
  static TCharFormat picked = UnsetCharFormat;
  picked.Underline = 3;
  static std::int32_t mode = 2;
  DocServices().FormatBrushMode = [] { return mode; };
  DocServices().PickedFormat = []() -> const TCharFormat* { return &picked; };
  DocServices().HighlighterColor = [] { return 0x00FFFF; };
  DocServices().FontBrushColor = [] { return 0x0000FF; };
  d.CaretAt(5);
  EXPECT_EQ(d.doc.TypingFormat.Underline, 3);
  EXPECT_EQ(d.doc.TypingFormat.Italic, 1);  // unset fields of the picked format leave it
  mode = 4;
  d.CaretAt(5);
  EXPECT_EQ(d.doc.TypingFormat.Highlight, 0x00FFFF);
  mode = 5;
  d.doc.Selection->SetFragment(0, 0, 0, 1);  // with a selection too
  UpdateCaretFormats(d.doc, d.doc.Caret, false);
  EXPECT_EQ(d.doc.TypingFormat.Color, 0x0000FF);
  DocServices() = TDocServices{};
}

TEST(CaretFormats, OccurrencesAreForgottenWhenTheFormatIsUpdated) {
  TFieldPar d;
  d.doc.OccurrenceState = -2;
  d.doc.OccurrenceSelection->SetFragment(0, 0, 0, 1);
  TFragment second;
  MakeFragment(0, 4, 0, 5, second);
  d.doc.OccurrenceSelection->Insert(1, second);
  UpdateCurrentFormat(d.doc);
  EXPECT_EQ(d.doc.OccurrenceState, -1);
  EXPECT_TRUE(d.doc.Flag(mfOccurrencesSwitchedOff));
  // While the location preview sets the selection nothing is forgotten.
  d.doc.OccurrenceState = 3;
  d.doc.SetFlag(mfPreviewSetsSelection, true);
  UpdateCurrentFormat(d.doc);
  EXPECT_EQ(d.doc.OccurrenceState, 3);
}
