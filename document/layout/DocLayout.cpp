/*
 * Keeps the layout state of a document and lays out its paragraphs and list labels through one
 * reused layout context. A paragraph enters at LayoutParOfDoc, which first restores a missing
 * label, then has GetDocLayoutContext refresh the context from the document's zoom, resolution and
 * view, and passes both to LayoutDocPar, which builds the tabs and breaks the lines. Labels take
 * the same path, as paragraphs of their own. Since label and owner share the context and the tab
 * manager's working table, the label must be finished before the owner's layout begins.
 */
#include "document/layout/DocLayout.h"

#include <algorithm>
#include <climits>

#include "document/layout/Box.h"
#include "document/layout/Line.h"
#include "document/layout/LineEndHyphenation.h"
#include "document/layout/Scaling.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Tabs.h"

namespace {
std::int32_t rulerMarkSize = 9;
}  // namespace

std::int32_t RulerMarkSize() { return rulerMarkSize; }
void SetRulerMarkSize(std::int32_t Size) { rulerMarkSize = Size; }

// Creates the state on first use. Code that only wants to look tests LayoutState itself, as
// ForgetCurrentTable does.
TDocLayout& GetDocLayout(TDoc& Doc) {
  if (!Doc.LayoutState) Doc.LayoutState = std::make_unique<TDocLayout>();
  return *Doc.LayoutState;
}

void SetLayoutMeasurer(TDoc& Doc, TLayoutMeasurer* Measurer) {
  TDocLayout& s = GetDocLayout(Doc);
  s.Measurer = Measurer;
  // The selected font came from the previous measurer and must not be used with the new one. A
  // null Measurer makes GetDocLayoutContext fall back to the document's own.
  s.Context.Font = nullptr;
}

void ForgetCurrentTable(TDoc& Doc, const TBox* Box) {
  if (Doc.LayoutState && Doc.LayoutState->CurrentTable == Box) Doc.LayoutState->CurrentTable = nullptr;
}

void PrepareLayoutContext(TLayoutContext& Context, TDoc& Doc) {
  Context.Zoom.Vertical = Doc.Zoom > 0 ? Doc.Zoom : 100;
  // A missing horizontal zoom follows the vertical one: Zoom 150 with Zoom2 0 gives 150 for both.
  Context.Zoom.Horizontal = Doc.Zoom2 > 0 ? Doc.Zoom2 : Context.Zoom.Vertical;
  Context.LayoutPpi = Doc.LayoutPpi > 0 ? Doc.LayoutPpi : 96;
  Context.ZoomedPpiY = Doc.ZoomedPpiY > 0 ? Doc.ZoomedPpiY : 96;
  Context.ViewMode = Doc.ViewMode;
  Context.FormatTable = &Doc.LineFormatTable;
  Context.Doc = &Doc;
  // The callbacks are installed once and capture this document, so a context must not be reused
  // for another document or outlive this one.
  if (!Context.ObjectSize) {
    TDoc* doc = &Doc;
    Context.ObjectSize = [doc](std::int32_t Id, std::int32_t& W, std::int32_t& H, std::int32_t& SX,
                               std::int32_t& SY) {
      const auto* object = doc->Refs.GetAs<TDocObject>(Id);
      // An unknown object leaves the caller's sizes and scales unchanged.
      if (!object || !object->Params) return;
      W = object->Params->Width;
      H = object->Params->Height;
      object->GetScale(SX, SY);
    };
  }
  if (!Context.HyphenateWord) {
    TDoc* doc = &Doc;
    Context.HyphenateWord = [doc](const TLine& Line, std::int32_t WordFrom, std::vector<std::int32_t>& Points) {
      HyphenateLineEndWord(*doc, Line, WordFrom, Points);
    };
  }
}

std::int32_t LayoutDocPar(TLayoutContext& Context, TDoc& Doc, TPar& Par, std::int32_t Width,
                          std::int32_t FromLine) {
  TTabManager* tabs = GetTabManager();
  tabs->BuildParagraphTabs(Par, Doc.DefaultTabWidth);
  // Points into the tab manager's shared table, so the tabs must be built for this paragraph right
  // before its lines are laid out.
  Context.WorkingTabs = &tabs->Working;
  Context.OwnTabs = tabs->GetTable(Par.ParFormat().TabTable);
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

namespace {

// The label ends with a tab when its level is followed by one.
bool labelEndsWithTab(const TPar& Label) {
  // Starts behind the last record and steps back once; empty content has no previous record and
  // gives false.
  TContentCursor k(Label.Content, Label.Content.Size);
  return k.Prev() && k.AtRecord() && k.Code() == ccSpecialChar && (k.Value() & 0xFF) == scTab;
}

}  // namespace

void SetLabelContent(TPar& Label, const TMemory& Content) {
  Label.Content.Assign(Content);
  Label.RebuildCharText();
  // These flags described the old content and must not survive its replacement.
  Label.Flags &= static_cast<std::uint16_t>(~(ParNormalized | ParWideCurrent | ParWordsCurrent));
}

// Returns 0 when there is no label or it is empty, 3 when a shifted label ending in a tab was laid
// out again, and otherwise 1.
std::int32_t LayoutListLabel(TDoc& Doc, TPar& Owner) {
  TPar* l = Owner.LabelPar;
  if (!l) return 0;
  TPar& label = *l;
  label.Index = Owner.Index;
  TParListState& state = label.EditListState();
  state.LabelOwner = &Owner;
  state.LabelShift = 0;
  if (label.Content.Size == 0) {
    label.ReleaseLines();
    return 0;
  }
  label.EditParFormat().LeftIndent = Owner.ParFormat().LeftIndent;
  label.EditParFormat().FirstIndent = Owner.ParFormat().FirstIndent;
  label.EditParFormat().TabTable = Owner.ParFormat().TabTable;
  LayoutParOfDoc(Doc, label, INT_MAX);
  const std::int32_t alignment = state.LabelAlignment;
  if (label.GetLineCount() == 0 || (alignment != 1 && alignment != 2)) return 1;
  TLine* line = label.GetLine(0);
  if (line->CharCount() == 0) return 1;
  const bool tab = labelEndsWithTab(label);
  const std::int32_t last = tab ? line->CharCount() - 1 : line->CharCount();
  // The text's width without its final tab. A width of 40 shifts the label left by 20 for
  // alignment 1 and by 40 for alignment 2.
  std::int32_t shift = line->Positions()[static_cast<std::size_t>(last)] - line->Positions()[0];
  if (alignment == 1) shift /= 2;
  state.LabelShift = shift;
  if (!tab) {
    for (std::int32_t i = 0; i <= line->CharCount(); ++i) line->Positions()[static_cast<std::size_t>(i)] -= shift;
    return 1;
  }
  // The tab's width where the shifted text ends: the label laid out with the tab alone.
  TMemory content, tabOnly;
  content.Assign(label.Content);
  AppendContentRecord(tabOnly, ccSpecialChar, scTab);
  SetLabelContent(label, tabOnly);
  const std::int32_t firstIndent = label.ParFormat().FirstIndent;
  // Starts the lone tab where the shifted text will end. For alignment 1 that is half the text
  // width after the indent; for alignment 2 the text ends exactly at the indent, so nothing
  // changes.
  if (alignment == 1) label.EditParFormat().FirstIndent = firstIndent + UnscaleLayout8(Doc.LayoutPixelsToTwips(shift));
  LayoutParOfDoc(Doc, label, INT_MAX);
  std::int32_t tabWidth = 0;
  if (label.GetLineCount() > 0) {
    const TLine* t = label.GetLine(0);
    if (t->CharCount() > 0) tabWidth = t->Positions()[1] - t->Positions()[0];
  }
  label.EditParFormat().FirstIndent = firstIndent;
  SetLabelContent(label, content);
  LayoutParOfDoc(Doc, label, INT_MAX);
  if (label.GetLineCount() == 0) return 3;
  // The label was laid out again, so the line is fetched anew and the shift applied to its fresh
  // positions.
  line = label.GetLine(0);
  const auto n = static_cast<std::size_t>(line->CharCount());
  if (n == 0) return 3;
  for (std::size_t i = 0; i < n; ++i) line->Positions()[i] -= shift;
  // Entry n - 1 is where the tab starts. If the text ends at 40, the shift is 40 and the tab
  // measures 15, the tab runs from 0 to 15.
  line->Positions()[n] = line->Positions()[n - 1] + tabWidth;
  return 3;
}

// LayoutListLabel calls back into this function for the label itself; the ParIsLabel test keeps
// that from recursing further.
std::int32_t LayoutParOfDoc(TDoc& Doc, TPar& Par, std::int32_t Width, std::int32_t FromLine) {
  // A label whose lines were dropped with its paragraph's (a new zoom, view or
  // font) is measured again before the paragraph's first line needs its width.
  if (Par.LabelPar && !(Par.Flags & ParIsLabel) && Par.LabelPar->Content.Size > 0 &&
      Par.LabelPar->GetLineCount() == 0)
    LayoutListLabel(Doc, Par);
  TLayoutContext& context = GetDocLayoutContext(Doc);
  const std::int32_t n = LayoutDocPar(context, Doc, Par, Width, FromLine);
  Par.Flags |= ParLaidOut;
  return n;
}

std::int32_t LayoutWidthOfPar(TDoc& Doc, const TPar& Par, std::int32_t TextWidthTwips) {
  std::int32_t right = Par.ParFormat().RightIndent;
  // A negative right indent widens the lines only in print layout: 9000 twips with -500 give 9500
  // there and 9000 in other views.
  if (right == FormatUnset || (right < 0 && Doc.ViewMode != vmPrintLayout)) right = 0;
  // Computed in 64 bits because subtracting a negative indent could overflow. The upper limit also
  // leaves headroom for the scaling that follows.
  std::int64_t w = static_cast<std::int64_t>(TextWidthTwips) - right;
  if (w < 0) w = 0;
  if (w > 0x7FFFFFF) w = 0x7FFFFFF;
  return Doc.TwipsToLayoutPixels(ScaleLayoutY(static_cast<std::int32_t>(w)));
}
