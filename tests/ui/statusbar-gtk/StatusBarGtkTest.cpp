// The status bar of the program under an X server: it shows at the bottom of
// the main window with the zoom slider at its right, and a click on the
// slider's track left of the thumb zooms the document out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;
using testsupport::TPicture;
using testsupport::WaitFor;

// The slider's thumb: a run of 4 to 6 dark grey (64, 64, 64) pixels in the
// bottom rows; x and y of its centre, or -1.
struct TSpot {
  int x, y;
};

TSpot FindThumb(const TPicture& P) {
  for (int y = P.Height - 1; y > P.Height - 80 && y > 0; --y) {
    int run = 0;
    for (int x = 0; x < P.Width; ++x) {
      if (P.At(x, y) == 0x404040) {
        ++run;
        continue;
      }
      if (run >= 4 && run <= 6) return TSpot{x - run / 2 - 1, y};
      run = 0;
    }
  }
  return TSpot{-1, -1};
}

int Differing(const TPicture& A, const TPicture& B, int Top, int Bottom) {
  int n = 0;
  for (int y = Top; y < Bottom; ++y)
    for (int x = 0; x < A.Width; ++x) n += A.At(x, y) != B.At(x, y);
  return n;
}

TEST(StatusBarGtk, AClickOnTheZoomTrackZoomsOut) {
  const fs::path dir = testsupport::TempDir("statusbar-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "statusbar-gtk");
  const pid_t first = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  fs::copy_file(testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf", dir / "doc.rtf");

  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-dss", (dir / "doc.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool mousemove 640 500");
  Output("xdotool windowfocus --sync " + window);

  // The status bar may be painted last.
  const TPicture before = testsupport::ScreenWhen(shots, "bar", [](const TPicture& P) { return FindThumb(P).x >= 0; });
  ASSERT_GT(before.Width, 0);
  const TSpot thumb = FindThumb(before);
  ASSERT_GT(thumb.x, before.Width / 2) << "the zoom slider's thumb at the right of the status bar";

  // Left of the thumb on the track: a smaller zoom, so the page and the zoom
  // text change. (The pointer rests a moment before the click, as a hand's
  // would: the track lights up under it first, and nothing says when.)
  Output("xdotool mousemove " + std::to_string(thumb.x - 40) + " " + std::to_string(thumb.y));
  Pause(200);
  Output("xdotool click 1");
  const TPicture after =
      testsupport::ScreenWhen(shots, "zoomed", [&](const TPicture& P) {
        const TSpot at = FindThumb(P);
        return at.x >= 0 && at.x < thumb.x - 30;
      });
  const TSpot moved = FindThumb(after);
  EXPECT_GE(moved.x, 0) << "the thumb is drawn after the click";
  EXPECT_LT(moved.x, thumb.x - 30) << "the thumb follows the click";
  EXPECT_GT(Differing(before, after, 0, thumb.y - 20), 5000) << "the document is drawn at the new zoom";

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

}  // namespace
