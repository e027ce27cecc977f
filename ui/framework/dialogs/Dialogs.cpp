// The file dialog components: running the layer's dialog, its hook, placing
// the dialog at its remembered size, and reading the chosen names back.
#include "ui/framework/dialogs/Dialogs.h"

#include <vector>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/MethodThunk.h"

// RunDialog sets this for the length of a run and then puts the outer dialog back. FileDialogHook
// is a plain function with no object of its own, so it finds its component here.
TCommonDialog* CurrentCommonDialog = nullptr;
// Is 1 from WM_INITDIALOG until WM_FILEDIALOGSHOWN arrives. While it is set, PlaceFileDialog
// centres the frame and leaves its size alone.
std::uint8_t FirstPlacementPending = 0;

namespace {

// The buffer sizes the dialog starts with; longer answers come back whole
// through the dialog's area, never cut.
constexpr std::size_t SingleNameChars = 260;
constexpr std::size_t MultiNameChars = 16384;

// Indexed by the position of each TOpenOption, so the two lists must keep the same order:
// ofAllowMultiSelect is 5, its bit is 0x20, and entry 5 is OFN_ALLOWMULTISELECT.
constexpr DWORD openOptionFlags[] = {OFN_READONLY,         OFN_OVERWRITEPROMPT,    OFN_HIDEREADONLY,
                                     OFN_NOCHANGEDIR,      OFN_NOVALIDATE,         OFN_ALLOWMULTISELECT,
                                     OFN_EXTENSIONDIFFERENT, OFN_PATHMUSTEXIST,    OFN_FILEMUSTEXIST,
                                     OFN_SHAREAWARE,       OFN_NOREADONLYRETURN,   OFN_NODEREFERENCELINKS};

// A "|"-separated list as the layer wants it: zero-separated, a second zero
// at the end.
std::u16string ZeroSeparated(const std::string& Filter) {
  // "Text|*.txt" comes out as "Text", zero, "*.txt", zero, zero. The code page conversion comes
  // first, so the separators are replaced in the wide text.
  std::u16string out = AnsiToWide(Filter);
  for (auto& c : out)
    if (c == u'|') c = 0;
  out.push_back(0);
  out.push_back(0);
  return out;
}

}  // namespace

// Walks the option bits up to ofNoDereferenceLinks, the last entry of the table. A new option has
// to extend both the table and this bound.
DWORD OpenOptionFlags(TOpenOptions Options) {
  DWORD flags = 0;
  for (int bit = 0; bit <= ofNoDereferenceLinks; ++bit)
    if (Options & (1u << bit)) flags |= openOptionFlags[bit];
  return flags;
}

// ---- TCommonDialog ----

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {
  // The thunk is a window procedure bound to this object. FileDialogHook installs it on the dialog
  // window, and messages then reach the virtual HandleMessage.
  ObjectInstance = CreateMethodThunk([this](TMessage& M) { HandleMessage(M); });
}

TCommonDialog::~TCommonDialog() {
  if (CurrentCommonDialog == this) CurrentCommonDialog = nullptr;
  FreeMethodThunk(ObjectInstance);
}

void TCommonDialog::HandleMessage(TMessage& M) {
  switch (M.Msg) {
    // The message that starts the dialog is answered with 0 and not passed on to the earlier
    // procedure.
    case WM_INITDIALOG:
      M.Result = 0;
      return;
    // The last message a window gets. The earlier procedure must see it while Handle is still
    // valid; after that a null Handle makes the readers fall back to the stored values.
    case WM_NCDESTROY:
      if (Handle && DefWndProc) M.Result = CallWindowProcW(DefWndProc, Handle, M.Msg, M.WParam, M.LParam);
      Handle = nullptr;
      return;
    default:
      if (Handle && DefWndProc) M.Result = CallWindowProcW(DefWndProc, Handle, M.Msg, M.WParam, M.LParam);
  }
}

bool TCommonDialog::MessageHook(TMessage&) { return false; }

// The active window is noted before the thread's windows are disabled, since disabling may change
// it. The previous CurrentCommonDialog is kept, so a dialog run from within another one gives the
// place back when it ends.
BOOL TCommonDialog::RunDialog(const std::function<BOOL(void*)>& Func, void* Param) {
  HWND active = GetActiveWindow();
  auto disabled = DisableThreadWindows(nullptr);
  if (App) App->AddWindowHook([this](TMessage& M) { return MessageHook(M); }, this);
  TCommonDialog* outer = CurrentCommonDialog;
  CurrentCommonDialog = this;
  // Undoes the set-up when Func returns and also when it throws. The windows are enabled before
  // the old one is activated, because a disabled window should not take the activation.
  struct TRestore {
    TCommonDialog* Self;
    TCommonDialog* Outer;
    std::unique_ptr<TDisabledWindows>& Disabled;
    HWND Active;
    ~TRestore() {
      if (App) App->RemoveWindowHook(Self);
      CurrentCommonDialog = Outer;
      EnableThreadWindows(std::move(Disabled));
      if (Active && IsWindow(Active)) SetActiveWindow(Active);
    }
  } restore{this, outer, disabled, active};
  return Func(Param);
}

// ---- placement ----

void CenterWindowOnScreen(HWND Window) {
  RECT r{};
  if (!GetWindowRect(Window, &r)) return;
  // A window 800 wide on a screen 1920 wide starting at 0 gets left = (1920 - 800) / 2 = 560.
  const int left = ScreenLeft + (ScreenWidth - (r.right - r.left)) / 2;
  const int top = ScreenTop + (ScreenHeight - (r.bottom - r.top)) / 2;
  SetWindowPos(Window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

// The hook dialog is a child of the real dialog frame, so it is the parent that gets moved and
// sized.
void PlaceFileDialog(HWND HookDialog) {
  HWND frame = GetParent(HookDialog);
  if (!frame) return;
  if (FirstPlacementPending) {
    CenterWindowOnScreen(frame);
    return;
  }
  // The width share is in the high 16 bits and the height share in the low 16, both in percent:
  // 0x0032003C holds 50 for the width and 60 for the height. WM_DESTROY in FileDialogHook packs it
  // the same way.
  const auto size = static_cast<std::uint32_t>(Options.Internal.OpenDlgSize);
  const int width = PercentOf(ScreenWidth, static_cast<std::int32_t>(size >> 16));
  const int height = PercentOf(ScreenHeight, static_cast<std::int32_t>(size & 0xFFFF));
  SetWindowPos(frame, nullptr, ScreenLeft + (ScreenWidth - width) / 2, ScreenTop + (ScreenHeight - height) / 2, width,
               height, SWP_NOACTIVATE | SWP_NOZORDER);
}

// Follows the dialog from start to end: WM_INITDIALOG subclasses it, CDN_INITDONE posts
// WM_FILEDIALOGSHOWN, that message applies the remembered size, and WM_DESTROY records the final
// one. The cast gives null when no file dialog is current, and the subclassing is then skipped.
UINT_PTR FileDialogHook(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  auto* dialog = dynamic_cast<TOpenDialog*>(CurrentCommonDialog);
  switch (Msg) {
    case WM_INITDIALOG:
      if (dialog) {
        dialog->ShownOnce = 0;
        dialog->Handle = Wnd;
        // The procedure replaced here is kept, because HandleMessage hands it what it does not
        // consume.
        dialog->DefWndProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialog->ObjectInstance)));
        // The new procedure was put in place during this very message and would not see it
        // otherwise, so it is passed on by hand.
        CallWindowProcW(dialog->ObjectInstance, Wnd, Msg, W, L);
      }
      FirstPlacementPending = 1;
      break;
    case WM_WINDOWPOSCHANGED:
      // Until the dialog is shown, each position change centres it again; later moves, such as the
      // user's, are left alone.
      if (FirstPlacementPending) PlaceFileDialog(Wnd);
      // Runs at each position change, and TOpenDialog calls DoShow on CDN_INITDONE as well, so an
      // override must cope with repeated calls.
      if (CurrentCommonDialog) CurrentCommonDialog->DoShow();
      break;
    case WM_NOTIFY:
      // Posted rather than sent, so the final placement waits until the current notification has
      // been dealt with.
      if (L && reinterpret_cast<const NMHDR*>(L)->code == CDN_INITDONE) PostMessageW(Wnd, WM_FILEDIALOGSHOWN, 0, 0);
      break;
    case WM_FILEDIALOGSHOWN:
      // The chooser has no list-view modes to restore; the remembered mode
      // stays in the options as it is.
      FirstPlacementPending = 0;
      // The flag has to be cleared before this call, or PlaceFileDialog would centre the frame
      // again instead of applying the remembered size.
      PlaceFileDialog(Wnd);
      break;
    case WM_DESTROY: {
      RECT r{};
      // The frame still exists at this point and can be measured. The screen tests keep a zero
      // divisor away from MulDiv.
      if (GetWindowRect(GetParent(Wnd), &r) && ScreenWidth > 0 && ScreenHeight > 0) {
        // The size is kept in whole percent, rounded: 960 of 1920 gives 50 and 648 of 1080 gives
        // 60, stored as (50 << 16) + 60 = 3276860.
        const std::uint32_t w = static_cast<std::uint32_t>(MulDiv(r.right - r.left, 100, ScreenWidth));
        const std::uint32_t h = static_cast<std::uint32_t>(MulDiv(r.bottom - r.top, 100, ScreenHeight));
        Options.Internal.OpenDlgSize = static_cast<std::int32_t>((w << 16) + h);
      }
      break;
    }
    default: break;
  }
  // Zero lets the dialog's default handling of the message go on.
  return 0;
}

// ---- TOpenDialog ----

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

TOpenDialog::~TOpenDialog() = default;

// Drops a single trailing slash, so "/home/docs/" is kept as "/home/docs". An empty value stays
// empty.
void TOpenDialog::WriteInitialDir(const std::string& Value) {
  std::string v = Value;
  // The root keeps its slash.
  if (v.size() > 1 && v.back() == '/') v.pop_back();
  InitialDirValue = v;
}

std::string TOpenDialog::ReadFileName() const {
  if (!Handle) return FileName;
  HWND frame = GetParent(Handle);
  // The first call, with no buffer, asks for the length needed; the second fetches the text. An
  // answer of zero or less falls back to FileName. The extra zeroed element keeps the text
  // terminated.
  const LRESULT need = SendMessageW(frame, CDM_GETFILEPATH, 0, 0);
  if (need <= 0) return FileName;
  std::vector<WCHAR> buffer(static_cast<std::size_t>(need) + 1, 0);
  SendMessageW(frame, CDM_GETFILEPATH, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return WideToUtf8(std::u16string(buffer.data()));
}

std::string TOpenDialog::ReadFolder() const {
  if (!Handle) return InitialDirValue;
  HWND frame = GetParent(Handle);
  const LRESULT need = SendMessageW(frame, CDM_GETFOLDERPATH, 0, 0);
  if (need <= 0) return InitialDirValue;
  std::vector<WCHAR> buffer(static_cast<std::size_t>(need) + 1, 0);
  SendMessageW(frame, CDM_GETFOLDERPATH, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return WideToUtf8(std::u16string(buffer.data()));
}

// While the dialog is open the answer follows CDN_TYPECHANGE; FilterIndex itself is updated once
// the dialog is confirmed.
std::int32_t TOpenDialog::GetFilterIndex() const { return Handle ? CurrentFilterIndex : FilterIndex; }

void TOpenDialog::GetStaticRect(RECT& Rect) {
  Rect = RECT{};
  if (!Handle) return;
  if (HWND item = GetDlgItem(GetParent(Handle), FileDialogTemplateItem)) {
    GetWindowRect(item, &Rect);
    // The corner is converted to client coordinates, and the size is still taken from the screen
    // rectangle. An item at 300,200 to 500,260 with the client origin at 100,150 becomes 200,50 to
    // 400,110.
    POINT p{Rect.left, Rect.top};
    ScreenToClient(Handle, &p);
    Rect = RECT{p.x, p.y, p.x + Rect.right - Rect.left, p.y + Rect.bottom - Rect.top};
  }
}

bool TOpenDialog::SetChooserFolder(const std::string& Folder) {
  return Handle && FileDialogSetFolder(Handle, Utf8ToWide(Folder));
}

// The strings are also kept in Area, which RunFileDialog hands to the layer. They are thus stored
// even when no dialog is open and the result is false.
bool TOpenDialog::SetChooserCombo(const std::vector<std::u16string>& Items, int Index) {
  if (Area) {
    Area->ComboItems = Items;
    Area->ComboIndex = Index;
  }
  return Handle && FileDialogSetCombo(Handle, Items, Index);
}

// Run is called whether or not the hold succeeded. A hold that was taken is released on both ways
// out, so an exception cannot leave the chooser held.
void TOpenDialog::RunOverChooser(const std::function<void()>& Run) {
  const bool held = Handle && FileDialogHold(Handle, true);
  try {
    Run();
  } catch (...) {
    if (held) FileDialogHold(Handle, false);
    throw;
  }
  if (held) FileDialogHold(Handle, false);
}

bool TOpenDialog::RefreshChooserPreview() { return Handle && FileDialogRefreshPreview(Handle); }

bool TOpenDialog::SetChooserPreviewScroll(int Max, int Page, int Position) {
  return Handle && FileDialogSetPreviewScroll(Handle, Max, Page, Position);
}

bool TOpenDialog::SetChooserFileName(const std::string& Name) {
  return Handle && FileDialogSetFileName(Handle, Utf8ToWide(Name));
}

// Raises the component's events first and then passes the message to the base, which calls the
// dialog's earlier procedure.
void TOpenDialog::HandleMessage(TMessage& M) {
  M.Result = 0;
  if (M.Msg == WM_INITDIALOG) return;
  if (M.Msg == WM_NOTIFY && M.LParam) {
    const auto* n = reinterpret_cast<const OFNOTIFYW*>(M.LParam);
    switch (n->hdr.code) {
      case CDN_TYPECHANGE:
        // The event fires for a real change of index only. The index is stored first, so a handler
        // that calls GetFilterIndex gets the new one.
        if (n->lpOFN && static_cast<std::int32_t>(n->lpOFN->nFilterIndex) != CurrentFilterIndex) {
          CurrentFilterIndex = static_cast<std::int32_t>(n->lpOFN->nFilterIndex);
          if (OnTypeChange) OnTypeChange(this);
        }
        break;
      case CDN_FOLDERCHANGE:
        if (OnFolderChange) OnFolderChange(this);
        break;
      case CDN_SELCHANGE:
        if (OnSelectionChange) OnSelectionChange(this);
        break;
      case CDN_INITDONE: DoShow(); break;
      default: break;
    }
  }
  TCommonDialog::HandleMessage(M);
}

// Shared by the open and save dialogs, which differ in the Func they pass. When it is cancelled,
// Files is left empty while FileName, FilterIndex and Options keep their values.
bool TOpenDialog::RunFileDialog(BOOL (*Func)(OPENFILENAMEW*)) {
  Files.Clear();
  const bool multi = Options & OpenOption(ofAllowMultiSelect);
  const std::u16string filter = ZeroSeparated(Filter);
  const std::u16string name = Utf8ToWide(FileName);
  // Grows beyond the usual size for a long starting name, with two zeros to spare at its end.
  std::vector<WCHAR> buffer(std::max((multi ? MultiNameChars : SingleNameChars) + 2, name.size() + 2), 0);
  std::copy(name.begin(), name.end(), buffer.begin());
  // The structure below holds raw pointers into these strings, so they must live until the dialog
  // returns.
  const std::u16string initialDir = Utf8ToWide(InitialDirValue);
  const std::u16string title = AnsiToWide(Title);
  const std::u16string defaultExt = AnsiToWide(DefaultExt);
  const std::u16string templateName = AnsiToWide(Template);

  // The answer comes back whole through the area, however long.
  TFileDialogArea ownArea;
  // The caller's area is used when there is one, or else a local one that asks just for the names.
  // Old names are cleared so that an earlier answer cannot be read again.
  TFileDialogArea* area = Area ? Area.get() : &ownArea;
  area->TakeFiles = true;
  area->Files.clear();

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = App ? App->OwnerWindow() : nullptr;
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  CurrentFilterIndex = FilterIndex;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = InitialDirValue.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OpenOptionFlags(Options);
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.lpfnHook = FileDialogHook;
  if (!Template.empty()) {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = templateName.c_str();
  }
  ofn.lpArea = area;

  const BOOL ok = RunDialog([Func](void* P) { return Func(static_cast<OPENFILENAMEW*>(P)); }, &ofn);
  if (!ok) return false;

  // Zero-separated pieces: one is the whole name; several are the folder and
  // the names in it, or whole names from elsewhere.
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  const std::u16string& list = area->Files;
  // An empty piece, that is two zeros in a row, ends the list. Without multiple selection the
  // first piece is the whole answer.
  while (pos < list.size() && list[pos] != 0) {
    std::size_t end = list.find(u'\0', pos);
    if (end == std::u16string::npos) end = list.size();
    pieces.push_back(WideToUtf8(list.substr(pos, end - pos)));
    pos = end + 1;
    if (!multi) break;
  }
  if (pieces.empty()) return false;
  if (pieces.size() == 1) {
    Files.Add(pieces[0]);
  } else {
    std::string folder = pieces[0];
    // "/docs", "a.txt" and "b.txt" become "/docs/a.txt" and "/docs/b.txt". The root already ends
    // in a slash and gets no second one.
    if (folder.empty() || folder.back() != '/') folder += '/';
    for (std::size_t i = 1; i < pieces.size(); ++i)
      Files.Add(!pieces[i].empty() && pieces[i].front() == '/' ? pieces[i] : folder + pieces[i]);
  }
  FileName = Files.Get(0);
  // Both bits report on this run, so the old ones are cleared before the returned flags are read.
  Options = static_cast<TOpenOptions>(Options & ~(OpenOption(ofExtensionDifferent) | OpenOption(ofOpenReadOnly)));
  if (ofn.Flags & OFN_EXTENSIONDIFFERENT) Options |= OpenOption(ofExtensionDifferent);
  if (ofn.Flags & OFN_READONLY) Options |= OpenOption(ofOpenReadOnly);
  FilterIndex = static_cast<std::int32_t>(ofn.nFilterIndex);
  return true;
}

bool TOpenDialog::Execute() { return RunFileDialog(GetOpenFileNameW); }

bool TSaveDialog::Execute() { return RunFileDialog(GetSaveFileNameW); }
