// The picture window (what the clip library and the file chooser's Preview
// show a picture in) on the GTK back end under Xvfb: its X window is resized
// from outside in steps, as a frame dragged by its right or bottom edge is,
// and after every step the client area has the picture's proportions again
// with the dragged edge where it was taken to. Xvfb runs without a window
// manager, so nothing there drags a frame's edge: `xdotool windowsize`
// resizes the window the way such a drag does (a ConfigureNotify with the
// left and top edges kept). Screenshots mid-drag and after it are kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/graphics/Bitmap.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/InProcessX.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/PreviewWindows.h"

namespace {

using testsupport::PumpUntil;
using testsupport::ShotPath;
using testsupport::Xdotool;

void shot(TForm* Form, const char* Name) {
  const std::string path = ShotPath(Name);
  PumpUntil([] { return false; }, 300);
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(Form->Handle), path); }));
  std::printf("screenshot: %s\n", path.c_str());
}

}  // namespace

TEST(PictureWindowGtk, DraggingAnEdgeKeepsThePicturesProportions) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  // A picture twice as wide as high: blue on the left, yellow on the right.
  TBitmap picture;
  picture.SetSize(400, 200);
  TBitmapCanvas* canvas = picture.GetCanvas();
  canvas->Brush->WriteColor(static_cast<TColor>(RGB(40, 60, 200)));
  canvas->FillRect(RECT{0, 0, 200, 200});
  canvas->Brush->WriteColor(static_cast<TColor>(RGB(240, 210, 40)));
  canvas->FillRect(RECT{200, 0, 400, 200});

  auto* form = new TImagePreviewForm(nullptr, picture);
  form->FitInto(1000, 800);
  form->SetBounds(100, 100, form->Width, form->Height);
  App->MainForm = form;
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle) && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  const std::string window = "search --sync --name '^Preview \\(zoom' ";
  ASSERT_EQ(form->GetClientWidth(), 400);
  ASSERT_EQ(form->GetClientHeight(), 200);
  const std::int32_t extraX = form->Width - form->GetClientWidth(), extraY = form->Height - form->GetClientHeight();
  RECT start{};
  GetWindowRect(form->Handle, &start);

  // Each step: the frame's new size as the drag leaves it, and the client
  // size the window takes instead (twice as wide as high, at least 120 wide).
  struct TStep {
    const char* What;
    std::int32_t FrameW, FrameH;  // the frame's client size as dragged
    std::int32_t ClientW, ClientH;
    const char* Shot;
  } steps[] = {
      {"right edge out by 40", 440, 200, 440, 220, nullptr},
      {"right edge out by 120", 560, 220, 560, 280, "quillora-picture-window-mid-drag.png"},
      {"bottom edge down to 340", 560, 340, 680, 340, nullptr},
      {"bottom edge up to 150", 680, 150, 300, 150, nullptr},
      {"right edge in below the least width", 80, 150, 120, 60, nullptr},
      {"right edge out to 600", 600, 60, 600, 300, "quillora-picture-window-after-drag.png"},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    Xdotool(window + "windowsize " + std::to_string(s.FrameW + extraX) + " " + std::to_string(s.FrameH + extraY));
    EXPECT_TRUE(PumpUntil([&] { return form->GetClientWidth() == s.ClientW && form->GetClientHeight() == s.ClientH; }))
        << form->GetClientWidth() << " x " << form->GetClientHeight();
    RECT now{};
    GetWindowRect(form->Handle, &now);
    EXPECT_EQ(now.left, start.left) << "the left edge stays";
    EXPECT_EQ(now.top, start.top) << "the top edge stays";
    // The X window agrees with the program's frame once things settle.
    const std::string geometry = testsupport::RunWhilePumping("xdotool " + window + "getwindowgeometry");
    EXPECT_NE(geometry.find("Geometry: " + std::to_string(s.ClientW + extraX) + "x" +
                            std::to_string(s.ClientH + extraY)),
              std::string::npos)
        << geometry;
    if (s.Shot) shot(form, s.Shot);
  }
  EXPECT_EQ(form->Zoom(), 150);

  form->Free();
  App->MainForm = nullptr;
  DoneControlsModule();
  PumpPendingMessages();
}
