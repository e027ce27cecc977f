// The style box's hidden working document: the style's name typed, formatted
// and, for a style with a list, numbered, then laid out and painted as one line.
#include "ui/shell/StylePreviewDoc.h"

#include <algorithm>
#include <climits>

#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Line.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "document/paint/LinePaint.h"
#include "operations/Insertion.h"
#include "operations/ListDefinitions.h"
#include "operations/ListNumbering.h"

// Builds a one-line document that shows a style's name in the style's own look, then measures and
// paints that line. The constructor does the work through ordinary document operations: it borrows
// the active document's styles, types the label, formats it, adds a list if the style has one, and
// lays the line out last. LineSize and Paint then only read the finished line. The borrowed style
// list must stay alive while this object is in use.
TStylePreviewDoc::TStylePreviewDoc(TDoc& Active, const TStyle& Style, const std::string& Label)
    : Working(std::make_unique<TDoc>(true)) {
  TDoc& doc = *Working;
  doc.InitNewDocument();
  doc.Zoom = doc.Zoom2 = 100;
  OwnStyles = doc.Styles;
  doc.Styles = Active.Styles;
  TCharFormat chars = UnsetCharFormat;
  TParFormat pars = UnsetParFormat;
  ResolveStyleFormat(Style, &chars, &pars, 0);
  // The label as typed text, then selected and given the style's character format.
  TMemory text;
  text.AppendString(Label);
  std::uint16_t flags = 0;
  doc.PerformOperation(okInputText, {&text, &flags});
  TFragment all;
  all.EndPos.Par = 0;
  // Stops one short of the paragraph's length to leave out its mark; an empty paragraph gives 0.
  all.EndPos.Offset = std::max(0, doc.GetPar(0)->GetLength() - 1);
  std::uint8_t charFlags = 1;
  doc.PerformOperation(okCharFormat, {nullptr, &all, &chars, &charFlags});
  // The style's list joins the working document and a paragraph operation puts the line in it.
  const TAutoList* list = pars.List != 0 && pars.List != FormatUnset ? Active.Refs.GetAs<TAutoList>(pars.List)
                                                                       : nullptr;
  if (list) {
    TParFormat listFormat = UnsetParFormat;
    RunAsOperation(doc, unFormatParagraph, [&] {
      auto* copy = new TAutoList();
      copy->AssignToDoc(*list, doc);
      copy->ListId = list->ListId;
      AddListDefinition(doc, copy);
      // The id in pars.List counts only in the active document's Refs. The working document refers
      // to the copy by an id of its own.
      listFormat.List = doc.Refs.IdOf(copy);
    });
    listFormat.ListLevel = pars.ListLevel == FormatUnset ? 0 : pars.ListLevel;
    listFormat.LeftIndent = pars.LeftIndent;
    listFormat.FirstIndent = pars.FirstIndent;
    doc.PerformOperation(okParFormat, {nullptr, &all, &listFormat});
    RenumberLists(doc);
  }
  TPar& par = *doc.GetPar(0);
  LayoutListLabel(doc, par);
  // The huge width keeps the label on one line; dividing by 4 leaves room for sums with it before
  // they overflow.
  LayoutParOfDoc(doc, par, INT_MAX / 4);
}

TStylePreviewDoc::~TStylePreviewDoc() {
  // Must run before Working is destroyed, so that the working document ends with its own style
  // list and not the borrowed one.
  Working->Styles = static_cast<TStyleList*>(OwnStyles);
}

TLine* TStylePreviewDoc::FirstLine() const {
  TPar* par = Working->GetPar(0);
  return par && par->GetLineCount() > 0 ? par->GetLine(0) : nullptr;
}

SIZE TStylePreviewDoc::LineSize() const {
  TLine* line = FirstLine();
  if (!line) return SIZE{0, 0};
  TLayoutContext& context = GetDocLayoutContext(*Working);
  // The paragraph mark adds no width.
  std::int32_t end = line->CharCount();
  if (end > 0 && line->IsLastOfParagraph() && line->CharAt(end - 1) == scParagraphMark) --end;
  std::int32_t right = Working->ZoomValue(line->GetCharX(context, end));
  // The list label is a paragraph of its own and may reach further right than the text, so the
  // wider of the two counts.
  if (line->ShowsListLabel())
    if (TPar* label = line->Par->LabelPar; label && label->GetLineCount() > 0) {
      TLine* l = label->GetLine(0);
      right = std::max(right, Working->ZoomValue(l->GetCharX(context, l->CharCount())));
    }
  return SIZE{right, PaintHeight(line, *Working)};
}

void TStylePreviewDoc::Paint(HDC DC, std::int32_t X, std::int32_t Y) const {
  TLine* line = FirstLine();
  if (!line) return;
  TLayoutContext& context = GetDocLayoutContext(*Working);
  TPaintPass pass;
  pass.DC = DC;
  TLineBox box;
  box.PixelWidth = LineSize().cx;
  // The flag is set only around the painting; the push and the pop must stay paired.
  Working->PushFlag(mfRenderingPreview);
  PaintLine(*line, context, pass, box, X, Y);
  Working->PopFlag();
}
