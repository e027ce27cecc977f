// The Paste Special dialog.
#include "ui/dialogs/paste/PasteSpecial.h"

#include <string>

#include "core/settings/Options.h"
#include "core/texts/UITexts.h"
#include "platform/window/Clipboard.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/shell/clipboard/ClipboardManager.h"

namespace {

// How long filling the list waits for the clipboard.
constexpr std::uint32_t ClipboardWaitMs = 10000;

// The layer keeps bitmaps as device-independent ones: "Bitmap" stands for
// either kind.
bool sameItem(UINT A, UINT B) {
  // This lets a remembered CF_BITMAP select a row that was listed as CF_DIB, and the other way
  // round.
  auto bitmap = [](UINT F) { return F == CF_BITMAP || F == CF_DIB; };
  return A == B || (bitmap(A) && bitmap(B));
}

}  // namespace

std::vector<UINT> PasteSpecialFormats() {
  TClipboardManager* m = GetClipboardManager();
  // Windows gives the same id for the same registered name, so the fallback matches what other
  // programs put on the clipboard.
  const UINT rtf = m && m->RichTextFormat ? m->RichTextFormat : RegisterClipboardFormatA("Rich Text Format");
  // The order is fixed: FillList takes the caption of entry i from PasteSpecialFormatNames[i].
  return {CF_TEXT, CF_UNICODETEXT, rtf, CF_ENHMETAFILE, CF_BITMAP, CF_HDROP};
}

const TClassInfo& TPasteSpecialForm::StaticClass() {
  static const TClassInfo info{"TPasteSpecialForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TPasteSpecialForm::TPasteSpecialForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("FmtLstBxDblClick", TNotifyEvent([this](TObject* s) { FmtLstBxDblClick(s); }));
}

void TPasteSpecialForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  FmtLstBx = FindComponentAs<TListBox>("FmtLstBx");
}

void TPasteSpecialForm::DestroyWindowHandle() {
  // The window must leave the chain while its handle is still valid, or the other viewers would go
  // on sending to a window that is gone.
  LeaveClipboardChain();
  TStdDlgForm::DestroyWindowHandle();
}

void TPasteSpecialForm::JoinClipboardChain() {
  if (InChain) return;
  // SetClipboardViewer sends WM_DRAWCLIPBOARD to the new viewer before it returns. The state is
  // therefore set first, and with NextViewer null that message is not passed on.
  InChain = true;
  NextViewer = nullptr;
  const HWND next = SetClipboardViewer(GetHandle());
  // A link to the window itself would make it forward every message to itself without end.
  NextViewer = next == Handle ? nullptr : next;
}

void TPasteSpecialForm::LeaveClipboardChain() {
  // The dialog runner and DestroyWindowHandle both call this, and the flag makes the second call
  // do nothing.
  if (!InChain) return;
  InChain = false;
  ChangeClipboardChain(Handle, NextViewer);
  NextViewer = nullptr;
}

void TPasteSpecialForm::FillList() {
  FmtLstBx->Items->Clear();
  ItemFormats.clear();
  bool canPaste = false;
  TClipboardManager* m = GetClipboardManager();
  // If the clipboard cannot be opened in time, the list stays empty, nothing is selected and OK is
  // disabled.
  if (m && m->Open(ClipboardWaitMs)) {
    const std::vector<UINT> formats = PasteSpecialFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
      UINT listed = formats[i];
      if (!m->HasFormat(listed)) {
        // A missing bitmap is still offered when its device-independent form is there. The row
        // then stands for CF_DIB, the format that was actually found.
        if (listed != CF_BITMAP || !m->HasFormat(CF_DIB)) continue;
        listed = CF_DIB;
      }
      FmtLstBx->Items->Add(std::string(PasteSpecialFormatNames[i]));
      // A row and its format are added together, so a list index is also an index into
      // ItemFormats.
      ItemFormats.push_back(listed);
    }
    canPaste = m->CanPaste();
    m->Close();
  }
  std::int32_t selected = -1;
  const auto remembered = static_cast<UINT>(Options.Internal.PasteSpec_Fmt);
  // The format used last is selected again if it is on offer, otherwise the first row. A
  // remembered 0 means that there is none yet.
  for (std::size_t i = 0; i < ItemFormats.size() && selected < 0; ++i)
    if (remembered != 0 && sameItem(ItemFormats[i], remembered)) selected = static_cast<std::int32_t>(i);
  if (selected < 0 && !ItemFormats.empty()) selected = 0;
  FmtLstBx->WriteItemIndex(selected);
  if (Buttons && Buttons->ButtonsByKind[dbOK]) Buttons->ButtonsByKind[dbOK]->WriteEnabled(canPaste);
}

UINT TPasteSpecialForm::ChosenFormat() {
  const std::int32_t i = FmtLstBx->ReadItemIndex();
  return i >= 0 && i < static_cast<std::int32_t>(ItemFormats.size()) ? ItemFormats[static_cast<std::size_t>(i)] : 0;
}

void TPasteSpecialForm::FmtLstBxDblClick(TObject* Sender) {
  if (FmtLstBx->ReadItemIndex() < 0) return;
  // A double click does not go through the OK button, so its disabled state has to be checked
  // here.
  if (Buttons && Buttons->ButtonsByKind[dbOK] && !Buttons->ButtonsByKind[dbOK]->ReadEnabled()) return;
  DlgButtonClick(Sender);
}

void TPasteSpecialForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DRAWCLIPBOARD:
      FillList();
      // Windows notifies only the first viewer, so each one must pass the message on or the rest
      // of the chain would miss the change.
      if (NextViewer && IsWindow(NextViewer)) SendMessageW(NextViewer, WM_DRAWCLIPBOARD, 0, 0);
      return;
    case WM_CHANGECBCHAIN: {
      const auto removed = reinterpret_cast<HWND>(Message.WParam);
      const auto following = reinterpret_cast<HWND>(Message.LParam);
      // In the chain this window, B, C, the removal of B arrives as (B, C) and C becomes the next
      // viewer. A removal further along is only passed on.
      if (removed == NextViewer) {
        NextViewer = following == Handle ? nullptr : following;
      } else if (NextViewer && IsWindow(NextViewer)) {
        SendMessageW(NextViewer, WM_CHANGECBCHAIN, Message.WParam, Message.LParam);
      }
      return;
    }
    default: TStdDlgForm::Dispatch(Message);
  }
}

bool ShowPasteSpecialDialog(std::int32_t& Format) {
  auto* form = CreateForm<TPasteSpecialForm>(nullptr);
  bool ok = false;
  try {
    // Joining the chain also fills the list, through the WM_DRAWCLIPBOARD it brings about.
    form->JoinClipboardChain();
    // OK without a selected row counts as a cancel, and Format and the remembered format stay as
    // they were.
    ok = form->RunModal() == mrOk && form->ChosenFormat() != 0;
    if (ok) {
      Format = static_cast<std::int32_t>(form->ChosenFormat());
      Options.Internal.PasteSpec_Fmt = Format;
    }
    form->LeaveClipboardChain();
  } catch (...) {
    form->LeaveClipboardChain();
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
