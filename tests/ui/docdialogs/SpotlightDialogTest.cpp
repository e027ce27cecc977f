// The Spotlight Settings dialog: the controls set the option's bits, a
// hidden cursor stops the preview's redraws, the first use says why the
// dialog shows and Cancel keeps the options but for the never-chosen bit;
// painting holds the spotlight back while the dialog is open.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/graphics/ServiceBitmap.h"
#include "platform/gdi/Gdi.h"
#include "core/settings/Options.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/spotlight/Spotlight.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

class SpotlightDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    saved = Options.View;
    InstallSpotlightDialog();
  }
  void TearDown() override {
    Options.View = saved;
    TDialogTest::TearDown();
  }
  decltype(Options.View) saved;
};

}  // namespace

TEST_F(SpotlightDialog, DimmingAndTheCursorSetTheirBits) {
  std::uint16_t flags = slBlur | slDimStrong;
  std::int32_t height = 0;
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TSpotlightForm&>(F);
    EXPECT_TRUE(form.DimBox->ReadChecked());
    EXPECT_EQ(form.DimBox2->GetItemIndex(), 2);
    EXPECT_TRUE(form.DimBox2->Enabled);
    EXPECT_GT(form.Renders, 0) << "the preview was drawn";
    ASSERT_TRUE(form.PreviewImg->Surface);
    const auto pixels = [&] {
      const TServiceBitmap& s = *form.PreviewImg->Surface;
      return std::vector<std::uint32_t>(s.Bits, s.Bits + static_cast<std::size_t>(s.Width) * s.Height);
    };
    const std::vector<std::uint32_t> dimmed = pixels();
    EXPECT_GT(std::count_if(dimmed.begin(), dimmed.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) < 0x404040; }), 50)
        << "the sample's text is drawn";
    if (const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR"))
      SaveDCAsPng(form.PreviewImg->Surface->DC, std::string(dir) + "/spotlight-preview.png");
    EXPECT_TRUE(CommandManagerFlags & cmfSpotlightSettingsOpen) << "the windows hold the spotlight back";
    form.DimBox2->SetItemIndex(1);
    form.ControlChange(form.DimBox2);
    EXPECT_EQ(form.WorkFlags, slBlur | slDimModerate) << "moderate alone";
    form.DimBox->WriteChecked(false);
    form.ControlChange(form.DimBox);
    EXPECT_EQ(form.WorkFlags & slDimming, 0);
    EXPECT_FALSE(form.DimBox2->Enabled);
    EXPECT_NE(pixels(), dimmed) << "the preview shows the change";

    // The blinking cursor redraws the preview, a hidden one does not.
    std::int32_t renders = form.Renders;
    form.Blink();
    EXPECT_EQ(form.Renders, renders + 1);
    form.CursorBox->WriteChecked(true);
    form.ControlChange(form.CursorBox);
    EXPECT_TRUE(form.WorkFlags & slHideCursor);
    EXPECT_TRUE(form.CaretText.empty());
    renders = form.Renders;
    form.Blink();
    form.Blink();
    EXPECT_EQ(form.Renders, renders);

    form.ParBtn->WriteChecked(true);
    form.ControlChange(form.ParBtn);
    form.HBox->WriteChecked(true);
    form.ControlChange(form.HBox);
    ClickRow(F, dbOK);
  });
  EXPECT_TRUE(ShowSpotlightDialog(flags, height));
  EXPECT_EQ(flags, slBlur | slHideCursor | slParagraphSpot);
  EXPECT_GT(height, 15);
  EXPECT_FALSE(CommandManagerFlags & cmfSpotlightSettingsOpen);
}

TEST_F(SpotlightDialog, FirstUseExplainsAndCancelKeepsTheOptions) {
  Options.View.Spotlight = 201;
  Options.View.SpotlightH = 72;
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TSpotlightForm&>(F);
    form.BlurBox->WriteChecked(false);
    form.ControlChange(form.BlurBox);
    ClickRow(F, dbCancel);
  });
  EXPECT_FALSE(CommandRunners().ShowSpotlightDialog());
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(),
            "Before using it for the first time, please choose your desired settings for the Spotlight mode.");
  EXPECT_EQ(Options.View.Spotlight, 201 & ~slNeverChosen) << "only the never-chosen bit goes";
  EXPECT_EQ(Options.View.SpotlightH, 72);
}

TEST_F(SpotlightDialog, AnInvalidHeightKeepsTheDialogOpen) {
  std::uint16_t flags = 0;
  std::int32_t height = 40;
  bool stayed = false;
  TModalDriver driver([&](TForm& F) {
    auto& form = dynamic_cast<TSpotlightForm&>(F);
    form.HEdit->SetText("3");
    ClickRow(F, dbOK);
    stayed = F.ModalResult == 0;
    if (stayed) ClickRow(F, dbCancel);
  });
  EXPECT_FALSE(ShowSpotlightDialog(flags, height));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(height, 40);
}

TEST_F(SpotlightDialog, ThePreviewLooksGolden) {
  std::uint16_t flags = 0;
  std::int32_t height = 0;
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TSpotlightForm&>(F);
    const struct {
      std::uint16_t Flags;
      const char* Name;
    } cases[] = {
        {slDimLight, "spotlight-line-light.png"},
        {slBlur | slDimHeavy, "spotlight-line-blur-heavy.png"},
        {slParagraphSpot | slDimModerate, "spotlight-paragraph-moderate.png"},
        {slParagraphSpot | slBlur | slDimStrong, "spotlight-paragraph-blur-strong.png"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      form.WorkFlags = c.Flags;
      form.CaretText = u"|";
      form.LoadControls();
      const TServiceBitmap& s = *form.PreviewImg->Surface;
      cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s.Bits),
                                                                   CAIRO_FORMAT_RGB24, s.Width, s.Height, s.Width * 4);
      golden::Expect(image, c.Name);
      cairo_surface_destroy(image);
    }
    ClickRow(F, dbCancel);
  });
  ShowSpotlightDialog(flags, height);
}
