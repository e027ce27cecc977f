/*
 * Checks how a paragraph numbers its note references and how the marks inside a note's text copy
 * the number of their reference. The fixture builds one paragraph with two automatic footnotes, an
 * automatic endnote and a note with a fixed mark. Numbering takes running counters, writes the
 * marks and tells whether anything changed.
 */
#include <gtest/gtest.h>

#include "document/layout/Line.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"

namespace {

struct Notes : ::testing::Test {
  TDocRefTable refs;
  TSection section{nullptr};
  TField foot1Text{FieldKindNoteText}, foot1{FieldKindNoteReference};
  TField endText{FieldKindNoteText}, end1{FieldKindNoteReference};
  TField foot2Text{FieldKindNoteText}, foot2{FieldKindNoteReference};
  TField fixedText{FieldKindNoteText}, fixed{FieldKindNoteReference};
  TPar* par = nullptr;

  // Ties reference and text to each other. The endnote property sits on the text, the automatic
  // one on the reference. The mark starts as a question mark so that an untouched reference can be
  // recognised.
  void link(TField& ref, TField& text, bool endnote, bool automatic) {
    ref.NoteText = &text;
    text.Reference = &ref;
    text.IsEndnote = endnote ? 1 : 0;
    ref.NoteFlags = automatic ? nfAutoNumbered : 0;
    ref.MarkText = "?";
  }
  // Field records take no character position, so a note adds just one character, the reference
  // itself.
  void note(TField& ref) {
    const std::int32_t id = refs.Add(&ref);
    AppendContentRecord(par->Content, ccFieldStart, id);
    AppendContentRecord(par->Content, ccSpecialChar, scNoteReference);
    AppendContentRecord(par->Content, ccFieldEnd, id);
  }
  // The character positions are 3 for foot1, 8 for end1, 9 for fixed and 10 for foot2.
  void SetUp() override {
    link(foot1, foot1Text, false, true);
    link(end1, endText, true, true);
    link(foot2, foot2Text, false, true);
    link(fixed, fixedText, false, false);
    par = AllocPar(nullptr, &refs);
    par->Content.AppendString("One");
    note(foot1);
    par->Content.AppendString(" two");
    note(end1);
    note(fixed);
    AppendContentRecord(par->Content, cfBold, 1);
    note(foot2);
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
  }
  void TearDown() override { ReleasePar(par); }
};

// The counters go in as the next number and come out advanced: two footnotes take 3 and 4 and
// leave 5. The list receives the note texts, not the references.
TEST_F(Notes, AutomaticReferencesAreNumberedByKind) {
  std::int32_t foot = 3, end = 1;
  TList changed;
  EXPECT_TRUE(par->UpdateNoteNumbers(0, foot, end, section, &changed));
  EXPECT_EQ(foot1.MarkText, "3");
  EXPECT_EQ(foot2.MarkText, "4");
  EXPECT_EQ(end1.MarkText, "i");  // endnotes in lower-case Roman by default
  EXPECT_EQ(fixed.MarkText, "?");  // a note with its own mark keeps it
  EXPECT_EQ(foot, 5);
  EXPECT_EQ(end, 2);
  ASSERT_EQ(changed.Count, 3);
  EXPECT_EQ(changed.Get<TField>(0), &foot1Text);

  // With the same starting numbers the marks already match, so no change is reported.
  foot = 3;
  end = 1;
  EXPECT_FALSE(par->UpdateNoteNumbers(0, foot, end, section));
}

// The second line starts at character 4, just behind foot1 at 3. That note is skipped and uses up
// no number, so foot2 receives the 7.
TEST_F(Notes, FromALineOn) {
  // Two lines: "One" + first note, then " two" and the rest.
  TLine* first = AllocLine(par);
  first->FirstChar = 0;
  TLine* second = AllocLine(par);
  second->FirstChar = 4;
  par->Lines.Add(first);
  par->Lines.Add(second);
  std::int32_t foot = 7, end = 1;
  EXPECT_TRUE(par->UpdateNoteNumbers(1, foot, end, section));
  EXPECT_EQ(foot1.MarkText, "?");
  EXPECT_EQ(foot2.MarkText, "7");
  EXPECT_EQ(end1.MarkText, "i");
}

TEST_F(Notes, NoteTextMarksFollowTheirReference) {
  TField mark1{FieldKindNoteMark}, mark2{FieldKindNoteMark};
  TPar* body = AllocPar(nullptr, &refs);
  // The note text's start record makes this paragraph a note body; the marks find their number
  // through foot1Text and its reference.
  const std::int32_t textId = refs.Add(&foot1Text);
  AppendContentRecord(body->Content, ccFieldStart, textId);
  const std::int32_t m1 = refs.Add(&mark1), m2 = refs.Add(&mark2);
  AppendContentRecord(body->Content, ccFieldStart, m1);
  body->Content.AppendString("?");
  AppendContentRecord(body->Content, ccFieldEnd, m1);
  body->Content.AppendString(" Note text ");
  AppendContentRecord(body->Content, ccFieldStart, m2);
  AppendContentRecord(body->Content, ccFieldEnd, m2);
  AppendContentRecord(body->Content, ccSpecialChar, scParagraphMark);
  body->RebuildCharText();
  foot1.MarkText = "12";
  EXPECT_TRUE(body->UpdateNoteBodyMarks());
  EXPECT_EQ(mark1.MarkText, "12");
  EXPECT_EQ(mark2.MarkText, "12");
  EXPECT_FALSE(body->UpdateNoteBodyMarks());
  foot1.NoteFlags = 0;  // a reference with its own mark leaves the marks alone
  foot1.MarkText = "x";
  EXPECT_FALSE(body->UpdateNoteBodyMarks());
  EXPECT_FALSE(par->UpdateNoteBodyMarks());  // not a note's text
  ReleasePar(body);
}

}  // namespace
