// The form bases.
#include "ui/framework/forms/FormBases.h"

#include <algorithm>

#include "core/ui/MessageBox.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/forms/App.h"

namespace {

// What F1 says while the program has no help.
constexpr const char* HelpNotAvailableText = "Help is not available in this version yet.";

// The fallback text appears both when no help hook is installed and when the hook returns false,
// so the user gets an answer either way.
void showHelpContext(std::int32_t Context) {
  const auto& show = FrameworkHooks().ShowHelpContext;
  if (!show || !show(Context)) ShowInformation(HelpNotAvailableText);
}

}  // namespace

// ---- TCVControl ------------------------------------------------------------------

const TClassInfo& TCVControl::StaticClass() {
  static const TClassInfo info{"TCVControl", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

// ---- TFormEx ---------------------------------------------------------------------

const TClassInfo& TFormEx::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TFormEx", &TForm::StaticClass(), nullptr, {}};
    // A HelpId read from a form definition goes through SetHelpId, not straight into the field, so
    // a nonzero topic also brings the help button.
    i.Properties = {IntProperty<TFormEx, std::int32_t>("HelpId", &TFormEx::ReadHelpId, &TFormEx::SetHelpId)};
    return i;
  }();
  return info;
}

TFormEx::TFormEx(TComponent* AOwner) : TForm(AOwner) {
  // Code that assigns its own OnCloseQuery replaces this handler, and has to call FormCloseQuery
  // itself to keep the Cancel behaviour.
  OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
}

void TFormEx::CreateWindowHandle(const TCreateParams& Params) {
  TForm::CreateWindowHandle(Params);
  // Has to follow the base call, which creates the window: before it there is no new handle to mix
  // in. The hook gets the address and size of the Handle member, so it reads the bytes of the
  // handle's value.
  if (const auto& mix = FrameworkHooks().AddEntropy; mix && Handle)
    mix(&Handle, static_cast<std::int32_t>(sizeof Handle));
}

void TFormEx::SetHelpId(std::int32_t Value) {
  HelpId = Value;
  // The help icon is added to the icons already set; a topic of 0 leaves BorderIcons as they are.
  if (Value != 0) WriteBorderIcons(BorderIcons | biHelp);
}

// Only a cancelling close is looked at; with another ModalResult, CanClose keeps the value the
// caller gave it. The owned components are searched from the last to the first, so of several
// button rows the one added last that has a Cancel button is used.
void TFormEx::FormCloseQuery(TObject*, bool& CanClose) {
  if (ModalResult != mrCancelResult) return;
  const auto& owned = Components();
  TDlgButtons* row = nullptr;
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    auto* r = dynamic_cast<TDlgButtons*>(*it);
    if (r && r->ButtonsByKind[dbCancel]) {
      row = r;
      break;
    }
  }
  // When the row's last click was Cancel itself, its handler has already run; clicking again here
  // would run it twice for one close.
  if (!row || row->ClickedKind == dbCancel) return;
  row->ButtonsByKind[dbCancel]->Click();
  // A Cancel handler refuses the close by setting ModalResult back to 0 during the click above.
  if (ModalResult == 0) CanClose = false;
}

// MsgHelp ends its message here, while the other two handlers still pass theirs on to TForm,
// MsgSysCommand only when it is not the help button.
void TFormEx::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_HELP: MsgHelp(M); return;
    case WM_SYSCOMMAND: MsgSysCommand(M); return;
    case cmShowingChanged: MsgShowingChanged(M); return;
    default: TForm::Dispatch(M); return;
  }
}

void TFormEx::MsgHelp(TMessage&) {
  // Each page of a tabbed form has its own topic, numbered on from HelpId: with HelpId 200 and
  // page index 2 active, topic 202 is shown. Reordering pages therefore shifts their topics.
  if (HelpId != 0) showHelpContext(HelpId + GetActivePageIndexOfForm(this));
}

// The system uses the low four bits of the WM_SYSCOMMAND parameter itself, so they are masked off
// before the comparison.
void TFormEx::MsgSysCommand(TMessage& M) {
  // The help button opens the topic at once instead of the question-mark
  // cursor mode.
  if ((M.WParam & 0xFFF0) == SC_CONTEXTHELP) {
    // Sent to the form's own window, this comes back through Dispatch to MsgHelp, so the button
    // and F1 share one path.
    if (Handle) SendMessageA(Handle, WM_HELP, 0, 0);
    return;
  }
  TForm::Dispatch(M);
}

void TFormEx::MsgShowingChanged(TMessage& M) {
  // The base handles the change first. UIS_INITIALIZE then lets the system choose by the last
  // input, so a form opened from the keyboard can show its cues at once.
  TForm::Dispatch(M);
  // Underlines and focus rectangles stay hidden until the keyboard is used.
  if (Handle) SendMessageA(Handle, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

// ---- TShadowedForm ---------------------------------------------------------------

const TClassInfo& TShadowedForm::StaticClass() {
  static const TClassInfo info{"TShadowedForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

void TShadowedForm::FillWindowParams(TCreateParams& Params) {
  TForm::FillWindowParams(Params);
  // Added after the base has filled the class in, so its own style bits are kept. CS_SAVEBITS has
  // the system save the screen area the form covers.
  Params.WindowClass.style |= CS_DROPSHADOW | CS_SAVEBITS;
}

// ---- TCommandForm ----------------------------------------------------------------

const TClassInfo& TCommandForm::StaticClass() {
  static const TClassInfo info{"TCommandForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

void TCommandForm::HandleMessage(TMessage& Message) {
  if (FrameworkHooks().HandleClipboardMessage) FrameworkHooks().HandleClipboardMessage(Message);
  // Read before the form handles the message, because TForm::HandleMessage may overwrite Result. A
  // message the filter has taken still goes through the form.
  const bool taken = Message.Result == 1;
  TForm::HandleMessage(Message);
  // The form's own handling of a clipboard message (the default window
  // procedure's, which does nothing) must not hide from the sender that the
  // command ran.
  if (taken && (Message.Msg == WM_CUT || Message.Msg == WM_COPY || Message.Msg == WM_PASTE || Message.Msg == WM_CLEAR))
    Message.Result = 1;
}

// ---- TStdDlgForm -----------------------------------------------------------------

const TClassInfo& TStdDlgForm::StaticClass() {
  static const TClassInfo info{"TStdDlgForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TStdDlgForm::TStdDlgForm(TComponent* AOwner) : TFormEx(AOwner) {
  Buttons = new TDlgButtons(this);
  // The lambda calls the virtual DlgButtonClick at click time, so a derived dialog's override is
  // reached although the handler is set in this constructor.
  Buttons->OnClick = [this](TObject* Sender) { DlgButtonClick(Sender); };
  Buttons->ScaleAndBuild();
}

void TStdDlgForm::AfterLoad() {
  TFormEx::AfterLoad();
  // The definitions gave the form its size: the row goes to its corner.
  Buttons->RebuildButtons();
}

void TStdDlgForm::DlgButtonClick(TObject* Sender) {
  // A TDlgButton brings its own modal result, so it is left alone here; other senders, a null one
  // included, close the dialog with OK.
  if (!dynamic_cast<TDlgButton*>(Sender)) ModalResult = 1;
}

// ---- TPopupStayOnTopForm ---------------------------------------------------------

const TClassInfo& TPopupStayOnTopForm::StaticClass() {
  static const TClassInfo info{"TPopupStayOnTopForm", &TShadowedForm::StaticClass(), nullptr, {}};
  return info;
}

void TPopupStayOnTopForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_CANCELMODE:
      TShadowedForm::Dispatch(M);
      PostRelease();
      return;
    case WM_ACTIVATE:
      // The release is posted, not done on the spot, because this object is still in use: the base
      // Dispatch runs on it right after.
      if (LOWORD(M.WParam) == WA_INACTIVE) PostRelease();
      TShadowedForm::Dispatch(M);
      return;
    default: TShadowedForm::Dispatch(M); return;
  }
}

// ---- TFloatingNonModalForm -------------------------------------------------------

const TClassInfo& TFloatingNonModalForm::StaticClass() {
  static const TClassInfo info{"TFloatingNonModalForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

void TFloatingNonModalForm::ShowFloating() {
  if (Visible) return;
  // Only the first showing places the window; later ones leave it where the user last moved it.
  if (ShowCount == 0) {
    // SavedLeft alone tells whether a position was remembered; SavedTop is not tested.
    if (SavedLeft == NoSavedPosition) {
      if (const auto& place = FrameworkHooks().PlaceFormAtBottom) place(this, BottomLines);
    } else {
      // Kept whole on the main window's monitor, wherever that monitor lies.
      const std::int32_t left = std::min(std::max(ScreenLeft, SavedLeft), ScreenLeft + ScreenWidth - Width);
      // With ScreenTop 0, ScreenHeight 1080 and Height 300, a SavedTop of 1000 becomes 780 and one
      // of -50 becomes 0.
      const std::int32_t top = std::min(std::max(ScreenTop, SavedTop), ScreenTop + ScreenHeight - Height);
      SetBounds(left, top, Width, Height);
    }
  }
  Show();
  ++ShowCount;
}

// ---- helpers ---------------------------------------------------------------------

std::int32_t GetActivePageIndexOfForm(TForm* Form) {
  if (!Form) return 0;
  // The search ends at the first page control even if it has no active page, so a second one never
  // counts. Page controls nested inside other controls are not found.
  for (std::int32_t i = 0; i < Form->GetControlCount(); ++i)
    if (auto* pages = dynamic_cast<TPageControl*>(Form->GetControl(i)))
      return pages->ActivePage ? pages->ActivePage->ReadPageIndex() : 0;
  return 0;
}

void RegisterFormBaseClasses() {
  for (const TClassInfo* info :
       {&TCVControl::StaticClass(), &TFormEx::StaticClass(), &TShadowedForm::StaticClass(),
        &TCommandForm::StaticClass(), &TStdDlgForm::StaticClass(), &TPopupStayOnTopForm::StaticClass(),
        &TFloatingNonModalForm::StaticClass(), &TDlgButtons::StaticClass()})
    RegisterComponentClass(*info);
}
