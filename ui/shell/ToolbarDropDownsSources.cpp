// The shell's answers to the toolbar drop-downs.
#include "ui/shell/ToolbarDropDownsSources.h"

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/OptionsHolder.h"
#include "document/model/Doc.h"
#include "document/model/ModeFlags.h"
#include "document/history/Dispatcher.h"
#include "operations/Paste.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocPreviewer.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarManager.h"

// Draws the quick-table gallery's pictures and gives the toolbar drop-downs their way into the
// shell. InstallToolbarDropDownSources fills the shared callback table; its renderQuickTable loads
// a file into a temporary previewer, renders a page and passes the pixels to
// ComposeQuickTablePreview, which crops, recolours and fades them. The other callbacks look up the
// document or main window at the moment of the call, so they cope with there being none.
TRaster ComposeQuickTablePreview(const std::uint32_t* Page, std::int32_t Width, std::int32_t Height,
                                 TColor Background, std::int32_t PreviewWidth, std::int32_t PreviewHeight) {
  // Background holds red in its lowest byte, but page pixels hold it in bits 16 to 23, so the two
  // are unpacked in opposite orders.
  const int bgR = Background & 0xFF, bgG = (Background >> 8) & 0xFF, bgB = (Background >> 16) & 0xFF;
  TRaster r;
  r.Reset(std::max(1, PreviewWidth), std::max(1, PreviewHeight), 32, DefaultMaxRasterBytes);
  const auto put = [&r](std::int32_t X, std::int32_t Y, int R, int G, int B) {
    std::uint8_t* p = r.Row(Y) + 4 * X;
    p[0] = static_cast<std::uint8_t>(B);
    p[1] = static_cast<std::uint8_t>(G);
    p[2] = static_cast<std::uint8_t>(R);
  };
  for (std::int32_t y = 0; y < r.Height; ++y)
    for (std::int32_t x = 0; x < r.Width; ++x) put(x, y, bgR, bgG, bgB);
  if (Page && Width > 0 && Height > 0) {
    // What was painted on the paper, with its margin.
    const std::uint32_t paper = Page[0];
    // The bounds start inverted; right stays -1 when no pixel differs from the paper, and the
    // picture is then plain background.
    std::int32_t left = Width, top = Height, right = -1, bottom = -1;
    for (std::int32_t y = 0; y < Height; ++y)
      for (std::int32_t x = 0; x < Width; ++x)
        if (Page[static_cast<std::size_t>(y) * Width + x] != paper) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right >= 0) {
      top = std::max(0, top - 5);
      right = std::min(Width - 1, right + 5);
      bottom = std::min(Height - 1, bottom + 5);
      // The page is cropped, not scaled. If the first painted row is 20, top becomes 15 and that
      // row lands on picture row 11.
      for (std::int32_t y = top; y <= bottom && 6 + y - top < r.Height; ++y)
        for (std::int32_t x = 0; x <= right && x < r.Width; ++x) {
          const std::uint32_t c = Page[static_cast<std::size_t>(y) * Width + x];
          // Skipping paper pixels lets the background already filled in show through.
          if (c == paper) continue;
          put(x, 6 + y - top, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        }
    }
  }
  // The lowest 40 rows: row k of them (1 at the top) keeps (40 - k) / 40 of
  // its difference from the background.
  for (std::int32_t k = 1; k <= 40; ++k) {
    // In a picture 200 rows high the fade covers rows 160 to 199. One with fewer than 40 rows
    // skips the negative ones and starts partly faded.
    const std::int32_t y = r.Height - 41 + k;
    if (y < 0) continue;
    for (std::int32_t x = 0; x < r.Width; ++x) {
      std::uint8_t* p = r.Row(y) + 4 * x;
      // The difference is a signed int, so darker pixels work too: background 240, pixel 0 and k
      // 10 give 240 - 240 * 30 / 40 = 60. At k 40 only the background is left.
      p[0] = static_cast<std::uint8_t>(bgB + (p[0] - bgB) * (40 - k) / 40);
      p[1] = static_cast<std::uint8_t>(bgG + (p[1] - bgG) * (40 - k) / 40);
      p[2] = static_cast<std::uint8_t>(bgR + (p[2] - bgR) * (40 - k) / 40);
    }
  }
  return r;
}

namespace {

TDoc* targetDoc() { return CommandManager().GetTargetDoc(); }

bool renderQuickTable(const std::string& File, TBitmap& Preview) {
  TDocPreviewer previewer;
  // Preview is changed only by the last step, so every return of false leaves the caller's bitmap
  // as it was.
  if (!previewer.Load(File, 7)) return false;
  TServiceBitmap page;
  const std::int32_t w = Preview.GetWidth(), h = Preview.GetHeight();
  if (w <= 0) return false;
  // A hidden document paints only while it renders a preview.
  TDoc& doc = *previewer.Doc();
  doc.PushFlag(mfRenderingPreview);
  bool rendered = false;
  try {
    rendered = previewer.Render(page, true, w);
  } catch (...) {
    // The flag must come off on the throwing path as well as the normal one, to keep pushes and
    // pops paired.
    doc.PopFlag();
    throw;
  }
  doc.PopFlag();
  if (!rendered || !page.Bits || h <= 0) return false;
  // The page was drawn through the device context: its pixels are read after it finished.
  GdiFlush();
  const TColor background = static_cast<TColor>(Options.Colors.Scheme.GetColor(3));
  Preview.AssignRaster(ComposeQuickTablePreview(page.Bits, page.Width, page.Height, background, w, h));
  return true;
}

}  // namespace

// InstallToolbars sets FocusDocument only when it is still empty, so the version given here stays
// in force whichever of the two runs first.
void InstallToolbarDropDownSources() {
  TToolbarDropDownSources& s = ToolbarDropDownSources();
  // The clipboard history's entries come from the clipboard's own installer.
  s.RenderQuickTable = renderQuickTable;
  // A picture goes in like a pasted picture file: scaled to the room, one undo step.
  s.InsertPicture = [](const std::string& File) {
    TDoc* doc = targetDoc();
    if (!doc) return;
    TPasteData data;
    data.Kind = pkFile;
    data.FileName = File;
    // The operation receives the address of a local, which is valid only until this callback
    // returns.
    doc->PerformOperation(okPaste, {&data});
  };
  s.InsertFile = [](const std::string& File) {
    if (TDoc* doc = targetDoc()) InsertFile(*doc, File, 7);
  };
  s.FocusDocument = [] {
    TDoc* doc = GetActiveDoc();
    // A document whose form or window handle does not exist yet cannot take the focus, so the main
    // window gets it instead.
    if (doc && doc->Form && doc->Form->Handle) ::SetFocus(doc->Form->Handle);
    else if (TMainForm* m = GetMainForm(); m && m->Handle) ::SetFocus(m->Handle);
  };
  s.InvalidateUI = [] {
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
  };
  s.ShortenPath = [](const std::string& Path) {
    TMainForm* m = GetMainForm();
    // Without a main window the path is returned in full, so the caller still has a caption.
    return m ? m->ShortenFileName(Path) : Path;
  };
}
