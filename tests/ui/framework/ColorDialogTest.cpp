// The colour dialog: its colour conversions, the custom colours kept in the
// options, the edits, and how it looks.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "core/settings/Options.h"
#include "platform/keyboard/VirtualKeys.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/dialogs/ColorDialog.h"
#include "ui/framework/dialogs/Dialogs.h"

namespace {

// Exercises the colour dialog at rising depth: the conversion functions alone, then a form driven
// through its edits and grids without being shown, then a whole modal run, and last a picture of
// the shown form. Colours are packed with red in the lowest byte and blue in the third, the layout
// the conversions and the form's Color() use. The modal run writes the shared Options, so the
// fixture copies the custom colours before each test and puts them back after it.
COLORREF Rgb(int R, int G, int B) { return static_cast<COLORREF>(R | (G << 8) | (B << 16)); }

// THLS lists hue, lightness, saturation, with a full hue circle of 240 steps: red 0, yellow 40,
// green 80, blue 160. Greys have saturation 0 and no hue of their own, so UndefinedHue stands
// there.
TEST(ColorConversion, RgbAndHlsOnTheDialogsScale) {
  struct {
    COLORREF Color;
    THLS Hls;
  } cases[] = {
      {Rgb(0, 0, 0), {UndefinedHue, 0, 0}},      {Rgb(255, 255, 255), {UndefinedHue, 240, 0}},
      {Rgb(128, 128, 128), {UndefinedHue, 120, 0}}, {Rgb(255, 0, 0), {0, 120, 240}},
      {Rgb(0, 255, 0), {80, 120, 240}},          {Rgb(0, 0, 255), {160, 120, 240}},
      {Rgb(255, 255, 0), {40, 120, 240}},        {Rgb(255, 0, 255), {200, 120, 240}},
      {Rgb(128, 0, 0), {0, 60, 240}},            {Rgb(255, 128, 128), {0, 180, 240}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RGBToHLS(c.Color), c.Hls) << std::hex << c.Color;
    // The way back must be exact for these colours. Grey 128 has lightness 128 * 240 / 255 =
    // 120.5, kept as 120, and 120 * 255 / 240 = 127.5 must round up to 128 again.
    EXPECT_EQ(HLSToRGB(c.Hls), c.Color) << std::hex << c.Color;
  }
  // Every colour survives the way there and back within one step a channel.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        // Steps of 17 reach both 0 and 255, giving 16 values a channel and 4096 colours. Rounding
        // to the 240-step scale loses a little, so each channel may differ by up to 2.
        const COLORREF back = HLSToRGB(RGBToHLS(Rgb(r, g, b)));
        EXPECT_NEAR(static_cast<int>(back & 0xFF), r, 2);
        EXPECT_NEAR(static_cast<int>((back >> 8) & 0xFF), g, 2);
        EXPECT_NEAR(static_cast<int>((back >> 16) & 0xFF), b, 2);
      }
}

class ColorDialogTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Saved = Options.Colors.ColDlg_CustCols;
  }
  void TearDown() override {
    // Execute leaves its custom colours in the shared Options; without this, later tests in the
    // same process would start from them.
    Options.Colors.ColDlg_CustCols = Saved;
    FrameworkTest::TearDown();
  }
  std::array<std::uint32_t, 16> Saved{};
};

TEST_F(ColorDialogTest, EditsFollowEachOtherAndTakeNoMoreThanTheirRange) {
  TOwned<TColorDlgForm> f(new TColorDlgForm(nullptr));
  f->SetColor(Rgb(255, 0, 0));
  EXPECT_EQ(f->HueEdit->GetText(), "0");
  EXPECT_EQ(f->SatEdit->GetText(), "240");
  EXPECT_EQ(f->LumEdit->GetText(), "120");
  // Writing one edit recomputes the colour and then the others: red 255 with green 255 is hue 40.
  // The edit being written must still hold its own text afterwards.
  f->GreenEdit->SetText("255");  // yellow
  EXPECT_EQ(f->Color(), Rgb(255, 255, 0));
  EXPECT_EQ(f->HueEdit->GetText(), "40");
  EXPECT_EQ(f->GreenEdit->GetText(), "255");
  f->LumEdit->SetText("999");  // too bright: the largest there is, white
  EXPECT_EQ(f->LumEdit->GetText(), "240");
  EXPECT_EQ(f->Color(), Rgb(255, 255, 255));
  EXPECT_EQ(f->RedEdit->GetText(), "255");
  // Hue is a circle of 240 steps, so 240 would be 0 again; lightness has a real end and may reach
  // 240.
  f->HueEdit->SetText("240");  // hue stops below 240
  EXPECT_EQ(f->HueEdit->GetText(), "239");
  f->BlueEdit->SetText("");  // an emptied edit counts as 0
  // The mask picks out blue, the third byte of a COLORREF.
  EXPECT_EQ(f->Color() & 0xFF0000, 0u);
  // The spectrum and the bar show the colour.
  f->SetColor(Rgb(0, 0, 255));
  EXPECT_EQ(f->Spectrum->Value.H, 160);
  EXPECT_EQ(f->Luminosity->Value.L, 120);
  EXPECT_EQ(f->Sample->Value, Rgb(0, 0, 255));
}

TEST_F(ColorDialogTest, CustomColoursFillInTurnOrTheChosenCell) {
  TOwned<TColorDlgForm> f(new TColorDlgForm(nullptr));
  std::array<std::uint32_t, 16> start;
  start.fill(UnsetCustomColor);
  start[0] = Rgb(1, 2, 3);
  f->SetCustomColors(start);
  EXPECT_EQ(f->Custom->Colors[0], Rgb(1, 2, 3));
  EXPECT_EQ(f->Custom->Colors[1], 0xFFFFFFu);  // unset: white
  f->SetColor(Rgb(10, 20, 30));
  // Filling begins at cell 0 even though that cell already holds Rgb(1, 2, 3), which is
  // overwritten; the next colour goes to cell 1.
  f->AddToCustomColors();
  f->SetColor(Rgb(40, 50, 60));
  f->AddToCustomColors();
  // Selecting a cell moves the place to fill: the next colour goes to cell 7 and the one after it
  // to cell 8.
  f->Custom->Select(7);
  f->SetColor(Rgb(70, 80, 90));
  f->AddToCustomColors();
  f->SetColor(Rgb(1, 1, 1));
  f->AddToCustomColors();  // after the chosen cell
  const auto cols = f->CustomColors();
  EXPECT_EQ(cols[0], Rgb(10, 20, 30));
  EXPECT_EQ(cols[1], Rgb(40, 50, 60));
  EXPECT_EQ(cols[7], Rgb(70, 80, 90));
  EXPECT_EQ(cols[8], Rgb(1, 1, 1));
  // The grid hands its colour to the dialog, by the mouse or the arrows,
  // which stop at its edges.
  f->Basic->Select(-1);
  // Cells are 25 pixels apart, so x = 80 lies 5 pixels inside cell 3.
  f->Basic->MouseDown(mbLeft, 0, 3 * 25 + 5, 5);  // first row, fourth cell
  EXPECT_EQ(f->Color(), f->Basic->Colors[3]);
  // Picking in one grid clears the choice in the other.
  EXPECT_EQ(f->Custom->Selected, -1);
  // A row has 8 cells, so Down adds 8: 3 to 11, Right to 12, Up to 4. The second Up has no row
  // above and stays at 4, then Left returns to 3.
  struct {
    WORD Key;
    int Selected;
  } keys[] = {{VK_DOWN, 11}, {VK_RIGHT, 12}, {VK_UP, 4}, {VK_UP, 4}, {VK_LEFT, 3}};
  for (const auto& k : keys) {
    WORD key = k.Key;
    f->Basic->KeyDown(key, 0);
    EXPECT_EQ(f->Basic->Selected, k.Selected) << k.Key;
  }
  EXPECT_EQ(f->Color(), f->Basic->Colors[3]);
  // Cell 47 is the last of its row (5 * 8 + 7), so Right must neither leave the grid nor wrap.
  f->Basic->Select(47);
  WORD key = VK_RIGHT;
  f->Basic->KeyDown(key, 0);
  EXPECT_EQ(f->Basic->Selected, 47);
}

TEST_F(ColorDialogTest, ExecuteKeepsCustomColoursAndGivesTheColourOnOK) {
  Options.Colors.ColDlg_CustCols.fill(UnsetCustomColor);
  TOwned<TColorDialog> d(new TColorDialog(nullptr));
  d->Color = clBtnFace;  // a system colour starts as its RGB
  // SetTimer takes a plain function pointer, so the callback cannot capture anything; these
  // statics carry its data. They are assigned below because a static's initialiser runs just once.
  static TColorDialog* running = nullptr;
  static THeadlessBackend* backend = nullptr;
  static std::uint32_t key = 0;
  static COLORREF started = 0;
  running = d.get();
  backend = Headless;
  auto act = [](HWND, UINT, UINT_PTR Id, DWORD) {
    // The callback runs from inside Execute's message loop. It returns and waits for the next tick
    // until the dialog's form exists and is visible.
    auto* f = running->Handle ? dynamic_cast<TColorDlgForm*>(FindControl(running->Handle)) : nullptr;
    if (!f || !IsWindowVisible(f->Handle)) return;
    // Stopping the timer first makes the callback act once; another tick would add the colour and
    // press the key again.
    KillTimer(nullptr, Id);
    started = f->Color();
    f->SetColor(Rgb(0, 128, 255));
    f->AddToCustomColors();
    backend->PostKey(SurfaceOfWindow(f->Handle), key, true);
    backend->PostKey(SurfaceOfWindow(f->Handle), key, false);
  };
  // Escape drops the chosen colour, and Color keeps the system colour itself rather than its RGB,
  // yet the custom colours are stored all the same.
  key = XKB_KEY_Escape;
  SetTimer(nullptr, 0, 10, act);
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(started, ResolveColorToRGB(clBtnFace));
  EXPECT_EQ(d->Color, clBtnFace);
  EXPECT_EQ(Options.Colors.ColDlg_CustCols[0], Rgb(0, 128, 255));

  key = XKB_KEY_Return;
  SetTimer(nullptr, 0, 10, act);
  EXPECT_TRUE(d->Execute());
  EXPECT_EQ(d->Color, static_cast<TColor>(Rgb(0, 128, 255)));
  // A second run starts filling at the first cell again; cells never set
  // stay unset.
  EXPECT_EQ(Options.Colors.ColDlg_CustCols[0], Rgb(0, 128, 255));
  EXPECT_EQ(Options.Colors.ColDlg_CustCols[1], UnsetCustomColor);
  // The handle must be cleared after a run, since the callback takes a non-null Handle to mean
  // that the dialog is up.
  EXPECT_EQ(d->Handle, nullptr);
}

TEST_F(ColorDialogTest, LooksGolden) {
  TOwned<TColorDlgForm> f(new TColorDlgForm(nullptr));
  std::array<std::uint32_t, 16> custom;
  custom.fill(UnsetCustomColor);
  custom[0] = Rgb(0, 128, 255);
  custom[1] = Rgb(200, 100, 50);
  f->SetCustomColors(custom);
  f->Basic->Select(8);
  f->SetColor(f->Basic->Colors[8]);
  f->SetBounds(50, 50, f->Width, f->Height);
  f->Show();
  // The form has to be painted before its pixels are read.
  Pump();
  cairo_surface_t* pixels = GetWindowPixels(f->Handle);
  ASSERT_NE(pixels, nullptr);
  // The window's pixels are copied to an image surface without alpha, and the copy is what gets
  // compared and destroyed; the window's own surface is left alone.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(pixels),
                                                      cairo_image_surface_get_height(pixels));
  cairo_t* cr = cairo_create(image);
  cairo_set_source_surface(cr, pixels, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  golden::Expect(image, "color-dialog.png");
  cairo_surface_destroy(image);
}

}  // namespace
