// The Sections page: the description of the highlighted section decoded
// link by link, and the links' switches and header questions with undo.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TextAccess.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/cboard/BoardFixture.h"
#include "tests/ui/cboard/BoardGolden.h"
#include "tests/ui/cboard/GoldenMarkup.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/Sections.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Collects the numbers of all links in the markup. A link starts with \001 or \005 followed by
// \002, then its number in decimal. In "\001\00221\003View" the octal escape ends after three
// digits, so atoi starts at "21" and stops at \003, giving 21. Testing i + 1 < size keeps T[i + 1]
// in range and, unlike size - 1, does not wrap round on an empty string.
std::vector<int> linkIds(const std::string& T) {
  std::vector<int> ids;
  for (std::size_t i = 0; i + 1 < T.size(); ++i)
    if ((T[i] == '\001' || T[i] == '\005') && T[i + 1] == '\002') ids.push_back(std::atoi(T.c_str() + i + 2));
  return ids;
}
// Compares whole numbers, so looking for link 1 does not match link 16, as a plain text search for
// "1" would.
bool hasId(const std::string& T, int Id) {
  const auto ids = linkIds(T);
  return std::find(ids.begin(), ids.end(), Id) != ids.end();
}
using goldenmarkup::has;

class SectionsPageTest : public TBoardTest {
 protected:
  void SetUp() override {
    TBoardTest::SetUp();
    InstallControlBoard();
    ASSERT_TRUE(Start({"-dss"}));
    savedCategories = Options.Internal.SectMan_PropCategories;
    // Options is global, so the old value is kept for TearDown. With all eight bits set, each test
    // starts from the same category state, whatever ran before it.
    Options.Internal.SectMan_PropCategories = 255;
    Options.View.ControlBoard = 1;
    Options.View.DisabledControlBoardPages = 0;
    GetMainForm()->SetBounds(0, 0, 1000, 700);
  }
  // googletest calls this even when an ASSERT in SetUp has failed, so it must work when SetUp
  // stopped half way.
  void TearDown() override {
    Options.Internal.SectMan_PropCategories = savedCategories;
    TBoardTest::TearDown();
  }
  TDoc* Open(const std::string& Rtf) { return OpenIn("sections", Rtf, 3); }
  // Starts at 255 because a failed Start leaves SetUp before the real value is saved, and TearDown
  // still writes this field back to Options.
  std::uint8_t savedCategories = 255;
};

// The \sbkpage stands after \sect, so it belongs to the second section: the break between the two
// is a next page break.
const char* const twoSectionsRtf =
    "{\\rtf1\\ansi\\pard\\plain First section\\par\\sect\\sbkpage\\pard\\plain Second section\\par}";

}  // namespace

TEST_F(SectionsPageTest, OneSectionHasNoBreaksAndTwoShowTheirBreakOnEachSide) {
  TDoc* doc = Open("{\\rtf1\\ansi\\pard\\plain Only\\par}");
  ASSERT_NE(SectionPage(), nullptr);
  const std::string one = BuildSectionText(*doc, 0);
  EXPECT_FALSE(hasId(one, 0)) << "no Breaks heading";
  EXPECT_TRUE(hasId(one, 1) && hasId(one, 5));
  EXPECT_TRUE(has(one, "\r1 column. "));

  doc = Open(twoSectionsRtf);
  ASSERT_EQ(doc->Sections->Count, 2);
  const std::string first = BuildSectionText(*doc, 0), second = BuildSectionText(*doc, 1);
  EXPECT_TRUE(hasId(first, 0));
  // The one break is told from both sides: link 7 goes with the break after a section, link 6 with
  // the break before it. The first section has nothing before it and the last has nothing after
  // it, so each must lack the other's link.
  EXPECT_TRUE(hasId(first, 7) && !hasId(first, 6));
  EXPECT_TRUE(hasId(second, 6) && !hasId(second, 7));
  EXPECT_TRUE(has(first, "\003Next page section break\001 after."));
  EXPECT_TRUE(has(second, "\003Next page section break\001 before."));
}

TEST_F(SectionsPageTest, AContinuousBreakExplainsWhoseSettingsAndHeadersShow) {
  TDoc* doc = Open("{\\rtf1\\ansi\\pard\\plain One\\par\\sect\\sbknone\\pard\\plain Two\\par}");
  ASSERT_EQ(doc->Sections->Count, 2);
  const std::string second = BuildSectionText(*doc, 1);
  EXPECT_TRUE(has(second, "\003Continuous section break\001 before."));
  EXPECT_TRUE(has(second, "by a \fContinuous\f Section Break. If you want the Section 2 pages"));
  // Links to sections are numbered 44 plus the zero-based section index, so Section 1 is 44 + 0.
  EXPECT_TRUE(hasId(second, 44)) << "the link to Section 1";
  EXPECT_TRUE(has(second, "use headers and footers of previous section"));
}

TEST_F(SectionsPageTest, HeaderTextsFollowWhereTheHeaderLives) {
  TDoc* doc = Open("{\\rtf1\\ansi{\\header \\pard\\plain Head\\par}\\pard\\plain One\\par\\sect\\sbkpage"
                   "\\pard\\plain Two\\par}");
  // The reader gives every section the headers in force: section 2 is made
  // to use section 1's.
  TSection* two = doc->Sections->Get<TSection>(1);
  two->HeadersFooters[hfOddHeader] = nullptr;
  // Both texts must be built while section 2's slot is null. The next line puts the pointer back,
  // and the checks further down read only the finished strings.
  const std::string first = BuildSectionText(*doc, 0), second = BuildSectionText(*doc, 1);
  two->HeadersFooters[hfOddHeader] = doc->Sections->Get<TSection>(0)->HeadersFooters[hfOddHeader];
  // Section 1 owns the odd header (17 + 4 = view, 19 + 4 = delete).
  EXPECT_TRUE(has(first, "Odd Page header. \001\00221\003View\240/\240Edit\001 or \001\00223\003Delete\001"));
  // Header links count in fours for each header kind: 16 create, 17 view, 18 make an own copy, 19
  // delete. The even header uses these numbers as they are and the odd header adds 4. The last
  // argument of HeaderFooterAction, 0 to 3, follows the same order.
  EXPECT_TRUE(has(first, "No own Even Page header. \001\00216\003Create\001"));
  // Section 2 inherits it from Section 1 and can make its own.
  EXPECT_TRUE(has(second, "Section 2 has no defined individual Odd Page header. The Odd pages of Section 2 are "
                          "currently using the Odd Page header of \001\00244\003Section 1\001."));
  // 18 + 4: the odd header's link for making an own copy.
  EXPECT_TRUE(hasId(second, 22));
}

// The mask goes from 255 to 0 and then to 63, the six low bits (1 + 2 + 4 + 8 + 16 + 32). Each
// expected value differs from the one before it, so a command that did nothing would fail.
TEST_F(SectionsPageTest, ExpandAllAndCollapseAll) {
  Open("{\\rtf1\\ansi\\pard\\plain Only\\par}");
  SectionPage()->HyperBoxCommand(6591);
  EXPECT_EQ(Options.Internal.SectMan_PropCategories, 0);
  SectionPage()->HyperBoxCommand(6590);
  EXPECT_EQ(Options.Internal.SectMan_PropCategories, 63);
}

TEST_F(SectionsPageTest, TheFirstPageSwitchIsOneUndoableStep) {
  TDoc* doc = Open(twoSectionsRtf);
  // Following link 44 + 1 highlights the second section. This has to come first, because link 40
  // carries no section number and acts on the highlighted one.
  SectionLinkAction(*doc, 44 + 1);
  ASSERT_EQ(HighlightedSectionOf(*doc), 1);
  TSection* second = doc->Sections->Get<TSection>(1);
  ASSERT_EQ(second->PageParams.TitlePage, 0);
  SectionLinkAction(*doc, 40);
  Run();
  // The sections are fetched again by index after each step, so the checks do not rely on a
  // pointer taken before the change or the undo. Section 1 is checked as well, to show that the
  // switch stays within one section.
  EXPECT_EQ(doc->Sections->Get<TSection>(1)->PageParams.TitlePage, 1);
  EXPECT_EQ(doc->Sections->Get<TSection>(0)->PageParams.TitlePage, 0);
  doc->UndoStep(true);
  Run();
  EXPECT_EQ(doc->Sections->Get<TSection>(1)->PageParams.TitlePage, 0);
}

TEST_F(SectionsPageTest, AnEvenHeaderAsksForOddAndEvenPagesAndNoChangesNothing) {
  TDoc* doc = Open(twoSectionsRtf);
  SectionLinkAction(*doc, 44 + 0);
  // The dump is taken after the highlight has moved, so the comparison at the end covers only what
  // the header action did.
  const std::string before = DumpDocument(*doc);
  // The answer has to be queued before the action that asks the question. Host.Shown then holds
  // the text of what was asked.
  Host.Answers = {mrNo};
  HeaderFooterAction(*doc, hfEvenHeader, 0);
  Run();
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_NE(Host.Shown.back().find("different headers/footers on odd and even pages"), std::string::npos);
  EXPECT_EQ(DumpDocument(*doc), before);
}

TEST_F(SectionsPageTest, TheRowsFollowTheSectionsAndASecondRefreshRebuildsNothing) {
  TDoc* doc = Open(twoSectionsRtf);
  TSectionPanel* page = SectionPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->List->Items->GetCount(), 2);
  EXPECT_EQ(page->List->Items->Get(1), "Section 2");
  EXPECT_EQ(HighlightedSectionOf(*doc), 0) << "the caret's section";
  // Only the difference counts: the page may have been rebuilt several times while the document
  // was opened. Nothing is edited before the Refresh, so the counter must stand still.
  const std::int32_t rebuilds = page->Rebuilds;
  GetControlBoard()->Refresh();
  Run();
  EXPECT_EQ(page->Rebuilds, rebuilds);
}

namespace {

// A null field gives an empty string.
std::string fieldText(TDoc& Doc, const TField* F) {
  std::string text;
  if (F) GetFragmentText8(Doc, F->Range, text);
  return text;
}

}  // namespace

TEST_F(SectionsPageTest, CreateOwnStartsFromTheInheritedHeaderAndUndoGivesItBack) {
  TDoc* doc = Open("{\\rtf1\\ansi{\\header \\pard\\plain\\qc Head {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}"
                   "\\pard\\plain One\\par\\sect\\sbkpage\\pard\\plain Two\\par}");
  ASSERT_EQ(doc->Sections->Count, 2);
  TSection* one = doc->Sections->Get<TSection>(0);
  TSection* two = doc->Sections->Get<TSection>(1);
  TField* inherited = one->HeadersFooters[hfOddHeader];
  ASSERT_NE(inherited, nullptr);
  two->HeadersFooters[hfOddHeader] = nullptr;  // section 2 uses section 1's
  // The field list can be null, which counts as no fields.
  const std::int32_t fieldsBefore = doc->Fields ? doc->Fields->Count : 0;
  SectionLinkAction(*doc, 44 + 1);
  // Action 2 makes an own header from the inherited one, for the section highlighted just above.
  HeaderFooterAction(*doc, hfOddHeader, 2);
  Run();
  TField* own = doc->Sections->Get<TSection>(1)->HeadersFooters[hfOddHeader];
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, inherited);
  // More than fieldsBefore + 1 means at least two new fields: one for the new header itself and
  // one for the copied page number. With 2 fields before, 3 would mean the number had been lost or
  // turned into plain text.
  EXPECT_NE(fieldText(*doc, own).find("Head "), std::string::npos) << fieldText(*doc, own);
  // The page number came along as a field, and the centring with it.
  EXPECT_GT(doc->Fields ? doc->Fields->Count : 0, fieldsBefore + 1);
  // Compares the first paragraph of each header, so the test holds whatever alignment the
  // inherited header has.
  EXPECT_EQ(doc->GetPar(own->Range.StartPos.Par)->ParFormat().Alignment,
            doc->GetPar(inherited->Range.StartPos.Par)->ParFormat().Alignment);
  EXPECT_EQ(doc->Sections->Get<TSection>(0)->HeadersFooters[hfOddHeader], inherited) << "section 1 keeps its own";
  EXPECT_EQ(doc->EditedHeaderFooter, own) << "a page shows it: editing starts there";
  // Creating the header also opened it for editing. That is ended here with a null field and no
  // position, before the undo takes the creation back.
  doc->ToggleHeaderFooterEditing(nullptr, 0, TTextPos{NoIndex, 0, 0, 0});
  Run();
  doc->UndoStep(true);
  Run();
  // The undo returns to the null that the test put in the slot, not to the header the reader had
  // placed there.
  EXPECT_EQ(doc->Sections->Get<TSection>(1)->HeadersFooters[hfOddHeader], nullptr);
}

// A header story that two sections link (as some files' readers give it):
// deleting it from section 2 unlinks it there and leaves section 1's text.
TEST_F(SectionsPageTest, DeletingAHeaderAnotherSectionSharesKeepsItsText) {
  TDoc* doc = Open("{\\rtf1\\ansi{\\header \\pard\\plain Shared head\\par}\\pard\\plain One\\par\\sect\\sbkpage"
                   "\\pard\\plain Two\\par}");
  ASSERT_EQ(doc->Sections->Count, 2);
  TSection* one = doc->Sections->Get<TSection>(0);
  TSection* two = doc->Sections->Get<TSection>(1);
  TField* shared = one->HeadersFooters[hfOddHeader];
  ASSERT_NE(shared, nullptr);
  // Both slots now hold the same TField, so freeing it or clearing its text for one section would
  // also harm the other.
  two->HeadersFooters[hfOddHeader] = shared;
  SectionLinkAction(*doc, 44 + 1);
  HeaderFooterAction(*doc, hfOddHeader, 3);
  Run();
  EXPECT_EQ(two->HeadersFooters[hfOddHeader], nullptr);
  EXPECT_EQ(one->HeadersFooters[hfOddHeader], shared);
  // An unchanged pointer is not enough: the field could survive with its text deleted, so the text
  // is read too.
  EXPECT_NE(fieldText(*doc, shared).find("Shared head"), std::string::npos) << fieldText(*doc, shared);
}

TEST_F(SectionsPageTest, AHeaderNoPageShows) {
  // Section 2 has an even header of its own, but odd and even pages are not told apart.
  TDoc* doc = Open("{\\rtf1\\ansi\\pard\\plain One\\par\\sect\\sbkpage{\\headerl \\pard\\plain Even head\\par}"
                   "\\pard\\plain Two\\par}");
  ASSERT_EQ(doc->Sections->Count, 2);
  TSection* two = doc->Sections->Get<TSection>(1);
  TField* even = two->HeadersFooters[hfEvenHeader];
  ASSERT_NE(even, nullptr);
  SectionLinkAction(*doc, 44 + 1);
  const std::string before = DumpDocument(*doc);
  Host.Answers = {mrNo};
  // Action 1 is view. As no page shows this header, a question comes up instead, and the queued No
  // must leave both the document and the highlighted section as they were.
  HeaderFooterAction(*doc, hfEvenHeader, 1);
  Run();
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_NE(Host.Shown.back().find("Currently, none of the document pages use this header."), std::string::npos);
  EXPECT_NE(Host.Shown.back().find("Would you like to preview the contents of this header in a separate window?"),
            std::string::npos);
  EXPECT_EQ(DumpDocument(*doc), before);
  EXPECT_EQ(HighlightedSectionOf(*doc), 1);

  // The preview: the header's text on pages of section 2's size.
  two->PageParams.PageWidth = 10000;
  // The width of 10000 was set on section 2 only after the dumps were compared, so it does not
  // disturb that check. Finding it in the preview shows that the page size is taken from the
  // section passed in. The caller owns the returned document.
  std::unique_ptr<TDoc> preview = MakeHeaderFooterPreview(*doc, *two, *even);
  ASSERT_NE(preview, nullptr);
  ASSERT_GE(preview->Sections->Count, 1);
  EXPECT_EQ(preview->Sections->Get<TSection>(0)->PageParams.PageWidth, 10000);
  // The preview carries the header's text as its main story, not as a header, so its own header
  // slot stays empty.
  EXPECT_EQ(preview->Sections->Get<TSection>(0)->HeadersFooters[hfOddHeader], nullptr);
  TFragment body;
  const std::int32_t last = preview->GetStoryLastPar(StoryMain);
  // Spans the whole main story, from the start of paragraph 0 to the end of the last paragraph.
  MakeFragment(0, 0, last, preview->GetPar(last)->GetLength(), body);
  std::string text;
  GetFragmentText8(*preview, body, text);
  EXPECT_NE(text.find("Even head"), std::string::npos);
  // The test asks for no layout itself, so the preview has to come back with its pages already
  // made.
  EXPECT_GT(preview->Pages ? preview->Pages->Count : 0, 0);
}

TEST_F(SectionsPageTest, ABlankHeaderNoPageCouldShowIsUndoneWithItsRedoEntry) {
  TDoc* doc = Open(twoSectionsRtf);
  TSection* two = doc->Sections->Get<TSection>(1);
  // With odd and even pages told apart, page 2 takes the even header. It is the only page of
  // section 2, so an odd header there has no page to appear on. The flag is set before the dump,
  // so it is part of the expected state.
  two->PageParams.FacingPages = 1;
  SectionLinkAction(*doc, 44 + 1);
  const std::string before = DumpDocument(*doc);
  // Section 2 has one page, the document's second: an odd header shows nowhere.
  HeaderFooterAction(*doc, hfOddHeader, 0);
  Run();
  ASSERT_FALSE(Host.Shown.empty());
  // rfind with position 0 can match only at the start of the text, so this is a "starts with"
  // test.
  EXPECT_EQ(Host.Shown.back().rfind("This header cannot be created because currently no page", 0), 0u)
      << Host.Shown.back();
  EXPECT_EQ(DumpDocument(*doc), before);
  // An undo normally leaves an entry to redo. Here it must be gone, or a redo would bring back the
  // header that was just refused.
  EXPECT_FALSE(doc->CanRedo());
}

// The description of each section of small documents, against reviewed
// files (tests/ui/cboard/golden/sections-*.txt): one and two sections, a
// continuous break with its notes, every kind of header and footer text,
// and the note of a header no page uses (print layout only).
TEST_F(SectionsPageTest, GoldenMarkupOfTheDescriptions) {
  // Section is a zero-based index and must be below the number of sections in Rtf. Set adjusts the
  // loaded document before its description is built.
  struct TCase {
    const char* Golden;
    const char* Rtf;
    std::int32_t Section;
    std::function<void(TDoc&)> Set;
  };
  // Cases with nothing to adjust still need a callable, because calling an empty std::function
  // throws.
  auto none = [](TDoc&) {};
  // The continuous case describes index 2, the third of three sections, which follows two
  // continuous breaks in a row.
  const TCase cases[] = {
      {"sections-one.txt", "{\\rtf1\\ansi\\pard\\plain Only\\par}", 0, none},
      {"sections-two-first.txt", twoSectionsRtf, 0, none},
      {"sections-two-second.txt", twoSectionsRtf, 1, none},
      {"sections-continuous-second.txt",
       "{\\rtf1\\ansi\\pard\\plain One\\par\\sect\\sbknone\\pard\\plain Two\\par\\sect\\sbknone\\pard\\plain "
       "Three\\par}",
       2, none},
      // Section 1: own odd header, blank odd footer, nothing else; section 2
      // inherits the header and has a blank footer of its own.
      {"sections-headers-first.txt",
       "{\\rtf1\\ansi{\\header \\pard\\plain Head\\par}{\\footer \\pard\\plain\\par}\\pard\\plain One\\par\\sect"
       "\\sbkpage{\\footer \\pard\\plain\\par}\\pard\\plain Two\\par}",
       0, none},
      {"sections-headers-second.txt",
       "{\\rtf1\\ansi{\\header \\pard\\plain Head\\par}{\\footer \\pard\\plain\\par}\\pard\\plain One\\par\\sect"
       "\\sbkpage{\\footer \\pard\\plain\\par}\\pard\\plain Two\\par}",
       1,
       [](TDoc& D) {
         // The reader gives section 2 the header in force: it inherits it here.
         D.Sections->Get<TSection>(1)->HeadersFooters[hfOddHeader] = nullptr;
       }},
      {"sections-unused-even-header.txt",
       "{\\rtf1\\ansi\\pard\\plain One\\par\\sect\\sbkpage{\\headerl \\pard\\plain Even head\\par}\\pard\\plain "
       "Two\\par}",
       1, [](TDoc& D) { D.SetViewMode(vmPrintLayout); }},
  };
  for (const TCase& c : cases) {
    // Puts the golden file's name in each failure message, since all cases fail on the same lines.
    SCOPED_TRACE(c.Golden);
    TDoc* doc = Open(c.Rtf);
    ASSERT_NE(doc, nullptr);
    c.Set(*doc);
    // Set must have run by now: the text is built from the document as it stands at this call.
    goldenmarkup::Expect(BuildSectionText(*doc, c.Section), c.Golden);
  }
}

// At the design text height and at a larger interface font: the page's
// controls and text follow the height the program found at start-up.
class SectionsPageAtTextHeight : public SectionsPageTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  void SetUp() override {
    // Both heights have to be set before the base SetUp starts the program, as the controls take
    // their size from the height found at start-up.
    FormTextHeight = GetParam();
    SetInterfaceTextHeight(GetParam());
    SectionsPageTest::SetUp();
  }
  // Runs in the reverse order of SetUp: the program is closed first, then the global heights go
  // back, so that later tests do not inherit the larger font.
  void TearDown() override {
    SectionsPageTest::TearDown();
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
  }
  // The design height keeps the picture's first name.
  static std::string goldenName(const std::string& Stem, std::int32_t Height) {
    // For the stem "sections-second" the design height gives "sections-second.png", and another
    // height such as 16 gives "sections-second-16.png", so no two heights share a picture.
    return Height == DesignTextHeight ? Stem + ".png" : Stem + "-" + std::to_string(Height) + ".png";
  }
};

TEST_P(SectionsPageAtTextHeight, TheDescriptionLooksGolden) {
  TDoc* doc = Open(twoSectionsRtf);
  SectionLinkAction(*doc, 44 + 1);
  Run();
  // Section 2 was highlighted above. The box is repainted and the events pumped before the
  // comparison, so that the picture shows section 2's description.
  SectionPage()->Box->Repaint();
  Pump();
  boardgolden::ExpectTop(*SectionPage()->Box, 320, goldenName("sections-second", GetParam()));
}
// Each height listed here runs the test once and needs a golden picture under the name that
// goldenName gives it.
INSTANTIATE_TEST_SUITE_P(TextHeights, SectionsPageAtTextHeight, ::testing::Values(DesignTextHeight, 16));
