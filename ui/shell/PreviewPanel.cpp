// The file dialogs' preview (see PreviewPanel.h).
#include "ui/shell/PreviewPanel.h"
#include "ui/shell/DocDispatcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/ui/Scaling.h"
#include "core/utils/DateTime.h"
#include "core/utils/Utils.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Section.h"
#include "files/DocFormats.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/shell/DocPreviewer.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/PreviewWindows.h"

namespace {

// The width of the vertical scroll bar the panel keeps room for.
constexpr std::int32_t ScrollBarWidth = 16;
// The readable preview's one tall page.
constexpr std::int32_t ReadablePageHeight = 31680;

bool isRegularFile(const std::string& Name) {
  struct stat st{};
  return stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A failed stat gives 0, the same answer as for an empty file.
std::int64_t fileSize(const std::string& Name) {
  struct stat st{};
  return stat(Name.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

// Falls back to white when no palette is active, so the callers need no check of their own.
std::int32_t paletteColor(int Index) {
  const TColorPalette* p = GetColorManager()->ActivePalette;
  return p ? p->Entries[Index].Color : 0xFFFFFF;
}

// Copies a surface of 0x00RRGGBB pixels into cairo's opaque ARGB32.
void copyToCairo(const TServiceBitmap& From, cairo_surface_t* To) {
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or it
  // may go on using stale contents.
  cairo_surface_flush(To);
  unsigned char* data = cairo_image_surface_get_data(To);
  const int stride = cairo_image_surface_get_stride(To);
  // Only the part common to both surfaces is copied, so neither buffer is overrun when their sizes
  // differ.
  const int w = std::min(From.Width, cairo_image_surface_get_width(To));
  const int h = std::min(From.Height, cairo_image_surface_get_height(To));
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // The source steps by Width pixels a row, while cairo's stride is in bytes and may include
    // padding; the two offsets can't be exchanged.
    const std::uint32_t* src = From.Bits + static_cast<std::ptrdiff_t>(y) * From.Width;
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | (src[x] & 0xFFFFFFu);
  }
  cairo_surface_mark_dirty(To);
}

// Color has red in the lowest byte, as GetSysColor returns it, unlike the 0x00RRGGBB pixels of
// copyToCairo. So 0x800000 is a dark blue: blue 128/255, red and green 0.
void setColor(cairo_t* Cr, std::int32_t Color) {
  cairo_set_source_rgb(Cr, (Color & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, ((Color >> 16) & 0xFF) / 255.0);
}

// "(None)" centred on the button face.
void paintNone(cairo_t* Cr, int Width, int Height) {
  setColor(Cr, static_cast<std::int32_t>(GetSysColor(COLOR_BTNFACE)));
  cairo_paint(Cr);
  cairo_select_font_face(Cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(Cr, ScaleUI(12));
  cairo_text_extents_t e{};
  cairo_text_extents(Cr, "(None)", &e);
  setColor(Cr, static_cast<std::int32_t>(GetSysColor(COLOR_BTNTEXT)));
  // The bearings are the offset from the pen position to the ink, so subtracting them centres the
  // visible letters rather than the text origin.
  cairo_move_to(Cr, (Width - e.width) / 2 - e.x_bearing, (Height - e.height) / 2 - e.y_bearing);
  cairo_show_text(Cr, "(None)");
}

// The short date and the time, as the desktop's locale writes them.
std::string dateText(double When) {
  const SYSTEMTIME t = DateTimeToSystemTime(When);
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and
  // months from 1.
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth - 1;
  tm.tm_mday = t.wDay;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  char text[128] = {};
  // strftime returns 0 when the text doesn't fit the buffer and leaves it undefined, so that case
  // gives an empty string.
  return std::strftime(text, sizeof text, "%x %X", &tm) ? std::string(text) : std::string();
}

}  // namespace

// Shrinks in proportion by the larger of the two ratios and never enlarges. An 800x600 picture in
// a 400x200 area has ratios 2 and 3, so 3 is used and it becomes 267x200. A zero or negative area
// side is left out of the ratio, and neither side of a shrunk picture falls below 2 pixels.
TFittedSize FitPictureToArea(std::int32_t Width, std::int32_t Height, std::int32_t AreaWidth, std::int32_t AreaHeight) {
  TFittedSize s{Width, Height, false};
  if (Width <= AreaWidth && Height <= AreaHeight) return s;
  double f = 1;
  if (AreaHeight > 0 && Height > AreaHeight) f = static_cast<double>(Height) / AreaHeight;
  if (AreaWidth > 0 && Width > AreaWidth) f = std::max(f, static_cast<double>(Width) / AreaWidth);
  s.Width = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::lround(Width / f)));
  s.Height = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::lround(Height / f)));
  s.Scaled = true;
  return s;
}

// The first six lines are present even when their values are empty; Paint writes "(None)" for
// those. The modification lines appear only for a date that is set and differs from the creation
// date, and the modifier's name only along with that date.
std::vector<std::pair<std::string, std::string>> PropertyLines(const TDocProps& P) {
  std::vector<std::pair<std::string, std::string>> lines = {
      {"Title:", WideToUtf8(P.Title)},       {"Subject:", WideToUtf8(P.Subject)},
      {"Author:", WideToUtf8(P.Author)},     {"Keywords:", WideToUtf8(P.Keywords)},
      {"Comment:", WideToUtf8(P.Comments)},  {"Created on:", P.Created != 0 ? dateText(P.Created) : ""}};
  if (P.LastModified != 0 && P.LastModified != P.Created) {
    lines.emplace_back("Last modified on:", dateText(P.LastModified));
    if (!P.LastModifiedBy.empty()) lines.emplace_back("Last modified by:", WideToUtf8(P.LastModifiedBy));
  }
  return lines;
}

TFilePreviewPanel::TFilePreviewPanel() = default;
TFilePreviewPanel::~TFilePreviewPanel() = default;

// A panel with its own ModeSetting uses that, the others share the stored option. A value beyond
// the last mode is read as pmProperties.
std::uint8_t TFilePreviewPanel::Mode() const {
  const std::uint8_t m = ModeSetting ? *ModeSetting : Options.Internal.OpenDlgPreview;
  return std::min<std::uint8_t>(m, pmProperties);
}

void TFilePreviewPanel::SetMode(std::uint8_t NewMode) {
  if (NewMode > pmProperties || NewMode == Mode()) return;
  // Clearing Valid defeats ShowFile's shortcut for an unchanged file, which would otherwise keep a
  // document laid out for the old mode.
  Valid = 0;  // read again in the new mode
  (ModeSetting ? *ModeSetting : Options.Internal.OpenDlgPreview) = NewMode;
}

TDoc* TFilePreviewPanel::PreviewDoc() const { return Loaded ? Loaded->Doc() : nullptr; }

TDoc* TFilePreviewPanel::FullDoc() const { return Full ? Full->Doc() : nullptr; }

// Makes the full document on the first request and keeps it until ShowFile takes another file. It
// needs a valid document preview in a mode other than the properties; otherwise, or when loading
// fails, it returns null.
TDoc* TFilePreviewPanel::LoadFullPreview() {
  if (!Valid || PictureMode || Mode() == pmProperties || !Loaded || !Loaded->Doc()) return nullptr;
  if (!Full) {
    // The file is read again whole; an encrypted one takes the password its preview took.
    auto full = std::make_unique<TDocPreviewer>();
    if (!full->Load(LastFile, DocFormat, Loaded->Doc()->ConcealedPassword) || !full->Doc()) return nullptr;
    TDoc& doc = *full->Doc();
    doc.SetFlag(mfHidden, false);
    doc.SetFlag(mfRenderingPreview, true);
    doc.ViewMode = vmPrintLayout;
    doc.ZoomMode = zmFixed;
    doc.PushFlag(mfNoRepaintAfterZoom);
    doc.SetZoom(100);
    doc.PopFlag();
    // Full takes the document only once it is completely set up, so after a failed load it stays
    // empty and the next request tries again.
    Full = std::move(full);
  }
  return Full->Doc();
}

void TFilePreviewPanel::ShowFullPreview() {
  if (!Valid) return;
  if (PictureMode) {
    if (Picture && Picture->Graphic()) ShowImagePreview(*Picture->Graphic(), LastFile);
    return;
  }
  if (TDoc* doc = LoadFullPreview()) ShowDocPreview(*doc);
}

// Brings the panel's state in line with the chosen file; Paint later draws from it. Valid is
// cleared before a file is read and set only on success, so every early return after that point
// makes Paint show "(None)". A call made while another is running is ignored through Busy, which
// TDone resets on each way out, exceptions included.
void TFilePreviewPanel::ShowFile(const std::string& FileName, std::int32_t Width, std::int32_t Height) {
  if (Busy) return;
  Busy = 1;
  struct TDone {
    std::uint8_t& B;
    ~TDone() { B = 0; }
  } done{Busy};
  // Has to be compared before the new size overwrites the old one. A document is laid out for the
  // area and must be read again when it changes; a picture is fitted anew by each Paint.
  const bool sameArea = Width == AreaWidth && Height == AreaHeight;
  AreaWidth = Width;
  AreaHeight = Height;
  const std::uint8_t mode = Mode();
  if (!PictureMode && mode == pmNone) {
    LastFile = FileName;
    return;
  }
  if (FileName.empty()) {
    Valid = 0;
    LastFile.clear();
    return;
  }
  // The same file, still there, shown in the same area is not read again.
  if (FileName == LastFile && Valid && isRegularFile(FileName) && (sameArea || PictureMode)) return;
  Caption.clear();
  Valid = 0;
  Loaded.reset();
  Full.reset();
  Picture.reset();
  LastFile = FileName;
  // A typed file mask is not a file to preview, so any name with * or ? is turned away, even if a
  // file of that name exists.
  const bool wildcard = FileName.find_first_of("*?") != std::string::npos;
  if (wildcard || !isRegularFile(FileName)) return;
  ++Loads;
  if (PictureMode) {
    auto picture = std::make_unique<TPicture>();
    try {
      picture->LoadFromFile(FileName);
    } catch (...) {
      return;
    }
    if (picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return;
    // A 640x480 picture gives " (640x480), " followed by the file's size; the leading blank lets
    // the text follow other words.
    Caption = " (" + std::to_string(picture->GetWidth()) + "x" + std::to_string(picture->GetHeight()) + "), " +
              FormatByteSize(fileSize(FileName));
    Picture = std::move(picture);
    Valid = 1;
    return;
  }
  loadDocument(FileName, Width, Height);
}

void TFilePreviewPanel::loadDocument(const std::string& FileName, std::int32_t Width, std::int32_t Height) {
  // The open dialog's filter entries count from 1 and the formats from 0, so entry 1 means format
  // 0. An index outside 1 to DocFormatCount leaves the format to detection. The save dialog has
  // its own mapping.
  DocFormat = SaveDialog ? FormatOfSaveFilterIndex(FilterIndex)
                         : (FilterIndex >= 1 && FilterIndex <= DocFormatCount ? FilterIndex - 1 : dfDetect);
  auto loaded = std::make_unique<TDocPreviewer>();
  if (!loaded->Load(FileName, DocFormat) || !loaded->Doc()) return;
  TDoc& doc = *loaded->Doc();
  // Opening this file right after the dialog takes the password it was previewed with.
  if (TDocDispatcher* d = GetDocDispatcher()) d->RememberPreviewedFile(FileName, doc.ConcealedPassword);
  // Drawn straight into the panel's pixels, without selection or marks.
  doc.SetFlag(mfHidden, false);
  doc.SetFlag(mfRenderingPreview, true);
  const std::uint8_t mode = Mode();
  // The properties mode needs no page layout, as Paint reads only the document's Props there.
  if (mode == pmReadable) prepareReadable(doc, Width, Height);
  else if (mode == pmPageLayout) preparePageLayout(doc, Width, Height);
  // The panel takes the document over only after it has been laid out, and starts it at the top.
  Loaded = std::move(loaded);
  ScrollPosition = 0;
  Valid = 1;
}

std::int32_t TFilePreviewPanel::ScrollExtent() const {
  const TDoc* doc = PictureMode || !Valid ? nullptr : PreviewDoc();
  // The properties are a few lines; the other modes scroll their pages.
  return doc && (Mode() == pmReadable || Mode() == pmPageLayout) ? doc->Extent.Y : 0;
}

void TFilePreviewPanel::ScrollTo(std::int32_t Position) {
  // With an extent of 2000 and an area 500 high the position stays within 0 to 1500. The inner max
  // keeps the upper limit from going negative when the pages are shorter than the area, since
  // std::clamp needs ordered limits.
  ScrollPosition = std::clamp(Position, 0, std::max(0, ScrollExtent() - AreaHeight));
}

void TFilePreviewPanel::prepareReadable(TDoc& Doc, std::int32_t Width, std::int32_t Height) {
  // One tall page as wide as the panel's text, no margins.
  const std::int32_t textWidth = std::max(20, Width - ScrollBarWidth - 20);
  const std::int32_t widthTwips = Doc.Pixels96ToTwips(textWidth);
  for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) {
    TPageParams& p = Doc.Sections->Get<TSection>(i)->PageParams;
    // Resets the section's page parameters first, so the sizes and margins must be assigned after
    // it.
    InitPageParams(p);
    p.PageWidth = widthTwips;
    p.PageHeight = ReadablePageHeight;
    p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 0;
  }
  // Pictures wider than the text are shrunk to its width, in proportion.
  for (std::int32_t i = 0; i < Doc.Objects->Count; ++i) {
    auto* o = Doc.Objects->Get<TDocObject>(i);
    if (!o || !o->Params || o->Params->ZoomToFitPage) continue;
    std::int32_t sx = 100, sy = 100;
    o->GetScale(sx, sy);
    const std::int64_t natural = std::max(1, o->Params->Width);
    // The scale in percent at which the picture just fills the text width, multiplied in 64 bits
    // to avoid overflow. A width of 6000 in a text 3000 wide gives 50.
    const auto fit = static_cast<std::int32_t>(static_cast<std::int64_t>(widthTwips) * 100 / natural);
    if (fit >= sx) continue;
    o->Params->ScaleX = std::max(1, fit);
    // Keeps the ratio of the two scales: 200 by 100 with a fit of 50 becomes 50 by 25.
    o->Params->ScaleY = std::max(1, static_cast<std::int32_t>(static_cast<std::int64_t>(sy) * fit / std::max(1, sx)));
  }
  Doc.ViewMode = vmDraft;
  Doc.ZoomMode = zmFixed;
  SetDocView(Doc, nullptr, Width - ScrollBarWidth, Height);
  GetDocLayout(Doc).TextAreaX = GetDocLayout(Doc).TextAreaY = 0;
  Doc.PushFlag(mfNoRepaintAfterZoom);
  Doc.SetZoom(100);
  Doc.PopFlag();
  InvalidateDraftMetrics(Doc);
  // The pages are reset and arranged last, after the page size, view mode and zoom they are built
  // with have been set.
  ResetPages(Doc);
  ArrangePages(Doc);
  Doc.ViewOrigin = {ScaleUI(16), 0};
}

void TFilePreviewPanel::preparePageLayout(TDoc& Doc, std::int32_t Width, std::int32_t Height) {
  Doc.ViewMode = vmPrintLayout;
  SetDocView(Doc, nullptr, Width - ScrollBarWidth, Height);
  GetDocLayout(Doc).TextAreaX = GetDocLayout(Doc).TextAreaY = 0;
  Doc.ZoomMode = zmWholePage;
  Doc.PushFlag(mfNoRepaintAfterZoom);
  // The view's size and the whole-page zoom mode are set above, before CalcAutoZoom is asked for
  // the zoom.
  Doc.SetZoom(Doc.CalcAutoZoom());
  Doc.PopFlag();
  ResetPages(Doc);
  ArrangePages(Doc);
  Doc.ViewOrigin = {0, 0};
}

// Returns false, with Pixels untouched, only when the preview is switched off; in every other case
// the whole surface is painted, if only with "(None)".
bool TFilePreviewPanel::Paint(cairo_surface_t* Pixels) {
  const int w = cairo_image_surface_get_width(Pixels), h = cairo_image_surface_get_height(Pixels);
  const std::uint8_t mode = Mode();
  if (!PictureMode && mode == pmNone) return false;
  cairo_t* cr = cairo_create(Pixels);
  struct TCr {
    cairo_t* C;
    ~TCr() { cairo_destroy(C); }
  } guard{cr};
  if (!Valid) {
    paintNone(cr, w, h);
    return true;
  }
  if (PictureMode && Picture && Picture->Graphic()) {
    TServiceBitmap bitmap;
    bitmap.Width = w;
    bitmap.Height = h;
    bitmap.AllocateBits();
    bitmap.FillRect(RECT{0, 0, w, h}, static_cast<std::int32_t>(GetSysColor(COLOR_BTNFACE)));
    const TFittedSize s = FitPictureToArea(Picture->GetWidth(), Picture->GetHeight(), w, h);
    const std::int32_t x = (w - s.Width) / 2, y = (h - s.Height) / 2;
    TCanvas canvas;
    canvas.SetHandle(bitmap.DC);
    Picture->Graphic()->Draw(&canvas, RECT{x, y, x + s.Width, y + s.Height});
    // The canvas merely borrows the bitmap's DC, so it lets go of it before either is destroyed.
    canvas.SetHandle(nullptr);
    // GDI may batch its drawing; the flush completes it before copyToCairo reads the bitmap's
    // memory directly.
    GdiFlush();
    copyToCairo(bitmap, Pixels);
    return true;
  }
  TDoc* doc = PreviewDoc();
  if (!doc) {
    paintNone(cr, w, h);
    return true;
  }
  if (mode == pmProperties) {
    // The properties as labelled lines.
    setColor(cr, paletteColor(scPageBackground));
    cairo_paint(cr);
    const auto lines = PropertyLines(doc->Props);
    const double size = ScaleUI(12), indent = ScaleUI(96), margin = ScaleUI(7);
    // Cairo places text by its baseline, so the first line starts one font size below the margin.
    double y = margin + size;
    cairo_set_font_size(cr, size);
    for (const auto& [label, value] : lines) {
      cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      setColor(cr, 0x800000);
      cairo_move_to(cr, margin, y);
      cairo_show_text(cr, label.c_str());
      if (value.empty()) {
        // Only the colour changes for an empty value, so its "(None)" keeps the label's bold face.
        setColor(cr, 0xC0C0C0);
      } else {
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        setColor(cr, 0);
      }
      cairo_move_to(cr, margin + indent, y);
      cairo_show_text(cr, value.empty() ? "(None)" : value.c_str());
      y += size * 2.2;
    }
    return true;
  }
  TServiceBitmap bitmap;
  bitmap.Width = w;
  bitmap.Height = h;
  bitmap.AllocateBits();
  bitmap.FillRect(RECT{0, 0, w, h}, paletteColor(mode == pmPageLayout ? scInterpageSpace : scPageBackground));
  // Clamps the stored position again, as the extent or the area may have changed since it was set,
  // and the document is then drawn from the result.
  ScrollTo(ScrollPosition);
  doc->ViewOrigin.Y = ScrollPosition;
  PaintDocument(*doc, bitmap.DC, nullptr);
  GdiFlush();
  copyToCairo(bitmap, Pixels);
  return true;
}
