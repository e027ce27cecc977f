// The combo box control: window parameters, items, the edit part's messages
// and the drop-down notifications.
#include "ui/framework/controls/ComboBox.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/ui/Scaling.h"
#include "platform/controls/ListBoxes.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/forms/MethodThunk.h"

namespace {

// Set while a keyboard choice is being put back (shared by every combo box,
// as only one list is open at a time).
bool restoringSelection = false;

// Goes through GetHandle instead of reading Handle. Code that must not depend on a window being
// there tests Handle first and calls SendMessageA itself.
LRESULT sendToCombo(TComboBox* C, UINT Msg, WPARAM W = 0, LPARAM L = 0) { return SendMessageA(C->GetHandle(), Msg, W, L); }

// GetKeyState returns a negative value while a key is held. Notification uses this to tell a
// selection moved by the keyboard from one moved by the mouse.
bool navigationKeyHeld() {
  for (int key : {VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT})
    if (GetKeyState(key) < 0) return true;
  return false;
}

}  // namespace

// ---- TComboBoxStrings ---------------------------------------------------------------------------

std::int32_t TComboBoxStrings::GetCount() const { return static_cast<std::int32_t>(sendToCombo(ComboBox, CB_GETCOUNT)); }

// The strings live in the window, not in this object. A bad index makes the length query return a
// negative value, which becomes the exception.
std::string TComboBoxStrings::Get(std::int32_t Index) const {
  // Read at the item's real length.
  LRESULT n = sendToCombo(ComboBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(Index));
  if (n < 0) throw EQuilloraError("List index out of bounds (" + std::to_string(Index) + ")");
  // One more byte is reserved for the terminating zero that the window writes. The resize below
  // cuts it off again, and a failed read gives an empty string.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  n = sendToCombo(ComboBox, CB_GETLBTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(std::max<LRESULT>(n, 0)));
  return s;
}

TStringObject TComboBoxStrings::GetObject(std::int32_t Index) const {
  return reinterpret_cast<TStringObject>(sendToCombo(ComboBox, CB_GETITEMDATA, static_cast<WPARAM>(Index)));
}

void TComboBoxStrings::PutObject(std::int32_t Index, TStringObject Obj) {
  sendToCombo(ComboBox, CB_SETITEMDATA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Obj));
}

// Returns the index the window chose, which in a sorted combo box need not be the last one. Both
// failure codes, for a general error and for lack of space, are negative.
std::int32_t TComboBoxStrings::Add(const std::string& S) {
  LRESULT i = sendToCombo(ComboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
  if (i < 0) throw EQuilloraError("Unable to insert a line");
  return static_cast<std::int32_t>(i);
}

// Unlike Add, this places the string at Index even when the list is sorted, as CB_INSERTSTRING
// does not sort.
void TComboBoxStrings::Insert(std::int32_t Index, const std::string& S) {
  if (sendToCombo(ComboBox, CB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str())) < 0)
    throw EQuilloraError("Unable to insert a line");
}

void TComboBoxStrings::Delete(std::int32_t Index) { sendToCombo(ComboBox, CB_DELETESTRING, static_cast<WPARAM>(Index)); }

void TComboBoxStrings::Clear() {
  // The edit text stays.
  const std::string text = ComboBox->GetText();
  // CB_RESETCONTENT empties the edit part along with the list, which is why the text was read
  // beforehand and is set again afterwards.
  sendToCombo(ComboBox, CB_RESETCONTENT);
  ComboBox->SetText(text);
  ComboBox->Update();
}

void TComboBoxStrings::SetUpdateState(bool Updating) {
  sendToCombo(ComboBox, WM_SETREDRAW, Updating ? 0 : 1);
  // Changes made while redrawing was off were not painted, so the control is invalidated once it
  // is on again.
  if (!Updating) ComboBox->Invalidate();
}

// ---- TComboBox -------------------------------------------------------------------------------------

const TClassInfo& TComboBox::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TComboBox", &TWinControl::StaticClass(), [](TComponent* o) -> TComponent* { return new TComboBox(o); },
                 {}};
    for (const char* n : {"Color", "Enabled", "Font", "TabOrder", "TabStop", "Text", "Visible", "OnClick", "OnDblClick",
                          "OnEnter", "OnExit", "OnKeyDown"})
      i.Properties.push_back(PublishedProperty(n));
    i.Properties.push_back(EnumProperty<TComboBox, TComboBoxStyle>(
        "Style", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"},
        &TComboBox::ReadStyle, &TComboBox::WriteStyle));
    i.Properties.push_back(IntProperty<TComboBox, std::int32_t>("DropDownCount", &TComboBox::ReadDropDownCount,
                                                                &TComboBox::WriteDropDownCount));
    TPropInfo height;
    height.Name = "ItemHeight";
    height.ReadInt = [](TObject* o) { return static_cast<TComboBox*>(o)->ReadItemHeight(); };
    height.WriteInt = [](TObject* o, std::int64_t v) {
      static_cast<TComboBox*>(o)->WriteItemHeight(static_cast<std::int32_t>(v));
    };
    i.Properties.push_back(height);
    // The whole list is read and written as one string, through the text form of the string list.
    TPropInfo items;
    items.Name = "Items";
    items.Kind = TPropKind::String;
    items.ReadString = [](TObject* o) { return static_cast<TComboBox*>(o)->Items->GetTextStr(); };
    items.WriteString = [](TObject* o, const std::string& v) { static_cast<TComboBox*>(o)->Items->SetTextStr(v); };
    i.Properties.push_back(items);
    i.Properties.push_back(IntProperty<TComboBox, std::uint32_t>("MaxLength", &TComboBox::ReadMaxLength,
                                                                 &TComboBox::WriteMaxLength));
    i.Properties.push_back(BoolProperty<TComboBox>("Sorted", &TComboBox::ReadSorted, &TComboBox::WriteSorted));
    i.Properties.push_back(EventProperty("OnChange", &TComboBox::OnChange));
    i.Properties.push_back(EventProperty("OnDrawItem", &TComboBox::OnDrawItem));
    i.Properties.push_back(EventProperty("OnDropDown", &TComboBox::OnDropDown));
    i.Properties.push_back(EventProperty("OnMeasureItem", &TComboBox::OnMeasureItem));
    return i;
  }();
  return info;
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  StyleFlags = sfCaptureMouse | sfDoubleClicks | sfFixedHeight;
  Width = 145;
  Height = 25;
  TabStop = true;
  ParentColor = false;
  // The list object keeps a pointer back to this combo box and reaches the items through its
  // window.
  Items = std::make_unique<TComboBoxStrings>(this);
  Canvas = std::make_unique<TControlCanvas>();
  Canvas->SetControl(this);
  // The thunk gives Windows a plain window procedure that is bound to this object. EditPart and
  // EditPartProc are read when a message arrives, so the thunk can be made here, before either is
  // known, and serves every later window.
  EditPartThunk = CreateMethodThunk([this](TMessage& m) { HandlePartMessage(m, EditPart, EditPartProc); });
  ListPartThunk = CreateMethodThunk([this](TMessage& m) { HandlePartMessage(m, ListPart, ListPartProc); });
}

// The thunks must outlive the window, because the edit part calls its thunk until it is destroyed.
// BeforeDestruction therefore destroys the window first.
TComboBox::~TComboBox() {
  FreeMethodThunk(EditPartThunk);
  FreeMethodThunk(ListPartThunk);
}

void TComboBox::BeforeDestruction() {
  if (Handle) DestroyWindowHandle();
  TWinControl::BeforeDestruction();
}

void TComboBox::AfterLoad() {
  TWinControl::AfterLoad();
  // Scales the height once loading is done. A value written later through WriteItemHeight is taken
  // as it is.
  ItemHeight = ScaleUI(ItemHeight);
}

void TComboBox::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "COMBOBOX");
  // CBS_HASSTRINGS makes an owner-drawn combo box keep its strings too. Without it the text calls
  // in TComboBoxStrings would not give back the item text.
  P.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | CBS_HASSTRINGS;
  if (Sorted) P.Style |= CBS_SORT;
  switch (Style) {
    case csDropDown: P.Style |= CBS_DROPDOWN; break;
    case csSimple: P.Style |= CBS_SIMPLE; break;
    case csDropDownList: P.Style |= CBS_DROPDOWNLIST; break;
    // Both owner-drawn styles are drop-down lists, so they have no edit part. They differ in
    // whether the window asks for one item height or for a height per item.
    case csOwnerDrawFixed: P.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: P.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TComboBox::BuildWindow() {
  // Copied before the window is built, so that the text can be compared and restored after the
  // items are back, whatever happens to KeptText meanwhile.
  const std::string text = KeptText;
  TWinControl::BuildWindow();
  if (!Handle) return;
  SendMessageA(Handle, CB_LIMITTEXT, MaxLength, 0);
  if (SavedItems) {
    // Moved out of the member, so the saved copy is used once and freed at the end of this block.
    std::unique_ptr<TStringList> saved = std::move(SavedItems);
    Items->Assign(*saved);
    // A drop-down list shows its text by selecting that item, which only
    // now is there again.
    if (!text.empty() && GetText() != text) SendMessageA(Handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // The old child handle died with the previous window. It is cleared here, so a style without a
  // subclassed edit part does not keep a stale one.
  EditPart = ListPart = nullptr;
  if (Style == csDropDown) {
    EditPart = GetWindow(Handle, GW_CHILD);
    if (EditPart) {
      // Routes the edit part's messages to HandlePartMessage and keeps the former procedure, to
      // which that method passes on what it does not consume.
      EditPartProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(EditPart, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditPartThunk)));
      SendMessageA(EditPart, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
  }
}

// The items vanish with the window, so they are copied out first, and BuildWindow puts them into
// the next one. This is how they survive a change of Style or Sorted.
void TComboBox::TearDownWindow() {
  if (Handle && Items->GetCount() > 0) {
    SavedItems = std::make_unique<TStringList>();
    SavedItems->Assign(*Items);
  }
  TWinControl::TearDownWindow();
}

// The text has to be emptied separately, since Items->Clear deliberately puts it back.
void TComboBox::Clear() {
  SetText("");
  Items->Clear();
}

bool TComboBox::GetDroppedDown() { return sendToCombo(this, CB_GETDROPPEDSTATE) != 0; }
void TComboBox::SetDroppedDown(bool Value) { sendToCombo(this, CB_SHOWDROPDOWN, Value ? 1 : 0); }
// Without a selection the window returns CB_ERR, so the result is -1.
std::int32_t TComboBox::GetItemIndex() { return static_cast<std::int32_t>(sendToCombo(this, CB_GETCURSEL)); }
// Passing -1 removes the selection. CB_SETCURSEL sends no notification, so neither OnClick nor
// OnChange follows from this call.
void TComboBox::SetItemIndex(std::int32_t Value) { sendToCombo(this, CB_SETCURSEL, static_cast<WPARAM>(Value)); }

// Keeps the start of the selection and moves its end: with the start at 3, a length of 4 selects
// positions 3 to 7.
void TComboBox::SetSelLength(std::int32_t Value) {
  DWORD start = 0;
  sendToCombo(this, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
  sendToCombo(this, CB_SETEDITSEL, 0, MAKELPARAM(start, start + Value));
}

void TComboBox::SetSelText(const std::string& Value) {
  // The other styles are drop-down lists, which have no edit field to insert into.
  if (Style != csDropDown && Style != csSimple) return;
  GetHandle();
  if (HWND edit = GetWindow(Handle, GW_CHILD))
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TComboBox::WriteMaxLength(std::uint32_t Value) {
  MaxLength = Value;
  if (Handle) SendMessageA(Handle, CB_LIMITTEXT, Value, 0);
}

void TComboBox::WriteSorted(bool Value) {
  if (Sorted == Value) return;
  Sorted = Value;
  // CBS_SORT is fixed when the window is made, so a new window is needed. The saved items are
  // added to it again.
  RecreateWindow();
}

void TComboBox::WriteStyle(TComboBoxStyle Value) {
  if (Style == Value) return;
  Style = Value;
  StyleFlags |= sfFixedHeight;
  RecreateWindow();
}

// For owner-drawn styles, or without a window, the stored value counts. Otherwise the window is
// asked, as it derives the height from its font.
std::int32_t TComboBox::ReadItemHeight() {
  if (Style == csOwnerDrawFixed || Style == csOwnerDrawVariable || !Handle) return ItemHeight;
  return static_cast<std::int32_t>(SendMessageA(Handle, CB_GETITEMHEIGHT, 0, 0));
}

void TComboBox::WriteItemHeight(std::int32_t Value) {
  // Zero and negative heights are ignored. The value is only stored here, and the window receives
  // it when it asks through cnMeasureItem.
  if (Value > 0) ItemHeight = Value;
}

// The control itself is told through cmChanged before the event handler runs.
void TComboBox::Change() {
  PerformMessage(cmChanged);
  if (OnChange) OnChange(this);
}

void TComboBox::DropDown() {
  // The widest item, measured on the main form's canvas, or on the combo
  // box's own before the main form exists.
  TCanvas* canvas = App && App->MainForm ? static_cast<TCanvas*>(App->MainForm->GetCanvas()) : Canvas.get();
  canvas->Font->Assign(Font.get());
  std::int32_t widest = 0;
  const std::int32_t count = Items->GetCount();
  for (std::int32_t i = 0; i < count; ++i) widest = std::max(widest, canvas->MeasureTextWidth(Items->Get(i)));
  std::int32_t width = widest + DropDownExtraWidth;
  if (count > DropDownCount) width += GetSystemMetrics(SM_CYHSCROLL);
  // The list is never narrower than the control: at a Width of 145, a needed width of 120 still
  // gives 145.
  width = std::max(width, Width);
  DroppedWidth = width;
  sendToCombo(this, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width));
  // The event comes after the width is set, so items that a handler adds here are not measured
  // until the next opening.
  if (OnDropDown) OnDropDown(this);
}

// A handler replaces the default drawing entirely. In both cases the canvas is already attached to
// the item's device context, with font and colors set by cnDrawItem.
void TComboBox::DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  Canvas->FillRect(Rect);
  if (Index >= 0 && Index < Items->GetCount()) Canvas->TextOut(Rect.left + 2, Rect.top, Items->Get(Index));
}

// Height comes in holding ItemHeight and stays so when no handler is assigned.
void TComboBox::MeasureItem(std::int32_t Index, std::int32_t& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TComboBox::Notification(TMessage& M) {
  switch (HIWORD(M.WParam)) {
    case CBN_SELCHANGE:
      // Remembers an item reached with the keyboard in the open list. If the list is then
      // cancelled, CBN_SELENDCANCEL selects that item again, so moving to item 4 and cancelling
      // still ends on item 4.
      if (GetDroppedDown() && navigationKeyHeld()) {
        KeyboardSelection = true;
        SavedItemIndex = GetItemIndex();
      }
      return;
    case CBN_DBLCLK: DblClick(); return;
    case CBN_EDITCHANGE: Change(); return;
    case CBN_SETFOCUS:
      HasFocus = true;
      FocusChanged = true;
      return;
    case CBN_KILLFOCUS:
      HasFocus = false;
      FocusChanged = true;
      return;
    case CBN_DROPDOWN: {
      // Cleared before DropDown, whose event handler may move the focus, for instance by showing a
      // dialog. The focus notifications set it again, and the test below then sees the change.
      FocusChanged = false;
      DropDown();
      // The list's height: DropDownCount items at most, one at least.
      const std::int32_t n = std::max(1, std::min(Items->GetCount(), DropDownCount));
      // A combo box's window height includes its open list. With 3 items of 16 pixels and a Height
      // of 25 this is 3 * 16 + 25 + 2 = 75, and an empty list still gets one row.
      SetWindowPos(Handle, nullptr, 0, 0, Width, n * ReadItemHeight() + Height + 2,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      if (FocusChanged) {
        // Posted instead of sent, so that the messages are handled after this notification has
        // returned and the list has had its chance to open.
        PostMessageA(Handle, WM_CANCELMODE, 0, 0);
        if (!HasFocus) PostMessageA(Handle, CB_SHOWDROPDOWN, 0, 0);
      }
      KeyboardSelection = false;
      return;
    }
    case CBN_SELENDOK:
      // Putting back a keyboard choice raises Click and Change itself, so a nested notification
      // must not raise them a second time.
      if (restoringSelection) return;
      // The text is set before the events, so that their handlers already read the chosen item.
      // With nothing selected the text stays as it was.
      if (GetItemIndex() >= 0) SetText(Items->Get(GetItemIndex()));
      Click();
      Change();
      return;
    case CBN_SELENDCANCEL:
      if (KeyboardSelection && GetDroppedDown()) {
        // Cleared before the events run, so a further cancel during them does not restore the item
        // again.
        KeyboardSelection = false;
        restoringSelection = true;
        SetItemIndex(SavedItemIndex);
        Click();
        Change();
        restoringSelection = false;
      }
      return;
    default: return;
  }
}

// Receives the messages of a subclassed child through its thunk. A return before toPart swallows
// the message, while a break lets the child's former procedure handle it.
void TComboBox::HandlePartMessage(TMessage& M, HWND PartWindow, WNDPROC PartProcedure) {
  TForm* form = ParentFormOf(this);
  if (PartWindow == EditPart) {
    if (M.Msg == WM_SYSCOMMAND) {
      WindowProc(M);
      return;
    }
    // The form sees keyboard messages for the edit part first, and a true result ends their
    // handling here.
    if (M.Msg >= WM_KEYDOWN && M.Msg <= WM_SYSDEADCHAR + 1 && form && form->FilterChildKey(this, M)) return;
  }
  auto toPart = [&] {
    // The procedure has to be called in the matching character width, or typed characters would be
    // converted wrongly.
    M.Result = WidePart && PartWindow == EditPart
                   ? CallWindowProcW(PartProcedure, PartWindow, M.Msg, M.WParam, M.LParam)
                   : CallWindowProcA(PartProcedure, PartWindow, M.Msg, M.WParam, M.LParam);
  };
  switch (M.Msg) {
    case WM_SETFOCUS:
      // When the form does not accept this control as the focused one, the child never learns of
      // the focus.
      if (form && !form->RecordFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      if (ControlState & stFocusing) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (M.Msg == WM_SYSKEYDOWN && PartWindow == ListPart) break;
      if (DoKeyDown(M)) return;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (DoKeyUp(M)) return;
      break;
    case WM_CHAR:
      if (DoKeyPress(M)) return;
      // With the list open, Enter and Escape just close it and do not reach the edit part. The key
      // handlers have already had their turn.
      if ((M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) && GetDroppedDown()) {
        SetDroppedDown(false);
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (App) App->HintMouseMessage(this, M);
      break;
    case WM_GETDLGCODE:
      // Claims every key while the list is open, so that dialog navigation does not take Enter,
      // Escape or the arrow keys away from it.
      if (GetDroppedDown()) {
        M.Result = DLGC_WANTALLKEYS;
        return;
      }
      break;
    case cnKeyDown:
    case cnChar:
    case cnSysKeyDown:
    // These control notifications belong to the combo box as a whole, so its own window procedure
    // handles them.
    case cnSysChar: WindowProc(M); return;
    default: break;
  }
  toPart();
  if (M.Msg == WM_LBUTTONDBLCLK && (StyleFlags & sfDoubleClicks)) DblClick();
  if (PartWindow == EditPart) {
    // An edit control may pick new margins when its font changes, so they are set to zero again
    // after it has processed the message.
    if (M.Msg == WM_SETFONT) SendMessageA(PartWindow, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    // Raised after the child has handled the paste, so a handler finds the new text in place.
    if (M.Msg == WM_PASTE && OnAfterPaste) OnAfterPaste(this);
  }
}

void TComboBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_CREATE:
      // The window class must finish its own creation first, as only then can it take the text.
      DefaultHandler(M);
      if (!KeptText.empty()) SendMessageA(Handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(KeptText.c_str()));
      return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM: DefaultHandler(M); return;
    case WM_GETDLGCODE:
      TWinControl::Dispatch(M);
      // Adds to the base class's answer, whereas the edit part's version replaces it.
      if (GetDroppedDown()) M.Result |= DLGC_WANTALLKEYS;
      return;
    case cmCancelMode:
      // Closes the list when another control is the cause. The Handle test keeps SetDroppedDown
      // from being called without a window.
      if (reinterpret_cast<TControl*>(M.LParam) != this && Handle) SetDroppedDown(false);
      return;
    case WM_CHAR:
      if (DoKeyPress(M)) return;
      if ((M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) && GetDroppedDown()) {
        SetDroppedDown(false);
        return;
      }
      DefaultHandler(M);
      return;
    case WM_LBUTTONDOWN: {
      TWinControl::Dispatch(M);
      TForm* form = ParentFormOf(this);
      // The base class's handling of the click can leave the mouse captured. If this control did
      // not become the active one, the capture is given up.
      if (Handle && GetCapture() == Handle && form && form->ActiveControl != this) ReleaseCapture();
      return;
    }
    case cnCommand: Notification(M); return;
    case cnDrawItem: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
      const auto state = static_cast<TOwnerDrawState>(LOWORD(d->itemState));
      // An item ID of all ones means there is no item, as with the selection field of an empty
      // combo box. It becomes -1 here, and just the background is filled.
      const auto index = static_cast<std::int32_t>(d->itemID);
      Canvas->SetHandle(d->hDC);
      Canvas->Font->Assign(Font.get());
      Canvas->Brush->Assign(Brush.get());
      if (index >= 0 && (state & odSelected)) {
        // Set after the normal font and brush were assigned, so the highlight colors replace them
        // for a selected item.
        Canvas->Brush->WriteColor(clHighlight);
        Canvas->Font->Color = clHighlightText;
      }
      if (index >= 0) DrawItem(index, d->rcItem, state);
      else Canvas->FillRect(d->rcItem);
      if (state & odFocused) ::DrawFocusRect(d->hDC, &d->rcItem);
      // The device context belongs to the sender of the message, so the canvas lets go of it
      // before returning.
      Canvas->SetHandle(nullptr);
      M.Result = 1;
      return;
    }
    case cnMeasureItem: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
      std::int32_t h = ItemHeight;
      if (Style == csOwnerDrawFixed || Style == csOwnerDrawVariable)
        MeasureItem(static_cast<std::int32_t>(m->itemID), h);
      // A handler may return zero or a negative height. At least 1 is reported, which also keeps
      // the conversion to unsigned from producing a huge value.
      m->itemHeight = static_cast<UINT>(std::max(1, h));
      M.Result = 1;
      return;
    }
    default: break;
  }
  // These messages come from the child windows asking for their colors. The text and background
  // colors are set on their device context, and the returned brush paints the rest, so the parts
  // match the control's Font and Brush.
  if (M.Msg >= WM_CTLCOLORMSGBOX && M.Msg <= WM_CTLCOLORSTATIC) {
    auto dc = reinterpret_cast<HDC>(M.WParam);
    SetTextColor(dc, ResolveColorToRGB(Font->Color));
    SetBkColor(dc, ResolveColorToRGB(Brush->ReadColor()));
    M.Result = reinterpret_cast<LRESULT>(Brush->GetHandle());
    return;
  }
  TWinControl::Dispatch(M);
}
