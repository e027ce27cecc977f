// The program's own cursors (X pixmaps among its resources), mouse tracking
// and minimised top-level windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/platform/window/WindowFixture.h"
#include "tests/support/TestSupport.h"


namespace {

const char* const kPlus = R"(/* XPM */
static const char* Plus[] = {
"5 5 3 1 2 1",
"  c None",
". c #000000",
"X c #FFFFFF",
"  .  ",
"  .  ",
"..X..",
"  .  ",
"  .  "};
)";

std::map<std::string, std::string>& FakeResources() {
  static std::map<std::string, std::string> resources;
  return resources;
}

void FakeLookup(const std::string& Name, const std::string& Type, const void*& Data, std::size_t& Size) {
  auto it = FakeResources().find(Type + "/" + Name);
  Data = it == FakeResources().end() ? nullptr : it->second.data();
  Size = it == FakeResources().end() ? 0 : it->second.size();
}

}  // namespace

TEST(CursorPixmap, ReadsPictureAndHotSpot) {
  TCursorImage image;
  ASSERT_TRUE(ParseCursorPixmap(kPlus, image));
  EXPECT_EQ(image.Width, 5);
  EXPECT_EQ(image.Height, 5);
  EXPECT_EQ(image.HotX, 2);
  EXPECT_EQ(image.HotY, 1);
  EXPECT_EQ(image.Pixels[0], 0u);                     // transparent
  EXPECT_EQ(image.Pixels[2], 0xFF000000u);            // black
  EXPECT_EQ(image.Pixels[2 * 5 + 2], 0xFFFFFFFFu);    // white
  // Two characters a pixel, no hot spot given: (0, 0).
  ASSERT_TRUE(ParseCursorPixmap("\"2 1 2 2\", \"aa c #FF0000\", \"bb c None\", \"aabb\"", image));
  EXPECT_EQ(image.Pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0u}));
  EXPECT_EQ(image.HotX, 0);
}

TEST(CursorPixmap, RefusesWhatIsNotACursor) {
  const char* const bad[] = {
      "",
      "\"1 1 1 1\"",                                            // rows missing
      "\"1 1 1 1\", \"  c None\", \" \", \" \"",                // a row too many
      "\"2 1 1 1\", \"  c None\", \" \"",                       // row too short
      "\"1 1 1 1\", \"  c None\", \"x\"",                       // unknown pixel
      "\"1 1 1 1\", \"  c red\", \" \"",                        // colour by name
      "\"1 1 1 1\", \"  c #12345\", \" \"",                     // short colour
      "\"1 1 1 1 1 0\", \"  c None\", \" \"",                   // hot spot outside
      "\"300 1 1 1\", \"  c None\", \" \"",                     // too wide
      "\"1 1 1 3\", \"    c None\", \"   \"",                   // three characters a pixel
      "\"1 1 2 1\", \"  c None\", \"  c #000000\", \" \"",      // a key twice
      "\"1 1 1 1\", \"  c None\", \" ",                         // string not closed
      "/* \"1 1 1 1\", \"  c None\", \" \"",                    // comment not closed
  };
  for (const char* text : bad) {
    TCursorImage image;
    EXPECT_FALSE(ParseCursorPixmap(text, image)) << text;
  }
}

TEST(CursorPixmap, EveryCursorOfTheProgramReads) {
  auto folder = testsupport::SourceDir() / "resources" / "data" / "CURSOR";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    TCursorImage image;
    EXPECT_TRUE(ParseCursorPixmap(testsupport::ReadFile(entry.path()), image)) << entry.path();
    EXPECT_EQ(image.Width, 32) << entry.path();
    EXPECT_EQ(image.Height, 32) << entry.path();
    ++count;
  }
  // The program's cursor table names 48 cursors of its own.
  EXPECT_EQ(count, 48);
}

TEST_F(WindowTest, ProgramCursorsLoadByNameAndShow) {
  FakeResources()["CURSOR/PLUS"] = kPlus;
  FakeResources()["CURSOR/BROKEN"] = "\"1 1 1 1\"";
  SetResourceLookup(&FakeLookup);
  HCURSOR plus = LoadCursorW(nullptr, u"Plus");
  ASSERT_NE(plus, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, u"plus"), plus);  // shared, names without case
  EXPECT_EQ(CursorShapeId(plus), 0);
  EXPECT_EQ(LoadCursorW(nullptr, u"Missing"), nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, u"Broken"), nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_IBEAM), nullptr);

  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100);
  TSurfaceId s = SurfaceOf(top);
  Backend().PostMouse(s, 10, 10);
  Pump();
  SetCursor(plus);
  EXPECT_EQ(GetCursor(), plus);
  ASSERT_NE(Backend().Surface(s)->CursorImage, 0u);
  EXPECT_EQ(Backend().LastCursorImage.Width, 5);
  EXPECT_EQ(Backend().LastCursorImage.HotX, 2);
  SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
  EXPECT_EQ(Backend().Surface(s)->CursorId, 32513);
  SetResourceLookup(nullptr);
}

TEST_F(WindowTest, MouseLeaveAndHoverTracking) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, top);
  TSurfaceId s = SurfaceOf(top);
  Backend().PostMouse(s, 20, 20);
  Pump();
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, top, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // (A query writes the flags over: each asks anew.)
  TRACKMOUSEEVENT query{};
  auto ask = [&] {
    query = TRACKMOUSEEVENT{sizeof query, TME_QUERY, nullptr, 0};
    return TrackMouseEvent(&query);
  };
  ASSERT_TRUE(ask());
  EXPECT_EQ(query.dwFlags, TME_LEAVE | TME_HOVER);
  EXPECT_EQ(query.hwndTrack, top);
  EXPECT_EQ(query.dwHoverTime, 400u);

  // Resting within the hover rectangle for the hover time: one hover.
  ClearLog();
  Backend().PostMouse(s, 21, 21);
  Pump();
  Backend().AdvanceClock(399);
  Pump();
  EXPECT_TRUE(Messages("top", {WM_MOUSEHOVER}).empty());
  Backend().AdvanceClock(2);
  Pump();
  auto hovers = Messages("top", {WM_MOUSEHOVER});
  ASSERT_EQ(hovers.size(), 1u);
  auto hover = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_MOUSEHOVER; });
  EXPECT_EQ(GET_X_LPARAM(hover->L), 21);
  EXPECT_EQ(GET_Y_LPARAM(hover->L), 21);
  ask();
  EXPECT_EQ(query.dwFlags, TME_LEAVE);  // the hover ended; the leave is still tracked

  // Moving onto a child leaves the parent's client area, once.
  ClearLog();
  Backend().PostMouse(s, 60, 60);
  Pump();
  Backend().PostMouse(s, 10, 10);
  Pump();
  EXPECT_EQ(Messages("top", {WM_MOUSELEAVE}).size(), 1u);
  ask();
  EXPECT_EQ(query.dwFlags, 0u);

  // A window the pointer is not over hears of the leave at once.
  ClearLog();
  TRACKMOUSEEVENT away{sizeof away, TME_LEAVE, child, 0};
  ASSERT_TRUE(TrackMouseEvent(&away));
  Pump();
  EXPECT_EQ(Messages("child", {WM_MOUSELEAVE}).size(), 1u);

  // Leaving the program's window altogether.
  Backend().PostMouse(s, 60, 60);
  Pump();
  ASSERT_TRUE(TrackMouseEvent(&away));
  ClearLog();
  TBackendEvent leave;
  leave.Kind = TBackendEvent::TKind::Leave;
  leave.Surface = s;
  Backend().PostEvent(leave);
  Pump();
  EXPECT_EQ(Messages("child", {WM_MOUSELEAVE}).size(), 1u);

  // A cancelled hover never comes; moving far starts the time again.
  Backend().PostMouse(s, 60, 60);
  Pump();
  TRACKMOUSEEVENT quick{sizeof quick, TME_HOVER, child, 100};
  ASSERT_TRUE(TrackMouseEvent(&quick));
  quick.dwFlags = TME_HOVER | TME_CANCEL;
  ASSERT_TRUE(TrackMouseEvent(&quick));
  ClearLog();
  Backend().AdvanceClock(200);
  Pump();
  EXPECT_TRUE(Messages("child", {WM_MOUSEHOVER}).empty());
  quick.dwFlags = TME_HOVER;
  ASSERT_TRUE(TrackMouseEvent(&quick));
  Backend().AdvanceClock(60);
  Backend().PostMouse(s, 70, 70);
  Pump();
  Backend().AdvanceClock(60);
  Pump();
  EXPECT_TRUE(Messages("child", {WM_MOUSEHOVER}).empty());
  Backend().AdvanceClock(50);
  Pump();
  ASSERT_EQ(Messages("child", {WM_MOUSEHOVER}).size(), 1u);
  // A destroyed window stops the tracking.
  ASSERT_TRUE(TrackMouseEvent(&away));
  DestroyWindow(child);
  ask();
  EXPECT_EQ(query.hwndTrack, nullptr);
  TRACKMOUSEEVENT small{4, TME_LEAVE, top, 0};
  EXPECT_FALSE(TrackMouseEvent(&small));
}

TEST_F(WindowTest, MinimisedTopLevelWindows) {
  HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
  HWND tool = Make("tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, 210, 0, 80, 60, main);
  HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 80, 60);
  SetActiveWindow(main);
  Pump();
  ClearLog();
  // Minimised by the program: the desktop shows it in its task bar, the
  // activation goes on, windows it owns hide until it comes back.
  ShowWindow(main, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(main));
  EXPECT_TRUE(Backend().Surface(SurfaceOf(main))->Minimized);
  EXPECT_NE(GetActiveWindow(), main);
  EXPECT_FALSE(IsWindowVisible(tool));
  EXPECT_EQ(Messages("tool", {WM_SHOWWINDOW}).size(), 2u);  // SW_PARENTCLOSING, then the hiding itself
  auto size = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Window == "main" && e.Msg == WM_SIZE; });
  ASSERT_NE(size, gLog.end());
  EXPECT_EQ(size->W, static_cast<WPARAM>(SIZE_MINIMIZED));
  ShowWindow(main, SW_RESTORE);
  EXPECT_FALSE(IsIconic(main));
  EXPECT_FALSE(Backend().Surface(SurfaceOf(main))->Minimized);
  EXPECT_TRUE(IsWindowVisible(tool));
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(r, (RECT{0, 0, 200, 150}));

  // Minimised by the desktop: the program hears the system command first.
  ClearLog();
  Backend().PostMinimized(SurfaceOf(other), true);
  Pump();
  EXPECT_TRUE(IsIconic(other));
  auto commands = Sequence({WM_SYSCOMMAND});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "other:0112");
  Backend().PostMinimized(SurfaceOf(other), false);
  Pump();
  EXPECT_FALSE(IsIconic(other));

  // A window of no size (the program's own hidden window) is on the
  // desktop only while it is minimised.
  HWND hidden = Make("hidden", WS_POPUP | WS_CAPTION, 0, 0, 0, 0);
  ShowWindow(hidden, SW_MINIMIZE);
  EXPECT_TRUE(Backend().Surface(SurfaceOf(hidden))->Visible);
  EXPECT_TRUE(Backend().Surface(SurfaceOf(hidden))->Minimized);
  ShowWindow(hidden, SW_RESTORE);
  EXPECT_FALSE(Backend().Surface(SurfaceOf(hidden))->Visible);
}
