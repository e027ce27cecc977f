#pragma once
// The fixture of the edit-command tests: the command-test fixture with the
// caret placed along with the selection (SetSelection leaves TDoc::Caret
// where it was), and the option flags these commands read restored after
// each test.
#include "core/settings/Options.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/EditCommands.h"

namespace cmdtest {

class TEditCommandTest : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    savedAutoCorrect = Options.Autocorrect.Flags;
    savedEdit = Options.Edit.Flags;
    savedEditHooks = EditCommandHooks();
  }
  void TearDown() override {
    Options.Autocorrect.Flags = savedAutoCorrect;
    Options.Edit.Flags = savedEdit;
    EditCommandHooks() = savedEditHooks;
    TCommandTest::TearDown();
  }

  // The caret at Par, Offset with nothing selected.
  void PutCaret(std::int32_t Par, std::int32_t Offset) {
    Select(Par, Offset, Par, Offset);
    doc->Caret = TTextPos{Par, Offset, 0, 0};
  }
  // A selection with the caret at its end (an empty one: the caret there).
  void SelectRange(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset) {
    Select(StartPar, StartOffset, EndPar, EndOffset);
    doc->Caret = doc->Selection->IsEmpty() ? TTextPos{EndPar, EndOffset, 0, 0} : doc->Selection->GetItem(0)->EndPos;
  }
  std::int32_t Pars() const { return doc->GetParCount(); }

 private:
  std::uint16_t savedAutoCorrect = 0;
  std::int32_t savedEdit = 0;
  TEditCommandHooks savedEditHooks;
};

}  // namespace cmdtest
