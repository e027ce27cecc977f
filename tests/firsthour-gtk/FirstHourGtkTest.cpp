// A new user's first hour with the program itself under an X server, by
// keys alone: Insert > Page Numbers (footer, right) numbers the pages, and
// what is typed after leaving the footer lands in the body; "Heading 1"
// typed into the style box on two paragraphs, then Insert > Table of
// Contents, lists those two and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Keys for the program; X hands them over in order, so the next can follow
// at once unless a step first needs to see their effect.
void Keys(const std::string& Keys) { Output("xdotool key --delay 60 " + Keys); }

// The lines qdoc prints for a command on a document.
std::vector<std::string> QdocLines(const std::string& Command, const fs::path& Document) {
  std::istringstream in(Output(std::string(QUILLORA_QDOC) + " " + Command + " '" + Document.string() + "'"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text of the group that starts at Open (its braces balanced).
std::string GroupAt(const std::string& Rtf, std::size_t Open) {
  int depth = 0;
  for (std::size_t i = Open; i < Rtf.size(); ++i) {
    if (Rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (Rtf[i] == '{') ++depth;
    if (Rtf[i] == '}' && --depth == 0) return Rtf.substr(Open, i - Open + 1);
  }
  return Rtf.substr(Open);
}

}  // namespace

TEST(FirstHourGtk, PageNumbersFromTheInsertMenuNumberTheFootersAndTypingGoesOnInTheBody) {
  const fs::path dir = TempDir("firsthour-gtk-pages");
  const fs::path shots = PrepareHome(dir, "firsthour-gtk");
  const fs::path document = dir / "pages.rtf";
  std::ofstream(document, std::ios::binary) << "{\\rtf1\\ansi one\\page two\\par}";
  const TProgramWindow run = StartPastFirstRun(QUILLORA_PROGRAM, {document.string()});
  ASSERT_GT(run.Pid, 0);
  ASSERT_FALSE(run.Window.empty());
  // Insert, Page Numbers ("u" picks Update Fields first, then Page Numbers).
  ASSERT_TRUE(KeysOpeningPopup(run.Pid, "alt+i"));
  Keys("u u Return");
  const std::string dialog = WaitForDialog(run.Pid, "Insert Page Numbers");
  ASSERT_FALSE(dialog.empty());
  SettledScreen(shots, "page-numbers-dialog");
  // As it opens: at the bottom of the page (footer), right.
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone(run.Pid, "Insert Page Numbers"));
  const TPicture inFooter = SettledScreen(shots, "page-numbers-in-the-footer");
  // View, Header & Footer (the eleventh item) leaves the footer; typing goes on in the body.
  ASSERT_TRUE(PickFromPopup(run.Pid, "alt+v", "Down Down Down Down Down Down Down Down Down Down Return"));
  bool left = false;
  ScreenAfterChange(shots, "footer-left", inFooter, StateSeconds, &left);
  EXPECT_TRUE(left) << "the view did not leave the footer";
  Output("xdotool type --delay 60 'Body '");
  ASSERT_TRUE(SaveAndWait(document));
  Screen(shots, "typed-in-the-body");
  const std::string rtf = ReadFile(document);
  const std::size_t footer = rtf.find("{\\footer");
  ASSERT_NE(footer, std::string::npos) << rtf;
  const std::string footerGroup = GroupAt(rtf, footer);
  EXPECT_NE(footerGroup.find("PAGE"), std::string::npos) << footerGroup;
  EXPECT_EQ(footerGroup.find("Body"), std::string::npos) << footerGroup;
  EXPECT_NE(rtf.find("Body one"), std::string::npos) << rtf;
  // Each page shows its own number.
  const std::vector<std::string> pages = QdocLines("paginate", document);
  ASSERT_EQ(pages.size(), 3u) << Output(std::string(QUILLORA_QDOC) + " paginate '" + document.string() + "'");
  EXPECT_NE(pages[1].find("footer \"1\""), std::string::npos) << pages[1];
  EXPECT_NE(pages[2].find("footer \"2\""), std::string::npos) << pages[2];
  // Pages 1 and 2 drawn as the view draws them, kept to be looked at: their
  // footers differ where the number stands, at the right.
  auto render = [&](int Page) {
    const fs::path file = shots / ("page-" + std::to_string(Page) + ".png");
    Output(std::string(QUILLORA_QDOC) + " render '" + document.string() + "' --page " + std::to_string(Page) +
           " --zoom 100 --out '" + file.string() + "'");
    return ReadPng(file);
  };
  const TPicture first = render(1), second = render(2);
  ASSERT_GT(second.Width, 0);
  ASSERT_EQ(first.Width, second.Width);
  ASSERT_EQ(first.Height, second.Height);
  // The dotted margin guides run down the band (their dots may fall
  // differently on each page): their columns are left out.
  const int top = second.Height * 9 / 10;
  int leftPart = 0, rightPart = 0;
  for (int x = 0; x < second.Width; ++x) {
    int marks = 0;
    for (int y = top; y < second.Height; ++y) marks += first.At(x, y) != 0xFFFFFF;
    if (marks >= 20) continue;
    for (int y = top; y < second.Height; ++y)
      if (first.At(x, y) != second.At(x, y)) ++(x < second.Width * 3 / 4 ? leftPart : rightPart);
  }
  EXPECT_EQ(leftPart, 0);
  EXPECT_GT(rightPart, 5);
  EXPECT_EQ(CloseAnswering(run.Pid, run.Window), 0) << "the program did not end";
}

TEST(FirstHourGtk, HeadingOneFromTheStyleBoxGivesAContentsOfExactlyTheHeadings) {
  const fs::path dir = TempDir("firsthour-gtk-contents");
  const fs::path shots = PrepareHome(dir, "firsthour-gtk");
  const fs::path document = dir / "headings.rtf";
  std::ofstream(document, std::ios::binary) << "{\\rtf1\\ansi First\\par body one\\par Second\\par body two\\par}";
  const TProgramWindow run = StartPastFirstRun(QUILLORA_PROGRAM, {document.string()});
  ASSERT_GT(run.Pid, 0);
  ASSERT_FALSE(run.Window.empty());
  // The first and the third paragraph: Ctrl+Shift+S opens the style box, "Heading 1", Return.
  for (const char* down : {"", "Down Down"}) {
    Keys(std::string("ctrl+Home ") + down);
    // The style box takes the keys once it shows its name chosen.
    const TPicture before = SettledScreen(shots, "before-style-box");
    Keys("ctrl+shift+s");
    ScreenAfterChange(shots, "style-box", before);
    Keys("ctrl+a");
    Output("xdotool type --delay 60 'Heading 1'");
    const TPicture typed = SettledScreen(shots, "style-typed");
    Keys("Return");
    bool applied = false;
    ScreenAfterChange(shots, "heading", typed, StateSeconds, &applied);
    EXPECT_TRUE(applied) << "the style did not change";
  }
  Screen(shots, "two-headings");
  // At the start: Insert, Table of Contents, the dialog as it opens.
  Keys("ctrl+Home");
  ASSERT_TRUE(KeysOpeningPopup(run.Pid, "alt+i"));
  Keys("o");
  const std::string dialog = WaitForDialog(run.Pid, "Table Of Contents");
  ASSERT_FALSE(dialog.empty());
  SettledScreen(shots, "contents-dialog");
  Keys("Return");
  ASSERT_TRUE(WaitForWindowGone(run.Pid, "Table Of Contents"));
  SettledScreen(shots, "contents");
  ASSERT_TRUE(SaveAndWait(document));
  // The title, one entry per heading with its page, then the text as it was.
  const std::vector<std::string> lines = QdocLines("text", document);
  const std::vector<std::string> wanted{"Table Of Contents", "First\t1", "Second\t1", "",
                                        "First", "body one", "Second", "body two"};
  EXPECT_EQ(lines, wanted) << ReadFile(document);
  EXPECT_EQ(CloseAnswering(run.Pid, run.Window), 0) << "the program did not end";
}
