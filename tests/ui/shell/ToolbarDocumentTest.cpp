// What the toolbars show of the open document in the started program: the
// combo boxes (the style list and its refill after a rename, the texts for
// mixed selections and for the Format Brush, the lists' objects, where the
// previews go), the Undo and Redo hints and the banners' counts; and the
// layouts saved with the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/containers/StringList.h"
#include "core/text/FontManager.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TextAccess.h"
#include "core/graphics/ServiceBitmap.h"
#include "operations/FormattingSteps.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandManager.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StylePreviewDoc.h"
#include "ui/shell/ToolbarComboBoxes.h"
#include "ui/shell/ToolbarComboPreview.h"
#include "ui/shell/ToolbarCustomization.h"
#include "ui/shell/ToolbarTips.h"
#include "ui/shell/Toolbars.h"

namespace {

TCommandBarComboBox* FindBox(TCommandId Id) {
  TCommandBarBand* band = GetCommandBarBand();
  if (!band) return nullptr;
  for (TCommandBar* bar : band->Toolbars)
    if (bar)
      for (TControl* c : bar->Items)
        if (c->Tag == Id)
          if (auto* box = dynamic_cast<TCommandBarComboBox*>(c)) return box;
  return nullptr;
}

std::string Shown(TCommandBarComboBox& Box) {
  const std::int32_t i = Box.GetItemIndex();
  return i >= 0 ? Box.Items->Get(i) : Box.GetText();
}

class ToolbarComboBoxes : public ShellTest {
 protected:
  TDoc* Doc = nullptr;
  void Open(const std::string& Fixture = "styles.rtf") {
    // A copy of its own: a file another test has open is locked.
    const std::filesystem::path file = std::filesystem::path(RuntimeDir) / Fixture;
    std::filesystem::copy_file(testsupport::SourceDir() / "tests/fixtures/toolbars" / Fixture, file);
    ASSERT_TRUE(Start({"-dss", file.string()}));
    // The file may still be opening when the loop starts.
    ASSERT_TRUE(PumpUntil([] {
      TDoc* d = GetActiveDoc();
      return d && d->Styles && d->Styles->IndexOfDisplayName("Quote") >= 0;
    }));
    Doc = GetActiveDoc();
    ASSERT_NE(Doc, nullptr);
    Refresh();
  }
  void Refresh() {
    GetMainForm()->UpdateUI();
    Pump();
  }
};

}  // namespace

TEST_F(ToolbarComboBoxes, TheStyleBoxListsTheStylesAndFollowsARename) {
  Open();
  TCommandBarComboBox* styles = FindBox(209050);
  ASSERT_NE(styles, nullptr);
  // Sorted display names, each carrying its style's index.
  ASSERT_EQ(styles->Items->GetCount(), Doc->Styles->Count());
  for (std::int32_t i = 1; i < styles->Items->GetCount(); ++i)
    EXPECT_LE(LocaleCompareText(styles->Items->Get(i - 1), styles->Items->Get(i)), 0);
  for (std::int32_t i = 0; i < styles->Items->GetCount(); ++i) {
    const auto index = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(styles->Items->GetObject(i)));
    EXPECT_EQ(Doc->Styles->GetStyle(index)->DisplayName, styles->Items->Get(i));
  }
  EXPECT_EQ(Shown(*styles), Doc->Styles->GetStyle(Doc->CurrentParFormat.StyleIndex)->DisplayName);

  // A rename through the style sheet keeps the count, and the list still
  // follows it, and follows its undoing.
  const std::int32_t quote = Doc->Styles->IndexOfDisplayName("Quote");
  ASSERT_GE(quote, 0);
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = new TStyleList(Doc);
  info->NewStyles->Refs = &Doc->Refs;
  info->NewStyles->Assign(*Doc->Styles);
  info->NewStyles->GetStyle(quote)->DisplayName = "Citation";
  Doc->PerformOperation(okFormatStyles, {static_cast<void*>(info)});
  MoveCaretTo(*Doc, 2, 1, 0, LastLineHint);
  Refresh();
  EXPECT_GE(styles->Items->IndexOf("Citation"), 0);
  EXPECT_EQ(styles->Items->IndexOf("Quote"), -1);
  EXPECT_EQ(Shown(*styles), "Citation");
  Doc->UndoStep(true);
  Refresh();
  EXPECT_GE(styles->Items->IndexOf("Quote"), 0);
  EXPECT_EQ(styles->Items->IndexOf("Citation"), -1);
}

TEST_F(ToolbarComboBoxes, MixedSelectionsShowNothingAndTheBrushShowsItsOwnFormat) {
  Open();
  TCommandBarComboBox* font = FindBox(212100);
  TCommandBarComboBox* size = FindBox(212200);
  TCommandBarComboBox* styles = FindBox(209050);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(size, nullptr);
  ASSERT_NE(styles, nullptr);
  // Times and Courier in one selection: no font, but one size.
  SetSelection(*Doc, 1, 0, 1, 30, 0);
  Refresh();
  EXPECT_EQ(Shown(*font), "");
  EXPECT_EQ(Shown(*size), "12");
  EXPECT_EQ(font->UserEdited, 0);

  // While the Format Brush is the tool the boxes show what it carries.
  TCharFormat& brush = BrushCharFormat();
  const TCharFormat savedBrush = brush;
  const std::string savedName = ParFormatClipboard.StyleName;
  brush = UnsetCharFormat;
  brush.Font = GetFontManager()->IndexOfFont("Arial");
  ASSERT_GE(brush.Font, 0);
  brush.Size = 21;
  ParFormatClipboard.StyleName = "Quote";
  SetSelection(*Doc, 1, 0, 1, 30, 0);
  // The tool as choosing it leaves it: the window's bars remember it too
  // (a paint applies them).
  GetMainForm()->MouseTool = 2;
  OptionsHolder().WindowBars.MouseMode = 2;
  Refresh();
  EXPECT_EQ(Shown(*font), "Arial");
  EXPECT_EQ(Shown(*size), "10.5");
  EXPECT_EQ(Shown(*styles), "Quote");
  // The boxes the brush would change are framed in red; the zoom box is not.
  ASSERT_TRUE(CommandBarHooks().BrushChanges);
  for (TCommandId id : {212100, 212200, 209050}) EXPECT_TRUE(CommandBarHooks().BrushChanges(id)) << id;
  EXPECT_FALSE(CommandBarHooks().BrushChanges(206100));
  EXPECT_FALSE(CommandBarHooks().BrushChanges(209150)) << "the brush carries no outline level";
  // A brush style the document lacks shows nothing.
  ParFormatClipboard.StyleName = "No such style";
  Refresh();
  EXPECT_EQ(Shown(*styles), "");
  GetMainForm()->MouseTool = 0;
  OptionsHolder().WindowBars.MouseMode = 0;
  EXPECT_FALSE(CommandBarHooks().BrushChanges(212100)) << "only while the brush is the tool";
  brush = savedBrush;
  ParFormatClipboard.StyleName = savedName;
}

TEST_F(ToolbarComboBoxes, ListsCarryTheirObjectsAndTheirPreviews) {
  Open();
  TCommandBarComboBox* size = FindBox(212200);
  TCommandBarComboBox* font = FindBox(212100);
  TCommandBarComboBox* styles = FindBox(209050);
  ASSERT_NE(size, nullptr);
  ASSERT_NE(font, nullptr);
  for (std::int32_t i = 0; i < size->Items->GetCount(); ++i)
    EXPECT_EQ(size->Items->Get(i), FontSizeText(static_cast<std::int32_t>(
                                       reinterpret_cast<std::intptr_t>(size->Items->GetObject(i)))));
  // The previews and the list margin.
  ASSERT_NE(font->Preview, nullptr);
  EXPECT_EQ(font->Preview->HintWidth, 230);
  EXPECT_EQ(font->Preview->HintHeight, 50);
  ASSERT_NE(styles->Preview, nullptr);
  EXPECT_EQ(styles->Preview->HintWidth, 200);
  EXPECT_EQ(styles->Preview->HintHeight, 30);
  ASSERT_NE(size->Preview, nullptr);
  EXPECT_EQ(size->Preview->HintWidth, 120);
  EXPECT_EQ(font->DropDownExtraWidth, 12);

  // The mouse resting on a box starts the toolbar's extended tip; leaving ends it.
  auto* bar = dynamic_cast<TCommandBar*>(font->Parent);
  ASSERT_NE(bar, nullptr);
  bar->ExtendedTips = true;
  font->PerformMessage(cmMouseEnter);
  EXPECT_EQ(bar->HoverControl, font);
  EXPECT_NE(bar->HoverStart, 0u);
  font->PerformMessage(cmMouseLeave);
  EXPECT_EQ(bar->HoverStart, 0u);
}

// The preview of a style with a list shows the list's label before the
// name, as the document would number a paragraph of that style; the working
// document gives the style list back.
TEST_F(ToolbarComboBoxes, TheStylePreviewOfANumberedStyleShowsItsLabel) {
  Open("numbered-style.rtf");
  ASSERT_TRUE(PumpUntil([&] { return Doc->Styles->IndexOfDisplayName("Numbered") >= 0; }));
  const TStyle* numbered = Doc->Styles->GetStyle(Doc->Styles->IndexOfDisplayName("Numbered"));
  const TStyle* quote = Doc->Styles->GetStyle(Doc->Styles->IndexOfDisplayName("Quote"));
  ASSERT_TRUE(numbered && quote);
  ASSERT_TRUE(numbered->HasList());
  TStyleList* styles = Doc->Styles;
  const std::int32_t lists = Doc->Lists->Count;
  // Columns of a painted preview that hold ink, between X0 and X1.
  auto inked = [](const TStylePreviewDoc& Preview, std::int32_t X0, std::int32_t X1) {
    TServiceBitmap surface;
    surface.Width = 300;
    surface.Height = 60;
    surface.AllocateBits();
    surface.FillRect(RECT{0, 0, 300, 60}, 0xFFFFFF);
    Preview.Paint(surface.DC, 10, 10);
    std::int32_t n = 0;
    for (std::int32_t x = X0; x < X1; ++x)
      for (std::int32_t y = 0; y < 60; ++y) n += (surface.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  {
    const TStylePreviewDoc preview(*Doc, *numbered, "Numbered");
    EXPECT_EQ(preview.Doc().Styles, styles);
    std::u16string text;
    GetParTextWithLabel(preview.Doc(), 0, text);
    EXPECT_EQ(text.substr(0, 11), u"1. Numbered");
    // The label at the list's indent (24 pixels), the name at 48.
    EXPECT_GT(preview.LineSize().cx, 48);
    EXPECT_GT(preview.LineSize().cy, 10);
    EXPECT_EQ(inked(preview, 0, 10 + 20), 0);
    EXPECT_GT(inked(preview, 10 + 22, 10 + 46), 0);
  }
  {
    const TStylePreviewDoc preview(*Doc, *quote, "Quote");
    std::u16string text;
    GetParTextWithLabel(preview.Doc(), 0, text);
    EXPECT_EQ(text.substr(0, 5), u"Quote");
    EXPECT_GT(inked(preview, 10, 10 + 20), 0);
  }
  // The working documents gave the style list back and added no list to the document.
  EXPECT_EQ(Doc->Styles, styles);
  EXPECT_EQ(Doc->Lists->Count, lists);
}

TEST_F(ToolbarComboBoxes, NoPlainHintWhileTheExtendedTipShowsAndEnteringABoxChoosesItsToolbar) {
  Open();
  TCommandBarComboBox* font = FindBox(212100);
  ASSERT_NE(font, nullptr);
  auto* bar = dynamic_cast<TCommandBar*>(font->Parent);
  ASSERT_NE(bar, nullptr);
  TCommandBarButton* button = nullptr;
  for (TControl* c : bar->Items)
    if (!button) button = dynamic_cast<TCommandBarButton*>(c);
  ASSERT_NE(button, nullptr);
  THintInfo info;
  const auto hintShown = [&info](TControl* C) { return C->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info)) == 0; };
  EXPECT_TRUE(hintShown(font));
  EXPECT_TRUE(hintShown(button));
  EXPECT_EQ(info.ShowRight, 1) << "a band toolbar's button has its hint beside it";
  TCommandBarExtHintWindow* tip = ExtendedTipWindow(true);
  tip->TipBar = bar;
  tip->Show();
  EXPECT_FALSE(hintShown(font));
  EXPECT_FALSE(hintShown(button));
  tip->Hide();
  tip->TipBar = nullptr;

  // While toolbars are customized, the focus entering a box chooses its toolbar.
  const TCommandBarHooks saved = CommandBarHooks();
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  const TToolbarCustomizeSession savedSession = session;
  std::vector<std::int32_t> chosen;
  session.ToolbarIndex = -1;
  session.ToolbarChosen = [&chosen](std::int32_t Index) { chosen.push_back(Index); };
  font->PerformMessage(cmEnter);
  EXPECT_TRUE(chosen.empty()) << "not outside customization";
  CommandBarHooks().CustomizationMode = [] { return true; };
  font->PerformMessage(cmEnter);
  font->PerformMessage(cmEnter);
  EXPECT_EQ(session.ToolbarIndex, bar->Tag);
  EXPECT_EQ(chosen, std::vector<std::int32_t>{static_cast<std::int32_t>(bar->Tag)});
  CommandBarHooks() = saved;
  session = savedSession;
}

TEST_F(ToolbarComboBoxes, ARaisedPopupShowsItsBannerAgain) {
  Open();
  TCommandBar* bar = GetCommandBarBand()->Toolbars[0];
  ASSERT_TRUE(bar && bar->Visible);
  bar->OpenOverflow();
  TCommandBarCatHintWindow* banner = ToolbarBanner(false);
  ASSERT_TRUE(banner && banner->Visible);
  const RECT placed{banner->Left, banner->Top, banner->Width, banner->Height};
  // Another toolbar's pop-up took the banner meanwhile.
  banner->Hide();
  banner->BannerBar = nullptr;
  bar->RaiseOverflow();
  EXPECT_TRUE(banner->Visible);
  EXPECT_EQ(banner->BannerBar, bar);
  EXPECT_EQ(banner->Left, placed.left);
  EXPECT_EQ(banner->Top, placed.top);
  // A caption that no longer says what the selection holds is made again
  // by the next update, the pop-up staying open.
  const std::string caption = banner->BannerText;
  banner->BannerText = "stale";
  GetCommandBarBand()->UpdateAll();
  EXPECT_EQ(banner->BannerText, caption);
  EXPECT_TRUE(bar->OverflowOpen);
  EXPECT_TRUE(banner->Visible);
  bar->CloseOverflow();
}

TEST(ToolbarComboPreviewTest, HintsStayOnTheScreen) {
  struct Case {
    RECT Hint, Box;
    std::int32_t Left;
  };
  const Case cases[] = {
      // Fits: stays.
      {{300, 20, 500, 70}, {100, 0, 260, 20}, 300},
      // Past the right edge with the box in the right half: ends at the box.
      {{1200, 20, 1400, 70}, {1000, 0, 1160, 20}, 800},
      // Past the right edge, the box in the left half: left alone.
      {{500, 20, 1400, 70}, {100, 0, 260, 20}, 500},
      // Starts left of the box: moves to end at its left edge at the latest.
      {{50, 20, 250, 70}, {100, 0, 260, 20}, -100},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepPreviewOnScreen(c.Hint, c.Box, 1280), c.Left) << c.Hint.left;
}

TEST(ToolbarComboPreviewTest, LongTextsAreShortenedWithDotsAndSizesBounded) {
  const auto width = [](const std::string& S) { return static_cast<std::int32_t>(S.size()) * 10; };
  EXPECT_EQ(FitPreviewText("short", 200, width), "short");
  // 20 + 10 per character + 30 for the dots once shortened.
  EXPECT_EQ(FitPreviewText("a rather long sample", 150, width), "a rather l...");
  EXPECT_EQ(FitPreviewText("x", 5, width), "...");
  // Never half a character: "é" is two bytes.
  EXPECT_EQ(FitPreviewText("\xc3\xa9\xc3\xa9\xc3\xa9", 70, width), "\xc3\xa9...");
  EXPECT_EQ(FontPreviewPoints(24), 16);
  EXPECT_EQ(FontPreviewPoints(34), 17);
  EXPECT_EQ(FontPreviewPoints(FormatUnset), 16);
  EXPECT_EQ(SizePreviewPoints(21), 10);
  EXPECT_EQ(SizePreviewPoints(400), 72);
}

TEST_F(ShellTest, BannersCountWhatTheSelectionHolds) {
  const std::filesystem::path file = std::filesystem::path(RuntimeDir) / "objects.rtf";
  std::filesystem::copy_file(testsupport::SourceDir() / "tests/fixtures/toolbars/objects.rtf", file);
  ASSERT_TRUE(Start({"-dss", file.string()}));
  ASSERT_TRUE(PumpUntil([] { return GetActiveDoc() && GetActiveDoc()->GetParCount() > 0 && GetActiveDoc()->Fields; }));
  TDoc* doc = GetActiveDoc();
  ASSERT_TRUE(BannerCountsHook());
  SelectAll(*doc);
  const TBannerCounts all = BannerCountsHook()();
  EXPECT_TRUE(all.DocumentActive);
  EXPECT_EQ(all.Pictures, 2);
  EXPECT_EQ(all.Footnotes, 2);
  EXPECT_EQ(all.Hyperlinks, 2);
  EXPECT_EQ(all.HorizontalLines, 0);
  EXPECT_EQ(BannerCaption(20, all), "Pictures (2)");
  // The first word alone holds none of them.
  SetSelection(*doc, 0, 0, 0, 3, 0);
  const TBannerCounts word = BannerCountsHook()();
  EXPECT_EQ(word.Pictures, 0);
  EXPECT_EQ(word.Footnotes, 0);
}

TEST_F(ShellTest, TheLayoutsAreWrittenWithTheSettings) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  GetMainForm()->UpdateUI();
  Pump();
  TToolbarSettings& layout = CurrentToolbarSettings();
  std::vector<TCommandId> ids = layout.CommandsOf(0);
  ASSERT_GE(ids.size(), 2u);
  ApplyToolbarDrop(layout, 0, ids[1], false, 1, 0);  // the second command moved first
  TSettingsStorage& store = OptionsHolder().GetStorage();
  OptionsHolder().WriteSettings(Options, store);
  store.OpenSection("Internal");
  TToolbarSettings read(layout.Style);
  read.Load(store, "Toolbars");
  EXPECT_TRUE(read.Customized);
  EXPECT_EQ(read.CommandsOf(0), layout.CommandsOf(0));
  EXPECT_EQ(read.CommandsOf(0)[0], ids[1]);
  layout.Reset();
}

TEST_F(ToolbarComboBoxes, UndoAndRedoSayWhatTheyWouldTakeBack) {
  Open();
  TCommandBarButton* undo = nullptr;
  for (TCommandBar* bar : GetCommandBarBand()->Toolbars)
    if (bar)
      for (TControl* c : bar->Items)
        if (auto* b = dynamic_cast<TCommandBarButton*>(c); b && b->Tag == 3840 && !b->IsArrowPart) undo = b;
  ASSERT_NE(undo, nullptr);
  const std::string plain = undo->Hint;
  SelectAll(*Doc);
  CommandManager().Execute(12120);  // Bold
  Refresh();
  ASSERT_GE(Doc->HistoryIndex, 0);
  const std::string name = OperationNames[Doc->GetOperation(Doc->HistoryIndex)->UndoName];
  EXPECT_EQ(undo->Hint, plain + " " + name);
  CommandManager().Execute(3840);  // taken back: nothing left to name
  Refresh();
  EXPECT_EQ(undo->Hint, plain);
}
