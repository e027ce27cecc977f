#pragma once
// The clipboard tests' fixture: the engine on the headless back end, a
// clipboard manager with a window of its own as the program's one manager,
// documents from RTF text, a home of its own (the Didora Vozo's file and the
// temporary folder), and recorded messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "platform/window/Clipboard.h"
#include "tests/support/RecordingHost.h"

class TClipboardManager;

namespace cliptest {

// A 4 x 3 red and a 2 x 2 green PNG as hex (as RTF holds pictures).
extern const char* const RedPngHex;
extern const char* const GreenPngHex;
std::string hexBytes(const char* Hex);
// Adds a range to Doc's selection.
void addRange(TDoc& Doc, std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset);
// RTF text of a whole document (a body is wrapped).
std::string Rtf(const std::string& Body);

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A shown document (it keeps its undo history) loaded from RTF.
  std::unique_ptr<TDoc> Load(const std::string& Text);
  // Character text of paragraph Par without its mark.
  static std::string Text(const TDoc& Doc, std::int32_t Par);
  // The formats the clipboard lists now, in order.
  static std::vector<UINT> ListedFormats();
  // The bytes of one format on the clipboard.
  static std::string ClipboardBytes(UINT Format);
  // Another program takes the clipboard with these MIME items.
  static void Foreign(const std::vector<std::pair<std::string, std::string>>& Items);
  // Makes a new manager (as a restart does) and makes it the program's one.
  void RestartManager();

  std::unique_ptr<TClipboardManager> Manager;
  HWND Window = nullptr;
  std::string Home;
  testsupport::TRecordingHost Host{mrNo};

 private:
  TMessageBoxHost* previousHost = nullptr;
};

}  // namespace cliptest
