/*
 * Runs drag and drop against the headless back end in three directions: between windows of the
 * program, in from another application, and out to one. For a drag the program starts, pointer and
 * key events are queued first and DoDragDrop then works through them, returning only when the drag
 * has ended. Foreign drags are posted to the back end and take effect when the queue is pumped.
 * The data, source and target objects are locals of each test; what they recorded, together with
 * the effects and statuses reported, is compared afterwards. Results that captureless callbacks
 * must reach live in function statics, reset before use.
 */
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>
#include <optional>

#include "platform/window/Clipboard.h"
#include "platform/window/DragDrop.h"
#include "tests/platform/window/WindowFixture.h"

// Has to be declared outside the unnamed namespace below, where it would name a different function
// with internal linkage. GetData uses the returned bytes as the CF_HDROP block.
std::string ListToDropFiles(const std::vector<std::u16string>& files);

namespace {

// Reference counting as the objects of the program do it.
template <typename Interface>
struct TCounted : Interface {
  // The first count is the test's own, so 2 means that one other holder exists and 1 that it has
  // let go again.
  ULONG Refs = 1;
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override { return --Refs; }  // owned by the test
  // Ignores the requested id and hands out the object itself, with the reference that COM expects
  // the caller to release.
  HRESULT QueryInterface(REFIID, void** Object) override {
    *Object = this;
    AddRef();
    return S_OK;
  }
};

// Formats decides what is offered, while Text and Files only supply the bytes. A test can
// therefore reuse one object for a text drag and then a file drag by changing the list.
struct TTestData : TCounted<IDataObject> {
  std::vector<CLIPFORMAT> Formats;
  std::u16string Text = u"dragged";
  std::vector<std::u16string> Files;
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    // Refuses by the same rule as QueryGetData, so a format that is not listed never gets as far
    // as an allocation.
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    // Text goes out as UTF-16 with its terminating zero: "dragged" has 7 characters, so (7 + 1) *
    // 2 = 16 bytes. Drop reads the block as a zero-terminated string and depends on that extra
    // character.
    std::string bytes = f->cfFormat == CF_HDROP
                            ? ListToDropFiles(Files)
                            : std::string(reinterpret_cast<const char*>(Text.c_str()), (Text.size() + 1) * 2);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(m->hGlobal), bytes.data(), bytes.size());
    GlobalUnlock(m->hGlobal);
    // With no release object set, ReleaseStgMedium frees the memory itself, so the block belongs
    // to whoever asked for it.
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // The medium is tested as a bit because a caller may accept several at once; the format must
  // match exactly.
  HRESULT QueryGetData(FORMATETC* f) override {
    for (auto c : Formats)
      if (c == f->cfFormat && (f->tymed & TYMED_HGLOBAL)) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  // The drag out of the program is still expected to offer a text target, so that offer cannot
  // depend on this enumeration succeeding.
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

struct TTestSource : TCounted<IDropSource> {
  // Escape is looked at first, so it cancels even if the button has come up as well. Otherwise the
  // drag goes on for as long as the left button is down.
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

struct TTestTarget : TCounted<IDropTarget> {
  std::vector<std::string> Calls;
  std::u16string Dropped;
  POINTL LastPt{};
  // Ctrl asks for a copy; without it a move is preferred and a copy is the fallback. With no keys,
  // MOVE | COPY gives MOVE and COPY alone gives COPY.
  DWORD Answer(DWORD keys, DWORD allowed) {
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : (allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  }
  // The effect parameter carries the allowed effects in and the chosen one out, so Answer has to
  // read it before it is overwritten.
  HRESULT DragEnter(IDataObject*, DWORD keys, POINTL pt, DWORD* e) override {
    Calls.push_back("enter");
    LastPt = pt;
    *e = Answer(keys, *e);
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD* e) override {
    Calls.push_back("over");
    LastPt = pt;
    *e = Answer(keys, *e);
    return S_OK;
  }
  HRESULT DragLeave() override {
    Calls.push_back("leave");
    return S_OK;
  }
  // If the data object has no Unicode text, Dropped keeps its former value, but the drop is still
  // logged and answered with an effect.
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* e) override {
    Calls.push_back("drop");
    LastPt = pt;
    FORMATETC f{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) == S_OK) {
      // Copies the string while the block is locked, so Dropped stays valid after the medium is
      // released.
      Dropped = static_cast<const char16_t*>(GlobalLock(m.hGlobal));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *e = Answer(keys, *e);
    return S_OK;
  }
};

}  // namespace

// The windows leave gaps on purpose: source covers x 0 to 100, target x 150 to 250, and files lies
// below source from y 120. So (120, 50) is over no child, (170, 40) over target and (20, 130) over
// files.
TEST_F(WindowTest, DragAndDropWithinTheProgram) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  HWND source = Make("source", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
  HWND target = Make("target", WS_CHILD | WS_VISIBLE, 150, 0, 100, 100, top);
  HWND files = Make("files", WS_CHILD | WS_VISIBLE, 0, 120, 100, 60, top);
  ASSERT_TRUE(source && files);
  TTestTarget dropTarget;
  ASSERT_EQ(RegisterDragDrop(target, &dropTarget), S_OK);
  EXPECT_EQ(RegisterDragDrop(target, &dropTarget), DRAGDROP_E_ALREADYREGISTERED);
  // One reference is the test's and one the registration's; the refused second registration must
  // not add a third.
  EXPECT_EQ(dropTarget.Refs, 2u);
  TTestData data;
  data.Formats = {CF_UNICODETEXT};
  TTestSource dropSource;
  TSurfaceId s = SurfaceOf(top);

  // Press on the source, move over the target, release there.
  Backend().PostMouse(s, 50, 50, TPointerButton::Left, true);
  // Delivers the press before the drag starts. The source ends the drag as soon as it is asked
  // without MK_LBUTTON, so the button must already count as down.
  Pump();
  Backend().PostMouse(s, 120, 50, TPointerButton::None, false);
  Backend().PostMouse(s, 160, 40, TPointerButton::None, false);
  Backend().PostMouse(s, 170, 40, TPointerButton::None, false);
  Backend().PostMouse(s, 170, 40, TPointerButton::Left, false);
  // None of the effects expected here, so the check below also proves that DoDragDrop wrote a
  // result.
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  // (The moves over the target coalesce into one.)
  EXPECT_EQ(dropTarget.Calls, (std::vector<std::string>{"enter", "drop"}));
  EXPECT_EQ(dropTarget.Dropped, u"dragged");
  EXPECT_EQ(dropTarget.LastPt.x, 170);  // screen coordinates
  EXPECT_EQ(GetCapture(), nullptr);

  // With Ctrl pressed over the target the drop copies.
  dropTarget.Calls.clear();
  Backend().PostMouse(s, 50, 50, TPointerButton::Left, true);
  Pump();
  Backend().PostMouse(s, 160, 40, TPointerButton::None, false);
  Backend().PostKey(s, XKB_KEY_Control_L, true);
  // The modifier accompanies the release too, because Drop works out its answer afresh from the
  // keys it is given.
  Backend().PostMouse(s, 165, 45, TPointerButton::Left, false, MOD_CONTROL_DOWN);
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(dropTarget.Calls, (std::vector<std::string>{"enter", "over", "drop"}));
  // Lets go of Ctrl so that it is not still held during the drags that follow.
  Backend().PostKey(s, XKB_KEY_Control_L, false);
  Pump();

  // Escape cancels: the target hears DragLeave, nothing is dropped.
  dropTarget.Calls.clear();
  Backend().PostMouse(s, 50, 50, TPointerButton::Left, true);
  Pump();
  Backend().PostMouse(s, 170, 40, TPointerButton::None, false);
  Backend().PostKey(s, XKB_KEY_Escape, true);
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(dropTarget.Calls, (std::vector<std::string>{"enter", "leave"}));
  // Escape ended the drag with the button still down; this release lets the next press start from
  // a button that is up.
  Backend().PostMouse(s, 170, 40, TPointerButton::Left, false);
  Pump();

  // Released where no target is: cancelled.
  dropTarget.Calls.clear();
  Backend().PostMouse(s, 50, 50, TPointerButton::Left, true);
  Pump();
  // Still over source, which has no drop target. The source object answers DRAGDROP_S_DROP for the
  // raised button, yet the result must be a cancel because nothing can take the data.
  Backend().PostMouse(s, 60, 60, TPointerButton::Left, false);
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_TRUE(dropTarget.Calls.empty());

  // Files dropped on a window that accepts them arrive as WM_DROPFILES.
  DragAcceptFiles(files, TRUE);
  data.Formats = {CF_HDROP};
  data.Files = {u"/home/user/a.txt", u"/home/user/b c.rtf"};
  Backend().PostMouse(s, 50, 50, TPointerButton::Left, true);
  Pump();
  Backend().PostMouse(s, 20, 130, TPointerButton::None, false);
  Backend().PostMouse(s, 20, 130, TPointerButton::Left, false);
  // Static because the handler below captures nothing; cleared because statics outlive a single
  // run of the test.
  static std::vector<std::u16string> received;
  static POINT at;
  received.clear();
  gBehaviour[files].Extra = [](HWND, UINT m, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    if (m != WM_DROPFILES) return 0;
    auto drop = reinterpret_cast<HDROP>(w);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT n = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      WCHAR buf[260];
      DragQueryFileW(drop, i, buf, 260);
      received.push_back(buf);
    }
    DragQueryPoint(drop, &at);
    // Frees the drop handle, so the names and the point have to be read before this.
    DragFinish(drop);
    handled = true;
    return 0;
  };
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  // Gives a posted WM_DROPFILES the chance to arrive before the results are checked.
  Pump();
  EXPECT_EQ(received, (std::vector<std::u16string>{u"/home/user/a.txt", u"/home/user/b c.rtf"}));
  // The point is relative to the window: (20, 130) less the origin of files at (0, 120) is (20,
  // 10).
  EXPECT_EQ(at, (POINT{20, 10}));

  // Revoking, and a destroyed window, let go of the target.
  EXPECT_EQ(RevokeDragDrop(target), S_OK);
  EXPECT_EQ(dropTarget.Refs, 1u);
  EXPECT_EQ(RevokeDragDrop(target), DRAGDROP_E_NOTREGISTERED);
  RegisterDragDrop(target, &dropTarget);
  // Destroyed without being revoked first, so the window's end alone must give the reference back.
  DestroyWindow(target);
  EXPECT_EQ(dropTarget.Refs, 1u);
}

TEST_F(WindowTest, DropsFromOtherApplications) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  HWND target = Make("target", WS_CHILD | WS_VISIBLE, 150, 0, 100, 100, top);
  HWND files = Make("files", WS_CHILD | WS_VISIBLE, 0, 120, 100, 60, top);
  DragAcceptFiles(files, TRUE);
  TTestTarget dropTarget;
  RegisterDragDrop(target, &dropTarget);
  // A local class cannot use automatic variables of the enclosing function, so the list TLister
  // fills has to be static.
  static std::vector<CLIPFORMAT> offered;
  offered.clear();
  struct TLister : TTestTarget {
    HRESULT DragEnter(IDataObject* d, DWORD k, POINTL p, DWORD* e) override {
      IEnumFORMATETC* en = nullptr;
      if (d->EnumFormatEtc(DATADIR_GET, &en) == S_OK) {
        FORMATETC f;
        while (en->Next(1, &f, nullptr) == S_OK) offered.push_back(f.cfFormat);
        // The enumerator was handed over with a reference, which the caller must give back.
        en->Release();
      }
      return TTestTarget::DragEnter(d, k, p, e);
    }
  };
  TLister lister;
  // A window takes one target at a time and refuses a second registration, so the plain target has
  // to go before lister can be registered.
  RevokeDragDrop(target);
  RegisterDragDrop(target, &lister);
  TSurfaceId s = SurfaceOf(top);
  std::vector<TClipboardItem> items{{"text/plain;charset=utf-8", "from \xC3\xA9lsewhere"}, {"text/rtf", "{\\rtf1 x}"}};

  Backend().PostForeignDrag(s, 160, 20, items, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  Pump();
  EXPECT_EQ(Backend().LastDragStatus, DROPEFFECT_MOVE);
  Backend().PostForeignDrag(s, 170, 30, items, DROPEFFECT_COPY | DROPEFFECT_MOVE, MOD_CONTROL_DOWN);
  Pump();
  EXPECT_EQ(Backend().LastDragStatus, DROPEFFECT_COPY);
  Backend().PostForeignDrop(s, 170, 30, MOD_CONTROL_DOWN);
  Pump();
  EXPECT_EQ(lister.Calls, (std::vector<std::string>{"enter", "over", "drop"}));
  // The bytes C3 A9 are UTF-8 for U+00E9, so the text must have been converted to UTF-16 on the
  // way.
  EXPECT_EQ(lister.Dropped, u"from \u00E9lsewhere");
  EXPECT_TRUE(Backend().LastDropAccepted);
  EXPECT_EQ(Backend().LastDropEffect, DROPEFFECT_COPY);
  UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
  // Two offered types become three formats, since plain text appears both as CF_UNICODETEXT and as
  // CF_TEXT. The order is checked too, with CF_TEXT last.
  EXPECT_EQ(offered, (std::vector<CLIPFORMAT>{CF_UNICODETEXT, static_cast<CLIPFORMAT>(rtf), CF_TEXT}));

  // Leaving the window ends the drag for the target.
  lister.Calls.clear();
  Backend().PostForeignDrag(s, 160, 20, items, DROPEFFECT_COPY);
  Backend().PostForeignDragLeave(s);
  // Drag and leave are handled in one pump, and the target must still hear both.
  Pump();
  EXPECT_EQ(lister.Calls, (std::vector<std::string>{"enter", "leave"}));

  // Files from a file manager, on a window that accepts files.
  static std::vector<std::u16string> received;
  received.clear();
  gBehaviour[files].Extra = [](HWND, UINT m, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    if (m != WM_DROPFILES) return 0;
    auto drop = reinterpret_cast<HDROP>(w);
    WCHAR buf[260];
    for (UINT i = 0; i < DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0); ++i) {
      DragQueryFileW(drop, i, buf, 260);
      received.push_back(buf);
    }
    DragFinish(drop);
    handled = true;
    return 0;
  };
  std::vector<TClipboardItem> uris{{"text/uri-list", "file:///srv/notes/Caf%C3%A9.txt\r\n"}};
  Backend().PostForeignDrag(s, 20, 130, uris, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  Pump();
  EXPECT_EQ(Backend().LastDragStatus, DROPEFFECT_COPY);
  Backend().PostForeignDrop(s, 20, 130);
  Pump();
  // The URI loses its scheme and line end, and %C3%A9 is decoded as UTF-8 into the single
  // character U+00E9.
  EXPECT_EQ(received, (std::vector<std::u16string>{u"/srv/notes/Caf\u00E9.txt"}));
  // Text over a window that only accepts files is refused.
  Backend().PostForeignDrag(s, 20, 130, items, DROPEFFECT_COPY);
  Pump();
  EXPECT_EQ(Backend().LastDragStatus, DROPEFFECT_NONE);
  // The drop is sent in spite of the refused status, to check that it is turned down as well.
  Backend().PostForeignDrop(s, 20, 130);
  Pump();
  EXPECT_FALSE(Backend().LastDropAccepted);
  // lister is a local, while the window still exists when this function ends; the registration
  // must not outlive the object.
  RevokeDragDrop(target);
}

TEST_F(WindowTest, DragsLeavingTheProgramGoToOtherApplications) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  Make("source", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
  TSurfaceId s = SurfaceOf(top);
  TTestData data;
  data.Formats = {CF_UNICODETEXT};
  data.Text = u"dragged \u00E9";
  // Keeps each effect the drag reports, so the test can see the other application's answer reach
  // the source.
  struct TFeedbackSource : TTestSource {
    std::vector<DWORD> Feedback;
    HRESULT GiveFeedback(DWORD effect) override {
      Feedback.push_back(effect);
      return TTestSource::GiveFeedback(effect);
    }
  } dropSource;
  Backend().AcceptDragOut = true;
  // The other application plays its part from a timer: the fake clock runs
  // while the drag waits for it.
  static std::optional<std::string> read;
  // Static so that the timer callback can stay captureless and convert to a plain function
  // pointer.
  static bool escape;
  read.reset();
  escape = false;
  auto other = [](HWND, UINT, UINT_PTR id, DWORD) {
    // Timers repeat; stopping this one first makes the callback run once for each drag.
    KillTimer(nullptr, id);
    THeadlessBackend* b = HeadlessBackend();
    if (escape) {
      b->PostKey(SurfaceOfWindow(GetActiveWindow()), XKB_KEY_Escape, true);
      return;
    }
    // Fetches the data while the drag is still running, before the status and the end are posted.
    read = b->ReadDragOut("text/plain;charset=utf-8");
    b->PostDragOutStatus(DROPEFFECT_COPY);
    b->PostDragOutEnd(DROPEFFECT_COPY);
  };
  // The window is 300 wide, so x = 350 lies outside it. The timer has to be set before DoDragDrop,
  // which does not return until the callback has played its part.
  auto drag = [&](DWORD& effect) {
    Backend().PostMouse(s, 50, 50, TPointerButton::Left, true);
    Pump();
    Backend().PostMouse(s, 120, 50);
    Backend().PostMouse(s, 350, 50);  // off the program's window
    SetTimer(nullptr, 0, 10, other);
    return DoDragDrop(&data, &dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  };

  DWORD effect = 99;
  EXPECT_EQ(drag(effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(Backend().DragOutTargets, (std::vector<std::string>{"text/plain;charset=utf-8"}));
  EXPECT_EQ(Backend().DragOutAllowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, "dragged \xC3\xA9");
  ASSERT_FALSE(dropSource.Feedback.empty());
  // Only the last effect is pinned down; feedback given before the status arrived may differ.
  EXPECT_EQ(dropSource.Feedback.back(), DROPEFFECT_COPY);
  EXPECT_EQ(GetCapture(), nullptr);
  // GetKeyState is negative while a key is down, so this asserts that the button counts as up
  // although the test never posted a release.
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);  // the release went to the other application
  EXPECT_FALSE(Backend().DragOutRunning);

  // Escape while the other application has the drag asks the source, which
  // cancels.
  escape = true;
  EXPECT_EQ(drag(effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // The count covers both drags so far, so the completed first one must not have added a cancel.
  EXPECT_EQ(Backend().DragOutCancels, 1);
  Pump();

  // Without a desktop that takes it, the drag stays with the program:
  // released off every window, it is cancelled.
  Backend().AcceptDragOut = false;
  Backend().PostMouse(s, 50, 50, TPointerButton::Left, true);
  Pump();
  Backend().PostMouse(s, 350, 50);
  // No timer is needed here: the queued release ends the drag by itself.
  Backend().PostMouse(s, 350, 50, TPointerButton::Left, false);
  EXPECT_EQ(DoDragDrop(&data, &dropSource, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_FALSE(Backend().DragOutRunning);
}
