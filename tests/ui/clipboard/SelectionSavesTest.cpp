// Save Selection As and Add To Clip Library of a selection of several ranges,
// through the working copy the program's clipboard hooks make: the file holds
// the ranges only, one paragraph apart, as a copy to the clipboard does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/Par.h"
#include "files/ClipSaves.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SelectionSaves.h"
#include "tests/ui/clipboard/ClipboardTestSupport.h"

using namespace cliptest;
namespace fs = std::filesystem;

namespace {

// The save dialog's answer: this name in this format.
std::string answerName;
std::int32_t answerFormat = dfRtf;

bool answerSaveDialog(TDoc&, TSaveDialogRequest& Request) {
  Request.FileName = answerName;
  Request.Format = answerFormat;
  return true;
}

// The paragraphs of a saved file, without their marks.
std::vector<std::string> savedText(const std::string& File) {
  TDoc doc(true);
  doc.EnsureFinalMark = 1;
  TDocOpeningOptions o;
  o.FileName = File;
  if (!LoadDocument(doc, o)) return {"(not read)"};
  std::vector<std::string> pars;
  for (std::int32_t p = 0; p <= doc.GetStoryLastPar(StoryMain); ++p) {
    std::string t(doc.GetPar(p)->CharText().View());
    if (!t.empty() && t.back() == 2) t.pop_back();
    pars.push_back(t);
  }
  return pars;
}

}  // namespace

TEST_F(ClipboardTest, SeveralRangesAreSavedAsThoseRangesOnly) {
  const std::string library = Home + "/Clip Library";
  std::error_code ec;
  fs::create_directories(library, ec);
  static std::string libraryPath;
  libraryPath = library;
  FileServices().RunSaveDialog = answerSaveDialog;
  FileServices().ClipLibraryFolder = [] { return libraryPath; };
  Options.LoadSave.Flags = 0;  // no backups, no properties asked
  struct TCase {
    const char* Name;
    std::int32_t Format;
    bool Clip;
  };
  const TCase cases[] = {
      {"selection as RTF", dfRtf, false},
      {"selection as text", dfText, false},
      {"selection as DOCX", dfDocx, false},
      {"clip as RTF", dfRtf, true},
  };
  for (const TCase& c : cases) {
    auto doc = Load("\\pard Alpha one.\\par\\pard Beta two.\\par\\pard Gamma three.\\par");
    // "Alpha" and "Gamma": two ranges with a paragraph between them.
    SetSelection(*doc, 0, 0, 0, 5, 0);
    addRange(*doc, 2, 0, 2, 5);
    answerName = (c.Clip ? library : Home) + "/" + c.Name + "." + DocFormatExtensions[c.Format];
    answerFormat = c.Format;
    if (c.Clip)
      AddToClipLibrary(*doc);
    else
      SaveSelectionAs(*doc);
    ASSERT_TRUE(fs::exists(answerName)) << c.Name;
    EXPECT_EQ(savedText(answerName), (std::vector<std::string>{"Alpha", "Gamma"})) << c.Name;
    // The document itself is as it was.
    EXPECT_EQ(Text(*doc, 1), "Beta two.") << c.Name;
    EXPECT_EQ(doc->SelectionDoc, 0) << c.Name;
  }
  FileServices().RunSaveDialog = nullptr;
  FileServices().ClipLibraryFolder = nullptr;
}
