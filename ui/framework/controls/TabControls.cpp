// The tab strip, its tab texts and the page control with its sheets.
#include "ui/framework/controls/TabControls.h"

#include <cstring>
#include <vector>

#include "core/Exceptions.h"
#include "platform/controls/CommonControls.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/framework/controls/FormReader.h"
#include "ui/framework/forms/Form.h"

namespace {

// One instance of this template per class gives the class info a plain function pointer that
// creates the component for its owner.
template <class T>
TComponent* newComponent(TComponent* Owner) {
  return new T(Owner);
}

std::vector<TPropInfo> publishedProperties(std::initializer_list<const char*> Names) {
  std::vector<TPropInfo> out;
  for (const char* n : Names) out.push_back(PublishedProperty(n));
  return out;
}

// Uses GetHandle(), not the Handle field, and does not test the result. Methods that must cope
// with a missing window test Handle before they send.
LRESULT sendTo(TWinControl* Control, UINT Msg, WPARAM W = 0, LPARAM L = 0) {
  return SendMessageA(Control->GetHandle(), Msg, W, L);
}

// The first buffer a tab text is read into; longer texts are read again
// into a larger one, so no text is cut.
constexpr int FirstTextBuffer = 4096;
// This is 67,108,864 bytes, reached from 4096 after 14 doublings. It ends the loop in Get and
// keeps the doubled size well inside an int.
constexpr int LargestTextBuffer = 1 << 26;

}  // namespace

// ---- TTabStrings ----------------------------------------------------------------------------

std::string TTabStrings::Get(std::int32_t Index) const {
  for (int size = FirstTextBuffer;; size *= 2) {
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer.data();
    item.cchTextMax = size;
    if (!sendTo(TabControl, TCM_GETITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item)))
      throw EQuilloraError("Tab index out of bounds (" + std::to_string(Index) + ")");
    const std::size_t length = std::strlen(buffer.data());
    // A text that fills the buffer looks the same as one that was cut, so at least one spare byte
    // is required. With 4095 characters, 4095 + 1 < 4096 fails and the text is read again into
    // 8192 bytes, where it passes. At the largest size the text is taken as read.
    if (length + 1 < static_cast<std::size_t>(size) || size >= LargestTextBuffer)
      return std::string(buffer.data(), length);
  }
}

std::int32_t TTabStrings::GetCount() const { return static_cast<std::int32_t>(sendTo(TabControl, TCM_GETITEMCOUNT)); }

// Null can mean a tab without an object or an index with no tab; unlike Get, this does not throw.
TStringObject TTabStrings::GetObject(std::int32_t Index) const {
  TCITEMA item{};
  item.mask = TCIF_PARAM;
  if (!sendTo(TabControl, TCM_GETITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<TStringObject>(item.lParam);
}

// The object pointer is kept in the tab's own lParam and is not owned. The mask names that field
// alone, so the text stays, and a failed call is not reported.
void TTabStrings::PutObject(std::int32_t Index, TStringObject Obj) {
  TCITEMA item{};
  item.mask = TCIF_PARAM;
  item.lParam = reinterpret_cast<LPARAM>(Obj);
  sendTo(TabControl, TCM_SETITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
}

void TTabStrings::Put(std::int32_t Index, const std::string& S) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  // The same structure serves for reading and writing texts, so its pointer is not const; the
  // control does not write through it when an item is set.
  item.pszText = const_cast<char*>(S.c_str());
  if (!sendTo(TabControl, TCM_SETITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item)))
    throw EQuilloraError("Tab index out of bounds (" + std::to_string(Index) + ")");
  // A longer or shorter text can change the number of tab rows, and with it the room left for the
  // children.
  TabControl->TabsChanged();
}

// The mask covers the text alone, so a new tab has no object until PutObject gives it one. The
// message returns the new index or -1, which is why the test is for a negative value and not for
// zero.
void TTabStrings::Insert(std::int32_t Index, const std::string& S) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(S.c_str());
  if (sendTo(TabControl, TCM_INSERTITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item)) < 0)
    throw EQuilloraError("Failed to insert tab");
  TabControl->TabsChanged();
}

void TTabStrings::Delete(std::int32_t Index) {
  if (!sendTo(TabControl, TCM_DELETEITEM, static_cast<WPARAM>(Index)))
    throw EQuilloraError("Failed to delete tab (" + std::to_string(Index) + ")");
  TabControl->TabsChanged();
}

void TTabStrings::Clear() {
  sendTo(TabControl, TCM_DELETEALLITEMS);
  TabControl->TabsChanged();
}

void TTabStrings::SetUpdateState(bool Updating) {
  // Has to be set before the rest: TabsChanged returns at once while it is true, so the call below
  // would do nothing if the flag were cleared later. A batch of changes thus costs one layout at
  // its end.
  TabControl->Updating = Updating;
  sendTo(TabControl, WM_SETREDRAW, Updating ? 0 : 1);
  if (!Updating) {
    TabControl->Invalidate();
    TabControl->TabsChanged();
  }
}

// ---- TTabControl ----------------------------------------------------------------------------

const TClassInfo& TTabControl::StaticClass() {
  // Built once, on the first call. The parent's info is fetched during that build, so it exists
  // before this one refers to it.
  static const TClassInfo info = [] {
    TClassInfo i{"TTabControl", &TWinControl::StaticClass(), newComponent<TTabControl>, {}};
    TPropInfo tabs;
    tabs.Name = "Tabs";
    tabs.Kind = TPropKind::String;
    tabs.ReadString = [](TObject* o) { return static_cast<TTabControl*>(o)->Tabs->GetTextStr(); };
    tabs.WriteString = [](TObject* o, const std::string& v) { static_cast<TTabControl*>(o)->Tabs->SetTextStr(v); };
    i.Properties.push_back(tabs);
    i.Properties.push_back(EventProperty("OnChange", &TTabControl::OnChange));
    return i;
  }();
  return info;
}

TTabControl::TTabControl(TComponent* AOwner)
    : TWinControl(AOwner), Tabs(std::make_unique<TTabStrings>(this)), Canvas(std::make_unique<TControlCanvas>()) {
  Canvas->SetControl(this);
  StyleFlags = sfAcceptsChildren | sfDoubleClicks;
  Width = 289;
  Height = 193;
  TabStop = true;
}

TTabControl::~TTabControl() = default;

std::int32_t TTabControl::GetTabIndex() { return static_cast<std::int32_t>(sendTo(this, TCM_GETCURSEL)); }

// The system control sends no TCN_SELCHANGE for this message, so Change() does not run by itself;
// callers that want it must call it. -1 leaves no tab selected.
void TTabControl::SetTabIndex(std::int32_t Value) { sendTo(this, TCM_SETCURSEL, static_cast<WPARAM>(Value)); }

void TTabControl::Change() {
  if (OnChange) OnChange(this);
}

// Turns the client area into the area beside the tabs, then drops the top by 2 more pixels: an
// adjusted top of 24 becomes 26. Without a window there are no tabs to allow for, and only the 2
// pixels are taken off.
RECT TTabControl::DisplayRect() {
  RECT r = GetClientRect();
  if (Handle) SendMessageA(Handle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  r.top += 2;
  return r;
}

void TTabControl::TabsChanged() {
  if (Updating) return;
  // Repeats the current size so that the system control lays out its rows again. Realign must
  // follow, since the children's area is worked out from those rows.
  if (Handle) SendMessageA(Handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width, Height));
  Realign();
}

void TTabControl::AlignChildren(TControl* Control, RECT& Rect) {
  // Replaces the area passed in, so that a child aligned to the client area fills the display area
  // and does not cover the tabs.
  Rect = DisplayRect();
  TWinControl::AlignChildren(Control, Rect);
}

void TTabControl::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "SysTabControl32");
  P.Style |= WS_CLIPCHILDREN | TCS_MULTILINE | TCS_HOTTRACK | TCS_FOCUSNEVER;
  // Drops the class styles that repaint the window whole on a size change, as the WM_SIZE case in
  // Dispatch invalidates it itself. CS_DBLCLKS is needed for the window to receive double-click
  // messages.
  P.WindowClass.style = (P.WindowClass.style & ~(CS_HREDRAW | CS_VREDRAW)) | CS_DBLCLKS;
}

void TTabControl::BuildWindow() {
  TWinControl::BuildWindow();
  if (!Handle) return;
  if (SavedTabs) {
    // Moved to a local first, so SavedTabs is already empty while the tabs are put back, and the
    // copy is freed at the end of the block.
    std::unique_ptr<TStringList> saved = std::move(SavedTabs);
    Tabs->Assign(*saved);
  }
}

void TTabControl::TearDownWindow() {
  // The tabs live in the window, so they must be copied before the inherited call destroys it.
  // BuildWindow puts them back.
  if (Handle && Tabs->GetCount() > 0) {
    SavedTabs = std::make_unique<TStringList>();
    SavedTabs->Assign(*Tabs);
  }
  TWinControl::TearDownWindow();
}

void TTabControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cnNotify:
      // The system control has already moved its selection when this code arrives, so Change can
      // read the new index. Other notifications end here without an effect.
      if (M.LParam && reinterpret_cast<const NMHDR*>(M.LParam)->code == TCN_SELCHANGE) Change();
      return;
    case WM_DESTROY: {
      // The focus leaves before the window goes.
      HWND focus = GetFocus();
      if (focus && Handle && (focus == Handle || IsChild(Handle, focus))) ::SetFocus(nullptr);
      break;
    }
    case WM_SIZE:
      TWinControl::Dispatch(M);
      if (Handle) RedrawWindow(Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
      return;
    case cmFontChanged:
      TWinControl::Dispatch(M);
      // A new font changes the height of the tabs, so the size handling runs again.
      if (Handle) PerformMessage(WM_SIZE, 0, 0);
      return;
    case cmSysColorChange:
      TWinControl::Dispatch(M);
      if (!(ComponentState & csLoading) && Handle) {
        // The framework's own message means nothing to the system control, so its system
        // counterpart is passed on for it to refresh its colours.
        TMessage m{WM_SYSCOLORCHANGE, 0, 0, 0};
        DefaultHandler(m);
      }
      return;
    default: break;
  }
  TWinControl::Dispatch(M);
}

// ---- TTabSheet ------------------------------------------------------------------------------

const TClassInfo& TTabSheet::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TTabSheet", &TWinControl::StaticClass(), newComponent<TTabSheet>, publishedProperties({"Caption"})};
    TPropInfo index;
    index.Name = "PageIndex";
    // There is a reader and no writer: the index follows from the place in the page list.
    index.ReadInt = [](TObject* o) { return static_cast<TTabSheet*>(o)->ReadPageIndex(); };
    i.Properties.push_back(index);
    i.Properties.push_back(
        BoolProperty<TTabSheet>("TabVisible", &TTabSheet::ReadTabVisible, &TTabSheet::WriteTabVisible));
    return i;
  }();
  return info;
}

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  Align = alClient;
  // A sheet starts hidden, and ChangeActivePage shows it when it becomes the active page.
  Visible = false;
  StyleFlags |= sfAcceptsChildren | sfThemedBackground;
}

std::int32_t TTabSheet::ReadPageIndex() const {
  return PageControl ? PageControl->Pages->IndexOfItem(const_cast<TTabSheet*>(this)) : -1;
}

// Counts the sheets with a tab that stand before this one, so it can differ from the page index.
// With pages A, B and C where B has no tab, C has page index 2 and tab index 1, and B gets -1.
std::int32_t TTabSheet::TabIndex() const {
  if (!TabShowing || !PageControl) return -1;
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < PageControl->PageCount(); ++i) {
    TTabSheet* s = PageControl->GetPage(i);
    if (s == this) break;
    if (s->TabShowing) ++n;
  }
  return n;
}

// The sheet leaves its old control first, and gets its new parent before AddPage, because adding
// its tab can already make it the active page and show it. Null just detaches the sheet.
void TTabSheet::SetPageControl(TPageControl* Control) {
  if (Control == PageControl) return;
  if (PageControl) PageControl->RemovePage(this);
  SetParent(Control);
  if (Control) Control->AddPage(this);
}

void TTabSheet::WriteTabVisible(bool Value) {
  TabVisible = Value;
  UpdateTabShowing(Value);
}

// The flag is set before the tab is inserted and cleared after it is deleted, because both steps
// ask TabIndex(), which gives -1 while the flag is off.
void TTabSheet::UpdateTabShowing(bool Show) {
  if (Show == TabShowing) return;
  if (Show) {
    TabShowing = true;
    if (PageControl) PageControl->InsertTab(this);
  } else {
    if (PageControl) PageControl->DeleteTab(this);
    TabShowing = false;
  }
}

void TTabSheet::ReadFromStream(TFormReader& Reader) {
  // Properties first; then the sheet joins the page control that holds it.
  TComponent* holder = Reader.Parent;
  // The reading mark and the alignment lock are undone on the normal path and in the catch block,
  // so a failed read does not leave the sheet locked.
  ControlState |= stReading;
  DisableAlign();
  try {
    Reader.ReadData(this);
  } catch (...) {
    ControlState &= ~stReading;
    EnableAlign();
    throw;
  }
  ControlState &= ~stReading;
  EnableAlign();
  // A page control is a TWinControl too, so it must be tested for first; otherwise the sheet would
  // get a parent without becoming one of its pages.
  if (auto* pages = dynamic_cast<TPageControl*>(holder)) SetPageControl(pages);
  else if (auto* parent = dynamic_cast<TWinControl*>(holder)) SetParent(parent);
}

void TTabSheet::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  // Without the visual-styles library (never loaded here) a sheet is not
  // redrawn whole when it is resized.
  P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTabSheet::BeforeDestruction() {
  // A freed sheet leaves its page control, which must not keep it.
  if (PageControl) PageControl->RemovePage(this);
  TWinControl::BeforeDestruction();
}

void TTabSheet::Dispatch(TMessage& M) {
  if (M.Msg == cmTextChanged) {
    TWinControl::Dispatch(M);
    // Without a tab the index would be -1, and Put would throw.
    if (TabShowing && PageControl) PageControl->UpdateTab(this);
    return;
  }
  TWinControl::Dispatch(M);
}

// ---- TPageControl ---------------------------------------------------------------------------

const TClassInfo& TPageControl::StaticClass() {
  static const TClassInfo info = [] {
    // The tab texts come from the sheets' captions, so the inherited Tabs property is hidden here.
    TClassInfo i{"TPageControl", &TTabControl::StaticClass(), newComponent<TPageControl>, {HiddenProperty("Tabs")}};
    TPropInfo active;
    active.Name = "ActivePage";
    active.Kind = TPropKind::Component;
    active.ReadComponent = [](TObject* o) -> TComponent* { return static_cast<TPageControl*>(o)->ActivePage; };
    // A component that is not a tab sheet turns into null in the cast, which leaves no page
    // active.
    active.WriteComponent = [](TObject* o, TComponent* c) {
      static_cast<TPageControl*>(o)->WriteActivePage(dynamic_cast<TTabSheet*>(c));
    };
    i.Properties.push_back(active);
    i.Properties.push_back(EventProperty("OnChanging", &TPageControl::OnChanging));
    return i;
  }();
  return info;
}

TPageControl::TPageControl(TComponent* AOwner) : TTabControl(AOwner), Pages(AcquireList()) {
  // Assigned, not added to, so the sfAcceptsChildren flag set by TTabControl is dropped here.
  StyleFlags = sfOpaque | sfDoubleClicks;
}

void TPageControl::BeforeDestruction() {
  // The sheets forget this control first, so one that is freed later does not call RemovePage on
  // it. Pages is cleared before the list is released, and AddPage and RemovePage test it for null.
  for (std::int32_t i = 0; i < PageCount(); ++i) GetPage(i)->PageControl = nullptr;
  TList* pages = Pages;
  Pages = nullptr;
  pages->Release();
  ActivePage = nullptr;
  TTabControl::BeforeDestruction();
}

void TPageControl::ForEachPage(const std::function<void(TTabSheet*)>& Proc) const {
  for (std::int32_t i = 0; i < PageCount(); ++i) Proc(GetPage(i));
}

void TPageControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent*) {
  ForEachPage([&](TTabSheet* s) { Proc(s); });
}

// The list entry and the back pointer come before the tab, since InsertTab gets its position from
// TabIndex(), which needs both.
void TPageControl::AddPage(TTabSheet* Sheet) {
  if (!Pages) return;
  Pages->Add(Sheet);
  Sheet->PageControl = this;
  Sheet->UpdateTabShowing(Sheet->TabVisible);
}

// The tab goes while the sheet is still listed, as its index is counted from the list. If the
// sheet is still the active page after that, the page of the selected tab takes over, or none if
// no tab is selected.
void TPageControl::RemovePage(TTabSheet* Sheet) {
  if (Sheet->PageControl != this) return;
  Sheet->UpdateTabShowing(false);
  if (Pages) Pages->RemoveItem(Sheet);
  Sheet->PageControl = nullptr;
  if (ActivePage == Sheet) {
    ActivePage = nullptr;
    UpdateActivePage();
  }
}

void TPageControl::InsertTab(TTabSheet* Sheet) {
  // The sheet is stored as the tab's object, so UpdateActivePage can go from a selected tab
  // straight to its sheet without counting.
  Tabs->InsertObject(Sheet->TabIndex(), Sheet->GetText(), Sheet);
  UpdateActivePage();
}

void TPageControl::DeleteTab(TTabSheet* Sheet) {
  Tabs->Delete(Sheet->TabIndex());
  UpdateActivePage();
}

void TPageControl::UpdateTab(TTabSheet* Sheet) { Tabs->Put(Sheet->TabIndex(), Sheet->GetText()); }

// Makes the page follow the strip's selection. With no tab selected it leaves ActivePage
// unchanged.
void TPageControl::UpdateActivePage() {
  const std::int32_t index = GetTabIndex();
  if (index >= 0) WriteActivePage(static_cast<TTabSheet*>(Tabs->GetObject(index)));
}

// A sheet of another page control is ignored. A sheet of this one may become active without a tab;
// its index is then -1 and no tab is selected.
void TPageControl::WriteActivePage(TTabSheet* Sheet) {
  if (Sheet && Sheet->PageControl != this) return;
  ChangeActivePage(Sheet);
  SetTabIndex(Sheet ? Sheet->TabIndex() : -1);
}

// Moves the form's active control in steps: from a control inside the old page to that page, then
// to the new sheet, or to this control if the sheet cannot take it, and last to the sheet's first
// editable control. The new sheet is shown before the old one is hidden. If the active control was
// outside the old page, it stays where it is.
void TPageControl::ChangeActivePage(TTabSheet* Sheet) {
  if (ActivePage == Sheet) return;
  TForm* form = ParentFormOf(this);
  TTabSheet* old = ActivePage;
  // The focus leaves the page that will be hidden.
  if (form && old && form->ActiveControl && old->ContainsControl(form->ActiveControl))
    form->WriteActiveControl(old);
  if (Sheet) {
    Sheet->BringToFront();
    Sheet->Show();
  }
  if (form && old && form->ActiveControl == old)
    form->WriteActiveControl(Sheet && Sheet->CanFocus() ? static_cast<TWinControl*>(Sheet) : this);
  if (old) old->Hide();
  ActivePage = Sheet;
  if (form && ActivePage && form->ActiveControl == ActivePage) ActivePage->FocusFirstEditable();
}

// The page is switched before the event fires, so an OnChange handler already sees the new
// ActivePage.
void TPageControl::Change() {
  UpdateActivePage();
  TTabControl::Change();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* Current, bool GoForward, bool CheckTabVisible) const {
  const std::int32_t count = PageCount();
  if (count == 0) return nullptr;
  std::int32_t start = Pages->IndexOfItem(Current);
  // With no current page, the start is chosen so that the first step lands on an end: page 0 going
  // forward, the last page going back.
  if (start < 0) start = GoForward ? count - 1 : 0;
  std::int32_t i = start;
  // Wraps at both ends: with 3 pages, forward from 2 gives 0 and back from 0 gives 2. The start
  // page is tried last, so the result can be Current itself; it is null if no page qualifies.
  do {
    if (GoForward) i = i + 1 == count ? 0 : i + 1;
    else i = (i == 0 ? count : i) - 1;
    TTabSheet* s = GetPage(i);
    if (!CheckTabVisible || s->TabVisible) return s;
  } while (i != start);
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward) {
  TTabSheet* page = FindNextPage(ActivePage, GoForward, true);
  // The search can come back to the active page, in which case there is nothing to switch.
  // Otherwise Change is called by hand, as setting the index sends no notification.
  if (page && page != ActivePage) {
    SetTabIndex(page->TabIndex());
    Change();
  }
}

void TPageControl::Dispatch(TMessage& M) {
  // GetKeyState is negative while a key is down. Ctrl+Tab goes forward and Ctrl+Shift+Tab back;
  // the result of 1 marks the key as handled, even if there was no other page to go to.
  if (M.Msg == cmDialogKey && M.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
    SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
    M.Result = 1;
    return;
  }
  TTabControl::Dispatch(M);
}
