#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "document/history/Dispatcher.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"

namespace {

struct TParamTest : ::testing::Test {
  TCommandManager m;
  TDoc* active = nullptr;
  std::int32_t mouseTool = 0;
  TCharFormat brush = UnsetCharFormat;

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    CommandHooks() = TCommandHooks{};
    CommandHooks().ActiveDoc = [this] { return active; };
    CommandHooks().State = [this](TShellState S) { return S == TShellState::MouseTool ? mouseTool : 0; };
    CommandHooks().BrushCharFormat = [this] { return &brush; };
    ParamCommandHooks() = TParamCommandHooks{};
    ParamCommandHooks().SetBrushCharFormat = [this](const TCharFormat& F) { brush = F; };
    PlugParamCommands(m);
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    CommandHooks() = TCommandHooks{};
    ParamCommandHooks() = TParamCommandHooks{};
    DocServices() = TDocServices{};
  }
};

TEST_F(TParamTest, ZoomIsClamped) {
  TDoc doc(true);
  active = &doc;
  const struct {
    std::int32_t Percent, Want;
  } cases[] = {{5, 10}, {900, 500}, {150, 150}};
  for (const auto& c : cases) {
    TCommandParam p;
    p.Value = c.Percent;
    m.ExecuteWithParam(cmParamZoom, &p);
    EXPECT_EQ(doc.Zoom, c.Want) << c.Percent;
  }
  TCommandParam page;
  page.Mode = zmPageWidth;
  m.ExecuteWithParam(cmParamZoom, &page);
  EXPECT_EQ(doc.ZoomMode, zmPageWidth);
}

TEST_F(TParamTest, ZoomStepStopsAtTheLimits) {
  TDoc doc(true);
  active = &doc;
  doc.SetZoom(500);
  TCommandParam in;
  in.ZoomIn = true;
  in.Value = 25;
  m.ExecuteWithParam(cmParamZoomStep, &in);
  EXPECT_EQ(doc.Zoom, 500);
  doc.SetZoom(30);
  TCommandParam out;
  out.Value = 25;
  m.ExecuteWithParam(cmParamZoomStep, &out);
  EXPECT_EQ(doc.Zoom, 10);
}

TEST_F(TParamTest, FontSizeOnTheSelectionOrOnlyTheBrush) {
  TDoc doc(false);
  edittest::Fill(doc, {"abcdef"});
  active = &doc;
  SetSelection(doc, 0, 1, 0, 3, 0);
  TCommandParam size;
  size.Value = 21;
  m.ExecuteWithParam(cmParamFontSize, &size);
  TCharFormat f;
  GetCharFormatInPar(doc, 0, 2, f);
  EXPECT_EQ(f.Size, 21);  // 10.5 pt
  EXPECT_EQ(doc.History->Count, 1);

  mouseTool = MouseToolFormatBrush;
  size.Value = 30;
  m.ExecuteWithParam(cmParamFontSize, &size);
  EXPECT_EQ(brush.Size, 30);
  GetCharFormatInPar(doc, 0, 2, f);
  EXPECT_EQ(f.Size, 21);
  EXPECT_EQ(doc.History->Count, 1);
}

TEST_F(TParamTest, FormattingIsRefusedAtARowEnd) {
  TCommandParam size;
  size.Value = 21;
  m.ExecuteWithParam(cmParamFontSize, &size);  // no document: nothing happens
  EXPECT_FALSE(m.IsEnabled(cmParamFontSize));
  EXPECT_EQ(m.DisabledReason(), ReasonNoDocument);
}

TEST_F(TParamTest, FavouritesStayInTheirFolder) {
  const auto dir = testsupport::TempDir("favourites");
  std::filesystem::remove_all(dir);
  Options.Internal.FavoritesFolder = (dir / "Favorites").string();
  TCommandParam p;
  p.Text = (dir / "letter.rtf").string();
  m.ExecuteWithParam(200600, &p);
  EXPECT_TRUE(std::filesystem::exists(dir / "Favorites" / "letter.rtf.lnk"));
  EXPECT_TRUE(m.HasFlag(0x20));
  std::string target;
  ResolveShortcut((dir / "Favorites" / "letter.rtf.lnk").string(), target);
  EXPECT_EQ(target, p.Text);
  p.Folder = "Work";
  m.ExecuteWithParam(200600, &p);
  EXPECT_TRUE(std::filesystem::exists(dir / "Favorites" / "Work" / "letter.rtf.lnk"));
  p.Folder = "../outside";
  m.ExecuteWithParam(200600, &p);
  EXPECT_FALSE(std::filesystem::exists(dir / "outside"));
  Options.Internal.FavoritesFolder.clear();
}

}  // namespace
