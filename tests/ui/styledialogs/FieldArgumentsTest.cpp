// The Field dialog's argument texts: the builder on the documented cases,
// names with quotes, each edited field keeping its own bookmark, the
// options read back from edited fields, the note lines.
#include <gtest/gtest.h>

#include "document/model/Field.h"
#include "document/model/Styles.h"
#include "ui/dialogs/fields/FieldArguments.h"

namespace {

// Checks the conversion between a TFieldChoice and a field's argument text in both directions,
// comparing exact strings. choice() prepares a row, BuildFieldArgument writes the text, and
// FieldRowOf with LoadFieldChoice turn a field code and its text back into a row and options. The
// tests call these functions directly and open no dialog. A style list is passed only where a
// style has to be looked up, otherwise a null pointer.
constexpr std::int32_t RowWordCount = 16, RowPageNumber = 18, RowPageRef = 21, RowStyleRefNumber = 23,
                       RowNoteRef = 24, RowDocName = 6, RowDocPath = 7;

// Picks the numbering entry by row. DefaultNumberingItem writes no numbering switch for a page
// number, while 0 makes the word count write "\* Arabic".
TFieldChoice choice(std::int32_t Row) {
  TFieldChoice c;
  c.Row = Row;
  c.NumberFormat = RowHasDefaultNumbering(Row) ? DefaultNumberingItem : 0;
  return c;
}

}  // namespace

TEST(FieldArguments, TheRowsAreTheDialogsTable) {
  EXPECT_EQ(FieldRowTitle(RowPageNumber), "Current Page Number");
  EXPECT_EQ(FieldRowTitle(RowStyleRefNumber), "Style Reference (numbering only)");
  EXPECT_EQ(FieldRowCode(RowNoteRef), 72);
  // Compared as a whole, so a flag too many fails as well as a missing one.
  EXPECT_EQ(FieldRowOptions(RowPageRef), ffNoCase | ffNumber | ffBookmark);
  EXPECT_TRUE(RowHasDefaultNumbering(RowPageRef));
  EXPECT_FALSE(RowHasDefaultNumbering(RowWordCount));
}

TEST(FieldArguments, BuildsTheDocumentedTexts) {
  struct TCase {
    const char* What;
    TFieldChoice Choice;
    std::u16string Expected;
  };
  TFieldChoice roman = choice(RowPageNumber);
  roman.NumberFormat = 3;
  TFieldChoice words = choice(RowWordCount);
  words.Case = 1;
  TFieldChoice styleRef = choice(RowStyleRefNumber);
  styleRef.Style = u"Heading 1";
  styleRef.FromBottom = true;
  TFieldChoice pageRef = choice(RowPageRef);
  pageRef.Bookmark = u"Intro";
  pageRef.Hyperlink = pageRef.RelativePosition = true;
  // Row 22 is the style reference without numbering, so its text lacks the "\n" that row 23
  // writes.
  TFieldChoice quoted = choice(RowStyleRefNumber - 1);
  // The name is My "Q\" with a backslash before the last quote. Both quotes and the backslash each
  // get a backslash in the text, or the name would end too early when read back.
  quoted.Style = u"My \"Q\\\"";
  TFieldChoice note = choice(RowNoteRef);
  note.NoteBookmark = u"_Ref1";
  // A copy of note, whose text has "\f" without NoteFormatted being set here: that option is on by
  // default and must be cleared.
  TFieldChoice noteLink = note;
  noteLink.NoteFormatted = false;
  noteLink.NoteHyperlink = true;
  const TCase cases[] = {
      {"page number, defaults", choice(RowPageNumber), u"\\* MERGEFORMAT"},
      {"page number, roman", roman, u"\\* roman \\* MERGEFORMAT"},
      {"word count, upper", words, u"\\* Upper \\* Arabic \\* MERGEFORMAT"},
      {"style reference", styleRef, u"\\n \"Heading 1\" \\l \\* MERGEFORMAT"},
      {"page reference", pageRef, u"\"Intro\" \\h \\p \\* MERGEFORMAT"},
      {"quoted style", quoted, u"\"My \\\"Q\\\\\\\"\" \\* MERGEFORMAT"},
      {"file name with path", choice(RowDocPath), u"\\p \\* MERGEFORMAT"},
      {"note reference", note, u"\"_Ref1\" \\f \\* MERGEFORMAT"},
      {"note reference as link", noteLink, u"\"_Ref1\" \\h \\* MERGEFORMAT"},
  };
  // The empty second argument stands for a field with no earlier text to take a name from.
  for (const TCase& c : cases) EXPECT_EQ(BuildFieldArgument(c.Choice, u""), c.Expected) << c.What;
}

TEST(FieldArguments, AStyleNamedWithAQuoteIsFoundAgain) {
  TStyleList styles(nullptr);
  for (const char* name : {"Normal", "My \"Q\\\"", "Other"}) {
    auto* s = new TStyle(&styles);
    s->Name = s->DisplayName = name;
    styles.Add(s);
  }
  TFieldChoice c = choice(RowStyleRefNumber - 1);
  c.Style = u"My \"Q\\\"";
  const std::u16string text = BuildFieldArgument(c, u"");
  std::int32_t index = -1;
  bool number = false;
  std::string name;
  // The parser takes a whole instruction, while the builder returns only what follows the field's
  // name, so the name is put in front. Index 1 is the second style added above.
  ParseStyleRefInstruction(styles, u"STYLEREF " + text, index, number, name);
  EXPECT_EQ(index, 1) << std::string(text.begin(), text.end());
  TFieldChoice back;
  LoadFieldChoice(&styles, c.Row, {text}, back);
  EXPECT_EQ(back.Style, c.Style);
}

TEST(FieldArguments, EditedFieldsKeepTheirOwnNamesWhenNoneIsChosen) {
  const std::vector<std::u16string> texts = {u"\"First\" \\h \\* MERGEFORMAT", u"\"Second\" \\* MERGEFORMAT"};
  TFieldChoice loaded;
  // Code 37 leads to the page reference row.
  LoadFieldChoice(nullptr, FieldRowOf(37, texts[0]), texts, loaded);
  EXPECT_EQ(loaded.Row, RowPageRef);
  EXPECT_TRUE(loaded.Bookmark.empty());  // they differ: nothing chosen
  EXPECT_TRUE(loaded.Hyperlink);         // the first text decides the switches
  EXPECT_EQ(loaded.NumberFormat, DefaultNumberingItem);
  // With no bookmark chosen, the name comes from the text passed as second argument, so each field
  // must be given its own. The switches come from loaded, which is why the second field gains
  // "\h".
  EXPECT_EQ(BuildFieldArgument(loaded, texts[0]), u"\"First\" \\h \\* MERGEFORMAT");
  EXPECT_EQ(BuildFieldArgument(loaded, texts[1]), u"\"Second\" \\h \\* MERGEFORMAT");
  // The same bookmark in both is chosen.
  LoadFieldChoice(nullptr, RowPageRef, {texts[1], texts[1]}, loaded);
  EXPECT_EQ(loaded.Bookmark, u"Second");
}

TEST(FieldArguments, TheRowAndOptionsOfAnEditedFieldAreReadBack) {
  struct TCase {
    std::uint8_t Code;
    std::u16string Text;
    std::int32_t Row, Case, Number;
  };
  // One code can stand for several rows: 29 is the path row with "\p" and the name row without.
  // Case and numbering share the "\*" switch and are told apart by keyword, where ROMAN gives 4
  // and the lower-case roman above is 3.
  const TCase cases[] = {
      {29, u"\\p \\* MERGEFORMAT", RowDocPath, 0, 0},
      {29, u"\\* Lower \\* MERGEFORMAT", RowDocName, 2, 0},
      {33, u"\\* ROMAN \\* MERGEFORMAT", RowPageNumber, 0, 4},
      {33, u"\\* MERGEFORMAT", RowPageNumber, 0, DefaultNumberingItem},
      {27, u"\\* Caps \\* alphabetic \\* MERGEFORMAT", RowWordCount, 4, 1},
      {10, u"\\n \"Heading 1\" \\l \\* MERGEFORMAT", RowStyleRefNumber, 0, 0},
  };
  for (const TCase& c : cases) {
    const std::int32_t row = FieldRowOf(c.Code, c.Text);
    EXPECT_EQ(row, c.Row) << int(c.Code);
    TFieldChoice loaded;
    LoadFieldChoice(nullptr, row, {c.Text}, loaded);
    EXPECT_EQ(loaded.Case, c.Case) << int(c.Code);
    EXPECT_EQ(loaded.NumberFormat, c.Number) << int(c.Code);
    // Loading and building again must return the same text, so accepting the dialog without a
    // change leaves the field as it was. The style name survives without a style list because it
    // can be taken from the text.
    EXPECT_EQ(BuildFieldArgument(loaded, c.Text), c.Text) << int(c.Code);
  }
}

TEST(FieldArguments, NoteLinesAreCutAndCarryTheirPage) {
  // Leading blanks go, and the cut falls after a whole word.
  EXPECT_EQ(DescribeNote(u"  A rather long note text that goes on", false, u"", 2),
            u"A rather long note text ... (page 2)");
  // Page 0 adds no page note, and the leading symbol and its blank are dropped.
  EXPECT_EQ(DescribeNote(u"\xF0B7 Bullet note", true, u"", 0), u"Bullet note");
  EXPECT_EQ(DescribeNote(u"Marked", false, u"*", 1), u"[*]Marked (page 1)");
}

TEST(FieldArguments, DatePicturesKeepQuotedTextAndExpandTheLocaleShorthands) {
  // The expansion depends on the locale, so only the absence of the shorthand can be checked.
  const std::u16string shortDate = ExpandDatePicture(u"ddddd");
  EXPECT_FALSE(shortDate.empty());
  EXPECT_EQ(shortDate.find(u"ddddd"), std::u16string::npos);
  EXPECT_EQ(ExpandDatePicture(u"'ddddd' dd"), u"'ddddd' dd");
  EXPECT_EQ(ExpandDatePicture(u"'x:y'"), u"'x:y'");
}
