/*
 * Checks how a second start of the program finds the running one and passes it a request, and how
 * instances and displays are kept apart. A request goes through a Unix socket to the listener,
 * which hands it to a window as a message with a code and a text atom; the window's result travels
 * back as the reply. The other tests cover the marker files and sockets of several instances, the
 * choice of runtime folder, and the names derived from the display. They steer the code through
 * environment variables, which have to be set before the paths are asked for.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/SingleInstance.h"
#include "tests/platform/window/WindowFixture.h"
#include "tests/support/TestSupport.h"

namespace {
constexpr UINT WM_APPINSTANCE = WM_USER + 1000;
}

TEST_F(WindowTest, SingleInstanceHandsRequestsToTheRunningOne) {
  auto runtime = testsupport::TempDir("instance-runtime");
  // The runtime folder must be closed to others, or it is passed over for a private one.
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(InstanceSocketPath(), runtime.string() + "/quillora-instance");
  EXPECT_FALSE(IsInstanceRunning());
  EXPECT_FALSE(SendToRunningInstance(1, u"").has_value());

  HWND main = Make("main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100);
  static std::vector<std::pair<WPARAM, std::string>> requests;
  requests.clear();
  gBehaviour[main].Extra = [](HWND, UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
    if (m != WM_APPINSTANCE) return 0;
    char name[1024] = "";
    // The text arrives as a global atom in lParam; with zero there the name stays empty.
    if (l) GlobalGetAtomNameA(static_cast<ATOM>(l), name, sizeof name);
    requests.push_back({w, name});
    handled = true;
    // This result is what the sender gets back: 1 for codes 1 and 2, 0 for others.
    return w == 1 ? 1 : w == 2 ? 1 : 0;
  };
  TInstanceListener listener;
  ASSERT_TRUE(listener.Start(main, WM_APPINSTANCE)) << listener.Error();
  struct stat st {};
  ASSERT_EQ(stat(InstanceSocketPath().c_str(), &st), 0);
  // Only the owner may connect to the socket.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second listener finds the first running.
  TInstanceListener second;
  EXPECT_FALSE(second.Start(main, WM_APPINSTANCE));

  // The later start runs in another thread here; the running one answers
  // from its message loop.
  std::atomic<bool> done{false};
  std::vector<std::optional<LRESULT>> replies;
  std::string longName = "/home/user/" + std::string(400, 'x') + ".qdoc";
  std::thread later([&] {
    replies.push_back(SendToRunningInstance(1, u""));
    replies.push_back(SendToRunningInstance(2, u"/home/user/Br\u00FCcke.qdoc"));
    replies.push_back(SendToRunningInstance(2 | 0x80, std::u16string(longName.begin(), longName.end())));
    done = true;
    // The loop may already be blocked in GetMessageW when done is set, so an empty message wakes
    // it to test the flag again. Posting before setting done could leave it waiting for good.
    PostMessageW(main, WM_NULL, 0, 0);
  });
  MSG m;
  while (!done && GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  // Joining first makes the replies written by the other thread safe to read here.
  later.join();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], std::optional<LRESULT>(1));
  EXPECT_EQ(replies[1], std::optional<LRESULT>(1));
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], (std::pair<WPARAM, std::string>{1, ""}));
  // The literal is split because the hex escape would otherwise swallow the following c as another
  // digit.
  EXPECT_EQ(requests[1], (std::pair<WPARAM, std::string>{2, "/home/user/Br\xFC" "cke.qdoc"}));  // code page 1252
  // 0x82 & 0x7F = 2.
  EXPECT_EQ(requests[2].first, 2u);  // the code is masked to seven bits
  EXPECT_EQ(requests[2].second, longName);

  // A malformed request is dropped without reaching the window.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, InstanceSocketPath().c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const char bad[] = "QINS\x02\0\0\0\xFF\xFF\xFF\x7F";
  // Twelve bytes leave out the terminating null of the literal.
  ASSERT_EQ(send(fd, bad, 12, 0), 12);
  char reply[8];
  // Zero is an orderly close and -1 a reset; either will do. This thread is not pumping meanwhile,
  // so the listener has to close the connection without the message loop.
  EXPECT_LE(recv(fd, reply, sizeof reply, 0), 0);  // closed without an answer
  close(fd);
  // Gives a message posted by mistake the chance to arrive before the count is compared.
  Pump();
  EXPECT_EQ(requests.size(), 3u);

  listener.Stop();
  EXPECT_FALSE(IsInstanceRunning());
  // A socket left behind by a crashed instance does not block the next one.
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  // Closing a bound socket leaves its file in place, which is what a crash leaves too. The bind
  // also proves that Stop removed the old file, since an existing path would make it fail.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(stale);
  EXPECT_TRUE(second.Start(main, WM_APPINSTANCE)) << second.Error();
  second.Stop();
}

TEST(SingleInstance, EachInstanceHasASocketOfItsOwnBesideItsMarker) {
  auto runtime = testsupport::TempDir("instance-own-sockets");
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string dir = InstanceMarkerFolder();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(MarkRunningInstance());
  EXPECT_EQ(OwnInstanceSocketPath(), dir + "/" + std::to_string(getpid()) + ".sock");
  // Binds without listening, which is enough to create the socket file. The caller closes the
  // returned descriptor.
  const auto makeSocket = [&](const std::string& Name) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (dir + "/" + Name).c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << Name;
    return fd;
  };
  // A running instance (its marker locked), one that ended (marker free),
  // a socket without a marker, and this instance's own socket.
  const int running = open((dir + "/41").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  // A flock belongs to the open file, not the process, so a check that opens the marker again
  // meets the lock even within this one process.
  ASSERT_EQ(flock(running, LOCK_EX | LOCK_NB), 0);
  // Closed at once, so the marker exists but nobody holds its lock.
  close(open((dir + "/42").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
  std::vector<int> sockets = {makeSocket("41.sock"), makeSocket("42.sock"), makeSocket("43.sock"),
                              makeSocket(std::to_string(getpid()) + ".sock")};
  EXPECT_EQ(OtherInstanceSockets(), std::vector<std::string>{dir + "/41.sock"});
  EXPECT_FALSE(std::filesystem::exists(dir + "/42.sock")) << "the ended instance's socket went with its marker";
  // The two are the locked marker 41 and this process's own.
  EXPECT_EQ(CountRunningInstances(), 2) << "sockets are not counted as instances";
  for (int fd : sockets) close(fd);
  close(running);
  UnmarkRunningInstance();
}

TEST(SingleInstance, RefusesAFolderOthersCanEnter) {
  auto open = testsupport::TempDir("instance-open");
  chmod(open.c_str(), 0777);
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  // Searching backwards from position 0 can match only at the start, so 0 would mean the path lies
  // in the open folder.
  std::string path = InstanceSocketPath();
  EXPECT_NE(path.rfind(open.string(), 0), 0u);  // falls back to the private folder
}

TEST(SingleInstanceNames, EachDisplayHasAChannelOfItsOwn) {
  struct TCase {
    const char* Display;
    const char* Suffix;
  };
  // A byte that needs escaping becomes an underscore and two hex digits: the colon in ":0" gives
  // "_3a". The underscore is escaped as well, so "_3a1" turns into "_5f3a1" and cannot collide
  // with ":1".
  const TCase cases[] = {
      {"", ""},
      {":0", "-_3a0"},
      {":1", "-_3a1"},
      {"localhost:10.0", "-localhost_3a10.0"},
      {"wayland-0", "-wayland-0"},
      // No two names meet: an escaped byte never reads as a plain one.
      {"_3a1", "-_5f3a1"},
      {"a/../b", "-a_2f.._2fb"},
  };
  for (const TCase& c : cases) EXPECT_EQ(InstanceDisplaySuffix(c.Display), c.Suffix) << c.Display;
  // A name too long for a socket path is hashed to a short one, the same each time.
  const std::string longName(200, 'x');
  const std::string hashed = InstanceDisplaySuffix(longName);
  EXPECT_LE(hashed.size(), 20u);
  EXPECT_EQ(hashed, InstanceDisplaySuffix(longName));
  EXPECT_NE(hashed, InstanceDisplaySuffix(longName + "y"));
}

TEST(SingleInstanceNames, TheDisplayIsTheOneTheBackEndWillOpen) {
  struct TCase {
    const char *Backend, *Gdk, *Wayland, *X, *Want;
  };
  // Headless has no display, Wayland wins over X unless GDK_BACKEND asks for x11, and an empty
  // WAYLAND_DISPLAY counts as unset.
  const TCase cases[] = {
      {"headless", nullptr, "wayland-0", ":1", ""},
      {nullptr, nullptr, nullptr, ":1", ":1"},
      {nullptr, nullptr, "wayland-1", ":1", "wayland-1"},
      {nullptr, "x11", "wayland-1", ":1", ":1"},
      {"gtk", nullptr, "", ":2", ":2"},
      {nullptr, nullptr, nullptr, nullptr, ""},
  };
  const char* names[] = {"QUILLORA_BACKEND", "GDK_BACKEND", "WAYLAND_DISPLAY", "DISPLAY"};
  std::vector<std::optional<std::string>> saved;
  // Copies the values, as getenv's pointers may not survive the setenv calls below; nullopt keeps
  // unset apart from empty.
  for (const char* n : names) saved.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);
  for (const TCase& c : cases) {
    const char* values[] = {c.Backend, c.Gdk, c.Wayland, c.X};
    for (int i = 0; i < 4; ++i) {
      if (values[i]) setenv(names[i], values[i], 1);
      else unsetenv(names[i]);
    }
    EXPECT_EQ(InstanceDisplayName(), c.Want) << (c.X ? c.X : "-") << " " << (c.Wayland ? c.Wayland : "-");
  }
  for (int i = 0; i < 4; ++i) {
    if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
    else unsetenv(names[i]);
  }
}
