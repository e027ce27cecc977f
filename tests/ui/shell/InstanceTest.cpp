// One instance at a time: the running program's main window (headless, in
// this process) takes the files that a later start hands over, and says when
// it takes none.
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "platform/nls/CodePages.h"
#include "platform/window/SingleInstance.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Instance.h"
#include "ui/framework/forms/App.h"

namespace {
// The stream is a temporary, so it is flushed and closed at the end of the statement. The file is
// therefore complete before its path is given to another process.
std::string WriteRtf(const std::filesystem::path& Path) {
  std::ofstream(Path, std::ios::binary) << "{\\rtf1\\ansi handed over\\par}";
  return Path.string();
}

// A folder path of Count characters of Cyrillic text below Base (components of 100).
std::filesystem::path DeepCyrillicFolder(std::filesystem::path Base, int Count) {
  // One letter takes two bytes in UTF-8, so a full component has 200 bytes and stays under the
  // usual limit of 255 bytes for one name.
  std::u16string part(100, u'ж');
  // Each round takes off 101: up to 100 letters and the separator before them. For 600, left runs
  // 600, 499, 398, 297, 196, 95, which gives five components of 100 letters and one of 95. With
  // six separators that is 601 characters.
  for (int left = Count; left > 0; left -= 101) {
    Base /= WideToUtf8(part.substr(0, static_cast<std::size_t>(std::min(left, 100))));
  }
  std::filesystem::create_directories(Base);
  return Base;
}
}  // namespace

TEST_F(ShellTest, TheProgramStartedWithFilesHandsThemToTheRunningInstanceAndEndsWithoutAWindow) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  auto dir = testsupport::TempDir("shell-handoff");
  const std::string plain = WriteRtf(dir / "plain.rtf");
  const std::string deep = WriteRtf(DeepCyrillicFolder(dir, 600) / "письмо.rtf");
  ASSERT_GE(Utf8ToWide(deep).size(), 600u);
  // Without a display the program could show no window: it ends with 0 only
  // because the running instance took the files.
  const int pid = Spawn({"-dss", plain, deep}, {"DISPLAY", "WAYLAND_DISPLAY", "QUILLORA_BACKEND"});
  ASSERT_GT(pid, 0);
  // The running instance lives on this thread, so messages must be pumped while the child runs. A
  // plain wait for its exit would leave its request unanswered.
  EXPECT_EQ(PumpUntilExit(pid), 0);
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Get(0)->FileName, plain);
  EXPECT_EQ(d.Get(1)->FileName, deep) << "the non-Latin path arrives intact";
}

TEST_F(ShellTest, TheRunningInstanceTakesNoDocumentAtTheLimit) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  // The request goes out from a second thread because it blocks until this thread answers it. The
  // wait of zero seconds only polls the future, so pumping goes on between the looks, and get() is
  // called once the reply is there.
  auto ask = [&] {
    auto reply = std::async(std::launch::async, [] { return SendToRunningInstance(iqCanTakeDocument, u""); });
    EXPECT_TRUE(PumpUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return reply.get();
  };
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  // The comparison needs a real answer: an empty optional equals neither 1 nor 0.
  EXPECT_EQ(ask(), std::optional<LRESULT>(1)) << "99 open";
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  EXPECT_EQ(ask(), std::optional<LRESULT>(0)) << "100 open";
}

TEST_F(ShellTest, AnInstanceStartedToPrintTakesNoDocument) {
  auto dir = testsupport::TempDir("shell-print-instance");
  ASSERT_TRUE(Start({"-dss", "-p", WriteRtf(dir / "p.rtf")}));
  auto reply = std::async(std::launch::async, [] { return SendToRunningInstance(iqCanTakeDocument, u""); });
  ASSERT_TRUE(PumpUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(reply.get(), std::optional<LRESULT>(0));
}

TEST_F(ShellTest, FilesTheRunningInstanceNoLongerTakesStayWithTheNewStart) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  // With 99 open there is room for one more: 1.rtf becomes the hundredth document, and 2.rtf and
  // 3.rtf are refused.
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  auto dir = testsupport::TempDir("shell-partial-handoff");
  TCommandLine line;
  line.StartupMode = smOpen;
  line.StartupFiles = {WriteRtf(dir / "1.rtf"), WriteRtf(dir / "2.rtf"), WriteRtf(dir / "3.rtf")};
  // The other thread changes line through the reference. This thread must not read line before
  // get() has returned, which is why the remaining files are checked last.
  auto handed = std::async(std::launch::async, [&] { return HandOffToOtherInstance(line); });
  ASSERT_TRUE(PumpUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_FALSE(handed.get());
  EXPECT_EQ(d.Count(), 100);
  EXPECT_EQ(line.StartupFiles, (std::vector<std::string>{(dir / "2.rtf").string(), (dir / "3.rtf").string()}));
}

TEST_F(ShellTest, AProjectFileIsNeverHandedOver) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TCommandLine line;
  line.StartupMode = smOpen;
  // The capital letters show that the extension is matched without regard to case. One project
  // file keeps the whole list back, the plain a.rtf included.
  line.StartupFiles = {"/tmp/a.rtf", "/tmp/b.QDPR"};
  EXPECT_FALSE(HandOffToOtherInstance(line));
  EXPECT_EQ(line.StartupFiles.size(), 2u);
}

TEST_F(ShellTest, ARequestThatArrivesAfterTheLoopEndedDoesNotHoldUpShutdown) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  App->Terminated = true;
  auto reply = std::async(std::launch::async, [] { return SendToRunningInstance(iqCanTakeDocument, u""); });
  // The request waits for this thread, which no longer runs its loop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Stop must not run before the request is waiting, or the test would pass without meeting the
  // case it is for. The deadline turns a request that does not come into a failure instead of a
  // hang.
  while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  ASSERT_TRUE(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE);
  // Stop comes before get(): the sender is still blocked, and waiting for it here first would lock
  // both threads.
  Stop();
  EXPECT_EQ(reply.get(), std::optional<LRESULT>(0)) << "a terminating instance takes nothing";
}
