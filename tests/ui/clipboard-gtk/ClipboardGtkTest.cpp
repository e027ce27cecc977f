// The clipboard manager on the GTK back end under Xvfb: a copy of a
// document's text comes out of xclip as text, RTF and HTML, a copied picture
// as PNG; text, RTF and a PNG picture that xclip offers paste back through
// the paste operation, RTF with its bold run, list and table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/Paste.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/Clipboard.h"
#include "tests/support/InProcessX.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/Startup.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

using testsupport::PumpUntil;
using testsupport::RunWhilePumping;
using testsupport::Shell;

namespace {

const char* const pngHex =
    "89504e470d0a1a0a0000000d49484452000000040000000308020000003b9639910000001049444154789c63f8cfc000470c383900f5"
    "310bf5357bfb820000000049454e44ae426082";

std::unique_ptr<TDoc> load(const std::string& Rtf) {
  auto doc = std::make_unique<TDoc>(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = Rtf.data();
  o.Size = static_cast<std::int32_t>(Rtf.size());
  EXPECT_TRUE(LoadDocument(*doc, o));
  doc->ClearUndoHistory();
  return doc;
}

// Pastes what the clipboard holds at the end of the document's first paragraph.
void pasteAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  MoveCaretTo(Doc, Par, Offset, PlaceCaretCollapse, 0);
  TPasteData data;
  Doc.PerformOperation(okPaste, {&data});
}

// xclip offers a file under a type and keeps serving it; waits until the
// clipboard has changed hands and offers the format of that type.
void offer(const std::string& Type, const std::string& File) {
  const DWORD before = GetClipboardSequenceNumber();
  Shell("xclip -selection clipboard -t " + Type + " -i '" + File + "' >/dev/null 2>&1");
  const UINT format = ClipboardFormatFromMime(Type);
  ASSERT_TRUE(PumpUntil([&] {
    return GetClipboardSequenceNumber() != before && GetClipboardOwner() == nullptr && IsClipboardFormatAvailable(format);
  }));
}

}  // namespace

TEST(ClipboardGtk, CopiesComeOutOfXclipAndWhatXclipOffersPastesBack) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  InstallEngineServices();
  InstallClipboardHooks();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"ClipboardGtkOwner";
  RegisterClassExW(&wc);
  HWND owner = CreateWindowExW(0, u"ClipboardGtkOwner", u"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
  auto manager = std::make_unique<TClipboardManager>(owner);
  SetClipboardManager(manager.get());
  const auto dir = testsupport::TempDir("clipboard-gtk");

  // Text with a bold word: text, RTF and HTML come out of xclip.
  auto doc = load(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard plain {\\b bold} words\\par"
                              "\\pard {\\pict\\pngblip\\picw4\\pich3 ") + pngHex + "}\\par}");
  SetSelection(*doc, 0, 0, 0, 10, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  EXPECT_EQ(RunWhilePumping("xclip -selection clipboard -o -t UTF8_STRING"), "plain bold");
  const std::string rtf = RunWhilePumping("xclip -selection clipboard -o -t text/rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
  const std::string html = RunWhilePumping("xclip -selection clipboard -o -t text/html");
  EXPECT_NE(html.find("bold"), std::string::npos) << html;
  EXPECT_EQ(html.find("StartFragment:"), std::string::npos) << "the CF_HTML header stays inside the program";

  // A picture comes out as PNG.
  SetSelection(*doc, 1, 0, 1, 1, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  const std::string png = RunWhilePumping("xclip -selection clipboard -o -t image/png");
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");

  // Text from xclip pastes as text.
  auto target = load("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard []\\par}");
  {
    std::ofstream(dir / "text.txt") << "from xclip";
  }
  offer("UTF8_STRING", (dir / "text.txt").string());
  pasteAt(*target, 0, 1);
  EXPECT_EQ(std::string(target->GetPar(0)->CharText().View()).substr(0, 12), "[from xclip]");

  // RTF from xclip keeps its bold run, its list and its table.
  {
    std::ofstream(dir / "rich.rtf")
        << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
           "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}\\fi-360\\li720}\\listid5}}"
           "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}"
           "\\pard normal {\\b strong}\\par\\pard\\ls1 item\\par"
           "\\trowd\\cellx2000\\cellx4000\\pard\\intbl c1\\cell c2\\cell\\row\\pard end\\par}";
  }
  offer("text/rtf", (dir / "rich.rtf").string());
  auto rich = load("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\par}");
  pasteAt(*rich, 0, 0);
  const std::string dump = DumpDocument(*rich);
  // The bold run (field 2 on), the list paragraph, the cells in a table row and its row end.
  EXPECT_NE(dump.find("{2:1}\"strong\"{2:0}"), std::string::npos) << dump;
  EXPECT_NE(dump.find("lists 1"), std::string::npos) << dump;
  // The cell text keeps its font run; the font's number depends on the fonts installed.
  EXPECT_TRUE(std::regex_search(dump, std::regex("p19=1\n  \\{0:[0-9]+\\}\"c1\""))) << dump;
  EXPECT_NE(dump.find("{27:"), std::string::npos) << dump;

  // A PNG picture from xclip pastes as a picture.
  {
    std::ofstream out(dir / "red.png", std::ios::binary);
    for (std::size_t i = 0; pngHex[i]; i += 2)
      out.put(static_cast<char>(std::stoi(std::string(pngHex + i, 2), nullptr, 16)));
  }
  offer("image/png", (dir / "red.png").string());
  auto pictureTarget = load("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard ab\\par}");
  pasteAt(*pictureTarget, 0, 1);
  EXPECT_NE(GetObjectAt(*pictureTarget, TTextPos{0, 1, 0, 0}), nullptr);

  SetClipboardManager(nullptr);
  manager.reset();
  DestroyWindow(owner);
}
