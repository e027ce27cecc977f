// The message dialog: layout, the check box of optional messages and its
// explanation, the answers, and the message box's host.
#include "ui/framework/forms/MessageDlg.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/texts/UITexts.h"
#include "core/ui/Scaling.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/boxes/RichViewer.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

// The dialog's constructor reads this but does not clear it, so it applies to every later message
// until the code that set it puts it back.
std::uint8_t WideMessageButtons = 0;

const std::string_view OptionalQuestionExplanation =
    "By checking the \"Do not ask again\" box in this dialog, you have instructed Quillora not to ask this question "
    "again in the future. Even so, Quillora still needs to know what course of action to take. Please click on the "
    "relevant button above (%s) and Quillora will record your choice of action. Subsequently, the current dialog "
    "will not be shown any more, and in the future Quillora will automatically behave according to these recorded "
    "instructions. Please be careful. Your choice of answer will become the default answer. This question will not "
    "be asked any more.^p^p^b^RCaution!^d ^BIf you have changed your mind and want Quillora to ask this question "
    "whenever necessary^A, it is absolutely imperative that you clear the \"Do not ask again\" check box before "
    "pressing %s in this dialog.^p^pIn the future you might want to reactivate this prompt. This is done through "
    "the Quillora \"Tools | Options > General > Optional Messages\" dialog. Note that the \"Optional Messages\" "
    "dialog can also be used to change the default behaviour associated with any of the Quillora optional dialogs.";

namespace {

// Fills each "%s" of Format in turn with the next of Values.
std::string fillIn(std::string_view Format, const std::vector<std::string>& Values) {
  // Values that run out leave their "%s" empty, surplus values are ignored, and a "%" without an
  // "s" is copied as it is. "%s or %s" with Yes and No gives "Yes or No". Inserted values are not
  // scanned again, so a "%s" inside one stays as text.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < Format.size(); ++i) {
    if (Format[i] == '%' && i + 1 < Format.size() && Format[i + 1] == 's') {
      if (next < Values.size()) out += Values[next++];
      ++i;
    } else {
      out += Format[i];
    }
  }
  return out;
}

// Turns a button caption such as "&Yes" into plain "Yes" for use in running text, where the
// shortcut mark would show.
std::string withoutAmpersands(const std::string& S) {
  std::string out;
  for (char c : S)
    if (c != '&') out += c;
  return out;
}

bool has(TMsgButtons Buttons, TMsgButtonKind Kind) { return (Buttons & MsgButton(Kind)) != 0; }

// The system icon of each message kind.
HICON kindIcon(std::uint8_t Kind) {
  // Kind indexes the table unchecked, so it must be below 4; the constructor calls this only for
  // kinds below mkPlain. Icons loaded from the system this way are shared and need no DestroyIcon.
  static const WCHAR* const icons[4] = {IDI_EXCLAMATION, IDI_HAND, IDI_ASTERISK, IDI_QUESTION};
  return LoadIconW(nullptr, icons[Kind]);
}

}  // namespace

// ---- TMessageDlgForm -------------------------------------------------------------

const TClassInfo& TMessageDlgForm::StaticClass() {
  static const TClassInfo info{"TMessageDlgForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

// The request is taken by reference because the constructor also uses up its one-time parts: the
// caption, the default button and the second-pass button. Sizes build on each other, so the steps
// keep their order: text and icon give the height, then text, check box and buttons give the
// width, and only then can the row and the explanation be placed.
TMessageDlgForm::TMessageDlgForm(TComponent* AOwner) : TForm(AOwner) {
  TMessageDlgInfo& request = MessageRequest;
  const std::int32_t marginX = ScaleUI(15), marginY = ScaleUI(13);
  const std::int32_t buttonWidth = ScaleUI(WideMessageButtons == 1 ? 166 : 83), buttonHeight = ScaleUI(23);
  const std::int32_t gap = ScaleUI(6);
  // A message with OK alone offers no choice to record, so it gets another check box caption and
  // no explanation; CheckBoxClick relies on the copy kept in OptionalOkOnly.
  const bool okOnly = request.Buttons == mbOKOnly;
  OptionalOkOnly = okOnly;

  // 1. Border and caption.
  WriteBorderStyle(bsDialog);
  if (!request.Caption.empty()) {
    SetText(request.Caption);
    // A caption set by the caller holds for one message; left in place, it would also head the
    // next one.
    request.Caption.clear();
  } else if (request.Kind < MsgDlgCaptions.size()) {
    SetText(MsgDlgCaptions[request.Kind]);
  }

  // 2. The row of buttons.
  std::int32_t count = 0;
  for (int kind = 0; kind < MsgButtonKindCount; ++kind)
    if (request.Buttons & MsgButton(static_cast<TMsgButtonKind>(kind))) ++count;
  // Gaps lie only between buttons: three buttons at normal scaling take 3 * 83 + 2 * 6 = 261. The
  // max keeps the gap count from going negative when there are no buttons.
  const std::int32_t buttonsWidth = count * buttonWidth + std::max(count - 1, 0) * gap;

  // 3. The text, word-wrapped.
  const std::u16string wide = AnsiToWide(request.Text);
  // Lines wrap at 450 scaled pixels or half the screen width, whichever is less. DT_CALCRECT draws
  // nothing; it narrows the rectangle to short text and extends its bottom to the last line.
  RECT textRect{0, 0, std::min(ScaleUI(450), ScreenWidth / 2), 0};
  {
    TControlCanvas* canvas = GetCanvas();
    // The font must be selected before measuring, or the rectangle would fit some other font than
    // the canvas's.
    canvas->EnsureSelected(csHandleValid | csFontValid);
    DrawTextW(canvas->Handle, reinterpret_cast<const WCHAR*>(wide.c_str()), static_cast<int>(wide.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  }
  std::int32_t textWidth = textRect.right - textRect.left;
  std::int32_t height = textRect.bottom - textRect.top;

  // 4. The icon of the kind.
  std::int32_t textLeft = 0;
  if (request.Kind < mkPlain) {
    const std::int32_t iconSize = GetSystemMetrics(SM_CXICON);
    Icon = new TImage(this);
    Icon->SetParent(this);
    Icon->SetBounds(marginX, marginY, iconSize, iconSize);
    Icon->SetTransparent(true);
    Icon->SetIconHandle(kindIcon(request.Kind));
    textLeft = iconSize + marginX;
    // A single line of text is lower than the icon, so the taller of the two sets the height of
    // the upper part.
    height = std::max(height, iconSize);
  }

  // 5. The text's place and the height.
  textRect = RECT{textLeft + marginX, marginY, textLeft + marginX + textWidth, marginY + (textRect.bottom - textRect.top)};
  // The three margins lie above the text, between text and buttons, and below the buttons: 32 + 23
  // + 3 * 13 = 94. The width is still provisional here and is set in step 7.
  SetClientSize(GetClientWidth(), height + buttonHeight + 3 * marginY);

  // 6. The check box of an optional message.
  std::int32_t checkBoxWidth = 0;
  // An index of 255 marks a message that is not optional and gets no check box.
  if (request.OptionalIndex != 255) {
    checkBoxWidth = ScaleUI(okOnly ? 180 : 110);
    const std::int32_t checkBoxHeight = ScaleUI(17);
    CheckBox = new TCheckBox(this);
    CheckBox->SetParent(this);
    CheckBox->SetText(std::string(OptionalMessageCheckBoxCaptions[okOnly ? 1 : 0]));
    // The bottom of the box lines up with the bottom of the buttons: with height 32 it runs from
    // 64 to 81, and the buttons from 58 to 81.
    CheckBox->SetBounds(marginX / 2, height + 2 * marginY + buttonHeight - checkBoxHeight, checkBoxWidth, checkBoxHeight);
    CheckBox->OnClick = [this](TObject* Sender) { CheckBoxClick(Sender); };
    // Both controls start hidden and get their bounds in step 12, once the width is final and the
    // answers' names are collected.
    if (!okOnly) {
      Viewer = new TRichViewer(this);
      Viewer->Visible = false;
      Viewer->SetParent(this);
      Bevel = new TBevel(this);
      Bevel->Visible = false;
      Bevel->SetParent(this);
    }
  }

  // 7. The width, and the place on the main window's monitor.
  const std::int32_t textAreaWidth = textLeft + textWidth;
  // The wider of the text area and the check box with the row decides. With a text area of 247, a
  // check box of 110 and three buttons, that is max(247, 140 + 261) + 30 = 431.
  const std::int32_t clientWidth =
      std::max(textAreaWidth, (CheckBox ? checkBoxWidth + 2 * marginX : 0) + buttonsWidth) + 2 * marginX;
  SetClientSize(clientWidth, GetClientHeight());
  // Plain division would round a negative value towards zero: -5 gives -3 here, not -2.
  auto half = [](std::int32_t V) { return V >= 0 ? V / 2 : -((-V + 1) / 2); };  // rounded down
  // Width and Height are the outer size and follow from the client size set just above, so
  // centring has to come after it.
  SetBounds(ScreenLeft + half(ScreenWidth) - half(Width), ScreenTop + half(ScreenHeight) - half(Height), Width, Height);

  // 8. The text.
  Text = new TLabel(this);
  // Automatic sizing goes off before the bounds and the text are set, so the label keeps the
  // rectangle measured in step 3.
  Text->WriteAutoSize(false);
  Text->SetParent(this);
  Text->SetBoundsRect(textRect);
  Text->SetText(request.Text);

  // 9. Which answers Enter and Esc give.
  std::uint8_t defaultKind = request.DefaultButton;
  // 255 means the caller named no default. A named kind that is not among the buttons leaves
  // DefaultButton null.
  if (defaultKind == 255) {
    defaultKind = has(request.Buttons, mbOK)      ? mbOK
                  : has(request.Buttons, mbYes)   ? mbYes
                  : has(request.Buttons, mbRetry) ? mbRetry
                                                  : mbCancel;
  }
  // A Yes/No question thus answers No to Esc, and a lone OK button serves both Enter and Esc.
  const std::uint8_t cancelKind = has(request.Buttons, mbCancel) ? mbCancel : has(request.Buttons, mbNo) ? mbNo : mbOK;

  // 10. The row, centred (or in the space right of the check box).
  std::int32_t x = CheckBox ? (checkBoxWidth + 2 * marginX) + (clientWidth - checkBoxWidth - 2 * marginX - buttonsWidth) / 4
                            : (clientWidth - buttonsWidth) / 2;
  // Beside a check box the row starts a quarter of the spare width in: for a client width of 431
  // that is 140 + (431 - 110 - 30 - 261) / 4 = 147.
  const std::int32_t y = height + 2 * marginY;
  for (int pass = 0; pass < 2; ++pass) {
    for (int kind = 0; kind < MsgButtonKindCount; ++kind) {
      if (!(request.Buttons & MsgButton(static_cast<TMsgButtonKind>(kind)))) continue;
      // The first pass places every requested button except SecondPassButton and the second pass
      // only that one, which moves it to the right end of the row. At 255 no kind matches and the
      // first pass places them all.
      if ((pass == 0) == (kind == request.SecondPassButton)) continue;
      auto* button = new TButton(this);
      button->SetParent(this);
      button->SetText(MsgDlgButtonCaptions[static_cast<std::size_t>(kind)]);
      button->ModalResult = MsgButtonResults[static_cast<std::size_t>(kind)];
      // ButtonClick reads the kind back from Tag to report which answer was given.
      button->Tag = kind;
      button->SetBounds(x, y, buttonWidth, buttonHeight);
      x += buttonWidth + gap;
      if (kind == defaultKind) {
        button->WriteDefault(true);
        DefaultButton = button;
        WriteActiveControl(button);
      }
      if (kind == cancelKind) {
        button->Cancel = true;
        CancelButton = button;
      }
      button->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
      // Only a button whose result is mrCancel is left out, so No is named as an answer even where
      // Esc gives it.
      if (button->ModalResult != mrCancel) ButtonNames.push_back(withoutAmpersands(MsgDlgButtonCaptions[static_cast<std::size_t>(kind)]));
      Buttons.push_back(button);
    }
  }

  // 11. These hold for one message only.
  request.DefaultButton = 255;
  request.SecondPassButton = 255;

  // 12. The explanation, below the visible area until the box is ticked.
  if (Viewer) {
    Viewer->Margin = 4;
    Viewer->FontSize = 8;
    Viewer->BackgroundColor = clInfoBk;
    // The top is the present client height, just out of sight. CheckBoxClick relies on this: it
    // shrinks the dialog back to Viewer->Top. The height of 10 is a placeholder.
    Viewer->SetBounds(marginX / 2 + 2, GetClientHeight(), GetClientWidth() - marginX - 4, 10);
    std::string names;
    const std::size_t n = ButtonNames.size();
    // The formats start at two names, hence n - 2: Yes and No use entry 0. A single name is put in
    // the same kind of markup by hand.
    if (n >= 2 && n - 2 < BoldOrListFormats.size()) names = fillIn(BoldOrListFormats[n - 2], ButtonNames);
    else if (n == 1) names = "^b" + ButtonNames[0] + "^d";
    Viewer->SetText(fillIn(OptionalQuestionExplanation, {names, names}));
    // The text wraps to the width set above, so its height can be asked for only after both width
    // and text are in place.
    Viewer->SetBounds(Viewer->Left, Viewer->Top, Viewer->Width, Viewer->TextHeight());
    Bevel->SetBounds(Viewer->Left - 2, Viewer->Top - 2, Viewer->Width + 4, Viewer->Height + 4);
  }
}

void TMessageDlgForm::CheckBoxClick(TObject*) {
  // Without an explanation there is nothing to unfold, and the tick is simply read when a button
  // is clicked.
  if (OptionalOkOnly || !Viewer) return;
  if (CheckBox->ReadChecked()) {
    SetClientSize(GetClientWidth(), Viewer->Top + Viewer->Height + ScaleUI(8));
    Viewer->Show();
    Bevel->Show();
  } else {
    SetClientSize(GetClientWidth(), Viewer->Top);
    Viewer->Hide();
    Bevel->Hide();
  }
  // The grown dialog stays above the bottom of the work area.
  RECT work;
  GetWorkArea(work);
  // Only the top moves, and only when the lower edge would pass the work area: with its bottom at
  // 1040, a height of 400 and a top of 700, the dialog moves to 640. Clearing the box does not
  // move it back down.
  if (Top > work.bottom - Height) SetBounds(Left, work.bottom - Height, Width, Height);
}

void TMessageDlgForm::ButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TButton*>(Sender);
  if (!button) return;
  const bool ticked = CheckBox && CheckBox->ReadChecked();
  // The last argument is true only when Esc produced the click; clicking the same button with the
  // mouse passes false.
  MessageDialogButtonClicked(static_cast<std::uint8_t>(button->Tag), ticked, EscapePressed && button->Cancel);
}

void TMessageDlgForm::Dispatch(TMessage& M) {
  if (M.Msg != cmDialogKey) {
    TForm::Dispatch(M);
    return;
  }
  // Esc clicks the cancel button; what it answers is not remembered.
  const bool before = EscapePressed;
  // The flag is true only while this key is handled, which is when ButtonClick runs for Esc. The
  // earlier value comes back on both ways out, so an exception or a nested key cannot leave it
  // wrong for a later click.
  EscapePressed = M.WParam == VK_ESCAPE;
  try {
    TForm::Dispatch(M);
  } catch (...) {
    EscapePressed = before;
    throw;
  }
  EscapePressed = before;
}

// ---- the host --------------------------------------------------------------------

bool TFrameworkMessageBoxHost::IsTerminating() { return App && App->Terminated; }

void TFrameworkMessageBoxHost::ActivateLastPopup() {
  if (App) App->ActivateLastPopup();
}

bool TFrameworkMessageBoxHost::IsAppWindowVisible() { return App && App->Handle && IsWindowVisible(App->Handle); }

void TFrameworkMessageBoxHost::HideAppWindow() {
  if (App && App->Handle) ShowWindow(App->Handle, SW_HIDE);
}

void TFrameworkMessageBoxHost::PlaySoundEvent(int Event) {
  if (const auto& play = FrameworkHooks().PlaySoundEvent) play(Event);
}

// MessageRequest must be filled in before this call, since the constructor lays the dialog out
// from it. The form has no owner, so it is freed here on both the normal and the exception path.
TModalResult TFrameworkMessageBoxHost::RunMessageDialog() {
  auto* form = new TMessageDlgForm(nullptr);
  TModalResultValue result = 0;
  try {
    result = form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return static_cast<TModalResult>(result);
}

void TFrameworkMessageBoxHost::ShowPlainMessageBox(const std::string& Text) {
  if (App) App->MessageBox(Text, App->Title, MB_OK);
}

HWND TFrameworkMessageBoxHost::MainWindow() { return App && App->MainForm ? App->MainForm->Handle : nullptr; }

bool TFrameworkMessageBoxHost::GetSpellcheckFlags(std::uint32_t& Flags) {
  Flags = Options.Spellcheck.Flags2;
  return true;
}

void TFrameworkMessageBoxHost::SetSpellcheckFlags(std::uint32_t Flags) {
  // The field takes 16 bits; higher bits of Flags are dropped.
  Options.Spellcheck.Flags2 = static_cast<std::uint16_t>(Flags);
}

std::function<void(bool Held)>& MessageBoxSpellcheckHold() {
  // Returned by reference so that the spelling code can assign its function to it;
  // SetSpellcheckHeld does nothing until then.
  static std::function<void(bool)> hold;
  return hold;
}

void TFrameworkMessageBoxHost::SetSpellcheckHeld(bool Held) {
  if (const auto& hold = MessageBoxSpellcheckHold()) hold(Held);
}

void InstallMessageDialog() {
  // Static because SetMessageBoxHost is given its address; a local object would be gone when this
  // function returns.
  static TFrameworkMessageBoxHost host;
  SetMessageBoxHost(&host);
}
