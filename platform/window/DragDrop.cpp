// Drag and drop: the synchronous DoDragDrop loop over the window manager's
// own input, registered drop targets and file drops; a drag that leaves the
// program's windows is handed to the back end (other applications), and
// drags of other applications arrive through back-end events.
#include "platform/window/DragDrop.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/window/Clipboard.h"
#include "platform/window/WindowExtras.h"
#include "platform/window/WindowManager.h"

// Carries drags in three directions, all built on the table of registered targets and on
// ChooseTarget. DoDragDrop runs its own message loop: on each pass it asks the source whether to
// go on, tells the target under the pointer, and waits for input. When the pointer leaves the
// program's windows, RunDragOut takes over and waits until HandleDragOutEvent marks the shared
// dragOut state as ended. Drags coming in have no loop; HandleForeignDrag advances the state in
// foreign from one back-end event to the next. In each direction a target gets DragEnter first,
// then DragOver, and finally either Drop or DragLeave.
std::vector<std::u16string> DropFilesToList(const std::string& drop);

namespace {

// Each entry owns one reference to its target, taken in RegisterDragDrop and given back in Forget.
std::map<HWND, IDropTarget*>& Targets() {
  static std::map<HWND, IDropTarget*> targets;
  return targets;
}

// Objects locked by CoLockObjectExternal hold one reference each.
std::map<IUnknown*, int>& Locks() {
  static std::map<IUnknown*, int> locks;
  return locks;
}

// True for the whole of DoDragDrop, whose loop dispatches messages; a handler run from there could
// otherwise start a second drag inside the first.
bool inDrag = false;

// The registered target for a window or its nearest ancestor that has one;
// an ancestor that accepts files stands in when none is registered.
struct TTargetChoice {
  HWND Wnd = nullptr;
  // Borrowed from the table as ChooseTarget returns it; whoever keeps the choice across messages
  // must add a reference.
  IDropTarget* Target = nullptr;
  bool Files = false;
};

TTargetChoice ChooseTarget(POINT screen) {
  TTargetChoice c;
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    TWnd* w = Find(h);
    if (!w) break;
    // The nearest window decides: a child that accepts files wins over a registered parent, while
    // on the same window the registered target comes first.
    auto it = Targets().find(h);
    if (it != Targets().end()) {
      c.Wnd = h;
      c.Target = it->second;
      return c;
    }
    if (w->ExStyle & WS_EX_ACCEPTFILES) {
      c.Wnd = h;
      c.Files = true;
      return c;
    }
    // The climb ends at the first window that is not a child, so a drop on a popup does not pass
    // on to another top-level window.
    if (!(w->Style & WS_CHILD)) break;
  }
  return c;
}

DWORD KeyState() {
  DWORD k = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & 0x8000) k |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) k |= MK_CONTROL;
  if (GetKeyState(VK_MENU) & 0x8000) k |= MK_ALT;
  return k;
}

bool HasFiles(IDataObject* data) {
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  return data->QueryGetData(&f) == S_OK;
}

// Hands a file drop to a window that accepts files, as the shell does.
void PostFileDrop(HWND wnd, IDataObject* data, POINT screen) {
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (data->GetData(&f, &m) != S_OK || m.tymed != TYMED_HGLOBAL) return;
  std::size_t n = GlobalSize(m.hGlobal);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, n);
  if (copy && n >= 20) {
    auto* dst = static_cast<unsigned char*>(GlobalLock(copy));
    std::memcpy(dst, GlobalLock(m.hGlobal), n);
    GlobalUnlock(m.hGlobal);
    POINT client = screen;
    ScreenToClient(wnd, &client);
    // The drop point goes in at offsets 4 and 8 in client coordinates, where DragQueryPoint reads
    // it.
    std::memcpy(dst + 4, &client.x, 4);
    std::memcpy(dst + 8, &client.y, 4);
    GlobalUnlock(copy);
    // The copy now belongs to the receiver, which frees it with DragFinish.
    PostMessageW(wnd, WM_DROPFILES, reinterpret_cast<WPARAM>(copy), 0);
  } else if (copy) {
    GlobalFree(copy);
  }
  ReleaseStgMedium(&m);
}

void Forget(HWND wnd) {
  auto it = Targets().find(wnd);
  if (it == Targets().end()) return;
  IDropTarget* t = it->second;
  // Erased before the release, so code run by the target's last Release no longer finds the entry.
  Targets().erase(it);
  t->Release();
}

// ---- drags to other applications ----

struct TDragOut {
  bool Running = false;
  bool Ended = false;
  DWORD Effect = DROPEFFECT_NONE;
  DWORD Ok = DROPEFFECT_NONE;
  IDropSource* Source = nullptr;
};
TDragOut dragOut;

// The MIME types the data object's formats give, with the format of each
// (in the data object's order; one format per type).
std::vector<std::pair<std::string, UINT>> OfferedMimes(IDataObject* data) {
  std::vector<std::pair<std::string, UINT>> out;
  auto add = [&](UINT format) {
    std::string mime = ClipboardFormatMime(format);
    // The first format of a MIME type wins. Unicode text and CF_TEXT both map to plain text, so
    // the one listed earlier supplies the bytes.
    if (!mime.empty() && std::none_of(out.begin(), out.end(), [&](const auto& p) { return p.first == mime; }))
      out.emplace_back(mime, format);
  };
  IEnumFORMATETC* e = nullptr;
  if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &e)) && e) {
    FORMATETC f;
    ULONG got = 0;
    while (e->Next(1, &f, &got) == S_OK && got == 1)
      if (f.tymed & TYMED_HGLOBAL) add(f.cfFormat);
    e->Release();
    return out;
  }
  // A data object that cannot list its formats is asked for the common ones.
  for (UINT format : {RegisterClipboardFormatW(u"Rich Text Format"), RegisterClipboardFormatW(u"HTML Format"),
                      CF_UNICODETEXT, CF_TEXT, CF_DIB, CF_HDROP}) {
    FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Unicode text stands before CF_TEXT in this list, so it is the one kept for plain text when
    // the object has both.
    if (data->QueryGetData(&f) == S_OK) add(format);
  }
  return out;
}

// Runs a drag that left the program's windows until the back end ends it;
// false when the back end does not take it.
bool RunDragOut(IDataObject* data, IDropSource* source, DWORD ok, HWND owner, DWORD* effect, HRESULT& result) {
  TWnd* w = Find(owner);
  if (!w || !HasBackend()) return false;
  std::vector<std::pair<std::string, UINT>> offered = OfferedMimes(data);
  if (offered.empty()) return false;
  std::vector<std::string> mimes;
  for (const auto& o : offered) mimes.push_back(o.first);
  // The data are fetched when the back end asks, not when the drag starts. The data object is
  // captured as a bare pointer and relies on the reference DoDragDrop holds.
  auto provide = [data, offered](const std::string& mime) -> std::optional<std::string> {
    auto it = std::find_if(offered.begin(), offered.end(), [&](const auto& o) { return o.first == mime; });
    if (it == offered.end()) return std::nullopt;
    FORMATETC f{static_cast<CLIPFORMAT>(it->second), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (FAILED(data->GetData(&f, &m))) return std::nullopt;
    std::optional<std::string> bytes;
    // The conversion must come before ReleaseStgMedium, which may free the block.
    if (m.tymed == TYMED_HGLOBAL) bytes = MimeBytesFromData(it->second, m.hGlobal);
    ReleaseStgMedium(&m);
    return bytes;
  };
  if (!CurrentBackend().StartDragOut(TopLevelOf(w)->Surface, mimes, ok, provide)) return false;
  // Until Running is set here, HandleDragOutEvent ignores what it is given.
  dragOut = TDragOut{true, false, DROPEFFECT_NONE, ok, source};
  // The pointer and the keyboard are the drag's now; the loop only keeps the
  // program alive until the other application is done.
  bool quit = false;
  int quitCode = 0;
  MSG m;
  while (!dragOut.Ended) {
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      // The quit message has been consumed by this loop, so its code is kept and posted again at
      // the end for the outer loop. If cancelling has not ended the drag at once, the loop stops
      // without waiting and the effect stays none.
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      CurrentBackend().CancelDragOut();
      if (!dragOut.Ended) break;
      continue;
    }
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
      // Escape is put to the source first; the drag is cancelled only if the source agrees. Other
      // key messages are swallowed.
      if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_ESCAPE &&
          source->QueryContinueDrag(TRUE, KeyState()) == DRAGDROP_S_CANCEL)
        CurrentBackend().CancelDragOut();
      continue;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCLBUTTONDBLCLK))
      continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  *effect = dragOut.Effect & ok;
  // An effect the source did not allow counts as a cancel: a reported move (2) with only copy (1)
  // allowed gives 2 & 1 = 0.
  result = *effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  dragOut = TDragOut{};
  // The button that dropped was released to the drag, not to us.
  ForgetPointerButtons();
  if (quit) PostQuitMessage(quitCode);
  return true;
}

}  // namespace

void HandleDragOutEvent(const TBackendEvent& Event) {
  if (!dragOut.Running) return;
  if (Event.Kind == TBackendEvent::TKind::DragSourceStatus) {
    DWORD eff = Event.Effect & dragOut.Ok;
    // Cancelling here does not mark the drag as ended; RunDragOut keeps waiting for the event that
    // does.
    if (dragOut.Source->QueryContinueDrag(FALSE, KeyState()) == DRAGDROP_S_CANCEL) {
      CurrentBackend().CancelDragOut();
      return;
    }
    // The desktop shows the drag's cursors; the source hears the effect.
    dragOut.Source->GiveFeedback(eff);
    return;
  }
  // An event of another kind than the status ends the drag. The effect is stored as it came and
  // limited to the allowed ones in RunDragOut.
  dragOut.Ended = true;
  dragOut.Effect = Event.Effect;
  // Wakes GetMessageW in RunDragOut, which would otherwise sleep on and not notice Ended.
  PostMessageW(nullptr, WM_NULL, 0, 0);
}

void DragDropForgetWindow(HWND Wnd) { Forget(Wnd); }

void ReleaseStgMedium(STGMEDIUM* Medium) {
  if (!Medium) return;
  // With pUnkForRelease set, that object is responsible for the block, so it is not freed here.
  // The fields are cleared afterwards, which makes a second call harmless.
  if (Medium->pUnkForRelease) {
    Medium->pUnkForRelease->Release();
  } else if (Medium->tymed == TYMED_HGLOBAL && Medium->hGlobal) {
    GlobalFree(Medium->hGlobal);
  }
  Medium->tymed = TYMED_NULL;
  Medium->hGlobal = nullptr;
  Medium->pUnkForRelease = nullptr;
}

HRESULT OleInitialize(void*) { return S_OK; }
void OleUninitialize() {}

HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target) {
  if (!IsWindow(Wnd)) return DRAGDROP_E_INVALIDHWND;
  if (!Target) return E_INVALIDARG;
  // A window has at most one target; to replace it, the caller must revoke the old one first.
  if (Targets().count(Wnd)) return DRAGDROP_E_ALREADYREGISTERED;
  Target->AddRef();
  Targets()[Wnd] = Target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND Wnd) {
  if (!Targets().count(Wnd)) return IsWindow(Wnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
  Forget(Wnd);
  return S_OK;
}

HRESULT CoLockObjectExternal(IUnknown* Object, BOOL Lock, BOOL LastUnlockReleases) {
  if (!Object) return E_INVALIDARG;
  if (Lock) {
    Object->AddRef();
    ++Locks()[Object];
    return S_OK;
  }
  auto it = Locks().find(Object);
  // An unlock without a matching lock succeeds and releases nothing.
  if (it == Locks().end()) return S_OK;
  if (--it->second == 0) Locks().erase(it);
  if (LastUnlockReleases) Object->Release();
  return S_OK;
}

HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD* Effect) {
  if (!Data || !Source || !Effect) return E_INVALIDARG;
  if (inDrag) return E_UNEXPECTED;  // one drag at a time
  inDrag = true;
  *Effect = DROPEFFECT_NONE;
  // The messages dispatched below can run code that drops the caller's references, so the drag
  // holds its own until the end.
  Data->AddRef();
  Source->AddRef();
  // Capture keeps mouse messages coming while the pointer moves across windows. The window is also
  // the one whose surface RunDragOut starts from.
  HWND captureOwner = GetCapture() ? GetCapture() : GetFocus() ? GetFocus() : GetActiveWindow();
  if (captureOwner) SetCapture(captureOwner);

  TTargetChoice current;
  DWORD lastEffect = DROPEFFECT_NONE;
  bool escape = false;
  // The back end is offered the drag once; after a refusal, further moves outside do not ask
  // again.
  bool triedOut = false;
  HRESULT result = DRAGDROP_S_CANCEL;
  // Clearing current makes the next pass see a change, so a target entered again gets a new
  // DragEnter.
  auto leave = [&] {
    if (current.Target) current.Target->DragLeave();
    if (current.Target) current.Target->Release();
    current = TTargetChoice{};
  };

  POINT pt;
  GetCursorPos(&pt);
  for (;;) {
    DWORD keys = KeyState();
    HRESULT hr = Source->QueryContinueDrag(escape, keys);
    POINTL ptl{pt.x, pt.y};
    if (hr == DRAGDROP_S_DROP) {
      // The answer from the previous pass decides: releasing over a target that last reported no
      // effect is a cancel, and the target gets DragLeave instead of Drop.
      if (current.Target && lastEffect != DROPEFFECT_NONE) {
        DWORD eff = OkEffects;
        IDropTarget* t = current.Target;
        // Cleared before the call because Drop takes the place of DragLeave; t still carries the
        // reference, released below.
        current = TTargetChoice{};
        HRESULT dr = t->Drop(Data, keys, ptl, &eff);
        t->Release();
        *Effect = SUCCEEDED(dr) ? (eff & OkEffects) : DROPEFFECT_NONE;
        result = DRAGDROP_S_DROP;
      } else if (current.Files && lastEffect != DROPEFFECT_NONE) {
        // The window reads the files later from its message queue, so a copy is reported without
        // waiting for it.
        PostFileDrop(current.Wnd, Data, pt);
        *Effect = DROPEFFECT_COPY;
        result = DRAGDROP_S_DROP;
      } else {
        leave();
        result = DRAGDROP_S_CANCEL;
      }
      break;
    }
    if (hr != S_OK) {
      leave();
      // An error code from the source ends the drag too and goes to the caller unchanged.
      result = hr == DRAGDROP_S_CANCEL ? DRAGDROP_S_CANCEL : hr;
      break;
    }
    if (!triedOut && !WindowFromPoint(pt)) {
      // Off the program's windows: other applications may take it.
      triedOut = true;
      // The target must hear DragLeave before another application takes over. If the back end
      // refuses, the loop goes on with no current target.
      leave();
      lastEffect = DROPEFFECT_NONE;
      if (RunDragOut(Data, Source, OkEffects, captureOwner, Effect, result)) break;
    }
    TTargetChoice under = ChooseTarget(pt);
    DWORD eff = OkEffects;
    if (under.Wnd != current.Wnd || under.Target != current.Target) {
      leave();
      current = under;
      if (current.Target) {
        // Keeps the target alive if its window is destroyed or revoked while messages are
        // dispatched.
        current.Target->AddRef();
        if (FAILED(current.Target->DragEnter(Data, keys, ptl, &eff))) eff = DROPEFFECT_NONE;
      } else if (current.Files) {
        eff = HasFiles(Data) ? (OkEffects & DROPEFFECT_COPY) : DROPEFFECT_NONE;
      } else {
        eff = DROPEFFECT_NONE;
      }
    } else if (current.Target) {
      if (FAILED(current.Target->DragOver(keys, ptl, &eff))) eff = DROPEFFECT_NONE;
    } else if (current.Files) {
      eff = HasFiles(Data) ? (OkEffects & DROPEFFECT_COPY) : DROPEFFECT_NONE;
    } else {
      eff = DROPEFFECT_NONE;
    }
    // The scroll flag is removed: with copy and move allowed (3), a target answering 0x80000001
    // leaves 1, and one that answers scroll alone leaves 0, a refusal.
    lastEffect = eff & (OkEffects | DROPEFFECT_SCROLL) & ~DROPEFFECT_SCROLL;
    if (Source->GiveFeedback(lastEffect) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorW(nullptr, lastEffect ? IDC_ARROW : IDC_NO));

    // Wait for the next input; everything else runs as usual meanwhile.
    MSG m;
    bool quit = false;
    // Mouse and key messages end the wait and are swallowed, so windows do not react to them. A
    // key starts a new pass as well, which lets a target see a changed Shift or Control without a
    // mouse move.
    for (;;) {
      if (!GetMessageW(&m, nullptr, 0, 0)) {
        quit = true;
        break;
      }
      if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
          (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCLBUTTONDBLCLK)) {
        // The position stored with the message is used, as the pointer may have moved on since.
        pt = m.pt;
        break;
      }
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
        if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_ESCAPE) escape = true;
        break;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (quit) {
      leave();
      // Posted again because the message was consumed here and the outer loop still has to see it.
      PostQuitMessage(static_cast<int>(m.wParam));
      result = DRAGDROP_S_CANCEL;
      break;
    }
  }
  // Released only if it is still with that window; a handler may have given the capture to another
  // one meanwhile.
  if (captureOwner && GetCapture() == captureOwner) ReleaseCapture();
  Source->Release();
  Data->Release();
  inDrag = false;
  return result;
}

void DragAcceptFiles(HWND Wnd, BOOL Accept) {
  DWORD ex = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_EXSTYLE));
  // Changes one bit and keeps the others; ChooseTarget reads this bit on each lookup.
  SetWindowLongW(Wnd, GWL_EXSTYLE, static_cast<LONG>(Accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES)));
}

UINT DragQueryFileW(HDROP Drop, UINT Index, WCHAR* Buffer, UINT Size) {
  std::size_t n = GlobalSize(Drop);
  auto* p = static_cast<const char*>(GlobalLock(Drop));
  if (!p) return 0;
  std::vector<std::u16string> files = DropFilesToList(std::string(p, n));
  GlobalUnlock(Drop);
  // This index asks for the number of files instead of a name.
  if (Index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (Index >= files.size()) return 0;
  const std::u16string& f = files[Index];
  if (!Buffer) return static_cast<UINT>(f.size());
  if (Size == 0) return 0;
  // Size includes the terminating zero: a name of 10 characters with Size 5 gives 4 characters and
  // the zero, and returns 4.
  UINT count = static_cast<UINT>(std::min<std::size_t>(f.size(), Size - 1));
  std::copy(f.begin(), f.begin() + count, Buffer);
  Buffer[count] = 0;
  return count;
}

BOOL DragQueryPoint(HDROP Drop, POINT* Pt) {
  if (!Pt || GlobalSize(Drop) < 20) return FALSE;
  auto* p = static_cast<const unsigned char*>(GlobalLock(Drop));
  std::memcpy(&Pt->x, p + 4, 4);
  std::memcpy(&Pt->y, p + 8, 4);
  BOOL nonClient;
  std::memcpy(&nonClient, p + 12, 4);
  GlobalUnlock(Drop);
  // True means that the point lies in the client area; the flag at offset 12 marks a point outside
  // it.
  return !nonClient;
}

void DragFinish(HDROP Drop) { GlobalFree(Drop); }

// ---- drops from other applications ----

namespace {

// The count starts at 1 for the creator, and the private destructor leaves Release as the way to
// destroy an object.
class TFormatEnum : public IEnumFORMATETC {
 public:
  explicit TFormatEnum(std::vector<FORMATETC> Formats, std::size_t At = 0) : List(std::move(Formats)), Index(At) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override {
    if (!Object) return E_POINTER;
    if (Iid == IID_IUnknown || Iid == IID_IEnumFORMATETC) {
      *Object = static_cast<IEnumFORMATETC*>(this);
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override {
    ULONG r = --Refs;
    if (!r) delete this;
    return r;
  }
  HRESULT Next(ULONG Count, FORMATETC* Entries, ULONG* Fetched) override {
    if (!Entries) return E_POINTER;
    ULONG n = 0;
    while (n < Count && Index < List.size()) Entries[n++] = List[Index++];
    if (Fetched) *Fetched = n;
    // With 3 entries left and 5 asked for, 3 are copied, Fetched is 3 and the answer is S_FALSE.
    return n == Count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG Count) override {
    std::size_t left = List.size() - Index;
    // Limited to what is left, so Index does not pass the end and the subtraction above cannot
    // wrap.
    Index += std::min<std::size_t>(Count, left);
    return Count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    Index = 0;
    return S_OK;
  }
  // The copy starts at the current position, not at the beginning, and holds its own list.
  HRESULT Clone(IEnumFORMATETC** Copy) override {
    if (!Copy) return E_POINTER;
    *Copy = new TFormatEnum(List, Index);
    return S_OK;
  }

 private:
  virtual ~TFormatEnum() = default;
  std::vector<FORMATETC> List;
  std::size_t Index;
  ULONG Refs = 1;
};

// The data of a drag from another application, read from the back end.
class TForeignData : public IDataObject {
 public:
  explicit TForeignData(std::vector<std::string> Mimes) : Targets(std::move(Mimes)), Formats(FormatsFromMimes(Targets)) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override {
    if (!Object) return E_POINTER;
    if (Iid == IID_IUnknown || Iid == IID_IDataObject) {
      *Object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override {
    ULONG r = --Refs;
    if (!r) delete this;
    return r;
  }
  HRESULT GetData(FORMATETC* Format, STGMEDIUM* Medium) override {
    if (!Format || !Medium) return E_POINTER;
    HRESULT q = QueryGetData(Format);
    if (q != S_OK) return q;
    // The back end is asked for the bytes only now; listing and querying formats works from the
    // MIME names alone.
    HGLOBAL h = DataFromMime(Format->cfFormat, Targets,
                             [](const std::string& mime) { return CurrentBackend().DragData(mime); });
    if (!h) return DV_E_FORMATETC;
    Medium->tymed = TYMED_HGLOBAL;
    Medium->hGlobal = h;
    // Null hands the block to the receiver, whose ReleaseStgMedium then frees it.
    Medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* Format) override {
    if (!Format) return E_POINTER;
    // Format and medium are checked; the aspect and index fields are not considered.
    if (std::find(Formats.begin(), Formats.end(), Format->cfFormat) == Formats.end()) return DV_E_FORMATETC;
    return (Format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override {
    if (!Enum) return E_POINTER;
    if (Direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    for (UINT f : Formats) list.push_back(FORMATETC{static_cast<CLIPFORMAT>(f), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    *Enum = new TFormatEnum(std::move(list));
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  virtual ~TForeignData() = default;
  // Must stay declared before Formats, which the constructor computes from it, as members are
  // initialised in order of declaration. Within the class the name hides the function Targets().
  std::vector<std::string> Targets;
  std::vector<UINT> Formats;
  ULONG Refs = 1;
};

// What has to survive between events. It owns one reference to Data and one to the target in
// Target.
struct TForeignDrag {
  TSurfaceId Surface = 0;
  TForeignData* Data = nullptr;
  TTargetChoice Target;
  DWORD LastEffect = DROPEFFECT_NONE;
  DWORD Allowed = 0;
};
TForeignDrag foreign;

// With leave set, a target still held hears DragLeave before it is released. Without a drag in
// progress this changes nothing, so it can be called at any time.
void EndForeign(bool leave) {
  if (leave && foreign.Target.Target) foreign.Target.Target->DragLeave();
  if (foreign.Target.Target) foreign.Target.Target->Release();
  if (foreign.Data) foreign.Data->Release();
  foreign = TForeignDrag{};
}

DWORD ForeignKeys(std::uint32_t mods) {
  // The left button is reported as held throughout; only the modifier keys come from the event.
  DWORD k = MK_LBUTTON;
  if (mods & MOD_SHIFT_DOWN) k |= MK_SHIFT;
  if (mods & MOD_CONTROL_DOWN) k |= MK_CONTROL;
  if (mods & MOD_ALT_DOWN) k |= MK_ALT;
  return k;
}

}  // namespace

void HandleForeignDrag(const TBackendEvent& Event) {
  HWND top = WindowFromSurface(Event.Surface);
  TWnd* w = Find(top);
  if (Event.Kind == TBackendEvent::TKind::DragLeave) {
    EndForeign(true);
    return;
  }
  if (!w) {
    // A drop on a window that is gone must still be answered, so the back end is told that it was
    // not accepted.
    if (Event.Kind == TBackendEvent::TKind::DragDrop) CurrentBackend().DragFinished(Event.Surface, false, 0);
    EndForeign(true);
    return;
  }
  // Event positions are relative to the window: Rect.left 200 and X 15 give screen x 215.
  POINT screen{w->Rect.left + Event.X, w->Rect.top + Event.Y};
  POINTL ptl{screen.x, screen.y};
  if (Event.Kind == TBackendEvent::TKind::DragMotion) {
    // The first motion, or one on another surface, begins a new drag; there is no separate enter
    // event. The formats and allowed effects are taken from that motion and kept.
    if (!foreign.Data || foreign.Surface != Event.Surface) {
      EndForeign(true);
      foreign.Surface = Event.Surface;
      foreign.Data = new TForeignData(Event.Targets);
      foreign.Allowed = Event.AllowedEffects;
    }
    DWORD keys = ForeignKeys(Event.Modifiers);
    TTargetChoice under = ChooseTarget(screen);
    DWORD eff = foreign.Allowed;
    if (under.Wnd != foreign.Target.Wnd || under.Target != foreign.Target.Target) {
      if (foreign.Target.Target) {
        foreign.Target.Target->DragLeave();
        foreign.Target.Target->Release();
      }
      foreign.Target = under;
      if (under.Target) {
        // Matches the release made on leaving, on dropping or in EndForeign.
        under.Target->AddRef();
        if (FAILED(under.Target->DragEnter(foreign.Data, keys, ptl, &eff))) eff = DROPEFFECT_NONE;
      }
    } else if (under.Target) {
      if (FAILED(under.Target->DragOver(keys, ptl, &eff))) eff = DROPEFFECT_NONE;
    }
    // Without a registered target the effect comes from the file flag alone: copy if the data hold
    // files and copy is allowed, otherwise none.
    if (!under.Target) eff = (under.Files && HasFiles(foreign.Data)) ? (foreign.Allowed & DROPEFFECT_COPY) : DROPEFFECT_NONE;
    foreign.LastEffect = eff & foreign.Allowed;
    CurrentBackend().DragStatus(Event.Surface, foreign.LastEffect);
    return;
  }
  // The drop.
  bool accepted = false;
  DWORD effect = DROPEFFECT_NONE;
  // The effect of the last motion decides; a target that refused then is not offered the drop.
  if (foreign.Data && foreign.LastEffect != DROPEFFECT_NONE) {
    if (foreign.Target.Target) {
      DWORD eff = foreign.Allowed;
      IDropTarget* t = foreign.Target.Target;
      // Cleared so that EndForeign below neither sends DragLeave nor releases it a second time; t
      // does the release.
      foreign.Target.Target = nullptr;
      if (SUCCEEDED(t->Drop(foreign.Data, ForeignKeys(Event.Modifiers), ptl, &eff))) {
        effect = eff & foreign.Allowed;
        accepted = effect != DROPEFFECT_NONE;
      }
      t->Release();
    } else if (foreign.Target.Files) {
      PostFileDrop(foreign.Target.Wnd, foreign.Data, screen);
      effect = DROPEFFECT_COPY;
      accepted = true;
    }
  }
  // Sent after Drop or PostFileDrop has returned, because both may still read the drag's data from
  // the back end.
  CurrentBackend().DragFinished(Event.Surface, accepted, effect);
  // A target still stored here was not given the drop, so it hears DragLeave; one that took part
  // in Drop was cleared above.
  EndForeign(!accepted && foreign.Target.Target);
}
