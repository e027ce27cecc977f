// GetOpenFileNameW and GetSaveFileNameW over the back end's file chooser: the
// dialog's frame and hook windows, the notifications, the frame's requests,
// the message loop that runs while the chooser is open, and the answer
// written back into the caller's record.
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>

#include "platform/backend/Backend.h"
#include "platform/nls/CodePages.h"
#include "platform/window/CommDlg.h"
#include "platform/window/WindowManager.h"

namespace {

const WCHAR frameClassName[] = u"QuilloraFileDialogFrame";
const WCHAR hookClassName[] = u"QuilloraFileDialogHook";

// Private to the frame: something the chooser reported (WParam says what).
constexpr UINT WM_CHOOSERNEWS = WM_USER + 200;
// Sent as the WParam of WM_CHOOSERNEWS. The message carries the kind of news and nothing else; a
// rectangle, index or position that belongs to it waits in the TFileDialogRun.
enum TChooserNews : WPARAM {
  cnShown,
  cnSelection,
  cnFolder,
  cnType,
  cnMoved,
  cnCombo,
  cnCheck,
  cnPreviewChoice,
  cnPreviewButton,
  cnPreviewScroll
};

// Reset to zero when a dialog starts and set where one fails, so a FALSE result with zero here
// means that the user cancelled.
DWORD lastError = 0;

// One open dialog. It lives on the stack of RunFileDialog and is reached from the window
// procedures through the list that starts at running, so it must be unlinked before that call
// returns.
struct TFileDialogRun {
  OPENFILENAMEW* Ofn = nullptr;
  bool Save = false;
  HWND Frame = nullptr;
  HWND HookDialog = nullptr;
  // Zero before the chooser opens and again once it is closed; code that talks to the back end
  // tests this first.
  TFileChooserId Chooser = 0;
  bool Finished = false;
  bool Accepted = false;
  // Set while the frame is being moved to match the chooser, so that WM_WINDOWPOSCHANGED does not
  // send the same move back to it.
  bool MovingFromChooser = false;
  // This and the values below hold the latest report from the chooser. If several reports arrive
  // before the loop handles them, each queued message reads the last value.
  RECT ChooserRect{};
  int ComboIndex = -1;
  bool Checked = false;
  int PreviewChoice = -1;
  int PreviewScrollPosition = 0;
  std::string DefaultExt;
  TFileDialogRun* Outer = nullptr;
};
// The innermost dialog. A hook may open another dialog while its own is open, and the outer ones
// stay reachable through Outer.
TFileDialogRun* running = nullptr;

// Accepts either the frame or the hook dialog. The test for a null Wnd matters because a run whose
// windows are not created yet holds null handles, which would otherwise match.
TFileDialogRun* RunOf(HWND Wnd) {
  for (TFileDialogRun* r = running; r; r = r->Outer)
    if (Wnd && (r->Frame == Wnd || r->HookDialog == Wnd)) return r;
  return nullptr;
}

std::string BaseName(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Keeps the root as a folder: "/a/b" gives "/a", "/b" gives "/", and a name without a slash gives
// an empty string.
std::string FolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : Path.substr(0, slash);
}

bool IsFolder(const std::string& Path) {
  struct stat st{};
  return !Path.empty() && stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies Text and its zero into a caller's buffer of Size characters: the
// length with the zero, or that length without copying when it does not fit.
LRESULT Answer(const std::u16string& Text, WPARAM Size, LPARAM Buffer) {
  const std::size_t need = Text.size() + 1;
  if (Buffer && Size >= need) {
    auto* out = reinterpret_cast<WCHAR*>(Buffer);
    std::copy(Text.begin(), Text.end(), out);
    out[Text.size()] = 0;
  }
  return static_cast<LRESULT>(need);
}

// Tells the caller's hook synchronously, which is why the record can live on this stack. pszFile
// points at the caller's buffer, which is not filled with the choice until the chooser has closed;
// a hook that wants the current selection asks with CDM_GETFILEPATH or CDM_GETSPEC.
void SendDialogNotice(TFileDialogRun& Run, UINT Code) {
  if (!Run.HookDialog || !IsWindow(Run.HookDialog)) return;
  OFNOTIFYW n{};
  n.hdr.hwndFrom = Run.Frame;
  n.hdr.idFrom = 0;
  n.hdr.code = Code;
  n.lpOFN = Run.Ofn;
  n.pszFile = Run.Ofn->lpstrFile;
  SendMessageW(Run.HookDialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

LRESULT FrameProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TFileDialogRun* run = RunOf(Wnd);
  // Messages sent while CreateWindowExW is still running land here, because run.Frame is assigned
  // after it returns.
  if (!run) return DefWindowProcW(Wnd, Msg, W, L);
  switch (Msg) {
    case CDM_GETFILEPATH:
    case CDM_GETSPEC:
    case CDM_GETFOLDERPATH: {
      // No chooser is open yet during WM_INITDIALOG, nor any longer during WM_DESTROY, so there is
      // no state to ask for. With a chooser but no selection the answer is an empty string, of
      // length 1 with its zero.
      if (!run->Chooser) return -1;
      TFileChooserState s = CurrentBackend().FileChooserState(run->Chooser);
      std::string text;
      if (Msg == CDM_GETFOLDERPATH) text = s.Folder;
      else if (!s.Files.empty()) text = Msg == CDM_GETSPEC ? BaseName(s.Files[0]) : s.Files[0];
      return Answer(Utf8ToWide(text), W, L);
    }
    // A move made by the program, for instance by the hook, is passed on to the chooser. A move
    // that came from the chooser has MovingFromChooser set and stops here.
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(L);
      RECT r{};
      GetWindowRect(Wnd, &r);
      if (run->Chooser && !run->MovingFromChooser) CurrentBackend().MoveFileChooser(run->Chooser, r);
      // The hook dialog fills the frame; it hears of size changes only.
      if (pos && !(pos->flags & SWP_NOSIZE) && run->HookDialog) {
        // This rectangle is in screen coordinates, so its width and height are compared with the
        // client area, whose left and top are zero. An equal size needs no further SetWindowPos.
        RECT child{};
        GetWindowRect(run->HookDialog, &child);
        RECT client{};
        GetClientRect(Wnd, &client);
        if (child.right - child.left != client.right || child.bottom - child.top != client.bottom)
          SetWindowPos(run->HookDialog, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return DefWindowProcW(Wnd, Msg, W, L);
    }
    case WM_CHOOSERNEWS:
      switch (W) {
        case cnShown: SendDialogNotice(*run, CDN_INITDONE); break;
        case cnSelection: SendDialogNotice(*run, CDN_SELCHANGE); break;
        case cnFolder: SendDialogNotice(*run, CDN_FOLDERCHANGE); break;
        case cnType:
          // The record carries the type picked while the dialog is open.
          if (run->Chooser)
            run->Ofn->nFilterIndex = static_cast<DWORD>(CurrentBackend().FileChooserState(run->Chooser).FilterIndex + 1);
          SendDialogNotice(*run, CDN_TYPECHANGE);
          break;
        case cnMoved:
          // The flag must enclose SetWindowPos, since WM_WINDOWPOSCHANGED arrives before that call
          // returns.
          run->MovingFromChooser = true;
          SetWindowPos(Wnd, nullptr, run->ChooserRect.left, run->ChooserRect.top,
                       run->ChooserRect.right - run->ChooserRect.left, run->ChooserRect.bottom - run->ChooserRect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
          run->MovingFromChooser = false;
          break;
        case cnCombo:
          // The callback gets the new index, but lpArea->ComboIndex stays as it was until the
          // dialog is accepted; the check box works the same way.
          if (run->Ofn->lpArea && run->Ofn->lpArea->OnComboChange) run->Ofn->lpArea->OnComboChange(run->ComboIndex);
          break;
        case cnCheck:
          if (run->Ofn->lpArea && run->Ofn->lpArea->OnCheckChange) run->Ofn->lpArea->OnCheckChange(run->Checked);
          break;
        case cnPreviewChoice:
          if (run->Ofn->lpArea) {
            // Stored before the callback runs, so the callback can read it from the area. Unlike
            // the combo index, it also stays changed when the dialog is cancelled.
            run->Ofn->lpArea->PreviewChoice = run->PreviewChoice;
            if (run->Ofn->lpArea->OnPreviewChoice) run->Ofn->lpArea->OnPreviewChoice(run->PreviewChoice);
          }
          break;
        case cnPreviewButton:
          if (run->Ofn->lpArea && run->Ofn->lpArea->OnPreviewButton) run->Ofn->lpArea->OnPreviewButton();
          break;
        case cnPreviewScroll:
          if (run->Ofn->lpArea && run->Ofn->lpArea->OnPreviewScroll)
            run->Ofn->lpArea->OnPreviewScroll(run->PreviewScrollPosition);
          break;
      }
      return 0;
    default:
      return DefWindowProcW(Wnd, Msg, W, L);
  }
}

// The hook dialog's own procedure: the frame's requests go to the frame, the
// rest to the caller's hook, and what the hook leaves to the default.
LRESULT HookDialogProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  // Hooks send these requests to their own window or to its parent, and both must work. They are
  // passed on before the hook is called, so the hook does not see them.
  if (Msg >= CDM_FIRST && Msg <= CDM_GETFOLDERPATH) return SendMessageW(GetParent(Wnd), Msg, W, L);
  TFileDialogRun* run = RunOf(Wnd);
  if (run && run->Ofn && (run->Ofn->Flags & OFN_ENABLEHOOK) && run->Ofn->lpfnHook) {
    // Zero from the hook means that it left the message to the default procedure; any other value
    // is the message's result.
    if (UINT_PTR r = run->Ofn->lpfnHook(Wnd, Msg, W, L)) return static_cast<LRESULT>(r);
  }
  return DefWindowProcW(Wnd, Msg, W, L);
}

// The two classes are registered together, so finding the frame's class is enough to know that
// both were done by an earlier dialog.
void RegisterClasses() {
  WNDCLASSEXW known{};
  known.cbSize = sizeof(known);
  if (GetClassInfoExW(nullptr, frameClassName, &known)) return;
  WNDCLASSEXW c{};
  c.cbSize = sizeof(c);
  c.lpfnWndProc = FrameProc;
  c.lpszClassName = frameClassName;
  RegisterClassExW(&c);
  c.lpfnWndProc = HookDialogProc;
  c.lpszClassName = hookClassName;
  RegisterClassExW(&c);
}

std::u16string ReadZeroString(const WCHAR* P) {
  std::u16string s;
  if (P)
    while (*P) s.push_back(*P++);
  return s;
}

// Reads pairs of caption and patterns, each ended by a zero, up to an empty caption. "Text", zero,
// "*.txt", zero, zero gives one filter. The size plus 1 steps over each string's zero.
std::vector<TFileChooserFilter> ReadFilters(const WCHAR* Filter) {
  std::vector<TFileChooserFilter> out;
  if (!Filter) return out;
  const WCHAR* p = Filter;
  while (*p) {
    TFileChooserFilter f;
    f.Name = ReadZeroString(p);
    p += f.Name.size() + 1;
    if (!*p) break;  // a caption without patterns ends the list
    const std::u16string patterns = ReadZeroString(p);
    p += patterns.size() + 1;
    f.Patterns = SplitFilterPatterns(WideToUtf8(patterns));
    out.push_back(std::move(f));
  }
  return out;
}

// The chosen files as lpstrFile gives them: one name whole; several as the
// folder, then the names in it, and the names from elsewhere whole.
std::u16string FileList(const std::vector<std::string>& Files, const std::string& Folder, bool Multi) {
  std::u16string out;
  // Files must not be empty, as front() is used. The zeros are part of the result, so its size is
  // the buffer size needed. With Multi, "/a/x" alone gives "/a/x" and two zeros; "/a/x" and "/b/z"
  // with folder "/a" give "/a", "x" and "/b/z", each with its zero, then a final zero.
  if (!Multi || Files.size() == 1) {
    out = Utf8ToWide(Files.front());
    out.push_back(0);
    if (Multi) out.push_back(0);
    return out;
  }
  std::string folder = Folder.empty() ? FolderOf(Files.front()) : Folder;
  out = Utf8ToWide(folder);
  out.push_back(0);
  for (const auto& f : Files) {
    out += Utf8ToWide(FolderOf(f) == folder ? BaseName(f) : f);
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

bool SameText(const std::string& A, const std::string& B) {
  // The sizes are compared first because std::equal reads as many characters from B as A has.
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Builds the request, creates the frame and hook windows, opens the chooser and runs a message
// loop until it finishes. The windows are then taken down and the owner is restored before any
// result is written. Returns TRUE when a choice was accepted and stored.
BOOL RunFileDialog(OPENFILENAMEW* Ofn, bool Save) {
  lastError = 0;
  if (!Ofn || Ofn->lStructSize < OPENFILENAME_SIZE_SHORTW) {
    lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // A caller may pass the shorter form of the record, which ends before lpArea; that field is then
  // not read here.
  TFileDialogArea* area = Ofn->lStructSize >= sizeof(OPENFILENAMEW) ? Ofn->lpArea : nullptr;
  RegisterClasses();

  TFileChooserRequest request;
  request.Save = Save;
  request.MultiSelect = !Save && (Ofn->Flags & OFN_ALLOWMULTISELECT);
  request.OverwritePrompt = Save && (Ofn->Flags & OFN_OVERWRITEPROMPT);
  request.FileMustExist = !Save && (Ofn->Flags & OFN_FILEMUSTEXIST);
  request.Title = Ofn->lpstrTitle ? ReadZeroString(Ofn->lpstrTitle) : (Save ? u"Save As" : u"Open");
  request.Filters = ReadFilters(Ofn->lpstrFilter);
  // nFilterIndex counts from 1 and 0 is taken as 1. With three filters, 0 gives index 0 and 5 is
  // held to 2. An empty list is left out because std::clamp needs a lower bound no greater than
  // the upper one.
  if (!request.Filters.empty())
    request.FilterIndex = std::clamp(static_cast<int>(Ofn->nFilterIndex ? Ofn->nFilterIndex : 1) - 1, 0,
                                     static_cast<int>(request.Filters.size()) - 1);
  const std::string initialName = Ofn->lpstrFile ? WideToUtf8(ReadZeroString(Ofn->lpstrFile)) : std::string();
  const std::string initialDir = Ofn->lpstrInitialDir ? WideToUtf8(ReadZeroString(Ofn->lpstrInitialDir)) : "";
  // An initial name that is an existing folder opens that folder with no name filled in, and takes
  // precedence over lpstrInitialDir. An initial folder that does not exist is dropped.
  if (IsFolder(initialName)) {
    request.Folder = initialName;
  } else {
    request.FileName = initialName;
    if (IsFolder(initialDir)) request.Folder = initialDir;
  }
  request.DefaultExt = Ofn->lpstrDefExt ? WideToUtf8(ReadZeroString(Ofn->lpstrDefExt)) : "";
  if (area) {
    request.Preview = area->PaintPreview && area->PreviewWidth > 0 && area->PreviewHeight > 0;
    request.PreviewWidth = area->PreviewWidth;
    request.PreviewHeight = area->PreviewHeight;
    request.ComboLabel = area->ComboLabel;
    request.ComboItems = area->ComboItems;
    request.ComboIndex = area->ComboIndex;
    request.CheckLabel = area->CheckLabel;
    request.Checked = area->Checked;
    if (request.Preview) {
      request.PreviewChoices = area->PreviewChoices;
      request.PreviewChoice = area->PreviewChoice;
      request.PreviewButtonLabel = area->PreviewButtonLabel;
      request.PreviewScrollBar = static_cast<bool>(area->OnPreviewScroll);
    }
  }

  // The owner's top-level window is disabled while the chooser is open.
  HWND top = nullptr;
  TSurfaceId ownerSurface = 0;
  // hwndOwner may be a control inside a window, so its top-level window is looked up for disabling
  // and for the chooser's surface. Without an owner both stay empty.
  if (TWnd* w = Find(Ofn->hwndOwner)) {
    TWnd* t = TopLevelOf(w);
    top = t->Handle;
    ownerSurface = t->Surface;
  }

  TFileDialogRun run;
  run.Ofn = Ofn;
  run.Save = Save;
  run.DefaultExt = request.DefaultExt;
  run.Outer = running;
  running = &run;
  // Unlinks the run on every return path. It is declared after run, so it is destroyed first and
  // the list does not point at a dead object.
  struct TPop {
    TFileDialogRun* Outer;
    ~TPop() { running = Outer; }
  } pop{run.Outer};

  // The frame starts at a size of its own, centred on the owner's monitor.
  std::vector<TMonitor> monitors = CurrentBackend().Monitors();
  RECT work = monitors.empty() ? RECT{0, 0, 1024, 768} : monitors.front().WorkArea;
  const int width = std::min<int>(800, work.right - work.left), height = std::min<int>(600, work.bottom - work.top);
  // When no monitor is reported, the 1024 by 768 fallback puts the 800 by 600 frame at x = 112, y
  // = 84.
  const int x = work.left + (work.right - work.left - width) / 2, y = work.top + (work.bottom - work.top - height) / 2;
  run.Frame = CreateWindowExW(0, frameClassName, request.Title.c_str(), WS_POPUP | WS_CLIPCHILDREN, x, y, width,
                              height, top, nullptr, nullptr, nullptr);
  if (!run.Frame) {
    lastError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  run.HookDialog = CreateWindowExW(0, hookClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, run.Frame, nullptr,
                                   nullptr, nullptr);
  // Sent after run.HookDialog is set, so that HookDialogProc can find the run and pass the message
  // to the caller's hook.
  SendMessageW(run.HookDialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(Ofn));
  // Laying out the dialog: the hook dialog takes the frame's client area.
  if (IsWindow(run.HookDialog)) {
    RECT client{};
    GetClientRect(run.Frame, &client);
    SetWindowPos(run.HookDialog, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Read after the hook has handled WM_INITDIALOG, so that a size or place it gave the frame is
  // where the chooser opens.
  GetWindowRect(run.Frame, &request.Rect);

  // An owner that was already disabled is not touched and so is not enabled at the end either;
  // with nested dialogs the outer one may still need it disabled.
  const bool disable = top && IsWindowEnabled(top);
  // Disabling the owner takes the focus from it; it comes back to the same
  // window when the chooser is gone, as a dialog gives it back.
  const HWND focus = GetFocus();
  if (disable) EnableWindow(top, FALSE);

  HWND frame = run.Frame;
  TFileChooserEvents events;
  // Posts instead of calling, so the back end's callback returns at once and the caller's hook
  // runs later from the message loop. Callbacks that carry a value store it in run before they
  // post.
  auto news = [frame](TChooserNews What) { PostMessageW(frame, WM_CHOOSERNEWS, What, 0); };
  events.Shown = [news] { news(cnShown); };
  events.SelectionChanged = [news] { news(cnSelection); };
  events.FolderChanged = [news] { news(cnFolder); };
  events.TypeChanged = [news] { news(cnType); };
  events.Moved = [news, &run](const RECT& R) {
    run.ChooserRect = R;
    news(cnMoved);
  };
  events.ComboChanged = [news, &run](int Index) {
    run.ComboIndex = Index;
    news(cnCombo);
  };
  events.CheckChanged = [news, &run](bool On) {
    run.Checked = On;
    news(cnCheck);
  };
  events.PreviewChoiceChanged = [news, &run](int Index) {
    run.PreviewChoice = Index;
    news(cnPreviewChoice);
  };
  events.PreviewButtonPressed = [news] { news(cnPreviewButton); };
  events.PreviewScrolled = [news, &run](int Position) {
    run.PreviewScrollPosition = Position;
    news(cnPreviewScroll);
  };
  if (area && area->PaintPreview) events.PaintPreview = area->PaintPreview;
  events.Finished = [frame, &run](bool Accepted) {
    run.Finished = true;
    run.Accepted = Accepted;
    // Wakes GetMessageW. Without a message the loop would stay blocked and not see that Finished
    // is set.
    PostMessageW(frame, WM_NULL, 0, 0);
  };
  run.Chooser = CurrentBackend().OpenFileChooser(ownerSurface, request, std::move(events));

  bool quit = false;
  int quitCode = 0;
  if (run.Chooser) {
    MSG msg;
    // Takes messages for all the thread's windows, so the owner and the rest of the program go on
    // painting while the chooser is open.
    while (!run.Finished) {
      if (!GetMessageW(&msg, nullptr, 0, 0)) {
        // WM_QUIT was meant for the program's own loop. It is remembered here and posted again
        // after the clean-up; Accepted is still false, so the call returns FALSE.
        quit = true;
        quitCode = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  TFileChooserState state;
  if (run.Chooser) {
    // The state is read before the chooser is closed; the answer further down is built from this
    // copy.
    state = CurrentBackend().FileChooserState(run.Chooser);
    CurrentBackend().CloseFileChooser(run.Chooser);
  }
  // The frame keeps the chooser's last size for the hook's WM_DESTROY.
  if (IsWindow(run.Frame) && !IsRectEmpty(&state.Rect)) {
    // run.Chooser still holds the id of the closed chooser here, so the flag also keeps this move
    // from being sent to it.
    run.MovingFromChooser = true;
    SetWindowPos(run.Frame, nullptr, state.Rect.left, state.Rect.top, state.Rect.right - state.Rect.left,
                 state.Rect.bottom - state.Rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    run.MovingFromChooser = false;
  }
  // The id is kept to tell a chooser that failed to open from one that was cancelled. Clearing
  // run.Chooser makes requests from the hook's WM_DESTROY fail cleanly, while the run itself stays
  // linked so the hook still gets that message.
  const TFileChooserId chooser = run.Chooser;
  run.Chooser = 0;
  if (IsWindow(run.Frame)) DestroyWindow(run.Frame);
  if (disable && IsWindow(top)) {
    // The owner must be enabled before it can be activated. The old focus window gets the focus
    // back only if activation left it nowhere and that window still belongs to the owner and can
    // take it.
    EnableWindow(top, TRUE);
    if (IsWindowVisible(top)) SetActiveWindow(top);
    if (!GetFocus() && focus && (focus == top || IsChild(top, focus)) && IsWindowEnabled(focus) && IsWindowVisible(focus) &&
        GetActiveWindow() == top)
      SetFocus(focus);
  }
  if (quit) PostQuitMessage(quitCode);
  if (!chooser) {
    lastError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  if (!run.Accepted || state.Files.empty()) return FALSE;

  // The answer.
  const std::u16string list = FileList(state.Files, state.Folder, request.MultiSelect);
  // With TakeFiles the whole list goes into the area, so nMaxFile sets no limit and lpstrFile
  // keeps its initial content.
  if (area && area->TakeFiles) {
    area->Files = list;
  } else {
    if (!Ofn->lpstrFile || Ofn->nMaxFile < list.size()) {
      // Never a cut name: the caller learns the size it needs.
      if (Ofn->lpstrFile && Ofn->nMaxFile >= 2) {
        // "/a/b.txt" needs 9 characters with its zero. A buffer of 8 gets the number 9 in its
        // first character, and the call fails with FNERR_BUFFERTOOSMALL.
        Ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(list.size(), 0xFFFF));
        Ofn->lpstrFile[1] = 0;
      }
      lastError = FNERR_BUFFERTOOSMALL;
      return FALSE;
    }
    std::copy(list.begin(), list.end(), Ofn->lpstrFile);
  }
  if (area) {
    area->ComboIndex = state.ComboIndex;
    area->Checked = state.Checked;
  }
  const std::string& first = state.Files.front();
  const std::string name = BaseName(first);
  if (state.Files.size() == 1) {
    const std::u16string wide = Utf8ToWide(first), wideName = Utf8ToWide(name);
    // Offsets count UTF-16 characters, hence the widened strings. For "/a/b.txt" the name starts
    // at 8 - 5 = 3 and the extension at 3 + 1 + 1 = 5. A name whose only dot comes first, like
    // ".profile", has no extension and gives 0.
    Ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(wide.size() - wideName.size(), 0xFFFF));
    const std::size_t dot = wideName.rfind(u'.');
    Ofn->nFileExtension =
        dot == std::u16string::npos || dot == 0
            ? 0
            : static_cast<WORD>(std::min<std::size_t>(Ofn->nFileOffset + dot + 1, 0xFFFF));
  } else {
    // The first name follows the folder and its zero: for the folder "/a" it starts at 3.
    Ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(Utf8ToWide(state.Folder).size() + 1, 0xFFFF));
    Ofn->nFileExtension = 0;
  }
  if (Ofn->lpstrFileTitle && Ofn->nMaxFileTitle > 0) {
    const std::u16string t = Utf8ToWide(name);
    // Unlike the full path, the title is cut to fit, with one character kept for the zero. For
    // several files it is the first one's name.
    const std::size_t n = std::min<std::size_t>(t.size(), Ofn->nMaxFileTitle - 1);
    std::copy(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n), Ofn->lpstrFileTitle);
    Ofn->lpstrFileTitle[n] = 0;
  }
  if (!request.Filters.empty()) Ofn->nFilterIndex = static_cast<DWORD>(state.FilterIndex + 1);
  // A name whose extension is not the default one is flagged.
  Ofn->Flags &= ~(OFN_EXTENSIONDIFFERENT | OFN_READONLY);
  if (!request.DefaultExt.empty()) {
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
    std::string def = request.DefaultExt;
    // The default extension may be given with or without its dot. "b.TXT" matches ".txt", while a
    // name without an extension is flagged.
    if (!def.empty() && def.front() == '.') def.erase(0, 1);
    if (!SameText(ext, def)) Ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  // The folder of the choice becomes the current folder, unless the caller
  // asked to keep it: the next dialog that names no folder starts there.
  if (!(Ofn->Flags & OFN_NOCHANGEDIR)) {
    // For a single file this is the part before the name with its slash, so "/b.txt" gives "/" and
    // not an empty string. chdir acts on the whole process, so relative paths elsewhere follow it.
    const std::string folder = state.Files.size() == 1 ? first.substr(0, first.size() - name.size()) : state.Folder;
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      // A folder that cannot be entered leaves the current one as it was.
    }
  }
  return TRUE;
}

// Gives a run only while its chooser is open. The FileDialog functions below therefore return
// FALSE when called from WM_INITDIALOG or WM_DESTROY.
TFileDialogRun* RunOfDialog(HWND Dialog) {
  TFileDialogRun* run = RunOf(Dialog);
  return run && run->Chooser ? run : nullptr;
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* Ofn) { return RunFileDialog(Ofn, false); }
BOOL GetSaveFileNameW(OPENFILENAMEW* Ofn) { return RunFileDialog(Ofn, true); }
DWORD CommDlgExtendedError() { return lastError; }

BOOL FileDialogSetFolder(HWND Dialog, const std::u16string& Folder) {
  TFileDialogRun* run = RunOfDialog(Dialog);
  if (!run) return FALSE;
  CurrentBackend().SetFileChooserFolder(run->Chooser, WideToUtf8(Folder));
  return TRUE;
}

BOOL FileDialogSetCombo(HWND Dialog, const std::vector<std::u16string>& Items, int Index) {
  TFileDialogRun* run = RunOfDialog(Dialog);
  if (!run) return FALSE;
  CurrentBackend().SetFileChooserCombo(run->Chooser, Items, Index);
  // Kept in step with the back end, so combo news still in the queue reports this index and not
  // one from the old list.
  run->ComboIndex = Index;
  return TRUE;
}

BOOL FileDialogRefreshPreview(HWND Dialog) {
  TFileDialogRun* run = RunOfDialog(Dialog);
  if (!run) return FALSE;
  CurrentBackend().RefreshFileChooserPreview(run->Chooser);
  return TRUE;
}

BOOL FileDialogSetPreviewScroll(HWND Dialog, int Max, int Page, int Position) {
  TFileDialogRun* run = RunOfDialog(Dialog);
  if (!run) return FALSE;
  CurrentBackend().SetFileChooserPreviewScroll(run->Chooser, Max, Page, Position);
  // Preview scroll news that is still queued will report this position.
  run->PreviewScrollPosition = Position;
  return TRUE;
}

BOOL FileDialogHold(HWND Dialog, bool Held) {
  TFileDialogRun* run = RunOfDialog(Dialog);
  if (!run) return FALSE;
  CurrentBackend().HoldFileChooser(run->Chooser, Held);
  return TRUE;
}

BOOL FileDialogSetFileName(HWND Dialog, const std::u16string& Name) {
  TFileDialogRun* run = RunOfDialog(Dialog);
  if (!run) return FALSE;
  CurrentBackend().SetFileChooserName(run->Chooser, WideToUtf8(Name));
  return TRUE;
}
