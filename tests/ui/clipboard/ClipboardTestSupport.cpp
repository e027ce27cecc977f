// The clipboard tests' fixture (see ClipboardTestSupport.h).
#include "tests/ui/clipboard/ClipboardTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Selection.h"
#include "files/LoadDriver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/Startup.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

namespace cliptest {

const char* const RedPngHex =
    "89504e470d0a1a0a0000000d49484452000000040000000308020000003b9639910000001049444154789c63f8cfc000470c383900f5"
    "310bf5357bfb820000000049454e44ae426082";

const char* const GreenPngHex =
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000000f49444154789c636038c10042100a0015ee"
    "0321a8b217dc0000000049454e44ae426082";

// Takes the digits two at a time, so "89" becomes the one byte 0x89. The loop ends at the closing
// zero, and an odd last digit is dropped. A pair that doesn't start with a hex digit makes
// std::stoi throw.
std::string hexBytes(const char* Hex) {
  std::string bytes;
  for (std::size_t i = 0; Hex[i] && Hex[i + 1]; i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(Hex + i, 2), nullptr, 16)));
  return bytes;
}

// Text that already starts with "{\rtf" passes through unchanged, so a test can bring its own
// style sheet or list table. Any other body gets a header that defines font 0, and the closing
// brace.
std::string Rtf(const std::string& Body) {
  return Body.rfind("{\\rtf", 0) == 0 ? Body : "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + Body + "}";
}

void ClipboardTest::SetUp() {
  static int run = 0;
  // The count gives each test in this process a folder name of its own.
  Home = testsupport::TempDir("clipboard-home-" + std::to_string(++run)).string();
  setenv("HOME", Home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (Home + "/data").c_str(), 1);
  // The temporary folder (fixed at its first use in a process) is this
  // process's own: copies in other test processes empty the HTML clip folder.
  setenv("XDG_CACHE_HOME", (Home + "/cache").c_str(), 1);
  // Has to follow the setenv calls, so that folders worked out from here on lie in this test's
  // home.
  ResetProgramFolders();
  SetBackend(std::make_unique<THeadlessBackend>());
  static bool installed = false;
  // The engine services go in once per process, while the hooks below are set again for each test.
  if (!installed) {
    InstallEngineServices();
    installed = true;
  }
  InstallClipboardHooks();
  // The copy, paste and Didora Vozo commands reach the manager as in the program.
  InstallCommandShellHooks();
  // Set afresh each time because tests change them: the history tests lower DocsToKeep or add the
  // bit 0x800 to Flags, which 0x95BF leaves clear.
  Options.General.DocsToKeep = 10;
  Options.Edit.Flags = 0x95BF;
  CommandManager().PasteTableKind = 255;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"ClipboardTestOwner";
  RegisterClassExW(&wc);
  Window = CreateWindowExW(0, u"ClipboardTestOwner", u"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
  // A failure here skips the test body, but TearDown still runs, which is why it checks Window
  // first.
  ASSERT_NE(Window, nullptr);
  Manager = std::make_unique<TClipboardManager>(Window);
  SetClipboardManager(Manager.get());
  previousHost = SetMessageBoxHost(&Host);
}

// Undoes SetUp in reverse: the program lets go of the manager before it is destroyed, and the
// manager goes before the window it was built with.
void ClipboardTest::TearDown() {
  SetClipboardManager(nullptr);
  Manager.reset();
  if (Window) DestroyWindow(Window);
  SetMessageBoxHost(previousHost);
}

// The options only point into the local text, which therefore has to live until LoadDocument
// returns. Clearing the history lets tests count undo steps from zero.
std::unique_ptr<TDoc> ClipboardTest::Load(const std::string& Text) {
  const std::string text = Rtf(Text);
  auto doc = std::make_unique<TDoc>(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = text.data();
  o.Size = static_cast<std::int32_t>(text.size());
  EXPECT_TRUE(LoadDocument(*doc, o)) << text;
  doc->ClearUndoHistory();
  SetSelection(*doc, 0, 0, 0, 0, 0);
  return doc;
}

std::string ClipboardTest::Text(const TDoc& Doc, std::int32_t Par) {
  std::string t(Doc.GetPar(Par)->CharText().View());
  if (!t.empty() && (t.back() == 13 || t.back() == 2)) t.pop_back();
  return t;
}

std::vector<UINT> ClipboardTest::ListedFormats() {
  std::vector<UINT> formats;
  if (!OpenClipboard(nullptr)) return formats;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  CloseClipboard();
  return formats;
}

// Copies the whole memory block by its size, so zero bytes inside or at the end are kept. The
// handle stays the clipboard's and is not freed. A format that isn't there gives an empty string.
std::string ClipboardTest::ClipboardBytes(UINT Format) {
  std::string bytes;
  if (!OpenClipboard(nullptr)) return bytes;
  if (HANDLE h = GetClipboardData(Format)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (p) bytes.assign(p, GlobalSize(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return bytes;
}

void ClipboardTest::Foreign(const std::vector<std::pair<std::string, std::string>>& Items) {
  std::vector<TClipboardItem> items;
  for (const auto& [mime, bytes] : Items) items.push_back(TClipboardItem{mime, bytes});
  // The cast holds because SetUp installed the headless back end.
  static_cast<THeadlessBackend&>(CurrentBackend()).ForeignClipboard(items);
}

void ClipboardTest::RestartManager() {
  SetClipboardManager(nullptr);
  // The new manager is built before the assignment destroys the old one, so both exist for a
  // moment. Home stays the same, so files written earlier are found again.
  Manager = std::make_unique<TClipboardManager>(Window);
  SetClipboardManager(Manager.get());
}

void addRange(TDoc& Doc, std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset) {
  TFragment f;
  MakeFragment(StartPar, StartOffset, EndPar, EndOffset, f);
  // Appends at the end of the list without sorting; callers add ranges in document order.
  Doc.Selection->Insert(Doc.Selection->GetCount(), f);
}

}  // namespace cliptest
