// The document's zoom, print preview and file-name proposals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/text/Units.h"
#include "document/layout/DocLayout.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "platform/gdi/Gdi.h"
#include "tests/document/TextDocFixture.h"

TEST(DocNames, SuggestedFromTheFirstSentence) {
  struct Case {
    std::vector<std::string> pars;
    bool keep;
    const char* out;
  };
  const Case cases[] = {
      {{"", "Quarterly report: sales. More text here."}, false, "Quarterly report  sales.rtf"},
      {{"What now?!"}, false, "What now.rtf"},
      {{"What now?!"}, true, "What now"},
      {{"", "..."}, false, "Doc1.rtf"},
      {{""}, false, "Doc1.rtf"},
  };
  for (const Case& c : cases) {
    TTextDoc d;
    for (const auto& p : c.pars) d.Add(p);
    std::string name;
    d.doc.SuggestFileName("Doc1.rtf", c.keep, name);
    EXPECT_EQ(name, c.out) << c.pars.back();
  }
  // Long first sentences are cut to 100 characters; names stay valid UTF-8.
  TTextDoc d;
  d.Add(std::string(150, 'a') + " end.");
  std::string name;
  d.doc.SuggestFileName("x.txt", false, name);
  EXPECT_EQ(name, std::string(100, 'a') + ".txt");
  std::string utf8 = "caf\xC3\xAB <menu>";
  CleanFileName(utf8, false);
  EXPECT_EQ(utf8, "caf\xC3\xAB  menu");
}

TEST(DocZoom, AutomaticZoomFollowsTheModeAndTheWindow) {
  TTextDoc d;
  d.Add("text");
  TDoc& doc = d.doc;
  doc.UpdateSectionBounds();
  doc.UpdatePageMetrics();
  const std::int32_t pw = doc.PageExtent[peWidthLayout], ph = doc.PageExtent[peHeightLayout];
  const std::int32_t tw = doc.PageExtent[peTextWidthLayout];
  ASSERT_GT(pw, 0);
  EXPECT_EQ(doc.CalcAutoZoom(), 100);  // no window
  TDocLayout& s = GetDocLayout(doc);
  s.ClientWidth = 1000;
  s.ClientHeight = 500;
  doc.ZoomMode = zmFixed;
  doc.Zoom = 130;
  EXPECT_EQ(doc.CalcAutoZoom(), 130);
  doc.ZoomMode = zmPageWidth;
  EXPECT_EQ(doc.CalcAutoZoom(), (1000 - 20) * 100 / pw);
  doc.ZoomMode = zmTextWidth;
  EXPECT_EQ(doc.CalcAutoZoom(), MulDiv(1000 - 40, 100, tw));
  doc.SetFlag(mfCentreAfterZoom, false);
  doc.ZoomMode = zmWholePage;
  EXPECT_EQ(doc.CalcAutoZoom(), (500 - 20) * 100 / ph);  // the page's height limits it
  EXPECT_TRUE(doc.Flag(mfCentreAfterZoom));
  doc.ZoomMode = zmTwoPages;
  s.ClientHeight = 100000;
  EXPECT_EQ(doc.CalcAutoZoom(), (1000 - 33) * 100 / (2 * pw));
  s.ClientWidth = 1;  // never below 10
  EXPECT_EQ(doc.CalcAutoZoom(), MinZoom);
  s.ClientWidth = 100000;
  EXPECT_EQ(doc.CalcAutoZoom(), MaxZoom);
}

// The window's own part of the zoom: the client size without scroll bars for
// a whole page or two, and the rulers told of a new zoom.
TEST(DocZoom, TheWindowGivesItsSizeWithoutScrollBarsAndRulersFollow) {
  TTextDoc d;
  d.Add("text");
  TDoc& doc = d.doc;
  static int rulerUpdates;
  rulerUpdates = 0;
  TDocServices saved = DocServices();
  DocServices().FormClientSizeWithoutScrollBars = [](TDocForm*, std::int32_t& W, std::int32_t& H) {
    W += 17;
    H += 17;
  };
  DocServices().FormUpdateRulers = [](TDocForm*) { ++rulerUpdates; };
  doc.UpdateSectionBounds();
  doc.UpdatePageMetrics();
  const std::int32_t pw = doc.PageExtent[peWidthLayout], ph = doc.PageExtent[peHeightLayout];
  SetDocView(doc, nullptr, 1000, 500);
  int formStandIn = 0;
  doc.Form = reinterpret_cast<TDocForm*>(&formStandIn);
  struct TCase {
    std::uint8_t Mode;
    bool KeepScrollBars;
    std::int32_t Expected;
  };
  for (const TCase& c : {TCase{zmWholePage, false, (517 - 20) * 100 / ph},
                         TCase{zmWholePage, true, (500 - 20) * 100 / ph},
                         TCase{zmPageWidth, false, (1000 - 20) * 100 / pw}}) {
    doc.ZoomMode = c.Mode;
    doc.SetFlag(mfKeepScrollBars, c.KeepScrollBars);
    EXPECT_EQ(doc.CalcAutoZoom(), c.Expected) << int(c.Mode) << " " << c.KeepScrollBars;
  }
  doc.SetFlag(mfKeepScrollBars, false);
  doc.ZoomMode = zmFixed;
  doc.PushFlag(mfNoRepaintAfterZoom);
  doc.SetFlag(mfRulersFollow, false);
  doc.SetZoom(120);
  EXPECT_EQ(rulerUpdates, 0);
  doc.SetFlag(mfRulersFollow, true);
  doc.SetZoom(140);
  EXPECT_EQ(rulerUpdates, 1);
  doc.PopFlag();
  doc.Form = nullptr;
  DocServices() = saved;
}

TEST(DocZoom, PrintPreviewHasItsOwnZoomAndLayout) {
  static std::int32_t storedZoom = 0;
  DocServices().PreviewZoom = [](std::int32_t& Zoom, std::int32_t& Mode) {
    Zoom = 75;
    Mode = zmFixed;
  };
  DocServices().SetPreviewZoom = [](std::int32_t Zoom, std::int32_t) { storedZoom = Zoom; };
  static TDoc* openDoc = nullptr;
  const TDocObjectServices savedObjects = DocObjectServices();
  DocObjectServices().OpenDocuments = [] { return openDoc ? std::vector<TDoc*>{openDoc} : std::vector<TDoc*>{}; };
  TTextDoc d;
  d.Add("text");
  TDoc& doc = d.doc;
  doc.SetFlag(mfHidden, false);  // a document with a view, without a window
  doc.SetFlag(mfNoView, false);
  doc.ViewMode = vmDraft;
  doc.SetZoom(150);
  // A document the dispatcher does not hold leaves the options' preview zoom alone.
  doc.SetPrintPreview(true);
  EXPECT_EQ(doc.Zoom, 75);
  EXPECT_EQ(storedZoom, 0);
  doc.SetPrintPreview(false);
  openDoc = &doc;
  doc.SetPrintPreview(true);
  EXPECT_EQ(doc.PrintPreview, 1);
  EXPECT_EQ(doc.Zoom, 75);
  EXPECT_EQ(storedZoom, 75);
  EXPECT_EQ(doc.ViewMode, vmPrintLayout);
  doc.SetPrintPreview(true);  // unchanged: nothing
  EXPECT_EQ(doc.Zoom, 75);
  doc.SetPrintPreview(false);
  EXPECT_EQ(doc.PrintPreview, 0);
  EXPECT_EQ(doc.Zoom, 150);
  EXPECT_EQ(doc.ViewMode, vmDraft);
  EXPECT_EQ(doc.FlagStackDepth, 0);
  EXPECT_EQ(TDoc::BusyLevel(), 0);
  doc.SetFlag(mfHidden, true);
  doc.SetFlag(mfNoView, true);
  DocObjectServices() = savedObjects;
  DocServices() = TDocServices{};
}

// On a desktop above 96 pixels an inch the page is laid out at the screen's
// resolution, so that 100 % is its true size: an inch of the page is an inch
// of the screen and a 12-point font is 12 points high on it. The screen's
// resolution is taken once, when drawing starts: the case runs on its own.
TEST(DocZoomDeathTest, PagesAreLaidOutAtTheScreensResolution) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetDisplayMetrics(0, 0, 144, 144);
        TTextDoc d;
        d.Add("text");
        TDoc& doc = d.doc;
        std::string wrong;
        auto expect = [&](const char* What, std::int32_t Got, std::int32_t Want) {
          if (Got != Want) wrong += std::string(What) + ": " + std::to_string(Got) + " not " + std::to_string(Want) + "\n";
        };
        doc.SetZoom(100);
        expect("layout resolution", doc.LayoutPpi, 144);
        expect("at 100 %", doc.ZoomedPpiY, 144);
        expect("an inch", doc.TwipsToLayoutPixels(1440), 144);
        expect("a 12-point font", doc.FontSizeToLayoutHeight(24), -24);
        doc.SetZoom(200);
        expect("at 200 %", doc.ZoomedPpiY, 288);
        expect("layout resolution at 200 %", doc.LayoutPpi, 144);
        std::fputs(wrong.c_str(), stderr);
        std::exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
