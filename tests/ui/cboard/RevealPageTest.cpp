// The Reveal formatting page: the report's text decoded link by link for
// small documents, and the links' actions with their undo steps.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/cboard/BoardFixture.h"
#include "tests/ui/cboard/BoardGolden.h"
#include "tests/ui/cboard/GoldenMarkup.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/Reveal.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Opens small RTF documents in the running program, reads the text of the Reveal formatting
// report, and follows its links to check what they do to the document, its selection and its undo
// steps. The report marks links with control characters, which linksOf turns into TLink records; a
// test picks one by id and key and hands it to Click, which runs it against the report on show and
// lets the page update. A link belongs to the report it was read from, so tests read links anew
// after a change. The option flags that shape the report are shared by the whole program, so the
// fixture saves and restores them.
struct TLink {
  // In the markup the two stand as "id:n"; N stays 0 when there is no colon.
  std::int32_t Id = 0, N = 0;
  // Key is the hidden part and is empty if the link has none. Text keeps the control characters of
  // the shown part, such as \f around bold, so comparisons have to include them.
  std::string Key, Text;
};

// The links of a text in order: ids, hidden key and shown text.
std::vector<TLink> linksOf(const std::string& T) {
  std::vector<TLink> links;
  for (std::size_t i = 0; i < T.size(); ++i) {
    // A link opens with \001\002, while a \001 without \002 closes one. After the opening come the
    // ids, \003, a key between two \004 if there is one, the shown text and the closing \001.
    // "\001\00260:0\003" thus gives Id 60 and N 0.
    if (T[i] != '\001' || i + 1 >= T.size() || T[i + 1] != '\002') continue;
    TLink l;
    std::size_t j = i + 2;
    const std::size_t close = T.find('\003', j);
    const std::string ids = T.substr(j, close - j);
    const std::size_t colon = ids.find(':');
    // Without a colon the position is npos, and substr then takes the whole string as the id.
    l.Id = std::atoi(ids.substr(0, colon).c_str());
    if (colon != std::string::npos) l.N = std::atoi(ids.substr(colon + 1).c_str());
    j = close + 1;
    if (j < T.size() && T[j] == '\004') {
      const std::size_t end = T.find('\004', j + 1);
      l.Key = T.substr(j + 1, end - j - 1);
      j = end + 1;
    }
    const std::size_t end = T.find('\001', j);
    l.Text = T.substr(j, end - j);
    links.push_back(l);
    // Leaves i on the closing \001, and the loop's increment steps past it, so it cannot be
    // mistaken for the start of another link.
    i = end;
  }
  return links;
}

// Keeps the order of the report and compares the whole id, so asking for 200 does not bring 20000.
// The result holds copies, which stay intact when the page builds a new report.
std::vector<TLink> linksWithId(const std::string& T, std::int32_t Id) {
  std::vector<TLink> out;
  for (const TLink& l : linksOf(T))
    if (l.Id == Id) out.push_back(l);
  return out;
}

using goldenmarkup::has;

class RevealPageTest : public TBoardTest {
 protected:
  // The options are saved after Start, so TearDown returns to the state that start-up left. Then
  // both report switches are turned off and all the category bits set, which gives the tests one
  // known form of the report to begin with.
  void SetUp() override {
    TBoardTest::SetUp();
    InstallControlBoard();
    ASSERT_TRUE(Start({"-dss"}));
    savedInternal = Options.Internal.Flags;
    savedCategories = Options.Internal.RevealCategories;
    Options.View.ControlBoard = 1;
    Options.View.ControlBoardAlign = 3;
    Options.View.DisabledControlBoardPages = 0;
    Options.Internal.Flags &= ~(InternalRevealStyleRelative | InternalRevealWholeScope);
    Options.Internal.RevealCategories = 255;
    GetMainForm()->SetBounds(0, 0, 1000, 700);
  }
  void TearDown() override {
    Options.Internal.Flags = savedInternal;
    Options.Internal.RevealCategories = savedCategories;
    TBoardTest::TearDown();
  }

  TDoc* Open(const std::string& Rtf) { return OpenIn("reveal", Rtf, 6); }

  TRevealPanel& Page() { return *RevealPage(); }
  // A reference into the page, not a copy: what it shows changes when the page builds its report
  // again. A test that needs the earlier report has to copy it first.
  const std::string& Text() { return Page().Shown.Text; }
  // Writing the flag alone does not make the page look again; InvalidateUI asks for the update and
  // Run carries it out, so Text is current on return.
  void Whole(bool On) {
    if (On) Options.Internal.Flags |= InternalRevealWholeScope;
    else Options.Internal.Flags &= ~InternalRevealWholeScope;
    GetMainForm()->InvalidateUI();
    Run();
  }
  // Runs the link's action directly, without a mouse event, together with the report now on show.
  // The link must come from that same report.
  void Click(const TLink& L, bool Ctrl = false) {
    RunRevealLink(*GetActiveDoc(), Page().Shown, L.Id, L.N, L.Key, Ctrl);
    Run();
  }

  // If Start fails, SetUp returns before saving, and these initial values are what TearDown writes
  // back.
  std::int32_t savedInternal = 0;
  std::uint8_t savedCategories = 255;
};

// The first paragraph reads "Plain mono and more text", with "mono" at offsets 6 to 9 and "more"
// at 15 to 18 in the monospaced face. That makes two monospaced fragments. The other face has
// three, not four, because " text" runs on into the second paragraph.
const char* const twoFontsRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Sans Mono;}}{\\stylesheet{\\s0 Normal;}{\\s1 Quote;}}"
    "\\pard\\plain\\s0\\f0 Plain \\f1 mono\\f0  and \\f1 more\\f0  text\\par"
    "\\pard\\plain\\s0\\f0 Second paragraph\\par}";

}  // namespace

TEST_F(RevealPageTest, WholeDocumentReportNamesEachCategoryAndItsLinks) {
  Open(twoFontsRtf);
  ASSERT_NE(RevealPage(), nullptr);
  Whole(true);
  const std::string& t = Text();
  // The switch line and the five categories, each heading a link of its number.
  ASSERT_FALSE(linksWithId(t, 50).empty());
  // linksOf sees just the links opened with \001, so a heading's passive part, marked with \005,
  // does not add to these counts; the raw text is searched for it below.
  for (std::int32_t c = 0; c <= 4; ++c) EXPECT_EQ(linksWithId(t, c).size(), 1u) << c;
  EXPECT_TRUE(has(t, "\005\0020\003Font formatting:\f\005"));
  // Two faces vary: one line each, listing their fragments.
  const auto lines = linksWithId(t, 200);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(has(t, "\rThe document includes:\r"));
  // Searching backwards from position 0 can match at the very start alone, so this is a test for
  // the prefix.
  EXPECT_EQ(lines[0].Key.rfind("font/", 0), 0u);
  // The monospaced face holds two fragments, the other three.
  bool two = false, three = false;
  for (const TLink& l : lines) {
    two = two || l.Text == "\f2\f fragments";
    three = three || l.Text == "\f3\f fragments";
  }
  EXPECT_TRUE(two && three);
  // No objects: the grey sentence, and no Fields or Broken links headings.
  EXPECT_TRUE(has(t, "\017\rThe document contains no objects or special characters.\017"));
  EXPECT_TRUE(linksWithId(t, 5).empty());
  EXPECT_TRUE(linksWithId(t, 7).empty());
  // The only unused style but "Normal": its own delete glyph and the delete-all link.
  const auto unused = linksWithId(t, 61);
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_EQ(unused[0].Text, "Quote");
  EXPECT_EQ(linksWithId(t, 65).size(), 1u);
  EXPECT_EQ(linksWithId(t, 66).size(), 1u);
}

TEST_F(RevealPageTest, TheScopesHaveTheirOwnSentences) {
  TDoc* doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\f0\\b Bold text\\par}");
  MoveCaretTo(*doc, 0, 3, 0, 0);
  Run();
  EXPECT_EQ(Page().Shown.Scope, RevealAtCaret);
  // An octal escape takes at most three digits, so "\0024900" is the character \002 followed by
  // the id 4900.
  EXPECT_TRUE(has(Text(), "\rThe text at current cursor position is formatted with \001\0024900\003"));
  EXPECT_TRUE(has(Text(), "\rThe text at the current cursor position is formatted with the \f\001\00260:0\003"));
  SetSelection(*doc, 0, 0, 0, 4, 0);
  Run();
  EXPECT_EQ(Page().Shown.Scope, RevealSelection);
  EXPECT_TRUE(has(Text(), "\rThe selection is formatted with "));
  EXPECT_TRUE(has(Text(), "\017\rThe selection contains no objects or special characters.\017"));
  // The selection is still there, so this also shows that the whole-document switch wins over it.
  Whole(true);
  EXPECT_EQ(Page().Shown.Scope, RevealWholeDocument);
  EXPECT_TRUE(has(Text(), "\rThe document is formatted with "));
}

TEST_F(RevealPageTest, OnlyStyleZeroUnusedHasNoDeleteLinks) {
  Open("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1 Quote;}}\\pard\\plain\\s1 Quoted\\par}");
  Whole(true);
  const auto unused = linksWithId(Text(), 61);
  ASSERT_EQ(unused.size(), 1u);
  // N is the index of the style. Style 0 is listed as unused like another style would be, but it
  // gets neither its own delete link nor the one that deletes all.
  EXPECT_EQ(unused[0].N, 0);
  EXPECT_TRUE(linksWithId(Text(), 65).empty());
  EXPECT_TRUE(linksWithId(Text(), 66).empty());
}

TEST_F(RevealPageTest, DirectOnlyWithoutDirectFormattingSaysSoInGrey) {
  Open("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}\\pard\\plain\\s0 Plain\\par}");
  Whole(true);
  const TLink flip = linksWithId(Text(), 50).at(0);
  // The link's shown text is a check box: \010 is the empty one, \011 the ticked one.
  EXPECT_EQ(flip.Text, "\010");
  Click(flip);
  EXPECT_NE(Options.Internal.Flags & InternalRevealStyleRelative, 0);
  EXPECT_EQ(linksWithId(Text(), 50).at(0).Text, "\011");
  // \017 switches grey on and off, so having it on both sides shows that the whole sentence is
  // grey.
  EXPECT_TRUE(has(Text(), "\017\rNo direct font formatting. The font formatting of the document completely "
                          "corresponds to the font formatting of the associated paragraph style(s).\017"));
  EXPECT_TRUE(has(Text(), "\017\rNo direct paragraph formatting. "));
}

// "Report only direct formatting" switched in one document: the other open
// document's report, shown again, is worked out again with the switch.
TEST_F(RevealPageTest, DirectOnlyRecomputesTheReportOfEveryOpenDocument) {
  TDoc* first = Open("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}\\pard\\plain\\s0 Plain\\par}");
  Whole(true);
  EXPECT_FALSE(has(Text(), "No direct font formatting."));
  TDoc* second = Open(twoFontsRtf);
  ASSERT_NE(first, second);
  // Opening the second document made it the active one, so the switch is flipped there while the
  // report of the first is out of sight.
  Click(linksWithId(Text(), 50).at(0));
  ASSERT_NE(Options.Internal.Flags & InternalRevealStyleRelative, 0);
  GetDocDispatcher()->ActivateDocument(first);
  Run();
  ASSERT_EQ(GetActiveDoc(), first);
  EXPECT_EQ(linksWithId(Text(), 50).at(0).Text, "\011");
  EXPECT_TRUE(has(Text(), "\017\rNo direct font formatting. "));
  // Comparing with a report built on the spot catches stale parts that the two checks above would
  // not notice.
  TRevealText fresh;
  BuildRevealText(*first, RevealColors(), fresh);
  EXPECT_EQ(Text(), fresh.Text);
}

TEST_F(RevealPageTest, ExpandingALineListsItsFragmentsAndCollapsingForgetsTheKey) {
  TDoc* doc = Open(twoFontsRtf);
  Whole(true);
  TLink expand;
  for (const TLink& l : linksWithId(Text(), 7000))
    if (l.Key.find("Mono") != std::string::npos) expand = l;
  // A default TLink has Id 0, so this fails when the loop found no line for the monospaced face.
  ASSERT_EQ(expand.Id, 7000);
  Click(expand);
  // The expanded lines are remembered per document by their key, not by their place in the report,
  // so the key must be gone again after collapsing.
  EXPECT_EQ(RevealExpandedKeys(*doc), std::vector<std::string>{expand.Key});
  const auto fragments = linksWithId(Text(), 8000);
  ASSERT_EQ(fragments.size(), 2u);
  EXPECT_EQ(fragments[0].Text, "#\f1\f");
  EXPECT_EQ(fragments[1].Text, "#\f2\f");
  EXPECT_EQ(linksWithId(Text(), 9000).size(), 2u) << "a font glyph per fragment";
  const auto collapse = linksWithId(Text(), 7001);
  ASSERT_EQ(collapse.size(), 1u);
  Click(collapse[0]);
  EXPECT_TRUE(RevealExpandedKeys(*doc).empty());
  EXPECT_TRUE(linksWithId(Text(), 8000).empty());
}

TEST_F(RevealPageTest, AMissingFaceIsNotedAfterItsDescription) {
  Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Qzxwv Nowhere;}}\\pard\\plain\\f0 a \\f1 b\\par}");
  Whole(true);
  // Either wording is accepted, the one that names the face and the short one.
  EXPECT_TRUE(has(Text(), "(the \"Qzxwv Nowhere\" font is unavailable on this system)") ||
              has(Text(), "(unavailable on this system)"));
  EXPECT_FALSE(has(Text(), "\"Arial\" font is unavailable"));
}

TEST_F(RevealPageTest, ClickingAFragmentsLinkSelectsThemAndCtrlLocksThem) {
  TDoc* doc = Open(twoFontsRtf);
  Whole(true);
  TLink courier;
  for (const TLink& l : linksWithId(Text(), 200))
    if (l.Key.find("Mono") != std::string::npos) courier = l;
  ASSERT_EQ(courier.Id, 200);
  Click(courier);
  ASSERT_TRUE(HasSelection(*doc));
  // "mono" and "more" are not adjacent, so the selection is made of two separate ranges.
  EXPECT_EQ(doc->Selection->GetCount(), 2);
  // With Ctrl the places are locked and the selection stays.
  CollapseSelection(*doc, 0);
  Run();
  // Collapsing the selection may have led to a new report, and a link from an outdated report
  // would just refresh the page, so the link is read again.
  for (const TLink& l : linksWithId(Text(), 200))
    if (l.Key.find("Mono") != std::string::npos) courier = l;
  Click(courier, true);
  EXPECT_FALSE(HasSelection(*doc));
  // The list of locked ranges is a pointer that may be null, so it is checked before it is used.
  ASSERT_NE(doc->LockedRanges, nullptr);
  EXPECT_GT(doc->LockedRanges->Count, 0);
}

TEST_F(RevealPageTest, ALinkMadeBeforeAChangeOnlyRefreshes) {
  TDoc* doc = Open(twoFontsRtf);
  Whole(true);
  // A copy on purpose: the page replaces Shown when it builds again, and this test needs the
  // report from before the change.
  const TRevealText old = Page().Shown;
  TLink courier;
  for (const TLink& l : linksWithId(old.Text, 200))
    if (l.Key.find("Mono") != std::string::npos) courier = l;
  SetSelection(*doc, 0, 0, 0, 5, 0);
  std::uint8_t flags = 0;
  // Starts from a format with nothing set, so that the operation changes bold and leaves the other
  // attributes of the text alone.
  TCharFormat bold = UnsetCharFormat;
  bold.Bold = 1;
  doc->PerformOperation(okCharFormat, {nullptr, nullptr, &bold, &flags});
  // Without a selection at this point, the final check can tell that the outdated link selected
  // nothing.
  CollapseSelection(*doc, 0);
  // Passes the old report explicitly, where Click would pass the current one and the mismatch
  // would not arise.
  RunRevealLink(*doc, old, courier.Id, courier.N, courier.Key, false);
  EXPECT_FALSE(HasSelection(*doc));
}

TEST_F(RevealPageTest, ASecondRefreshWithNothingChangedRebuildsNothing) {
  Open(twoFontsRtf);
  Whole(true);
  // Rebuilds counts how often the box was laid out; Builds, used in the next test, counts how
  // often the report was worked out.
  const std::int32_t rebuilds = Page().Rebuilds;
  GetControlBoard()->Refresh();
  Run();
  EXPECT_EQ(Page().Rebuilds, rebuilds);
}

// The page keeps its report while nothing changes; each change below makes
// it build the report again, and what it shows is what a fresh build gives.
TEST_F(RevealPageTest, AKeptReportIsBuiltAgainAfterEveryChange) {
  TDoc* doc = Open(twoFontsRtf);
  MoveCaretTo(*doc, 0, 3, 0, 0);
  Run();
  auto link = [&](std::int32_t Id, const std::string& KeyPart) {
    for (const TLink& l : linksWithId(Text(), Id))
      if (l.Key.find(KeyPart) != std::string::npos) return l;
    return TLink{};
  };
  // The entries run in this order on one document and build on each other: the bold needs the
  // selection made before it, "undone" takes that bold back, and the expanded line is looked up in
  // the whole-document report.
  const struct {
    const char* Name;
    std::function<void(TDoc&)> Change;
  } changes[] = {
      {"caret moved into the other face", [](TDoc& D) { MoveCaretTo(D, 0, 8, 0, 0); }},
      {"a selection", [](TDoc& D) { SetSelection(D, 0, 0, 0, 12, 0); }},
      {"the selection made bold",
       [](TDoc& D) {
         std::uint8_t flags = 0;
         TCharFormat bold = UnsetCharFormat;
         bold.Bold = 1;
         D.PerformOperation(okCharFormat, {nullptr, nullptr, &bold, &flags});
       }},
      {"undone", [](TDoc& D) { D.UndoStep(true); }},
      {"the whole document", [this](TDoc&) { Whole(true); }},
      {"a line expanded", [&](TDoc&) { Click(link(7000, "Mono")); }},
      {"a category collapsed",
       [](TDoc&) {
         // Bit 0 belongs to category 0, the font formatting. The loop below calls Run after the
         // change, so asking for the update is enough here.
         Options.Internal.RevealCategories &= ~1;
         GetMainForm()->InvalidateUI();
       }},
      {"only direct formatting", [&](TDoc&) { Click(linksWithId(Text(), 50).at(0)); }},
  };
  for (const auto& c : changes) {
    const std::int32_t builds = Page().Builds;
    c.Change(*doc);
    Run();
    // More builds than before, not exactly one more: Whole and Click already run the update
    // themselves, and the loop runs it again.
    EXPECT_GT(Page().Builds, builds) << c.Name;
    TRevealText fresh;
    BuildRevealText(*doc, RevealColors(), fresh);
    EXPECT_EQ(Text(), fresh.Text) << c.Name;
    // The page holds the text twice, in Shown and in the box that displays it, and both have to be
    // up to date.
    EXPECT_EQ(Page().Box->Text, fresh.Text) << c.Name;
    // Nothing changed since: neither built nor laid out again.
    const std::int32_t built = Page().Builds, rebuilt = Page().Rebuilds;
    GetControlBoard()->Refresh();
    Run();
    EXPECT_EQ(Page().Builds, built) << c.Name;
    EXPECT_EQ(Page().Rebuilds, rebuilt) << c.Name;
  }
}

TEST_F(RevealPageTest, DirectFormattingMovesIntoTheStyleInOneStep) {
  TDoc* doc = Open("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1 Quote;}}\\pard\\plain\\s1\\b Quoted\\par"
                   "\\pard\\plain\\s0 Plain\\par}");
  // Set before Whole, whose update then builds a single report with both switches on.
  Options.Internal.Flags |= InternalRevealStyleRelative;
  Whole(true);
  const auto moves = linksWithId(Text(), 6200);
  ASSERT_EQ(moves.size(), 1u);
  const std::int32_t quote = doc->Styles->IndexOfName("Quote");
  Click(moves[0]);
  EXPECT_EQ(doc->Styles->GetStyle(quote)->CharFormat.Bold, 1);
  // One undo has to cover both halves of the move, the style that gained the bold and the text
  // that lost it as direct formatting.
  doc->UndoStep(true);
  Run();
  EXPECT_NE(doc->Styles->GetStyle(quote)->CharFormat.Bold, 1);
}

// Normal paragraphs all bold: a style block that says so, with its font link
// and its one-click actions over all of the style's paragraphs.
TEST_F(RevealPageTest, DirectOnlyShowsTheParagraphsOfAStyleEntirelyFormatted) {
  TDoc* doc = Open("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}\\pard\\plain\\s0\\b One\\par"
                   "\\pard\\plain\\s0\\b Two \\i three\\par}");
  Options.Internal.Flags |= InternalRevealStyleRelative;
  Whole(true);
  EXPECT_TRUE(has(Text(), "\016entirely formatted\016\016 with the following direct formatting:"));
  const auto font = linksWithId(Text(), 5100);
  ASSERT_EQ(font.size(), 1u);
  // Bold covers all the text of the style and so goes into the block. Italic covers just "three",
  // which is why it is missing from this link and has a line of its own.
  EXPECT_EQ(font[0].Text, "bold");
  EXPECT_TRUE(has(Text(), "\rThe \fNormal\f paragraphs are also partially formatted with the following direct "
                          "formatting:\r\024"));
  EXPECT_EQ(linksWithId(Text(), 5000).size(), 1u) << "the italic word stays a line of its own";
  // The block's "remove" glyph takes the bold from both paragraphs in one step.
  const auto remove = linksWithId(Text(), 6000);
  ASSERT_GE(remove.size(), 1u);
  // The shared N ties the remove glyph to the same style block as the font link.
  EXPECT_EQ(remove[0].N, font[0].N);
  // Reads the character format at offset 1 of the paragraph, a place inside its first word.
  auto bold = [&](std::int32_t Par) {
    TCharFormat f;
    GetCharFormatAt(*doc, {Par, 1, 0, 0}, f);
    return f.Bold == 1;
  };
  Click(remove[0]);
  EXPECT_FALSE(bold(0));
  EXPECT_FALSE(bold(1));
  doc->UndoStep(true);
  Run();
  EXPECT_TRUE(bold(0) && bold(1));
}

TEST_F(RevealPageTest, DeletingAllUnusedStylesIsOneStep) {
  TDoc* doc = Open(
      "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1 Quote;}{\\s2 Note;}}\\pard\\plain\\s0 Text\\par}");
  Whole(true);
  ASSERT_EQ(doc->Styles->Count(), 3);
  // The quiet deletion of the style list's work copy (the style dialogs' own).
  CommandRunners().DeleteStyleQuietly = [](TFormatStyleListInfo& Info, std::int32_t Index) {
    // Deletes from the work copy of the styles and reports success; the document's own list
    // changes when the command applies that copy.
    Info.NewStyles->DeleteStyle(Index);
    return true;
  };
  const auto all = linksWithId(Text(), 66);
  ASSERT_EQ(all.size(), 1u);
  Click(all[0]);
  // "Quote" and "Note" are unused and go, which leaves "Normal": 3 - 2 = 1.
  EXPECT_EQ(doc->Styles->Count(), 1);
  doc->UndoStep(true);
  Run();
  EXPECT_EQ(doc->Styles->Count(), 3);
}

TEST_F(RevealPageTest, CompareRecordsTwoFragmentsAndAppliesOneToTheOtherInOneStep) {
  TDoc* doc = Open(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\f0\\b\\fs32 Big bold\\par\\pard\\plain\\f0 small\\par}");
  // No selection: waiting for the first fragment, OK grey until something is selected.
  CommandManager().Execute(cmCompareFormatting);
  Run();
  // The comparison moves through states: 0 is off, 1 waits for the first fragment, 2 for the
  // second, and 3 shows the differences.
  EXPECT_EQ(GetCompareFormatting(*doc).State, 1);
  EXPECT_TRUE(has(Text(), "\017[    OK    ]\017"));
  SetSelection(*doc, 0, 0, 0, 3, 0);
  Run();
  ASSERT_EQ(linksWithId(Text(), 20000).size(), 1u);
  Click(linksWithId(Text(), 20000)[0]);
  EXPECT_EQ(GetCompareFormatting(*doc).State, 2);
  // The same selection again is refused with a message.
  SetSelection(*doc, 0, 0, 0, 3, 0);
  Run();
  // The count is taken first so that exactly one new message can be shown to come from the refused
  // click.
  const std::size_t messages = Host.Shown.size();
  Click(linksWithId(Text(), 20000)[0]);
  EXPECT_EQ(GetCompareFormatting(*doc).State, 2);
  ASSERT_EQ(Host.Shown.size(), messages + 1);
  EXPECT_EQ(Host.Shown.back(), "Please make a selection different from the first recorded selection.");
  SetSelection(*doc, 1, 0, 1, 5, 0);
  Run();
  // The link has the same id as for the first fragment; the state decides which of the two
  // fragments it records.
  Click(linksWithId(Text(), 20000)[0]);
  ASSERT_EQ(GetCompareFormatting(*doc).State, 3);
  EXPECT_TRUE(has(Text(), "\r\fFormatting differences:\f"));
  const auto apply = linksWithId(Text(), 20005);
  ASSERT_EQ(apply.size(), 2u);
  EXPECT_EQ(apply[0].N, 1);
  const std::string before = DumpDocument(*doc);
  // The first of the two apply links gives the recorded format of "Big" to "small" in paragraph 1.
  // The size 32 is the \fs32 of the first paragraph, counted in half points, so 16 pt.
  Click(apply[0]);
  TCharFormat f;
  GetCharFormatAt(*doc, {1, 2, 0, 0}, f);
  EXPECT_EQ(f.Bold, 1);
  EXPECT_EQ(f.Size, 32);
  doc->UndoStep(true);
  Run();
  EXPECT_EQ(DumpDocument(*doc), before) << "one undo step takes both formats back";
  Click(linksWithId(Text(), 20001)[0]);
  EXPECT_EQ(GetCompareFormatting(*doc).State, 0);
}

TEST_F(RevealPageTest, TheFontLinkOpensTheDialogAndAppliesTheChange) {
  TDoc* doc = Open(twoFontsRtf);
  Whole(true);
  auto saved = CommandRunners().FontFormatDialog;
  // Takes the place of the dialog: it changes the format as a user would and returns true, as if
  // OK had been pressed.
  CommandRunners().FontFormatDialog = [](TCharFormat& Format, std::int32_t, std::int32_t Help) {
    EXPECT_EQ(Help, 9000);
    Format.Italic = 1;
    return true;
  };
  TLink courier;
  // These links are told apart by their shown text, which names the face, and not by the hidden
  // key.
  for (const TLink& l : linksWithId(Text(), 5000))
    if (l.Text.find("Mono") != std::string::npos) courier = l;
  ASSERT_EQ(courier.Id, 5000);
  Click(courier);
  // Put back before the checks, so that a failing one cannot leave the replacement behind.
  CommandRunners().FontFormatDialog = saved;
  TCharFormat f;
  GetCharFormatAt(*doc, {0, 8, 0, 0}, f);  // inside "mono"
  EXPECT_EQ(f.Italic, 1);
  GetCharFormatAt(*doc, {0, 2, 0, 0}, f);  // inside "Plain"
  EXPECT_NE(f.Italic, 1);
}

// The whole page text for small documents in each scope, against reviewed
// files (tests/ui/cboard/golden/reveal-*.txt).
TEST_F(RevealPageTest, GoldenMarkupOfTheReportInEachScope) {
  const char* const headerFooterRtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}}"
      "{\\header \\pard\\plain\\s0\\qc\\f0\\i Head\\par}{\\footer \\pard\\plain\\s0\\f0\\b Foot\\par}"
      "\\pard\\plain\\s0\\f0 Body\\par}";
  // Set brings the freshly opened document into the scope that the golden file describes.
  struct TCase {
    const char* Golden;
    const char* Rtf;
    std::function<void(TDoc&)> Set;
  };
  // In the table case the cells "A" and "B" are paragraphs 0 and 1, so the caret in paragraph 2
  // stands at the end of the row.
  const TCase cases[] = {
      {"reveal-caret.txt",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}}\\pard\\plain\\s0\\f0\\b Bold "
       "text\\par}",
       [](TDoc& D) { MoveCaretTo(D, 0, 3, 0, 0); }},
      {"reveal-selection.txt", twoFontsRtf, [](TDoc& D) { SetSelection(D, 0, 0, 0, 12, 0); }},
      {"reveal-whole-expanded.txt", twoFontsRtf,
       [this](TDoc&) {
         Whole(true);
         // The list of links is made once, before the first pass, so a click that rebuilds the
         // report does not disturb the loop.
         for (const TLink& l : linksWithId(Text(), 7000))
           if (l.Key.find("Mono") != std::string::npos) Click(l);
       }},
      {"reveal-header.txt", headerFooterRtf,
       [this](TDoc& D) {
         D.UpdateSectionBounds();
         D.ToggleHeaderFooterEditing(D.Sections->Get<TSection>(0)->HeadersFooters[hfOddHeader], 0,
                                     TTextPos{NoIndex, 0, 0, 0});
         Whole(true);
       }},
      {"reveal-footer.txt", headerFooterRtf,
       [this](TDoc& D) {
         D.UpdateSectionBounds();
         D.ToggleHeaderFooterEditing(D.Sections->Get<TSection>(0)->HeadersFooters[hfOddFooter], 0,
                                     TTextPos{NoIndex, 0, 0, 0});
         Whole(true);
       }},
      {"reveal-direct-only-none.txt", "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}\\pard\\plain\\s0 Plain\\par}",
       [this](TDoc&) {
         Options.Internal.Flags |= InternalRevealStyleRelative;
         Whole(true);
       }},
      {"reveal-only-normal-unused.txt",
       "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1 Quote;}}\\pard\\plain\\s1 Quoted\\par}",
       [this](TDoc&) { Whole(true); }},
      {"reveal-missing-face.txt",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 Qzxwv Nowhere;}}\\pard\\plain\\f0 a \\f1 b\\par}",
       [this](TDoc&) { Whole(true); }},
      {"reveal-row-end.txt",
       "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\plain\\intbl A\\cell B\\cell\\row\\pard\\plain After\\par}",
       [](TDoc& D) { MoveCaretTo(D, 2, 0, 0, 0); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Golden);
    // Some cases turn these switches on, so they are cleared before the next document opens;
    // otherwise the result would depend on the order of the cases.
    Options.Internal.Flags &= ~(InternalRevealStyleRelative | InternalRevealWholeScope);
    TDoc* doc = Open(c.Rtf);
    ASSERT_NE(doc, nullptr);
    c.Set(*doc);
    Run();
    // A missing golden file ends just the Expect call, so the remaining cases still run and are
    // reported under their own names.
    goldenmarkup::Expect(Text(), c.Golden);
  }
}

// At the design text height and at a larger interface font: the page's
// controls and text follow the height the program found at start-up.
class RevealPageAtTextHeight : public RevealPageTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  // The heights have to be in place before the base SetUp starts the program, as the page's
  // controls and text are sized from them.
  void SetUp() override {
    FormTextHeight = GetParam();
    SetInterfaceTextHeight(GetParam());
    RevealPageTest::SetUp();
  }
  // Resets the two globals after the program has been shut down, so that later tests start at the
  // design height again.
  void TearDown() override {
    RevealPageTest::TearDown();
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
  }
  // The design height keeps the picture's first name.
  static std::string goldenName(const std::string& Stem, std::int32_t Height) {
    // For the height 16 the stem "reveal-whole-expanded" gives "reveal-whole-expanded-16.png".
    return Height == DesignTextHeight ? Stem + ".png" : Stem + "-" + std::to_string(Height) + ".png";
  }
};

TEST_P(RevealPageAtTextHeight, TheReportLooksGolden) {
  Open(twoFontsRtf);
  Whole(true);
  for (const TLink& l : linksWithId(Text(), 7000))
    if (l.Key.find("Mono") != std::string::npos) Click(l);
  // Forces the box to draw the expanded report, and Pump handles what that brings, before the top
  // 320 pixels are compared.
  Page().Box->Repaint();
  Pump();
  boardgolden::ExpectTop(*Page().Box, 320, goldenName("reveal-whole-expanded", GetParam()));
}
// The test runs once per height, with a program start of its own, because the heights are read at
// start-up.
INSTANTIATE_TEST_SUITE_P(TextHeights, RevealPageAtTextHeight, ::testing::Values(DesignTextHeight, 16));
