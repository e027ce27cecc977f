// The local HTTPS server of the download tests (see LocalHttpsServer.h).
#include "tests/ui/downloads/LocalHttpsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/net/HttpsRequest.h"

namespace {

// Runs a program found through PATH and waits for it. The result is its exit code, 127 if it could
// not be started, or -1 if the fork failed or a signal ended the program.
int runProgram(const std::vector<std::string>& Argv) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp needs a null pointer at the end of the list. The other pointers refer to the strings
    // in Argv, which live on in the child's copy of the memory.
    args.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(args[0], args.data());
    // _exit leaves without running the parent's exit handlers or flushing its copied stream
    // buffers a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TTestCertificate makeCertificate(const std::string& Name) {
  TTestCertificate c;
  // The process id in the folder name keeps test programs that run side by side from overwriting
  // each other's keys.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quillora-test-cert-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  c.CertFile = (folder / (Name + ".pem")).string();
  c.KeyFile = (folder / (Name + "-key.pem")).string();
  // The certificate signs itself, so a client can be told to trust it directly. The address stands
  // in subjectAltName because that is where clients look for an IP address, and -nodes leaves the
  // key without a passphrase, since the server is given none. Without openssl the exit code is 127
  // and Made stays false.
  c.Made = runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", c.KeyFile, "-out", c.CertFile, "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) == 0;
  return c;
}

struct TCertificates {
  TTestCertificate First = makeCertificate("trusted");
  TTestCertificate Second = makeCertificate("untrusted");
  ~TCertificates() {
    std::error_code ec;
    // Both certificates lie in the same folder, so removing the parent of the first takes the
    // second along. The error code keeps the destructor from throwing.
    std::filesystem::remove_all(std::filesystem::path(First.CertFile).parent_path(), ec);
  }
};

}  // namespace

const TTestCertificate& TestCertificate(bool Second) {
  // Made at the first call, shared by the whole program and removed at its end, so openssl runs
  // twice per process and not for each test.
  static TCertificates certificates;
  return Second ? certificates.Second : certificates.First;
}

// Binds in the constructor and listens on a thread, so the port is known before the first request.
// Port is set last: every early return leaves it unset and starts no thread.
TLocalHttpsServer::TLocalHttpsServer(bool Untrusted) {
  const TTestCertificate& c = TestCertificate(Untrusted);
  if (!c.Made) return;
  Server = std::make_unique<httplib::SSLServer>(c.CertFile.c_str(), c.KeyFile.c_str());
  if (!Server->is_valid()) return;
  const int port = Server->bind_to_any_port("127.0.0.1");
  if (port <= 0) return;
  Worker = std::thread([this] { Server->listen_after_bind(); });
  // Waits up to about a second for the listening loop, so that requests, and the stop in the
  // destructor, meet a running server.
  for (int i = 0; i < 500 && !Server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Port = port;
}

// stop makes listen_after_bind return, and only then can the join finish. Server is null if the
// certificate could not be made.
TLocalHttpsServer::~TLocalHttpsServer() {
  if (Server) Server->stop();
  if (Worker.joinable()) Worker.join();
}

std::string TLocalHttpsServer::Host() const { return "127.0.0.1:" + std::to_string(Port); }

std::vector<TSeenRequest> TLocalHttpsServer::Seen() {
  // Handlers add requests on the server's threads, so the caller gets a copy taken under the lock.
  std::lock_guard<std::mutex> hold(Lock);
  return Requests;
}

void TLocalHttpsServer::Redirect(const std::string& Path, const std::string& Target) {
  Server->Get(Path, [this, Target](const httplib::Request& Req, httplib::Response& Res) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Requests.push_back({Req.path, Req.get_header_value("Range"), Req.get_header_value("If-Range"),
                          Req.get_header_value("User-Agent")});
    }
    Res.set_redirect(Target);
  });
}

// Registers a handler that plays the faults described in File. File is captured by value, so the
// caller may change or drop its own copy afterwards.
void TLocalHttpsServer::Serve(const std::string& Path, const TServedFile& File) {
  // The count belongs to this registration. It sits behind a shared pointer because the handler is
  // stored as a copyable function, whose copies must count together.
  auto answers = std::make_shared<int>(0);
  Server->Get(Path, [this, File, answers](const httplib::Request& Req, httplib::Response& Res) {
    const std::string range = Req.get_header_value("Range"), ifRange = Req.get_header_value("If-Range");
    {
      std::lock_guard<std::mutex> hold(Lock);
      Requests.push_back({Req.path, range, ifRange, Req.get_header_value("User-Agent")});
    }
    // The ranges are answered here, not by the library.
    const_cast<httplib::Request&>(Req).ranges.clear();
    // The first answer gives Body and may be cut; later ones are sent without a cut and give
    // LaterBody if there is one.
    const bool first = (*answers)++ == 0;
    TServedFile now = File;
    if (!first && !File.LaterBody.empty()) {
      now.Body = File.LaterBody;
      now.ETag = File.LaterETag;
    }
    const std::int64_t size = static_cast<std::int64_t>(now.Body.size());
    std::int64_t start = 0;
    // A part is sent only if the client's If-Range is missing or equals the current ETag.
    // "bytes=10240-" with "v1" gets 206 while the ETag is "v1", but 200 and the whole body once it
    // is "v2".
    const bool partial = !range.empty() && !now.IgnoreRanges && (ifRange.empty() || ifRange == now.ETag) &&
                         range.rfind("bytes=", 0) == 0;
    // Skips the six characters of "bytes="; stoll stops at the dash, so an end position is
    // ignored. For 30000 bytes and a start of 10240 the header reads 10240-29999/30000 and the
    // remaining 19760 bytes follow.
    if (partial) start = std::stoll(range.substr(6));
    if (!now.ETag.empty()) Res.set_header("ETag", now.ETag);
    Res.status = partial ? 206 : 200;
    if (partial)
      Res.set_header("Content-Range",
                     "bytes " + std::to_string(start) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    const std::int64_t cut = first ? File.CutAfter : -1;
    const std::string body = now.Body.substr(static_cast<std::size_t>(start));
    if (now.Chunked) {
      Res.set_chunked_content_provider("application/octet-stream",
                                       [body, cut](std::size_t Offset, httplib::DataSink& Sink) {
                                         // Returning false makes httplib drop the connection
                                         // without the closing chunk, which the client sees as a
                                         // broken transfer.
                                         if (cut >= 0 && static_cast<std::int64_t>(Offset) >= cut) return false;
                                         if (Offset >= body.size()) {
                                           Sink.done();
                                           return true;
                                         }
                                         std::size_t n = std::min<std::size_t>(4096, body.size() - Offset);
                                         // Shortens the last piece so the cut falls on the exact
                                         // byte. The offsets count from the start of the part
                                         // sent, not of the file.
                                         if (cut >= 0) n = std::min<std::size_t>(n, cut - Offset);
                                         Sink.write(body.data() + Offset, n);
                                         return true;
                                       });
      return;
    }
    const std::int64_t sent = static_cast<std::int64_t>(body.size());
    const int delay = now.PieceDelayMs;
    Res.set_content_provider(
        static_cast<std::size_t>(sent + now.ShortBy), "application/octet-stream",
        [body, cut, delay](std::size_t Offset, std::size_t Length, httplib::DataSink& Sink) {
          if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
          if (cut >= 0 && static_cast<std::int64_t>(Offset) >= cut) return false;
          if (Offset >= body.size()) return false;  // announced more than there is
          // Small pieces keep the transfer in steps, so a delay or a pause can fall between them.
          // Length is what the library still expects, which may be more than the body holds when
          // ShortBy is set.
          std::size_t n = std::min<std::size_t>({4096, Length, body.size() - Offset});
          if (cut >= 0) n = std::min<std::size_t>(n, cut - Offset);
          Sink.write(body.data() + Offset, n);
          return true;
        });
  });
}

// Port 0 lets the system choose a free port, which getsockname then reads back. If binding or
// listening fails, the thread is not started.
TPlainListener::TPlainListener() {
  Socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(Socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(Socket, 4) != 0) return;
  socklen_t len = sizeof a;
  ::getsockname(Socket, reinterpret_cast<sockaddr*>(&a), &len);
  Port = ntohs(a.sin_port);
  Worker = std::thread([this] {
    while (!Stop) {
      // Set anew in each round, like the set below, because select may change both. The limit of
      // 50 ms lets the loop notice Stop even if nobody connects.
      timeval tv{0, 50000};
      fd_set set;
      FD_ZERO(&set);
      FD_SET(Socket, &set);
      if (::select(Socket + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      const int c = ::accept(Socket, nullptr, nullptr);
      if (c < 0) continue;
      // A client that connects and sends nothing holds the loop, and so the destructor, for half a
      // second at most.
      timeval rt{0, 500000};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt);
      char buffer[4096];
      // One read of up to 4096 bytes is kept per connection, enough to show how the client begins
      // to speak.
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n > 0) {
        std::lock_guard<std::mutex> hold(Lock);
        Bytes.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(c);  // a plain listener speaks no TLS: the client gives up
    }
  });
}

// The thread uses Socket until it ends, so it is joined before the socket is closed.
TPlainListener::~TPlainListener() {
  Stop = true;
  if (Worker.joinable()) Worker.join();
  if (Socket >= 0) ::close(Socket);
}

std::string TPlainListener::Received() {
  std::lock_guard<std::mutex> hold(Lock);
  return Bytes;
}

// The trust setting belongs to the whole program and lasts as long as this object, so the object
// has to outlive the downloads that rely on it.
TTrustTestCertificate::TTrustTestCertificate() { SetHttpsTrustForTesting(TestCertificate().CertFile); }
TTrustTestCertificate::~TTrustTestCertificate() { SetHttpsTrustForTesting(std::string()); }
