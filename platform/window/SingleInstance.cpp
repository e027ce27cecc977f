/*
 * Lets a later start hand its request to an instance already running and counts the running
 * instances through locked marker files. A sender connects, writes one request and waits for a
 * 64-bit reply; the listener's thread takes one connection at a time, turns the request into a
 * window message and writes the result back. Both ends check the peer's user id before they
 * exchange data. Socket, marker folder and per-process sockets derive from one display-dependent
 * path, so if no private folder is found, they all come out empty.
 */
#include "platform/window/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/nls/CodePages.h"

ATOM GlobalAddLongAtomW(const std::u16string& Name);

namespace {

constexpr char magic[4] = {'Q', 'I', 'N', 'S'};

// lstat makes a symbolic link fail, even one that leads to a private folder. The mask 0077 allows
// no group or other bits: 0700 passes, while 0750 leaves 0050 and fails.
bool FolderIsPrivate(const std::string& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

// The kernel recorded these credentials; they are not data that the peer sent.
bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == getuid();
}

bool MakeAddress(sockaddr_un& addr, const std::string& path) {
  // The closing zero must fit too: sun_path has 108 bytes on Linux, so 107 is the longest path.
  // The empty path that InstanceSocketPath gives on failure is refused here, which spares callers
  // a check of their own.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void SetTimeouts(int fd, int ms) {
  // Splits milliseconds into seconds and microseconds: 5250 gives 5 and 250000. A value of 0 means
  // no time limit to the socket.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which by
    // default ends the process. send may take only part of the data, hence the loop.
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    // recv gives 0 once the peer has closed, so data cut short is a failure rather than an endless
    // loop.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// The caller owns the descriptor and must close it; -1 covers a bad path, no socket and nobody
// listening alike.
int Connect(const std::string& path) {
  sockaddr_un addr;
  if (!MakeAddress(addr, path)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<TInstanceRequest> ReadInstanceRequest(const std::function<bool(void*, std::size_t)>& Read) {
  char head[4];
  std::uint32_t code = 0, length = 0;
  if (!Read(head, 4) || std::memcmp(head, magic, 4) != 0) return std::nullopt;
  // The length is checked before the name's memory is allocated, so a huge claimed length costs
  // nothing. Exactly 16384 bytes still passes.
  if (!Read(&code, 4) || !Read(&length, 4) || length > MaxInstanceNameBytes) return std::nullopt;
  TInstanceRequest request;
  request.Code = code;
  request.FileName.assign(length, '\0');
  if (length && !Read(request.FileName.data(), length)) return std::nullopt;
  // A zero byte would end the name early for code that reads it as a C string, so the whole
  // request is refused.
  if (request.FileName.find('\0') != std::string::npos) return std::nullopt;
  return request;
}

std::string InstanceDisplaySuffix(const std::string& Display) {
  if (Display.empty()) return {};
  // Letters, digits, "." and "-" stand as they are; every other byte as "_"
  // and two hex digits, so that two displays never share a name.
  static const char hex[] = "0123456789abcdef";
  std::string s = "-";
  for (unsigned char c : Display) {
    if (std::isalnum(c) || c == '.' || c == '-') {
      s += static_cast<char>(c);
    } else {
      s += '_';
      s += hex[c >> 4];
      s += hex[c & 15];
    }
  }
  // Escaping can triple a name: 15 colons give 1 + 45 = 46 characters and stay, 16 give 49 and are
  // hashed.
  if (s.size() <= 48) return s;
  // A very long name (a remote display's) is hashed to keep the path short.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : Display) h = (h ^ c) * 1099511628211ull;
  // The shift runs 60, 56 and so on down to 0, giving 16 hex digits, highest first, and a suffix
  // of 18 characters whatever the name's length.
  s = "-h";
  for (int i = 60; i >= 0; i -= 4) s += hex[(h >> i) & 15];
  return s;
}

std::string InstanceDisplayName() {
  // Read as the display back end will choose, before it exists: a start
  // that hands its files over opens no display.
  const char* backend = std::getenv("QUILLORA_BACKEND");
  if (backend && std::strcmp(backend, "headless") == 0) return {};
  const char* gdk = std::getenv("GDK_BACKEND");
  // Only the first three characters count, so a list such as "x11,wayland" also selects X11.
  const bool x11Only = gdk && std::strncmp(gdk, "x11", 3) == 0;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!x11Only && wayland && *wayland) return wayland;
  const char* x = std::getenv("DISPLAY");
  return x ? x : "";
}

std::string InstanceSocketPath() {
  // One channel per display: a start on another display (another session,
  // another screen server) runs a program of its own there.
  const std::string suffix = InstanceDisplaySuffix(InstanceDisplayName());
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A runtime folder that fails the privacy test is no error; the folder under /tmp is tried
  // instead.
  if (runtime && *runtime && FolderIsPrivate(runtime)) return std::string(runtime) + "/quillora-instance" + suffix;
  std::string dir = "/tmp/quillora-" + std::to_string(getuid());
  // A folder that already exists is accepted for now, as a previous start may have made it; the
  // check below decides whether it can be used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Someone else's folder, or one others may enter, is not used.
  if (!FolderIsPrivate(dir)) return {};
  return dir + "/instance" + suffix;
}

// Held through a pointer so that its address stays the same for the thread when Start moves
// ownership into State.
struct TInstanceListener::TState {
  int Listen = -1;
  int WakePipe[2] = {-1, -1};
  std::thread Thread;
  HWND Wnd = nullptr;
  UINT Msg = 0;
  std::string Path;

  // Handles one connection, which Run closes afterwards. On the early returns no reply is written,
  // so the sender's read fails and it gets nullopt.
  void Serve(int fd) {
    // Connections are served one after another, so a client that stays silent must not hold up the
    // others for good.
    SetTimeouts(fd, 5000);
    if (!PeerIsSameUser(fd)) return;
    std::optional<TInstanceRequest> request =
        ReadInstanceRequest([fd](void* Data, std::size_t Size) { return ReadAll(fd, Data, Size); });
    if (!request) return;
    ATOM atom = 0;
    if (!request->FileName.empty()) {
      atom = GlobalAddLongAtomW(Utf8ToWide(request->FileName));
      if (!atom) return;
    }
    // The atom has to outlive the message, whose receiver looks the name up by it, so it is
    // deleted only after the call. The mask keeps the code within 0 to 127: 0x85 arrives as 5.
    LRESULT result = SendMessageW(Wnd, Msg, request->Code & 0x7F, atom);
    if (atom) GlobalDeleteAtom(atom);
    // A fixed 64-bit width, matching what SendToInstanceAt reads.
    std::int64_t reply = result;
    WriteAll(fd, &reply, sizeof reply);
  }

  void Run() {
    for (;;) {
      // The wait has no time limit; the pipe is there so that Stop can end it.
      pollfd fds[2] = {{Listen, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the socket, so that no waiting connection is served once a stop is asked
      // for.
      if (fds[1].revents) return;
      if (fds[0].revents & POLLIN) {
        int fd = accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(fd);
        close(fd);
      }
    }
  }
};

TInstanceListener::TInstanceListener() = default;
TInstanceListener::~TInstanceListener() { Stop(); }

bool TInstanceListener::Start(HWND Wnd, UINT Msg, const std::string& Path) {
  // Starting again replaces the earlier listener, whose thread and socket must be gone first.
  Stop();
  sockaddr_un addr;
  if (!MakeAddress(addr, Path.empty() ? InstanceSocketPath() : Path)) {
    LastError = "No private runtime folder for the instance socket.";
    return false;
  }
  auto state = std::make_unique<TState>();
  state->Wnd = Wnd;
  state->Msg = Msg;
  state->Path = addr.sun_path;
  state->Listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->Listen < 0) {
    LastError = std::strerror(errno);
    return false;
  }
  if (bind(state->Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EADDRINUSE) {
      LastError = std::strerror(errno);
      close(state->Listen);
      return false;
    }
    // A socket is there: a running instance, or one left by a crash.
    int other = Connect(state->Path);
    // An accepted connection proves that the socket is in use, so its file must stay.
    if (other >= 0) {
      close(other);
      close(state->Listen);
      LastError = "Another instance is running.";
      return false;
    }
    struct stat st {};
    // Nobody accepted, so the path may be taken over, but only if it is a socket owned by this
    // user; a regular file or a link there is left alone.
    if (lstat(state->Path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid() ||
        unlink(state->Path.c_str()) != 0 ||
        bind(state->Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      LastError = "The instance socket cannot be made.";
      close(state->Listen);
      return false;
    }
  }
  chmod(state->Path.c_str(), 0600);
  if (listen(state->Listen, 8) != 0 || pipe2(state->WakePipe, O_CLOEXEC) != 0) {
    LastError = std::strerror(errno);
    close(state->Listen);
    unlink(state->Path.c_str());
    return false;
  }
  // Moving the unique_ptr does not move the state itself, so the raw pointer stays valid until
  // Stop has joined the thread and frees it.
  TState* raw = state.get();
  state->Thread = std::thread([raw] { raw->Run(); });
  State = std::move(state);
  return true;
}

void TInstanceListener::Stop() {
  if (!State) return;
  // The byte's value does not matter; Run only looks for an event on the pipe.
  char c = 1;
  if (write(State->WakePipe[1], &c, 1) < 0) {
  }
  // The join comes before the closes because Run polls these descriptors until it returns, and a
  // std::thread destroyed while joinable ends the program.
  if (State->Thread.joinable()) State->Thread.join();
  close(State->Listen);
  close(State->WakePipe[0]);
  close(State->WakePipe[1]);
  unlink(State->Path.c_str());
  State.reset();
}

std::optional<LRESULT> SendToRunningInstance(UINT Code, const std::u16string& FileName, int TimeoutMs) {
  return SendToInstanceAt(InstanceSocketPath(), Code, FileName, TimeoutMs);
}

std::optional<LRESULT> SendToInstanceAt(const std::string& Path, UINT Code, const std::u16string& FileName,
                                        int TimeoutMs) {
  int fd = Connect(Path);
  if (fd < 0) return std::nullopt;
  SetTimeouts(fd, TimeoutMs);
  std::optional<LRESULT> result;
  std::string name = WideToUtf8(FileName);
  // The length counts UTF-8 bytes, not UTF-16 units: a name of one "é" has length 2. The mask is
  // the one Serve applies.
  std::uint32_t code = Code & 0x7F, length = static_cast<std::uint32_t>(name.size());
  std::int64_t reply = 0;
  // The running instance must be ours as well.
  if (PeerIsSameUser(fd) && name.size() <= MaxInstanceNameBytes && WriteAll(fd, magic, 4) && WriteAll(fd, &code, 4) &&
      WriteAll(fd, &length, 4) && WriteAll(fd, name.data(), name.size()) && ReadAll(fd, &reply, sizeof reply))
    result = static_cast<LRESULT>(reply);
  close(fd);
  return result;
}

bool IsInstanceRunning() {
  int fd = Connect(InstanceSocketPath());
  if (fd < 0) return false;
  // Nothing is sent, so the listener sees a request cut short and its window gets no message.
  bool ours = PeerIsSameUser(fd);
  close(fd);
  return ours;
}

// ---- markers of the running instances ------------------------------------------

namespace {
// The descriptor of the locked marker, or -1 when unmarked. It must stay open, since closing it
// gives up the lock.
int ownMarker = -1;
std::string ownMarkerPath;
// An instance's own socket: its marker's name with this suffix.
const std::string SocketSuffix = ".sock";
}  // namespace

std::string InstanceMarkerFolder() {
  const std::string socket = InstanceSocketPath();
  if (socket.empty()) return {};
  const std::string dir = socket + ".running";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!FolderIsPrivate(dir)) return {};
  return dir;
}

bool MarkRunningInstance() {
  if (ownMarker >= 0) return true;
  const std::string dir = InstanceMarkerFolder();
  if (dir.empty()) return false;
  const std::string path = dir + "/" + std::to_string(getpid());
  const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The kernel drops this lock when the process ends, even by a crash, which is how
  // CountRunningInstances tells a live marker from an old one.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  ownMarker = fd;
  ownMarkerPath = path;
  return true;
}

std::string OwnInstanceSocketPath() {
  const std::string dir = InstanceMarkerFolder();
  if (dir.empty()) return {};
  return dir + "/" + std::to_string(getpid()) + SocketSuffix;
}

std::vector<std::string> OtherInstanceSockets() {
  std::vector<std::string> sockets;
  const std::string dir = InstanceMarkerFolder();
  if (dir.empty()) return sockets;
  // Markers left behind go first, with their sockets.
  CountRunningInstances();
  DIR* d = opendir(dir.c_str());
  if (!d) return sockets;
  const std::string own = std::to_string(getpid());
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // A file named just ".sock" is skipped too, as no marker name would remain.
    if (name.size() <= SocketSuffix.size() || !name.ends_with(SocketSuffix)) continue;
    const std::string marker = name.substr(0, name.size() - SocketSuffix.size());
    if (marker == own) continue;
    struct stat st {};
    // Only the socket of an instance whose marker is still there.
    if (lstat((dir + "/" + marker).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) continue;
    sockets.push_back(dir + "/" + name);
  }
  closedir(d);
  // readdir promises no order. The sort is by text, so "1000.sock" comes before "999.sock".
  std::sort(sockets.begin(), sockets.end());
  return sockets;
}

void UnmarkRunningInstance() {
  if (ownMarker < 0) return;
  // Removed while still locked; closing first would leave a moment in which the marker looks
  // abandoned to other processes.
  unlink(ownMarkerPath.c_str());
  close(ownMarker);
  ownMarker = -1;
  ownMarkerPath.clear();
}

int CountRunningInstances() {
  const std::string dir = InstanceMarkerFolder();
  // Without a readable folder, the count falls back to what this process knows about itself.
  if (dir.empty()) return ownMarker >= 0 ? 1 : 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return ownMarker >= 0 ? 1 : 0;
  int count = 0;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.ends_with(SocketSuffix)) continue;
    const std::string path = dir + "/" + name;
    if (path == ownMarkerPath) {
      ++count;
      continue;
    }
    // O_NONBLOCK keeps the open from waiting if the entry is a FIFO; the S_ISREG test then passes
    // over it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      // A held lock is a running instance; a free one a marker left behind.
      if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ++count;
      } else {
        unlink(path.c_str());
        unlink((path + SocketSuffix).c_str());
      }
    }
    close(fd);
  }
  closedir(d);
  return count;
}
