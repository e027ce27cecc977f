// The password dialogs of encrypted documents.
#include "ui/dialogs/password/PasswordDialogs.h"

#include <algorithm>
#include <vector>

#include "core/Exceptions.h"
#include "core/ui/Scaling.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "files/Encryption.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Characters as the user counts them: a surrogate pair is one.
std::size_t characterCount(const std::u16string& Text) {
  // Low surrogates, DC00 to DFFF, are skipped, so the pair D83D DE00 adds 1 through its first
  // half: "abc" followed by it counts 4, though size() is 5.
  std::size_t n = 0;
  for (char16_t u : Text)
    if (u < 0xDC00 || u > 0xDFFF) ++n;
  return n;
}

void makeBold(TControl* Control) {
  // Null is accepted, because callers pass the result of a component lookup directly.
  if (Control && Control->Font) Control->Font->WriteStyle(fsBold);
}

// The height Caption needs word-wrapped in Width pixels with Font.
std::int32_t wrappedHeight(TForm& Form, TFont* Font, const std::string& Caption, std::int32_t Width) {
  TControlCanvas* canvas = Form.GetCanvas();
  // A height of 0 tells fitCaptions that the caption needs no extra room, so a caption that cannot
  // be measured leaves the layout alone.
  if (!canvas || !Font || Width <= 0) return 0;
  canvas->Font->Assign(Font);
  // DrawTextW works on the raw handle, so the font must be selected into it first, or the text
  // would be measured in another one.
  canvas->EnsureSelected(csHandleValid | csFontValid);
  const std::u16string text = AnsiToWide(StripAccelerators(Caption));
  RECT r{0, 0, Width, 0};
  // DT_CALCRECT draws nothing and only extends the rectangle to the wrapped text. Its bottom edge
  // gives the height.
  DrawTextW(canvas->Handle, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK);
  return r.bottom - r.top;
}

bool isButton(TObject* Sender, std::uint8_t Kind) {
  // The cast gives null for a null Sender or an object of another class, and the answer is then
  // false.
  const auto* b = dynamic_cast<TDlgButton*>(Sender);
  return b && b->Kind == Kind;
}

}  // namespace

// ---- TEncPswdForm

const TClassInfo& TEncPswdForm::StaticClass() {
  static const TClassInfo info{"TEncPswdForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEncPswdForm::TEncPswdForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("MemChkBxClick", TNotifyEvent([this](TObject* s) { MemChkBxClick(s); }));
  RegisterMethod("PasswordEdtKeyDown",
                 TKeyEvent([this](TObject* s, WORD& k, TShiftState sh) { PasswordEdtKeyDown(s, k, sh); }));
}

// The layout was drawn for narrower faces than ours may be: a label or check
// box whose caption does not fit wraps, grows to show every line, and moves
// what lies below it (and the form's bottom) down by as much.
void TEncPswdForm::fitCaptions() {
  // This is a copy, so sorting it leaves the form's own control order as it was.
  std::vector<TWinControl*> controls = WinControls;
  // Working from top to bottom means that a control has already been pushed down by those above it
  // when its own bottom edge is taken.
  std::sort(controls.begin(), controls.end(), [](TWinControl* a, TWinControl* b) { return a->Top < b->Top; });
  const std::int32_t margin = ScaleUI(10);
  for (TWinControl* c : controls) {
    auto* label = dynamic_cast<TLabel*>(c);
    auto* check = dynamic_cast<TCheckBox*>(c);
    if (!label && !check) continue;
    // The caption of a check box shares its width with the box and the gap beside it, so only the
    // rest is available for wrapping.
    const std::int32_t box = check ? GetSystemMetrics(SM_CXMENUCHECK) + ScaleUI(6) : 0;
    // The width of a self-sizing label follows its text and sets no limit for wrapping. It gets
    // the room up to the form's right margin, while other controls keep their own width.
    const std::int32_t width = label && label->AutoSize ? GetClientWidth() - c->Left - margin : c->Width - box;
    const std::int32_t needed = wrappedHeight(*this, c->Font.get(), c->GetText(), width) + (check ? ScaleUI(2) : 0);
    if (needed <= c->Height) continue;
    // A label at top 40, 13 high and needing 26, has its bottom at 53 and grows by 13: a control
    // at 60 moves to 73, and the form gets 13 pixels taller.
    const std::int32_t bottom = c->Top + c->Height, grow = needed - c->Height;
    if (label && label->AutoSize) {
      // Self-sizing goes off before the new bounds are set, so that the label does not fit itself
      // to its text again.
      label->WriteAutoSize(false);
      c->SetBounds(c->Left, c->Top, width + box, needed);
    } else {
      c->SetBounds(c->Left, c->Top, c->Width, needed);
    }
    // Two scaled pixels of overlap still count as below. Controls that start higher, such as one
    // beside the label, stay where they are.
    for (TWinControl* below : controls)
      if (below != c && below->Top >= bottom - ScaleUI(2)) below->SetPos(below->Left, below->Top + grow);
    SetClientSize(GetClientWidth(), GetClientHeight() + grow);
  }
}

// Called at the end of each derived AfterLoad: by then the controls exist, and the pure virtual
// ReuseBit can be reached, which it could not be from this class's constructor.
void TEncPswdForm::finishConstruction() {
  PasswordEdt = FindComponentAs<TEditW>("PasswordEdt");
  MemChkBx = FindComponentAs<TCheckBox>("MemChkBx");
  // Bold text is wider, so the style is set before fitCaptions measures the caption.
  makeBold(MemChkBx);
  fitCaptions();
  // Initialised is still false here, so a click event raised by this write neither changes the
  // option nor renames the Cancel button.
  if (MemChkBx) MemChkBx->WriteChecked((Options.LoadSave.ReuseEncPass & ReuseBit()) != 0);
  // The first key press needs a starting point for its interval.
  LastKeyTick = GetTickCount();
  Initialised = true;
}

bool TEncPswdForm::CancelMeansClose() {
  // The button's caption is the only record that the check box was used. MemChkBxClick writes
  // exactly the text compared here.
  TDlgButton* cancel = Buttons ? Buttons->ButtonsByKind[dbCancel] : nullptr;
  return cancel && cancel->GetText() == "Close";
}

void TEncPswdForm::MemChkBxClick(TObject*) {
  if (!Initialised || !MemChkBx) return;
  // The change takes effect at once, also when the dialog is then cancelled.
  if (MemChkBx->ReadChecked()) {
    // Both forms share this option and each changes only its own bit: with 1 set by the opening
    // form, ticking the saving form's box gives 3, and clearing it gives 1 again.
    Options.LoadSave.ReuseEncPass = static_cast<std::uint8_t>(Options.LoadSave.ReuseEncPass | ReuseBit());
    // The local copy of the password is overwritten as soon as it has been handed on. The other
    // handlers treat their copies the same way.
    std::u16string text = PasswordEdt ? PasswordEdt->GetTextW() : std::u16string();
    Remember(text);
    WipeText(text);
  } else {
    Options.LoadSave.ReuseEncPass = static_cast<std::uint8_t>(Options.LoadSave.ReuseEncPass & ~ReuseBit());
  }
  if (TDlgButton* cancel = Buttons ? Buttons->ButtonsByKind[dbCancel] : nullptr) cancel->SetText("Close");
}

void TEncPswdForm::PasswordEdtKeyDown(TObject*, WORD&, TShiftState) {
  const std::uint32_t now = GetTickCount();
  // The time since the last key goes in, not the key itself. The unsigned subtraction stays right
  // when the tick count wraps, and the low byte is kept: 300 ms gives 44.
  GetEncryptionManager().AddEntropy(static_cast<std::uint8_t>((now - LastKeyTick) & 0xFF));
  LastKeyTick = now;
}

void TEncPswdForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_MOUSEMOVE) {
    // The low word of LParam is x and the next one y. Their sum is cut to one byte: x 250 and y 10
    // give 260, so 4 is added.
    const auto x = static_cast<std::uint32_t>(Message.LParam & 0xFFFF);
    const auto y = static_cast<std::uint32_t>((Message.LParam >> 16) & 0xFFFF);
    GetEncryptionManager().AddEntropy(static_cast<std::uint8_t>((x + y) & 0xFF));
  }
  // The mouse move is only observed and still gets its normal handling.
  TStdDlgForm::Dispatch(Message);
}

// ---- TEncPswdForSavingForm

const TClassInfo& TEncPswdForSavingForm::StaticClass() {
  static const TClassInfo info{"TEncPswdForSavingForm", &TEncPswdForm::StaticClass(), nullptr, {}};
  return info;
}

TEncPswdForSavingForm::TEncPswdForSavingForm(TComponent* AOwner) : TEncPswdForm(AOwner) {}

void TEncPswdForSavingForm::AfterLoad() {
  TEncPswdForm::AfterLoad();
  RetypePasswordEdt = FindComponentAs<TEditW>("RetypePasswordEdt");
  // This too must come before finishConstruction, which measures the captions in their final font.
  makeBold(FindComponentAs<TControl>("AttentionLbl"));
  // The edit is needed for the suggestion below, before finishConstruction looks it up.
  PasswordEdt = FindComponentAs<TEditW>("PasswordEdt");
  if ((Options.LoadSave.ReuseEncPass & ReuseBit()) && PasswordEdt && RetypePasswordEdt) {
    std::u16string suggested = GetEncryptionManager().SuggestedSavingPassword();
    // Both edits get the suggestion, so OK finds them equal without any typing.
    PasswordEdt->SetTextW(suggested);
    RetypePasswordEdt->SetTextW(suggested);
    WipeText(suggested);
  }
  finishConstruction();
}

void TEncPswdForSavingForm::Remember(const std::u16string& Password) {
  GetEncryptionManager().SetSuggestedSavingPassword(Password);
}

// Any sender other than Cancel counts as OK. The checks run from the blank password to the
// mismatch, and the first that fails ends the click with the dialog still open.
void TEncPswdForSavingForm::DlgButtonClick(TObject* Sender) {
  if (isButton(Sender, dbCancel)) {
    // After the check box was used, the button keeps the typed text as it is, without the length
    // and match checks. A plain Cancel stores nothing.
    if (CancelMeansClose() && PasswordEdt) {
      std::u16string text = PasswordEdt->GetTextW();
      Remember(text);
      WipeText(text);
    }
    TEncPswdForm::DlgButtonClick(Sender);
    return;
  }
  if (!PasswordEdt || !RetypePasswordEdt) return;
  std::u16string password = PasswordEdt->GetTextW();
  std::u16string retyped = RetypePasswordEdt->GetTextW();
  // Every refusal goes through here: the zero ModalResult keeps the dialog open, the focus moves
  // to the edit to correct, and both local copies are wiped through the captured references.
  auto refuse = [&](TWinControl* Focus) {
    ModalResult = 0;
    if (Focus && Focus->CanFocus()) Focus->SetFocus();
    WipeText(password);
    WipeText(retyped);
  };
  if (password.empty()) {
    ShowInformation("Please specify a non-blank password.");
    RetypePasswordEdt->SetTextW(u"");
    return refuse(PasswordEdt);
  }
  // The limit is in characters, not UTF-16 units: seven surrogate pairs are 14 units but still too
  // short.
  if (characterCount(password) < MinSavingPasswordLength) {
    ShowInformation(FormatMessage("The password cannot be shorter than %d characters.", MinSavingPasswordLength));
    PasswordEdt->SetTextW(u"");
    RetypePasswordEdt->SetTextW(u"");
    return refuse(PasswordEdt);
  }
  // This is tested before the mismatch, so a user who only forgot the second entry does not lose
  // the first.
  if (retyped.empty()) {
    ShowInformation("Please reenter password.");
    return refuse(RetypePasswordEdt);
  }
  if (password != retyped) {
    ShowWarning("Both password entries must match.");
    // There is no telling which entry was mistyped, so both are cleared.
    PasswordEdt->SetTextW(u"");
    RetypePasswordEdt->SetTextW(u"");
    return refuse(PasswordEdt);
  }
  // The password is stored whether or not the box is ticked. The option bit decides in AfterLoad
  // whether it is filled in next time.
  Remember(password);
  WipeText(password);
  WipeText(retyped);
  ModalResult = 1;
  TEncPswdForm::DlgButtonClick(Sender);
}

// ---- TEncPswdForOpeningForm

const TClassInfo& TEncPswdForOpeningForm::StaticClass() {
  static const TClassInfo info{"TEncPswdForOpeningForm", &TEncPswdForm::StaticClass(), nullptr, {}};
  return info;
}

TEncPswdForOpeningForm::TEncPswdForOpeningForm(TComponent* AOwner) : TEncPswdForm(AOwner) {}

void TEncPswdForOpeningForm::AfterLoad() {
  TEncPswdForm::AfterLoad();
  finishConstruction();
}

void TEncPswdForOpeningForm::Remember(const std::u16string& Password) {
  // The opening password has its own place in the manager, separate from the suggested saving
  // password.
  GetEncryptionManager().SetLastOpeningPassword(Password);
}

void TEncPswdForOpeningForm::DlgButtonClick(TObject* Sender) {
  // Without the edit there is nothing to check or remember, so the click gets only its standard
  // handling.
  if (!PasswordEdt) return TEncPswdForm::DlgButtonClick(Sender);
  std::u16string text = PasswordEdt->GetTextW();
  if (isButton(Sender, dbCancel)) {
    // As in the saving form, only a Cancel button that reads "Close" keeps the text, and here it
    // may be blank.
    if (CancelMeansClose()) Remember(text);
  } else if (text.empty()) {
    ShowInformation("Please specify a non-blank password.");
    ModalResult = 0;
    if (PasswordEdt->CanFocus()) PasswordEdt->SetFocus();
    return;
  } else {
    // No length limit applies on opening: the document may have been encrypted with a shorter
    // password.
    Remember(text);
  }
  WipeText(text);
  TEncPswdForm::DlgButtonClick(Sender);
}

// ---- Running them

namespace {
template <class T>
bool runPasswordDialog(std::u16string& Password) {
  T* form = CreateForm<T>(nullptr);
  bool ok = false;
  try {
    ok = form->RunModal() == 1;
    // The text is fetched while the form still exists, because the edit goes away with it. After
    // Cancel the caller's string is untouched.
    if (ok && form->PasswordEdt) Password = form->PasswordEdt->GetTextW();
  } catch (...) {
    form->Free();
    // The form is freed on this path too, and the exception goes on to the caller.
    throw;
  }
  form->Free();
  return ok;
}
}  // namespace

bool ShowEncPasswordForSavingDialog(std::u16string& Password) {
  return runPasswordDialog<TEncPswdForSavingForm>(Password);
}

bool ShowEncPasswordForOpeningDialog(std::u16string& Password) {
  return runPasswordDialog<TEncPswdForOpeningForm>(Password);
}

void InstallPasswordDialogs() {
  // The encryption code asks for passwords through these function pointers, so they must be set
  // before a document needs one.
  TEncryptionHooks& hooks = EncryptionHooks();
  hooks.AskSavingPassword = ShowEncPasswordForSavingDialog;
  hooks.AskOpeningPassword = ShowEncPasswordForOpeningDialog;
}
