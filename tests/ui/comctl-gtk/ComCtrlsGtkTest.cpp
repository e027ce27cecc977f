// A form with a page control and a track bar shown on the GTK back end under
// Xvfb: a click on a tab shows its page, and the track bar's thumb follows a
// drag. Screenshots before and after are kept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/controls/CommonControls.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "tests/support/InProcessX.h"

namespace {

// Adds nothing to TForm except a class name of its own, which is the key the form definition is
// looked up by.
class TPagesDemo : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TForm::TForm;
};

// The record is built on the first call and shared by later ones. Its name must match both the
// lookup in the test and the first word of the definition, and the link to TForm's record gives
// the parent class.
const TClassInfo& TPagesDemo::StaticClass() {
  static const TClassInfo info{"TPagesDemo", &TForm::StaticClass(), nullptr, {}};
  return info;
}

// The test finds Pages, Zoom and Level by these names and the window by its caption. General is
// the active page at the start, so the click on the Zoom tab is a real change of page.
const char* const definition = R"(# Three pages, a track bar on the second, and a button below.
TPagesDemo {
  Caption = "Quillora pages test"
  ClientWidth = 360
  ClientHeight = 240
  Color = clBtnFace
  TPageControl Pages {
    Left = 10
    Top = 10
    Width = 340
    Height = 180
    ActivePage = General
    TTabSheet General {
      Caption = "&General"
      TCheckBox Backup {
        Left = 10
        Top = 10
        Width = 160
        Caption = "Make a &backup copy"
      }
    }
    TTabSheet Zoom {
      Caption = "&Zoom"
      TLabel ZoomLabel {
        Left = 10
        Top = 10
        Caption = "Zoom level:"
      }
      TTrackBar Level {
        Left = 10
        Top = 30
        Width = 300
        Height = 45
        PageSize = 5
      }
    }
    TTabSheet Saving {
      Caption = "&Saving"
    }
  }
  TButton Ok {
    Left = 275
    Top = 205
    Caption = "OK"
  }
}
)";

using testsupport::PumpUntil;
using testsupport::RunWhilePumping;
using testsupport::Shell;
using testsupport::ShotPath;
using testsupport::Xdotool;

std::string At(POINT P) { return std::to_string(P.x) + " " + std::to_string(P.y); }

// Waits for pending paints up to a limit without checking the outcome, then retries the save until
// it works. Only the save can fail the test.
void Screenshot(TForm* Form, const char* Name) {
  const std::string shot = ShotPath(Name);
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(Form->Handle), shot); }));
  std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace

TEST(ComCtrlsGtk, AClickedTabShowsItsPageAndTheThumbFollowsADrag) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  // Must be installed before CreateForm, which needs the definition. For another class name it
  // answers false and leaves Text alone.
  SetFormDefinitionLookup([](const std::string& Name, std::string& Text) {
    if (Name != "TPagesDemo") return false;
    Text = definition;
    return true;
  });
  auto* form = CreateForm<TPagesDemo>(nullptr);
  // Moves the form only; the width and height are those it got from the definition.
  form->SetBounds(60, 60, form->Width, form->Height);
  App->MainForm = form;
  form->Show();
  auto* pages = form->FindComponentAs<TPageControl>("Pages");
  auto* zoom = form->FindComponentAs<TTabSheet>("Zoom");
  auto* level = form->FindComponentAs<TTrackBar>("Level");
  ASSERT_TRUE(pages && zoom && level);
  // With a range of 0 to 100 the position reads as a percentage of the thumb's travel. This comes
  // before OnChange is attached, so the call is not counted as a change.
  level->SetParams(0, 0, 100);
  int changes = 0;
  // The handler holds a reference to a local counter, so the form has to be freed before the test
  // returns, as the loop at the end does.
  level->OnChange = [&](TObject*) { ++changes; };
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  Xdotool("search --name 'Quillora pages test' windowfocus --sync");
  Screenshot(form, "quillora-pages-first.png");

  // A click on the second tab shows the page with the track bar.
  RECT tab{};
  // Tab index 1 is the second tab, Zoom. The rectangle comes back in the page control's own
  // coordinates, hence the ClientToScreen before the mouse is moved.
  SendMessageA(pages->Handle, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
  POINT p{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
  ClientToScreen(pages->Handle, &p);
  Xdotool("mousemove --sync " + At(p) + " click 1");
  ASSERT_TRUE(PumpUntil([&] { return pages->ActivePage == zoom; }));
  EXPECT_TRUE(zoom->Visible);
  // A window counts as visible only if its parents are too, so this also shows that the page's own
  // window is up.
  EXPECT_TRUE(IsWindowVisible(level->Handle));

  // A drag of the thumb two thirds along the channel.
  RECT thumb{}, channel{};
  SendMessageA(level->Handle, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageA(level->Handle, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  // Multiplying before dividing keeps the whole-number result useful: a channel 280 wide gives 280
  // * 2 / 3 = 186, while 2 / 3 alone would be 0.
  POINT to{from.x + (channel.right - channel.left) * 2 / 3, from.y};
  ClientToScreen(level->Handle, &from);
  ClientToScreen(level->Handle, &to);
  // A stop on the way makes the drag at least two separate moves, which the count of changes below
  // depends on.
  POINT half{(from.x + to.x) / 2, from.y};
  // Press, both moves and release are one xdotool command, so the button stays down for the whole
  // drag.
  Xdotool("mousemove --sync " + At(from) + " mousedown 1 mousemove --sync " + At(half) + " mousemove --sync " +
          At(to) + " mouseup 1");
  // The halfway stop is a third of the channel, near position 33, so a value above 50 shows that
  // the second move has arrived. Two thirds is about 67, and the bounds of 60 and 72 leave room
  // for the thumb's width and rounding.
  ASSERT_TRUE(PumpUntil([&] { return level->Position > 50; }));
  EXPECT_GE(level->Position, 60);
  EXPECT_LE(level->Position, 72);
  EXPECT_GE(changes, 2) << "moves while dragging and the drop";
  // The control's own position and the component's field must agree after the drag.
  EXPECT_EQ(SendMessageA(level->Handle, TBM_GETPOS, 0, 0), level->Position);
  EXPECT_EQ(GetCapture(), nullptr);
  Screenshot(form, "quillora-pages-zoom.png");

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  // The controls module is shut down only once the loop above has freed the forms that use it.
  DoneControlsModule();
  PumpPendingMessages();
}
