// The table dialogs of the program under an X server. Table Properties: the
// caret in the first cell of a table, Table > Properties (Alt+A, Enter),
// "Center" on the Table page, the Borders page shown, Enter; the saved
// document has its rows centred. With the caret in the middle row of a 3 x 3
// table, "whole table", 3 pt, blue and "Set all borders" give every cell of
// every row the border. Insert Table's "Default Properties" | "Edit" opens
// the template of new tables. QUILLORA_SCREENSHOT_DIR keeps the screenshots.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;
using testsupport::Screen;
using testsupport::WaitFor;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

std::string ReadFile(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TablePropsGtk, TheDialogCentresTheTable) {
  const fs::path dir = testsupport::TempDir("tabledialogs-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "tabledialogs-gtk");
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path doc = dir / "table.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 "
           "\\trowd\\clbrdrt\\brdrs\\brdrw45\\clbrdrl\\brdrs\\brdrw10\\cellx2000\\cellx4000 a\\cell b\\cell \\row "
           "\\trowd\\cellx2000\\cellx4000 c\\cell d\\cell \\row \\pard after\\par}";
  }
  const pid_t pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  testsupport::SettledScreen(shots, "started");

  Output("xdotool key ctrl+Home");
  // "Properties..." is the menu's first enabled item.
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+a"));
  Output("xdotool key Return");
  const std::string dialog = testsupport::WaitForDialog(pid, "Table Properties");
  ASSERT_FALSE(dialog.empty()) << "no Table Properties dialog";
  const testsupport::TPicture tablePage = testsupport::SettledWindow(shots, "table-properties-table", dialog);
  // "Center" gets the focus and is pressed. The focus can move after keys
  // that follow the access key (a busy program): space waits until it has.
  Output("xdotool key alt+c");
  testsupport::WindowShowing(shots, "table-properties-center", dialog, [&](const testsupport::TPicture& P) {
    return !testsupport::Difference(tablePage, P).OnlyCaret();
  });
  Output("xdotool key space");
  // The Borders page: the fifth.
  Output("xdotool key ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab");
  testsupport::SettledScreen(shots, "table-properties-borders");
  Output("xdotool key Return");
  const bool closed = testsupport::WaitForWindowGone(pid, "Table Properties");
  if (!closed) Screen(shots, "table-properties-stayed");
  ASSERT_TRUE(closed) << "the dialog stayed after Enter (see table-properties-stayed.png)";
  EXPECT_TRUE(testsupport::SaveAndWait(doc, "xdotool windowfocus --sync " + window + " key ctrl+s"));

  const std::string saved = ReadFile(doc);
  EXPECT_NE(saved.find("\\trqc"), std::string::npos) << saved;

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}


struct TWindowAt {
  int X = 0, Y = 0;
};

TWindowAt WindowPosition(const std::string& Window) {
  TWindowAt at;
  const std::string text = Output("xdotool getwindowgeometry --shell " + Window);
  std::smatch m;
  if (std::regex_search(text, m, std::regex("X=(-?\\d+)"))) at.X = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex("Y=(-?\\d+)"))) at.Y = std::stoi(m[1]);
  return at;
}

// (The pointer rests a moment before the click, as a hand's would: a
// button or cell under it lights up first, and nothing says when.)
void clickAt(int X, int Y) {
  Output("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y));
  Pause(200);
  Output("xdotool click 1");
}

// The border preview on the screen: the top-left corner of its one-pixel
// frame (a long run of one colour right and down, white inside) and its size.
struct TPreviewAt {
  int X = -1, Y = -1, Width = 0, Height = 0;
};

TPreviewAt FindPreview(const testsupport::TPicture& P, int Left, int Top, int Right, int Bottom) {
  auto run = [&](int X, int Y, int Dx, int Dy) {
    const std::uint32_t c = P.At(X, Y);
    int n = 0;
    while (P.Has(X + n * Dx, Y + n * Dy) && P.At(X + n * Dx, Y + n * Dy) == c) ++n;
    return n;
  };
  for (int y = std::max(0, Top); y < std::min(P.Height - 1, Bottom); ++y)
    for (int x = std::max(0, Left); x < std::min(P.Width - 1, Right); ++x) {
      if (P.At(x, y) == 0xFFFFFF || P.At(x + 1, y + 1) != 0xFFFFFF) continue;
      const int across = run(x, y, 1, 0), down = run(x, y, 0, 1);
      if (across >= 150 && down >= 100) return TPreviewAt{x, y, across, down};
    }
  return {};
}

// The centre of the first 6 x 6 block of Color in the picture; {-1, -1} when none.
TWindowAt FindBlock(const testsupport::TPicture& P, std::uint32_t Color) {
  for (int y = 0; y + 6 < P.Height; ++y)
    for (int x = 0; x + 6 < P.Width; ++x) {
      bool all = true;
      for (int k = 0; k < 36 && all; ++k) all = P.At(x + k % 6, y + k / 6) == Color;
      if (all) return TWindowAt{x + 3, y + 3};
    }
  return TWindowAt{-1, -1};
}

// Ends the program when a step fails before it was closed.
struct TProgramGuard {
  pid_t Pid = -1;
  ~TProgramGuard() {
    if (Pid > 0) WaitFor(Pid, 0);
  }
};

TEST(TablePropsGtk, WholeTableBordersFromTheMiddleRowReachEveryRow) {
  const fs::path dir = testsupport::TempDir("tabledialogs-whole-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "tabledialogs-whole-gtk");
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path doc = dir / "table.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    const std::string row = "\\trowd\\cellx2000\\cellx4000\\cellx6000 a\\cell b\\cell c\\cell \\row ";
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 " << row << row << row
        << "\\pard after\\par}";
  }
  const pid_t pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  TProgramGuard guard{pid};
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  testsupport::SettledScreen(shots, "started");

  // The caret in the middle row.
  Output("xdotool key ctrl+Home Down");
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+a"));
  Output("xdotool key Return");
  const std::string dialog = testsupport::WaitForDialog(pid, "Table Properties");
  ASSERT_FALSE(dialog.empty()) << "no Table Properties dialog";
  testsupport::SettledWindow(shots, "table-page", dialog);
  Output("xdotool key ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab");  // the Borders page
  testsupport::SettledWindow(shots, "borders-page", dialog);
  // A box's access key drops its list down: "Modify borders of:" the whole
  // table (its last item); "3 pt" (the seventh width).
  ASSERT_TRUE(testsupport::PickFromPopup(pid, "alt+m", "End Return"));
  ASSERT_TRUE(testsupport::PickFromPopup(pid, "alt+w", "Home Down Down Down Down Down Down Return"));
  // The colour box drops its palette down; blue is clicked in it.
  int windows = 0;
  testsupport::WaitUntil([&] { return (windows = testsupport::VisibleWindows(pid)) > 0; }, testsupport::StateSeconds);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+c"));
  const testsupport::TPicture palette = testsupport::SettledScreen(shots, "colour-palette");
  const TWindowAt blue = FindBlock(palette, 0x0000FF);
  ASSERT_GE(blue.X, 0) << "no blue in the dropped-down palette";
  clickAt(blue.X, blue.Y);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::VisibleWindows(pid) == windows; },
                                     testsupport::StateSeconds))
      << "the palette stayed";
  const TWindowAt at = WindowPosition(dialog);
  const testsupport::TPicture before = testsupport::SettledScreen(shots, "whole-table-chosen");
  const TPreviewAt preview = FindPreview(before, at.X, at.Y, at.X + 420, at.Y + 360);
  ASSERT_GE(preview.X, 0) << "no border preview found";
  // "Set all borders": the fourth of the buttons centred 10 pixels below the
  // preview, 25 wide and one width apart.
  const int left = preview.X + (preview.Width - 7 * 25) / 2;
  clickAt(left + 3 * 50 + 12, preview.Y + preview.Height + 10 + 12);
  // The preview's sample table shows the blue lines, the inside ones too.
  int bluePixels = 0;
  testsupport::WaitUntil(
      [&] {
        const testsupport::TPicture set = Screen(shots, "whole-table-borders-set");
        bluePixels = 0;
        for (int y = preview.Y; y < preview.Y + preview.Height; ++y)
          for (int x = preview.X; x < preview.X + preview.Width; ++x) bluePixels += set.At(x, y) == 0x0000FF;
        return bluePixels > 4 * (preview.Width + preview.Height);
      },
      testsupport::StateSeconds);
  EXPECT_GT(bluePixels, 4 * (preview.Width + preview.Height)) << "the preview shows no blue lines";
  Output("xdotool key Return");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Table Properties"));
  testsupport::SettledScreen(shots, "whole-table-document");
  EXPECT_TRUE(testsupport::SaveAndWait(doc, "xdotool windowfocus --sync " + window + " key ctrl+s"));

  // Every side of every cell: 3 pt (60 twips), single, in the blue of the colour table.
  const std::string saved = ReadFile(doc);
  std::smatch colors;
  ASSERT_TRUE(std::regex_search(saved, colors, std::regex("\\{\\\\colortbl;([^}]*)\\}"))) << saved.substr(0, 400);
  int index = 0, blueIndex = -1;
  const std::string table = colors[1];
  const std::regex entry("([^;]*);");
  for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it) {
    ++index;
    if ((*it)[1] == "\\red0\\green0\\blue255") blueIndex = index;
  }
  ASSERT_GT(blueIndex, 0) << "no blue in " << table;
  const std::string side = "\\s*\\\\brdrs\\s*\\\\brdrw60\\s*\\\\brdrcf" + std::to_string(blueIndex) + "(?![0-9])";
  for (const char* name : {"clbrdrl", "clbrdrt", "clbrdrr", "clbrdrb"}) {
    const std::regex pattern("\\\\" + std::string(name) + side);
    const auto count = std::distance(std::sregex_iterator(saved.begin(), saved.end(), pattern), std::sregex_iterator());
    EXPECT_EQ(count, 9) << name << " in " << saved;
  }

  guard.Pid = -1;
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

TEST(TablePropsGtk, EditInInsertTablesDefaultPropertiesOpensTheTemplate) {
  const fs::path dir = testsupport::TempDir("tabledialogs-template-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "tabledialogs-template-gtk");
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path doc = dir / "text.rtf";
  std::ofstream(doc, std::ios::binary) << "{\\rtf1\\ansi some text\\par}";
  const pid_t pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  TProgramGuard guard{pid};
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  testsupport::SettledScreen(shots, "started");

  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+a"));
  Output("xdotool key i");
  const std::string dialog = testsupport::WaitForDialog(pid, "Insert Table");
  ASSERT_FALSE(dialog.empty()) << "no Insert Table dialog";
  testsupport::SettledWindow(shots, "insert-table", dialog);
  // "Default Properties" (8, 113, 140 x 22 in the dialog) drops its menu down; "Edit" is its first item.
  const TWindowAt at = WindowPosition(dialog);
  Output("xdotool mousemove " + std::to_string(at.X + 8 + 70) + " " + std::to_string(at.Y + 113 + 11));
  Pause(200);  // the pointer rests before the click (see clickAt)
  ASSERT_TRUE(testsupport::CommandOpeningPopup(pid, "xdotool click 1"));
  testsupport::SettledScreen(shots, "default-properties-menu");
  Output("xdotool key Down Return");
  // The template opens with its table, and a note tells how to go on.
  ASSERT_FALSE(testsupport::WaitForDialog(pid, "Information").empty()) << "no note on the template";
  Screen(shots, "template-opened");
  Output("xdotool key Return");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Information"));
  Screen(shots, "template");
  // File > Save, as the note says, saves the template under its own name in
  // the program's folder (not its documents folder), where new tables read
  // it, without a Save As; it holds its table and the document got none.
  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  fs::path saved;
  testsupport::WaitUntil(
      [&] {
        // (Files come and go in the home while the program saves.)
        std::error_code error;
        for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
          if (it->path().filename() == "Default Table.rtf") saved = it->path();
        return !saved.empty() && ReadFile(saved).find("\\trowd") != std::string::npos;
      },
      testsupport::StateSeconds);
  EXPECT_TRUE(testsupport::WindowOf(pid, "Save Document As").empty()) << "the template was offered a name";
  Screen(shots, "template-saved");
  ASSERT_FALSE(saved.empty()) << "the template was not saved";
  EXPECT_NE(saved.parent_path().filename(), "Documents") << saved;
  EXPECT_NE(ReadFile(saved).find("\\trowd"), std::string::npos);
  EXPECT_EQ(ReadFile(doc).find("\\trowd"), std::string::npos) << "no table was inserted into the document";

  guard.Pid = -1;
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}
}  // namespace
