// GetOpenFileNameW and GetSaveFileNameW against the headless back end's
// scripted chooser: what the hook hears, the frame's answers, and how the
// chosen names come back.
#include "platform/window/CommDlg.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

using TChooser = THeadlessBackend::TScriptedChooser;

// A global because the hook is a plain function and can carry no state of its own; SetUp empties
// it for each test.
std::vector<std::string> hookLog;
HWND hookDialog = nullptr;

// Turns each message of interest into a short word, so a whole dialog can be compared as one list.
// Returning 0 throughout leaves the default handling in place.
UINT_PTR RecordingHook(HWND Wnd, UINT Msg, WPARAM, LPARAM L) {
  switch (Msg) {
    case WM_INITDIALOG:
      hookDialog = Wnd;
      // L must point to a record that still carries the 42 set by Record; "init?" in the log shows
      // that it did not.
      hookLog.push_back(reinterpret_cast<OPENFILENAMEW*>(L)->lCustData == 42 ? "init" : "init?");
      break;
    case WM_WINDOWPOSCHANGED: hookLog.push_back("pos"); break;
    case WM_DESTROY: hookLog.push_back("destroy"); break;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const OFNOTIFYW*>(L);
      std::string what = n->hdr.code == CDN_INITDONE       ? "initdone"
                         : n->hdr.code == CDN_SELCHANGE    ? "sel"
                         : n->hdr.code == CDN_FOLDERCHANGE ? "folder"
                         : n->hdr.code == CDN_TYPECHANGE   ? "type:" + std::to_string(n->lpOFN->nFilterIndex)
                                                           : "?";
      if (n->hdr.code == CDN_SELCHANGE) {
        WCHAR path[64] = {};
        // The hook's window is a child of the dialog, so the query goes to its parent. The result
        // counts the terminating zero: "/srv/a.txt" has 10 characters and gives 11, hence need - 1
        // below. This holds for paths that fit the 64 characters, and the narrowing to char suits
        // ASCII names only.
        const LRESULT need = SendMessageW(GetParent(Wnd), CDM_GETFILEPATH, 64, reinterpret_cast<LPARAM>(path));
        what += ":" + std::to_string(need) + ":" + std::string(path, path + need - 1);
      }
      hookLog.push_back(what);
      break;
    }
    default: break;
  }
  return 0;
}

class FileDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    hookLog.clear();
    hookDialog = nullptr;
  }
  // The record only points to Buffer, which must therefore outlive the call to the dialog. Size is
  // in characters, not bytes.
  OPENFILENAMEW Record(WCHAR* Buffer, DWORD Size) {
    OPENFILENAMEW o{};
    o.lStructSize = sizeof(o);
    o.lpstrFilter = Filter;
    o.nFilterIndex = 1;
    o.lpstrFile = Buffer;
    o.nMaxFile = Size;
    o.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
    o.lpfnHook = RecordingHook;
    o.lCustData = 42;
    return o;
  }
  // Pairs of label and pattern. The list ends with two zeros, of which the literal supplies the
  // second itself.
  static constexpr WCHAR Filter[] = u"Text\0*.txt\0All\0*.*\0";
};

TEST_F(FileDialogTest, TheHookHearsTheDialogFromStartToEnd) {
  WCHAR buffer[260] = {};
  OPENFILENAMEW o = Record(buffer, 260);
  // The steps run one after another while the dialog is open. ChangeType counts from 0 but
  // nFilterIndex from 1, so ChangeType(1) is logged as "type:2".
  Backend().FileChooserScript = {[](TChooser& c) { c.ChangeFolder("/srv"); },
                                 [](TChooser& c) { c.Select({"a.txt"}); },
                                 [](TChooser& c) { c.ChangeType(1); },
                                 [](TChooser& c) { c.Accept(); }};
  ASSERT_TRUE(GetOpenFileNameW(&o));
  EXPECT_EQ(hookLog, (std::vector<std::string>{"init", "pos", "initdone", "folder", "sel:11:/srv/a.txt", "type:2",
                                               "destroy"}));
  EXPECT_EQ(std::u16string(buffer), u"/srv/a.txt");
  // Both offsets count from 0 in "/srv/a.txt": the name starts at 5, after "/srv/", and the
  // extension at 7, just past the dot.
  EXPECT_EQ(o.nFileOffset, 5);
  EXPECT_EQ(o.nFileExtension, 7);
  EXPECT_EQ(o.nFilterIndex, 2u);
  EXPECT_FALSE(IsWindow(hookDialog));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, AFileThatMustExistIsAskedForAgain) {
  WCHAR buffer[260] = {};
  OPENFILENAMEW o = Record(buffer, 260);
  o.Flags |= OFN_FILEMUSTEXIST;
  // The refused Accept leaves the chooser open, so a second step has to cancel it before the call
  // can return.
  Backend().FileChooserScript = {[](TChooser& c) {
                                   c.Type("/nowhere/missing.txt");
                                   c.Accept();  // refused: the chooser stays
                                 },
                                 [](TChooser& c) { c.Cancel(); }};
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(Backend().LastFileChooser()->MissingFiles, (std::vector<std::string>{"/nowhere/missing.txt"}));
}

TEST_F(FileDialogTest, NamesAreNeverCut) {
  // The answer needs 16 characters with its zero; 10 are offered.
  WCHAR buffer[10] = {};
  OPENFILENAMEW o = Record(buffer, 10);
  Backend().FileChooserScript = {[](TChooser& c) { c.Select({"/srv/longer.txt"}); }, [](TChooser& c) { c.Accept(); }};
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // "/srv/longer.txt" is 15 characters, plus the zero 16. The number takes the place of the first
  // character, so the buffer holds no usable name.
  EXPECT_EQ(buffer[0], 16);  // the size it needs
  // A record shorter than the short form is refused.
  o.lStructSize = 8;
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(FileDialogTest, AQuitWhileTheChooserIsOpenCancelsItAndStaysQueued) {
  WCHAR buffer[260] = {};
  OPENFILENAMEW o = Record(buffer, 260);
  // The second step would accept. A FALSE result therefore shows that the quit closed the chooser
  // before that step could count.
  Backend().FileChooserScript = {[](TChooser&) { PostQuitMessage(3); }, [](TChooser& c) { c.Accept(); }};
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_FALSE(Backend().LastFileChooser()->Open);
  MSG m;
  // The quit must still reach the program's own message loop, with its exit code of 3 unchanged.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(FileDialogTest, TheOwnerIsDisabledButPaintsWhileTheChooserIsOpen) {
  HWND owner = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  WCHAR buffer[260] = {};
  OPENFILENAMEW o = Record(buffer, 260);
  o.hwndOwner = owner;
  // Gets the first painting out of the way, so that a later WM_PAINT comes from the InvalidateRect
  // in the script.
  Pump();
  // Both flags start at the opposite of what is expected, so the checks fail if the script never
  // runs.
  bool enabledMeanwhile = true;
  bool paintedMeanwhile = false;
  Backend().FileChooserScript = {[&](TChooser& c) {
                                   enabledMeanwhile = IsWindowEnabled(owner);
                                   EXPECT_EQ(c.Owner, SurfaceOf(owner));
                                   // Clearing just before the invalidation means the second step
                                   // finds a WM_PAINT only if messages were dispatched between the
                                   // two steps.
                                   ClearLog();
                                   InvalidateRect(owner, nullptr, TRUE);
                                 },
                                 [&](TChooser& c) {
                                   // The program's windows go on painting.
                                   paintedMeanwhile = !Messages("owner", {WM_PAINT}).empty();
                                   c.Cancel();
                                 }};
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), 0u);  // cancelled, not failed
  EXPECT_FALSE(enabledMeanwhile);
  EXPECT_TRUE(paintedMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// Once the chooser is gone, its owner is active again with the focus where
// it was, so typing goes on without a click.
TEST_F(FileDialogTest, TheOwnerGetsTheFocusBackWhenTheChooserCloses) {
  HWND owner = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, owner);
  SetFocus(child);
  Pump();
  ASSERT_EQ(GetFocus(), child);
  // Both ways of closing must restore the focus, and the second pass starts from the state the
  // first one left behind.
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    WCHAR buffer[260] = {};
    OPENFILENAMEW o = Record(buffer, 260);
    o.hwndOwner = owner;
    Backend().FileChooserScript = {[&](TChooser& c) {
      if (accept) {
        c.Select({"a.txt"});
        c.Accept();
      } else {
        c.Cancel();
      }
    }};
    // The result is ignored because it differs between the passes; only the activation and focus
    // afterwards matter.
    GetOpenFileNameW(&o);
    Pump();
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), child);
  }
}

}  // namespace
