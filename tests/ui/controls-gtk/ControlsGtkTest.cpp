// A form of the standard controls shown on the GTK back end under Xvfb: a
// click drops the combo box down (its list a pop-up holding the pointer) and
// a click on an item picks it; a check box is clicked too. Screenshots of
// the open list and of the form are kept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/controls/ListBoxes.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "tests/support/InProcessX.h"

namespace {

class TControlsDemo : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TForm::TForm;
};

const TClassInfo& TControlsDemo::StaticClass() {
  static const TClassInfo info{"TControlsDemo", &TForm::StaticClass(), nullptr, {}};
  return info;
}

const char* const definition = R"(# A combo box with its label, a check box, a list and two buttons.
TControlsDemo {
  Caption = "Quillora controls test"
  ClientWidth = 320
  ClientHeight = 200
  Color = clBtnFace
  TLabel FontLabel {
    Left = 10
    Top = 14
    Caption = "&Font:"
  }
  TComboBox Fonts {
    Left = 60
    Top = 10
    Width = 150
    Style = csDropDownList
    Items = "Arial\nCourier\nTimes\nVerdana"
  }
  TCheckBox Bold {
    Left = 10
    Top = 50
    Width = 120
    Caption = "&Bold"
  }
  TListBox Sizes {
    Left = 10
    Top = 80
    Width = 120
    Height = 100
    Items = "8\n10\n12\n14\n18\n24\n36"
  }
  TButton Ok {
    Left = 230
    Top = 120
    Caption = "OK"
    Default = true
  }
  TButton Cancel {
    Left = 230
    Top = 155
    Caption = "Cancel"
    Cancel = true
  }
}
)";

using testsupport::PumpUntil;
using testsupport::RunWhilePumping;
using testsupport::Shell;
using testsupport::ShotPath;
using testsupport::Xdotool;

void ClickAt(POINT Screen) {
  Xdotool("mousemove --sync " + std::to_string(Screen.x) + " " + std::to_string(Screen.y) + " click 1");
}

}  // namespace

TEST(ControlsGtk, AComboBoxDropsDownAndAClickPicksAnItem) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  SetFormDefinitionLookup([](const std::string& Name, std::string& Text) {
    if (Name != "TControlsDemo") return false;
    Text = definition;
    return true;
  });
  auto* form = CreateForm<TControlsDemo>(nullptr);
  form->SetBounds(60, 60, form->Width, form->Height);
  App->MainForm = form;
  form->Show();
  auto* fonts = form->FindComponentAs<TComboBox>("Fonts");
  auto* bold = form->FindComponentAs<TCheckBox>("Bold");
  ASSERT_TRUE(fonts && bold);
  ASSERT_EQ(fonts->Items->GetCount(), 4);
  int changes = 0;
  fonts->OnChange = [&](TObject*) { ++changes; };
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  Xdotool("search --name 'Quillora controls test' windowfocus --sync");

  // A click on the combo box opens its list below it.
  RECT r;
  GetWindowRect(fonts->Handle, &r);
  ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return fonts->GetDroppedDown(); }));
  HWND list = GetCapture();
  ASSERT_NE(list, nullptr);
  RECT lr;
  GetWindowRect(list, &lr);
  EXPECT_GE(lr.top, r.bottom - 1);
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  const std::string listShot = ShotPath("quillora-combo-dropped.png");
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(list), listShot); }));
  std::printf("screenshot: %s\n", listShot.c_str());

  // A click on the third item picks it and closes the list.
  RECT item{};
  SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(list, &p);
  ClickAt(p);
  ASSERT_TRUE(PumpUntil([&] { return !fonts->GetDroppedDown(); }));
  EXPECT_EQ(fonts->GetItemIndex(), 2);
  EXPECT_EQ(fonts->GetText(), "Times");
  EXPECT_GE(changes, 1);
  EXPECT_EQ(GetCapture(), nullptr);

  // A check box is pressed by the mouse.
  GetWindowRect(bold->Handle, &r);
  ClickAt(POINT{r.left + 6, (r.top + r.bottom) / 2});
  EXPECT_TRUE(PumpUntil([&] { return bold->State == cbChecked; }));

  const std::string shot = ShotPath("quillora-controls-gtk.png");
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(form->Handle), shot); }));
  std::printf("screenshot: %s\n", shot.c_str());

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
}
