// Hyperlinks through the dispatcher (insert, deactivate, show addresses),
// field insertion by code, bookmark navigation, following links and the
// link history; every change undone to the dump of before and redone to the
// dump of after.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/EditingServices.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/Hyperlinks.h"

using namespace edittest;

namespace {

// What the callbacks record instead of opening a target or playing a sound. They live at namespace
// scope so that the lambdas can reach them without captures, and SetUp empties them.
std::vector<std::string> opened;
std::vector<std::int32_t> sounds;
// The answer to every question the code asks. It is read at the moment of asking, so a test can
// change it halfway.
bool answerYes = true;

// Registers the editing, formatting and field workers and replaces the outside world with
// recorders: followed targets go to opened, sound events to sounds, and questions are answered
// from answerYes. TearDown resets the worker table and the three service records, all of them
// global.
class HyperlinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterFieldResultWorkers();
    InstallFieldWorkers();
    opened.clear();
    sounds.clear();
    answerYes = true;
    LinkServices().OpenTarget = [](const std::string& t) { opened.push_back(t); };
    LinkServices().PlaySound = [](std::int32_t e) { sounds.push_back(e); };
    DocServices().AskOptionalMessage = [](std::int32_t, const std::string&) { return answerYes; };
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    EditingServices() = TEditingServices{};
    LinkServices() = TLinkServices{};
  }
};

// Collects the fields of one type in the order of the document's list. The index is refreshed
// first, because edits can leave it behind. The pointers are the document's own, so tests fetch
// them again after a change that replaces fields.
std::vector<TField*> fieldsOf(TDoc& doc, std::uint8_t code) {
  doc.UpdateFieldIndex();
  std::vector<TField*> out;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    // The type is compared only for entries that are code fields; the list can hold other kinds.
    if (f->Kind == FieldKindCode && f->FieldType == code) out.push_back(f);
  }
  return out;
}

// Returns the text a field covers. It reads the start paragraph only, so the field must begin and
// end in the same paragraph.
std::string rangeText(TDoc& doc, const TField* f) {
  const TFragment r = f->Range;
  return Text(doc, r.StartPos.Par).substr(static_cast<std::size_t>(r.StartPos.Offset),
                                          static_cast<std::size_t>(r.EndPos.Offset - r.StartPos.Offset));
}

// Selects within one paragraph and puts the caret at the end of the selection.
void select(TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to) {
  doc.Selection->SetFragment(par, from, par, to);
  doc.Caret = TTextPos{par, to, 0, 0};
}

// The first paragraph reads "see link here", with the link at offsets 4 to 8. Its address has a
// separate bookmark part, "top", and its text is underlined, unlike the text around it.
const char* const linkDoc =
    "\\pard see {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\" \\\\l \"top\"}{\\fldrslt {\\ul link}}} "
    "here\\par\\pard second line\\par";

}  // namespace

TEST_F(HyperlinksTest, InsertingMakesFormattedLinksOverTheSelectionOrTypedText) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard one two three\\par");
  // An empty display text means that the selected words themselves become the link.
  std::u16string instruction = u"HYPERLINK \"http://example.org/\"", none;
  select(doc, 0, 4, 7);
  // ExpectReversible runs the change and checks its Undo and Redo. The change is in force again
  // afterwards, so the checks that follow see the new state.
  ExpectReversible(doc, [&] { doc.PerformOperation(okInsertHyperlink, {&instruction, &none}); });
  auto links = fieldsOf(doc, ftHyperlink);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(rangeText(doc, links[0]), "two");
  EXPECT_EQ(links[0]->Instruction, instruction);
  TCharFormat f;
  doc.GetRawCharFormatAt(0, 5, f);
  // Compared with the options and not with fixed values, since the look of a new link is taken
  // from there.
  EXPECT_EQ(f.Underline, Options.Edit.HLinkULine);
  EXPECT_EQ(f.Color, Options.Edit.HLinkColor);
  EXPECT_TRUE(doc.Selection->IsEmpty());

  // A display text replaces the selected link: the old link goes, the new
  // one holds the typed text.
  std::u16string other = u"HYPERLINK \"http://example.net/\"", display = u"site";
  // These offsets now cover the link made above, since "two" kept its place.
  select(doc, 0, 4, 7);
  ExpectReversible(doc, [&] { doc.PerformOperation(okInsertHyperlink, {&other, &display}); });
  links = fieldsOf(doc, ftHyperlink);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]->Instruction, other);
  EXPECT_EQ(rangeText(doc, links[0]), "site");
  EXPECT_EQ(Text(doc, 0), "one site three");

  // At the caret the display text is typed there.
  doc.Selection->Clear();
  doc.Caret = TTextPos{0, 0, 0, 0};
  ExpectReversible(doc, [&] { doc.PerformOperation(okInsertHyperlink, {&instruction, &display}); });
  // "site" is put before "one" with no space added, and the link already there stays, which makes
  // two.
  EXPECT_EQ(Text(doc, 0), "siteone site three");
  EXPECT_EQ(fieldsOf(doc, ftHyperlink).size(), 2u);
}

TEST_F(HyperlinksTest, DeactivatingKeepsTheTextInTheFormatAroundIt) {
  TDoc doc(false);
  LoadRtfBody(doc, linkDoc);
  // Offset 5 is inside the link. Nothing is selected, so the caret alone picks the link to
  // deactivate.
  doc.Caret = TTextPos{0, 5, 0, 0};
  ExpectReversible(doc, [&] { doc.PerformOperation(okRemoveHyperlink, {}); });
  EXPECT_TRUE(fieldsOf(doc, ftHyperlink).empty());
  EXPECT_EQ(Text(doc, 0), "see link here");
  TCharFormat f;
  doc.GetRawCharFormatAt(0, 5, f);
  EXPECT_EQ(f.Underline, 0);  // as "see "

  // No link at the caret: nothing changes, nothing is committed.
  const std::string before = DumpDocument(doc);
  doc.PerformOperation(okRemoveHyperlink, {});
  EXPECT_EQ(DumpDocument(doc), before);
  EXPECT_FALSE(doc.Flag(mfCommitted));
}

TEST_F(HyperlinksTest, DeactivatingTheSelectedLinksKeepsTheSelection) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt {\\ul a}}} and "
          "{\\field{\\*\\fldinst HYPERLINK \"http://b.example/\"}{\\fldrslt {\\ul b}}}\\par");
  // The text is "a and b", seven characters, so the selection covers both links and the words
  // between them.
  select(doc, 0, 0, 7);
  ExpectReversible(doc, [&] { doc.PerformOperation(okDeactivateHyperlinks, {}); });
  EXPECT_TRUE(fieldsOf(doc, ftHyperlink).empty());
  ASSERT_FALSE(doc.Selection->IsEmpty());
  // Only the link fields go and the text keeps its length, so the selection still ends at 7.
  EXPECT_EQ(doc.Selection->GetItem(0)->EndPos.Offset, 7);
}

TEST_F(HyperlinksTest, ShowingAddressesReplacesTheTextInsideTheLink) {
  TDoc doc(false);
  LoadRtfBody(doc, linkDoc);
  doc.Caret = TTextPos{0, 5, 0, 0};
  ExpectReversible(doc, [&] { doc.PerformOperation(okShowHyperlinkAddresses, {}); });
  auto links = fieldsOf(doc, ftHyperlink);
  ASSERT_EQ(links.size(), 1u);
  // The address and the bookmark part are joined with "#", while the spaces on both sides stay
  // outside the link.
  EXPECT_EQ(rangeText(doc, links[0]), "http://example.com/#top");
  EXPECT_EQ(Text(doc, 0), "see http://example.com/#top here");

  // A one-letter link and a link already showing its address.
  TDoc small(false);
  LoadRtfBody(small,
          "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://x.example/\"}{\\fldrslt x}} "
          "{\\field{\\*\\fldinst HYPERLINK \"http://y.example/\"}{\\fldrslt http://y.example/}}\\par");
  select(small, 0, 0, 5);
  ExpectReversible(small, [&] { small.PerformOperation(okShowHyperlinkAddresses, {}); });
  links = fieldsOf(small, ftHyperlink);
  ASSERT_EQ(links.size(), 2u);
  // The one-letter text is replaced by the whole address without losing the field around it.
  EXPECT_EQ(rangeText(small, links[0]), "http://x.example/");
  EXPECT_EQ(rangeText(small, links[1]), "http://y.example/");
}

TEST_F(HyperlinksTest, FieldsInsertedByCodeShowTheirResultAtOnce) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard ab\\par");
  // Between "a" and "b", so the result must appear in the middle: "aib".
  doc.Caret = TTextPos{0, 1, 0, 0};
  std::uint8_t code = ftPage;
  std::u16string switches = u"\\* roman";
  ExpectReversible(doc, [&] { doc.PerformOperation(okInsertFieldOfType, {&code, &switches}); });
  auto pages = fieldsOf(doc, ftPage);
  ASSERT_EQ(pages.size(), 1u);
  // The field code supplies the keyword PAGE, and the switches follow after a space.
  EXPECT_EQ(pages[0]->Instruction, u"PAGE \\* roman");
  // The text is on page 1, which the roman switch shows as "i".
  EXPECT_EQ(rangeText(doc, pages[0]), "i");
  EXPECT_EQ(Text(doc, 0), "aib");
  // The caret lands behind the result, so further typing would follow the field.
  EXPECT_EQ(doc.Caret.Offset, pages[0]->Range.EndPos.Offset);
  // One Undo takes the field and its result together.
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "ab");
  EXPECT_TRUE(fieldsOf(doc, ftPage).empty());
}

// Moves from one bookmark start to another in document order, going round at both ends, and then
// jumps by name.
TEST_F(HyperlinksTest, BookmarkNavigationWrapsAroundAndRemembersTheLastOne) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard {\\*\\bkmkstart first}one{\\*\\bkmkend first} two {\\*\\bkmkstart second}three"
          "{\\*\\bkmkend second}\\par\\pard {\\*\\bkmkstart third}four{\\*\\bkmkend third}\\par");
  // The bookmarks start at 0:0, 0:8 and 1:0. In the last row the caret stands at the end of
  // "third", so going back passes over that bookmark's own start and reaches 0:8.
  struct Step {
    bool Next;
    TTextPos From;
    std::int32_t WantPar, WantOffset;
  } steps[] = {
      {true, {0, 0, 0, 0}, 0, 8},   // next after the caret's own bookmark start
      {true, {0, 9, 0, 0}, 1, 0},
      {true, {1, 2, 0, 0}, 0, 0},   // after the last: the first
      {false, {0, 0, 0, 0}, 1, 0},  // before the first: the last
      {false, {0, 9, 0, 0}, 0, 0},  // inside "second": the one before it
      {false, {1, 4, 0, 0}, 0, 8},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.From.Par) + ":" + std::to_string(s.From.Offset) + (s.Next ? " next" : " prev"));
    // Without a selection the caret alone decides where the search begins.
    doc.Selection->Clear();
    doc.Caret = s.From;
    if (s.Next) {
      GoToNextBookmark(doc);
    } else {
      GoToPreviousBookmark(doc);
    }
    EXPECT_EQ(doc.Caret.Par, s.WantPar);
    EXPECT_EQ(doc.Caret.Offset, s.WantOffset);
  }
  // The name is matched without regard to case, but the spelling remembered is the document's own.
  // The true argument asks for the bookmark's text to be selected, here "three" at 8 to 13.
  GoToBookmark(doc, u"SECOND", true, nullptr);
  EXPECT_EQ(doc.LastVisitedBookmark, u"second");
  ASSERT_FALSE(doc.Selection->IsEmpty());
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Offset, 8);
  EXPECT_EQ(doc.Selection->GetItem(0)->EndPos.Offset, 13);
  // An unknown name changes nothing.
  doc.Caret = TTextPos{1, 1, 0, 0};
  GoToBookmark(doc, u"missing", false, nullptr);
  EXPECT_EQ(doc.Caret.Par, 1);
  EXPECT_EQ(doc.Caret.Offset, 1);
}

TEST_F(HyperlinksTest, FollowingOpensTargetsAndJumpsToBookmarks) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard {\\field{\\*\\fldinst HYPERLINK \\\\l \"end\"}{\\fldrslt inner}} "
          "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/a\" \\\\l \"part\"}{\\fldrslt web}} "
          "{\\field{\\*\\fldinst HYPERLINK \"notes/other.rtf\"}{\\fldrslt file}} "
          "{\\field{\\*\\fldinst HYPERLINK \"/abs/x.rtf\"}{\\fldrslt abs}}\\par"
          "\\pard {\\*\\bkmkstart end}last{\\*\\bkmkend end}\\par");
  // Gives relative addresses a folder to start from.
  doc.FileName = "/home/user/docs/this.rtf";
  auto links = fieldsOf(doc, ftHyperlink);
  ASSERT_EQ(links.size(), 4u);
  // Inside the document: no sound, nothing opened, the bookmark reached.
  FollowHyperlink(doc, links[0]);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(doc.Caret.Par, 1);
  FollowHyperlink(doc, links[1]);
  FollowHyperlink(doc, links[2]);
  FollowHyperlink(doc, links[3]);
  // The web address gets its bookmark after "#", the relative file name is joined to the folder of
  // this.rtf, and the absolute path is passed on as it is.
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/a#part", "/home/user/docs/notes/other.rtf",
                                              "/abs/x.rtf"}));
  EXPECT_EQ(sounds, (std::vector<std::int32_t>{FollowLinkSound, FollowLinkSound, FollowLinkSound}));
}

TEST_F(HyperlinksTest, FollowingABookmarkInAnOpenDocumentGoesThere) {
  // Static, so that the lambda below can use it without a capture. It points to a local document,
  // and TearDown resets the service that reads it.
  static TDoc* other;
  TDoc doc(false), target(false);
  other = &target;
  LoadRtfBody(doc, "\\pard {\\field{\\*\\fldinst HYPERLINK \"b.rtf\" \\\\l \"here\"}{\\fldrslt go}}\\par");
  LoadRtfBody(target, "\\pard first\\par\\pard {\\*\\bkmkstart here}x{\\*\\bkmkend here}\\par");
  doc.FileName = "/d/a.rtf";
  // The lookup is made with the full name: "b.rtf" beside "/d/a.rtf" becomes "/d/b.rtf".
  DocServices().FindOpenDocument = [](const std::string& name) { return name == "/d/b.rtf" ? other : nullptr; };
  FollowHyperlink(doc, fieldsOf(doc, ftHyperlink)[0]);
  // The jump happens in the other document, whose caret and last visited bookmark change.
  EXPECT_EQ(target.Caret.Par, 1);
  EXPECT_EQ(target.LastVisitedBookmark, u"here");
}

// Follows the list of visited links and its current index through recording, stepping back and
// forward, a removed link, and a new visit from the middle of the list.
TEST_F(HyperlinksTest, TheLinkHistoryWalksBackAndForthOverLiveLinks) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard {\\field{\\*\\fldinst HYPERLINK \\\\l \"b\"}{\\fldrslt one}} "
          "{\\field{\\*\\fldinst HYPERLINK \\\\l \"c\"}{\\fldrslt two}}\\par"
          "\\pard {\\*\\bkmkstart b}bee{\\*\\bkmkend b}\\par\\pard {\\*\\bkmkstart c}sea{\\*\\bkmkend c}\\par");
  auto links = fieldsOf(doc, ftHyperlink);
  ASSERT_EQ(links.size(), 2u);
  FollowHyperlink(doc, links[0]);
  FollowHyperlink(doc, links[0]);  // the current entry is not recorded twice
  FollowHyperlink(doc, links[1]);
  // Three visits leave two entries, because the second visit to the first link repeats the current
  // entry. The index 1 is the second link.
  EXPECT_EQ(doc.LinkHistory.size(), 2u);
  EXPECT_EQ(doc.LinkHistoryIndex, 1);
  LinkHistoryBack(doc);  // to the second link itself
  EXPECT_EQ(doc.Caret.Par, 0);
  EXPECT_EQ(doc.Caret.Offset, links[1]->Range.StartPos.Offset);
  LinkHistoryForward(doc);  // follows it again, without recording
  EXPECT_EQ(doc.Caret.Par, 2);
  EXPECT_EQ(doc.LinkHistory.size(), 2u);
  EXPECT_EQ(doc.LinkHistoryIndex, 1);
  // A link removed from the document is skipped.
  LinkHistoryBack(doc);
  TList gone;
  gone.Add(links[0]);
  doc.PerformOperation(okRemoveFields, {&gone});
  // Put far from both links, so that a jump to either would change the paragraph.
  doc.Caret = TTextPos{2, 1, 0, 0};
  LinkHistoryBack(doc);
  EXPECT_EQ(doc.Caret.Par, 2);  // nothing left to go back to
  // An index of -1 means that the walk stands before the first entry.
  EXPECT_EQ(doc.LinkHistoryIndex, -1);
  // Following a new link drops the entries after the current one.
  FollowHyperlink(doc, links[1]);
  // From -1 both old entries lie after the current one, so they go and only the new visit remains.
  EXPECT_EQ(doc.LinkHistory.size(), 1u);
}

// A link counts as broken when it names a bookmark the document does not have. The web link has no
// bookmark to look up and is left out.
TEST_F(HyperlinksTest, BrokenLinksAreSelectedOnYes) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard {\\field{\\*\\fldinst HYPERLINK \\\\l \"gone\"}{\\fldrslt bad}} "
          "{\\field{\\*\\fldinst HYPERLINK \\\\l \"ok\"}{\\fldrslt good}} "
          "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt web}}\\par"
          "\\pard {\\*\\bkmkstart ok}x{\\*\\bkmkend ok}\\par");
  answerYes = false;
  SelectBrokenHyperlinks(doc);
  // The answer No leaves the selection empty, although a broken link exists.
  EXPECT_TRUE(doc.Selection->IsEmpty());
  answerYes = true;
  SelectBrokenHyperlinks(doc);
  ASSERT_EQ(doc.Selection->GetCount(), 1);
  // Offsets 0 to 3 are "bad", the only link selected. The caret goes to its start, not its end.
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Offset, 0);
  EXPECT_EQ(doc.Selection->GetItem(0)->EndPos.Offset, 3);
  EXPECT_EQ(doc.Caret.Offset, 0);
}

// The table of contents holds a link, and that link holds a page reference, so removing the table
// has to take three nested fields and keep their text.
TEST_F(HyperlinksTest, RemovingATableOfContentsKeepsItsTextAndOffersItsBookmarks) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard {\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt "
          "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt Intro "
          "{\\field{\\*\\fldinst PAGEREF _Toc1 \\\\h}{\\fldrslt 1}}}}}}\\par"
          "\\pard {\\*\\bkmkstart _Toc1}Intro{\\*\\bkmkend _Toc1} "
          "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt web}}\\par");
  ASSERT_EQ(fieldsOf(doc, ftToc).size(), 1u);
  doc.Caret = TTextPos{0, 2, 0, 0};
  // The dumps are compared by hand here, because the field index has to be refreshed between the
  // Undo and its dump.
  const std::string before = DumpDocument(doc);
  answerYes = true;
  doc.PerformOperation(okRemoveTableOfContents, {});
  EXPECT_TRUE(fieldsOf(doc, ftToc).empty());
  EXPECT_TRUE(fieldsOf(doc, ftPageRef).empty());
  EXPECT_EQ(fieldsOf(doc, ftHyperlink).size(), 1u);  // the link outside stays
  EXPECT_EQ(Text(doc, 0), "Intro 1");
  EXPECT_FALSE(doc.BookmarkExists(u"_Toc1", nullptr));  // Yes removed it too
  const std::string after = DumpDocument(doc);
  // A single step has to restore all of the nested fields at once.
  doc.UndoStep(true);
  doc.UpdateFieldIndex();  // the field list is put back in mark order lazily
  EXPECT_EQ(DumpDocument(doc), before);
  doc.RedoStep();
  EXPECT_EQ(DumpDocument(doc), after);
}
