// AutoCorrect in the program on an X server without a window manager, from a
// fresh home: "teh " typed after a word becomes "the ", one Ctrl+Z gives back
// "teh ", and the AutoCorrect command puts it right again after Accept in
// its pop-up (and keeps the space at the end after Reject).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;

bool Until(const std::function<bool()>& Done, int Ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    if (Done()) return true;
    Pause(100);
  }
  return Done();
}

std::string Clipboard() { return Output("timeout 5 xclip -o -selection clipboard 2>/dev/null"); }

void Keys(const std::string& Keys) { Output("xdotool key --delay 60 " + Keys); }
void Type(const std::string& Text) { Output("xdotool type --delay 60 '" + Text + "'"); }

// The document's whole text as the program copies it (Ctrl+A, Ctrl+C); the
// caret goes back to the end.
bool DocumentTextIs(const std::string& Expected) {
  Keys("ctrl+a ctrl+c");
  const bool same = Until([&] { return Clipboard() == Expected; }, 5000 * testsupport::PauseScale());
  Keys("ctrl+End");
  return same;
}

// How many pixels of a picture are the red of the marks under misspelt words.
int RedPixels(const testsupport::TPicture& Picture) {
  return static_cast<int>(std::count(Picture.Pixels.begin(), Picture.Pixels.end(), 0xFF0000u));
}

}  // namespace

TEST(AutocorrectProgramGtk, TypedTehBecomesTheAndUndoTakesItBack) {
  const fs::path dir = testsupport::TempDir("autocorrect-program-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "autocorrect-program-gtk");
  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  // The first-run question answered "later", its note closed.
  std::string failure;
  const std::string main = testsupport::AnswerFirstRunQuestions(pid, failure);
  ASSERT_FALSE(main.empty()) << failure;
  Output("xdotool windowfocus --sync " + main + " mousemove 640 500 click 1");

  Type("I saw teh ");
  EXPECT_TRUE(DocumentTextIs("I saw the ")) << Clipboard();
  Keys("ctrl+z");
  EXPECT_TRUE(DocumentTextIs("I saw teh ")) << Clipboard();

  // Tools, AutoCorrect: the pop-up asks, Accept (its default button) makes
  // the change, and the report counts it.
  Keys("alt+t a");
  const std::string popup = testsupport::WaitForDialog(pid, "AutoCorrect: .*");
  ASSERT_FALSE(popup.empty()) << "no AutoCorrect pop-up";
  // The answers with the exception and options buttons at the right.
  const testsupport::TPicture first = testsupport::SettledWindow(shots, "autocorrect-first-question", popup);
  testsupport::Screen(shots, "autocorrect-popup");
  Output("xdotool windowfocus --sync " + popup + " key Return");
  // Then the space before the paragraph's end is asked about (spare
  // spaces) in the same pop-up, once it shows the new question: Reject keeps it.
  bool asked = false;
  testsupport::WindowAfterChange(shots, "autocorrect-second-question", popup, first, testsupport::StateSeconds, &asked);
  EXPECT_TRUE(asked) << "the pop-up did not move on to the spare space";
  Output("xdotool windowfocus --sync " + popup + " key alt+r");
  const std::string report = testsupport::WaitForDialog(pid, "Information");
  ASSERT_FALSE(report.empty()) << "no report";
  Output("xdotool windowfocus --sync " + report + " key Return");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Information"));
  Output("xdotool windowfocus --sync " + main);
  EXPECT_TRUE(DocumentTextIs("I saw the ")) << Clipboard();

  // Tools, AutoCorrect Options: the dialog of the typing language opens and closes.
  Keys("alt+t p");
  const std::string options = testsupport::WaitForDialog(pid, "AutoCorrect Options: .*");
  EXPECT_FALSE(options.empty()) << "no AutoCorrect options dialog";
  if (!options.empty()) {
    testsupport::SettledWindow(shots, "autocorrect-options-dialog", options);
    testsupport::Screen(shots, "autocorrect-options");
    Output("xdotool windowfocus --sync " + options + " key Escape");
    EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "AutoCorrect Options: .*"));
  }

  kill(pid, SIGTERM);
  EXPECT_NE(testsupport::WaitFor(pid, 10), -1) << "the program did not end on SIGTERM";
  if (!HasFailure()) fs::remove_all(dir);
}

// A new user's first sentence, with the settings a fresh home starts with:
// the two-capitals rule fires, "teh" is put right, and names that look like
// misspellings of other words ("Claus", "Nam", "Handel") stay as typed.
// Checking as you type is on from the start.
TEST(AutocorrectProgramGtk, AFirstSentenceIsCorrectedAndItsNamesKept) {
  const fs::path dir = testsupport::TempDir("autocorrect-first-sentence");
  const fs::path shots = testsupport::PrepareHome(dir, "autocorrect-first-sentence");
  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  std::string failure;
  const std::string main = testsupport::AnswerFirstRunQuestions(pid, failure);
  ASSERT_FALSE(main.empty()) << failure;
  Output("xdotool windowfocus --sync " + main + " mousemove 640 500 click 1");

  Type("TWo INitial CApitals and Santa Claus wrote teh letter in Viet Nam to Handel. ");
  EXPECT_TRUE(DocumentTextIs("Two Initial Capitals and Santa Claus wrote the letter in Viet Nam to Handel. "))
      << Clipboard();
  // A misspelt word left as typed is underlined (in red) without any option changed.
  const int redBefore = RedPixels(testsupport::SettledScreen(shots, "first-sentence-before"));
  Type("Thes wrods are misspelt. ");
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return RedPixels(testsupport::Screen(shots, "first-sentence")) > redBefore + 20; },
      testsupport::StateSeconds))
      << "no misspelt word underlined";

  kill(pid, SIGTERM);
  EXPECT_NE(testsupport::WaitFor(pid, 10), -1) << "the program did not end on SIGTERM";
  if (!HasFailure()) fs::remove_all(dir);
}
