// The document previewer: a quiet load into a hidden document and the
// painting of its first page.
#include "ui/shell/DocPreviewer.h"

#include <algorithm>

#include "core/graphics/ServiceBitmap.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/paint/DocPaint.h"
#include "files/LoadDriver.h"
#include "ui/shell/StatusBar.h"

TDocPreviewer::TDocPreviewer() = default;
TDocPreviewer::~TDocPreviewer() { Unload(); }

void TDocPreviewer::Unload() { Held.reset(); }

bool TDocPreviewer::Load(const std::string& FileName, std::int32_t Format, const std::string& ConcealedPassword) {
  Unload();
  auto doc = std::make_unique<TDoc>(true);
  doc->ConcealedPassword = ConcealedPassword;
  doc->NoCopyQuestion = 1;
  doc->QuietFormatMismatch = 1;
  doc->EnsureFinalMark = 1;
  TDocOpeningOptions o;
  o.FileName = FileName;
  o.Format = Format;
  // The status bar's message (a progress the load may show) comes back as it was.
  TStatusBar* bar = GetStatusBar();
  const std::uint8_t kind = bar ? bar->MessageKind : 0;
  const std::string text = bar ? bar->MessageText : std::string();
  const bool quiet = MessagesSuppressed;
  MessagesSuppressed = true;
  bool loaded = false;
  try {
    loaded = LoadDocument(*doc, o);
  } catch (...) {
    loaded = false;
  }
  MessagesSuppressed = quiet;
  if (bar && (bar->MessageKind != kind || bar->MessageText != text)) bar->SetMessage(kind == 1 ? 2 : kind, text);
  if (!loaded) return false;
  Held = std::move(doc);
  return true;
}

bool TDocPreviewer::Render(TServiceBitmap& Surface, bool TableMode, std::int32_t Width) {
  if (!Held) return false;
  TDoc& doc = *Held;
  std::int32_t zoom = 100;
  if (TableMode && Width > 0) {
    std::int32_t w = 0, h = 0;
    if (!ViewSinglePage(doc, 0, 100, w, h) || w <= 0) return false;
    zoom = std::clamp<std::int32_t>(Width * 100 / w, 10, 500);
  }
  // A hidden document paints only while it is marked as painted into a picture.
  doc.PushFlag(mfRenderingPreview);
  bool rendered = false;
  try {
    rendered = RenderPage(doc, 0, zoom, Surface);
  } catch (...) {
    doc.PopFlag();
    throw;
  }
  doc.PopFlag();
  GdiFlush();
  return rendered;
}
