// TComboBoxW, TListBoxW and TLabelW: wide windows under the 8-bit controls.
#include "ui/framework/controls/UnicodeLists.h"

#include "platform/controls/ListBoxes.h"
#include "platform/nls/CodePages.h"

namespace {

// Colour messages keep the framework's own handling.
bool frameworkDefault(UINT Msg) {
  return (Msg >= WM_CTLCOLORMSGBOX && Msg <= WM_CTLCOLORSTATIC) || (Msg >= cnCtlColorMsgBox && Msg <= cnCtlColorStatic);
}

std::u16string windowText(HWND W) {
  // The reported length may exceed the real one, so the string is cut to the count actually
  // copied. For "abc" the size is 3 and the call is given 4, the extra place being the string's
  // own terminator.
  std::u16string s(static_cast<std::size_t>(GetWindowTextLengthW(W)), u'\0');
  if (!s.empty()) s.resize(static_cast<std::size_t>(GetWindowTextW(W, s.data(), static_cast<int>(s.size()) + 1)));
  return s;
}

// Refills the 8-bit items and then the window's items with the true texts.
void refill(TWinControl* Control, TStrings& Items, const TWideStringList& List, UINT Reset, UINT Add, UINT SetData) {
  // Two passes: the first gives the control's 8-bit list its converted texts and objects, the
  // second replaces what the window holds with the UTF-16 texts. Both run inside one update of
  // Items.
  Items.BeginUpdate();
  Items.Clear();
  for (std::int32_t i = 0; i < List.Count; ++i) Items.AddObject(WideToAnsi(List.GetString(i)), List.GetObject(i));
  HWND w = Control->GetHandle();
  // The window is emptied after the 8-bit pass, so that items which that pass may have put there
  // do not appear twice.
  SendMessageW(w, Reset, 0, 0);
  for (std::int32_t i = 0; i < List.Count; ++i) {
    LRESULT at = SendMessageW(w, Add, 0, reinterpret_cast<LPARAM>(List.GetString(i).c_str()));
    // The data goes to the index the window returned, not to i, since a sorting window may place
    // the item elsewhere. A negative answer means the item was not added, and it gets no data.
    if (at >= 0) SendMessageW(w, SetData, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(List.GetObject(i)));
  }
  Items.EndUpdate();
}

template <class T>
TComponent* createComponent(TComponent* Owner) {
  // One factory template serves the three class records below, each naming its own class.
  return new T(Owner);
}

}  // namespace

// ---- TComboBoxW -------------------------------------------------------------------------------

const TClassInfo& TComboBoxW::StaticClass() {
  static const TClassInfo info{"TComboBoxW", &TComboBox::StaticClass(), createComponent<TComboBoxW>, {}};
  return info;
}

TComboBoxW::TComboBoxW(TComponent* AOwner) : TComboBox(AOwner), Trap(std::make_unique<TWinControlTrap>(this)) {}
TComboBoxW::~TComboBoxW() = default;

void TComboBoxW::CreateWindowHandle(const TCreateParams& P) {
  TComboBox::CreateWindowHandle(P);
  // Needs the handle that the inherited call has just created, and has to be repeated for every
  // new window.
  Trap->Install();
}

void TComboBoxW::BuildWindow() {
  // The inherited build comes first because it sets up EditPart and its thunk, which the steps
  // below rearrange.
  TComboBox::BuildWindow();
  // The edit part counts as a wide window: its procedures are set again
  // through the wide call.
  if (EditPart && EditPartProc) {
    // The saved procedure is put back before the wide one is read. Otherwise GetWindowLongPtrW
    // would return the thunk itself, and EditPartProc would lead back into it instead of to the
    // edit's own procedure.
    SetWindowLongPtrA(EditPart, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditPartProc));
    // The value read by the wide call may differ from the one saved before: Windows can return a
    // special handle that only CallWindowProc understands, so it must not be called directly.
    EditPartProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(EditPart, GWLP_WNDPROC));
    SetWindowLongPtrW(EditPart, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditPartThunk));
    WidePart = true;
  }
}

void TComboBoxW::HandleMessage(TMessage& M) {
  // A text message performed on the object is answered by Intercept and stops here; its second
  // trip, through the window, reaches the inherited handling.
  if (!Trap->Intercept(M)) TComboBox::HandleMessage(M);
}

void TComboBoxW::DefaultHandler(TMessage& M) {
  if (Trap->Installed() && !frameworkDefault(M.Msg)) Trap->CallDefault(M);
  else TComboBox::DefaultHandler(M);
}

// Without a window the answer is the 8-bit text widened; this class keeps no UTF-16 copy of its
// own.
std::u16string TComboBoxW::GetTextW() { return Handle ? windowText(Handle) : AnsiToWide(KeptText); }

void TComboBoxW::SetTextW(const std::u16string& Text) {
  if (Text == GetTextW()) return;
  SetWindowTextW(GetHandle(), Text.c_str());
  PerformMessage(cmTextChanged);
}

void TComboBoxW::GetItemsW(TWideStringList& List) {
  List.Clear();
  HWND w = GetHandle();
  // An error answer of -1 makes the loop run zero times and leaves List empty.
  const auto n = static_cast<std::int32_t>(SendMessageW(w, CB_GETCOUNT, 0, 0));
  for (std::int32_t i = 0; i < n; ++i) {
    // A failed length query also answers -1; raising it to 0 keeps it from turning into a huge
    // size. The terminator that CB_GETLBTEXT writes lands in the string's own terminator place.
    std::u16string s(static_cast<std::size_t>(std::max<LRESULT>(0, SendMessageW(w, CB_GETLBTEXTLEN, i, 0))), u'\0');
    SendMessageW(w, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(s.data()));
    List.AddObject(s, reinterpret_cast<void*>(SendMessageW(w, CB_GETITEMDATA, i, 0)));
  }
}

void TComboBoxW::SetItemsW(const TWideStringList& List) {
  // The combo box and the list box have different numbers for the same three operations, so refill
  // takes them as arguments.
  refill(this, *Items, List, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA);
}

// ---- TListBoxW --------------------------------------------------------------------------------

const TClassInfo& TListBoxW::StaticClass() {
  static const TClassInfo info{"TListBoxW", &TListBox::StaticClass(), createComponent<TListBoxW>, {}};
  return info;
}

TListBoxW::TListBoxW(TComponent* AOwner) : TListBox(AOwner), Trap(std::make_unique<TWinControlTrap>(this)) {}
TListBoxW::~TListBoxW() = default;

void TListBoxW::CreateWindowHandle(const TCreateParams& P) {
  TListBox::CreateWindowHandle(P);
  Trap->Install();
}

void TListBoxW::HandleMessage(TMessage& M) {
  if (!Trap->Intercept(M)) TListBox::HandleMessage(M);
}

void TListBoxW::DefaultHandler(TMessage& M) {
  if (Trap->Installed() && !frameworkDefault(M.Msg)) Trap->CallDefault(M);
  else TListBox::DefaultHandler(M);
}

void TListBoxW::SetItemsW(const TWideStringList& List) {
  refill(this, *Items, List, LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA);
}

std::u16string TListBoxW::GetItemW(std::int32_t Index) {
  HWND w = GetHandle();
  LRESULT n = SendMessageW(w, LB_GETTEXTLEN, static_cast<WPARAM>(Index), 0);
  // An index outside the list gives an error, returned as an empty string. With three items, index
  // 3 gives the same result as an item whose text is empty.
  if (n < 0) return {};
  std::u16string s(static_cast<std::size_t>(n), u'\0');
  SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
  return s;
}

// ---- TLabelW ------------------------------------------------------------------------------------

const TClassInfo& TLabelW::StaticClass() {
  static const TClassInfo info{"TLabelW", &TLabel::StaticClass(), createComponent<TLabelW>, {}};
  return info;
}

TLabelW::TLabelW(TComponent* AOwner) : TLabel(AOwner), Trap(std::make_unique<TWinControlTrap>(this)) {}
TLabelW::~TLabelW() = default;

void TLabelW::CreateWindowHandle(const TCreateParams& P) {
  TLabel::CreateWindowHandle(P);
  Trap->Install();
  // Puts back the text saved by TearDownWindow, after the trap has made the window wide. The copy
  // is then dropped, so it is filled only between a teardown and the next creation.
  if (Handle && !KeptWide.empty()) SetWindowTextW(Handle, KeptWide.c_str());
  KeptWide.clear();
}

void TLabelW::TearDownWindow() {
  // Taken while the handle is still valid, since GetTextW reads the window itself.
  KeptWide = GetTextW();
  TLabel::TearDownWindow();
}

void TLabelW::HandleMessage(TMessage& M) {
  if (!Trap->Intercept(M)) TLabel::HandleMessage(M);
}

void TLabelW::DefaultHandler(TMessage& M) {
  if (Trap->Installed() && !frameworkDefault(M.Msg)) Trap->CallDefault(M);
  else TLabel::DefaultHandler(M);
}

std::u16string TLabelW::GetTextW() { return Handle ? windowText(Handle) : AnsiToWide(KeptText); }

void TLabelW::SetTextW(const std::u16string& Text) {
  // An unchanged text returns before the window is touched and before cmTextChanged is performed.
  if (Text == GetTextW()) return;
  SetWindowTextW(GetHandle(), Text.c_str());
  PerformMessage(cmTextChanged);
}
