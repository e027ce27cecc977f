// Fields that need a document: date texts, note references, marks that move.
#include <gtest/gtest.h>

#include "core/utils/DateTime.h"
#include "document/model/Field.h"
#include "tests/document/TextDocFixture.h"

namespace {

struct TFieldDoc : TTextDoc {
  std::vector<std::unique_ptr<TField>> owned;
  ~TFieldDoc() { doc.Fields->Clear(); }
  TField* AddField(std::uint8_t Kind, TFragment Range, std::u16string Instruction = {}) {
    owned.push_back(std::make_unique<TField>(Kind));
    TField* f = owned.back().get();
    f->Range = Range;
    f->Instruction = std::move(Instruction);
    doc.Fields->Add(f);
    doc.SetFlag(mfFieldIndexStale, false);  // listed by hand, without marks: the index is current
    return f;
  }
};

TFragment Range(std::int32_t P1, std::int32_t O1, std::int32_t P2, std::int32_t O2) {
  TFragment r;
  MakeFragment(P1, O1, P2, O2, r);
  return r;
}

}  // namespace

TEST(FieldDates, PictureDefaultsAndCase) {
  const double date = EncodeDateTime(2024, 3, 5, 14, 7);
  TField f;
  f.FieldType = ftDate;
  std::u16string text;
  GetFieldDateText(f, 1033, text, 0);
  EXPECT_TRUE(text.empty());  // no date
  f.Instruction = u"DATE \\@ \"yyyy-MM-dd HH:mm\"";
  GetFieldDateText(f, 1033, text, date);
  EXPECT_EQ(text, u"2024-03-05 14:07");
  f.Instruction = u"DATE \\@ \"MMMM d\" \\* Upper";
  GetFieldDateText(f, 1033, text, date);
  EXPECT_EQ(text, u"MARCH 5");
  // Without a picture: the language's first date picture (its short date),
  // for a TIME field its first time picture.
  f.Instruction = u"DATE";
  GetFieldDateText(f, 1033, text, date);
  EXPECT_NE(text.find(u"2024"), std::u16string::npos);
  f.FieldType = ftTime;
  f.Instruction = u"TIME";
  GetFieldDateText(f, 1033, text, date);
  EXPECT_EQ(text.find(u"2024"), std::u16string::npos);
  EXPECT_NE(text.find(u"7"), std::u16string::npos);
}

TEST(FieldNotes, NoteRefFindsTheReferenceAtItsBookmark) {
  TFieldDoc d;
  d.Add("See note x here.");
  TField* bookmark = d.AddField(FieldKindBookmark, Range(0, 4, 0, 10), u"Mark1");
  TField* note = d.AddField(FieldKindNoteReference, Range(0, 9, 0, 10));
  TField ref;
  ref.Instruction = u"NOTEREF mark1 \\h";  // bookmark names compare without case
  // Not at the bookmark's start: the reference at its last character.
  EXPECT_EQ(FindReferencedNote(ref, d.doc), note);
  bookmark->Range = Range(0, 9, 0, 9);
  EXPECT_EQ(FindReferencedNote(ref, d.doc), note);
  bookmark->Range = Range(0, 0, 0, 0);  // empty and not at the note
  EXPECT_EQ(FindReferencedNote(ref, d.doc), nullptr);
  ref.Instruction = u"NOTEREF missing";
  EXPECT_EQ(FindReferencedNote(ref, d.doc), nullptr);
}

TEST(FieldMarks, FieldsTakeThePositionsOfTheirMarksAfterAMove) {
  TFieldDoc d;
  d.Add("first");
  d.Add("second");
  TField* f = d.AddField(FieldKindCode, Range(1, 1, 1, 3));
  TField* g = d.AddField(FieldKindCode, Range(0, 2, 0, 4));
  const std::int32_t id = d.doc.Refs.Add(f);
  // Field marks around "ec" of paragraph 1, which now stands first.
  TPar* p = d.doc.GetPar(1);
  p->Content.SetSize(0);
  p->Content.AppendString("s");
  AppendContentRecord(p->Content, ccFieldStart, id);
  p->Content.AppendString("ec");
  AppendContentRecord(p->Content, ccFieldEnd, id);
  p->Content.AppendString("ond");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  void* first = d.doc.Pars->GetItem(0);
  d.doc.Pars->PutItem(0, d.doc.Pars->GetItem(1));
  d.doc.Pars->PutItem(1, first);
  RelocateFieldMarks(d.doc, 0, 1);
  EXPECT_EQ(f->Range.StartPos.Par, 0);
  EXPECT_EQ(f->Range.StartPos.Offset, 1);
  EXPECT_EQ(f->Range.EndPos.Offset, 3);
  // The field list is in the order of the start marks again.
  EXPECT_EQ(d.doc.Fields->Get<TField>(0), f);
  EXPECT_EQ(d.doc.Fields->Get<TField>(1), g);
  d.doc.Refs.Remove(id);
}
