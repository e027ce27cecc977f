#pragma once
// The download service: fetches one file over HTTPS into a local file, with a
// second connection type to fall back on (the environment's proxy, then none),
// resumption after a broken connection, progress, and Retry/Abort questions
// that work from a worker thread too.
//
// A worker thread never shows a window: it asks through the shared status
// record and waits until the watching window (a dialog's timer) has answered.
// Worker and watcher meet through a mutex and a condition variable.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/ui/MessageBox.h"

// States of the shared download status.
constexpr std::uint8_t dsIdle = 0;
constexpr std::uint8_t dsDownloading = 1;
constexpr std::uint8_t dsPaused = 2;    // the worker must wait
constexpr std::uint8_t dsFinished = 3;  // or a stop requested by the watcher
constexpr std::uint8_t dsFailed = 4;
constexpr std::uint8_t dsAsking = 5;    // the worker asks Msg
constexpr std::uint8_t dsAnswered = 6;  // Result holds the answer

// The one status record between a download on a worker thread and the window
// that watches it. Read and write it only under Lock; Changed is notified on
// every change of State.
struct TDownloadThreadStatus {
  std::mutex Lock;
  std::condition_variable Changed;
  std::uint8_t State = dsIdle;
  std::string Msg;
  std::uint8_t Kind = 0;
  TMsgButtons Buttons = 0;
  TModalResult Result = 0;
  // Progress for the watcher: bytes of the file so far and its length
  // (2147483647 while unknown).
  std::int64_t Received = 0, Length = 0;
};
TDownloadThreadStatus& DownloadStatus();
std::uint8_t GetDownloadState();
void SetDownloadState(std::uint8_t State);

// The watcher's side: when a worker asks, shows the question (on the calling,
// main thread), hands the answer back and returns true.
bool AnswerDownloadQuestion();

// Asks Msg: on the main thread the message box itself; on any other thread
// through the status record, waiting for the answer.
TModalResult AskFromDownload(const std::string& Msg, std::uint8_t Kind, TMsgButtons Buttons);

// Where a download on the main thread shows its progress.
class TDownloadProgress {
 public:
  virtual ~TDownloadProgress() = default;
  virtual void SetRange(std::int64_t Maximum) = 0;
  virtual void SetPosition(std::int64_t Position) = 0;
};
// The status bar's progress part.
TDownloadProgress& StatusBarDownloadProgress();

// Option bits of a download.
constexpr std::uint8_t doSilent = 1;        // no questions and no notes
constexpr std::uint8_t doCacheFallback = 2; // there is no internet cache: no effect
constexpr std::uint8_t doCacheOnly = 4;     // the same
constexpr std::uint8_t doNoCancelNote = 8;  // no note after Abort at "Cannot connect"
constexpr std::uint8_t doProgressBar = 16;  // progress in Progress (a bar)
constexpr std::uint8_t doStatusBar = 32;    // progress in Progress (the status bar)

// Size caps.
constexpr std::int64_t DownloadCapDefault = 256LL << 20;
constexpr std::int64_t DownloadCapPicture = 32LL << 20;
constexpr std::int64_t DownloadCapInformation = 1LL << 20;

// The length shown while the server does not announce one.
constexpr std::int64_t UnknownDownloadLength = 2147483647;

// Downloads "https://" + Host + "/" + Path into FileName. Flags receives bit 0
// when the file came from an internet cache (never here). True when the whole
// file arrived; FileName is then replaced in one step. A failed download leaves
// FileName as it was.
bool HttpDownload(const std::string& Host, const std::string& Path, const std::string& FileName,
                  std::int32_t& Flags, std::uint8_t Options, TDownloadProgress* Progress,
                  std::int64_t MaxBytes = DownloadCapDefault);

// Splits an address into host and path for HttpDownload: "https://" or
// "http://" (fetched as https) and a host are needed. False otherwise.
bool SplitDownloadAddress(const std::string& Url, std::string& Host, std::string& Path);

// Fills the file services' download hook (pictures linked by documents and
// pasted content).
void InstallDownloadService();
