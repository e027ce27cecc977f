// The download service against a local HTTPS server: whole files, resuming,
// restarting, failures that leave nothing behind, and a worker thread's
// questions and pauses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "core/utils/Utils.h"
#include "files/FileServices.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/downloads/LocalHttpsServer.h"
#include "tests/support/RecordingHost.h"
#include "ui/shell/HttpDownload.h"

namespace {

// Makes a body in which misplaced bytes show. The step of 7 runs through 26 different letters
// before repeating, and i / 251 shifts the sequence by one every 251 bytes. With seed 'a', byte 1
// is 'h', and byte 251 is (1757 + 1) % 26 = 16, 'q', where the plain step would give 'p'. Another
// seed gives a different body of the same shape.
std::string pattern(std::size_t Size, char Seed = 'a') {
  std::string s(Size, '\0');
  for (std::size_t i = 0; i < Size; ++i) s[i] = static_cast<char>(Seed + (i * 7 + i / 251) % 26);
  return s;
}

std::set<std::string> temporaryFiles() {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code overload a folder that does not exist yet gives an empty set instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(GetTempFolder(), ec)) names.insert(e.path().string());
  return names;
}

// Each test gets a fresh server and target folder, while the download state belongs to the whole
// program and is reset in SetUp. Tests on the calling thread use Download; those with a worker
// thread call HttpDownload directly and set the state themselves.
class HttpDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A temporary folder of this program's own: other tests running beside it
    // make and remove files in the shared one.
    static const bool ownTemporaryFolder = [] {
      // The initializer of a local static runs once per process, so the later tests keep this same
      // folder.
      setenv("XDG_CACHE_HOME", testsupport::TempDir("download-cache").c_str(), 1);
      return true;
    }();
    (void)ownTemporaryFolder;
    if (!TestCertificate().Made) GTEST_SKIP() << "the openssl tool is needed to make a certificate";
    ASSERT_TRUE(Server.Running());
    Folder = testsupport::TempDir("download");
    Target = (Folder / "got.bin").string();
    // An earlier test may have left the state at finished or failed, and it would carry over into
    // this one.
    SetDownloadState(dsIdle);
  }
  // Downloads from the fixture's server to Target, silently unless other options are given; tests
  // that expect a message pass 0. The flags start at -1 and must come back as 0 on failure as well
  // as on success.
  bool Download(const std::string& Path, std::uint8_t Options = doSilent,
                std::int64_t Cap = DownloadCapDefault) {
    std::int32_t flags = -1;
    const bool ok = HttpDownload(Server.Host(), Path, Target, flags, Options, nullptr, Cap);
    EXPECT_EQ(flags, 0);
    return ok;
  }
  bool TargetExists() const { return std::filesystem::exists(Target); }

  TTrustTestCertificate Trust;
  TLocalHttpsServer Server;
  std::filesystem::path Folder;
  std::string Target;
  std::set<std::string> TemporaryBefore;
};

TEST_F(HttpDownloadTest, WholeFileWithAndWithoutLength) {
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with Content-Length");
    TServedFile f;
    // Both rounds write to the same Target. The different seed makes the second one fail if the
    // first round's file were still there.
    f.Body = pattern(50000, chunked ? 'A' : 'a');
    f.Chunked = chunked;
    const std::string path = chunked ? "/chunked" : "/plain";
    Server.Serve(path, f);
    // HttpDownload takes the path without its leading slash, in the form SplitDownloadAddress
    // gives it.
    ASSERT_TRUE(Download(path.substr(1)));
    EXPECT_EQ(testsupport::ReadFile(Target), f.Body);
  }
  EXPECT_EQ(Server.Seen().front().Agent, "Quillora Word Processor");
}

TEST_F(HttpDownloadTest, RetryAfterBrokenConnectionResumesWithRange) {
  TServedFile f;
  f.Body = pattern(30000);
  f.ETag = "\"v1\"";
  // The server sends 4096, 4096 and 2048 bytes and then drops the connection. The cut applies to
  // the first answer alone, so the retry can finish.
  f.CutAfter = 10240;
  Server.Serve("/file", f);
  testsupport::TInstalledHost answers({mrRetry});
  // The options are 0 and not doSilent, so that the broken connection leads to a question, which
  // the queued Retry answers.
  ASSERT_TRUE(Download("file", 0));
  EXPECT_EQ(testsupport::ReadFile(Target), f.Body);
  ASSERT_EQ(answers.Shown.size(), 1u);
  EXPECT_NE(answers.Shown[0].find("has been closed"), std::string::npos);
  const auto seen = Server.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Range, "");
  // The resume must start at exactly the number of bytes already received. If-Range carries the
  // ETag of the first answer, so the server continues only if the file is still the same.
  EXPECT_EQ(seen[1].Range, "bytes=10240-");
  EXPECT_EQ(seen[1].IfRange, "\"v1\"");
}

// A resume can be answered with 200 and the whole file for two reasons: the file changed, so
// If-Range no longer matches, or the server ignores ranges. In both cases the 10240 bytes already
// received must be dropped. Appending would give 35240 bytes for the changed file and 40240 for
// the unchanged one.
TEST_F(HttpDownloadTest, WholeAnswerToAResumeRestartsInAnEmptiedFile) {
  struct TCase {
    const char* Name;
    bool IgnoreRanges;
    bool Changes;
  };
  for (const TCase c : {TCase{"changed", false, true}, TCase{"ranges-ignored", true, false}}) {
    SCOPED_TRACE(c.Name);
    // A new server per case starts a new answer count, so the first request is cut again, and
    // gives the path a handler of its own.
    TLocalHttpsServer server;
    TServedFile f;
    f.Body = pattern(30000);
    f.ETag = "\"v1\"";
    f.CutAfter = 10240;
    f.IgnoreRanges = c.IgnoreRanges;
    if (c.Changes) {
      f.LaterBody = pattern(25000, 'B');
      f.LaterETag = "\"v2\"";
    }
    server.Serve("/file", f);
    testsupport::TInstalledHost answers({mrRetry});
    std::int32_t flags = 0;
    ASSERT_TRUE(HttpDownload(server.Host(), "file", Target, flags, 0, nullptr, DownloadCapDefault));
    EXPECT_EQ(testsupport::ReadFile(Target), c.Changes ? f.LaterBody : f.Body);
    const auto seen = server.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Range, "bytes=10240-");
    EXPECT_EQ(seen[1].IfRange, "\"v1\"");
  }
}

// Four ways to fail: fewer bytes than announced, an announced length above the cap, a chunked body
// above the cap, and a path that is not served. The chunked body has no Content-Length, so its
// 5000 bytes can be found too many for the cap of 4096 only by counting them as they arrive.
TEST_F(HttpDownloadTest, FailuresLeaveNoFile) {
  TServedFile shortBody;
  shortBody.Body = pattern(20000);
  shortBody.ShortBy = 100;
  Server.Serve("/short", shortBody);
  TServedFile big;
  big.Body = pattern(5000);
  Server.Serve("/big", big);
  // Serve keeps a copy of the description, so changing big here does not affect the file already
  // served as /big.
  big.Chunked = true;
  Server.Serve("/bigchunked", big);

  struct TCase {
    const char* Path;
    std::int64_t Cap;
  };
  TemporaryBefore = temporaryFiles();
  for (const TCase c : {TCase{"short", DownloadCapDefault}, TCase{"big", 4096}, TCase{"bigchunked", 4096},
                        TCase{"nothing-here", DownloadCapDefault}}) {
    SCOPED_TRACE(c.Path);
    EXPECT_FALSE(Download(c.Path, doSilent, c.Cap));
    EXPECT_FALSE(TargetExists());
  }
  // The private temporary folder keeps no partial file either.
  EXPECT_EQ(temporaryFiles(), TemporaryBefore);
}

TEST_F(HttpDownloadTest, AFailedDownloadKeepsTheOldFile) {
  {
    std::FILE* f = std::fopen(Target.c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
  }
  TServedFile shortBody;
  shortBody.Body = pattern(20000);
  shortBody.ShortBy = 10;
  Server.Serve("/short", shortBody);
  // The server announces 20010 bytes and sends 20000. The old content must survive, so Target may
  // not be emptied or overwritten before the download is complete.
  EXPECT_FALSE(Download("short"));
  EXPECT_EQ(testsupport::ReadFile(Target), "old");
}

TEST_F(HttpDownloadTest, UntrustedCertificateAndRedirectToHttpFailClearly) {
  // This server presents the second certificate, while the fixture's Trust covers the first one
  // alone.
  TLocalHttpsServer untrusted(true);
  ASSERT_TRUE(untrusted.Running());
  TServedFile f;
  f.Body = "content";
  untrusted.Serve("/file", f);
  Server.Serve("/file", f);
  Server.Redirect("/to-http", "http://" + Server.Host() + "/file");
  Server.Redirect("/to-https", Server.Url("/file"));

  {
    testsupport::TInstalledHost answers;
    std::int32_t flags = 0;
    EXPECT_FALSE(HttpDownload(untrusted.Host(), "file", Target, flags, 0, nullptr, DownloadCapDefault));
    // The handshake must fail before a request is sent, so the server's handler sees nothing.
    EXPECT_TRUE(untrusted.Seen().empty());
    ASSERT_EQ(answers.Shown.size(), 1u);
    EXPECT_NE(answers.Shown[0].find("could not be downloaded from " + untrusted.Host()), std::string::npos);
    EXPECT_NE(answers.Shown[0].find("certificate"), std::string::npos) << answers.Shown[0];
  }
  {
    testsupport::TInstalledHost answers;
    EXPECT_FALSE(Download("to-http", 0));
    ASSERT_EQ(answers.Shown.size(), 1u);
    EXPECT_NE(answers.Shown[0].find("could not be downloaded"), std::string::npos);
  }
  // Checked here because the next download, whose redirect stays on https, is allowed to create
  // the file.
  EXPECT_FALSE(TargetExists());
  ASSERT_TRUE(Download("to-https"));
  EXPECT_EQ(testsupport::ReadFile(Target), "content");
}

// Splitting drops the scheme, and HttpDownload speaks TLS to the host and port that remain. The
// listener can therefore receive handshake bytes, but neither the request nor the name of the
// picture may appear in readable form.
TEST_F(HttpDownloadTest, HttpAddressIsFetchedOverTls) {
  TPlainListener plain;
  ASSERT_NE(plain.Port, 0);
  std::string host, path;
  ASSERT_TRUE(SplitDownloadAddress("http://127.0.0.1:" + std::to_string(plain.Port) + "/pic.png", host, path));
  std::int32_t flags = 0;
  EXPECT_FALSE(HttpDownload(host, path, Target, flags, doSilent, nullptr, DownloadCapDefault));
  EXPECT_EQ(plain.Received().find("GET"), std::string::npos);
  EXPECT_EQ(plain.Received().find("pic.png"), std::string::npos);
  EXPECT_FALSE(TargetExists());
}

// The scheme may be in capitals, the port stays with the host, and an address without a path is
// accepted with an empty one. Other schemes, an empty host and a user name before the host are
// refused. Host and path are compared for accepted addresses only.
TEST_F(HttpDownloadTest, AddressesSplit) {
  struct TCase {
    const char* Url;
    bool Ok;
    const char* Host;
    const char* Path;
  };
  for (const TCase c : {TCase{"https://example.org/a/b.png", true, "example.org", "a/b.png"},
                        TCase{"HTTP://example.org:8080/x", true, "example.org:8080", "x"},
                        TCase{"https://example.org", true, "example.org", ""},
                        TCase{"ftp://example.org/x", false, "", ""}, TCase{"https:///x", false, "", ""},
                        TCase{"https://user@evil/x", false, "", ""}, TCase{"file:///etc/passwd", false, "", ""}}) {
    SCOPED_TRACE(c.Url);
    std::string host, path;
    EXPECT_EQ(SplitDownloadAddress(c.Url, host, path), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(host, c.Host);
      EXPECT_EQ(path, c.Path);
    }
  }
}

TEST_F(HttpDownloadTest, PicturesOfDocumentsGoThroughTheHook) {
  TServedFile f;
  f.Body = pattern(3000);
  Server.Serve("/pic.png", f);
  // Fills the DownloadFile hook in FileServices, through which the calls below go.
  InstallDownloadService();
  ASSERT_TRUE(FileServices().DownloadFile);
  EXPECT_TRUE(FileServices().DownloadFile(Server.Url("/pic.png"), Target, 3 | 0x20));
  EXPECT_EQ(testsupport::ReadFile(Target), f.Body);
  // A picture above its cap is not taken.
  f.Body.assign(DownloadCapPicture + 1, 'x');
  Server.Serve("/huge.png", f);
  // The body is one byte above the cap, the smallest size that must be refused. It gets a target
  // of its own because Target still holds the first picture.
  EXPECT_FALSE(FileServices().DownloadFile(Server.Url("/huge.png"), Target + "2", 3));
  EXPECT_FALSE(std::filesystem::exists(Target + "2"));
}

// The watcher's side, as a dialog's timer does it: answer questions until
// the worker is done.
std::uint8_t watch(std::thread& Worker, std::vector<std::uint8_t>* StatesSeen = nullptr) {
  for (;;) {
    // Questions are answered on the watching thread. The state is read after that, so an answer
    // that ends the download is noticed soon after.
    AnswerDownloadQuestion();
    const std::uint8_t s = GetDownloadState();
    if (StatesSeen) StatesSeen->push_back(s);
    if (s == dsFinished || s == dsFailed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A final state can be set shortly before the thread function returns. Joining makes sure the
  // worker has stored its result before the caller reads it.
  Worker.join();
  return GetDownloadState();
}

TEST_F(HttpDownloadTest, WorkerQuestionsAreAnsweredInOrder) {
  TServedFile f;
  f.Body = pattern(30000);
  f.ETag = "\"w\"";
  f.CutAfter = 10240;
  Server.Serve("/file", f);
  // Broken once: Retry.
  testsupport::TInstalledHost answers({mrRetry});
  // The state must be set before the thread starts. In the second half it still reads dsFinished
  // from the first, and watch would stop at once without answering anything.
  SetDownloadState(dsDownloading);
  bool ok = false;
  std::thread worker([&] {
    std::int32_t flags = 0;
    ok = HttpDownload(Server.Host(), "file", Target, flags, 0, nullptr, DownloadCapDefault);
  });
  EXPECT_EQ(watch(worker), dsFinished);
  EXPECT_TRUE(ok);
  EXPECT_EQ(testsupport::ReadFile(Target), f.Body);
  ASSERT_EQ(answers.Shown.size(), 1u);

  // Abort at the broken connection: the cancel note follows, then failure.
  TLocalHttpsServer second;
  second.Serve("/file", f);
  testsupport::TInstalledHost aborting({mrAbort, mrOk});
  SetDownloadState(dsDownloading);
  std::thread worker2([&] {
    std::int32_t flags = 0;
    ok = HttpDownload(second.Host(), "file", Target + "2", flags, 0, nullptr, DownloadCapDefault);
  });
  EXPECT_EQ(watch(worker2), dsFailed);
  EXPECT_FALSE(ok);
  ASSERT_EQ(aborting.Shown.size(), 2u);
  EXPECT_NE(aborting.Shown[0].find("has been closed"), std::string::npos);
  EXPECT_NE(aborting.Shown[1].find("You just canceled updating"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Target + "2"));
}

TEST_F(HttpDownloadTest, PausedWorkerWaitsAndAStopLeavesNoFile) {
  TServedFile f;
  f.Body = pattern(200000);
  Server.Serve("/file", f);
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "resumed");
    // The pause is set before the worker starts, so it takes effect as soon as the first piece has
    // arrived.
    SetDownloadState(dsPaused);
    {
      std::lock_guard<std::mutex> hold(DownloadStatus().Lock);
      // The loop below waits for a count other than zero. A count left by the earlier pass would
      // end that wait before this worker had received anything.
      DownloadStatus().Received = 0;
    }
    bool ok = false;
    std::thread worker([&] {
      std::int32_t flags = 0;
      ok = HttpDownload(Server.Host(), "file", Target, flags, doSilent, nullptr, DownloadCapDefault);
    });
    // The worker takes its first piece and then holds.
    std::int64_t received = 0;
    for (int i = 0; i < 2000 && received == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard<std::mutex> hold(DownloadStatus().Lock);
      received = DownloadStatus().Received;
    }
    ASSERT_GT(received, 0);
    // Gives a worker that ignores the pause time to take further pieces, which would change the
    // count compared next.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
      std::lock_guard<std::mutex> hold(DownloadStatus().Lock);
      EXPECT_EQ(DownloadStatus().Received, received);
      // The count must also be below 200000. A finished transfer would hold still as well and
      // prove nothing about the pause.
      EXPECT_LT(received, static_cast<std::int64_t>(f.Body.size()));
    }
    // Setting dsFinished from outside is how the watcher stops a worker, and dsDownloading lets it
    // go on. After the stop HttpDownload must return false and leave no target.
    SetDownloadState(stop ? dsFinished : dsDownloading);
    worker.join();
    EXPECT_EQ(ok, !stop);
    EXPECT_EQ(TargetExists(), !stop);
    // Clears the way for the next pass, which expects that no file exists after a stop.
    std::filesystem::remove(Target);
  }
}

}  // namespace
