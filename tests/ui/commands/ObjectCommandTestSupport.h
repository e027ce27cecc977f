#pragma once
// The fixture of the object and table command tests: the command-test
// fixture with the object commands plugged in, their shell hooks kept per
// test, a caret that stands where the test puts it, and stand-in workers
// for operation kinds the document operations do not have yet.
#include <map>
#include <string>
#include <vector>

#include "document/layout/Layout.h"
#include "operations/FormattingSteps.h"
#include "operations/SectionOperations.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/ObjectCommands.h"

namespace cmdtest {

class TObjectCommandTest : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    RegisterSectionWorkers();
    RegisterFormattingStepWorkers();
    savedObjectHooks = ObjectCommandHooks();
    PlugObjectCommands(Commands());
  }
  void TearDown() override {
    Commands().Unplug(15000, 17999);
    for (const auto& [kind, worker] : savedWorkers) SetOperationWorker(kind, worker);
    ObjectCommandHooks() = savedObjectHooks;
    TCommandTest::TearDown();
  }

  // The caret at (Par, Offset) with nothing selected.
  void At(std::int32_t Par, std::int32_t Offset) {
    doc->Caret = TTextPos{Par, Offset, 0, 0};
    Select(Par, Offset, Par, Offset);
  }
  // A selection with the caret at its end.
  void Range(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset) {
    doc->Caret = TTextPos{EndPar, EndOffset, 0, 0};
    Select(StartPar, StartOffset, EndPar, EndOffset);
  }
  // Adds a fragment to the selection.
  void AddRange(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset) {
    RememberSelection(*doc);
    SetSelection(*doc, StartPar, StartOffset, EndPar, EndOffset, ssAddFragment);
  }

  // Operation kind Kind runs Worker until the test ends.
  void StandIn(std::uint8_t Kind, TOperationWorker Worker) {
    if (!savedWorkers.count(Kind)) savedWorkers[Kind] = GetOperationWorker(Kind);
    SetOperationWorker(Kind, Worker);
  }
  // Operation kind Kind has no worker until the test ends.
  void Withdraw(std::uint8_t Kind) { StandIn(Kind, nullptr); }

  // The enabled answer and reason of Id: "on", or the reason number.
  std::string Answer(TCommandId Id) { return Enabled(Id) ? "on" : std::to_string(Reason()); }

 private:
  TObjectCommandHooks savedObjectHooks;
  std::map<std::uint8_t, TOperationWorker> savedWorkers;
};

}  // namespace cmdtest
