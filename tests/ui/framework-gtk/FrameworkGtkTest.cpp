// A small form of aligned panels and self-drawn controls, read from a form
// definition, shown on the GTK back end under Xvfb: the screenshot shows what
// the framework painted, and the same form painted headless matches it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace {

// A panel that fills itself with its colour.
class TDemoPanel : public TCustomControl {
  // The macro declares StaticClass, which each demo class defines further down, outside its class
  // body.
  QUILLORA_COMPONENT_CLASS()

 public:
  // The definition nests buttons in Toolbar and a swatch in Page, so panels must accept children.
  // The opaque flag holds only as long as Paint covers the whole client rectangle.
  explicit TDemoPanel(TComponent* AOwner) : TCustomControl(AOwner) { StyleFlags |= sfAcceptsChildren | sfOpaque; }
  void Paint() override {
    Canvas->Brush->WriteColor(Color);
    Canvas->FillRect(GetClientRect());
  }
};

// A flat button: a face, a dark frame and its caption in the middle.
class TDemoButton : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDemoButton(TComponent* AOwner) : TGraphicControl(AOwner) { StyleFlags |= sfOpaque; }
  // The frame is what remains of a black fill after the face is painted one pixel further in. For
  // the 80 x 28 Open button the face is 78 x 26, so its corner pixel, at (8, 8) in the form, stays
  // black.
  void Paint() override {
    RECT r{0, 0, Width, Height};
    Canvas->Brush->WriteColor(clBlack);
    Canvas->FillRect(r);
    InflateRect(&r, -1, -1);
    Canvas->Brush->WriteColor(Color);
    Canvas->FillRect(r);
    std::string text = GetText();
    SIZE s = Canvas->MeasureText(text);
    // The clear style is meant for the caption alone; the solid style is put back afterwards so
    // that later fills on this canvas still work.
    Canvas->Brush->WriteStyle(bsClear);
    Canvas->TextOut((Width - s.cx) / 2, (Height - s.cy) / 2, text);
    Canvas->Brush->WriteStyle(bsSolid);
  }
};

// A drawing: a filled square with a cross of lines.
class TDemoSwatch : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDemoSwatch(TComponent* AOwner) : TCustomControl(AOwner) {}
  void Paint() override {
    Canvas->Brush->WriteColor(Color);
    Canvas->FillRect(GetClientRect());
    // Colours here are 0xBBGGRR, so this pen is blue.
    Canvas->Pen->WriteColor(0xFF0000);
    Canvas->Pen->WriteWidth(3);
    // Both diagonals cross at the centre. In the 120 x 80 swatch they pass row 10 at x = 15 and x
    // = 105, which leaves the probe at (60, 10) on the plain fill.
    Canvas->MoveTo(0, 0);
    Canvas->LineTo(Width, Height);
    Canvas->MoveTo(Width, 0);
    Canvas->LineTo(0, Height);
  }
};

class TDemoForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TForm::TForm;
};

std::vector<TPropInfo> demoProperties() {
  return {PublishedProperty("Align"), PublishedProperty("Caption"), PublishedProperty("Color")};
}

// The record is a function-local static, built on the first call. Calling the base class's
// StaticClass inside the initialiser ensures that the base record exists first, whatever the order
// of the source files.
const TClassInfo& TDemoPanel::StaticClass() {
  static const TClassInfo info{"TDemoPanel", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TDemoPanel(o); }, demoProperties()};
  return info;
}
const TClassInfo& TDemoButton::StaticClass() {
  static const TClassInfo info{"TDemoButton", &TGraphicControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TDemoButton(o); }, demoProperties()};
  return info;
}
const TClassInfo& TDemoSwatch::StaticClass() {
  static const TClassInfo info{"TDemoSwatch", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TDemoSwatch(o); }, demoProperties()};
  return info;
}
// There is no creation function here: BuildDemo makes the form through CreateForm<TDemoForm> and
// leaves this class out of its registration loop.
const TClassInfo& TDemoForm::StaticClass() {
  static const TClassInfo info{"TDemoForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

// The sizes and colours below are repeated as numbers in the probes and in the layout checks, so
// they have to change together. Of 360 x 240, the toolbar takes 44 rows, the status bar 24 and the
// side panel 90 columns, which leaves 270 x 172 for Page.
const char* const demoDefinition = R"(# The demonstration form: aligned panels and self-drawn controls.
TDemoForm {
  Caption = "Quillora framework test"
  ClientWidth = 360
  ClientHeight = 240
  Color = clBtnFace
  TDemoPanel Toolbar {
    Align = alTop
    Height = 44
    Color = 0xC08040
    TDemoButton OpenButton {
      Left = 8
      Top = 8
      Width = 80
      Height = 28
      Caption = "Open"
      Color = clBtnFace
    }
    TDemoButton SaveButton {
      Left = 96
      Top = 8
      Width = 80
      Height = 28
      Caption = "Save"
      Color = clBtnFace
    }
  }
  TDemoPanel Status {
    Align = alBottom
    Height = 24
    Color = 0xA0A0A0
  }
  TDemoPanel Side {
    Align = alLeft
    Width = 90
    Color = 0x40A040
  }
  TDemoPanel Page {
    Align = alClient
    Color = clWhite
    TDemoSwatch Swatch {
      Left = 20
      Top = 20
      Width = 120
      Height = 80
      Color = 0x00C0FF
    }
  }
}
)";

// Registration and the definition lookup come before CreateForm, which needs both to turn the text
// into controls. The test calls this once per back end, each time paired with TearDownDemo.
TDemoForm* BuildDemo() {
  InitControlsModule();
  for (const TClassInfo* c : {&TDemoPanel::StaticClass(), &TDemoButton::StaticClass(), &TDemoSwatch::StaticClass()})
    RegisterComponentClass(*c);
  // Returning false tells the caller that there is no definition under that name; Text is then
  // left untouched.
  SetFormDefinitionLookup([](const std::string& Name, std::string& Text) {
    if (Name != "TDemoForm") return false;
    Text = demoDefinition;
    return true;
  });
  FormTextHeight = 0;
  auto* form = CreateForm<TDemoForm>(nullptr);
  form->SetBounds(60, 60, form->Width, form->Height);
  App->MainForm = form;
  form->Show();
  return form;
}

// The loop ends only because freeing a form takes it out of App->Forms. Messages still queued
// after the module has shut down are drained last, so that they don't run into the next BuildDemo.
void TearDownDemo() {
  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
}

// Done is tested after each pump, with waits of up to 20 ms in between. The last pump and test
// after the deadline catch a condition that came true during the final wait; with Ms = 0 they are
// the only test made.
bool PumpUntil(const std::function<bool()>& Done, int Ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    PumpPendingMessages();
    if (Done()) return true;
    CurrentBackend().WaitForEvents(20);
  }
  PumpPendingMessages();
  return Done();
}

// Cairo requires the flush before its pixel memory is read directly. The stride counts bytes, so
// it is added before the cast to 32-bit pixels, and the mask drops the top byte, which holds alpha
// or nothing. The coordinates are not range-checked.
std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
}

// Colour has its red and blue bytes the other way round from the form definition: the toolbar's
// 0xC08040 there is 0x4080C0 here.
struct TProbe {
  const char* What;
  POINT At;              // in the form's client area
  std::uint32_t Colour;  // 0xRRGGBB
};
// Client origin = surface origin: the desktop draws the frame.
const TProbe probes[] = {
    {"toolbar", {300, 20}, 0x4080C0},  {"open button face", {14, 12}, 0xD4D0C8}, {"button frame", {8, 8}, 0x000000},
    {"side panel", {40, 100}, 0x40A040}, {"page", {300, 150}, 0xFFFFFF},       {"swatch", {90 + 20 + 60, 44 + 20 + 10}, 0xFFC000},
    {"status bar", {200, 230}, 0xA0A0A0},
};

}  // namespace

TEST(FrameworkGtk, AFormOfAlignedPanelsAndSelfDrawnControls) {
  // The back end has to be in place before BuildDemo creates the first window.
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  TDemoForm* form = BuildDemo();
  ASSERT_TRUE(form->HandleAllocated());
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle) && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  // The layout the definition asked for.
  auto* page = form->FindComponentAs<TDemoPanel>("Page");
  ASSERT_TRUE(page);
  EXPECT_EQ(form->GetClientWidth(), 360);
  EXPECT_EQ(page->Left, 90);
  EXPECT_EQ(page->Top, 44);
  EXPECT_EQ(page->Width, 270);
  EXPECT_EQ(page->Height, 240 - 44 - 24);

  const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR");
  auto shot = (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
               "quillora-framework-gtk.png")
                  .string();
  cairo_surface_t* painted = GetWindowPixels(form->Handle);
  ASSERT_NE(painted, nullptr);
  cairo_surface_t* screen = nullptr;
  int width = cairo_image_surface_get_width(painted);
  // The display can lag behind the framework's own surface, so the screenshot is taken again until
  // every probe agrees. The width is compared before any pixel is read, because a smaller image
  // would put probes out of range. The result is ignored on purpose: after a timeout the checks
  // below name the probe that differs.
  PumpUntil([&] {
    if (!SaveSurfaceScreenshot(SurfaceOfWindow(form->Handle), shot)) return false;
    // Each round loads a new image, so the one from the previous round is released first.
    if (screen) cairo_surface_destroy(screen);
    screen = cairo_image_surface_create_from_png(shot.c_str());
    if (cairo_surface_status(screen) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(screen) != width)
      return false;
    for (const TProbe& p : probes)
      if (PixelAt(screen, p.At.x, p.At.y) != PixelAt(painted, p.At.x, p.At.y)) return false;
    return true;
  });
  std::printf("screenshot: %s\n", shot.c_str());
  ASSERT_EQ(cairo_surface_status(screen), CAIRO_STATUS_SUCCESS);
  for (const TProbe& p : probes) {
    EXPECT_EQ(PixelAt(painted, p.At.x, p.At.y), p.Colour) << p.What;
    EXPECT_EQ(PixelAt(screen, p.At.x, p.At.y), p.Colour) << p.What << " on the display";
  }
  // The hidden application window never reaches the display.
  EXPECT_EQ(App->Forms.size(), 1u);
  // The GTK form is gone before the back end is replaced, so no window outlives the back end that
  // made it.
  TearDownDemo();

  // The same form on the headless back end paints the same pixels.
  SetBackend(std::make_unique<THeadlessBackend>());
  TDemoForm* headless = BuildDemo();
  PumpPendingMessages();
  cairo_surface_t* pixels = GetWindowPixels(headless->Handle);
  ASSERT_NE(pixels, nullptr);
  // The comparison is with the GTK screenshot, which is why that surface is kept until after this
  // loop.
  for (const TProbe& p : probes) EXPECT_EQ(PixelAt(pixels, p.At.x, p.At.y), PixelAt(screen, p.At.x, p.At.y)) << p.What;
  cairo_surface_destroy(screen);
  TearDownDemo();
}
