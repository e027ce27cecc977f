// The clip data object, its one-entry format enumerator and the drop source
// of a clip dragged from the Clip Library page.
#include "ui/shell/ClipLibDrag.h"
#include "ui/shell/PreviewWindows.h"

#include <cstring>

#include "core/settings/Options.h"
#include "platform/window/GlobalMemory.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/shell/ClipLibPanel.h"
#include "ui/shell/ClipNameForm.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/Startup.h"
#include "ui/shell/clipboard/ClipboardManager.h"

namespace {

// Clip-library option: the clip-name pop-up follows typing.
constexpr std::uint8_t clClipNamePopup = 0x4;

// The format id is read anew at each call. With no clipboard manager it is 0, a value that
// QueryGetData refuses to match.
UINT clipFormat() {
  TClipboardManager* m = GetClipboardManager();
  return m ? m->ClipLibraryFormat : 0;
}

// The single format on offer: the whole content (lindex -1) for no particular device, in global
// memory, which is the medium GetData fills in.
FORMATETC clipRecord() {
  return FORMATETC{static_cast<CLIPFORMAT>(clipFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Reference counting and interface lookup shared by the three COM objects here. The destructor is
// protected, so outside code ends an object through Release and not with delete.
template <class I>
class TRefCounted : public I {
 public:
  ULONG AddRef() override { return ++Refs; }
  // The new count is kept in a local because Refs is gone once the object has deleted itself.
  ULONG Release() override {
    const ULONG r = --Refs;
    if (!r) delete this;
    return r;
  }

 protected:
  virtual ~TRefCounted() = default;
  // Answers for IUnknown and the one interface the derived class names as Own. Success adds a
  // reference that the caller must release; any other id sets the result to null.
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
  // Starts at 1: whoever creates the object already holds a reference and owes one Release, with
  // no AddRef after new.
  ULONG Refs = 1;
};

// Walks a list of exactly one entry. Index 0 means the entry is still to come, any other value
// that it has been passed.
class TClipEnumerator : public TRefCounted<IEnumFORMATETC> {
 public:
  explicit TClipEnumerator(ULONG At = 0) : Index(At) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override { return Query(Iid, IID_IEnumFORMATETC, Object); }
  // Hands out at most one entry. A first Next(1) gives it with S_OK and a second gives none with
  // S_FALSE; a first Next(3) fetches 1 and returns S_FALSE, because fewer came than were asked
  // for.
  HRESULT Next(ULONG Count, FORMATETC* Entries, ULONG* Fetched) override {
    if (!Entries) return E_POINTER;
    ULONG n = 0;
    if (Count > 0 && Index == 0) {
      Entries[0] = clipRecord();
      n = 1;
      Index = 1;
    }
    if (Fetched) *Fetched = n;
    return n == Count ? S_OK : S_FALSE;
  }
  // From the start Skip(1) succeeds, while Skip(2) returns S_FALSE because only one entry was
  // left. Index moves on in both cases, so Next then finds nothing.
  HRESULT Skip(ULONG Count) override {
    const ULONG left = Index == 0 ? 1 : 0;
    Index += Count;
    return Count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    Index = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** Copy) override {
    if (!Copy) return E_POINTER;
    *Copy = new TClipEnumerator();
    return S_OK;
  }

 private:
  ULONG Index;
};

// Carries the clip's path, not its content, so the receiver has to open the clip itself.
class TClipDataObject : public TRefCounted<IDataObject> {
 public:
  explicit TClipDataObject(std::string Path) : ClipPath(std::move(Path)) {}
  HRESULT QueryInterface(REFIID Iid, void** Object) override { return Query(Iid, IID_IDataObject, Object); }
  HRESULT GetData(FORMATETC* Format, STGMEDIUM* Medium) override {
    if (!Format || !Medium) return E_POINTER;
    // Uses the same test as a caller's own query, so data is handed out just for the format that
    // QueryGetData accepts.
    const HRESULT q = QueryGetData(Format);
    if (q != S_OK) return q;
    // The dragged clip's path, so that the drop inserts this clip.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, ClipPath.size() + 1);
    if (!h) return E_OUTOFMEMORY;
    auto* p = static_cast<char*>(GlobalLock(h));
    // The extra byte is the closing zero, which lets the receiver read the block as a C string
    // without knowing its length.
    std::memcpy(p, ClipPath.c_str(), ClipPath.size() + 1);
    GlobalUnlock(h);
    Medium->tymed = TYMED_HGLOBAL;
    Medium->hGlobal = h;
    // A null pUnkForRelease makes the receiver the owner of the memory, which it frees with
    // ReleaseStgMedium.
    Medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* Format) override {
    if (!Format) return E_POINTER;
    // The test against 0 matters when there is no clipboard manager: a request with cfFormat 0
    // would otherwise match.
    return Format->cfFormat == clipFormat() && clipFormat() != 0 ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override {
    if (!Enum) return E_POINTER;
    // Formats are listed for reading only, in line with SetData, which accepts nothing.
    if (Direction != DATADIR_GET) {
      *Enum = nullptr;
      return E_NOTIMPL;
    }
    *Enum = new TClipEnumerator();
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA** Enum) override {
    if (Enum) *Enum = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  std::string ClipPath;
};

class TClipDropSource : public TRefCounted<IDropSource> {
 public:
  HRESULT QueryInterface(REFIID Iid, void** Object) override { return Query(Iid, IID_IDropSource, Object); }
  // OLE asks this again and again during the drag. Escape is tested first, so it cancels even if
  // the button is released at the same moment. Only the left button counts, since that is the one
  // ClipDragStarts requires.
  HRESULT QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) override {
    if (EscapePressed) return DRAGDROP_S_CANCEL;
    if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

IDataObject* CreateClipDataObject(const std::string& ClipPath) { return new TClipDataObject(ClipPath); }
IDropSource* CreateClipDropSource() { return new TClipDropSource(); }

// DoDragDrop returns only when the drag has ended, so both objects can be released right after it;
// a target that still needs the data holds its own reference.
DWORD DragClip(const std::string& ClipPath) {
  IDataObject* data = CreateClipDataObject(ClipPath);
  IDropSource* source = CreateClipDropSource();
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  source->Release();
  data->Release();
  // The effect counts only after a real drop; a cancelled or failed drag reports DROPEFFECT_NONE
  // whatever the variable holds.
  return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// Meant to run once: several handlers below capture the previous one and call it, so a second run
// would chain them to themselves and do their work twice.
void InstallClipLibraryHooks() {
  TCommandRunners& r = CommandRunners();
  // A runner that is already set is kept. RecentClip is read when a command asks, so it follows
  // the page's latest selection.
  if (!r.SelectedClip) r.SelectedClip = [] { return Options.ClipLib.RecentClip; };
  // The thumbnail cache lives for the run; the library goes with it.
  StartupHooks().CreateClipThumbnails = [] { GetInlinePreviewCache(); };
  // The library goes last, after the thumbnail cache, which the page calls with pointers to the
  // library's folders.
  StartupHooks().FreeClipThumbnails = [] {
    FreeClipNamePopup();
    FreeInlinePreviewCache();
    FreeClipLibrary();
  };
  // The Clip Library page.
  TClipLibPanelHooks& page = ClipLibPanelHooks();
  page.RunCommand = [](std::int32_t Command) { CommandManager().Execute(static_cast<TCommandId>(Command)); };
  page.ShowImagePreview = [](TBitmap& Picture, bool Sizeable) { ShowImagePreview(Picture, std::string(), Sizeable); };
  page.PlaySound = [](std::int32_t Event) {
    // The sound hook is looked up when a sound is played, so it may be filled in after this point.
    if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(Event);
  };
  PassHooks().UpdateClipLibraryPreview = [] {
    if (TClipLibPanel* p = ClipLibPage()) p->UpdatePreview();
  };
  // The clip-name pop-up follows what is typed (with its option on), takes
  // the document window's list keys while shown, and goes with the other
  // transient pop-ups.
  TDocFormHooks& form = DocFormHooks();
  form.CharacterTyped = [previous = form.CharacterTyped](TDoc* Doc, char16_t Char, bool AutoCorrected) {
    if (Doc && (Options.ClipLib.Flags & clClipNamePopup)) ShowClipNamePopup(*Doc);
    if (previous) previous(Doc, Char, AutoCorrected);
  };
  // Replaces an earlier handler instead of chaining to it; without a document the answer is false.
  form.PopupListKey = [](TDoc* Doc, std::uint32_t Key) { return Doc && ClipNamePopupKey(*Doc, Key); };
  form.HideTransientPopups = [previous = form.HideTransientPopups] {
    // The focus moving into the pop-up (a click on its list) keeps it.
    if (!ClipNamePopupHasFocus()) HideClipNamePopup();
    if (previous) previous();
  };
  // Unlike the document window's version, this one hides the pop-up even when it has the focus.
  CommandHooks().HideTransientPopups = [previous = CommandHooks().HideTransientPopups] {
    HideClipNamePopup();
    if (previous) previous();
  };
}
