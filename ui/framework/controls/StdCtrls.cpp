// Buttons, check boxes, radio buttons, the list box, the scroll-bar control,
// the label and the group box over the layer's system classes.
#include "ui/framework/controls/StdCtrls.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/graphics/Themes.h"
#include "core/ui/Scaling.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/ListBoxes.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ControlHelpers.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace {

// Wraps the Windows BUTTON, LISTBOX, SCROLLBAR and STATIC classes as components and paints a group
// box by hand. Settings live in fields: FillWindowParams turns them into window styles, and
// BuildWindow sends what the new window still needs, so a control can be torn down and rebuilt
// when a creation-time style changes. Notifications arrive in Dispatch as cn messages and keyboard
// or focus news as cm messages; what a class does not consume goes on to its base class. The list
// box keeps its strings in the window itself, so they are saved before the window goes and put
// back afterwards. Class records are built on first use, chained to the base class's record and
// registered at the end.
bool themed() { return ThemeServices()->ThemesEnabled(); }

// No Shift, Ctrl or Alt held.
bool noModifier() {
  // GetKeyState returns a signed SHORT whose high bit means "down", so a held key gives a negative
  // number and >= 0 means the key is up.
  return GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
}

bool isAccelerator(TControl* Control, WPARAM Key) {
  return IsAcceleratorChar(static_cast<char16_t>(Key), AnsiToWide(Control->GetText()));
}

// This is the ANSI call, so text passed through L must be a narrow string, which is how the
// list-box strings below hand it over.
LRESULT send(TWinControl* Control, UINT Msg, WPARAM W = 0, LPARAM L = 0) {
  return SendMessageA(Control->GetHandle(), Msg, W, L);
}

// One plain function per class, whose address goes into the class record as its factory. A record
// with nullptr in that place, such as TButtonControl's, offers no way to create an instance.
template <class T>
TComponent* make(TComponent* Owner) {
  return new T(Owner);
}

// Builds records from names alone. Properties that need the class's own accessors or event members
// are appended by the StaticClass functions afterwards.
std::vector<TPropInfo> published(std::initializer_list<const char*> Names) {
  std::vector<TPropInfo> out;
  for (const char* n : Names) out.push_back(PublishedProperty(n));
  return out;
}

}  // namespace

// Copies the caption without its accelerator marks. A '&' is skipped and the character after it
// copied unexamined, so a doubled one leaves a single '&': "Save && E&xit" becomes "Save & Exit".
// A lone '&' at the very end is dropped.
std::string StripAccelerators(const std::string& Caption) {
  std::string out;
  out.reserve(Caption.size());
  for (std::size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == '&') {
      if (i + 1 < Caption.size()) out += Caption[++i];
      continue;
    }
    out += Caption[i];
  }
  return out;
}

// ---- TButtonControl ------------------------------------------------------------------------

const TClassInfo& TButtonControl::StaticClass() {
  // A static inside the function is built at the first call, so the base class's record exists
  // before this one takes its address, whatever order the source files are initialised in.
  static const TClassInfo info{"TButtonControl", &TWinControl::StaticClass(), nullptr, {}};
  return info;
}

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

bool TButtonControl::HotKeyIsActive() { return OwnerFormActiveControlIsHotKey(this); }

void TButtonControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The focus moves before the system button sees the press. Moving it can itself make the
      // button send a command, so FocusingClick is true for just that call and the cnCommand
      // handlers ignore what arrives meanwhile. Without the flag, one press could count as two
      // clicks.
      if (Handle && !IsFocused()) {
        FocusingClick = true;
        SetFocus();
        FocusingClick = false;
        if (!IsFocused()) return;  // the focus change was refused: the press goes nowhere
      }
      break;
    case cnCommand:
      if (FocusingClick) return;
      break;
    case cnCtlColorStatic:
      // The parent's background is painted straight into the control's DC, and the hollow brush
      // returned keeps the system from filling over it.
      if (themed()) {
        ThemeServices()->PaintParentBackground(Handle, reinterpret_cast<HDC>(M.WParam), nullptr, false, nullptr);
        M.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return;
      }
      break;
    case WM_ERASEBKGND:
      // A result of 1 tells Windows the background is already erased. The parent's background is
      // painted later, when the control asks for its colours, so erasing here would only add
      // flicker.
      if (themed()) {
        M.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TWinControl::Dispatch(M);
}

// ---- TButton ---------------------------------------------------------------------------------

const TClassInfo& TButton::StaticClass() {
  // The lambda runs once and hands the static a finished record, so no caller sees it with part of
  // its properties missing.
  static const TClassInfo info = [] {
    TClassInfo i{"TButton", &TButtonControl::StaticClass(), make<TButton>,
                 published({"Caption", "Enabled", "Font", "TabOrder", "TabStop", "Visible", "OnClick", "OnEnter",
                            "OnExit", "OnKeyDown", "OnMouseDown", "OnMouseMove"})};
    i.Properties.push_back(BoolProperty<TButton>("Cancel", &TButton::ReadCancel, &TButton::WriteCancel));
    i.Properties.push_back(BoolProperty<TButton>("Default", &TButton::ReadDefault, &TButton::WriteDefault));
    TPropInfo modal = IntProperty<TButton, std::int32_t>("ModalResult", &TButton::ReadModalResult,
                                                         &TButton::WriteModalResult);
    // Pairs names with the integers they stand for, for instance "mrCancel" with 2. Click copies
    // these numbers to the form unchanged.
    modal.IntIdents = {{"mrNone", 0}, {"mrOk", 1},     {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4},
                       {"mrIgnore", 5}, {"mrYes", 6},  {"mrNo", 7},     {"mrAll", 8}};
    i.Properties.push_back(modal);
    return i;
  }();
  return info;
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  StyleFlags = sfOpaque | sfDoubleClicks;
  Width = 75;
  Height = 25;
  TabStop = true;
}

void TButton::FillWindowParams(TCreateParams& P) {
  TButtonControl::FillWindowParams(P);
  CreateSubClass(P, "BUTTON");
  // Default decides only the style the window is born with. Later changes go through
  // SetButtonStyle, which alters the live window without rebuilding it.
  P.Style |= Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (KeptText.find('\r') != std::string::npos) P.Style |= BS_MULTILINE;
}

void TButton::BuildWindow() {
  TButtonControl::BuildWindow();
  // A new window starts from the Default field. ShownAsDefault may then drift from it with each
  // cmFocusChanged, so the two must not be treated as one value.
  ShownAsDefault = Default;
}

void TButton::Click() {
  // The form gets its result before the base class's Click runs, so code called from there sees
  // the new value and can replace it, for instance with 0 (mrNone) to keep a dialog open. A button
  // whose own ModalResult is 0 resets the form's result to 0.
  if (TForm* form = ParentFormOf(this)) form->ModalResult = ModalResult;
  TButtonControl::Click();
}

void TButton::SetButtonStyle(bool ADefault) {
  if (!Handle) return;
  const DWORD wanted = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  // The low four bits of a button's style hold its type: 0 for a push button, 1 for the default
  // one. The message goes out only when the type differs, because its last argument, 1, forces a
  // redraw and would make buttons flicker at each focus change.
  if ((static_cast<DWORD>(GetWindowLongW(Handle, GWL_STYLE)) & 0xF) != wanted)
    SendMessageA(Handle, BM_SETSTYLE, wanted, 1);
}

void TButton::WriteDefault(bool Value) {
  Default = Value;
  if (!Handle) return;
  // Repeats the focus news for the control that is already active, so that buttons receiving it
  // work out again which of them is the default. Without a window there is nothing to restyle, and
  // BuildWindow picks the field up later.
  if (TForm* form = ParentFormOf(this))
    form->PerformMessage(cmFocusChanged, 0, reinterpret_cast<LPARAM>(form->ActiveControl));
}

void TButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cmFocusChanged: {
      // A focused button takes over the default role. With OK marked Default and the focus on
      // Cancel, OK gets false and Cancel true, so Enter presses Cancel. When the focus moves to an
      // edit box, or the sender is null, each button falls back to its own Default field and OK is
      // the default again.
      auto* sender = reinterpret_cast<TControl*>(M.LParam);
      ShownAsDefault = sender && sender->InheritsFrom("TButton") ? sender == this : Default;
      SetButtonStyle(ShownAsDefault);
      TButtonControl::Dispatch(M);
      return;
    }
    case cmDialogKey: {
      // Set around the whole handling of a dialog key, so code reached from Click can tell Enter
      // or Escape from a mouse press. Accelerator clicks through cmDialogChar do not set it.
      ClickedByDialogKey = true;
      // Enter follows ShownAsDefault, not Default, so it presses the button currently drawn as
      // default. Escape looks at Cancel alone, wherever the focus is.
      const bool wanted = (M.WParam == VK_RETURN && ShownAsDefault) || (M.WParam == VK_ESCAPE && Cancel);
      // A held modifier gives the key another meaning, so Alt+Enter or Shift+Escape is passed on
      // instead of pressing the button. A Result of 1 marks the key as used.
      if (wanted && noModifier() && CanFocus() && !HotKeyIsActive()) {
        Click();
        M.Result = 1;
      } else {
        TButtonControl::Dispatch(M);
      }
      ClickedByDialogKey = false;
      return;
    }
    case cmDialogChar:
      if (isAccelerator(this, M.WParam) && CanFocus() && !HotKeyIsActive()) {
        Click();
        M.Result = 1;
        return;
      }
      break;
    case cnCommand:
      // The base class has the same test, but BN_CLICKED is consumed here before the base class is
      // reached, so it has to be repeated.
      if (FocusingClick) return;
      if (HIWORD(M.WParam) == BN_CLICKED) {
        Click();
        return;
      }
      break;
    case cnBase + WM_CTLCOLORBTN:
      if (themed()) {
        ThemeServices()->PaintParentBackground(Handle, reinterpret_cast<HDC>(M.WParam), nullptr, false, nullptr);
        M.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return;
      }
      break;
    default: break;
  }
  TButtonControl::Dispatch(M);
}

// ---- TCheckBox ---------------------------------------------------------------------------------

const TClassInfo& TCheckBox::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TCheckBox", &TButtonControl::StaticClass(), make<TCheckBox>,
                 published({"Caption", "Color", "Enabled", "Font", "TabOrder", "TabStop", "Visible", "OnClick",
                            "OnEnter", "OnExit", "OnKeyDown", "OnMouseDown", "OnMouseMove"})};
    i.Properties.push_back(
        BoolProperty<TCheckBox>("AllowGrayed", &TCheckBox::ReadAllowGrayed, &TCheckBox::WriteAllowGrayed));
    i.Properties.push_back(BoolProperty<TCheckBox>("Checked", &TCheckBox::ReadChecked, &TCheckBox::WriteChecked));
    i.Properties.push_back(EnumProperty<TCheckBox, TCheckBoxState>("State", {"cbUnchecked", "cbChecked", "cbGrayed"},
                                                                   &TCheckBox::ReadState, &TCheckBox::WriteState));
    return i;
  }();
  return info;
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  StyleFlags = sfDoubleClicks;
  Width = 97;
  Height = 17;
  TabStop = true;
}

void TCheckBox::FillWindowParams(TCreateParams& P) {
  TButtonControl::FillWindowParams(P);
  CreateSubClass(P, "BUTTON");
  // BS_3STATE is the type that does not change its own mark: a click only notifies, and Toggle
  // decides the next state. The three-state type is used even when AllowGrayed is false, so that
  // code can still show cbGrayed.
  P.Style |= BS_3STATE | BS_TOP | BS_MULTILINE;
  P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCheckBox::BuildWindow() {
  TButtonControl::BuildWindow();
  // State goes to the window as a plain number, so the enum has to keep the order of BST_UNCHECKED
  // 0, BST_CHECKED 1 and BST_INDETERMINATE 2.
  if (Handle) SendMessageA(Handle, BM_SETCHECK, State, 0);
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it the box
// alternates between unchecked and checked, and a grayed state set by code leaves for checked at
// the first click.
void TCheckBox::Toggle() {
  switch (State) {
    case cbUnchecked: WriteState(AllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: WriteState(cbUnchecked); break;
    case cbGrayed: WriteState(cbChecked); break;
  }
}

// The one place where a change of state raises Click, so assigning State in code raises it just as
// a mouse click does. The field is stored first, so handlers read the new value, and the early
// return keeps a handler that assigns the same state from recursing.
void TCheckBox::WriteState(TCheckBoxState Value) {
  if (State == Value) return;
  State = Value;
  if (Handle) SendMessageA(Handle, BM_SETCHECK, State, 0);
  Click();
}

void TCheckBox::Click() {
  // cmChanged goes out before the base class's Click, so whoever listens to the message is up to
  // date by the time click handlers run.
  PerformMessage(cmChanged);
  TButtonControl::Click();
}

void TCheckBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cnCommand:
      if (FocusingClick) return;
      if (HIWORD(M.WParam) == BN_CLICKED) {
        Toggle();
        return;
      }
      break;
    case cmDialogChar:
      if (isAccelerator(this, M.WParam) && CanFocus()) {
        if (HotKeyIsActive()) break;
        SetFocus();
        // Toggles only if the focus really arrived, since a refused focus change means the user is
        // held elsewhere. The character still counts as used in that case.
        if (IsFocused()) Toggle();
        M.Result = 1;
        return;
      }
      break;
    case WM_SIZE:
      TButtonControl::Dispatch(M);
      // FillWindowParams took the class's redraw-on-resize flags away, so the control asks for its
      // own repaint after a change of size.
      Invalidate();
      return;
    default: break;
  }
  TButtonControl::Dispatch(M);
}

// Coloured check boxes and radio buttons: under visual styles the window is
// owner-drawn so the caption keeps the control's font colour.
namespace {
// Draws one item for a cnDrawItem message, whose LParam must point to a DRAWITEMSTRUCT. The mark
// comes from the theme through Element, while the caption is drawn separately because theme text
// would not use the control's font colour.
void drawColoredButton(TButtonControl* Control, TMessage& M, std::int32_t Element) {
  auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
  HDC dc = d->hDC;
  HBRUSH fill = CreateSolidBrush(GetBkColor(dc));
  FillRect(dc, &d->rcItem, fill);
  DeleteObject(fill);
  // The mark gets a square as high as the item, at its left edge, and the text starts a seventh of
  // that height further on. At a height of 17 the box is 17 by 17 and the text begins 17 + 17 / 7
  // = 19 pixels in.
  const int h = d->rcItem.bottom - d->rcItem.top;
  RECT box{d->rcItem.left, d->rcItem.top, d->rcItem.left + h, d->rcItem.top + h};
  ThemeServices()->PaintElement(dc, TThemeServices::ButtonPartState(Element), box, nullptr);
  SetTextColor(dc, ResolveColorToRGB(Control->Font->Color));
  SetBkMode(dc, TRANSPARENT);
  RECT text = d->rcItem;
  text.left += h + h / 7;
  const std::u16string caption = AnsiToWide(Control->GetText());
  // DT_NOPREFIX is left out on purpose of the '&' mark: the letter after it is underlined, so the
  // accelerator stays visible in the owner-drawn form.
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  M.Result = 1;
}
}  // namespace

const TClassInfo& TColorCheckBox::StaticClass() {
  static const TClassInfo info{"TColorCheckBox", &TCheckBox::StaticClass(), make<TColorCheckBox>, {}};
  return info;
}

void TColorCheckBox::FillWindowParams(TCreateParams& P) {
  TCheckBox::FillWindowParams(P);
  // The type bits hold one number, not separate flags, so the old type must be cleared first.
  // BS_3STATE (5) combined with BS_OWNERDRAW (11) would give 15, another type altogether. BS_TOP
  // and BS_MULTILINE lie outside the mask and survive.
  if (themed()) P.Style = (P.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TColorCheckBox::Dispatch(TMessage& M) {
  if (M.Msg == cnDrawItem && themed()) {
    // The state is read from the field, because an owner-drawn button keeps no check mark of its
    // own to ask for.
    drawColoredButton(this, M, State == cbChecked ? 18 : 14);
    return;
  }
  TCheckBox::Dispatch(M);
}

// ---- TRadioButton -------------------------------------------------------------------------------

const TClassInfo& TRadioButton::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TRadioButton", &TButtonControl::StaticClass(), make<TRadioButton>,
                 published({"Caption", "Color", "Enabled", "Font", "TabOrder", "TabStop", "Visible", "OnClick",
                            "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnMouseDown", "OnMouseMove"})};
    i.Properties.push_back(
        BoolProperty<TRadioButton>("Checked", &TRadioButton::ReadChecked, &TRadioButton::WriteChecked));
    return i;
  }();
  return info;
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  StyleFlags = sfDoubleClicks;
  Width = 113;
  Height = 17;
}

void TRadioButton::FillWindowParams(TCreateParams& P) {
  TButtonControl::FillWindowParams(P);
  CreateSubClass(P, "BUTTON");
  // The non-automatic type: the system neither checks the clicked button nor clears its
  // neighbours. WriteChecked does both.
  P.Style |= BS_RADIOBUTTON | BS_TOP | BS_MULTILINE;
}

void TRadioButton::BuildWindow() {
  TButtonControl::BuildWindow();
  if (Handle) SendMessageA(Handle, BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Keeps at most one radio button of a parent checked when one is set. The tab stop follows the
// mark, so Tab reaches the group at its checked button. Clearing returns early: a cleared button
// raises neither cmChanged nor Click, and does not touch its siblings, which also ends the
// recursion started below.
void TRadioButton::WriteChecked(bool Value) {
  if (Checked == Value) return;
  Checked = Value;
  WriteTabStop(Value);
  if (Handle) SendMessageA(Handle, BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!Value) return;
  if (Parent) {
    // A copy of the list, so the loop stays valid if clearing a sibling alters the parent's own
    // list. The group consists of the parent's direct children; radio buttons in another container
    // form a group of their own.
    const std::vector<TWinControl*> siblings = Parent->WinControls;
    for (TWinControl* c : siblings)
      if (c != this)
        if (auto* radio = dynamic_cast<TRadioButton*>(c)) radio->WriteChecked(false);
  }
  PerformMessage(cmChanged);
  Click();
}

void TRadioButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cnCommand:
      if (FocusingClick) return;
      if (HIWORD(M.WParam) == BN_CLICKED) {
        // Clicking a button that is already checked stops at the early return in WriteChecked, so
        // no second Click is raised.
        WriteChecked(true);
        return;
      }
      if (HIWORD(M.WParam) == BN_DOUBLECLICKED) {
        DblClick();
        return;
      }
      break;
    case cmDialogChar:
      if (isAccelerator(this, M.WParam) && CanFocus() && !HotKeyIsActive()) {
        // The accelerator moves the focus and nothing more; this branch itself sets no mark.
        SetFocus();
        M.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TButtonControl::Dispatch(M);
}

const TClassInfo& TColorRadioButton::StaticClass() {
  static const TClassInfo info{"TColorRadioButton", &TRadioButton::StaticClass(), make<TColorRadioButton>, {}};
  return info;
}

void TColorRadioButton::FillWindowParams(TCreateParams& P) {
  TRadioButton::FillWindowParams(P);
  // Clears the type before setting the new one, as in the colour check box: BS_RADIOBUTTON (4)
  // combined with 11 would also give 15.
  if (themed()) P.Style = (P.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TColorRadioButton::Dispatch(TMessage& M) {
  if (M.Msg == cnDrawItem && themed()) {
    drawColoredButton(this, M, Checked ? 10 : 6);
    return;
  }
  TRadioButton::Dispatch(M);
}

// ---- TListBoxStrings ------------------------------------------------------------------------------

std::int32_t TListBoxStrings::GetCount() const {
  // The list box window is the only store for the strings. This class keeps no copy, so count,
  // text and objects are asked from the window at each call.
  return static_cast<std::int32_t>(send(ListBox, LB_GETCOUNT));
}

std::string TListBoxStrings::Get(std::int32_t Index) const {
  // Read at the item's real length.
  LRESULT n = send(ListBox, LB_GETTEXTLEN, static_cast<WPARAM>(Index));
  // The list box answers LB_ERR, which is -1, for an index it does not have. The test must come
  // before the length is used as a size.
  if (n < 0) throw EQuilloraError("List index out of bounds (" + std::to_string(Index) + ")");
  // One byte more than the text, because LB_GETTEXT also writes the terminating zero. For "abc"
  // the buffer has 4 bytes, the call returns 3 and the resize cuts the zero off. A failed read
  // ends as an empty string.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  n = send(ListBox, LB_GETTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(std::max<LRESULT>(n, 0)));
  return s;
}

TStringObject TListBoxStrings::GetObject(std::int32_t Index) const {
  // The object's pointer is stored as the item's data value. The list does not own it: deleting an
  // item or clearing the list frees no object.
  return reinterpret_cast<TStringObject>(ListBox->GetItemData(Index));
}

void TListBoxStrings::PutObject(std::int32_t Index, TStringObject Obj) {
  ListBox->SetItemData(Index, reinterpret_cast<LRESULT>(Obj));
}

void TListBoxStrings::Put(std::int32_t Index, const std::string& S) {
  // A list box has no message that changes an item's text in place, so replacing a line can
  // disturb the selection. The selected index is noted first and set again afterwards.
  const std::int32_t selected = ListBox->ReadItemIndex();
  TStrings::Put(Index, S);
  ListBox->WriteItemIndex(selected);
}

std::int32_t TListBoxStrings::Add(const std::string& S) {
  // The returned index is where the string landed. In a sorted list that need not be the end, so
  // callers must use the result instead of assuming the last position. Both error codes, LB_ERR
  // and LB_ERRSPACE, are negative.
  LRESULT i = send(ListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
  if (i < 0) throw EQuilloraError("Unable to insert a line");
  return static_cast<std::int32_t>(i);
}

void TListBoxStrings::Insert(std::int32_t Index, const std::string& S) {
  // LB_INSERTSTRING puts the text exactly at Index even in a sorted list, unlike LB_ADDSTRING, so
  // it can break the sort order. An index of -1 appends.
  if (send(ListBox, LB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str())) < 0)
    throw EQuilloraError("Unable to insert a line");
}

void TListBoxStrings::Delete(std::int32_t Index) { ListBox->DeleteString(Index); }

void TListBoxStrings::Clear() { ListBox->ResetContent(); }

void TListBoxStrings::SetUpdateState(bool Updating) {
  // With redraw off, a long run of changes paints nothing. Switching it back on does not show what
  // changed meanwhile, hence the Invalidate when updating ends.
  send(ListBox, WM_SETREDRAW, Updating ? 0 : 1);
  if (!Updating) ListBox->Invalidate();
}

// ---- TListBox ----------------------------------------------------------------------------------------

const TClassInfo& TListBox::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TListBox", &TWinControl::StaticClass(), make<TListBox>,
                 published({"Align", "Color", "DragCursor", "DragMode", "Enabled", "Font", "TabOrder", "TabStop",
                            "Visible", "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter",
                            "OnExit", "OnKeyDown", "OnMouseDown", "OnMouseMove", "OnStartDrag"})};
    i.Properties.push_back(IntProperty<TListBox, std::int32_t>("Columns", &TListBox::ReadColumns, &TListBox::WriteColumns));
    i.Properties.push_back(
        BoolProperty<TListBox>("ExtendedSelect", &TListBox::ReadExtendedSelect, &TListBox::WriteExtendedSelect));
    i.Properties.push_back(
        BoolProperty<TListBox>("IntegralHeight", &TListBox::ReadIntegralHeight, &TListBox::WriteIntegralHeight));
    TPropInfo height;
    height.Name = "ItemHeight";
    height.ReadInt = [](TObject* o) { return static_cast<TListBox*>(o)->ReadItemHeight(); };
    height.WriteInt = [](TObject* o, std::int64_t v) {
      static_cast<TListBox*>(o)->WriteItemHeight(static_cast<std::int32_t>(v));
    };
    i.Properties.push_back(height);
    // The whole list travels as one string of lines, so reading or writing this property handles
    // the items together, not one by one.
    TPropInfo items;
    items.Name = "Items";
    items.Kind = TPropKind::String;
    items.ReadString = [](TObject* o) { return static_cast<TListBox*>(o)->Items->GetTextStr(); };
    items.WriteString = [](TObject* o, const std::string& v) { static_cast<TListBox*>(o)->Items->SetTextStr(v); };
    i.Properties.push_back(items);
    TPropInfo index;
    index.Name = "ItemIndex";
    index.ReadInt = [](TObject* o) { return static_cast<TListBox*>(o)->ReadItemIndex(); };
    index.WriteInt = [](TObject* o, std::int64_t v) {
      static_cast<TListBox*>(o)->WriteItemIndex(static_cast<std::int32_t>(v));
    };
    i.Properties.push_back(index);
    i.Properties.push_back(BoolProperty<TListBox>("MultiSelect", &TListBox::ReadMultiSelect, &TListBox::WriteMultiSelect));
    i.Properties.push_back(BoolProperty<TListBox>("Sorted", &TListBox::ReadSorted, &TListBox::WriteSorted));
    i.Properties.push_back(EnumProperty<TListBox, TListBoxStyle>(
        "Style", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable", "lbVirtualOwnerDraw"}, &TListBox::ReadStyle, &TListBox::WriteStyle));
    i.Properties.push_back(EventProperty("OnDrawItem", &TListBox::OnDrawItem));
    i.Properties.push_back(EventProperty("OnMeasureItem", &TListBox::OnMeasureItem));
    return i;
  }();
  return info;
}

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
  StyleFlags = sfDoubleClicks;
  Width = 121;
  Height = 97;
  TabStop = true;
  ParentColor = false;
  Items = std::make_unique<TListBoxStrings>(this);
  Canvas = std::make_unique<TControlCanvas>();
  Canvas->SetControl(this);
}

TListBox::~TListBox() = default;

void TListBox::AfterLoad() {
  TWinControl::AfterLoad();
  // The height read with the form is unscaled, so it is scaled once here. WriteItemHeight does not
  // scale, so values set at run time must already be in screen pixels.
  ItemHeight = ScaleUI(ItemHeight);
}

void TListBox::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "LISTBOX");
  P.Style &= ~WS_BORDER;
  P.Style |= WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY;
  // A virtual list holds only a count: LBS_NODATA requires the fixed owner-drawn style and forbids
  // stored strings and sorting, which is why Sorted is ignored for it below. The other styles take
  // LBS_HASSTRINGS, so their text can be read back even when they are owner-drawn.
  if (Style == lbVirtualOwnerDraw) P.Style |= LBS_NODATA | LBS_OWNERDRAWFIXED;
  else P.Style |= LBS_HASSTRINGS;
  if (Style == lbOwnerDrawFixed) P.Style |= LBS_OWNERDRAWFIXED;
  if (Style == lbOwnerDrawVariable) P.Style |= LBS_OWNERDRAWVARIABLE;
  if (Sorted && Style != lbVirtualOwnerDraw) P.Style |= LBS_SORT;
  // ExtendedSelect merely chooses the kind of multiple selection; with MultiSelect off it has no
  // effect.
  if (MultiSelect) P.Style |= ExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!IntegralHeight) P.Style |= LBS_NOINTEGRALHEIGHT;
  if (Columns != 0) P.Style |= LBS_MULTICOLUMN;
  P.ExStyle |= WS_EX_CLIENTEDGE;
  P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TListBox::BuildWindow() {
  TWinControl::BuildWindow();
  if (!Handle) return;
  // Asks for the full size again, since a list box that shows whole rows only may have trimmed its
  // height while being created.
  SetWindowPos(Handle, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
  SetColumnWidth();
  // The count must be back before the top row and the selection, as both refer to items that would
  // not exist yet. Setting SavedCount to 0 makes this a one-time restore.
  if (SavedCount > 0) {
    SetCount(SavedCount);
    SavedCount = 0;
    SetTopIndex(SavedTopIndex);
    WriteItemIndex(SavedItemIndex);
  }
  if (SavedItems) {
    // The saved list is moved out of its member first, so SavedItems is already empty while the
    // new window is being filled, and the copy is freed when this block ends.
    std::unique_ptr<TStringList> saved = std::move(SavedItems);
    Items->Assign(*saved);
    SetTopIndex(SavedTopIndex);
    WriteItemIndex(SavedItemIndex);
  }
}

void TListBox::TearDownWindow() {
  // Has to run before the base class destroys the window, because the contents live there. A
  // virtual list has only its count to save; the others copy their lines. An empty list saves
  // nothing.
  if (Handle && Style == lbVirtualOwnerDraw) {
    SavedCount = Items->GetCount();
    SavedTopIndex = GetTopIndex();
    SavedItemIndex = ReadItemIndex();
  } else if (Handle && Items->GetCount() > 0) {
    SavedItems = std::make_unique<TStringList>();
    SavedItems->Assign(*Items);
    SavedTopIndex = GetTopIndex();
    SavedItemIndex = ReadItemIndex();
  }
  TWinControl::TearDownWindow();
}

void TListBox::SetColumnWidth() {
  // Spreads the width evenly: a list 121 wide with 3 columns gets (121 - 4) / 3 = 39 pixels each.
  // The test for Columns > 0 also keeps the division from meeting zero.
  if (Handle && Columns > 0 && Width > 0) SendMessageA(Handle, LB_SETCOLUMNWIDTH, (Width - 4) / Columns, 0);
}

std::int32_t TListBox::ReadItemIndex() { return static_cast<std::int32_t>(send(this, LB_GETCURSEL)); }

void TListBox::WriteItemIndex(std::int32_t Value) {
  // In a multi-select list LB_GETCURSEL reports the item with the caret, selected or not. With the
  // caret on item 0 and nothing selected, asking for 0 must still select it, so an equal index is
  // enough only when something is selected or Value is negative.
  if (ReadItemIndex() == Value && (!MultiSelect || Value < 0 || GetSelCount() > 0)) return;
  if (MultiSelect) {
    // LB_SETCURSEL works for single selection only, so here each item is set or cleared in turn.
    // With Value -1 no index matches, which clears the whole selection, and the caret stays where
    // it is.
    for (std::int32_t i = Items->GetCount() - 1; i >= 0; --i) SetSelected(i, i == Value);
    if (Value >= 0) send(this, LB_SETCARETINDEX, static_cast<WPARAM>(Value));
  } else {
    send(this, LB_SETCURSEL, static_cast<WPARAM>(Value));
  }
}

// Meaningful for multi-select lists only: a single-select list box answers LB_ERR, so the result
// there is -1, not 0 or 1.
std::int32_t TListBox::GetSelCount() { return static_cast<std::int32_t>(send(this, LB_GETSELCOUNT)); }

bool TListBox::GetSelected(std::int32_t Index) {
  LRESULT r = send(this, LB_GETSEL, static_cast<WPARAM>(Index));
  if (r < 0) throw EQuilloraError("List index out of bounds (" + std::to_string(Index) + ")");
  return r != 0;
}

void TListBox::SetSelected(std::int32_t Index, bool Value) {
  if (MultiSelect) {
    // LB_SETSEL takes the state first and the index second, the reverse of most list-box messages.
    // An index of -1 addresses the whole list.
    if (send(this, LB_SETSEL, Value ? 1 : 0, Index) < 0)
      throw EQuilloraError("List index out of bounds (" + std::to_string(Index) + ")");
  } else if (Value) {
    // WriteItemIndex calls back into SetSelected only for multi-select lists, and this branch runs
    // only for the others, so the two cannot call each other in a circle. Clearing an item that is
    // not the current one changes nothing.
    WriteItemIndex(Index);
  } else if (ReadItemIndex() == Index) {
    WriteItemIndex(-1);
  }
}

std::int32_t TListBox::GetTopIndex() { return static_cast<std::int32_t>(send(this, LB_GETTOPINDEX)); }

void TListBox::SetTopIndex(std::int32_t Index) {
  if (GetTopIndex() != Index) send(this, LB_SETTOPINDEX, static_cast<WPARAM>(Index));
}

std::int32_t TListBox::ReadItemHeight() {
  // A standard list takes its row height from the font, so the window is asked through the
  // rectangle of item 0. The ItemHeight field answers for the owner-drawn styles and while there
  // is no window.
  if (Style == lbStandard && Handle) {
    RECT r{};
    SendMessageA(Handle, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r.bottom - r.top;
  }
  return ItemHeight;
}

void TListBox::WriteItemHeight(std::int32_t Value) {
  if (Value <= 0 || Value == ItemHeight) return;
  ItemHeight = Value;
  // An owner-drawn list asks for its row height while it is being set up, through cnMeasureItem,
  // so a new height takes effect by building the window again.
  RecreateWindow();
}

void TListBox::WriteColumns(std::int32_t Value) {
  if (Value == Columns) return;
  // LBS_MULTICOLUMN can be chosen only at creation, so crossing between 0 and any other number
  // needs a new window. Going from 2 to 3 only changes the column width. After a rebuild,
  // BuildWindow sets that width.
  const bool switching = (Columns == 0) != (Value == 0);
  Columns = Value;
  if (switching) RecreateWindow();
  else SetColumnWidth();
}

// List-box styles are fixed once the window exists, so this setter and the four after it rebuild
// it. TearDownWindow and BuildWindow carry the contents across, and the early return avoids that
// cost when nothing changes.
void TListBox::WriteExtendedSelect(bool Value) {
  if (Value == ExtendedSelect) return;
  ExtendedSelect = Value;
  RecreateWindow();
}

void TListBox::WriteIntegralHeight(bool Value) {
  if (Value == IntegralHeight) return;
  IntegralHeight = Value;
  RecreateWindow();
}

void TListBox::WriteMultiSelect(bool Value) {
  if (Value == MultiSelect) return;
  MultiSelect = Value;
  RecreateWindow();
}

void TListBox::WriteSorted(bool Value) {
  if (Value == Sorted) return;
  Sorted = Value;
  RecreateWindow();
}

void TListBox::WriteStyle(TListBoxStyle Value) {
  if (Value == Style) return;
  Style = Value;
  RecreateWindow();
}

// For lbVirtualOwnerDraw lists: Windows accepts LB_SETCOUNT only from a list created with
// LBS_NODATA. A negative count is taken as 0.
void TListBox::SetCount(std::int32_t Count) { send(this, LB_SETCOUNT, static_cast<WPARAM>(std::max(Count, 0))); }

std::int32_t TListBox::ItemAtPos(POINT Pos) {
  RECT client = GetClientRect();
  if (!PtInRect(&client, Pos)) return -1;
  const std::int32_t count = Items->GetCount();
  for (std::int32_t i = GetTopIndex(); i < count; ++i) {
    RECT r = ItemRect(i);
    // In one column, the first row that starts below the client area ends the search. With several
    // columns the next one begins at the top again, so a row too low says nothing about those
    // after it and the loop goes on.
    if (r.top > client.bottom && !Columns) break;
    if (PtInRect(&r, Pos)) return i;
  }
  return -1;
}

RECT TListBox::ItemRect(std::int32_t Index) {
  RECT r{};
  const std::int32_t count = Items->GetCount();
  // Index 0 is asked for even when the list is empty. An index beyond the count sends nothing and
  // returns the zero rectangle.
  if (Index == 0 || Index < count) {
    send(this, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  } else if (Index == count) {
    send(this, LB_GETITEMRECT, static_cast<WPARAM>(Index - 1), reinterpret_cast<LPARAM>(&r));
    // The index just past the end gets the place a next item would take: a last row from 32 to 48
    // gives 48 to 64. This is useful for marking a drop position after the last item.
    OffsetRect(&r, 0, r.bottom - r.top);
  }
  return r;
}

// Works out the smallest scroll that makes Index visible, without scrolling. With a client height
// of 100 and rows of 16, 6 whole rows fit. From top 0, index 5 keeps 0, while index 6 gives 6 - 6
// + 1 = 1, so it becomes the last full row. An index above the top becomes the top itself.
std::int32_t TListBox::TopIndexToShow(std::int32_t Index) {
  const std::int32_t rows = GetClientRect().bottom / std::max(1, ItemHeight);
  const std::int32_t top = GetTopIndex();
  if (Index < top) return Index;
  if (Index - rows >= top) return Index - rows + 1;
  return top;
}

LRESULT TListBox::GetItemData(std::int32_t Index) { return send(this, LB_GETITEMDATA, static_cast<WPARAM>(Index)); }

void TListBox::SetItemData(std::int32_t Index, LRESULT Data) {
  send(this, LB_SETITEMDATA, static_cast<WPARAM>(Index), Data);
}

void TListBox::DeleteString(std::int32_t Index) { send(this, LB_DELETESTRING, static_cast<WPARAM>(Index)); }

void TListBox::ResetContent() { send(this, LB_RESETCONTENT); }

void TListBox::DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  // A handler replaces the default drawing completely. Either way the canvas must already be
  // attached to the item's DC, with font and brush chosen, which the cnDrawItem branch does.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  Canvas->FillRect(Rect);
  if (Index < Items->GetCount()) Canvas->TextOut(Rect.left + 2, Rect.top, Items->Get(Index));
}

void TListBox::MeasureItem(std::int32_t Index, std::int32_t& Height) {
  // Height comes in holding ItemHeight, so without a handler the item keeps the common height.
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TListBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (DragMode == dmAutomatic && !Dragging()) {
        const POINT p = PointFromLParam(M.LParam);
        const bool shift = M.WParam & MK_SHIFT, ctrl = M.WParam & MK_CONTROL;
        // A press on an item that is already selected starts a drag without reaching the list box,
        // which would otherwise reduce the selection to that one item. Shift without Ctrl is left
        // out because it selects a range.
        if (MultiSelect && (!shift || ctrl)) {
          std::int32_t i = ItemAtPos(p);
          if (i >= 0 && GetSelected(i)) {
            // Dragging a selection keeps it whole.
            BeginDrag(false);
            return;
          }
        }
        // The list box handles the press first, so the item under the mouse is selected before the
        // drag begins. In a multi-select list, Shift or Ctrl means the user is still building the
        // selection, so no drag starts.
        TWinControl::Dispatch(M);
        if (!(MultiSelect && (shift || ctrl))) BeginDrag(false);
        return;
      }
      break;
    case cnKeyDown: {
      const WORD key = static_cast<WORD>(M.WParam);
      const bool ctrlOnly = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
      if (CtrlASelectsAll && key == 'A' && ctrlOnly) {
        // Index -1 selects the whole list, which Windows honours only for multiple selection. A
        // change made by message sends no LBN_SELCHANGE, so Click is called by hand.
        send(this, LB_SETSEL, 1, -1);
        Click();
        M.Result = 1;
        return;
      }
      if (EnterDblClicks && key == VK_RETURN) {
        DblClick();
        M.Result = 1;
        return;
      }
      break;
    }
    case cnCommand:
      switch (HIWORD(M.WParam)) {
        case LBN_SELCHANGE:
          PerformMessage(cmChanged);
          Click();
          return;
        case LBN_DBLCLK: DblClick(); return;
        default: return;
      }
    case cnDrawItem: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
      const auto state = static_cast<TOwnerDrawState>(LOWORD(d->itemState));
      // The item number is unsigned, and an empty list with the focus sends its largest value,
      // which becomes -1 here. Then only the background is filled and no item is drawn.
      const auto index = static_cast<std::int32_t>(d->itemID);
      // The DC belongs to this message alone, so the canvas borrows it and lets go below. Font and
      // brush are assigned afresh for each item, since a selected one drawn before has left its
      // highlight colours in them.
      Canvas->SetHandle(d->hDC);
      Canvas->Font->Assign(Font.get());
      Canvas->Brush->Assign(Brush.get());
      if (index >= 0 && (state & odSelected)) {
        Canvas->Brush->WriteColor(clHighlight);
        Canvas->Font->Color = clHighlightText;
      }
      if (index >= 0) DrawItem(index, d->rcItem, state);
      else Canvas->FillRect(d->rcItem);
      // The focus frame is drawn by inverting pixels, so it has to come after the item's own
      // drawing, which would paint over it.
      if ((state & odFocused) && !HideFocusRect) ::DrawFocusRect(d->hDC, &d->rcItem);
      Canvas->SetHandle(nullptr);
      M.Result = 1;
      return;
    }
    case cnMeasureItem: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
      std::int32_t h = ItemHeight;
      if (Style == lbOwnerDrawVariable) MeasureItem(static_cast<std::int32_t>(m->itemID), h);
      // A handler may give 0 or less. At least 1 is reported, so the list never gets rows without
      // height.
      m->itemHeight = static_cast<UINT>(std::max(1, h));
      M.Result = 1;
      return;
    }
    case WM_SIZE:
      TWinControl::Dispatch(M);
      // The column width derives from the control's width, so it is worked out again once the base
      // class has taken in the new size.
      SetColumnWidth();
      return;
    default: break;
  }
  TWinControl::Dispatch(M);
}

// ---- TScrollBar ---------------------------------------------------------------------------------------

const TClassInfo& TScrollBar::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TScrollBar", &TWinControl::StaticClass(), make<TScrollBar>,
                 published({"Enabled", "TabOrder", "TabStop", "Visible", "OnEnter", "OnExit", "OnKeyDown"})};
    i.Properties.push_back(EnumProperty<TScrollBar, TScrollBarKind>("Kind", {"sbHorizontal", "sbVertical"},
                                                                    &TScrollBar::ReadKind, &TScrollBar::WriteKind));
    i.Properties.push_back(IntProperty<TScrollBar, std::int32_t>("Max", &TScrollBar::ReadMax, &TScrollBar::WriteMax));
    i.Properties.push_back(IntProperty<TScrollBar, std::int32_t>("Min", &TScrollBar::ReadMin, &TScrollBar::WriteMin));
    i.Properties.push_back(
        IntProperty<TScrollBar, std::int32_t>("Position", &TScrollBar::ReadPosition, &TScrollBar::WritePosition));
    i.Properties.push_back(IntProperty<TScrollBar, std::int16_t>("SmallChange", &TScrollBar::ReadSmallChange,
                                                                 &TScrollBar::WriteSmallChange));
    i.Properties.push_back(IntProperty<TScrollBar, std::int16_t>("LargeChange", &TScrollBar::ReadLargeChange,
                                                                 &TScrollBar::WriteLargeChange));
    i.Properties.push_back(EventProperty("OnChange", &TScrollBar::OnChange));
    i.Properties.push_back(EventProperty("OnScroll", &TScrollBar::OnScroll));
    return i;
  }();
  return info;
}

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  StyleFlags = sfDoubleClicks;
  Width = 121;
  Height = GetSystemMetrics(SM_CYHSCROLL);
}

void TScrollBar::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "SCROLLBAR");
  P.Style |= Kind == sbVertical ? SBS_VERT : SBS_HORZ;
}

void TScrollBar::BuildWindow() {
  TWinControl::BuildWindow();
  if (!Handle) return;
  // The range goes first: the system clips a position to the current range, so a position of 500
  // would be cut if the window still had its initial one. Only the second call draws, so the bar
  // is painted once.
  SetScrollRange(Handle, SB_CTL, Min, Max, FALSE);
  SetScrollPos(Handle, SB_CTL, Position, TRUE);
}

void TScrollBar::SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t AMax) {
  // Raises the position to AMin, then lowers it to AMax: 15 in a range of 0 to 10 becomes 10.
  // Should AMin exceed AMax, AMax wins.
  std::int32_t pos = std::max(APosition, AMin);
  pos = std::min(pos, AMax);
  if (AMin != Min || AMax != Max) {
    Min = AMin;
    Max = AMax;
    // The bar is redrawn here only if the position stays the same; otherwise SetScrollPos just
    // below does it, which avoids painting twice. Change is raised for a new position, not for a
    // new range alone.
    if (Handle) SetScrollRange(Handle, SB_CTL, AMin, AMax, pos == Position);
  }
  if (pos != Position) {
    Position = pos;
    if (Handle) SetScrollPos(Handle, SB_CTL, pos, TRUE);
    Change();
  }
}

void TScrollBar::WriteKind(TScrollBarKind Value) {
  if (Value == Kind) return;
  Kind = Value;
  // Turning the bar swaps its sides, so 121 by 17 becomes 17 by 121. While loading, the size read
  // with the form already suits the kind and must not be swapped.
  if (!(ComponentState & csLoading)) SetBounds(Left, Top, Height, Width);
  RecreateWindow();
}

void TScrollBar::Change() {
  PerformMessage(cmChanged);
  if (OnChange) OnChange(this);
}

void TScrollBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cnHScroll:
    case cnVScroll: {
      // Codes above scEndScroll are folded into it, so the switch sees only known values. The
      // default branch leaves the position as it is.
      const auto code = static_cast<TScrollCode>(std::min<WORD>(LOWORD(M.WParam), scEndScroll));
      std::int32_t pos = Position;
      switch (code) {
        case scLineUp: pos -= SmallChange; break;
        case scLineDown: pos += SmallChange; break;
        case scPageUp: pos -= LargeChange; break;
        case scPageDown: pos += LargeChange; break;
        case scPosition:
        case scTrack: {
          // The scroll message carries just 16 bits of the position. Asking for SIF_TRACKPOS
          // returns the full 32-bit value, so dragging works in ranges beyond 65535.
          SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
          GetScrollInfo(Handle, SB_CTL, &si);
          pos = si.nTrackPos;
          break;
        }
        case scTop: pos = Min; break;
        case scBottom: pos = Max; break;
        default: break;
      }
      // std::clamp needs a lower bound no greater than the upper one, hence the inner max for a
      // range whose Max lies below Min.
      pos = std::clamp(pos, Min, std::max(Min, Max));
      // OnScroll runs before the position is stored, so a handler that reads Position still finds
      // the old value. OnChange follows from WritePosition.
      if (OnScroll) OnScroll(this, code, pos);
      WritePosition(pos);
      return;
    }
    case cnBase + WM_CTLCOLORSCROLLBAR:
      // The bar colours itself; the parent answers nothing.
      CallWindowProcA(DefWndProc, Handle, WM_CTLCOLORSCROLLBAR, M.WParam, M.LParam);
      M.Result = 0;
      return;
    default: break;
  }
  TWinControl::Dispatch(M);
}

// ---- TLabel ------------------------------------------------------------------------------------------

const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TLabel", &TWinControl::StaticClass(), make<TLabel>,
                 published({"Align", "Caption", "Color", "DragMode", "Enabled", "Font", "TabOrder", "TabStop",
                            "Visible", "OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove"})};
    i.Properties.push_back(EnumProperty<TLabel, TAlignment>("Alignment", {"taLeftJustify", "taRightJustify", "taCenter"},
                                                            &TLabel::ReadAlignment, &TLabel::WriteAlignment));
    i.Properties.push_back(BoolProperty<TLabel>("AutoSize", &TLabel::ReadAutoSize, &TLabel::WriteAutoSize));
    TPropInfo focus;
    focus.Name = "FocusControl";
    focus.Kind = TPropKind::Component;
    focus.ReadComponent = [](TObject* o) -> TComponent* { return static_cast<TLabel*>(o)->FocusControl; };
    focus.WriteComponent = [](TObject* o, TComponent* c) {
      // A component that is not a window control turns into null here, which clears the link
      // instead of storing something that cannot take the focus.
      static_cast<TLabel*>(o)->WriteFocusControl(dynamic_cast<TWinControl*>(c));
    };
    i.Properties.push_back(focus);
    return i;
  }();
  return info;
}

TLabel::TLabel(TComponent* AOwner) : TWinControl(AOwner) {
  StyleFlags = sfCaptureMouse | sfClickEvents | sfOpaque | sfDoubleClicks;
  Width = 65;
  Height = 17;
  AdjustBounds();
}

void TLabel::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "STATIC");
  // Without SS_NOTIFY a static control lets the mouse through to the window behind it, and the
  // label would get no clicks.
  P.Style |= SS_NOTIFY;
  switch (Alignment) {
    case taLeftJustify: P.Style |= SS_LEFT; break;
    case taRightJustify: P.Style |= SS_RIGHT; break;
    case taCenterJustify: P.Style |= SS_CENTER; break;
  }
}

void TLabel::AdjustBounds() {
  // While the form is being read, caption and font may not have their final values yet. AfterLoad
  // measures once they do.
  if (ComponentState & csReading) return;
  if (!AutoSize) return;
  // Accelerator marks are not shown, so they must not add to the width. An empty caption leaves
  // the size as it was.
  const std::string caption = StripAccelerators(GetText());
  if (caption.empty()) return;
  HDC dc = ScreenDC();
  HGDIOBJ old = SelectObject(dc, Font->GetHandle());
  // A caption of several lines is as wide as its widest line and as high as
  // all of them.
  SIZE size{};
  std::size_t start = 0;
  // The <= lets a line break at the very end count as one more, empty line. For "A\r\n" the pair
  // is taken as one break, start becomes 3, equal to the size, and a second line is measured.
  while (start <= caption.size()) {
    std::size_t end = caption.find_first_of("\r\n", start);
    if (end == std::string::npos) end = caption.size();
    SIZE line{};
    GetTextExtentPoint32A(dc, caption.c_str() + start, static_cast<int>(end - start), &line);
    if (end == start) {
      // An empty line is as high as any other.
      GetTextExtentPoint32A(dc, "X", 1, &line);
      line.cx = 0;
    }
    size.cx = std::max(size.cx, line.cx);
    size.cy += line.cy;
    if (end < caption.size() && caption[end] == '\r' && end + 1 < caption.size() && caption[end + 1] == '\n') ++end;
    start = end + 1;
  }
  SelectObject(dc, old);
  // Leaves room of four window borders in each direction: with borders of 1 pixel, a text of 50 by
  // 13 makes a label of 54 by 17.
  SetBounds(Left, Top, size.cx + 4 * GetSystemMetrics(SM_CXBORDER), size.cy + 4 * GetSystemMetrics(SM_CYBORDER));
}

void TLabel::AfterLoad() {
  TWinControl::AfterLoad();
  AdjustBounds();
}

void TLabel::WriteAlignment(TAlignment Value) {
  if (Value == Alignment) return;
  Alignment = Value;
  RecreateWindow();
}

void TLabel::WriteAutoSize(bool Value) {
  AutoSize = Value;
  // Switching it on fits the label at once; switching it off keeps the current size.
  if (Value) AdjustBounds();
}

void TLabel::WriteFocusControl(TWinControl* Value) {
  if (FocusControl == Value) return;
  // The label does not own this control. It registers to be told when the control is destroyed,
  // and ComponentNotify then clears the pointer. The old registration is withdrawn first, so only
  // the present target reports back.
  if (FocusControl) FocusControl->RemoveFreeNotification(this);
  FocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TLabel::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TWinControl::ComponentNotify(Component, Operation);
  if (Operation == TComponentOperation::Remove && Component == FocusControl) FocusControl = nullptr;
}

void TLabel::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cmDialogChar: {
      M.Result = 0;
      const bool hotKey = OwnerFormActiveControlIsHotKey(this);
      // The label's accelerator acts for its partner: the focus goes to FocusControl, never to the
      // label. A combo box with a window is also dropped open, so its choices show at once.
      if (FocusControl && Enabled && isAccelerator(this, M.WParam) && !hotKey && FocusControl->CanFocus()) {
        FocusControl->SetFocus();
        if (FocusControl->InheritsFrom("TComboBox") && FocusControl->HandleAllocated())
          SendMessageA(FocusControl->Handle, CB_SHOWDROPDOWN, TRUE, 0);
        M.Result = 1;
      }
      return;  // a label never passes the character on
    }
    case cmFontChanged:
    case cmTextChanged:
      // The base class goes first, so that the measuring uses the new font or text.
      TWinControl::Dispatch(M);
      AdjustBounds();
      return;
    case cnCtlColorStatic:
      if (themed()) {
        auto dc = reinterpret_cast<HDC>(M.WParam);
        // Without the transparent mode the text would be drawn on a solid box, covering the
        // parent's background just painted.
        SetBkMode(dc, TRANSPARENT);
        ThemeServices()->PaintParentBackground(Handle, dc, nullptr, false, nullptr);
        SetTextColor(dc, ResolveColorToRGB(Font->Color));
        M.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return;
      }
      break;
    default: break;
  }
  TWinControl::Dispatch(M);
}

const TClassInfo& TNonDlgLabel::StaticClass() {
  static const TClassInfo info{"TNonDlgLabel", &TLabel::StaticClass(), make<TNonDlgLabel>, {}};
  return info;
}

void TNonDlgLabel::FillWindowParams(TCreateParams& P) {
  TLabel::FillWindowParams(P);
  // Shows '&' as an ordinary character; otherwise the static control would swallow it and
  // underline the next letter.
  P.Style |= SS_NOPREFIX;
}

// ---- TGroupBox ---------------------------------------------------------------------------------------

const TClassInfo& TGroupBox::StaticClass() {
  static const TClassInfo info{"TGroupBox", &TCustomControl::StaticClass(), make<TGroupBox>,
                               published({"Caption", "Align", "Color", "Enabled", "Font", "Visible"})};
  return info;
}

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags = sfAcceptsChildren | sfCaptureMouse | sfClickEvents | sfDoubleClicks | sfThemedBackground;
  Width = 185;
  Height = 105;
}

void TGroupBox::FillWindowParams(TCreateParams& P) {
  TCustomControl::FillWindowParams(P);
  P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TGroupBox::AlignChildren(TControl* Control, RECT& Rect) {
  Canvas->Font->Assign(Font.get());
  const std::int32_t h = Canvas->LineHeight();
  // Takes the caption line off the top, then 2 pixels off each side. With a line height of 13, an
  // area of 185 by 105 leaves children 2 to 183 across and 15 to 103 down.
  Rect.top += h;
  InflateRect(&Rect, -2, -2);
  TCustomControl::AlignChildren(Control, Rect);
}

void TGroupBox::Paint() {
  Canvas->Font->Assign(Font.get());
  const std::int32_t h = Canvas->LineHeight();
  const std::string caption = GetText();
  if (themed()) {
    const std::u16string text = AnsiToWide(caption);
    // With no caption this stays an empty rectangle, so nothing is cut out of the frame and the
    // frame starts at the top, 0 / 2 = 0.
    RECT captionRect{8, 0, 8, 0};
    if (!text.empty()) {
      captionRect.right = 8 + Canvas->TextWidthW(text);
      captionRect.bottom = h;
    }
    // The frame's top edge runs through the middle of the caption: at a line height of 13 it
    // starts at 6.
    RECT frame{0, captionRect.bottom / 2, Width, Height};
    HDC dc = Canvas->DeviceContext();
    // Keeps the frame line out of the caption's place, since the text gets no background of its
    // own. The clip must be lifted again before PaintText, which draws in exactly that area.
    ExcludeClipRect(dc, captionRect.left, captionRect.top, captionRect.right, captionRect.bottom);
    ThemeServices()->PaintElement(dc, TThemeServices::ButtonPartState(Enabled ? 22 : 23), frame, nullptr);
    SelectClipRgn(dc, nullptr);
    if (!text.empty())
      ThemeServices()->PaintText(dc, TThemeServices::ButtonPartState(Enabled ? 22 : 23), text, captionRect, 0, 0);
    return;
  }
  // The classic look is an engraved line made of two frames: the light one first, then the dark
  // one a pixel up and to the left, partly covering it.
  RECT r{1, h / 2, Width, Height};
  Canvas->Brush->WriteColor(clBtnHighlight);
  Canvas->FrameRect(r);
  OffsetRect(&r, -1, -1);
  Canvas->Brush->WriteColor(clBtnShadow);
  Canvas->FrameRect(r);
  if (caption.empty()) return;
  const std::u16string text = AnsiToWide(caption);
  RECT t{8, 0, 0, h};
  HDC dc = Canvas->DeviceContext();
  // This first call draws nothing; it only fills in the rectangle's right and bottom edges. The
  // fill below then blanks the frame just behind the text, leaving a gap in the line.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_CALCRECT);
  Canvas->Brush->WriteColor(Color);
  Canvas->FillRect(t);
  Canvas->EnsureSelected(0xFF);
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE);
}

void TGroupBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
      TCustomControl::Dispatch(M);
      Invalidate();
      return;
    case cmTextChanged:
      TCustomControl::Dispatch(M);
      Invalidate();
      // Realign lays the children out again, since their area is computed from the caption line.
      Realign();
      return;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

// ---- registration ----------------------------------------------------------------------------------

void RegisterStandardControls() {
  // The records are statics inside the StaticClass functions and live until the program ends, so
  // passing them on by reference is enough. A control class added here needs its own entry in this
  // list.
  for (const TClassInfo* info :
       {&TButtonControl::StaticClass(), &TButton::StaticClass(), &TCheckBox::StaticClass(),
        &TColorCheckBox::StaticClass(), &TRadioButton::StaticClass(), &TColorRadioButton::StaticClass(),
        &TListBox::StaticClass(), &TScrollBar::StaticClass(), &TLabel::StaticClass(), &TNonDlgLabel::StaticClass(),
        &TGroupBox::StaticClass(), &TScrollBarEx::StaticClass(), &TComboBox::StaticClass(),
        &TComboBoxW::StaticClass(), &TListBoxW::StaticClass(), &TLabelW::StaticClass()})
    RegisterComponentClass(*info);
}
