#pragma once
// One running instance per user and display. The running instance listens on a
// Unix-domain socket in the user's runtime folder ($XDG_RUNTIME_DIR, which
// only the user may enter); a later start hands its requests over the socket
// instead of opening a second main window. The listener accepts peers that
// run as the same user only (SO_PEERCRED) and reads bounded requests.
//
// Each request is a code (the codes of the program's instance message) and
// an optional file name; the running instance's window gets it as a sent
// message: wParam the code, lParam a global atom naming the file (0 when
// there is none); the message's result goes back to the sender.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

class TInstanceListener {
 public:
  TInstanceListener();
  ~TInstanceListener();
  TInstanceListener(const TInstanceListener&) = delete;
  TInstanceListener& operator=(const TInstanceListener&) = delete;

  // Listens and sends requests to Wnd as Msg: on the shared socket, or on
  // Path (an instance's own socket). False when another instance already
  // listens there or the socket cannot be made (the reason in Error()).
  bool Start(HWND Wnd, UINT Msg, const std::string& Path = std::string());
  void Stop();
  const std::string& Error() const { return LastError; }

 private:
  struct TState;
  std::unique_ptr<TState> State;
  std::string LastError;
};

// One request as it travels: "QINS", the code and the name's length (32-bit,
// the machine's order), then the name in UTF-8 (at most MaxInstanceNameBytes,
// no zero byte).
struct TInstanceRequest {
  std::uint32_t Code = 0;
  std::string FileName;
};
constexpr std::uint32_t MaxInstanceNameBytes = 16 * 1024;
// Reads one request through Read, which fills exactly Size bytes or fails;
// nullopt for a request that is cut short or malformed.
std::optional<TInstanceRequest> ReadInstanceRequest(const std::function<bool(void* Data, std::size_t Size)>& Read);

// The socket's path: "$XDG_RUNTIME_DIR/quillora-instance" followed by the
// display's suffix; without that folder a private 0700 folder
// "/tmp/quillora-<uid>" serves. Empty when no safe folder exists.
std::string InstanceSocketPath();
// What names the display in the socket's name: "" for none, else "-" and
// the display name with every byte but letters, digits, "." and "-" written
// as "_" and two hex digits (":1" gives "-_3a1"); a name too long for a
// socket path is replaced by a hash.
std::string InstanceDisplaySuffix(const std::string& Display);
// The display the program shows on: none with the headless back end, else
// $WAYLAND_DISPLAY (unless GDK_BACKEND asks for X11), else $DISPLAY.
std::string InstanceDisplayName();
// Sends one request to the running instance; nullopt when none listens, it
// runs as another user, or it does not answer within TimeoutMs.
std::optional<LRESULT> SendToRunningInstance(UINT Code, const std::u16string& FileName, int TimeoutMs = 10000);
// The same to the instance listening on its own socket Path.
std::optional<LRESULT> SendToInstanceAt(const std::string& Path, UINT Code, const std::u16string& FileName,
                                        int TimeoutMs = 10000);
// True when an instance listens.
bool IsInstanceRunning();

// Every running instance, also one that does not listen (started while
// another listened), holds a lock on a marker file of its own in a private
// folder beside the socket; the locks held tell how many instances run.
// Markers left by instances that ended hold no lock and are removed.
std::string InstanceMarkerFolder();
// This process's marker (once; false when no safe folder exists).
bool MarkRunningInstance();
void UnmarkRunningInstance();
// The instances that hold their marker, this one included when marked.
int CountRunningInstances();
// Every instance also listens on a socket of its own beside its marker, so
// that one of them can be asked (the shared socket reaches only the first).
// Empty when no safe folder exists.
std::string OwnInstanceSocketPath();
// The own sockets of the other instances whose marker is there, in order.
std::vector<std::string> OtherInstanceSockets();
