// The HTTPS transport on libcurl (see HttpsRequest.h).
#include "platform/net/HttpsRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

// Performs one blocking HTTPS GET. PerformHttpsRequest fills a curl handle and a TTransfer on its
// stack, and curl_easy_perform then calls onHeader for header lines and onBody for body pieces,
// both writing to that TTransfer. giveAnswer judges the final answer once, before any body byte
// reaches OnData. Afterwards the flags left by the callbacks are read ahead of curl's own code,
// because curl reports an aborting callback only as a write error. Requests share just the trust
// file, guarded by trustLock, and the one-time curl initialisation.
std::mutex trustLock;
std::string trustFile;  // tests only

// The static runs curl_global_init once even when threads race here. A failure is remembered too,
// so it is not retried.
bool curlReady() {
  static const bool ready = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL) != 0;
  }();
  return ready;
}

// Only s is folded, so prefix must be given in lower case: "HTTP/1.1 200" matches "http/".
bool startsWithNoCase(const std::string& s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string trimmed(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  // A header line arrives with its line end, which must not stay in a validator that is later sent
  // back in If-Range.
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
    v.remove_suffix(1);
  return std::string(v);
}

// One transfer's state, shared with curl's callbacks.
struct TTransfer {
  // Borrowed from the caller, who waits in PerformHttpsRequest for as long as this is used.
  const THttpsRequest* Request = nullptr;
  CURL* Curl = nullptr;
  THttpsAnswer Answer;        // headers of the answer being received
  bool AnswerGiven = false;   // OnAnswer called
  bool Refused = false;       // the answer is not one we take
  bool TooLarge = false;
  bool Stopped = false;
  std::int64_t Received = 0;
  std::string Why;
};

// Headers arrive line by line, for every answer of a redirect chain: a status
// line starts a new answer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  // curl's header data has no terminating null, so the length must come from here.
  const std::size_t n = size * count;
  const std::string line(data, n);
  if (startsWithNoCase(line, "http/")) {
    // Without the reset, an ETag or range sent with a redirect would pass for the final answer's.
    t->Answer = THttpsAnswer();
  } else if (startsWithNoCase(line, "etag:")) {
    t->Answer.ETag = trimmed(std::string_view(line).substr(5));
  } else if (startsWithNoCase(line, "last-modified:")) {
    t->Answer.LastModified = trimmed(std::string_view(line).substr(14));
  } else if (startsWithNoCase(line, "content-range:")) {
    // "bytes 10240-20479/20480"
    const std::string v = trimmed(std::string_view(line).substr(14));
    const std::size_t sp = v.find(' ');
    if (sp != std::string::npos) {
      try {
        t->Answer.RangeStart = std::stoll(v.substr(sp + 1));
      } catch (...) {
        t->Answer.RangeStart = -1;
      }
    }
  }
  return n;
}

// The final answer is known at its first body byte (or at the end of an
// empty body).
bool giveAnswer(TTransfer& t) {
  // onBody asks again for each piece; later calls repeat the first verdict without calling
  // OnAnswer twice.
  if (t.AnswerGiven) return !t.Refused && !t.Stopped && !t.TooLarge;
  t.AnswerGiven = true;
  curl_easy_getinfo(t.Curl, CURLINFO_RESPONSE_CODE, &t.Answer.Status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(t.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
    t.Answer.ContentLength = length;
  if (t.Answer.Status != 200 && t.Answer.Status != 206) {
    t.Refused = true;
    t.Why = "the server answered " + std::to_string(t.Answer.Status);
    return false;
  }
  // A 200 carries the file from byte 0 even if a resume was asked for, and OnAnswer must see that
  // to start over.
  if (t.Answer.Status == 200) t.Answer.RangeStart = 0;
  // Bytes from another offset would not join the part the caller holds. A 206 without
  // Content-Range leaves RangeStart at 0, so it fails here when ResumeFrom is 10240.
  if (t.Answer.Status == 206 && t.Answer.RangeStart != t.Request->ResumeFrom) {
    t.Refused = true;
    t.Why = "the server sent another range than asked";
    return false;
  }
  // The cap is for the whole file: a start of 10240 plus a body of 10240 is checked as 20480. An
  // unknown length gives -1 and is left to the running count in onBody.
  const std::int64_t whole =
      t.Answer.ContentLength < 0 ? -1 : t.Answer.RangeStart + t.Answer.ContentLength;
  if (whole > t.Request->MaxBytes) {
    t.TooLarge = true;
    t.Why = "the file is larger than allowed";
    return false;
  }
  if (t.Request->OnAnswer && !t.Request->OnAnswer(t.Answer)) {
    t.Stopped = true;
    return false;
  }
  return true;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const std::size_t n = size * count;
  if (!giveAnswer(*t)) return CURL_WRITEFUNC_ERROR;
  // Checked before OnData, so the receiver is not handed the piece that would cross the cap.
  if (t->Answer.RangeStart + t->Received + static_cast<std::int64_t>(n) > t->Request->MaxBytes) {
    t->TooLarge = true;
    t->Why = "the file is larger than allowed";
    return CURL_WRITEFUNC_ERROR;
  }
  if (t->Request->OnData && !t->Request->OnData(data, n)) {
    t->Stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // Counted only once OnData has accepted the piece.
  t->Received += static_cast<std::int64_t>(n);
  return n;
}

}  // namespace

bool HttpsAvailable() { return curlReady(); }

void SetHttpsTrustForTesting(const std::string& CaFile) {
  std::lock_guard<std::mutex> hold(trustLock);
  trustFile = CaFile;
}

THttpsResult PerformHttpsRequest(const THttpsRequest& Request) {
  THttpsResult result;
  if (!startsWithNoCase(Request.Url, "https://")) {
    result.Outcome = THttpsOutcome::Refused;
    result.Error = "only https addresses are fetched";
    return result;
  }
  if (!curlReady()) {
    result.Error = "no HTTPS transport";
    return result;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.Error = "no HTTPS transport";
    return result;
  }
  TTransfer t;
  t.Request = &Request;
  t.Curl = curl;
  // Zeroed so that an empty text means curl wrote no message; it must outlive the transfer.
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_URL, Request.Url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for timeouts, which would be unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, Request.Agent.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A connection that delivers nothing for a minute is broken.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  // curl compares this with the size of this answer's body, so for a resumed file giveAnswer still
  // has to add the start.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Request.MaxBytes));
  // No proxy: an empty proxy name overrides the environment's.
  if (Request.Direct) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  {
    std::lock_guard<std::mutex> hold(trustLock);
    // curl copies the string, so the lock is needed only for this call.
    if (!trustFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trustFile.c_str());
  }
  curl_slist* headers = nullptr;
  std::string range;
  if (Request.ResumeFrom > 0) {
    // An open-ended range: 10240 becomes "10240-", from that byte to the end.
    range = std::to_string(Request.ResumeFrom) + "-";
    curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    // With If-Range the server sends the part only if the validator still matches, else the whole
    // file as a 200. curl does not copy this list, so it is freed only after the transfer.
    if (!Request.IfRange.empty()) headers = curl_slist_append(headers, ("If-Range: " + Request.IfRange).c_str());
  }
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) giveAnswer(t);  // an empty body calls no write
  // Copied for every outcome from here on, so a broken transfer still returns the validators
  // needed to resume it.
  result.Answer = t.Answer;
  result.Received = t.Received;
  // TooLarge comes first, and curl's own size error joins it because it can arise before
  // giveAnswer has run.
  if (t.TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.Outcome = THttpsOutcome::TooLarge;
    result.Error = "the file is larger than allowed";
  } else if (t.Stopped) {
    result.Outcome = THttpsOutcome::Stopped;
  } else if (t.Refused) {
    result.Outcome = THttpsOutcome::Refused;
    result.Error = t.Why;
  } else if (code == CURLE_OK) {
    // An answer without an announced length cannot be checked this way and counts as complete when
    // curl reports success.
    if (t.Answer.ContentLength >= 0 && t.Received != t.Answer.ContentLength) {
      result.Outcome = THttpsOutcome::Broken;
      result.Error = "the connection ended early";
    } else {
      result.Outcome = THttpsOutcome::Complete;
    }
  } else {
    result.Error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
    switch (code) {
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
        result.Outcome = THttpsOutcome::CannotConnect;
        break;
      case CURLE_OPERATION_TIMEDOUT:
      case CURLE_PARTIAL_FILE:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
      case CURLE_GOT_NOTHING:
      case CURLE_HTTP2:
      case CURLE_HTTP2_STREAM:
        // Nothing of the answer arrived: the connection never served us.
        result.Outcome = t.AnswerGiven ? THttpsOutcome::Broken : THttpsOutcome::CannotConnect;
        break;
      default:
        // Certificates, protocols (a redirect to http), too many redirects.
        result.Outcome = THttpsOutcome::Refused;
        break;
    }
  }
  if (headers) curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}
