// How the formatting dialogs look as they open, compared with reviewed
// images (see GoldenImages.h for the tolerance): each page of the Font
// Format dialog over a 72 pt underlined record, whose preview must keep its
// underline; each page of the Paragraph Format dialog; the Tabs dialog with
// one stop of each kind; the tab position prompt and the one-line prompt.
// At the design text height and at a larger one, as the program finds it
// from the interface font at start-up: the forms' layouts follow it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/ui/Scaling.h"
#include "document/model/Formats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/dialogs/TabTables.h"
#include "ui/commands/FontCommands.h"
#include "ui/dialogs/format/EditTabFrm.h"
#include "ui/dialogs/format/EditTabStopFrm.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/format/ParFormat.h"
#include "ui/dialogs/format/StrEdit.h"
#include "ui/dialogs/format/TabStopList.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/ColorPalette.h"

namespace {

class FormatDialogsLook : public ::testing::TestWithParam<std::int32_t> {
 protected:
  std::uint8_t SavedUnit = 0;

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = GetParam();
    SetInterfaceTextHeight(GetParam());
    InitControlsModule();
    RegisterColorPalComboBox();
    SavedUnit = Options.General.Measurements;
    Options.General.Measurements = 1;  // inches
    SetFontFormatCopied(false);
    ParFormatClipboard.Valid = 0;
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    Options.General.Measurements = SavedUnit;
    DoneControlsModule();
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
  }
  // The design height keeps the picture's first name.
  static std::string name(const std::string& Stem) {
    return GetParam() == DesignTextHeight ? Stem + ".png" : Stem + "-" + std::to_string(GetParam()) + ".png";
  }
  // Shows Form, paints everything pending and compares the window.
  static void expectLooks(TForm& Form, const std::string& Image) {
    Form.Show();
    PumpPendingMessages();
    Form.Repaint();
    PumpPendingMessages();
    cairo_surface_t* pixels = GetWindowPixels(Form.Handle);
    ASSERT_NE(pixels, nullptr) << Image;
    golden::Expect(pixels, Image);
  }
  // Every page of Form's page control in turn.
  static void expectPagesLook(TForm& Form, const std::string& Stem) {
    auto* pages = Form.FindComponentAs<TPageControl>("PageCtrl");
    ASSERT_NE(pages, nullptr);
    ASSERT_GT(pages->PageCount(), 1);
    for (std::int32_t i = 0; i < pages->PageCount(); ++i) {
      SCOPED_TRACE(i);
      pages->WriteActivePage(pages->GetPage(i));
      expectLooks(Form, name(Stem + std::to_string(i + 1)));
    }
  }
};

TEST_P(FormatDialogsLook, FontFormatPagesWithABigUnderlinedPreview) {
  TCharFormat f = DefaultCharFormat;
  f.Font = GetFontManager()->FindOrAddFont("Liberation Serif", 0, false);
  f.Size = 144;  // 72 pt: taller than the preview, which still shows the underline
  f.Underline = 1;
  f.Bold = 1;
  f.Color = AutoColor;
  f.Highlight = AutoColor;
  auto* form = CreateForm<TFontFormatForm>(nullptr);
  form->GetHandle();
  form->Setup(f, 0);
  expectPagesLook(*form, "font-format-page-");
  form->Free();
}

TEST_P(FormatDialogsLook, ParagraphFormatPages) {
  TParFormat f = DefaultParFormat;
  f.FirstIndent = -360;  // an outdent: Left shows 0.5", "Hanging" 0.25"
  f.LeftIndent = 1080;
  f.RightIndent = 0;
  f.SpaceBefore = 120;
  f.SpaceAfter = 0;
  f.LineSpacing = 360;
  f.LineMultiple = 1;
  f.OutlineLevel = 9;
  f.WidowControl = 1;
  f.KeepWithNext = 1;
  TPageParams page{};
  page.PageWidth = 12240;
  page.PageHeight = 15840;
  page.LeftMargin = page.RightMargin = 1440;
  page.TextWidth = 9360;
  auto* form = CreateForm<TParFormatForm>(nullptr);
  form->GetHandle();
  form->Setup(f, page, 0);
  expectPagesLook(*form, "paragraph-format-page-");
  form->Free();
}

TEST_P(FormatDialogsLook, TabsDialogAndTabPositionPrompt) {
  auto manager = MakeTestTabManager();
  const std::int32_t table = AddTestTabTable(*manager, {PackTabStop(720, 0, 0), PackTabStop(2160, 3, 1),
                                                        PackTabStop(3600, 2, 3), PackTabStop(4320, 4, 0)});
  auto* tabs = CreateForm<TEditTabsForm>(nullptr);
  tabs->GetHandle();
  TTabSettings settings;
  settings.TabTable = table;
  tabs->Setup(settings, *manager, 1, 0);  // the decimal stop with dots selected
  expectLooks(*tabs, name("tabs-dialog"));
  tabs->Free();

  auto* prompt = CreateForm<TEditTabStopForm>(nullptr);
  prompt->GetHandle();
  prompt->Setup(PackTabStop(2160, 3, 1));
  expectLooks(*prompt, name("tab-position-prompt"));
  prompt->Free();
}

TEST_P(FormatDialogsLook, OneLinePrompt) {
  auto* form = CreateForm<TStrEditForm>(nullptr);
  form->GetHandle();
  form->Setup("Format Name", "Format 4", 40);
  expectLooks(*form, name("one-line-prompt"));
  form->Free();
}

INSTANTIATE_TEST_SUITE_P(TextHeights, FormatDialogsLook, ::testing::Values(DesignTextHeight, 16));

}  // namespace
