// The document list (see DocList.h).
#include "ui/dialogs/strings/DocList.h"

#include <algorithm>

#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/shell/DocDispatcher.h"

// Lets the user pick one open document from a modal list and hands back its pointer.
// ShowDocumentListDialog creates the form, Setup fills and sizes it, and SelectedDoc reads the
// choice once the modal loop has ended. Each row carries its document as the item's object, so a
// shortened caption or the skipped document cannot upset the mapping from row to document.
const TClassInfo& TDocListForm::StaticClass() {
  static const TClassInfo info{"TDocListForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TDocListForm::TDocListForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("DocLstBxDblClick", TNotifyEvent([this](TObject* s) { DocLstBxDblClick(s); }));
}

void TDocListForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  DocLstBx = FindComponentAs<TListBox>("DocLstBx");
}

void TDocListForm::Setup(const std::string& Caption, TDoc* Excluded, std::int32_t HelpId) {
  SetText(Caption);
  if (HelpId) SetHelpId(HelpId);
  TDocDispatcher* dispatcher = GetDocDispatcher();
  TCanvas* canvas = DocLstBx->Canvas.get();
  // Without a canvas the width is estimated at 7 pixels a byte.
  const auto width = [canvas](const std::string& S) {
    return canvas ? canvas->MeasureTextWidth(S) : static_cast<int>(S.size()) * 7;
  };
  const std::int32_t scrollBar = GetSystemMetrics(SM_CXVSCROLL);
  const std::int32_t maxListWidth = ScreenWidth * 4 / 5;
  std::vector<std::pair<std::string, TDoc*>> rows;
  std::int32_t widest = 0;
  for (std::int32_t i = 0; dispatcher && i < dispatcher->Count(); ++i) {
    TDoc* doc = dispatcher->Get(i);
    // A null Excluded matches no listed document, so nothing is skipped.
    if (doc == Excluded) continue;
    std::string caption = TDocDispatcher::DocumentCaption(*doc);
    widest = std::max(widest, width(caption));
    rows.emplace_back(std::move(caption), doc);
  }
  // With ScaleUI returning its argument, a 17 pixel scroll bar and a 1920 pixel screen, a widest
  // caption of 400 gives 427, one of 100 gives the minimum 300, and one of 2000 is cut to 1536.
  // The minimum also wins over four fifths of a very narrow screen.
  const std::int32_t listWidth =
      std::min(std::max(widest + ScaleUI(10) + scrollBar, ScaleUI(300)), std::max(maxListWidth, ScaleUI(300)));
  // A caption wider than the row is shortened as a path is.
  const std::int32_t textRoom = listWidth - ScaleUI(10) - scrollBar;
  TStrings& items = *DocLstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (auto& [caption, doc] : rows) {
    const std::string shown =
        width(caption) > textRoom ? MinimizePathToWidth(caption, width, textRoom, true) : caption;
    items.AddObject(shown, static_cast<TStringObject>(doc));
  }
  items.EndUpdate();
  RECT work{};
  GetWorkArea(work);
  const std::int32_t rowHeight = std::max<std::int32_t>(DocLstBx->ReadItemHeight(), 1);
  const std::int32_t listHeight =
      std::min(std::max(items.GetCount() * rowHeight + ScaleUI(10), ScaleUI(250)),
               std::max<std::int32_t>((work.bottom - work.top) * 2 / 3, ScaleUI(250)));
  // The form around the list and the button row below it.
  const std::int32_t margin = DocLstBx->Left;
  // Taken before SetBounds changes the list's height; the new client height adds it back so the
  // strip under the list stays as high as it was.
  const std::int32_t below = GetClientHeight() - (DocLstBx->Top + DocLstBx->Height);
  DocLstBx->SetBounds(margin, DocLstBx->Top, listWidth, listHeight);
  SetClientSize(listWidth + 2 * margin, DocLstBx->Top + listHeight + below);
  Buttons->RebuildButtons();
  std::int32_t active = items.IndexOfObject(static_cast<TStringObject>(GetActiveDoc()));
  // The active document has no row when it is Excluded; an empty list keeps -1.
  if (active < 0 && items.GetCount() > 0) active = 0;
  DocLstBx->WriteItemIndex(active);
}

TDoc* TDocListForm::SelectedDoc() {
  const std::int32_t at = DocLstBx->ReadItemIndex();
  if (at < 0 || at >= DocLstBx->Items->GetCount()) return nullptr;
  return static_cast<TDoc*>(DocLstBx->Items->GetObject(at));
}

void TDocListForm::DocLstBxDblClick(TObject* Sender) {
  // A double click with no row selected does nothing.
  if (SelectedDoc()) DlgButtonClick(Sender);
}

TDoc* ShowDocumentListDialog(const std::string& Caption, TDoc* Excluded, std::int32_t HelpId) {
  auto* form = CreateForm<TDocListForm>(nullptr);
  TDoc* chosen = nullptr;
  try {
    form->Setup(Caption, Excluded, HelpId);
    // The document is read while the form and its list still exist.
    if (form->RunModal() == 1) chosen = form->SelectedDoc();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return chosen;
}
