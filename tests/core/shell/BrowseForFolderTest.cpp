/*
 * Runs BrowseForFolder against a headless desk that plays the user: it hands back a preset answer
 * and records what the chooser was asked for. The tests therefore install a backend, set
 * FolderAnswer, make the call and read the recorded fields, in that order. The first test covers
 * the starting folder and the returned path, the second the owner window and its enabled state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/RecordingHost.h"

// The chooser opens on the folder part of the given path; a confirmed choice
// replaces the path, Cancel leaves it.
TEST(BrowseForFolder, OpensOnTheFolderPartAndReturnsTheChoice) {
  SetBackend(std::make_unique<THeadlessBackend>());
  THeadlessBackend& desk = *HeadlessBackend();
  struct Case {
    std::string folder;
    std::string initial;
    std::optional<std::string> answer;
  } cases[] = {
      {"/home/ann/Letters/draft.rtf", "/home/ann/Letters", "/home/ann/Old"},
      {"/home/ann/Letters/", "/home/ann/Letters", "/srv/a folder with spaces"},
      {"/home", "/", "/"},
      {"/", "/", std::nullopt},
      {"", "", std::nullopt},
      {"Letters", "Letters", "/tmp"},
  };
  for (const auto& c : cases) {
    desk.FolderAnswer = c.answer;
    // BrowseForFolder changes its argument in place, so it gets a copy and the row keeps the
    // original to compare with.
    std::string folder = c.folder;
    const bool ok = BrowseForFolder("Choose the folder", folder);
    EXPECT_EQ(desk.FolderInitial, c.initial) << c.folder;
    EXPECT_EQ(desk.FolderTitle, u"Choose the folder");
    EXPECT_EQ(ok, c.answer.has_value()) << c.folder;
    EXPECT_EQ(folder, c.answer.value_or(c.folder));
  }
  // One chooser per row, cancelled rows and the empty path included, so a new row changes this
  // number.
  EXPECT_EQ(desk.FolderChoices, 6);
  EXPECT_EQ(desk.FolderOwner, 0u);  // no main window yet
}

TEST(BrowseForFolder, IsModalOverTheMainWindow) {
  SetBackend(std::make_unique<THeadlessBackend>());
  THeadlessBackend& desk = *HeadlessBackend();
  testsupport::TRecordingHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"BrowseMain";
  RegisterClassW(&wc);
  host.Main = CreateWindowExW(0, u"BrowseMain", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_TRUE(host.Main);
  HWND child = CreateWindowExW(0, u"BrowseMain", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, host.Main, nullptr, nullptr,
                               nullptr);
  host.Main = child;  // a child names its top-level window as the owner
  desk.FolderAnswer = "/tmp";
  std::string folder = "/home/x";
  EXPECT_TRUE(BrowseForFolder("T", folder));
  EXPECT_NE(desk.FolderOwner, 0u);
  EXPECT_EQ(desk.FolderOwner, desk.ActiveSurface());
  EXPECT_TRUE(IsWindowEnabled(GetParent(child)));  // enabled again afterwards
  // host.Main is now the child, so the top-level window is reached through its parent; destroying
  // that takes the child with it.
  DestroyWindow(GetParent(child));
  // The recording host lives in this function, so the pointer to it must be replaced before it
  // goes out of scope.
  SetMessageBoxHost(previous);
}
