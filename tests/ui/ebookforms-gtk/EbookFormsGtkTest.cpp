// The Save As eBook and Save As Web Page dialogs shown on the GTK back end
// under Xvfb: each is screenshotted once it is up and painted, then closed
// by its close box, which cancels it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/commands/EbookForms.h"
#include "ui/commands/WebPageForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/ColorPalette.h"

namespace {

std::string shotPath(const char* Name) {
  const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR");
  return (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / Name).string();
}

// Runs Show (which runs a dialog modally); once a form of class T is up,
// active and painted, its screenshot goes to File and the form is closed.
// With Extra, once the form is shot, Extra opens another window on it (a
// drop-down) and returns it; that window's screenshot goes to ExtraFile.
template <class T>
bool screenshotWhileShown(const std::string& File, const std::function<void()>& Show,
                          const std::function<HWND(T*)>& Extra = nullptr, const std::string& ExtraFile = {}) {
  bool taken = false, extraTaken = false;
  int settled = 0;
  HWND extra = nullptr;
  App->OnIdle = [&] {
    for (TForm* f : App->Forms) {
      auto* form = dynamic_cast<T*>(f);
      if (!form || !form->Visible || (GetQueueStatus(QS_PAINT) & QS_PAINT)) continue;
      if (!extra && GetActiveWindow() != form->Handle) continue;
      // The desktop shows what was painted a moment later.
      if (++settled < 10) return;
      if (!taken) taken = SaveSurfaceScreenshot(SurfaceOfWindow(form->Handle), File);
      if (Extra && !extraTaken) {
        if (!extra) {
          extra = Extra(form);
          settled = 0;
          return;
        }
        extraTaken = SaveSurfaceScreenshot(SurfaceOfWindow(extra), ExtraFile);
      }
      PostMessageW(form->Handle, WM_CLOSE, 0, 0);
    }
  };
  // Keeps the loop turning.
  const UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
  Show();
  App->OnIdle = nullptr;
  KillTimer(nullptr, tick);
  return taken;
}

}  // namespace

TEST(EbookFormsGtk, BothDialogsAreShownAndClosedByTheirCloseBox) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  InstallEbookForms();
  InstallWebPageForm();
  RegisterColorPalComboBox();
  RegisterDocumentFormats();

  auto doc = std::make_unique<TDoc>(true);
  const std::string rtf = "{\\rtf1\\ansi\\pard A Book on the Desktop\\par\\pard Its text.\\par}";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(*doc, o));
  doc->FileName = "/books/Desktop.rtf";

  const std::string bookShot = shotPath("quillora-ebook-dialog.png");
  TSaveDocAsEbook_Options meta;
  meta.Title = u"A Book on the Desktop";
  meta.Author = u"Pat Writer";
  meta.Date = u"2026-12-15";
  bool accepted = true;
  EXPECT_TRUE(screenshotWhileShown<TEbookForm>(bookShot, [&] { accepted = RunEbookForm(*doc, meta); }));
  EXPECT_FALSE(accepted);
  EXPECT_GT(std::filesystem::file_size(bookShot), 1000u);
  std::printf("screenshot: %s\n", bookShot.c_str());

  // The page's colour box is the palette combo box: a dark green page, and
  // the palette dropped down under the box.
  const std::string pageShot = shotPath("quillora-webpage-dialog.png");
  const std::string paletteShot = shotPath("quillora-webpage-colour-palette.png");
  Options.Colors.Palette.assign(1, AutoColorMarker);
  Options.Colors.Palette.insert(Options.Colors.Palette.end(), DefaultColorPalette.begin(), DefaultColorPalette.end());
  Options.SaveAsWeb.BkClr = 0x006400;
  std::string page = "/books/Desktop.htm";
  accepted = true;
  EXPECT_TRUE(screenshotWhileShown<TSaveAsWebForm>(
      pageShot, [&] { accepted = RunWebPageForm(*doc, page); },
      [](TSaveAsWebForm* Form) -> HWND {
        auto* box = dynamic_cast<TColorPalComboBox*>(Form->BkColorCmbBx);
        if (!box) return nullptr;
        box->DropDown();
        return box->PopupForm->Handle;
      },
      paletteShot));
  EXPECT_FALSE(accepted);
  EXPECT_GT(std::filesystem::file_size(pageShot), 1000u);
  EXPECT_GT(std::filesystem::file_size(paletteShot), 1000u);
  std::printf("screenshot: %s\nscreenshot: %s\n", pageShot.c_str(), paletteShot.c_str());

  doc.reset();
  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
}
