// The insert page numbers dialog.
#include "ui/dialogs/pagenumbers/PageNumFrm.h"

#include "document/model/Doc.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

constexpr TCommandId cmPageNumberingFormat = 15700;

// The numbering of the caret's section, to see whether a command changed it.
std::pair<std::int32_t, std::int32_t> caretNumbering(TDoc& Doc) {
  // The section bounds are refreshed before the lookup, so the caret's paragraph is matched
  // against the sections as they are now.
  Doc.UpdateSectionBounds();
  const TSection* s = Doc.GetSectionOfPar(Doc.Caret.Par);
  // Without a section both readings of a before-and-after comparison are {0, 0}, which counts as
  // no change.
  return s ? std::pair{static_cast<std::int32_t>(s->PageNumberFormat), s->PageNumberStart} : std::pair{0, 0};
}

}  // namespace

const TClassInfo& TPageNumForm::StaticClass() {
  static const TClassInfo info{"TPageNumForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TPageNumForm::TPageNumForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("FormatBtnClick", TNotifyEvent([this](TObject* s) { FormatBtnClick(s); }));
}

void TPageNumForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  PosCmbBx = FindComponentAs<TComboBox>("PosCmbBx");
  AlignCmbBx = FindComponentAs<TComboBox>("AlignCmbBx");
  FirstPageChkBx = FindComponentAs<TCheckBox>("FirstPageChkBx");
  PreviewImg = FindComponentAs<TPaintBox>("PreviewImg");
  // The paint handler is attached directly here, while the other two handlers are registered by
  // name in the constructor.
  PreviewImg->OnPaint = [this](TObject* s) { PaintPreview(s); };
}

// Only the address of ADoc is kept, so the document must outlive the form's modal run.
void TPageNumForm::Setup(TDoc& ADoc, const TPageNumberOptions& Options) {
  Doc = &ADoc;
  PosCmbBx->SetItemIndex(Options.Position == 0 ? 0 : 1);
  // The alignment value doubles as the index in the combo box. One outside pnaLeft to pnaOutside
  // has no entry and is shown as right.
  AlignCmbBx->SetItemIndex(Options.Alignment >= pnaLeft && Options.Alignment <= pnaOutside ? Options.Alignment
                                                                                          : pnaRight);
  FirstPageChkBx->WriteChecked(Options.ShowOnFirstPage);
}

TPageNumberOptions TPageNumForm::Choice() const {
  TPageNumberOptions o;
  o.Position = PosCmbBx->GetItemIndex() == 0 ? 0 : 1;
  // A combo box without a selection gives -1, which max turns into 0, the first alignment.
  o.Alignment = std::max(0, AlignCmbBx->GetItemIndex());
  o.ShowOnFirstPage = FirstPageChkBx->ReadChecked();
  return o;
}

TPageParams TPageNumForm::PreviewPage() const {
  // The defaults come first, so the thumbnail still has a page to draw when Setup has not supplied
  // a document.
  TPageParams page{};
  InitPageParams(page);
  if (Doc) Doc->GetCaretPageParams(page);
  const std::int32_t align = Choice().Alignment;
  // Inside and outside only mean something on facing pages.
  page.MirrorMargins = align == pnaInside || align == pnaOutside ? 1 : 0;
  return page;
}

// Nothing is stored here: the repaint reads the controls afresh through Choice.
void TPageNumForm::ControlChange(TObject*) { PreviewImg->Invalidate(); }

void TPageNumForm::FormatBtnClick(TObject*) {
  if (!Doc) return;
  // The numbering is read before and after the command, because the form gets no other word of
  // whether the user changed it.
  const auto before = caretNumbering(*Doc);
  CommandManager().Execute(cmPageNumberingFormat);
  // The change is made: Cancel can no longer take it back.
  if (caretNumbering(*Doc) != before)
    if (TDlgButton* cancel = Buttons ? Buttons->ButtonsByKind[dbCancel] : nullptr) cancel->SetText("Close");
}

void TPageNumForm::PaintPreview(TObject*) {
  TCanvas& canvas = *PreviewImg->Canvas;
  const RECT r{0, 0, PreviewImg->Width, PreviewImg->Height};
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(clBtnFace);
  // The whole box is cleared first, so nothing of the previous thumbnail stays visible around the
  // new one.
  canvas.FillRect(r);
  const TPageParams page = PreviewPage();
  const TPageNumberOptions choice = Choice();
  // The preview area starts 10 pixels above the paint box: a box 100 pixels high gives an area
  // from -10 to 100, 110 pixels in all.
  PaintPagePreview(canvas, RECT{r.left, r.top - 10, r.right, r.bottom}, page, nullptr, &choice, atWholeDocument, 0);
}

bool ShowPageNumbersDialog(TDoc& Doc, TPageNumberOptions& Options) {
  auto* form = CreateForm<TPageNumForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Doc, Options);
    ok = form->RunModal() == 1;
    // Options is written only after OK, and before the form with its controls is freed.
    if (ok) Options = form->Choice();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
