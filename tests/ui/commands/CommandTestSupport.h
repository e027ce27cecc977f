#pragma once
// The fixture of the headless command tests: a history-keeping document
// loaded from RTF text is the active document of the one command manager,
// the editing workers are installed, messages and sounds are recorded, and
// a command's effect is checked on the canonical dump with its undo and redo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/CellNavigation.h"
#include "operations/Editing.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/ListOperations.h"
#include "operations/Paragraphs.h"
#include "operations/PictureFormat.h"
#include "operations/TableCreation.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "operations/TextConversion.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"

namespace cmdtest {

// Wraps a body of RTF in its document group.
inline std::string Rtf(const std::string& Body) { return "{\\rtf1\\ansi " + Body + "}"; }

class TCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFormatRecords(1033);
    InitCharClasses(1033);
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterParagraphWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
    RegisterTableRowsColumnsWorkers();
    RegisterCellNavigationWorkers();
    RegisterListWorkers();
    RegisterTextConversionWorkers();
    RegisterPictureFormatWorkers();
    InstallFieldWorkers();
    previousHost = SetMessageBoxHost(&host);
    savedHooks = CommandHooks();
    savedRunners = CommandRunners();
    CommandHooks().ActiveDoc = [this] { return doc.get(); };
  }
  void TearDown() override {
    CommandHooks() = savedHooks;
    CommandRunners() = savedRunners;
    SetMessageBoxHost(previousHost);
    doc.reset();
  }

  // Loads RTF text (a whole document, or a body for Rtf) as the active
  // document with the caret at its start.
  void Open(const std::string& Text) {
    const std::string text = Text.rfind("{\\rtf", 0) == 0 ? Text : Rtf(Text);
    doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = text.data();
    o.Size = static_cast<std::int32_t>(text.size());
    ASSERT_TRUE(LoadDocument(*doc, o)) << text;
    SetSelection(*doc, 0, 0, 0, 0, 0);
  }
  // Closes the document: commands then have no target.
  void Close() { doc.reset(); }

  void Select(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset) {
    SetSelection(*doc, StartPar, StartOffset, EndPar, EndOffset, 0);
  }
  void Caret(std::int32_t Par, std::int32_t Offset) { Select(Par, Offset, Par, Offset); }

  TCommandManager& Commands() { return CommandManager(); }
  bool Enabled(TCommandId Id) { return Commands().IsEnabled(Id); }
  // The reason of the last disabled answer (level 0).
  std::uint8_t Reason() const { return CommandManager().DisabledReason(0); }
  void Run(TCommandId Id) { Commands().Execute(Id); }

  std::string Dump() const { return DumpDocument(*doc, true); }
  // Character text of paragraph Par without its mark (the story's last
  // paragraph has none).
  std::string Text(std::int32_t Par) const {
    std::string t(doc->GetPar(Par)->CharText().View());
    if (!t.empty() && t.back() == scParagraphMark) t.pop_back();
    return t;
  }

  // Runs command Id and checks that it changed the document, that one undo
  // step gives back the dump of before and redo the dump of after. Answers
  // the dump of after.
  std::string RunUndoable(TCommandId Id) {
    const std::string before = Dump();
    Run(Id);
    const std::string after = Dump();
    EXPECT_NE(after, before) << "command " << Id << " changed nothing";
    if (after == before) return after;
    doc->UndoStep(true);
    EXPECT_EQ(Dump(), before) << "undo of command " << Id;
    doc->RedoStep();
    EXPECT_EQ(Dump(), after) << "redo of command " << Id;
    return after;
  }

  std::unique_ptr<TDoc> doc;
  testsupport::TRecordingHost host;

 private:
  TMessageBoxHost* previousHost = nullptr;
  TCommandHooks savedHooks;
  TCommandRunners savedRunners;
};

}  // namespace cmdtest
