#pragma once
// One instance at a time: a start with file arguments hands them to the
// running instance over the layer's instance socket and ends; the running
// instance's main window answers the requests (TMainForm::WMAppInstance).
#include <cstdint>

#include "platform/window/WinUser.h"

struct TCommandLine;

// The request codes of the instance message.
constexpr UINT iqFront = 0, iqCanTakeDocument = 1, iqOpen = 2, iqOpenPrintClose = 3, iqIsMinimized = 4,
               iqMinimize = 5, iqNoSettings = 6;

// Whether an instance runs that suits Mode: 0 any, 1 or 2 one that takes a
// document now, 3 one started without loading or saving settings (every
// other instance is asked on its own socket, also one that does not listen
// on the shared one).
bool FindOtherInstance(int Mode);
// Sends Code to the instance the last FindOtherInstance found; false when
// it did not answer.
bool SendToFoundInstance(UINT Code);

// Hands the file arguments to a running instance. Files it took leave
// Line.StartupFiles; the rest (all of them when none runs or it stopped
// taking documents) stay for this process to open. True when every file was
// handed over: this process then ends quietly.
bool HandOffToOtherInstance(TCommandLine& Line);

// The running instance listens for requests to its main window.
void StartInstanceListener(HWND MainWindow);
void StopInstanceListener();
