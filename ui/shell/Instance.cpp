// The hand-off of file arguments to a running instance.
#include "ui/shell/Instance.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <optional>

#include "core/utils/Utils.h"
#include "platform/nls/CodePages.h"
#include "platform/window/SingleInstance.h"
#include "platform/window/WindowExtras.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/ShellGlobals.h"

namespace {
std::unique_ptr<TInstanceListener> listener, ownListener;
// The socket of the instance FindOtherInstance found last (empty: the
// shared one).
std::string foundInstance;

bool answersYes(UINT Code) {
  std::optional<LRESULT> r = SendToRunningInstance(Code, u"");
  return r && (*r & 0xFF) != 0;
}

}  // namespace

bool FindOtherInstance(int Mode) {
  foundInstance.clear();
  if (Mode == 3) {
    // Any instance may be the one started without settings, also one that
    // does not listen on the shared socket: each is asked on its own.
    for (const std::string& socket : OtherInstanceSockets()) {
      std::optional<LRESULT> r = SendToInstanceAt(socket, iqNoSettings, u"", 3000);
      if (r && (*r & 0xFF) != 0) {
        foundInstance = socket;
        return true;
      }
    }
    return false;
  }
  if (!IsInstanceRunning()) return false;
  if (Mode == 1 || Mode == 2) return answersYes(iqCanTakeDocument);
  return true;
}

bool SendToFoundInstance(UINT Code) {
  std::optional<LRESULT> r =
      foundInstance.empty() ? SendToRunningInstance(Code, u"") : SendToInstanceAt(foundInstance, Code, u"");
  return r.has_value();
}

bool HandOffToOtherInstance(TCommandLine& Line) {
  int mode = 0;
  if (Line.StartupMode == smOpen) mode = 1;
  else if (Line.StartupMode == smPrint && !IsSwitchPresent(swPrintTo) && !IsSwitchPresent(swNoPrintDialog)) mode = 2;
  if (mode == 0) return false;
  for (const std::string& f : Line.StartupFiles)
    if (IsProjectFile(f)) return false;
  if (!FindOtherInstance(mode)) return false;
  std::optional<LRESULT> minimized = SendToRunningInstance(iqIsMinimized, u"");
  const bool wasMinimized = minimized && (*minimized & 0xFF) == 1;
  SendToRunningInstance(iqFront, u"");
  std::vector<std::string> kept;
  const UINT code = mode == 1 ? iqOpen : iqOpenPrintClose;
  bool taking = true;
  for (const std::string& f : Line.StartupFiles) {
    // The instance may stop taking documents on the way (a dialog, the
    // limit, its end): what it does not take is opened here.
    if (taking && (f == Line.StartupFiles.front() || answersYes(iqCanTakeDocument))) {
      if (SendToRunningInstance(code, Utf8ToWide(f))) continue;
    }
    taking = false;
    kept.push_back(f);
  }
  if (mode == 2 && wasMinimized) SendToRunningInstance(iqMinimize, u"");
  Line.StartupFiles = kept;
  if (kept.empty()) return true;
  return false;
}

void StartInstanceListener(HWND MainWindow) {
  // Counted among the running instances even when another one listens.
  MarkRunningInstance();
  listener = std::make_unique<TInstanceListener>();
  if (!listener->Start(MainWindow, WM_APPINSTANCE)) listener.reset();
  // Asked on its own socket too (by another instance looking for a
  // particular one), whether or not it listens on the shared one.
  if (const std::string own = OwnInstanceSocketPath(); !own.empty()) {
    ownListener = std::make_unique<TInstanceListener>();
    if (!ownListener->Start(MainWindow, WM_APPINSTANCE, own)) ownListener.reset();
  }
}

void StopInstanceListener() {
  UnmarkRunningInstance();
  if (!listener && !ownListener) return;
  // A request may be waiting for this thread to answer it: the listeners are
  // stopped from another thread while this one keeps answering, so that
  // stopping never waits for an answer that cannot come.
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    listener.reset();
    ownListener.reset();
    stopped = true;
  });
  while (!stopped) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stopper.join();
}
