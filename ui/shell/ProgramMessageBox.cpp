// The program's messages (see ProgramMessageBox.h).
#include "ui/shell/ProgramMessageBox.h"

#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/ModeFlags.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Dialogs.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/MessageDlg.h"
#include "ui/shell/DocDispatcher.h"

namespace {

class TProgramMessageBoxHost : public TFrameworkMessageBoxHost {
 public:
  // After every message the interface is brought up to date on the next
  // idle pass, and an operation in progress learns that a message was shown.
  void AfterMessage() override {
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
    if (TDoc* doc = GetActiveDoc(); doc && doc->Flag(mfInDispatcher)) doc->SetFlag(mfMessageShown, true);
  }
};

std::uint8_t kindOf(unsigned Flags) {
  switch (Flags & MB_ICONMASK) {
    case MB_ICONERROR: return mkError;
    case MB_ICONQUESTION: return mkConfirmation;
    case MB_ICONWARNING: return mkWarning;
    case MB_ICONINFORMATION: return mkInformation;
    default: return mkPlain;
  }
}

// The buttons of the set, in the order the default button counts them.
std::vector<TMsgButtonKind> buttonsOf(unsigned Flags) {
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {mbOK, mbCancel};
    case MB_ABORTRETRYIGNORE: return {mbAbort, mbRetry, mbIgnore};
    case MB_YESNOCANCEL: return {mbYes, mbNo, mbCancel};
    case MB_YESNO: return {mbYes, mbNo};
    case MB_RETRYCANCEL: return {mbRetry, mbCancel};
    default: return {mbOK};
  }
}

int answerOf(TModalResult Result) {
  switch (Result) {
    case mrOk: return IDOK;
    case mrAbort: return IDABORT;
    case mrRetry: return IDRETRY;
    case mrIgnore: return IDIGNORE;
    case mrYes: return IDYES;
    case mrNo: return IDNO;
    default: return IDCANCEL;
  }
}

}  // namespace

int ShowSystemMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  // The dialog failing falls back to the application's message box: that
  // one is the desktop's plain notice.
  static bool showing = false;
  if (showing) {
    MessageBoxW(nullptr, AnsiToWide(Text).c_str(), AnsiToWide(Caption).c_str(), MB_OK);
    return IDOK;
  }
  showing = true;
  const std::vector<TMsgButtonKind> buttons = buttonsOf(Flags);
  TMsgButtons set = 0;
  for (TMsgButtonKind b : buttons) set |= MsgButton(b);
  const std::size_t defaultIndex = (Flags & MB_DEFMASK) >> 8;
  if (defaultIndex < buttons.size()) MessageRequest.DefaultButton = buttons[defaultIndex];
  MessageRequest.Caption = Caption;
  TModalResult result = mrCancel;
  try {
    result = ShowMessageBox(Text, kindOf(Flags), set);
  } catch (...) {
    showing = false;
    throw;
  }
  showing = false;
  // A box with OK alone answers OK however it was closed.
  return buttons.size() == 1 ? IDOK : answerOf(result);
}

TMessageBoxHost& ProgramMessageBoxHost() {
  static TProgramMessageBoxHost host;
  return host;
}

void InstallProgramMessageBox() { SetMessageBoxHost(&ProgramMessageBoxHost()); }

void InstallSystemMessageBox() {
  SetSystemMessageBox([](HWND, const std::string& Text, const std::string& Caption, UINT Flags) {
    return ShowSystemMessageBox(Text, Caption, Flags);
  });
}
