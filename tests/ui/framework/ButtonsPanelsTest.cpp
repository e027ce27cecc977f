// Speed buttons (exclusive groups, flat hover, the disabled look, the drop
// arrow), the image's destination, halftone stretching and system icons, the panel's
// client area, and how buttons, bevels and panels look.
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/ExtCtrls.h"

namespace {

// Every button starts at y = 8 and measures 60 x 24, so one made at X = 80 covers 80 to 139 across
// and 8 to 31 down. The mouse positions in the tests are chosen from this.
TSpeedButton* MakeButton(TWinControl* Parent, int X, const std::string& Caption) {
  auto* b = new TSpeedButton(Parent);
  b->SetParent(Parent);
  b->SetBounds(X, 8, 60, 24);
  b->SetText(Caption);
  return b;
}

// A 16 x 16 glyph: a red square on olive, the transparent colour.
void RedSquareGlyph(TSpeedButton* B) {
  TBitmap* g = B->ButtonGlyph->Glyph.get();
  g->SetPixelFormat(pf24bit);
  g->SetSize(16, 16);
  TCanvas* c = g->GetCanvas();
  c->Brush->WriteColor(0x00008080);
  c->FillRect(RECT{0, 0, 16, 16});
  c->Brush->WriteColor(0x000000FF);
  c->FillRect(RECT{4, 4, 12, 12});
  // The glyph was drawn through its canvas, so the change is announced by hand once the picture is
  // complete.
  g->Changed(g);
}

}  // namespace

TEST_F(FrameworkTest, SpeedButtonsInOneParentFormAnExclusiveGroup) {
  TForm* form = MakeForm(300, 100);
  TSpeedButton* a = MakeButton(form, 8, "A");
  TSpeedButton* b = MakeButton(form, 80, "B");
  TSpeedButton* own = MakeButton(form, 160, "Own");
  // Independence is set before the button goes down, so that it never takes part in the group.
  own->Independent = true;
  own->SetDown(true);
  a->SetDown(true);
  EXPECT_TRUE(a->Down);
  // A button that stays down is in state bsExclusive; bsDown, checked further on, is the passing
  // state while the mouse is held.
  EXPECT_EQ(a->State, bsExclusive);
  b->SetDown(true);
  EXPECT_FALSE(a->Down);
  EXPECT_EQ(a->State, bsUp);
  EXPECT_TRUE(b->Down);
  EXPECT_TRUE(own->Down) << "an independent button is not in the group";
  // A click on a toggling button puts it down and releases the other.
  a->AllowToggle = true;
  int clicks = 0;
  a->OnClick = [&](TObject*) { ++clicks; };
  ClickAt(form, 20, 20);
  EXPECT_TRUE(a->Down);
  EXPECT_FALSE(b->Down);
  EXPECT_EQ(clicks, 1);
  // A press released outside: no click, back to up.
  Backend().AdvanceClock(1000);
  LeftButton(form, 90, 20, true);
  Pump();
  EXPECT_EQ(b->State, bsDown);
  // While the button is held, its look follows the pointer: outside its bounds it goes back to up,
  // and the release there must neither click it nor put it down.
  PointerTo(form, 250, 90);
  EXPECT_EQ(b->State, bsUp);
  LeftButton(form, 250, 90, false);
  Pump();
  EXPECT_FALSE(b->Down);
  form->Free();
}

TEST_F(FrameworkTest, FlatSpeedButtonsTrackHoverAndDisabledOnesDrawNoGlyph) {
  TForm* form = MakeForm(300, 100);
  TSpeedButton* flat = MakeButton(form, 8, "Flat");
  flat->SetFlat(true);
  // A flat button does not fill its whole area, so it gives up the opaque flag and lets its parent
  // show through.
  EXPECT_EQ(flat->StyleFlags & sfOpaque, 0);
  TSpeedButton* framed = MakeButton(form, 80, "Framed");
  // The application's idle step sends the enter and leave notifications.
  flat->PerformMessage(cmMouseEnter);
  EXPECT_TRUE(flat->MouseInControl);
  flat->PerformMessage(cmMouseLeave);
  EXPECT_FALSE(flat->MouseInControl);
  framed->PerformMessage(cmMouseEnter);
  EXPECT_FALSE(framed->MouseInControl) << "a framed button does not track hover";
  flat->WriteEnabled(false);
  flat->PerformMessage(cmMouseEnter);
  EXPECT_FALSE(flat->MouseInControl) << "nor does a disabled one";

  RedSquareGlyph(framed);
  EXPECT_GE(framed->ButtonGlyph->CreateGlyphImage(bsUp), 0);
  // Up and down share one stored image, so both states return the same index; -1 below means that
  // there is no image for the state.
  EXPECT_EQ(framed->ButtonGlyph->CreateGlyphImage(bsDown), framed->ButtonGlyph->CreateGlyphImage(bsUp));
  EXPECT_EQ(framed->ButtonGlyph->CreateGlyphImage(bsDisabled), -1);
  // Glyphs of one size share a list; freed slots are reused.
  TSpeedButton* other = MakeButton(form, 160, "Other");
  RedSquareGlyph(other);
  EXPECT_GE(other->ButtonGlyph->CreateGlyphImage(bsUp), 0);
  // Both glyphs are 16 x 16, and it is the equal size that makes the two buttons use one list.
  EXPECT_EQ(other->ButtonGlyph->GlyphList, framed->ButtonGlyph->GlyphList);
  form->Free();
}

TEST_F(FrameworkTest, DropArrowGlyphIsAnOddSquareWithATriangle) {
  TForm* form = MakeForm(300, 100);
  TSpeedButton* b = MakeButton(form, 8, "Menu");
  b->MakeDropArrowGlyph();
  TBitmap* g = b->ButtonGlyph->Glyph.get();
  ASSERT_EQ(g->GetWidth(), 7);
  ASSERT_EQ(g->GetHeight(), 7);
  EXPECT_EQ(b->Layout, blGlyphRight);
  std::vector<int> rows;
  for (int y = 0; y < 7; ++y) {
    int n = 0;
    // Each pixel that is not white adds one to the row's count. The triangle starts in the middle
    // row at full width and loses one pixel on each side per row: 7, 5, 3, 1.
    for (int x = 0; x < 7; ++x) n += (g->GetCanvas()->ReadPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    rows.push_back(n);
  }
  EXPECT_EQ(rows, (std::vector<int>{0, 0, 0, 7, 5, 3, 1}));
  form->Free();
}

TEST_F(FrameworkTest, ImageStretchesWithHalftoneOrCentres) {
  TForm* form = MakeForm(200, 200);
  auto* image = new TImage(form);
  image->SetParent(form);
  image->SetBounds(10, 10, 48, 48);
  auto* bmp = image->Picture->EnsureGraphicClass(TBitmap::StaticClass());
  auto* b = dynamic_cast<TBitmap*>(bmp);
  ASSERT_NE(b, nullptr);
  b->SetPixelFormat(pf24bit);
  b->SetSize(16, 16);
  b->GetCanvas()->Brush->WriteColor(0x00FFFFFF);
  b->GetCanvas()->FillRect(RECT{0, 0, 16, 16});
  b->GetCanvas()->Brush->WriteColor(0);
  b->GetCanvas()->FillRect(RECT{0, 0, 8, 16});  // left half black
  // The bitmap was filled through its own canvas, so the picture is told to pass the change on to
  // the image control.
  image->Picture->Changed(image->Picture.get());
  struct TCase {
    bool Stretch, Center;
    // Centred, the 16 pixel bitmap has (48 - 16) / 2 = 16 pixels free on each side, hence 16 to
    // 32. With neither option it sits at the top left in its own size.
    RECT Dest;
  } cases[] = {{true, false, {0, 0, 48, 48}}, {false, true, {16, 16, 32, 32}}, {false, false, {0, 0, 16, 16}}};
  for (const TCase& c : cases) {
    image->SetStretch(c.Stretch);
    image->SetCenter(c.Center);
    RECT d = image->DestRect();
    EXPECT_EQ(d.left, c.Dest.left);
    EXPECT_EQ(d.top, c.Dest.top);
    EXPECT_EQ(d.right, c.Dest.right);
    EXPECT_EQ(d.bottom, c.Dest.bottom);
  }
  image->SetCenter(false);
  image->SetStretch(true);
  EXPECT_NE(image->StyleFlags & sfOpaque, 0) << "a stretched picture covers the control";
  Pump();
  form->Repaint();
  Pump();
  // Stretched threefold: black over the left half, white over the right.
  EXPECT_EQ(Pixel(form, 10 + 4, 30), 0x000000u);
  EXPECT_EQ(Pixel(form, 10 + 20, 30), 0x000000u);
  EXPECT_EQ(Pixel(form, 10 + 28, 30), 0xFFFFFFu);
  EXPECT_EQ(Pixel(form, 10 + 47, 47), 0xFFFFFFu);
  form->Free();
}

TEST_F(FrameworkTest, ImageShowsASystemIconAtItsOwnSize) {
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(32517)), nullptr) << "no icon beyond the system's set";
  // Loading the same system icon twice gives the same handle.
  EXPECT_EQ(LoadIconW(nullptr, IDI_QUESTION), LoadIconW(nullptr, IDI_QUESTION));
  TForm* form = MakeForm(200, 200);
  auto* image = new TImage(form);
  image->SetParent(form);
  image->SetBounds(10, 10, 64, 64);
  image->SetCenter(true);
  image->SetIconHandle(LoadIconW(nullptr, IDI_ERROR));
  Pump();
  form->Repaint();
  Pump();
  const int size = GetSystemMetrics(SM_CXICON);
  // The icon size comes from the system, so the samples are worked out from it: a 32 pixel icon
  // starts at 10 + (64 - 32) / 2 = 26.
  const int left = 10 + (64 - size) / 2, top = 10 + (64 - size) / 2;
  // The red disc of the error icon, the form's face around it.
  EXPECT_EQ(Pixel(form, left + size / 5, top + size / 2), 0xCC0000u);
  // This point lies inside the image control but outside the icon, so it must match the bare form
  // at (5, 5).
  EXPECT_EQ(Pixel(form, left - 2, top + size / 2), Pixel(form, 5, 5));
  EXPECT_EQ(image->StyleFlags & sfOpaque, 0) << "the icon's corners show what lies behind";
  form->Free();
}

TEST_F(FrameworkTest, PanelShrinksTheChildrenAreaByBordersAndBevels) {
  TForm* form = MakeForm(300, 200);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 200, 150);
  auto* child = new TTestPanel(form);
  // The alignment is stored in the field before there is a parent. From then on each panel setter
  // has to realign the child itself, since the test never asks for it.
  child->Align = alClient;
  child->SetParent(panel);
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(3);
  // Each side loses the outer bevel, the inner bevel and the border: 2 + 2 + 3 = 7, so 14 in each
  // direction. Without the inner bevel 2 + 3 = 5 remain.
  EXPECT_EQ(child->Left, 7);
  EXPECT_EQ(child->Top, 7);
  EXPECT_EQ(child->Width, 200 - 14);
  EXPECT_EQ(child->Height, 150 - 14);
  panel->SetBevelInner(bvNone);
  EXPECT_EQ(child->Left, 5);
  form->Free();
}

TEST_F(FrameworkTest, ButtonsBevelsAndPanelsLookGolden) {
  TForm* form = MakeForm(340, 200);
  form->SetColor(clBtnFace);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(8, 8, 324, 184);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(2);
  panel->SetText("Panel caption");
  TSpeedButton* up = MakeButton(panel, 12, "Up");
  RedSquareGlyph(up);
  TSpeedButton* down = MakeButton(panel, 80, "Down");
  RedSquareGlyph(down);
  down->SetDown(true);
  TSpeedButton* flat = MakeButton(panel, 148, "Flat");
  flat->SetFlat(true);
  // Flat, Off and Menu stay out of the group, which leaves Up and Down as its only members.
  flat->Independent = true;
  TSpeedButton* off = MakeButton(panel, 216, "Off");
  RedSquareGlyph(off);
  off->Independent = true;
  off->WriteEnabled(false);
  TSpeedButton* menu = MakeButton(panel, 12, "Menu");
  // MakeButton places every button in the first row, so this one is moved to a second row, below
  // Up.
  menu->SetBounds(12, 40, 60, 24);
  menu->MakeDropArrowGlyph();
  menu->Independent = true;
  const TBevelShape shapes[] = {bsBox, bsFrame, bsTopLine, bsRect};
  // The four shapes fill columns 76 pixels apart, each once lowered and once raised in the row 40
  // pixels below. The last bevel ends at x = 12 + 3 * 76 + 60 = 300 and y = 150, inside the 324 x
  // 184 panel.
  for (int i = 0; i < 4; ++i)
    for (int s = 0; s < 2; ++s) {
      auto* bevel = new TBevel(form);
      bevel->SetParent(panel);
      bevel->Shape = shapes[i];
      bevel->Style = s ? bsRaised : bsLowered;
      bevel->SetBounds(12 + i * 76, 80 + s * 40, 60, 30);
    }
  // Form coordinates are needed, so the panel's offset of 8 is added to the button's own position,
  // plus 10 to land inside it.
  PointerTo(form, 8 + 148 + 10, 8 + 8 + 10);  // hover over the flat button
  flat->PerformMessage(cmMouseEnter);
  ASSERT_TRUE(flat->MouseInControl);
  Pump();
  // Only the panel's part of the form is compared, and the cropped surface belongs to the test,
  // which destroys it below.
  cairo_surface_t* image = golden::Crop(form->Handle, panel->Handle);
  golden::Expect(image, "buttons-bevels-panel.png");
  cairo_surface_destroy(image);
  form->Free();
}
