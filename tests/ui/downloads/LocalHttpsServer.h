#pragma once
// An HTTPS server on 127.0.0.1 for the download tests, with a certificate made
// for the run (by the openssl tool) that only the tests trust.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

// A file the server hands out at "/file" (and any other path a test adds).
struct TServedFile {
  std::string Body;
  std::string ETag;
  bool Chunked = false;         // no Content-Length
  std::int64_t CutAfter = -1;   // the first answer drops the connection after this many bytes
  std::int64_t ShortBy = 0;     // every answer announces this many bytes more than it sends
  bool IgnoreRanges = false;    // answers a Range request with the whole file
  int PieceDelayMs = 0;         // a pause before each piece of 4096 bytes
  // When set, the file changes after the first answer: later answers serve
  // this body under this ETag.
  std::string LaterBody, LaterETag;
};

struct TSeenRequest {
  std::string Path, Range, IfRange, Agent;
};

// The certificate files of a run: made once per test program.
struct TTestCertificate {
  std::string CertFile, KeyFile;
  bool Made = false;
};
// A certificate for 127.0.0.1 (Second: another one, which the tests do not
// trust); Made is false when the openssl tool is missing.
const TTestCertificate& TestCertificate(bool Second = false);

class TLocalHttpsServer {
 public:
  // Starts serving on a free port with the run's certificate (or the second,
  // untrusted one).
  explicit TLocalHttpsServer(bool Untrusted = false);
  ~TLocalHttpsServer();
  bool Running() const { return Port != 0; }
  // "127.0.0.1:<port>"
  std::string Host() const;
  std::string Url(const std::string& Path) const { return "https://" + Host() + Path; }

  // Serves File at Path.
  void Serve(const std::string& Path, const TServedFile& File);
  // Answers Path with a redirect to Target.
  void Redirect(const std::string& Path, const std::string& Target);
  std::vector<TSeenRequest> Seen();

  int Port = 0;

 private:
  std::unique_ptr<httplib::SSLServer> Server;
  std::thread Worker;
  std::mutex Lock;
  std::vector<TSeenRequest> Requests;
};

// A plain TCP listener on 127.0.0.1 that records the bytes it receives.
class TPlainListener {
 public:
  TPlainListener();
  ~TPlainListener();
  int Port = 0;
  std::string Received();

 private:
  int Socket = -1;
  std::thread Worker;
  std::mutex Lock;
  std::string Bytes;
  std::atomic<bool> Stop{false};
};

// Makes the download service trust the run's certificate for the life of
// the object.
class TTrustTestCertificate {
 public:
  TTrustTestCertificate();
  ~TTrustTestCertificate();
};
