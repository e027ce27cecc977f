// The program itself on an X server without a window manager, started again
// and again from a fresh home as a new user starts it: the first-run
// question answered, a typed line copied with Shift+Home and Ctrl+C comes out
// of xclip and pastes below itself, a cut line pastes back twice, and text
// that xclip put on the clipboard pastes. No message stands in the way.
// Paste Special pastes the format chosen in its dialog: RTF that xclip
// offers, and the program's own copy as plain text; while it is open its list
// follows what xclip puts on the clipboard, and a PNG picture pastes.
// Screenshots of the first and the last session and of the dialog are kept
// ($QUILLORA_SCREENSHOT_DIR, else the test's temporary folder).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/ProgramUnderX.h"
#include "tests/ui/cboard-gtk/BoardPicture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;

// Waits until Done holds or Ms milliseconds passed; Done's last answer.
bool Until(const std::function<bool()>& Done, int Ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    if (Done()) return true;
    Pause(100);
  }
  return Done();
}

std::string Clipboard() { return Output("timeout 5 xclip -o -selection clipboard 2>/dev/null"); }

// The program's visible top-level windows other than the main window.
std::string OtherWindows() {
  return Output(
      "for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do xdotool getwindowname $w; done"
      " | grep -v '^Quillora Word Processor' | tr '\\n' ','");
}

void Keys(const std::string& Keys) { Output("xdotool key --delay 30 " + Keys); }
void Type(const std::string& Text) { Output("xdotool type --delay 30 '" + Text + "'"); }

// The document's whole text as the program copies it (Ctrl+A, Ctrl+C); the
// caret goes back to the end.
bool DocumentTextIs(const std::string& Expected) {
  Keys("ctrl+a ctrl+c");
  const bool same = Until([&] { return Clipboard() == Expected; }, 5000);
  Keys("ctrl+End");
  return same;
}

// The rows of Paste Special's format list that show an item: the bands of
// pixel rows in the list's inside that hold anything but its white ground
// (the chosen item's highlight is one band with its text). Dialog is the
// dialog's window; the list lies at (10, 26), 240 x 104, in it.
int ListedItems(const std::string& Dialog, const fs::path& Shots, const std::string& Shot) {
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + Dialog);
  auto value = [&](const std::string& Name) {
    const std::size_t at = geometry.find(Name + "=");
    return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + Name.size() + 1);
  };
  const int x = value("X"), y = value("Y");
  if (x < 0 || y < 0) return -1;
  const testsupport::TPicture screen = testsupport::Screen(Shots, Shot);
  int bands = 0;
  bool inBand = false;
  for (int row = y + 29; row < y + 127; ++row) {
    const bool marked = boardpicture::BoxOf(screen, x + 13, row, x + 247, row + 1, [](std::uint32_t Pixel) {
                          return Pixel != 0xFFFFFF;
                        }).Found();
    if (marked && !inBand) ++bands;
    inBand = marked;
  }
  return bands;
}

// Writes a small red PNG picture.
void WriteRedPng(const fs::path& File) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 24, 16);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, File.c_str());
  cairo_surface_destroy(s);
}

class ClipboardProgramGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testsupport::TempDir("clipboard-program-gtk");
    const char* shots = std::getenv("QUILLORA_SCREENSHOT_DIR");
    Shots = shots ? fs::path(shots) : Dir;
  }

  // A new user's first start: a home, settings and runtime folder of its
  // own, the first-run question answered "later" and its note closed.
  pid_t StartFresh(int Run) {
    const fs::path base = Dir / ("run" + std::to_string(Run));
    testsupport::PrepareHome(base, "clipboard-program-gtk");
    const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {}, (base / "errors.txt").string());
    if (pid <= 0) return pid;
    std::string failure;
    const std::string main = testsupport::AnswerFirstRunQuestions(pid, failure);
    EXPECT_FALSE(main.empty()) << failure;
    EXPECT_TRUE(Until([] { return OtherWindows().empty(); })) << OtherWindows();
    // Into the page of the maximized document window.
    Output("xdotool windowfocus --sync " + main + " mousemove 640 500 click 1");
    return pid;
  }

  fs::path Dir, Shots;
};

}  // namespace

TEST_F(ClipboardProgramGtk, CopyCutAndPasteWorkInEveryNewSession) {
  for (int run = 1; run <= 20; ++run) {
    SCOPED_TRACE("session " + std::to_string(run));
    const pid_t pid = StartFresh(run);
    ASSERT_GT(pid, 0);
    // Capitalised as AutoCorrect would make the start of a sentence.
    const std::string line = "Line " + std::to_string(run);

    // Copy: xclip reads it; paste puts it on the next line.
    Type(line);
    Keys("shift+Home ctrl+c");
    EXPECT_TRUE(Until([&] { return Clipboard() == line; })) << Clipboard();
    Keys("End Return ctrl+v");
    if (run == 1) testsupport::Screen(Shots, "clipboard-program-session1");
    EXPECT_EQ(OtherWindows(), "");
    EXPECT_TRUE(DocumentTextIs(line + "\n" + line)) << Clipboard();

    // Cut: the line goes, and pastes back, and once more on a line of its own.
    Keys("Return");
    Type("cut");
    Keys("shift+Home ctrl+x ctrl+v Return ctrl+v");
    EXPECT_EQ(OtherWindows(), "");
    EXPECT_TRUE(DocumentTextIs(line + "\n" + line + "\ncut\ncut")) << Clipboard();

    // Another program's text.
    const std::string other = "from xclip " + std::to_string(run);
    Output("printf '%s' '" + other + "' | xclip -selection clipboard -i >/dev/null 2>&1");
    Keys("Return ctrl+v");
    EXPECT_EQ(OtherWindows(), "");
    if (run == 20) testsupport::Screen(Shots, "clipboard-program-session20");
    EXPECT_TRUE(DocumentTextIs(line + "\n" + line + "\ncut\ncut\n" + other)) << Clipboard();

    kill(pid, SIGTERM);
    EXPECT_NE(testsupport::WaitFor(pid, 10), -1) << "the program did not end on SIGTERM";
    if (HasFailure()) break;
  }
}

// Edit > Paste Special... on what another program offers: RTF put on the
// clipboard by xclip is listed and pasted with its bold run; the program's own
// copy of that bold text, pasted through the dialog as its first item
// ("Plain Text"), comes without the bold.
TEST_F(ClipboardProgramGtk, PasteSpecialPastesTheFormatChosenInTheDialog) {
  const pid_t pid = StartFresh(0);
  ASSERT_GT(pid, 0);
  Type("before ");  // AutoCorrect capitalises it
  Output("printf '%s' '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\f0 \\b pasted bold\\b0 \\par}'"
         " | xclip -selection clipboard -t text/rtf -i >/dev/null 2>&1");
  EXPECT_TRUE(Until([] {
    return Output("timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null").find("text/rtf") !=
           std::string::npos;
  }));

  auto pasteSpecial = [&](const std::string& ChooseKeys, const std::string& Shot) {
    EXPECT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+e"));
    Keys("i");
    const std::string dialog = testsupport::WaitForDialog(pid, "Paste Special");
    if (dialog.empty()) testsupport::Screen(Shots, Shot + "-no-dialog");
    ASSERT_FALSE(dialog.empty()) << "no Paste Special dialog; windows: " << OtherWindows();
    // Keys choose in the list once it holds the clipboard's formats.
    EXPECT_TRUE(Until([&] { return ListedItems(dialog, Shots, Shot + "-listed") > 0; })) << "an empty list";
    if (!ChooseKeys.empty()) Keys(ChooseKeys);
    testsupport::Screen(Shots, Shot);
    Keys("Return");
    EXPECT_TRUE(Until([] { return OtherWindows().empty(); })) << OtherWindows();
  };
  // The document as RTF (Ctrl+A, Ctrl+C), and whether the run of Text's
  // Nth occurrence is bold: a bold switch between the paragraph's start and it.
  // (Copied anew once its paragraphs starting "Before" are all there.)
  auto documentRtf = [](int Paragraphs) {
    Keys("ctrl+a ctrl+c");
    std::string rtf;
    EXPECT_TRUE(Until([&] {
      rtf = Output("timeout 5 xclip -o -selection clipboard -t text/rtf 2>/dev/null");
      int found = 0;
      for (std::size_t at = rtf.find("Before"); at != std::string::npos; at = rtf.find("Before", at + 1)) ++found;
      return found == Paragraphs;
    }, 5000)) << rtf;
    Keys("ctrl+End");
    return rtf;
  };
  auto boldAt = [](const std::string& Rtf, const std::string& Text, int N) {
    std::size_t at = std::string::npos;
    for (int i = 0; i <= N; ++i) at = Rtf.find(Text, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return false;
    const std::size_t par = Rtf.rfind("\\par", at);
    const std::string lead = Rtf.substr(par == std::string::npos ? 0 : par, at - (par == std::string::npos ? 0 : par));
    for (std::size_t b = lead.find("\\b"); b != std::string::npos; b = lead.find("\\b", b + 1))
      if (b + 2 >= lead.size() || lead[b + 2] == ' ' || lead[b + 2] == '\\') return true;
    return false;
  };

  // The RTF of the other program: its bold run arrives as formatting, not as markup.
  pasteSpecial("", "paste-special-rtf");
  EXPECT_TRUE(DocumentTextIs("Before pasted bold")) << Clipboard();  // and an empty paragraph after it
  std::string rtf = documentRtf(1);
  EXPECT_TRUE(boldAt(rtf, "pasted bold", 0)) << rtf;
  EXPECT_EQ(rtf.find("\\\\rtf1"), std::string::npos) << "the markup was pasted as text: " << rtf;

  // The program's own copy of the bold words, pasted as plain text.
  Keys("Up End shift+Home ctrl+c ctrl+End");
  EXPECT_TRUE(Until([] { return Clipboard() == "Before pasted bold"; })) << Clipboard();
  pasteSpecial("Home", "paste-special-plain");
  EXPECT_TRUE(DocumentTextIs("Before pasted bold\nBefore pasted bold")) << Clipboard();
  rtf = documentRtf(2);
  EXPECT_TRUE(boldAt(rtf, "pasted bold", 0)) << rtf;
  EXPECT_FALSE(boldAt(rtf, "pasted bold", 1)) << rtf;

  kill(pid, SIGTERM);
  EXPECT_NE(testsupport::WaitFor(pid, 10), -1) << "the program did not end on SIGTERM";
}


// With Paste Special open, what another X client puts on the clipboard shows
// in the dialog's list at once: RTF alone is one item; text is "Plain Text"
// and "Plain UNICODE Text"; a PNG picture is "Bitmap", which Enter pastes
// into the document as a picture.
TEST_F(ClipboardProgramGtk, PasteSpecialFollowsTheClipboardWhileItIsOpen) {
  const pid_t pid = StartFresh(0);
  ASSERT_GT(pid, 0);
  Type("picture ");  // AutoCorrect capitalises it
  auto offered = [](const std::string& Mime) {
    return Until([&] {
      return Output("timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null").find(Mime) != std::string::npos;
    });
  };
  Output("printf '%s' '{\\rtf1\\ansi rich words\\par}' | xclip -selection clipboard -t text/rtf -i >/dev/null 2>&1");
  ASSERT_TRUE(offered("text/rtf"));

  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+e"));
  Keys("i");
  const std::string dialog = testsupport::WaitForDialog(pid, "Paste Special");
  ASSERT_FALSE(dialog.empty()) << "no Paste Special dialog; windows: " << OtherWindows();
  EXPECT_TRUE(Until([&] { return ListedItems(dialog, Shots, "paste-special-follows-rtf") == 1; }))
      << "Rich Text Format alone";

  // Text from xclip: the two text items replace the RTF one.
  Output("printf '%s' 'plain words' | xclip -selection clipboard -i >/dev/null 2>&1");
  EXPECT_TRUE(Until([&] { return ListedItems(dialog, Shots, "paste-special-follows-text") == 2; }, 5000))
      << "Plain Text and Plain UNICODE Text";

  // A picture from xclip: "Bitmap" alone, and Enter pastes it.
  const fs::path png = Dir / "red.png";
  WriteRedPng(png);
  Output("xclip -selection clipboard -t image/png -i '" + png.string() + "' >/dev/null 2>&1");
  ASSERT_TRUE(offered("image/png"));
  EXPECT_TRUE(Until([&] { return ListedItems(dialog, Shots, "paste-special-follows-picture") == 1; }, 5000))
      << "Bitmap";
  Keys("Return");
  EXPECT_TRUE(Until([] { return OtherWindows().empty(); })) << OtherWindows();
  testsupport::Screen(Shots, "paste-special-picture-pasted");

  // The document as RTF: the typed words and a picture after them.
  Keys("ctrl+a ctrl+c");
  std::string rtf;
  EXPECT_TRUE(Until([&] {
    rtf = Output("timeout 5 xclip -o -selection clipboard -t text/rtf 2>/dev/null");
    return rtf.find("Picture") != std::string::npos;
  }, 5000)) << rtf;
  const std::size_t words = rtf.find("Picture"), picture = rtf.find("{\\pict");
  EXPECT_NE(picture, std::string::npos) << rtf;
  EXPECT_LT(words, picture) << rtf;

  kill(pid, SIGTERM);
  EXPECT_NE(testsupport::WaitFor(pid, 10), -1) << "the program did not end on SIGTERM";
}

// A web page that another program offers as text/html alone (no plain text
// beside it, as some editors copy) pastes as its text, with no message.
TEST_F(ClipboardProgramGtk, AWebPageAloneOnTheClipboardPastesAsItsText) {
  const pid_t pid = StartFresh(1);
  ASSERT_GT(pid, 0);
  Output("printf '%s' '<p>Pasted <b>web</b> page</p><p>Second&nbsp;line</p>'"
         " | xclip -selection clipboard -t text/html -i >/dev/null 2>&1");
  ASSERT_TRUE(Until([] {
    return Output("timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null").find("text/html") !=
           std::string::npos;
  }));
  Keys("ctrl+v");
  EXPECT_EQ(OtherWindows(), "") << "a message stood in the way";
  // (A copy gives the non-breaking space as a space.)
  EXPECT_TRUE(DocumentTextIs("Pasted web page\nSecond line")) << Clipboard();
  testsupport::Screen(Shots, "clipboard-program-html-paste");
  kill(pid, SIGTERM);
  EXPECT_NE(testsupport::WaitFor(pid, 10), -1) << "the program did not end on SIGTERM";
}
