// Bookmark names, bookmarks over several fragments, index entries marked by
// text, field edits; every operation undone back to where it started.
#include <gtest/gtest.h>

#include <string>

#include "core/containers/StringList.h"
#include "core/utils/Locale.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "operations/Bookmarks.h"
#include "operations/ListNumbering.h"
#include "tests/document/FieldMarkupFixture.h"

TEST(Bookmarks, NamesComeFromTheTextAndAreFree) {
  // From and To count UTF-16 characters, not the bytes of Text, so the last case ends at 7
  // although its UTF-8 form is longer. The wanted names show the rules: a digit at the start gets
  // an underscore before it, a full stop, blank or quote turns into one underscore each, and
  // underscores at the end are dropped. So "2. Results" begins "_2__Results", and the long heading
  // stops after 39 characters because the 40th would be an underscore at the end.
  struct Case {
    const char* Text;
    std::int32_t From, To;
    std::string Want;
  } cases[] = {
      {"2. Results & notes", 0, 18, "_2__Results_&_notes"},
      {"It's \"quoted\"", 0, 13, "It_s__quoted"},
      {"Taken", 0, 5, "Taken_1"},  // "Taken" exists
      {"   ", 0, 3, "Bookmark_1"},
      {"A very long heading that goes on and on beyond forty characters", 0, 63,
       "A_very_long_heading_that_goes_on_and_on"},
      {"Caf\xC3\xA9 \xE2\x82\xAC!", 0, 7, "Caf\xC3\xA9"},  // the euro sign is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // A new document for each case holds just the one bookmark "Taken", so no case can be numbered
    // because of a name from another.
    TMarkupDoc d;
    d.Define('t', FieldKindBookmark, 0, u"Taken");
    d.AddMarked("[t]t");
    const std::int32_t par = d.AddMarked("");
    // The text as UTF-8 goes in as its UTF-16 characters.
    std::u16string wide;
    Utf8ToWide(c.Text, wide);
    TPar* p = d.doc.GetPar(par);
    // This empties the paragraph of its mark too, which is why one is appended after the text and
    // the character text is rebuilt.
    p->Content.SetSize(0);
    for (char16_t ch : wide) {
      // The accented e (U+00E9) fits one content byte; the euro sign (U+20AC) needs a wide
      // character record.
      if (ch < 256)
        p->Content.AppendByte(static_cast<std::uint8_t>(ch));
      else
        AppendContentRecord(p->Content, ccWideChar, ch);
    }
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    std::string name;
    MakeBookmarkName(d.doc, TFragment{At(par, c.From), At(par, c.To)}, name);
    EXPECT_EQ(name, c.Want);
  }
}

TEST(Bookmarks, AnEmptyNumberedParagraphIsNamedByItsListLabel) {
  InstallListNumbering();
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
      "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 One\\par\\pard\\ls1\\par\\pard\\par}";
  TDoc doc(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  // Checked first, since without a label the name below would fall back to the default. The label
  // shows 2, as this is the second paragraph of the list; its full stop leaves no trace in "_2".
  ASSERT_FALSE(doc.GetPar(1)->GetListLabelText().empty());
  std::string name;
  doc.Caret = TTextPos{1, 0, 0, 0};  // an empty range names the sentence at the caret
  MakeBookmarkName(doc, TFragment{TTextPos{1, 0, 0, 0}, TTextPos{1, 0, 0, 0}}, name);
  EXPECT_EQ(name, "_2");
  // Without a label: the numbered default.
  doc.Caret = TTextPos{2, 0, 0, 0};
  MakeBookmarkName(doc, TFragment{TTextPos{2, 0, 0, 0}, TTextPos{2, 0, 0, 0}}, name);
  EXPECT_EQ(name, "Bookmark_1");
}

TEST(Bookmarks, FragmentsGetNumberedNamesAndUndoRemovesThem) {
  TMarkupDoc d;
  // "Intro_2" is taken before the operation, so the three fragments must step over it: "Intro",
  // "Intro_3", "Intro_4". The old bookmark stands at the end of the text and is therefore listed
  // last, in document order rather than by number.
  d.Define('x', FieldKindBookmark, 0, u"Intro_2");
  d.AddMarked("one two three four[x]x");
  d.doc.Selection->SetFragment(0, 0, 0, 3);
  d.doc.Selection->Insert(1, TFragment{At(0, 4), At(0, 7)});
  d.doc.Selection->Insert(2, TFragment{At(0, 8), At(0, 13)});
  TField* last = nullptr;
  TOperation* op = d.Run([&] { last = AddBookmark(d.doc, "Intro"); });
  // BookmarkNames is read only after the index has been brought up to date, here and again after
  // the undo.
  d.doc.UpdateFieldIndex();
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < d.doc.BookmarkNames.Count; ++i) names.push_back(d.doc.BookmarkNames.Ref(i));
  EXPECT_EQ(names, (std::vector<std::string>{"Intro", "Intro_3", "Intro_4", "Intro_2"}));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Instruction, u"Intro_4");
  op->Undo();
  EXPECT_EQ(d.ShowAll(), "one two three four[x]x");
  d.doc.UpdateFieldIndex();
  EXPECT_EQ(d.doc.BookmarkNames.Count, 1);
}

TEST(Bookmarks, IndexEntriesMarkTheFirstWholeWordOfEachParagraph) {
  TMarkupDoc d;
  d.Define('i', FieldKindCode, ftIndex, u"INDEX");
  d.Define('e', FieldKindCode, ftIndexEntry, u"XE \"cat\"");
  // Only the first "cat" here gets an entry: "category" is no whole word and the later "cat" comes
  // second. The other paragraphs stay as they are: one is the text of the index itself, one
  // already has an entry for the word, one has just "cats".
  d.AddMarked("category cat and cat");
  d.AddMarked("[icat, 3]i");
  d.AddMarked("[e]ecat again");
  d.AddMarked("no match: cats");
  const std::string before = d.ShowAll();
  TWideStringList texts, instructions;
  texts.Add(u"cat");
  instructions.Add(u"XE \"cat\"");
  TOperation* op = d.Run([&] { MarkIndexEntries(d.doc, texts, instructions); });
  // The new entries show as "?" (not named by the fixture).
  EXPECT_EQ(d.ShowAll(), "category [?]?cat and cat/[icat, 3]i/[e]ecat again/no match: cats");
  op->Undo();
  EXPECT_EQ(d.ShowAll(), before);
}

TEST(Bookmarks, EntriesAndFieldsAtTheCaretSitWhereThePartSays) {
  TMarkupDoc d;
  d.Define('b', FieldKindBookmark, 0, u"B");
  TField* f = d.Define('f', FieldKindCode, ftDate, u"DATE");
  d.AddMarked("ab[bcd]b");
  d.doc.Caret = At(0, 2);
  // Three edits run as one operation, so a single Undo has to take out both fields and also put
  // the old instruction back.
  TOperation* op = d.Run([&] {
    InsertIndexEntry(d.doc, u"XE \"x\"");
    InsertFieldObject(d.doc, f);
    EditField(d.doc, f, u"DATE \\@ \"d\"");
  });
  // The entry starts before the bookmark (an empty entry keeps its end next
  // to its start); the empty field sits inside the marks, its end after its start.
  EXPECT_EQ(d.Show(0), "ab[?]?[b[f]fcd]b");
  EXPECT_EQ(f->Instruction, u"DATE \\@ \"d\"");
  op->Undo();
  EXPECT_EQ(d.Show(0), "ab[bcd]b");
  EXPECT_EQ(f->Instruction, u"DATE");
}
