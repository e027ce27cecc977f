// The OK, Cancel and Apply row of a dialog.
#include "ui/framework/forms/DlgButtons.h"

#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "ui/framework/controls/FormReader.h"
#include "ui/framework/forms/Form.h"

namespace {

struct TDlgButtonKind {
  const char* Caption;  // nullptr: the message dialog's caption of MsgKind
  std::uint8_t MsgKind;
  std::int32_t ModalResult;
  bool Default;
  bool Cancel;
};
// The rows are indexed by the button kind, so they must stay in the order dbOK, dbCancel, dbApply.
const TDlgButtonKind DlgButtonKinds[3] = {
    {nullptr, mbOK, mrOk, true, false},
    {nullptr, mbCancel, mrCancel, false, true},
    {"Apply", 0, mrOk, false, false},
};

}  // namespace

// ---- TDlgButton ------------------------------------------------------------------

const TClassInfo& TDlgButton::StaticClass() {
  // The null factory means that a button of this class is not made by class name; its constructor
  // needs a row and a kind.
  static const TClassInfo info{"TDlgButton", &TButton::StaticClass(), nullptr, {}};
  return info;
}

// The button belongs to the row's owner, not to the row. The click handler keeps a plain pointer
// to the row, so the row must outlive any click. AKind indexes the kind table unchecked and must
// be 0 to 2.
TDlgButton::TDlgButton(TDlgButtons* Row, std::uint8_t AKind) : TButton(Row->Owner), Kind(AKind) {
  const TDlgButtonKind& k = DlgButtonKinds[AKind];
  SetText(k.Caption ? std::string(k.Caption) : MsgDlgButtonCaptions[k.MsgKind]);
  ModalResult = k.ModalResult;
  WriteDefault(k.Default);
  Cancel = k.Cancel;
  OnClick = [Row](TObject* Sender) { Row->ButtonClicked(Sender); };
}

// ---- TDlgButtons -----------------------------------------------------------------

const TClassInfo& TDlgButtons::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TDlgButtons", &TComponent::StaticClass(),
                 [](TComponent* Owner) -> TComponent* { return new TDlgButtons(Owner); }, {}};
    i.Properties = {
        StringProperty<TDlgButtons>("ButtonIndexes", &TDlgButtons::ReadButtonIndexes,
                                    &TDlgButtons::WriteButtonIndexes),
        EventProperty<TDlgButtons, TNotifyEvent>("OnClick", &TDlgButtons::OnClick),
    };
    return i;
  }();
  return info;
}

TDlgButtons::TDlgButtons(TComponent* AOwner) : TComponent(AOwner) {}

// The five sizes are overwritten with their scaled values, so a second call would scale them
// again. To show a changed ButtonIndexes, call RebuildButtons alone.
void TDlgButtons::ScaleAndBuild() {
  for (std::int32_t* size : {&ButtonWidth, &ButtonHeight, &RightMargin, &BottomMargin, &ButtonGap})
    *size = ScaleUI(*size);
  RebuildButtons();
}

void TDlgButtons::ReadFromStream(TFormReader& Reader) { Reader.ReadData(this); }

void TDlgButtons::AfterLoad() {
  TComponent::AfterLoad();
  ScaleAndBuild();
}

void TDlgButtons::RebuildButtons() {
  auto* form = dynamic_cast<TForm*>(Owner);
  for (TDlgButton*& slot : ButtonsByKind) {
    if (!slot) continue;
    TDlgButton* button = slot;
    // The slot is emptied and the notification withdrawn before the button is freed, so
    // ButtonsByKind never holds a dead pointer.
    slot = nullptr;
    button->RemoveFreeNotification(this);
    if (form) form->RemoveControl(button);
    button->Free();
  }
  if (!form) return;
  const auto n = static_cast<std::int32_t>(ButtonIndexes.size());
  const std::int32_t clientWidth = form->GetClientWidth(), clientHeight = form->GetClientHeight();
  for (std::int32_t i = 0; i < n; ++i) {
    // The character '1' gives kind 1; a character outside '0' to '2' gives a kind that the next
    // test skips.
    const int kind = ButtonIndexes[static_cast<std::size_t>(i)] - '0';
    // Each of the three kinds appears at most once in a row.
    if (kind < 0 || kind > 2 || ButtonsByKind[static_cast<std::size_t>(kind)]) continue;
    auto* button = new TDlgButton(this, static_cast<std::uint8_t>(kind));
    // Places are counted from the right edge. With "01", a client width of 300 and the unscaled
    // sizes, OK has fromRight 2 and starts at 300 - 148 - 6 - 8 = 138, and Cancel has fromRight 1
    // and starts at 300 - 74 - 8 = 218.
    const std::int32_t fromRight = n - i;
    button->SetBounds(clientWidth - fromRight * ButtonWidth - (fromRight - 1) * ButtonGap - RightMargin,
                      clientHeight - BottomMargin - ButtonHeight, ButtonWidth, ButtonHeight);
    button->SetParent(form);
    // If the button is freed by someone else, ComponentNotify hears of it and clears the slot.
    button->FreeNotification(this);
    ButtonsByKind[static_cast<std::size_t>(kind)] = button;
  }
}

// ClickedKind is stored before OnClick runs, so the handler can already read it. It is read again
// afterwards, because the handler may have changed it.
void TDlgButtons::ButtonClicked(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button) ClickedKind = button->Kind;
  if (OnClick) OnClick(Sender);
  // A Cancel the dialog refused is not a Cancel that is closing it: the
  // next close by the close box or Esc must ask the dialog again.
  auto* form = dynamic_cast<TForm*>(Owner);
  if (button && button->Kind == dbCancel && form && form->ModalResult == 0 && ClickedKind == dbCancel)
    ClickedKind = dbNoneClicked;
}

void TDlgButtons::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TComponent::ComponentNotify(Component, Operation);
  if (Operation != TComponentOperation::Remove) return;
  for (TDlgButton*& slot : ButtonsByKind)
    if (slot == Component) slot = nullptr;
}
