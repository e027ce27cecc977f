/*
 * Checks a document built directly with TDoc, with no window: its starting state, zoom and unit
 * conversions, paragraph stories, flag stack, busy counter, file names and view-mode switch. Each
 * test builds its own document, drives it through a few calls and reads back fields and flags. The
 * document counter, paragraph pool, busy counter and service table are shared by the whole
 * process, so tests compare relative values or restore what they change.
 */
#include <gtest/gtest.h>

#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"

TEST(Doc, HiddenDocumentHasNoWindowAndOneEmptyParagraph) {
  // Read before construction because documents made by earlier tests in the same process have
  // already moved the counter.
  const std::int32_t before = DocumentCounter();
  TDoc doc(true);
  EXPECT_EQ(doc.Form, nullptr);
  EXPECT_TRUE(doc.Flag(mfHidden));
  EXPECT_FALSE(doc.Flag(mfHasWindow));
  EXPECT_TRUE(doc.Flag(mfNoView));
  EXPECT_FALSE(doc.Flag(mfUnderConstruction));
  for (TModeFlag f : {mfSectionBoundsStale, mfColumnWidthsStale, mfFieldIndexStale, mfOutlineChanged})
    EXPECT_TRUE(doc.Flag(f)) << int(f);
  EXPECT_EQ(doc.Serial, before + 1);
  EXPECT_EQ(doc.GetParCount(), 1);
  EXPECT_EQ(doc.StoryParCounts[StoryMain], 1);
  EXPECT_EQ(doc.GetPar(0)->Content.Size, 0);
  EXPECT_EQ(doc.HistoryIndex, -1);
  EXPECT_EQ(doc.SavedIndex, -1);
  EXPECT_EQ(doc.SafeCopyIndex, NoIndex);
  EXPECT_EQ(doc.AutosaveIndex, NoIndex);
  EXPECT_EQ(doc.DesiredCaretX, NoCaretX);
  EXPECT_EQ(doc.DraftPageHeight, 126720);
  EXPECT_EQ(doc.DefaultTabWidth, 720);
  EXPECT_EQ(doc.Zoom, 100);
  EXPECT_EQ(doc.FootnoteRefFormat.Script, 1);
  EXPECT_EQ(doc.FootnoteRefFormat.Font, FormatUnset);
  EXPECT_EQ(doc.NoteSeparator, 3);
  EXPECT_EQ(doc.UndoNameOverride, 255);
  EXPECT_EQ(doc.Hyphenation.Zone, 360);
  EXPECT_EQ(doc.Hyphenation.Capitals, 1);
  EXPECT_TRUE(doc.Selection->IsEmpty());
  ASSERT_EQ(doc.Sections->Count, 1);
  EXPECT_NE(doc.Refs.IdOf(doc.Sections->Get<TDocRefObject>(0)), 0);
  ASSERT_NE(doc.Styles, nullptr);
}

TEST(Doc, FirstParagraphTakenFromThePoolIsNumberedZero) {
  TPar* used = AllocPar(nullptr);
  used->Index = 57;  // its place in a document closed before
  ReleasePar(used);
  TDoc doc(true);
  // The case depends on the pool handing the released paragraph straight back; without that, the
  // old index 57 would never be put to the test.
  ASSERT_EQ(doc.GetPar(0), used);
  EXPECT_EQ(doc.GetPar(0)->Index, 0);
}

TEST(Doc, PageMetricsFollowTheZoom) {
  TDoc doc(true);
  // At 150 % the zoomed resolution is 96 * 150 / 100 = 144 pixels an inch. A page 12240 twips wide
  // thus gives 816 in PageWidthPx, which ignores the zoom, and 1224 in PageWidthZoomed.
  doc.SetZoom(150);
  const TPageParams& p = doc.GetSectionOfPar(0)->PageParams;
  EXPECT_EQ(p.PageWidthPx, p.PageWidth * 96 / 1440);
  EXPECT_EQ(p.PageWidthZoomed, p.PageWidth * 144 / 1440);
  EXPECT_EQ(p.TextWidth, p.PageWidth - p.LeftMargin - p.RightMargin);
  EXPECT_EQ(doc.PageExtent[0], p.PageWidth);
  EXPECT_EQ(doc.PageExtent[5], p.PageWidthZoomed);
}

TEST(Doc, ShownDocumentWithoutWindowSubsystemKeepsNoViewButIsNotHidden) {
  TDoc doc(false);
  EXPECT_FALSE(doc.Flag(mfHidden));
  EXPECT_FALSE(doc.Flag(mfHasWindow));
  EXPECT_EQ(doc.Form, nullptr);
}

TEST(Doc, InitNewDocumentGivesTheFirstParagraphItsMark) {
  TDoc doc(false);
  doc.InitNewDocument();
  TPar* p = doc.GetPar(0);
  ASSERT_EQ(p->GetLength(), 1);
  EXPECT_EQ(p->CharText().Data[0], scParagraphMark);
  // Normalising comes before the format is read, so the check also covers that the size record
  // survives it.
  p->NormalizeContent();
  // The size record of 20 half-points stays: it differs from the default.
  TCharFormat f;
  doc.GetRawCharFormatAt(0, 0, f);
  EXPECT_EQ(f.Size, 20);
  for (TModeFlag flag : {mfNewDocumentView, mfNewDocumentLayout, mfRulersFollow, mfUntouchedNew, mfNeverSaved})
    EXPECT_TRUE(doc.Flag(flag)) << int(flag);
  for (TModeFlag flag : {mfStoreScrollOnly, mfKeepScrollBars, mfNoRepaintAfterZoom, mfNoView, mfNoScrollToCaret})
    EXPECT_FALSE(doc.Flag(flag)) << int(flag);
  EXPECT_TRUE(doc.NeedsSave());
  EXPECT_GE(doc.Styles->Count(), 1);
}

TEST(Doc, StoriesByParagraphCounts) {
  TDoc doc(true);
  for (int i = 0; i < 6; ++i) doc.Pars->Add(AllocPar(&doc, &doc.Refs));
  // The counts are set by hand and must add up to the seven paragraphs, the first one plus the six
  // added. Story borders are their running sums: 3, 5, 5, 7. The empty endnote story is passed
  // over, so paragraph 5 belongs to story 3, and an index past the end, such as 100, yields the
  // last story.
  doc.StoryParCounts[StoryMain] = 3;
  doc.StoryParCounts[StoryFootnotes] = 2;
  doc.StoryParCounts[StoryEndnotes] = 0;
  doc.StoryParCounts[StoryHeadersFooters] = 2;
  struct Case {
    std::int32_t par, story;
  };
  for (Case c : {Case{0, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 3}, {6, 3}, {100, 3}})
    EXPECT_EQ(doc.GetStoryOfPar(c.par), c.story) << c.par;
  EXPECT_EQ(doc.GetStoryFirstPar(StoryFootnotes), 3);
  EXPECT_EQ(doc.GetStoryLastPar(StoryFootnotes), 4);
  EXPECT_EQ(doc.GetStoryFirstPar(StoryHeadersFooters), 5);
  EXPECT_EQ(doc.GetStoryLastPar(StoryHeadersFooters), 6);
  // Header and footer paragraphs are active only while one is edited.
  EXPECT_TRUE(doc.IsParInActiveStory(0));
  EXPECT_FALSE(doc.IsParInActiveStory(5));
  // This flag overrides the story test: even a body paragraph stops counting as active.
  doc.SetFlag(mfRenderingPreview, true);
  EXPECT_FALSE(doc.IsParInActiveStory(0));
}

TEST(Doc, ConversionsBetweenTwipsAndPixels) {
  TDoc doc(true);
  ASSERT_EQ(doc.LayoutPpi, 96);
  EXPECT_EQ(doc.TwipsToPixelsX(720), 48);
  EXPECT_EQ(doc.TwipsToPixelsX(-10), 0);  // truncated toward zero
  EXPECT_EQ(doc.TwipsToPixelsY(1440), 96);
  EXPECT_EQ(doc.TwipsToLayoutPixels(8), 1);  // 0.53 rounds up
  EXPECT_EQ(doc.TwipsToLayoutPixels(7), 0);
  // Sizes are in half-points and heights come out negative, which in GDI means character height
  // rather than cell height. 24 half-points are 12 points, 12 * 96 / 72 = 16 pixels; 2 half-points
  // would be only 1.33, but the result is held at 3.
  EXPECT_EQ(doc.FontSizeToPixelHeight(2), -3);
  EXPECT_EQ(doc.FontSizeToPixelHeight(24), -16);
  EXPECT_EQ(doc.FontSizeToLayoutHeight(24), -16);
  EXPECT_EQ(doc.LayoutPixelsToTwips(48), 720);
  EXPECT_EQ(doc.PixelsToTwipsY(96), 1440);
  // The percentage passed in replaces the document's zoom: 50 % of 96 is 48 pixels an inch.
  EXPECT_EQ(doc.ScaledTwipsToPixelsX(1440, 50), 48);
  EXPECT_EQ(doc.ZoomValue(7), 7);
  doc.SetZoom(150);
  EXPECT_EQ(doc.Zoom, 150);
  EXPECT_EQ(doc.Zoom2, 150);
  EXPECT_EQ(doc.ZoomedPpiX, 144);
  EXPECT_EQ(doc.TwipsToPixelsX(720), 72);
  // Layout pixels ignore the zoom: the same 720 twips are 72 screen pixels at 150 % but still 48
  // here.
  EXPECT_EQ(doc.TwipsToLayoutPixels(720), 48);
  EXPECT_EQ(doc.ZoomValue(3), 5);  // 4.5 rounds up
  // Zoom values outside 10 to 500 are clamped, not refused.
  doc.SetZoom(5);
  EXPECT_EQ(doc.Zoom, 10);
  doc.SetZoom(900);
  EXPECT_EQ(doc.Zoom, 500);
}

TEST(Doc, FlagStackRestoresOldValuesLikeBrackets) {
  TDoc doc(true);
  doc.SetFlag(mfNoScrollToCaret, false);
  doc.PushFlag(mfNoScrollToCaret);
  doc.PushFlag(mfNoScrollToCaret);
  EXPECT_TRUE(doc.Flag(mfNoScrollToCaret));
  // Each push saves the value it found. The inner one found the flag already on, so only the outer
  // pop turns it off again.
  doc.PopFlag();
  EXPECT_TRUE(doc.Flag(mfNoScrollToCaret));
  doc.PopFlag();
  EXPECT_FALSE(doc.Flag(mfNoScrollToCaret));

  doc.SetFlag(mfRulersFollow, true);
  doc.PushFlagOff(mfRulersFollow);
  doc.PushFlag(mfStoreScrollOnly);
  EXPECT_FALSE(doc.Flag(mfRulersFollow));
  // Entries are undone last first, whichever way each push set its flag.
  doc.PopFlags(2);
  EXPECT_TRUE(doc.Flag(mfRulersFollow));
  EXPECT_FALSE(doc.Flag(mfStoreScrollOnly));
  EXPECT_EQ(doc.FlagStackDepth, 0);
  // The stack grows past its first 32 entries.
  for (int i = 0; i < 100; ++i) doc.PushFlag(mfKeepCaret);
  doc.PopFlags(100);
  EXPECT_FALSE(doc.Flag(mfKeepCaret));
}

TEST(Doc, BusyCounterNamesTheDocument) {
  TDoc doc(true);
  TDoc::BeginBusy(&doc);
  TDoc::BeginBusy(&doc);
  EXPECT_EQ(TDoc::BusyDoc(), &doc);
  EXPECT_EQ(TDoc::BusyLevel(), 2);
  // Every BeginBusy needs its EndBusy: the level is static and outlives this document, and the
  // document's name is dropped only when it returns to 0.
  TDoc::EndBusy();
  TDoc::EndBusy();
  EXPECT_EQ(TDoc::BusyLevel(), 0);
  EXPECT_EQ(TDoc::BusyDoc(), nullptr);
}

TEST(Doc, UntitledNamesCountFrom1To99AndSkipOpenOnes) {
  // Static so that the captureless lambda below can hand out its address. Starting at 99 makes the
  // first name use the last number and wrap the counter to 1.
  static std::int32_t counter = 99;
  DocServices().NewDocumentCounter = [] { return &counter; };
  DocServices().InitialFolder = [] { return std::string("/home/u/Documents/"); };
  DocServices().IsDocumentOpen = [](const std::string& n) { return n == "/home/u/Documents/Doc01.txt"; };
  TDoc doc(true);
  std::string name;
  doc.MakeUntitledName(name);
  EXPECT_EQ(name, "/home/u/Documents/Doc99.rtf");
  EXPECT_EQ(counter, 1);
  // The format selects the extension. With .txt the candidate Doc01.txt matches the open document,
  // so 02 is taken and the counter moves on to 3.
  doc.Format = 6;
  doc.MakeUntitledName(name);  // Doc01 is open
  EXPECT_EQ(name, "/home/u/Documents/Doc02.txt");
  EXPECT_EQ(counter, 3);
  // The service table is global; left in place, these lambdas would reach later tests.
  DocServices() = TDocServices{};
}

TEST(Doc, CleanFileNames) {
  struct Case {
    const char* in;
    bool keep;
    const char* out;
  };
  // Forbidden characters turn into spaces before the ends are trimmed, hence the two spaces where
  // the colon and its blank stood. With keep set the slash stays, but the control character still
  // goes.
  for (Case c : {Case{"  My: report?\t", false, "My  report"}, {"a/b*c", false, "a b c"}, {"a/b\x01", true, "a/b"},
                 {"\t\n", false, ""}}) {
    std::string s = c.in;
    CleanFileName(s, c.keep);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(Doc, ViewModeSwitchRestoresFlagsAndMode) {
  TDoc doc(true);
  doc.ViewMode = vmDraft;
  doc.SetFlag(mfRulersFollow, true);
  doc.SwitchViewMode(vmPrintLayout);
  EXPECT_EQ(doc.ViewMode, vmPrintLayout);
  EXPECT_TRUE(doc.Flag(mfViewModeSwitched));
  EXPECT_FALSE(doc.Flag(mfRulersFollow));
  doc.RestoreViewMode();
  EXPECT_EQ(doc.ViewMode, vmDraft);
  EXPECT_TRUE(doc.Flag(mfRulersFollow));
  EXPECT_FALSE(doc.Flag(mfViewModeSwitched));
  // RestoreViewMode must pop everything the switch pushed, or later pops would restore the wrong
  // flags.
  EXPECT_EQ(doc.FlagStack->Count, 0);
}
