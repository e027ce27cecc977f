// TEditW, TMemoW and the trap between their wide windows and the 8-bit
// control objects.
#include "ui/framework/controls/UnicodeEdits.h"

#include "platform/controls/Controls.h"
#include "platform/controls/TextMessages.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/forms/MethodThunk.h"

// ---- TWinControlTrap ----------------------------------------------------------------

TWinControlTrap::TWinControlTrap(TWinControl* C) : Control(C) {
  // The thunk is the window's procedure. It notes which message came in through the window so that
  // Intercept can tell it from one performed directly on the object. The previous note is put back
  // afterwards, because handling one message can bring in another before the first returns.
  Thunk = CreateMethodThunk([this](TMessage& M) {
    const UINT outer = EnteredMessage;
    EnteredMessage = M.Msg;
    Control->MainWndProc(M);
    EnteredMessage = outer;
  });
}

TWinControlTrap::~TWinControlTrap() { FreeMethodThunk(Thunk); }

void TWinControlTrap::Install() {
  // Runs again for each new window with the same thunk. With no window yet, Window becomes null
  // and Installed stays false.
  Window = Control->Handle;
  if (Window) SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Thunk));
}

bool TWinControlTrap::Intercept(TMessage& M) {
  const bool fromWindow = EnteredMessage != 0 && EnteredMessage == M.Msg;
  // The note is used up by the first look. Without this, a message of the same number performed on
  // the object while the window's own is being handled would also pass for a window message.
  EnteredMessage = 0;
  if (!Installed()) return false;
  // SendMessageA brings the message back through the thunk, this time marked as coming from the
  // window, so the second pass skips this branch and the control handles it with wide buffers.
  // That is why there is no endless loop.
  if (!fromWindow && TextCarrierOf(Window, M.Msg) != TTextCarrier::None) {
    M.Result = SendMessageA(Window, M.Msg, M.WParam, M.LParam);
    return true;
  }
  // Character 0x0416 becomes 0x041600FF. The upper limit leaves alone a value that already has
  // something in its high word.
  if (fromWindow && M.Msg == WM_CHAR && M.WParam >= 256 && M.WParam <= 0xFFFF)
    M.WParam = 0xFF | (M.WParam << 16);
  return false;
}

void TWinControlTrap::CallDefault(TMessage& M) {
  // 0x041600FF turns back into 0x0416. If a key event changed the low word, the test fails and the
  // event's choice stands; a plain 255 has an empty high word and passes unchanged.
  if (M.Msg == WM_CHAR && (M.WParam & 0xFFFF) == 0xFF && (M.WParam >> 16) != 0) M.WParam >>= 16;
  M.Result = CallWindowProcW(Control->DefWndProc ? Control->DefWndProc : DefWindowProcW, Window, M.Msg, M.WParam,
                             M.LParam);
}

namespace {

// Colour messages keep the framework's own handling.
bool FrameworkDefault(UINT Msg) {
  // Both the system's colour messages and the framework's cn counterparts form unbroken number
  // ranges, so two bounds cover each set.
  return (Msg >= WM_CTLCOLORMSGBOX && Msg <= WM_CTLCOLORSTATIC) || (Msg >= cnCtlColorMsgBox && Msg <= cnCtlColorStatic);
}

std::u16string WideText(TWinControl* C, const std::u16string& Kept) {
  // The window, when there is one, is the authority; the kept strings count only without it.
  if (C->Handle) return GetWindowTextString(C->Handle);
  // The wide text kept while it still says what the 8-bit one says.
  return !Kept.empty() && WideToAnsi(Kept) == C->KeptText ? Kept : AnsiToWide(C->KeptText);
}

TComponent* createEditW(TComponent* Owner) { return new TEditW(Owner); }
TComponent* createMemoW(TComponent* Owner) { return new TMemoW(Owner); }

}  // namespace

// ---- TEditW -----------------------------------------------------------------------------

const TClassInfo& TEditW::StaticClass() {
  static const TClassInfo info{"TEditW", &TEdit::StaticClass(), createEditW, {}};
  return info;
}

TEditW::TEditW(TComponent* AOwner) : TEdit(AOwner), Trap(std::make_unique<TWinControlTrap>(this)) {}
TEditW::~TEditW() = default;

void TEditW::CreateWindowHandle(const TCreateParams& P) {
  TEdit::CreateWindowHandle(P);
  // The trap goes in before the wide text is set, so that the text reaches a wide procedure and is
  // not converted to 8 bits on the way.
  Trap->Install();
  if (Handle && !KeptWide.empty()) SetWindowTextW(Handle, KeptWide.c_str());
  KeptWide.clear();
}

void TEditW::TearDownWindow() {
  // Read before the inherited teardown, while the window can still supply its UTF-16 text.
  KeptWide = GetTextW();
  TEdit::TearDownWindow();
}

void TEditW::HandleMessage(TMessage& M) {
  if (!Trap->Intercept(M)) TEdit::HandleMessage(M);
}

void TEditW::DefaultHandler(TMessage& M) {
  // Until the trap is installed, as during window creation, messages take the inherited path.
  if (Trap->Installed() && !FrameworkDefault(M.Msg)) Trap->CallDefault(M);
  else TEdit::DefaultHandler(M);
}

std::u16string TEditW::GetTextW() { return WideText(this, KeptWide); }

void TEditW::SetTextW(const std::u16string& Text) {
  // Setting the same text again sends no change notice.
  if (Text == GetTextW()) return;
  if (Handle) {
    SetWindowTextW(Handle, Text.c_str());
  } else {
    // Both forms are stored together: WideText trusts KeptWide only while its 8-bit form equals
    // KeptText, so a later 8-bit assignment wins over it.
    KeptWide = Text;
    KeptText = WideToAnsi(Text);
  }
  PerformMessage(cmTextChanged);
}

void TEditW::ReplaceSelW(const std::u16string& Text) {
  // The zero means the replacement cannot be undone by the user. With nothing selected, the text
  // is inserted at the caret.
  SendMessageW(GetHandle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Text.c_str()));
}

// ---- TMemoW -----------------------------------------------------------------------------

const TClassInfo& TMemoW::StaticClass() {
  static const TClassInfo info{"TMemoW", &TMemo::StaticClass(), createMemoW, {}};
  return info;
}

TMemoW::TMemoW(TComponent* AOwner) : TMemo(AOwner), Trap(std::make_unique<TWinControlTrap>(this)) {}
TMemoW::~TMemoW() = default;

void TMemoW::CreateWindowHandle(const TCreateParams& P) {
  TMemo::CreateWindowHandle(P);
  Trap->Install();
  if (Handle && !KeptWide.empty()) SetWindowTextW(Handle, KeptWide.c_str());
  KeptWide.clear();
}

void TMemoW::TearDownWindow() {
  // As in TEditW, the copy must be taken before the window goes.
  KeptWide = GetTextW();
  TMemo::TearDownWindow();
}

void TMemoW::HandleMessage(TMessage& M) {
  if (!Trap->Intercept(M)) TMemo::HandleMessage(M);
}

void TMemoW::DefaultHandler(TMessage& M) {
  if (Trap->Installed() && !FrameworkDefault(M.Msg)) Trap->CallDefault(M);
  else TMemo::DefaultHandler(M);
}

std::u16string TMemoW::GetTextW() { return WideText(this, KeptWide); }

void TMemoW::SetTextW(const std::u16string& Text) {
  if (Text == GetTextW()) return;
  if (Handle) {
    SetWindowTextW(Handle, Text.c_str());
  } else {
    // Stored as a pair for the comparison in WideText, as in TEditW.
    KeptWide = Text;
    KeptText = WideToAnsi(Text);
  }
  PerformMessage(cmTextChanged);
}
