// Drag and drop of the document window: the drop target, the data object,
// its format enumerator and the drop source, the start of a drag that leaves
// the window, and the drag-status message.
#include "ui/docwindow/DocDragDrop.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Clipboard.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"

// Handles both ends of a drag and drop for the document window. As a target, DragEnter examines
// the offered data, DragOver feeds the pointer into the window's own mouse-move handling, and Drop
// runs a paste, a clip insertion or a file drop through hooks and commands. As a source,
// StartOleDrag publishes its formats in DocDragState, which the data object and enumerator read,
// and blocks in DoDragDrop until the drag ends. When a move lands in this same process, Drop
// leaves its history entry in that shared state, so that StartOleDrag can pair it with the
// deletion that follows. The target must be registered before it can receive drags and revoked
// before its window goes.
std::vector<std::u16string> DropFilesToList(const std::string& drop);

const char* const DragStatusMove = "Move to where?   Hold the Ctrl key down to copy.";
const char* const DragStatusCopy = "Copy to where?";
const char* const DragStatusInsert = "Insert to where?";

// The hooks live in a function-local static, built on first use. An unset hook is skipped by its
// callers, except that GetData fails with E_UNEXPECTED when it has no renderer.
TDocDropHooks& DocDropHooks() {
  static TDocDropHooks hooks;
  return hooks;
}

// One state serves the whole process. StartOleDrag fills it and clears it on exit, so SourceDoc is
// set only while a drag started by one of these windows is running.
TDocDragState& DocDragState() {
  static TDocDragState state;
  return state;
}

namespace {

constexpr std::int32_t edDragDrop = 0x1;
constexpr TCommandId cmdPaste = 3360, cmdDelete = 3200, cmdInsertClip = 5200;
constexpr std::int32_t sndDragStart = 10000, sndDrop = 10020;

// COM reference counting shared by the four objects.
template <class I>
class TRefCounted : public I {
 public:
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override {
    // The new count is kept in a local because Refs can no longer be read once the object has
    // deleted itself.
    const ULONG r = --Refs;
    if (!r) delete this;
    return r;
  }

 protected:
  // The destructor is protected, so outside code cannot delete an object that others still hold;
  // its lifetime ends through Release.
  virtual ~TRefCounted() = default;
  // Answers for IUnknown and the one interface the class implements, adding a reference the caller
  // must release. Any other interface gives a null pointer and E_NOINTERFACE.
  HRESULT Query(REFIID Iid, const IID& Own, void** Object) {
    if (!Object) return E_POINTER;
    if (Iid == IID_IUnknown || Iid == Own) {
      *Object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  // Counting starts at one: whoever creates the object already owns a reference and must release
  // it without a prior AddRef.
  ULONG Refs = 1;
};

// Copy with Ctrl (and no Shift); else move when the source allows it; else copy.
DWORD effectFor(DWORD Keys, DWORD Allowed) {
  // With copy and move both allowed, Ctrl gives copy, while Ctrl+Shift fails this test and falls
  // through to move. With no keys and only copy allowed, the next line gives copy.
  if ((Keys & MK_CONTROL) && !(Keys & MK_SHIFT)) return DROPEFFECT_COPY;
  return (Allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
}

// The dropped data object answers for the clipboard while it lives.
struct TAttached {
  // Scoped, so that Detach also runs when the code in between throws. Examine and the paste
  // command take no data object as an argument; they depend on this attachment being in place
  // around them.
  explicit TAttached(IDataObject* Data) {
    if (DocDropHooks().Attach) DocDropHooks().Attach(Data);
  }
  ~TAttached() {
    if (DocDropHooks().Detach) DocDropHooks().Detach();
  }
  TAttached(const TAttached&) = delete;
  TAttached& operator=(const TAttached&) = delete;
};

// Mutes sounds for the length of a scope and restores them on exceptions too. Drop closes this
// scope before it plays its own drop sound.
struct TMuted {
  TMuted() {
    if (DocDropHooks().MuteSounds) DocDropHooks().MuteSounds(true);
  }
  ~TMuted() {
    if (DocDropHooks().MuteSounds) DocDropHooks().MuteSounds(false);
  }
  TMuted(const TMuted&) = delete;
  TMuted& operator=(const TMuted&) = delete;
};

// A negative HistoryIndex means there is no current entry. Callers compare the pointer from before
// a command with the one after it to learn whether the command recorded anything.
TOperation* lastEntry(TDoc& Doc) { return Doc.HistoryIndex >= 0 ? Doc.GetOperation(Doc.HistoryIndex) : nullptr; }

void playSound(std::int32_t Event) {
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(Event);
}

// ---- the format enumerator ----

class TFormatEnumerator : public TRefCounted<IEnumFORMATETC> {
 public:
  explicit TFormatEnumerator(std::size_t At = 0) : Index(At) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override { return Query(Iid, IID_IEnumFORMATETC, Object); }
  // Copies up to Count formats and moves on. With three formats and Index at 2, a request for two
  // copies one, reports 1 in Fetched and returns S_FALSE to signal the end.
  HRESULT Next(ULONG Count, FORMATETC* Entries, ULONG* Fetched) override {
    if (!Entries) return E_POINTER;
    const std::vector<FORMATETC>& list = DocDragState().Formats;
    ULONG n = 0;
    while (n < Count && Index < list.size()) Entries[n++] = list[Index++];
    if (Fetched) *Fetched = n;
    return n == Count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG Count) override {
    const std::size_t size = DocDragState().Formats.size();
    const std::size_t left = Index < size ? size - Index : 0;
    // Index may run past the end: with three formats, Index 1 and Count 5, two are left, so Index
    // becomes 6 and the result is S_FALSE. Next copes, as it checks Index against the size before
    // each copy.
    Index += Count;
    return Count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    Index = 0;
    return S_OK;
  }
  // The copy starts at the same position but reads the same shared format list, so it too runs dry
  // once the drag has ended and the list is cleared.
  HRESULT Clone(IEnumFORMATETC** Copy) override {
    if (!Copy) return E_POINTER;
    *Copy = new TFormatEnumerator(Index);
    return S_OK;
  }

 private:
  std::size_t Index;
};

// ---- the data object ----

class TDocDataObject : public TRefCounted<IDataObject> {
 public:
  explicit TDocDataObject(TDocForm* AForm) : Form(AForm) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override { return Query(Iid, IID_IDataObject, Object); }
  // Checks the format first, then renders the selection as it is at the moment of the call.
  // Nothing is rendered in advance, so the form and its document must still be there when a target
  // asks.
  HRESULT GetData(FORMATETC* Format, STGMEDIUM* Medium) override {
    if (!Format || !Medium) return E_POINTER;
    const HRESULT q = QueryGetData(Format);
    if (q != S_OK) return q;
    if (!Form || !Form->Doc || !DocDropHooks().RenderSelection) return E_UNEXPECTED;
    *Medium = STGMEDIUM{};
    if (!DocDropHooks().RenderSelection(*Form->Doc, Format->cfFormat, Medium)) return E_FAIL;
    // With no release object set, the receiver owns the storage and frees it through
    // ReleaseStgMedium.
    Medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // The clipboard format must match exactly, but the storage types are bit masks and need only
  // overlap: a request for TYMED_HGLOBAL or TYMED_ISTREAM together matches an entry offering
  // TYMED_HGLOBAL.
  HRESULT QueryGetData(FORMATETC* Format) override {
    if (!Format) return E_POINTER;
    for (const FORMATETC& f : DocDragState().Formats)
      if (f.cfFormat == Format->cfFormat && (f.tymed & Format->tymed)) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override {
    if (!Enum) return E_POINTER;
    if (Direction != DATADIR_GET) {
      *Enum = nullptr;
      return E_NOTIMPL;
    }
    *Enum = new TFormatEnumerator();
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA** Enum) override {
    if (Enum) *Enum = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  TDocForm* Form;
};

// ---- the drop source ----

class TDocDropSource : public TRefCounted<IDropSource> {
 public:
  explicit TDocDropSource(TDocForm* AForm) : Form(AForm) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override { return Query(Iid, IID_IDropSource, Object); }
  // Polled by DoDragDrop to decide whether the drag goes on. Away from the source window, a held
  // button continues and a released one drops; Escape, or a pointer over the source window or its
  // children, cancels, and StartOleDrag then checks whether to resume the window's own drag.
  HRESULT QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) override {
    const HWND own = Form ? Form->Handle : nullptr;
    const bool released = !(KeyState & MK_LBUTTON);
    // Posted rather than sent, so the window deals with it from its message queue and not in the
    // middle of this callback.
    if ((EscapePressed || released) && own) PostMessageW(own, WM_CANCELMODE, 0, 0);
    POINT cursor;
    GetCursorPos(&cursor);
    const HWND under = WindowFromPoint(cursor);
    const bool overOwn = own && under && (under == own || IsChild(own, under));
    if (!overOwn && !EscapePressed) return released ? DRAGDROP_S_DROP : S_OK;
    // Back over its own window the window's own drag takes over again.
    return DRAGDROP_S_CANCEL;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  TDocForm* Form;
};

// ---- the drop target ----

class TDocDropTarget : public TRefCounted<IDropTarget> {
 public:
  explicit TDocDropTarget(TDocForm* AForm) : Form(AForm) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override { return Query(Iid, IID_IDropTarget, Object); }

  // Decides once per entry whether the data can be taken; DragOver, DragLeave and Drop rely on the
  // Acceptable and Allowed values stored here. A refusal still returns S_OK and is expressed as
  // DROPEFFECT_NONE.
  HRESULT DragEnter(IDataObject* Data, DWORD Keys, POINTL Pt, DWORD* Effect) override {
    if (!Effect) return E_POINTER;
    if (!Form) return refuse(Effect);
    TDocForm& f = *Form;
    f.LastMousePoint = POINT{-1, -1};
    Allowed = *Effect;
    if (!(Options.Edit.Flags & edDragDrop) || !f.Doc || !Data) {
      Acceptable = false;
      *Effect = DROPEFFECT_NONE;
      f.DropLastEffect = LastEffect = 0;
      return S_OK;
    }
    TDocDropContent content;
    {
      // The attachment ends with this block, before the window is activated, so the activation
      // does not run with the dropped data standing in for the clipboard.
      TAttached attached(Data);
      if (DocDropHooks().Examine) content = DocDropHooks().Examine();
    }
    IsClip = content.Clip;
    f.DropIsClip = IsClip;
    Acceptable = (content.Pastable || content.Files || content.Clip) &&
                 (Allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE)) != 0;
    DWORD effect = DROPEFFECT_NONE;
    if (Acceptable) {
      {
        TMuted muted;
        f.ActivateWindow();
      }
      effect = effectFor(Keys, Allowed);
      // Stored before EnterOleDrag because ShowDragStatus chooses its text from DropLastEffect.
      // The assignment after the block repeats it and also covers the refused case, where the
      // effect is none.
      f.DropLastEffect = LastEffect = effect;
      f.EnterOleDrag(f.ScreenToClientPoint(POINT{Pt.x, Pt.y}));
    }
    *Effect = effect;
    f.DropLastEffect = LastEffect = effect;
    return S_OK;
  }

  // OLE calls this repeatedly, even while the pointer rests. The key state is read afresh each
  // time, so pressing or releasing Ctrl changes the effect without any movement.
  HRESULT DragOver(DWORD Keys, POINTL Pt, DWORD* Effect) override {
    if (!Effect) return E_POINTER;
    if (!Form) return refuse(Effect);
    TDocForm& f = *Form;
    if (!f.Handle) {
      *Effect = DROPEFFECT_NONE;
      return S_OK;
    }
    const POINT client = f.ScreenToClientPoint(POINT{Pt.x, Pt.y});
    const POINT before = f.LastMousePoint;
    const std::uint32_t time = f.LastMouseTime;
    // The window's own move handler moves the drop caret and scrolls.
    if (Acceptable) {
      const DWORD effect = effectFor(Keys, Allowed);
      f.DropLastEffect = LastEffect = effect;
      // Sent synchronously, so the handler has finished by the time the mouse point is compared
      // below.
      SendMessageW(f.Handle, WM_MOUSEMOVE, Keys, MAKELPARAM(client.x, client.y));
    }
    // When the pointer has not moved, the earlier time is put back, so that repeated calls at one
    // spot do not count as fresh mouse activity.
    if (f.LastMousePoint.x == before.x && f.LastMousePoint.y == before.y) f.LastMouseTime = time;
    *Effect = Acceptable ? effectFor(Keys, Allowed) : DROPEFFECT_NONE;
    f.DropLastEffect = LastEffect = *Effect;
    return S_OK;
  }

  HRESULT DragLeave() override {
    if (!Form) return S_OK;
    if (Form->Handle) SendMessageW(Form->Handle, WM_CANCELMODE, 0, 0);
    // Undoes EnterOleDrag, which ran only for acceptable data; without that call there would be no
    // saved caret to restore.
    if (Acceptable) Form->LeaveOleDrag();
    Acceptable = false;
    return S_OK;
  }

  // Works in order: cancel the tracking state, examine the data again, place the caret, insert,
  // then report the effect. The caret has to be placed first because the paste inserts at it, and
  // the reported effect matters because a moving source deletes its data on DROPEFFECT_MOVE.
  HRESULT Drop(IDataObject* Data, DWORD Keys, POINTL Pt, DWORD* Effect) override {
    if (!Effect) return E_POINTER;
    if (!Form) return refuse(Effect);
    TDocForm& f = *Form;
    if (f.Handle) SendMessageW(f.Handle, WM_CANCELMODE, 0, 0);
    if (!Acceptable || !f.Doc || !Data) {
      *Effect = DROPEFFECT_NONE;
      return S_OK;
    }
    // 1.
    TDocDropContent content;
    {
      TAttached attached(Data);
      if (DocDropHooks().Examine) content = DocDropHooks().Examine();
    }
    TDoc& doc = *f.Doc;
    // 2. The caret goes to the drop position, the selection collapses.
    TDocHitInfo hit;
    const POINT client = f.ScreenToClientPoint(POINT{Pt.x, Pt.y});
    f.HitTest(client.x, client.y, hit, 0);
    if (hit.Pos.Par != HitNone && doc.IsParInActiveStory(hit.Pos.Par)) MoveCaretExtending(doc, hit.Pos, 1, 0);
    else CollapseSelection(doc, 0);
    // 3.
    bool filesDropped = false;
    // Taken after the caret has moved and before anything is inserted, so a different entry later
    // can be put down to the insertion.
    TOperation* before = lastEntry(doc);
    {
      TMuted muted;
      TCommandManager& m = CommandManager();
      // Pastable content wins over a clip, and a clip over files, when the data offers several of
      // them.
      if (content.Pastable) {
        {
          // Attached a second time, now around the paste, so that the ordinary paste command reads
          // the dropped data. The flag and the target document are undone on both the normal and
          // the throwing path; left behind, they would affect later commands.
          TAttached attached(Data);
          m.SetFlags(cmfPastingDroppedData, true);
          m.PushTargetDoc(&doc);
          try {
            m.Execute(cmdPaste);
          } catch (...) {
            m.PopTargetDoc();
            m.SetFlags(cmfPastingDroppedData, false);
            throw;
          }
          m.PopTargetDoc();
          m.SetFlags(cmfPastingDroppedData, false);
        }
        TOperation* after = lastEntry(doc);
        // SourceDoc is set only when the drag began in this process. In that case the source needs
        // this entry to join its deletion to the paste; for a drag from another program there is
        // nothing to join.
        if (DocDragState().SourceDoc && after && after != before) DocDragState().DropEntry = after;
      } else if (content.Clip) {
        if (DocDropHooks().InsertClip) DocDropHooks().InsertClip(doc, Data);
      } else if (content.Files) {
        const std::vector<std::string> files = DroppedFileNames(Data);
        const std::int32_t mode = (Keys & MK_CONTROL) ? 2 : 1;
        if (DocDropHooks().DropFiles && !files.empty()) DocDropHooks().DropFiles(doc, files, mode);
        filesDropped = true;
      }
    }
    // 4.
    playSound(sndDrop);
    // 5. Files are only read: a move would ask their source to delete them.
    // A drop that changed nothing (a paste refused or empty) reports no
    // effect, so that a moving source keeps its data.
    const bool changed = lastEntry(doc) != before;
    if (filesDropped) *Effect = DROPEFFECT_COPY;
    else *Effect = changed ? effectFor(Keys, Allowed) : DROPEFFECT_NONE;
    return S_OK;
  }

  // The window is going: a drag that still holds the target gets nothing.
  void Forget() { Form = nullptr; }

 private:
  static HRESULT refuse(DWORD* Effect) {
    *Effect = DROPEFFECT_NONE;
    return S_OK;
  }
  TDocForm* Form;
  bool Acceptable = false;
  bool IsClip = false;
  DWORD Allowed = 0;
  DWORD LastEffect = 0;
};

}  // namespace

IDropTarget* CreateDocDropTarget(TDocForm* Form) { return new TDocDropTarget(Form); }
IDataObject* CreateDocDataObject(TDocForm* Form) { return new TDocDataObject(Form); }
IDropSource* CreateDocDropSource(TDocForm* Form) { return new TDocDropSource(Form); }

// Returns the dropped names in UTF-8, or an empty list when there is no data object, no CF_HDROP
// data or no lockable block.
std::vector<std::string> DroppedFileNames(IDataObject* Data) {
  std::vector<std::string> names;
  if (!Data) return names;
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (Data->GetData(&f, &m) != S_OK) return names;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    const std::size_t n = GlobalSize(m.hGlobal);
    if (const auto* p = static_cast<const char*>(GlobalLock(m.hGlobal))) {
      // The length is passed explicitly because the block contains zero bytes, at which a plain C
      // string would end.
      for (const std::u16string& name : DropFilesToList(std::string(p, n))) names.push_back(WideToUtf8(name));
      GlobalUnlock(m.hGlobal);
    }
  }
  // Runs for whatever storage GetData returned, since the receiver owns the medium even when its
  // type is not the one read here.
  ReleaseStgMedium(&m);
  return names;
}

// ---- the window's part ----

void TDocForm::RegisterDropTarget() {
  // Does nothing without a window handle or when already registered, so repeated calls do not
  // create a second target.
  if (!Handle || DropTarget) return;
  DropTarget = CreateDocDropTarget(this);
  // The external lock keeps the target alive for OLE while it is registered. If registration
  // fails, the lock and the creator's reference are both given back.
  CoLockObjectExternal(DropTarget, TRUE, FALSE);
  if (FAILED(RegisterDragDrop(Handle, DropTarget))) {
    CoLockObjectExternal(DropTarget, FALSE, TRUE);
    DropTarget->Release();
    DropTarget = nullptr;
  }
}

void TDocForm::RevokeDropTarget() {
  if (!DropTarget) return;
  // Forget comes first: OLE may hold the target beyond this call, and from here on its methods see
  // a null form and refuse. The cast relies on DropTarget having been made by CreateDocDropTarget.
  static_cast<TDocDropTarget*>(DropTarget)->Forget();
  if (Handle) RevokeDragDrop(Handle);
  CoLockObjectExternal(DropTarget, FALSE, TRUE);
  DropTarget->Release();
  DropTarget = nullptr;
}

bool TDocForm::DragLeavesWindow(POINT Client) const {
  // A drag already handled by OLE, in either direction, must not start another one from here.
  if (State & (dwsOleDragOver | dwsOleDragSource)) return false;
  if (!Handle) return false;
  // Left when the pointer is over a window that is neither this one (its
  // frame included) nor one of its children: the same test as the drop
  // source's, so that a drag the source would give back at once never starts.
  POINT screen = Client;
  ClientToScreen(Handle, &screen);
  // No window under the pointer also counts as having left.
  const HWND under = WindowFromPoint(screen);
  return !(under && (under == Handle || IsChild(Handle, under)));
}

// Runs the whole outgoing drag; DoDragDrop does not return until it is over. What follows either
// resumes the window's own drag, deletes the moved source, or does nothing.
void TDocForm::StartOleDrag() {
  TDoc& d = *Doc;
  // 1.
  StopAutoScroll();
  if (State & dwsDropCaretDrawn) EndTransientMarks();
  State &= ~(dwsAutoScrollTimer | dwsDropCaretDrawn);
  State |= dwsOleDragSource;
  if (DocDropHooks().ShowStatusMessage) DocDropHooks().ShowStatusMessage(std::string());
  // 2. Every format is a global block in the layer (a bitmap is a DIB).
  TDocDragState& drag = DocDragState();
  drag.Formats.clear();
  auto add = [&](UINT Format) {
    drag.Formats.push_back(FORMATETC{static_cast<CLIPFORMAT>(Format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
  };
  // Formats are enumerated in the order added here, so rich text is offered first. A selected
  // object is offered as pictures in place of plain text.
  add(RegisterClipboardFormatW(u"Rich Text Format"));
  if (IsObjectSelected(d)) {
    add(CF_ENHMETAFILE);
    add(CF_DIB);
  } else {
    add(CF_UNICODETEXT);
    add(CF_TEXT);
  }
  // 3.
  IDataObject* data = CreateDocDataObject(this);
  IDropSource* source = CreateDocDropSource(this);
  drag.SourceDoc = &d;
  // Cleared so that an entry from an earlier drag cannot be paired with this one's deletion.
  drag.DropEntry = nullptr;
  DWORD effect = DROPEFFECT_NONE;
  HRESULT result = DRAGDROP_S_CANCEL;
  // The cleanup sits in a destructor so that it runs on each return and on exceptions. It runs
  // last, which lets the code below still read DropEntry.
  struct TEnd {
    TDocForm& F;
    IDataObject* Data;
    IDropSource* Source;
    ~TEnd() {
      // 5.
      TDocDragState& s = DocDragState();
      s.SourceDoc = nullptr;
      s.DropEntry = nullptr;
      s.Formats.clear();
      Source->Release();
      Data->Release();
      F.State &= ~dwsOleDragSource;
      if (F.Handle) SetCapture(F.Handle);
    }
  } end{*this, data, source};
  result = DoDragDrop(data, source, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
  // Cancelling also covers Escape and a release over the own window, so the drag resumes only if
  // it is still pending and the left button is physically down.
  if (result == DRAGDROP_S_CANCEL && (State & dwsDragPending) && (GetKeyState(VK_LBUTTON) & 0x8000) && Handle) {
    // Back over its own window: the window's drag goes on from the pointer.
    State &= ~dwsOleDragSource;
    SetCapture(Handle);
    POINT cursor;
    GetCursorPos(&cursor);
    const POINT client = ScreenToClientPoint(cursor);
    // The flag cleared above would make DragLeavesWindow answer false regardless of the pointer.
    // With it gone the test is real, and the move is passed on only if the pointer is still over
    // this window.
    if (!DragLeavesWindow(client)) DragMove(client);
    return;
  }
  // 4. A move deletes the source; with the drop's entry it is one step.
  if (result != DRAGDROP_S_DROP || effect != DROPEFFECT_MOVE || !Doc) return;
  // Reached only for a completed move with the document still present, as the document could have
  // gone while DoDragDrop was running.
  TCommandManager& m = CommandManager();
  // Lets the code below tell a real deletion from a delete command that recorded nothing; only a
  // new entry is paired.
  TOperation* before = lastEntry(d);
  d.UndoNameOverride = DragDropUndoName;
  m.PushTargetDoc(&d);
  try {
    m.Execute(cmdDelete);
  } catch (...) {
    m.PopTargetDoc();
    d.UndoNameOverride = NoUndoNameOverride;
    throw;
  }
  m.PopTargetDoc();
  // An override that no operation took must not name the next one.
  d.UndoNameOverride = NoUndoNameOverride;
  TOperation* deletion = lastEntry(d);
  TOperation* drop = drag.DropEntry;
  // Both halves are needed. If the target was another program, DropEntry is still null and the
  // deletion stays an ordinary undo step of its own.
  if (deletion && deletion != before && drop) {
    deletion->Partner = drop;
    drop->Partner = deletion;
    drop->UndoName = DragDropUndoName;
    // Undoing in the target brings the source forward; redoing in the source, the target.
    drop->ActivateAfterUndo = &d;
    deletion->ActivateAfterRedo = drop->Doc;
    if (DocDropHooks().SyncSideBySide) DocDropHooks().SyncSideBySide(drop->Doc);
  }
}

void TDocForm::EnterOleDrag(POINT Client) {
  // Saved before DragMove can move the drop caret, so that LeaveOleDrag can put it back if the
  // data leaves without being dropped.
  CaretBeforeOleDrag = Doc->Caret;
  HideCaret();
  // Cleared so that ShowDragStatus treats this as a new drag.
  State &= ~dwsDragMessageShown;
  State |= dwsDragPending | dwsOleDragOver;
  // The drop caret shows at once where the data would go.
  DragStarted = true;
  MouseDownPoint = Client;
  DragMove(Client);
}

void TDocForm::LeaveOleDrag() {
  if (!Doc) return;
  // Restores the caret without touching the selection, which the passing drag was not meant to
  // change.
  PlaceCaretKeepSelection(CaretBeforeOleDrag);
  UpdateCaretPoint(*Doc);
  RepaintDocument(*Doc);
  if (CaretWanted()) UpdateCaret();
}

void TDocForm::ShowDragStatus() {
  // 1.
  if (!(State & dwsDragMessageShown)) {
    // The start sound belongs to drags begun in this window; one coming in through OLE sets the
    // flag silently. The flag keeps the sound to once per drag.
    if (!(State & dwsOleDragOver)) playSound(sndDragStart);
    State |= dwsDragMessageShown;
  }
  // 2.
  const bool outside = (State & dwsOleDragOver) != 0;
  const char* text = DragStatusMove;
  if (outside && DropIsClip) text = DragStatusInsert;
  else if (((State & dwsDragCopy) && !outside) || (outside && DropLastEffect == DROPEFFECT_COPY)) text = DragStatusCopy;
  if (DocDropHooks().ShowStatusMessage) DocDropHooks().ShowStatusMessage(text);
}
