#include "document/layout/DocLayout.h"

#include <algorithm>

#include "document/layout/Box.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Tabs.h"

namespace {
std::int32_t rulerMarkSize = 9;
}  // namespace

std::int32_t RulerMarkSize() { return rulerMarkSize; }
void SetRulerMarkSize(std::int32_t Size) { rulerMarkSize = Size; }

TDocLayout& GetDocLayout(TDoc& Doc) {
  if (!Doc.LayoutState) Doc.LayoutState = std::make_unique<TDocLayout>();
  return *Doc.LayoutState;
}

void SetLayoutMeasurer(TDoc& Doc, TLayoutMeasurer* Measurer) {
  TDocLayout& s = GetDocLayout(Doc);
  s.Measurer = Measurer;
  s.Context.Font = nullptr;
}

void ForgetCurrentTable(TDoc& Doc, const TBox* Box) {
  if (Doc.LayoutState && Doc.LayoutState->CurrentTable == Box) Doc.LayoutState->CurrentTable = nullptr;
}

void PrepareLayoutContext(TLayoutContext& Context, TDoc& Doc) {
  Context.Zoom.Vertical = Doc.Zoom > 0 ? Doc.Zoom : 100;
  Context.Zoom.Horizontal = Doc.Zoom2 > 0 ? Doc.Zoom2 : Context.Zoom.Vertical;
  Context.LayoutPpi = Doc.LayoutPpi > 0 ? Doc.LayoutPpi : 96;
  Context.ZoomedPpiY = Doc.ZoomedPpiY > 0 ? Doc.ZoomedPpiY : 96;
  Context.ViewMode = Doc.ViewMode;
  Context.FormatTable = &Doc.LineFormatTable;
  Context.Doc = &Doc;
  if (!Context.ObjectSize) {
    TDoc* doc = &Doc;
    Context.ObjectSize = [doc](std::int32_t Id, std::int32_t& W, std::int32_t& H, std::int32_t& SX,
                               std::int32_t& SY) {
      const auto* object = doc->Refs.GetAs<TDocObject>(Id);
      if (!object || !object->Params) return;
      W = object->Params->Width;
      H = object->Params->Height;
      object->GetScale(SX, SY);
    };
  }
}

std::int32_t LayoutDocPar(TLayoutContext& Context, TDoc& Doc, TPar& Par, std::int32_t Width,
                          std::int32_t FromLine) {
  TTabManager* tabs = GetTabManager();
  tabs->BuildParagraphTabs(Par, Doc.DefaultTabWidth);
  Context.WorkingTabs = &tabs->Working;
  Context.OwnTabs = tabs->GetTable(Par.ParFormat.TabTable);
  if (Doc.LayoutState) ++Doc.LayoutState->ParagraphsLaidOut;
  return LayoutParLines(Context, Par, Width, FromLine);
}

void SetDocView(TDoc& Doc, HWND Window, std::int32_t Width, std::int32_t Height) {
  TDocLayout& s = GetDocLayout(Doc);
  s.Window = Window;
  s.ClientWidth = std::max(0, Width);
  s.ClientHeight = std::max(0, Height);
  Doc.SetFlag(mfNoView, false);
  if (Window) Doc.SetFlag(mfHasWindow, true);
}

TLayoutContext& GetDocLayoutContext(TDoc& Doc) {
  TDocLayout& s = GetDocLayout(Doc);
  if (!s.Measurer) {
    if (!s.OwnMeasurer) s.OwnMeasurer = std::make_unique<TFontLayoutMeasurer>();
    s.Measurer = s.OwnMeasurer.get();
  }
  s.Context.Measurer = s.Measurer;
  PrepareLayoutContext(s.Context, Doc);
  return s.Context;
}

std::int32_t LayoutParOfDoc(TDoc& Doc, TPar& Par, std::int32_t Width, std::int32_t FromLine) {
  TLayoutContext& context = GetDocLayoutContext(Doc);
  const std::int32_t n = LayoutDocPar(context, Doc, Par, Width, FromLine);
  Par.Flags |= ParLaidOut;
  return n;
}

std::int32_t LayoutWidthOfPar(TDoc& Doc, const TPar& Par, std::int32_t TextWidthTwips) {
  std::int32_t right = Par.ParFormat.RightIndent;
  if (right == FormatUnset || (right < 0 && Doc.ViewMode != vmPrintLayout)) right = 0;
  std::int64_t w = static_cast<std::int64_t>(TextWidthTwips) - right;
  if (w < 0) w = 0;
  if (w > 0x7FFFFFF) w = 0x7FFFFFF;
  return Doc.TwipsToLayoutPixels(ScaleLayoutY(static_cast<std::int32_t>(w)));
}
