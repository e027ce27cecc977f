// The download service (see HttpDownload.h).
#include "ui/shell/HttpDownload.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/utils/Utils.h"
#include "files/FileServices.h"
#include "platform/net/HttpsRequest.h"
#include "ui/shell/StatusBar.h"

namespace {

// Static initialisation runs on the program's main thread.
const std::thread::id mainThread = std::this_thread::get_id();

bool onMainThread() { return std::this_thread::get_id() == mainThread; }

std::string withHost(const char* Text, const std::string& Value) {
  std::string s(Text);
  const std::size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, Value);
  return s;
}

constexpr const char* CannotConnectText =
    "Cannot connect to the remote host %s.\rIf you are not connected to the Internet, please connect and "
    "click Retry.";
constexpr const char* ConnectionClosedText =
    "The connection to %s has been closed.\rQuillora is unable to proceed with the updating.\r\rPlease log "
    "into the Internet again, then click Retry in this dialog.\rQuillora will resume downloading "
    "automatically.";
constexpr const char* CancelNoteText =
    "You just canceled updating because of connection problems. You can always choose the \"Help | Check "
    "for Updates\" menu command at a later stage when you have restored your Internet connection.";
constexpr const char* WriteErrorText = "Error writing file \"%s\".";
// Has two places to fill: withHost replaces the first with the host, and HttpDownload then puts
// the error text into the second.
constexpr const char* RefusedText = "The file could not be downloaded from %s:\r%s.";

constexpr TMsgButtons RetryAbort = MsgButton(mbRetry) | MsgButton(mbAbort);

class TStatusBarProgress : public TDownloadProgress {
 public:
  // Halves the range until it fits the bar's 32-bit numbers. The unknown length 2147483647 needs
  // one shift and becomes 1073741823. SetPosition uses the same Shift, so SetRange must come first
  // for a new length.
  void SetRange(std::int64_t Maximum) override {
    Shift = 0;
    while ((Maximum >> Shift) > 0x3FFFFFFF) ++Shift;
    if (TStatusBar* b = GetStatusBar()) {
      b->Progress.Minimum = 0;
      b->Progress.Maximum = static_cast<std::int32_t>(std::max<std::int64_t>(Maximum, 0) >> Shift);
    }
  }
  void SetPosition(std::int64_t Position) override {
    if (TStatusBar* b = GetStatusBar(); b && b->MessageKind == 1)
      b->SetProgress(static_cast<std::int32_t>(std::max<std::int64_t>(Position, 0) >> Shift));
  }

 private:
  int Shift = 0;
};

// The file being received, in the private temporary folder until complete.
class TPartFile {
 public:
  // Removes an unfinished file however the download ends. After a successful MoveTo the name is
  // empty and nothing is removed.
  ~TPartFile() { Discard(); }
  bool Open(bool Empty) {
    Close();
    // The name is made once and kept, so a retry reopens the same file and can append to the bytes
    // already received.
    if (Name.empty()) {
      try {
        Name = MakeTempFileNameOfKind(0);
      } catch (const std::exception&) {
        return false;
      }
    }
    File = std::fopen(Name.c_str(), Empty ? "wb" : "ab");
    return File != nullptr;
  }
  bool Write(const char* Data, std::size_t Size) {
    if (!File) return false;
    if (std::fwrite(Data, 1, Size, File) != Size) return false;
    // Flushing after each piece brings out a full disk here, where the piece can still be written
    // again; Close ignores the result of fclose.
    return std::fflush(File) == 0;
  }
  // Cuts the file back to Size bytes and reopens it for appending.
  void CutTo(std::int64_t Size) {
    // Closing comes first, because fclose may still write buffered bytes of the failed piece; the
    // resize then cuts those off too.
    Close();
    std::error_code ec;
    std::filesystem::resize_file(Name, static_cast<std::uintmax_t>(Size), ec);
    // If this fails, File is null and the next Write returns false, so the caller asks again.
    File = std::fopen(Name.c_str(), "ab");
  }
  void Close() {
    if (File) std::fclose(File);
    File = nullptr;
  }
  void Discard() {
    Close();
    if (!Name.empty()) {
      std::error_code ec;
      std::filesystem::remove(Name, ec);
      Name.clear();
    }
  }
  // Moves the whole file into place: a rename, or a copy when the two lie on
  // different file systems.
  bool MoveTo(const std::string& Target) {
    Close();
    std::error_code ec;
    std::filesystem::rename(Name, Target, ec);
    if (ec) {
      // The copy goes to a neighbour of the target first, so that the target itself is replaced by
      // a rename and doesn't hold half a file. On failure Name is kept, for Discard to remove the
      // temporary file.
      const std::string staged = Target + ".part";
      std::filesystem::copy_file(Name, staged, std::filesystem::copy_options::overwrite_existing, ec);
      if (!ec) std::filesystem::rename(staged, Target, ec);
      if (ec) {
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return false;
      }
      std::filesystem::remove(Name, ec);
    }
    Name.clear();
    return true;
  }

 private:
  std::string Name;
  std::FILE* File = nullptr;
};

void setState(std::uint8_t State) {
  TDownloadThreadStatus& s = DownloadStatus();
  {
    std::lock_guard<std::mutex> hold(s.Lock);
    s.State = State;
  }
  // Notified after the lock is released, so a woken thread doesn't at once block on it.
  s.Changed.notify_all();
}

// Waits while the watcher holds the worker paused; true when the watcher
// stopped the download (3 or 4).
bool waitWhilePaused() {
  TDownloadThreadStatus& s = DownloadStatus();
  std::unique_lock<std::mutex> hold(s.Lock);
  // The wait gives up Lock while it sleeps, so the watcher can change State. Called after a piece
  // was stored, it holds back the next one.
  s.Changed.wait(hold, [&] { return s.State != dsPaused; });
  return s.State == dsFinished || s.State == dsFailed;
}

// Changes the counters without notifying: the waits on Changed look at State alone, and a watcher
// reads the counters when it likes.
void noteProgress(std::int64_t Received, std::int64_t Length) {
  TDownloadThreadStatus& s = DownloadStatus();
  std::lock_guard<std::mutex> hold(s.Lock);
  s.Received = Received;
  s.Length = Length;
}

}  // namespace

TDownloadThreadStatus& DownloadStatus() {
  static TDownloadThreadStatus status;
  return status;
}

std::uint8_t GetDownloadState() {
  TDownloadThreadStatus& s = DownloadStatus();
  std::lock_guard<std::mutex> hold(s.Lock);
  return s.State;
}

void SetDownloadState(std::uint8_t State) { setState(State); }

bool AnswerDownloadQuestion() {
  TDownloadThreadStatus& s = DownloadStatus();
  std::string msg;
  std::uint8_t kind;
  TMsgButtons buttons;
  {
    // Copies the question under Lock but shows the box without it; otherwise other users of the
    // record would be blocked until the user answers.
    std::lock_guard<std::mutex> hold(s.Lock);
    if (s.State != dsAsking) return false;
    msg = s.Msg;
    kind = s.Kind;
    buttons = s.Buttons;
  }
  const TModalResult result = ShowMessageBox(msg, kind, buttons);
  {
    std::lock_guard<std::mutex> hold(s.Lock);
    s.Result = result;
    // Result is stored before State under the same lock, so the worker that wakes on dsAnswered
    // reads the new answer.
    s.State = dsAnswered;
  }
  s.Changed.notify_all();
  return true;
}

TModalResult AskFromDownload(const std::string& Msg, std::uint8_t Kind, TMsgButtons Buttons) {
  // The main thread must not wait on the record, since it is the one that would have to answer.
  if (onMainThread()) return ShowMessageBox(Msg, Kind, Buttons);
  TDownloadThreadStatus& s = DownloadStatus();
  std::unique_lock<std::mutex> hold(s.Lock);
  // The state is put back after the answer: dsDownloading, dsAsking, dsAnswered, then
  // dsDownloading again.
  const std::uint8_t before = s.State;
  s.Msg = Msg;
  s.Kind = Kind;
  s.Buttons = Buttons;
  s.State = dsAsking;
  s.Changed.notify_all();
  // Ends at dsAnswered alone, so the watching window has to keep calling AnswerDownloadQuestion
  // while a worker runs.
  s.Changed.wait(hold, [&] { return s.State == dsAnswered; });
  const TModalResult result = s.Result;
  s.State = before;
  hold.unlock();
  s.Changed.notify_all();
  return result;
}

TDownloadProgress& StatusBarDownloadProgress() {
  static TStatusBarProgress progress;
  return progress;
}

bool SplitDownloadAddress(const std::string& Url, std::string& Host, std::string& Path) {
  std::string lower = Url.substr(0, 8);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t start;
  if (lower.rfind("https://", 0) == 0) start = 8;
  else if (lower.rfind("http://", 0) == 0) start = 7;
  else return false;
  const std::size_t slash = Url.find('/', start);
  Host = Url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  Path = slash == std::string::npos ? std::string() : Url.substr(slash + 1);
  if (Host.empty()) return false;
  for (unsigned char c : Host)
    if (c <= ' ' || c == '@' || c == '\\' || c == '?' || c == '#') return false;
  for (unsigned char c : Path)
    if (c < ' ' || c == 0x7F) return false;
  return true;
}

bool HttpDownload(const std::string& Host, const std::string& Path, const std::string& FileName,
                  std::int32_t& Flags, std::uint8_t Options, TDownloadProgress* Progress,
                  std::int64_t MaxBytes) {
  Flags = 0;
  const bool worker = !onMainThread();
  const bool silent = (Options & doSilent) != 0;
  // Progress is called on the main thread alone; a worker's watcher reads Received and Length
  // instead. Either option bit selects the same Progress object.
  TDownloadProgress* bar = onMainThread() && (Options & (doProgressBar | doStatusBar)) ? Progress : nullptr;
  const std::string url = "https://" + Host + "/" + Path;
  std::int64_t received = 0;
  std::string validator;  // ETag, else Last-Modified, of the bytes kept
  int typeIndex = 0;
  // The connection type that last brought an answer, or -1 while none has. It decides which type a
  // retry uses.
  int lastGood = -1;
  bool writeAborted = false;
  TPartFile part;

  // The common end of a failed download: tells the watcher, removes the partial file and gives the
  // false to return. FileName hasn't been touched at that point.
  auto fail = [&] {
    if (worker) setState(dsFailed);
    part.Discard();
    return false;
  };
  auto cancelNote = [&](bool AtConnect) {
    if (silent || (AtConnect && (Options & doNoCancelNote))) return;
    AskFromDownload(CancelNoteText, mkInformation, mbOKOnly);
  };

  // Clears the counts of an earlier download, so that a watcher doesn't see them before the first
  // answer.
  noteProgress(0, UnknownDownloadLength);
  if (!HttpsAvailable()) {
    if (!silent && AskFromDownload(withHost(CannotConnectText, Host), mkError, RetryAbort) != mrRetry) {
      cancelNote(true);
    }
    return fail();
  }

  // One request per pass. What survives from pass to pass is received, validator, typeIndex and
  // lastGood; together with the partial file they let a retry go on where the last one broke off.
  for (;;) {
    if (!part.Open(received == 0)) {
      if (!silent) AskFromDownload(withHost(WriteErrorText, FileName), mkError, mbOKOnly);
      return fail();
    }
    THttpsRequest request;
    request.Url = url;
    // Type 0 uses the environment's proxy, type 1 goes straight to the host.
    request.Direct = typeIndex == 1;
    request.ResumeFrom = received;
    // Ties the resumption to the version of the file already held: if it has changed, the server
    // answers 200 with the whole file and OnAnswer starts over.
    request.IfRange = validator;
    request.MaxBytes = MaxBytes;
    std::int64_t length = UnknownDownloadLength;
    request.OnAnswer = [&](const THttpsAnswer& Answer) {
      lastGood = typeIndex;
      if (Answer.Status == 200 && received > 0) {
        // The server sent the whole file again (it changed, or it cannot
        // resume): start over in an emptied file.
        received = 0;
        if (!part.Open(true)) return false;
      }
      // Taken from a full answer alone; a resumed one continues the same version and keeps the
      // validator.
      if (Answer.Status == 200) validator = !Answer.ETag.empty() ? Answer.ETag : Answer.LastModified;
      // Counts the whole file, not just the rest: resumed at 1000 with 4000 bytes to come, the
      // length is 5000.
      length = Answer.ContentLength < 0 ? UnknownDownloadLength : Answer.RangeStart + Answer.ContentLength;
      noteProgress(received, length);
      if (bar) {
        bar->SetRange(length);
        bar->SetPosition(received);
      }
      return true;
    };
    request.OnData = [&](const char* Data, std::size_t Size) {
      while (!part.Write(Data, Size)) {
        if (silent || AskFromDownload(withHost(WriteErrorText, FileName), mkError, RetryAbort) != mrRetry) {
          writeAborted = true;
          return false;
        }
        // A failed write may have left some of the piece: cut the file back
        // to the good bytes and write the piece again.
        part.CutTo(received);
      }
      // Counted after the write succeeded, so received matches the good bytes in the file. CutTo
      // and the next ResumeFrom both rely on that.
      received += static_cast<std::int64_t>(Size);
      noteProgress(received, length);
      if (bar) bar->SetPosition(received);
      if (worker && waitWhilePaused()) return false;
      return true;
    };

    const THttpsResult result = PerformHttpsRequest(request);
    // Closed before the outcome is handled, as the file is then moved, removed or reopened in
    // another mode.
    part.Close();
    switch (result.Outcome) {
      case THttpsOutcome::Complete:
        if (!part.MoveTo(FileName)) {
          if (!silent) AskFromDownload(withHost(WriteErrorText, FileName), mkError, mbOKOnly);
          return fail();
        }
        // Set after the file is in place, so a watcher that sees dsFinished from here can open it.
        if (worker) setState(dsFinished);
        return true;
      case THttpsOutcome::CannotConnect:
        // The first failure switches to the direct connection without a question, also in a silent
        // download. If that fails too, the user is asked, and Retry begins again with type 0. Once
        // a type has brought an answer, this switch is not made.
        if (lastGood < 0 && typeIndex == 0) {
          typeIndex = 1;
          continue;
        }
        if (silent || AskFromDownload(withHost(CannotConnectText, Host), mkError, RetryAbort) != mrRetry) {
          cancelNote(true);
          return fail();
        }
        typeIndex = lastGood < 0 ? 0 : lastGood;
        continue;
      case THttpsOutcome::Broken:
        // A silent download gives up at the first break. After Retry received is kept, so 3000
        // bytes already stored are not fetched again if the server can resume.
        if (silent || AskFromDownload(withHost(ConnectionClosedText, Host), mkError, RetryAbort) != mrRetry) {
          cancelNote(false);
          return fail();
        }
        typeIndex = lastGood < 0 ? 0 : lastGood;
        continue;
      case THttpsOutcome::Stopped:
        // The watcher stopped the download, or a write was given up.
        if (writeAborted && worker) setState(dsFailed);
        // After a stop by the watcher State is already dsFinished or dsFailed and is left as the
        // watcher set it.
        part.Discard();
        return false;
      case THttpsOutcome::Refused:
      case THttpsOutcome::TooLarge: {
        if (!silent) {
          std::string text = withHost(RefusedText, Host);
          const std::size_t at = text.find("%s");
          if (at != std::string::npos) text.replace(at, 2, result.Error);
          AskFromDownload(text, mkError, mbOKOnly);
        }
        // A refusal or an oversized file ends the download without offering Retry.
        return fail();
      }
    }
  }
}

void InstallDownloadService() {
  FileServices().DownloadFile = [](const std::string& Url, const std::string& ToFile, std::int32_t Flags) {
    std::string host, path;
    if (!SplitDownloadAddress(Url, host, path)) return false;
    std::int32_t fromCache = 0;
    // Flags is cut to the 8 option bits, and progress appears just when these include
    // doProgressBar or doStatusBar. The cache answer is dropped, and the picture cap of 32 MB
    // replaces the default of 256 MB.
    return HttpDownload(host, path, ToFile, fromCache, static_cast<std::uint8_t>(Flags),
                        &StatusBarDownloadProgress(), DownloadCapPicture);
  };
}
