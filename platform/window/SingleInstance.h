#pragma once
// One running instance per user. The running instance listens on a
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
#include <memory>
#include <optional>
#include <string>

#include "platform/window/WinUser.h"

class TInstanceListener {
 public:
  TInstanceListener();
  ~TInstanceListener();
  TInstanceListener(const TInstanceListener&) = delete;
  TInstanceListener& operator=(const TInstanceListener&) = delete;

  // Listens and sends requests to Wnd as Msg. False when another instance
  // already listens or the socket cannot be made (the reason in Error()).
  bool Start(HWND Wnd, UINT Msg);
  void Stop();
  const std::string& Error() const { return LastError; }

 private:
  struct TState;
  std::unique_ptr<TState> State;
  std::string LastError;
};

// The socket's path: "$XDG_RUNTIME_DIR/quillora-instance"; without that
// folder a private 0700 folder "/tmp/quillora-<uid>" serves. Empty when no
// safe folder exists.
std::string InstanceSocketPath();
// Sends one request to the running instance; nullopt when none listens, it
// runs as another user, or it does not answer within TimeoutMs.
std::optional<LRESULT> SendToRunningInstance(UINT Code, const std::u16string& FileName, int TimeoutMs = 10000);
// True when an instance listens.
bool IsInstanceRunning();
