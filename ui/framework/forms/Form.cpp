/*
 * Runs a form's whole life: it reads the form's definition and scales it to the interface text
 * height, creates the window, shows it plainly or modally, tracks its focus, and closes and frees
 * it. The window is built in the order FillWindowParams, CreateWindowHandle, BuildWindow, and its
 * messages pass through HandleMessage, which may drop or redirect focus messages, before Dispatch
 * sorts out the rest. Closing is a matter of state: in a modal run Close just sets ModalResult,
 * and the loop in RunModal then asks ModalCloseCheck. Forms share the form list, the active form
 * and its stack through App, along with FocusChangeCounter.
 */
#include "ui/framework/forms/Form.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/text/Units.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"
#include "platform/menu/Menu.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Mdi.h"
#include "platform/window/MenuBar.h"
#include "ui/framework/controls/ComponentWatch.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/FormReader.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/Menus.h"

// Zero until the first form is read; that form's measured text height then serves all later ones.
std::int32_t FormTextHeight = 0;
// While true, WM_NCACTIVATE is changed so that a form's caption stays drawn as active.
bool KeepCaptionActive = false;

namespace {

constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr WPARAM ICON_BIG = 1;

// The lookup lives in a function-local static, so it exists at the first use, even during static
// initialization. SetFormDefinitionLookup replaces it through the returned reference. The default
// reads a FORM resource named after the class and answers false when there is none.
TFormDefinitionLookup& definitionLookup() {
  static TFormDefinitionLookup lookup = [](const std::string& ClassName, std::string& Text) {
    const void* data = nullptr;
    std::size_t size = 0;
    GetResourceData(ClassName, "FORM", data, size);
    if (!data) return false;
    Text.assign(static_cast<const char*>(data), size);
    return true;
  };
  return lookup;
}

TComponent* createForm(TComponent* Owner) { return new TForm(Owner); }

// The casts to TForm are unchecked, so such a property may be listed for TForm and its descendants
// alone. Both accessors take the form as an argument and so need no member pointers.
TPropInfo componentProperty(const char* Name, std::function<TComponent*(TForm*)> Read,
                            std::function<void(TForm*, TComponent*)> Write) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TPropKind::Component;
  p.ReadComponent = [Read](TObject* o) { return Read(static_cast<TForm*>(o)); };
  p.WriteComponent = [Write](TObject* o, TComponent* c) { Write(static_cast<TForm*>(o), c); };
  return p;
}

}  // namespace

void SetFormDefinitionLookup(TFormDefinitionLookup Lookup) { definitionLookup() = std::move(Lookup); }

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TForm", &TScrollingWinControl::StaticClass(), createForm, {}};
    i.Properties = {
        componentProperty(
            "ActiveControl", [](TForm* f) -> TComponent* { return f->ActiveControl; },
            [](TForm* f, TComponent* c) { f->WriteActiveControl(dynamic_cast<TWinControl*>(c)); }),
        SetProperty<TForm, TBorderIcons>("BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"},
                                         &TForm::ReadBorderIcons, &TForm::WriteBorderIcons),
        EnumProperty<TForm, TFormBorderStyle>("BorderStyle",
                                              {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow",
                                               "bsSizeToolWin"},
                                              &TForm::ReadBorderStyle, &TForm::WriteBorderStyle),
        PublishedProperty("Caption"),
        PublishedProperty("Color"),
        PublishedProperty("Font"),
        EnumProperty<TForm, TFormStyle>("FormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"},
                                        &TForm::ReadFormStyle, &TForm::WriteFormStyle),
        BoolProperty<TForm>("KeyPreview", &TForm::ReadKeyPreview, &TForm::WriteKeyPreview),
        componentProperty(
            "Menu", [](TForm* f) -> TComponent* { return f->Menu; },
            [](TForm* f, TComponent* c) { f->WriteMenu(dynamic_cast<TMainMenu*>(c)); }),
        EnumProperty<TForm, TPosition>("Position",
                                       {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                        "poScreenCenter"},
                                       &TForm::ReadPosition, &TForm::WritePosition),
        PublishedProperty("Visible"),
        PublishedProperty("OnClick"),
        PublishedProperty("OnDblClick"),
        PublishedProperty("OnDragDrop"),
        PublishedProperty("OnDragOver"),
        PublishedProperty("OnKeyDown"),
        PublishedProperty("OnKeyPress"),
        PublishedProperty("OnKeyUp"),
        PublishedProperty("OnMouseDown"),
        PublishedProperty("OnMouseMove"),
        PublishedProperty("OnMouseUp"),
        EventProperty("OnActivate", &TForm::OnActivate),
        EventProperty("OnClose", &TForm::OnClose),
        EventProperty("OnCloseQuery", &TForm::OnCloseQuery),
        EventProperty("OnDeactivate", &TForm::OnDeactivate),
        EventProperty("OnPaint", &TForm::OnPaint),
        HiddenProperty("Left"),
        HiddenProperty("Top")};
    TPropInfo cw;
    cw.Name = "ClientWidth";
    cw.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TForm*>(o)->ReadClientWidth(); };
    cw.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TForm*>(o)->WriteClientWidth(static_cast<std::int32_t>(v)); };
    // Copying the first property keeps the remaining fields alike; just the name and the two
    // accessors are replaced.
    TPropInfo ch = cw;
    ch.Name = "ClientHeight";
    ch.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TForm*>(o)->ReadClientHeight(); };
    ch.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TForm*>(o)->WriteClientHeight(static_cast<std::int32_t>(v)); };
    i.Properties.push_back(cw);
    i.Properties.push_back(ch);
    return i;
  }();
  return info;
}

TForm::TForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  Left = Top = 0;
  Width = 320;
  Height = 240;
  StyleFlags = sfControlDefault | sfAcceptsChildren;
  // The field is set directly, since there is no window to hide yet.
  Visible = false;
  if ((FormStyle == fsMDIForm && Color == clAppWorkSpace) || Color == clWindow) SetColor(clBtnFace);
  Canvas = std::make_unique<TControlCanvas>();
  Canvas->Control = this;
  Canvas->Brush->WriteColor(Color);
  // App may be null, so a form can exist without an application object. The entry made here is
  // taken out again in BeforeDestruction.
  if (App) {
    App->Forms.push_back(this);
    App->UpdateAppWindowVisibility();
  }
}

// The MDI client window's procedure points at this thunk, so the thunk may go only once that
// window is destroyed, which BeforeDestruction does.
TForm::~TForm() {
  FreeMethodThunk(ClientWindowThunk);
  ClientWindowThunk = nullptr;
}

// Takes the form apart from the outside in: first out of the active form stack, then hidden, then
// its window destroyed, then out of the form list, and last its canvas and menu. The base class
// comes at the end because the earlier steps still use its state.
void TForm::BeforeDestruction() {
  ComponentState |= csDestroying;
  if (App) {
    // A form may die while a modal form is running above it. Removing it here keeps RunModal from
    // making a freed form active when it ends.
    auto& stack = App->ActiveFormStack;
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
  }
  // An MDI child is not hidden first; its window is destroyed as it stands.
  if (FormStyle != fsMDIChild) WriteVisible(false);
  DestroyHandle();
  if (App) {
    auto& forms = App->Forms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    App->UpdateAppWindowVisibility();
    // With the last form gone, the hint window gives up its handle too.
    if (forms.empty() && App->HintWindow) App->HintWindow->ReleaseHandle();
  }
  Canvas.reset();
  FormIcon = nullptr;
  if (Menu) {
    // The field is cleared and the notification withdrawn before the menu is freed, so that
    // ComponentNotify does not act on it. A menu that this form owns is not freed here.
    TMainMenu* menu = Menu;
    Menu = nullptr;
    menu->RemoveFreeNotification(this);
    if (menu->Owner != this) menu->Free();
  }
  TScrollingWinControl::BeforeDestruction();
}

// ---- definitions and scaling ----------------------------------------------------------------

void TForm::ReadFormDefinitions() {
  // Collects the classes from the form's own class up to, but not including, TForm, then reverses
  // them. For a class B derived from A derived from TForm the reading order is A, B, so B's
  // definition can change what A's set up.
  std::vector<const TClassInfo*> levels;
  for (const TClassInfo* c = &ClassInfo(); c && c != &TForm::StaticClass(); c = c->Parent) levels.push_back(c);
  if (levels.empty()) return;
  std::reverse(levels.begin(), levels.end());
  // Until this flag is cleared, WriteVisible merely notes a wish to be shown, so a half-read form
  // does not appear.
  FormState |= fsCreating;
  try {
    TFormReader reader(this, ClassName());
    for (const TClassInfo* level : levels) {
      std::string text;
      // A class without a definition of its own is skipped; its ancestors and descendants are
      // still read.
      if (!definitionLookup() || !definitionLookup()(level->Name, text)) continue;
      auto node = ParseFormDefinition(text, level->Name);
      reader.ReadRoot(*node);
    }
    reader.Finish();
  } catch (...) {
    // A failed read also drops the noted wish to be shown, so it cannot take effect later.
    FormState &= ~(fsCreating | fsShownWhileCreating);
    throw;
  }
  // The flag must go before Show, or WriteVisible would note the wish once more instead of showing
  // the form.
  FormState &= ~fsCreating;
  if (FormState & fsShownWhileCreating) {
    FormState &= ~fsShownWhileCreating;
    Show();
  }
}

void TForm::ReadFromStream(TFormReader& Reader) {
  // Alignment is held back while controls are read and scaled, and each way out, the exception
  // included, calls EnableAlign to balance this call.
  DisableAlign();
  try {
    LoadClientWidth = LoadClientHeight = 0;
    TScrollingWinControl::ReadFromStream(Reader);
    // The first form read measures the text height for the whole program and passes it on to the
    // interface scaling.
    if (FormTextHeight == 0) {
      FormTextHeight = GetTextHeight();
      SetInterfaceTextHeight(FormTextHeight);
    }
    std::int32_t m = FormTextHeight, d = FormDesignTextHeight;
    // An unusable or equal text height becomes the ratio 1 to 1, so the calls below run but change
    // nothing.
    if (m <= 0 || m == d) m = d = 1;
    ScaleScrollBars(m, d);
    for (std::int32_t i = 0; i < GetControlCount(); ++i) GetControl(i)->ChangeScale(m, d);
    if (m != d) {
      // The flags tell which client sizes were stored by WriteClientWidth and WriteClientHeight
      // during this read. With m 16 and d 13, a stored width of 390 becomes 480.
      if (ScaleFlags & sclWidth) LoadClientWidth = MulDiv(LoadClientWidth, m, d);
      if (ScaleFlags & sclHeight) LoadClientHeight = MulDiv(LoadClientHeight, m, d);
    }
    // The client size is applied after the children are scaled. Width and height go separately
    // because a definition may give just one of them; a stored size of zero leaves the current
    // one.
    if (LoadClientWidth > 0) SetClientSize(LoadClientWidth, GetClientHeight());
    if (LoadClientHeight > 0) SetClientSize(GetClientWidth(), LoadClientHeight);
    ScaleFlags = 0;
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// The pixel height of a capital letter in the canvas font. The answer is 0 when there is no
// canvas, which ReadFromStream takes as no scaling.
std::int32_t TForm::GetTextHeight() {
  if (!Canvas) return 0;
  return Canvas->MeasureText("A").cy;
}

void TForm::AfterLoad() {
  TScrollingWinControl::AfterLoad();
  // While loading, WriteActiveControl merely stored the control. The field is cleared first
  // because the writer returns at once on an equal value, and a control that cannot take the focus
  // is dropped this way.
  if (TWinControl* stored = ActiveControl) {
    ActiveControl = nullptr;
    if (stored->CanFocus()) WriteActiveControl(stored);
  }
  // A label without a focus control takes the windowed control that follows it.
  const auto& owned = Components();
  // Starts at the last but one component, as the last has no follower. The index is signed, so a
  // form with no or one component gives -2 or -1 and the loop does not run.
  for (auto i = static_cast<std::int32_t>(owned.size()) - 2; i >= 0; --i) {
    TComponent* label = owned[static_cast<std::size_t>(i)];
    if (!label->InheritsFrom("TLabel")) continue;
    const TPropInfo* focus = label->ClassInfo().FindProperty("FocusControl");
    // Labels that already have a focus control are left as they are.
    if (!focus || focus->Kind != TPropKind::Component || !focus->ReadComponent || focus->ReadComponent(label)) continue;
    TComponent* next = owned[static_cast<std::size_t>(i) + 1];
    if (dynamic_cast<TWinControl*>(next) && !next->InheritsFrom("TLabel")) focus->WriteComponent(label, next);
  }
}

// Scales the form and its children by M / D. An equal ratio or a zero divisor changes nothing but
// clears ScaleFlags.
void TForm::ChangeScale(std::int32_t M, std::int32_t D) {
  if (M == D || D == 0) {
    ScaleFlags = 0;
    return;
  }
  // The client size is measured before the scroll bars and children are scaled, so the new size is
  // computed from the old one and not from an intermediate state.
  std::int32_t cw = GetClientWidth(), ch = GetClientHeight();
  DisableAlign();
  try {
    ScaleScrollBars(M, D);
    for (std::int32_t i = 0; i < GetControlCount(); ++i) GetControl(i)->ChangeScale(M, D);
    SetClientSize(MulDiv(cw, M, D), MulDiv(ch, M, D));
    Font->WriteSize(MulDiv(Font->ReadSize(), M, D));
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
  ScaleFlags = 0;
}

// ---- showing, modal loop, closing ---------------------------------------------------------

void TForm::Show() {
  WriteVisible(true);
  BringToFront();
}

void TForm::WriteVisible(bool Value) {
  // A form still being read keeps just the latest wish, which ReadFormDefinitions carries out at
  // its end.
  if (FormState & fsCreating) {
    if (Value) FormState |= fsShownWhileCreating;
    else FormState &= ~fsShownWhileCreating;
    return;
  }
  TScrollingWinControl::WriteVisible(Value);
}

// Shows the form and pumps messages until ModalResult is not zero, with the thread's other windows
// disabled. What is saved at the start is put back by finish, which runs on a normal end and on an
// exception alike.
TModalResultValue TForm::RunModal() {
  bool snap = GetSnapToDefaultButton();
  CancelDrag();
  // A window that holds the mouse would keep getting its messages while the dialog is up, so it is
  // told to cancel before the capture is released.
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  FormState |= fsModal;
  HWND activeWindow = GetActiveWindow();
  std::int32_t savedCounter = FocusChangeCounter;
  // The previous active form, possibly null, goes to the front of the stack, so nested modal forms
  // unwind in reverse order.
  App->ActiveFormStack.insert(App->ActiveFormStack.begin(), App->ActiveForm);
  App->ActiveForm = this;
  auto disabled = DisableThreadWindows(nullptr);
  auto finish = [&] {
    // The form is hidden while fsModal is still set, because MsgShowingChanged then leaves
    // activation alone. The other windows are enabled before the SetActiveWindow below, since a
    // disabled window could not take the user's input.
    WriteVisible(false);
    EnableThreadWindows(std::move(disabled));
    // The stack can be empty here, because BeforeDestruction takes out forms that died during the
    // modal run.
    if (App->ActiveFormStack.empty()) {
      App->ActiveForm = nullptr;
    } else {
      App->ActiveForm = App->ActiveFormStack.front();
      App->ActiveFormStack.erase(App->ActiveFormStack.begin());
    }
    if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
    // Focus changes inside the dialog are taken back from the counter, so a focus change that was
    // under way when the dialog opened does not count them as its own interruption.
    FocusChangeCounter = savedCounter;
    FormState &= ~fsModal;
  };
  try {
    Show();
    if (HWND h = GetHandle()) SendMessageA(h, cmActivate, 0, 0);
    // Cleared after showing, so a result set while the form was being shown does not end the loop
    // at once.
    ModalResult = 0;
    if (snap) SnapToDefaultButton();
    do {
      App->HandleMessage();
      // When the program ends, the loop stops without asking the close query. Otherwise
      // ModalCloseCheck may put ModalResult back to 0, and the loop goes on.
      if (App->Terminated) ModalResult = mrCancelResult;
      else if (ModalResult != 0) ModalCloseCheck();
    } while (ModalResult == 0);
    if (Handle) SendMessageA(Handle, cmDeactivate, 0, 0);
    // If another window has become active meanwhile, it keeps the activation and the saved one is
    // not brought back.
    if (GetActiveWindow() != Handle) activeWindow = nullptr;
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return ModalResult;
}

// Decides whether a set ModalResult stands. A refused query, a caNone from OnClose or an exception
// resets it to 0, which keeps the dialog open; the exception is reported here and does not reach
// the modal loop.
bool TForm::ModalCloseCheck() {
  try {
    if (QueryClose()) {
      TCloseAction action = caHide;
      if (OnClose) OnClose(this, action);
      if (action == caNone) ModalResult = 0;
      else if (action == caFree) PostRelease();
    } else {
      ModalResult = 0;
    }
  } catch (...) {
    ModalResult = 0;
    App->HandleException(this);
  }
  return ModalResult != 0;
}

// A main MDI window asks its children first and stops at the first refusal, so its own handler is
// not called after one.
bool TForm::QueryClose() {
  if (FormStyle == fsMDIForm)
    for (std::int32_t i = 0; i < GetMDIChildCount(); ++i)
      if (TForm* child = GetMDIChild(i); child && !child->QueryClose()) return false;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (FormState & fsModal) {
    // The modal loop's close check asks the close query; asking here too
    // would put the same question to the user twice.
    ModalResult = mrCancelResult;
    return;
  }
  if (!QueryClose()) return;
  TCloseAction action = caHide;
  // By default a document window is minimized if it has a minimize button, and otherwise stays as
  // it is; OnClose may choose differently.
  if (FormStyle == fsMDIChild) action = (BorderIcons & biMinimize) ? caMinimize : caNone;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // Closing the main form ends the program, whatever action other than caNone was chosen.
  if (App && App->MainForm == this) {
    PostQuitMessage(0);
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(1); break;
    case caFree: PostRelease(); break;
    default: break;
  }
}

// Freeing waits for the message loop, so the handlers now running for this form can return before
// it is gone. Without a window nothing is posted.
void TForm::PostRelease() {
  if (Handle) PostMessageA(Handle, cmRelease, 0, 0);
}

// State is 0 for normal, 1 for minimized and 2 for maximized. A hidden form just remembers it, and
// MsgShowingChanged applies it when the form is shown.
void TForm::SetWindowState(std::uint8_t State) {
  if (State == WindowState) return;
  WindowState = State;
  if (Showing && Handle) ShowWindow(Handle, State == 0 ? SW_SHOWNORMAL : State == 1 ? SW_MINIMIZE : SW_SHOWMAXIMIZED);
}

void TForm::StartTimer(UINT_PTR Id, UINT Interval) {
  if (HWND h = GetHandle()) SetTimer(h, Id, Interval, nullptr);
}

void TForm::StopTimer(UINT_PTR Id) {
  if (Handle) KillTimer(Handle, Id);
}

TForm* TForm::GetActiveMDIChild() {
  if (FormStyle != fsMDIForm || !ClientWindow) return nullptr;
  auto h = reinterpret_cast<HWND>(SendMessageW(ClientWindow, WM_MDIGETACTIVE, 0, 0));
  return dynamic_cast<TForm*>(FindControl(h));
}

// Counts the MDI children of the whole program, as they are all created in the main form's client
// window.
std::int32_t TForm::GetMDIChildCount() {
  if (FormStyle != fsMDIForm || !ClientWindow || !App) return 0;
  return static_cast<std::int32_t>(
      std::count_if(App->Forms.begin(), App->Forms.end(), [](TForm* f) { return f->FormStyle == fsMDIChild; }));
}

// Indexes follow App->Forms, which RecordFocusedControl reorders by moving the focused form to the
// front. An index is therefore good only until the next focus change.
TForm* TForm::GetMDIChild(std::int32_t Index) {
  if (FormStyle != fsMDIForm || !ClientWindow || !App) return nullptr;
  for (TForm* f : App->Forms)
    if (f->FormStyle == fsMDIChild && Index-- == 0) return f;
  return nullptr;
}

void TForm::TrimSystemMenu() {
  if (BorderStyle == bsNone || !(BorderIcons & biSystemMenu) || FormStyle == fsMDIChild) return;
  HMENU menu = GetSystemMenu(Handle, FALSE);
  if (!menu) return;
  if (BorderStyle == bsDialog) {
    // A dialog keeps Move and Close.
    DeleteMenu(menu, static_cast<UINT>(SC_TASKLIST), MF_BYCOMMAND);
    // These two entries are removed by position because separators have no command ID. The higher
    // position goes first, so that the lower one does not shift.
    DeleteMenu(menu, 7, MF_BYPOSITION);
    DeleteMenu(menu, 5, MF_BYPOSITION);
    for (WPARAM item : {SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE, SC_RESTORE})
      DeleteMenu(menu, static_cast<UINT>(item), MF_BYCOMMAND);
    return;
  }
  // Outside dialogs, the entries without a matching border icon stay in the menu but are grayed.
  if (!(BorderIcons & biMinimize)) EnableMenuItem(menu, static_cast<UINT>(SC_MINIMIZE), MF_BYCOMMAND | MF_GRAYED);
  if (!(BorderIcons & biMaximize)) EnableMenuItem(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND | MF_GRAYED);
}

HICON TForm::GetIconHandle() { return FormIcon ? FormIcon : (App ? App->Icon : nullptr); }

// ---- focus and activation -----------------------------------------------------------------

bool TForm::RecordFocusedControl(TWinControl* Control) {
  // Counting first lets SendFocusMessageChecked notice a focus change nested in one of the
  // messages sent below. An outer call then gives up with false and leaves the newer change in
  // force.
  ++FocusChangeCounter;
  // Focus on the form itself is stored as no active control.
  ActiveControl = Control == this ? nullptr : Control;
  if (App) {
    App->FocusedControl = Control;
    App->FocusedForm = this;
    auto& forms = App->Forms;
    auto it = std::find(forms.begin(), forms.end(), this);
    // Moves this form to the front and keeps the order of the others: A, B, C with C focused
    // becomes C, A, B.
    if (it != forms.end()) std::rotate(forms.begin(), it, it + 1);
  }
  // A nested call for a control that is already being focused stops here, which prevents endless
  // recursion. The guard below clears the flag on each way out.
  if (Control->ControlState & stFocusing) return false;
  Control->ControlState |= stFocusing;
  struct TClear {
    TWinControl* C;
    ~TClear() { C->ControlState &= ~stFocusing; }
  } clear{Control};
  if (App && App->ActiveForm != this) {
    if (TForm* previous = App->ActiveForm) {
      // No form counts as active while the previous one handles its deactivation.
      App->ActiveForm = nullptr;
      if (!SendFocusMessageChecked(previous, cmDeactivate)) return false;
    }
    App->ActiveForm = this;
    if (!SendFocusMessageChecked(this, cmActivate)) return false;
  }
  if (!FocusedControl) FocusedControl = this;
  // Climbs from the old focus until a parent contains the new control, sending cmExit at each
  // step; the loop after it descends again with cmEnter. From A in panel P to B in panel Q on one
  // form, the order is exit A, exit P, enter Q, enter B. FocusedControl moves before each message,
  // so a handler sees the new state.
  while (FocusedControl && !FocusedControl->ContainsControl(Control)) {
    TWinControl* leaving = FocusedControl;
    FocusedControl = leaving->Parent;
    if (!SendFocusMessageChecked(leaving, cmExit)) return false;
  }
  while (FocusedControl != Control) {
    // Finds the ancestor of Control directly below FocusedControl, which is the next level to
    // enter.
    TWinControl* next = Control;
    while (next->Parent && next->Parent != FocusedControl) next = next->Parent;
    FocusedControl = next;
    if (!SendFocusMessageChecked(next, cmEnter)) return false;
  }
  PerformMessage(cmFocusChanged, 0, reinterpret_cast<LPARAM>(Control));
  return true;
}

// In an active form WriteActiveControl already moves the window focus. An inactive form just
// remembers the control, so the form must then take the focus itself.
void TForm::FocusControl(TWinControl* Control) {
  bool wasActive = Active;
  WriteActiveControl(Control);
  if (!wasActive) SetFocus();
}

void TForm::SetActive(bool Value) {
  Active = Value;
  if (Value) {
    // A form activated without an active control looks for its first suitable one.
    if (!ActiveControl) WriteActiveControl(FindNextControl(nullptr, true, true, false, false));
    SetWindowFocus();
  }
}

void TForm::SetWindowFocus() {
  HWND h = ActiveControl ? ActiveControl->GetHandle() : GetHandle();
  if (!h) return;
  ::SetFocus(h);
  // The control is told only if the focus really arrived, since a focus handler may have moved it
  // on.
  if (ActiveControl && GetFocus() == h) ActiveControl->PerformMessage(cmUIActivate);
}

void TForm::SetFocus() {
  if (!Active && CanFocus()) SetWindowFocus();
}

void TForm::WriteActiveControl(TWinControl* Value) {
  if (Value == ActiveControl) return;
  ActiveControl = Value;
  // An inactive or loading form just stores the control; SetActive gives it the window focus
  // later.
  if (Active && !(ComponentState & csLoading)) SetWindowFocus();
}

void TForm::SendCancelMode(TControl* Sender) {
  if (Active && ActiveControl) ActiveControl->PerformMessage(cmCancelMode, 0, reinterpret_cast<LPARAM>(Sender));
  if (FormStyle == fsMDIForm)
    if (TForm* child = GetActiveMDIChild()) child->SendCancelMode(Sender);
}

// FocusedControl moves to the parent only when the control is really being removed. ActiveControl
// is dropped in both cases if it lies inside the control.
void TForm::ChildRemoved(TWinControl* Control, bool Removing) {
  if (Removing && FocusedControl && Control->ContainsControl(FocusedControl)) FocusedControl = Control->Parent;
  if (ActiveControl && Control->ContainsControl(ActiveControl)) WriteActiveControl(nullptr);
}

// Searches the control tree from the last child to the first and moves the mouse to the center of
// the first default button found. The Default property is read through the class information, so
// any button class that publishes it will do.
void TForm::SnapToDefaultButton() {
  std::function<TControl*(TWinControl*)> find = [&](TWinControl* parent) -> TControl* {
    for (std::int32_t i = parent->GetControlCount(); i-- > 0;) {
      TControl* c = parent->GetControl(i);
      if (c->InheritsFrom("TButton")) {
        const TPropInfo* def = c->ClassInfo().FindProperty("Default");
        if (def && def->ReadInt && def->ReadInt(c)) return c;
      }
      if (auto* w = dynamic_cast<TWinControl*>(c))
        if (TControl* found = find(w)) return found;
    }
    return nullptr;
  };
  if (TControl* button = find(this)) {
    POINT p = button->ClientToScreenPoint(POINT{button->Width / 2, button->Height / 2});
    SetCursorPos(p.x, p.y);
  }
}

bool TForm::FilterChildKey(TControl*, TMessage&) { return false; }

// ---- property writers ---------------------------------------------------------------------

void TForm::WriteBorderIcons(TBorderIcons Value) {
  if (Value == BorderIcons) return;
  BorderIcons = Value;
  // Border styles are settled in FillWindowParams when the window is created, so a change needs a
  // new window.
  RecreateWindow();
}

void TForm::WriteBorderStyle(TFormBorderStyle Value) {
  if (Value == BorderStyle) return;
  BorderStyle = Value;
  // Automatic scrolling goes with the two borders that the user can resize.
  SetAutoScroll(Value == bsSizeable || Value == bsSizeToolWin);
  RecreateWindow();
}

void TForm::WritePosition(TPosition Value) {
  if (Value == Position) return;
  Position = Value;
  RecreateWindow();
}

void TForm::WriteClientWidth(std::int32_t Value) {
  // During reading the size is just stored and flagged. ReadFromStream scales it together with the
  // children and applies it afterwards.
  if (ControlState & stReading) {
    LoadClientWidth = Value;
    ScaleFlags |= sclWidth;
    return;
  }
  SetClientSize(Value, GetClientHeight());
}

void TForm::WriteClientHeight(std::int32_t Value) {
  if (ControlState & stReading) {
    LoadClientHeight = Value;
    ScaleFlags |= sclHeight;
    return;
  }
  SetClientSize(GetClientWidth(), Value);
}

void TForm::WriteFormStyle(TFormStyle Value) {
  if (Value == FormStyle) return;
  // The old window goes while FormStyle still has its old value, because the handling of
  // WM_DESTROY and the default handler depend on it.
  DestroyHandle();
  FormStyle = Value;
  UpdateControlState();
  if (Value == fsMDIChild) WriteVisible(true);
}

// Also called with the menu already set, from WM_NCCREATE and cmMenuChanged, to attach it to the
// window again. That is why an equal value does not return early.
void TForm::WriteMenu(TMainMenu* Value) {
  if (Menu) Menu->SetWindowHandle(nullptr);
  if (Menu != Value) {
    if (Menu) Menu->RemoveFreeNotification(this);
    Menu = Value;
    if (Value) Value->FreeNotification(this);
  }
  // A dialog keeps its menu component but shows no menu bar. An MDI child has no bar of its own
  // either.
  if (Value && BorderStyle != bsDialog) {
    if (FormStyle != fsMDIChild && Handle) {
      HMENU h = Value->GetHandle();
      if (GetMenu(Handle) != h) SetMenu(Handle, h);
      Value->SetWindowHandle(Handle);
    }
  } else if (Handle && FormStyle != fsMDIChild && GetMenu(Handle)) {
    SetMenu(Handle, nullptr);
  }
  UpdateMDIMenu();
}

void TForm::UpdateMDIMenu() {
  if (FormStyle != fsMDIForm || !ClientWindow || !Handle) return;
  HMENU h = Menu ? Menu->GetHandle() : nullptr;
  HMENU before = GetMenu(Handle);
  SendMessageW(ClientWindow, WM_MDISETMENU, reinterpret_cast<WPARAM>(h), 0);
  // WM_MDISETMENU can replace the frame's menu, and Windows does not redraw the bar by itself, so
  // it is drawn when the handle has changed.
  if (GetMenu(Handle) != before) DrawMenuBar(Handle);
}

void TForm::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TScrollingWinControl::ComponentNotify(Component, Operation);
  if (Operation != TComponentOperation::Remove || !Component) return;
  if (Component == Menu) {
    Menu = nullptr;
    if (Handle && FormStyle != fsMDIChild && GetMenu(Handle)) SetMenu(Handle, nullptr);
  }
  if (Component == ActiveControl) ActiveControl = nullptr;
  if (Component == FocusedControl) FocusedControl = nullptr;
}

// ---- window ------------------------------------------------------------------------------

void TForm::FillWindowParams(TCreateParams& P) {
  TScrollingWinControl::FillWindowParams(P);
  if (!Parent && !ParentWindow) {
    // A top-level form is owned by the application window and loses the styles that suit only
    // child windows.
    P.WndParent = App ? App->Handle : nullptr;
    P.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
  }
  P.WindowClass.style = CS_DBLCLKS;
  TFormBorderStyle style = BorderStyle;
  // A document window needs a regular frame, so bsNone and bsDialog are treated as bsSizeable
  // here, while the BorderStyle property keeps its value.
  if (FormStyle == fsMDIChild && (style == bsNone || style == bsDialog)) style = bsSizeable;
  TBorderIcons icons = BorderIcons;
  switch (style) {
    case bsNone:
      if (!Parent && !ParentWindow) P.Style |= WS_POPUP;
      icons = 0;
      break;
    case bsSingle:
    case bsToolWindow: P.Style |= WS_CAPTION; break;
    case bsSizeable:
    case bsSizeToolWin: P.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      P.Style |= WS_POPUP | WS_CAPTION;
      P.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      P.WindowClass.style |= CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW;
      // The set of icons is narrowed to what the border can show, on a local copy, so BorderIcons
      // stays as it was written.
      icons &= biSystemMenu | biHelp;
      break;
  }
  if (style == bsToolWindow || style == bsSizeToolWin) {
    P.ExStyle |= WS_EX_TOOLWINDOW;
    icons &= biSystemMenu;
  }
  if (style == bsNone || style == bsSingle || style == bsSizeable) {
    if (FormStyle != fsMDIChild || (icons & biSystemMenu)) {
      if (icons & biMinimize) P.Style |= WS_MINIMIZEBOX;
      if (icons & biMaximize) P.Style |= WS_MAXIMIZEBOX;
    }
    if (WindowState == 1) P.Style |= WS_MINIMIZE;
    else if (WindowState == 2) P.Style |= WS_MAXIMIZE;
  } else {
    // Dialog and tool window borders start in the normal state, whatever was stored before.
    WindowState = 0;
  }
  if (icons & biSystemMenu) P.Style |= WS_SYSMENU;
  if (icons & biHelp) P.ExStyle |= WS_EX_CONTEXTHELP;
  if (FormStyle == fsMDIChild) P.WindowClass.lpfnWndProc = DefMDIChildProcA;
}

void TForm::CreateWindowHandle(const TCreateParams& P) {
  // Ordinary forms take the common path. A document window must be created by the main form's MDI
  // client, so that form has to be an MDI form with its client window in place.
  if (FormStyle != fsMDIChild) {
    TScrollingWinControl::CreateWindowHandle(P);
    return;
  }
  TForm* frame = App ? App->MainForm : nullptr;
  if (!frame || frame->FormStyle != fsMDIForm || !frame->GetHandle() || !frame->ClientWindow)
    throw EQuilloraError("A document window needs the main window, which is not open.");
  // The structure sent below holds plain pointers into these two strings, so they must live until
  // SendMessageW returns.
  std::u16string className = AnsiToWide(P.WinClassName);
  std::u16string title = AnsiToWide(P.Caption ? P.Caption : "");
  MDICREATESTRUCTW mcs{};
  mcs.szClass = className.c_str();
  mcs.szTitle = title.c_str();
  mcs.hOwner = P.WindowClass.hInstance;
  mcs.x = P.X;
  mcs.y = P.Y;
  mcs.cx = P.Width;
  mcs.cy = P.Height;
  mcs.style = P.Style & ~(WS_CHILD | WS_POPUP);
  mcs.lParam = reinterpret_cast<LPARAM>(P.Param);
  Handle = reinterpret_cast<HWND>(SendMessageW(frame->ClientWindow, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  // Remembers how the window was made, so that DestroyWindowHandle can end it the matching way.
  if (Handle) FormState |= fsCreatedMDIChild;
}

void TForm::DestroyWindowHandle() {
  if (FormState & fsCreatedMDIChild) {
    FormState &= ~fsCreatedMDIChild;
    TForm* frame = App ? App->MainForm : nullptr;
    if (frame && frame->ClientWindow && Handle) SendMessageW(frame->ClientWindow, WM_MDIDESTROY, reinterpret_cast<WPARAM>(Handle), 0);
    else if (Handle) DestroyWindow(Handle);
  } else {
    TScrollingWinControl::DestroyWindowHandle();
  }
  // The MDI client is a child of the form's window and ended with it.
  ClientWindow = nullptr;
}

void TForm::BuildWindow() {
  TScrollingWinControl::BuildWindow();
  if (!Handle) return;
  SendMessageA(Handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(BorderStyle == bsDialog ? nullptr : GetIconHandle()));
  if (FormStyle == fsMDIForm) {
    CLIENTCREATESTRUCT ccs{nullptr, 0xFF00};
    RECT r;
    ::GetClientRect(Handle, &r);
    ClientWindow = CreateWindowExW(WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_GROUP | WS_TABSTOP |
                                       MDIS_ALLCHILDSTYLES,
                                   0, 0, r.right, r.bottom, Handle, nullptr, nullptr, &ccs);
    if (ClientWindow) {
      // The original procedure is saved before the thunk takes its place, because MsgClientWindow
      // passes messages on to it.
      ClientWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(ClientWindow, GWLP_WNDPROC));
      // The thunk is kept when the window is recreated and is freed in the destructor.
      if (!ClientWindowThunk) ClientWindowThunk = CreateMethodThunk([this](TMessage& m) { MsgClientWindow(m); });
      SetWindowLongPtrW(ClientWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClientWindowThunk));
    }
  }
  if (FormStyle == fsStayOnTop) SetWindowPos(Handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::MsgClientWindow(TMessage& M) {
  if (M.Msg == WM_ERASEBKGND) {
    RECT r;
    ::GetClientRect(ClientWindow, &r);
    // The background is painted with the form's own brush instead of the MDI client's standard
    // color.
    FillRect(reinterpret_cast<HDC>(M.WParam), &r, Brush->GetHandle());
    M.Result = 1;
    return;
  }
  M.Result = CallWindowProcW(ClientWindowProc, ClientWindow, M.Msg, M.WParam, M.LParam);
  // Empty client area is reported as transparent, so mouse messages there go to the form
  // underneath.
  if (M.Msg == WM_NCHITTEST && M.Result == HTCLIENT) M.Result = HTTRANSPARENT;
}

void TForm::AlignChildren(TControl* Control, RECT& Rect) {
  TScrollingWinControl::AlignChildren(Control, Rect);
  if (ClientWindow)
    SetWindowPos(ClientWindow, HWND_BOTTOM, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top,
                 SWP_NOCOPYBITS);
}

void TForm::PaintWindow(HDC DC) {
  if (!Canvas) return;
  // The canvas borrows the device context for the length of Paint and is detached even after an
  // exception, since the handle is not valid later.
  Canvas->SetHandle(DC);
  try {
    Paint();
  } catch (...) {
    Canvas->SetHandle(nullptr);
    throw;
  }
  Canvas->SetHandle(nullptr);
}

void TForm::Paint() {
  if (OnPaint) OnPaint(this);
}
void TForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

RECT TForm::GetClientRect() {
  // A minimized window has no useful client area, so it is computed from the stored size less the
  // frame. A frame from -4, -23 to 4, 4 takes 8 and 27, which leaves 312 by 213 of 320 by 240.
  if (Handle && IsIconic(Handle)) {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(Handle, GWL_STYLE)), GetMenu(Handle) != nullptr,
                       static_cast<DWORD>(GetWindowLongW(Handle, GWL_EXSTYLE)));
    return RECT{0, 0, Width - (frame.right - frame.left), Height - (frame.bottom - frame.top)};
  }
  return TScrollingWinControl::GetClientRect();
}

void TForm::SetParent(TWinControl* AParent) {
  if (AParent == Parent || AParent == this) return;
  // A top-level window has an owner and other styles than a child window, so it is destroyed and
  // must be created anew under the parent.
  if (!Parent) DestroyHandle();
  TScrollingWinControl::SetParent(AParent);
  if (!Parent) UpdateControlState();
}

void TForm::ForEachChild(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  GetChildren(Proc, Root);
  // Adds the owned components without a parent, such as menus, which the visual children do not
  // include.
  if (Root == this)
    for (TComponent* c : Components())
      if (!c->HasParent()) Proc(c);
}

bool TForm::RealizePalette(bool Foreground) {
  bool result = false;
  if (FormStyle == fsMDIForm) {
    TForm* active = GetActiveMDIChild();
    // The active child goes first, so it has first claim on the palette. In the foreground the
    // walk stops at the first success; otherwise each child is called, which is why the call
    // stands before the "|| result".
    if (active) result = active->RealizePalette(Foreground);
    for (std::int32_t i = 0; i < GetMDIChildCount() && !(Foreground && result); ++i)
      if (TForm* child = GetMDIChild(i); child && child != active) result = child->RealizePalette(Foreground) || result;
    if (Foreground && result) return result;
  }
  return PaletteChanged(Foreground);
}

void TForm::DefaultHandler(TMessage& M) {
  // An MDI frame needs DefFrameProcA for its default handling. WM_SIZE is left out because that
  // procedure would stretch the client window over the whole frame, whereas AlignChildren places
  // it beside the aligned controls.
  if (Handle && FormStyle == fsMDIForm && ClientWindow && M.Msg != WM_SIZE) {
    M.Result = DefFrameProcA(Handle, ClientWindow, M.Msg, M.WParam, M.LParam);
    return;
  }
  TScrollingWinControl::DefaultHandler(M);
}

// ---- messages -------------------------------------------------------------------------------

void TForm::HandleMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (!FormFocusMessagesOn) return;
      break;
    default: break;
  }
  // Focus that reaches the form's own window is handed on to the active document, or to the active
  // control, and the message ends there.
  if (M.Msg == WM_SETFOCUS) {
    if (FormStyle == fsMDIForm) {
      if (TForm* child = GetActiveMDIChild()) {
        ::SetFocus(child->Handle);
        return;
      }
    } else if (ActiveControl && ActiveControl != this) {
      if (HWND h = ActiveControl->GetHandle()) {
        ::SetFocus(h);
        return;
      }
    }
  }
  TScrollingWinControl::HandleMessage(M);
}

void TForm::MsgShowingChanged(TMessage&) {
  if (App) App->UpdateAppWindowVisibility();
  FormState |= fsShowing;
  struct TClear {
    std::uint8_t& S;
    ~TClear() { S &= ~fsShowing; }
  } clear{FormState};
  if (!Handle) return;
  if (Showing) {
    // An MDI child needs the MDI default procedure to learn of its size and activation before it
    // is shown.
    if (FormStyle == fsMDIChild && (FormState & fsCreatedMDIChild)) {
      DefMDIChildProcW(Handle, WM_SIZE, WindowState == 2 ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(Width, Height));
      DefMDIChildProcW(Handle, WM_CHILDACTIVATE, 0, 0);
      ShowWindow(Handle, WindowState == 2 ? SW_SHOWMAXIMIZED : SW_SHOW);
      return;
    }
    // Centers on the main window's monitor: 320 by 240 on a 1920 by 1080 screen at 0, 0 lands at
    // 800, 420.
    if (Position == poScreenCenter)
      SetBounds((ScreenWidth - Width) / 2 + ScreenLeft, (ScreenHeight - Height) / 2 + ScreenTop, Width, Height);
    TakeOwnerForShowing();
    if (ShowNoActivate) {
      SetWindowPos(Handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    } else {
      ShowWindow(Handle, WindowState == 0 ? SW_SHOWNORMAL : WindowState == 1 ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED);
    }
    // The starting position applies once; shown again, the form appears where it was left.
    Position = poDesigned;
    return;
  }
  const UINT hide = SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  // A modal form hides without touching the activation, which RunModal restores itself.
  if (FormState & fsModal) {
    SetWindowPos(Handle, nullptr, 0, 0, 0, 0, hide);
  } else if (GetActiveWindow() == Handle && !IsIconic(Handle)) {
    // Another window of the thread is chosen before this one hides and is then activated, so
    // Windows does not pick a window of another program.
    if (HWND other = FindFirstThreadWindow(Handle)) {
      SetWindowPos(Handle, nullptr, 0, 0, 0, 0, hide);
      SetActiveWindow(other);
    } else {
      ShowWindow(Handle, SW_HIDE);
    }
  } else {
    ShowWindow(Handle, SW_HIDE);
  }
  // Hidden, it belongs to the application window again: a window that goes
  // away later takes no hidden form with it.
  if (Handle && App && !Parent && !ParentWindow && this != App->MainForm && FormStyle != fsMDIChild)
    SetWindowLongPtrW(Handle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(App->Handle));
}

void TForm::TakeOwnerForShowing() {
  // A top-level form stays above the window it was shown from (the active
  // one, else the main window), with or without a window manager.
  if (!App || Parent || ParentWindow || this == App->MainForm || FormStyle == fsMDIChild) return;
  SetWindowLongPtrW(Handle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(App->OwnerWindow(Handle)));
}

void TForm::MsgShowWindow(TMessage& M) {
  if (M.LParam == SW_PARENTCLOSING) {
    // The state is stored as 1, 2 or 3, with 0 for nothing stored, and one less is the index into
    // the commands below. A form minimized before its owner closed has 2 and comes back with
    // SW_SHOWMINNOACTIVE.
    ParentClosingState = IsIconic(Handle) ? 2 : IsZoomed(Handle) ? 3 : 1;
    DefaultHandler(M);
  } else if (M.LParam == SW_PARENTOPENING && ParentClosingState) {
    static const int commands[] = {SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};
    ShowWindow(Handle, commands[ParentClosingState - 1]);
    ParentClosingState = 0;
  } else {
    DefaultHandler(M);
  }
}

void TForm::MsgDialogKey(TMessage& M) {
  // A result of 0 or more from GetKeyState means that the key is up. With Alt down the keys go to
  // the base class, as does Ctrl+Tab.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (M.WParam) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(ActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          M.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        // Arrow keys move among the controls of the same parent, while Tab moves through the whole
        // form. Without an active control the key ends here with its result unchanged.
        if (ActiveControl && ActiveControl->Parent) {
          ActiveControl->Parent->SelectNext(ActiveControl, M.WParam == VK_RIGHT || M.WParam == VK_DOWN, false);
          M.Result = 1;
        }
        return;
      default: break;
    }
  }
  TScrollingWinControl::Dispatch(M);
}

void TForm::MsgAppSysCommand(TMessage& M) {
  M.Result = 0;
  // A form with its own menu leaves the key to Windows. Others pass it to the application window,
  // and a nonzero answer marks it as handled.
  if (Menu && FormStyle != fsMDIChild) return;
  SendCancelMode(nullptr);
  if (SendToAppWindow(cmAppSysCommand, M.WParam, M.LParam) != 0) M.Result = 1;
}

void TForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cmShowingChanged: MsgShowingChanged(M); return;
    case cmDialogKey: MsgDialogKey(M); return;
    case cmAppSysCommand: MsgAppSysCommand(M); return;
    case cmActivate: Activate(); return;
    case cmDeactivate: Deactivate(); return;
    // The form is gone after this call, so nothing may use it before the return.
    case cmRelease: Free(); return;
    case cmMenuChanged:
      UpdateMDIMenu();
      WriteMenu(Menu);
      return;
    case cmColorChanged:
      TScrollingWinControl::Dispatch(M);
      // The canvas has its own brush, which must follow the new color.
      if (Canvas) Canvas->Brush->WriteColor(Color);
      return;
    case cmFontChanged:
      TScrollingWinControl::Dispatch(M);
      if (Canvas) Canvas->Font->Assign(Font.get());
      return;
    case WM_SHOWWINDOW: MsgShowWindow(M); return;
    case WM_ACTIVATE:
      if (FormStyle != fsMDIForm) SetActive(LOWORD(M.WParam) != WA_INACTIVE);
      else DefaultHandler(M);
      return;
    case WM_CLOSE: Close(); return;
    case WM_QUERYENDSESSION: M.Result = QueryClose(); return;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they are masked off before
      // the comparison. Minimizing the main form minimizes the whole program.
      if ((M.WParam & 0xFFF0) == SC_MINIMIZE && App && App->MainForm == this) {
        App->Minimize();
        return;
      }
      TScrollingWinControl::Dispatch(M);
      return;
    case WM_PAINT:
      if (Handle && IsIconic(Handle)) DefaultHandler(M);  // the desktop shows the icon
      else PaintHandler(M);
      return;
    case WM_SIZE: {
      // A resize handler may close and free the form.
      const TComponentWatch watch(this);
      TScrollingWinControl::Dispatch(M);
      if (!watch.Alive()) return;
      // A hidden window's frame changes (a menu set before it shows) say
      // nothing of the state it is to show in.
      if (IsWindowVisible(Handle)) {
        if (M.WParam == SIZE_RESTORED) WindowState = 0;
        else if (M.WParam == SIZE_MINIMIZED) WindowState = 1;
        else if (M.WParam == SIZE_MAXIMIZED) WindowState = 2;
      }
      CalcAutoRange();
      return;
    }
    case WM_NCACTIVATE:
      // A nonzero WParam makes the default handling draw the caption as active.
      if (KeepCaptionActive) M.WParam = 1;
      TScrollingWinControl::Dispatch(M);
      return;
    case WM_NCCREATE:
      TScrollingWinControl::Dispatch(M);
      // The window handle is set by now, so the menu can be attached before the window is first
      // seen.
      WriteMenu(Menu);
      TrimSystemMenu();
      return;
    case WM_DESTROY:
      if (Handle) {
        SendMessageA(Handle, WM_SETICON, ICON_BIG, 0);
        if (Menu && FormStyle != fsMDIChild) {
          // Windows destroys a menu that is still attached to a dying window, so the bar is
          // detached first and the menu component keeps its handle.
          if (GetMenu(Handle)) SetMenu(Handle, nullptr);
          Menu->SetWindowHandle(nullptr);
        }
      }
      TScrollingWinControl::Dispatch(M);
      return;
    case WM_ENTERMENULOOP:
      SendCancelMode(nullptr);
      TScrollingWinControl::Dispatch(M);
      return;
    case WM_INITMENUPOPUP:
      // A drop-down of the window's bar shows the commands as they stand
      // now: the update at the last idle moment may predate a change (the
      // clipboard another program filled just before the menu key).
      if (Menu && HIWORD(M.LParam) == 0 && FrameworkHooks().UpdateUIIfDirty) FrameworkHooks().UpdateUIIfDirty();
      if (Menu && Menu->DispatchPopup(reinterpret_cast<HMENU>(M.WParam))) return;
      TScrollingWinControl::Dispatch(M);
      return;
    case WM_COMMAND:
      // LParam is 0 for a menu or accelerator command; otherwise it is the handle of the control
      // that sent a notification. A command that the menu does not know goes on to the base class.
      if (M.LParam == 0 && Menu && Menu->DispatchCommand(LOWORD(M.WParam))) return;
      TScrollingWinControl::Dispatch(M);
      return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_MENUCHAR:
    case WM_MENUSELECT:
      // The bar's items are drawn by the program, and its access keys are
      // the menu's.
      if (HandleMainMenuMessage(Menu, M)) return;
      TScrollingWinControl::Dispatch(M);
      return;
    default: TScrollingWinControl::Dispatch(M); return;
  }
}
