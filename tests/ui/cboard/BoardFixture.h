#pragma once
// The base of the Control Board tests: the program started headless (by the
// test's own SetUp), documents opened from RTF text as files of the test's
// own folder, and the message loop run until the board shows what changed.
#include <cstdint>
#include <fstream>
#include <string>

#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

class TBoardTest : public ShellTest {
 protected:
  // Handles the messages waiting, updates the interface, and handles what
  // the update queued.
  void Run() { testsupport::HandleMessagesAndUpdate(); }
  // Opens Rtf as the next document file of Folder (a folder of the run's
  // own, emptied first) and makes it active; Page >= 0 then brings up that
  // page of the board.
  TDoc* OpenIn(const std::string& Folder, const std::string& Rtf, std::int32_t Page = -1) {
    const auto file = testsupport::TempDir(Folder) / ("doc" + std::to_string(++opened) + ".rtf");
    std::ofstream(file, std::ios::binary) << Rtf << "\n";
    EXPECT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
    Run();
    if (Page >= 0) {
      GetControlBoard()->ShowPage(Page);
      Run();
    }
    return GetActiveDoc();
  }
  std::int32_t opened = 0;
};
