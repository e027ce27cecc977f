#include "tests/ui/shell/ShellFixture.h"

#include <memory>

#include "core/ui/MessageBox.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/shell/Startup.h"

namespace {
class TRecordingHost : public TMessageBoxHost {
 public:
  explicit TRecordingHost(TRecordedMessages& Record) : Record(Record) {}
  TModalResult RunMessageDialog() override {
    Record.Messages.push_back(MessageRequest.Text);
    if (Record.Answers.empty()) return mrNo;
    const bool yes = Record.Answers.front();
    Record.Answers.erase(Record.Answers.begin());
    return yes ? mrYes : mrNo;
  }
  void ShowPlainMessageBox(const std::string& Text) override { Record.Messages.push_back(Text); }
  TRecordedMessages& Record;
};
}  // namespace

void ShellTest::SetUp() {
  SetBackend(std::make_unique<THeadlessBackend>());
  auto host = std::make_shared<TRecordingHost>(Host);
  SetMessageBoxHost(host.get());
  HostGuard = host;
}

void ShellTest::TearDown() {
  Stop();
  SetMessageBoxHost(nullptr);
  HostGuard.reset();
}

bool ShellTest::Start(const std::vector<std::string>& Args) {
  Started = StartProgram(Args);
  return Started;
}

void ShellTest::Pump() { PumpPendingMessages(); }

void ShellTest::Stop() {
  if (!Started) return;
  Started = false;
  ShutdownProgram();
}
