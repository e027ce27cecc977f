// What the user reaches through the hook records, with the program's own
// install sequence (the wiring of app/, then the start-up body) and no
// stand-in of a test: links followed and walked back, favourite fonts kept
// across a restart, the ignored-words item, the style import's question,
// the word-frequency progress and its Escape, the application's message box,
// the tool windows after the last document, a picture opened as a document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramHooks.h"
#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/ModeFlags.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "operations/WritingStatistics.h"
#include "platform/window/Dialogs.h"
#include "platform/window/WinUser.h"
#include "proofing/OverusedReport.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuBinding.h"
#include "ui/dialogs/overused/OverusedWordsForm.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/GoToFrm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ProgramMessageBox.h"
#include "ui/shell/StatusBar.h"

namespace {

namespace fs = std::filesystem;

std::string writeRtf(const fs::path& Path, const std::string& Body) {
  std::ofstream(Path, std::ios::binary) << "{\\rtf1\\ansi " << Body << "\\par}";
  return Path.string();
}

// A link field to Target, shown as Text.
std::string link(const std::string& Target, const std::string& Text) {
  return "{\\field{\\*\\fldinst HYPERLINK " + Target + "}{\\fldrslt " + Text + "}}";
}

class ProgramTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
  }
  TDocDispatcher& Dispatcher() { return *GetDocDispatcher(); }
  TDoc* Open(const std::string& File) {
    if (!Dispatcher().OpenDocument(File, dfDetect, 0)) return nullptr;
    return Dispatcher().FindDocument(File, true);
  }
  // As a click puts it: the caret there, the selection empty.
  void CaretAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
    MoveCaretTo(Doc, Par, Offset, 0, -1);
    SetSelection(Doc, Par, Offset, Par, Offset, 0);
  }
};

TEST_F(ProgramTest, OpenHyperlinkSwitchesToAnOpenDocumentOrOpensOneInTheProgram) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path dir = testsupport::TempDir("program-links");
  const std::string target = writeRtf(dir / "target.rtf", "the target");
  const std::string other = writeRtf(dir / "other.rtf", "another");
  const std::string source =
      writeRtf(dir / "source.rtf", link("\"target.rtf\"", "to target") + " and " + link("\"other.rtf\"", "to other"));
  TDoc* targetDoc = Open(target);
  TDoc* sourceDoc = Open(source);
  ASSERT_TRUE(targetDoc && sourceDoc);
  Dispatcher().ActivateDocument(sourceDoc);
  ASSERT_EQ(GetActiveDoc(), sourceDoc);
  TCommandManager& m = CommandManager();
  // On the first link: Open Hyperlink brings the open document to the front.
  // Into the link of Index (0 the first) of the source.
  auto onLink = [&](std::int32_t Index) {
    sourceDoc->UpdateFieldIndex();
    std::int32_t seen = 0;
    for (std::int32_t i = 0; i < sourceDoc->Fields->Count; ++i) {
      const TField* f = sourceDoc->Fields->Get<TField>(i);
      if (f->FieldType != ftHyperlink || seen++ != Index) continue;
      CaretAt(*sourceDoc, f->Range.StartPos.Par, f->Range.StartPos.Offset + 2);
      return;
    }
    FAIL() << "no link " << Index;
  };
  onLink(0);
  ASSERT_TRUE(m.IsEnabled(4545)) << m.GetDisabledReasonText();
  Host.Shown.clear();
  m.Execute(4545);
  EXPECT_EQ(GetActiveDoc(), targetDoc);
  EXPECT_TRUE(Host.Shown.empty()) << Host.Shown.front();
  EXPECT_EQ(Dispatcher().Count(), 2);
  // A document the program reads opens in it while the load-and-save option says so ...
  Options.LoadSave.Flags |= 0x0100;
  Dispatcher().ActivateDocument(sourceDoc);
  onLink(1);
  m.Execute(4545);
  TDoc* otherDoc = Dispatcher().FindDocument(other, true);
  ASSERT_NE(otherDoc, nullptr);
  EXPECT_EQ(GetActiveDoc(), otherDoc);
  // ... and without it the desktop would open the file: it asks first (No here).
  Dispatcher().CloseDocument(otherDoc, true);
  Options.LoadSave.Flags &= ~0x0100;
  Dispatcher().ActivateDocument(sourceDoc);
  onLink(1);
  Host.Shown.clear();
  m.Execute(4545);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("Would you like to open this file?"), std::string::npos);
  EXPECT_EQ(Dispatcher().FindDocument(other, true), nullptr);
}

TEST_F(ProgramTest, BackAndForwardWalkTheLinksFollowedWithinADocument) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path dir = testsupport::TempDir("program-history");
  const std::string file = writeRtf(dir / "walk.rtf", link("\\\\l \"end\"", "jump") +
                                                          "\\par middle\\par {\\*\\bkmkstart end}there{\\*\\bkmkend end}");
  TDoc* doc = Open(file);
  ASSERT_NE(doc, nullptr);
  TCommandManager& m = CommandManager();
  EXPECT_FALSE(m.IsEnabled(4546));
  EXPECT_EQ(m.GetDisabledReasonText(), "there are no more locations in the Hyperlink History to go to");
  CaretAt(*doc, 0, 2);
  m.Execute(4545);
  EXPECT_EQ(doc->Caret.Par, 2);
  // Back returns to the link, Forward follows it again.
  ASSERT_TRUE(m.IsEnabled(4546)) << m.GetDisabledReasonText();
  m.Execute(4546);
  EXPECT_EQ(doc->Caret.Par, 0);
  EXPECT_FALSE(m.IsEnabled(4546));
  ASSERT_TRUE(m.IsEnabled(4547)) << m.GetDisabledReasonText();
  m.Execute(4547);
  EXPECT_EQ(doc->Caret.Par, 2);
  // Closing the history leaves nothing to walk.
  m.Execute(4548);
  EXPECT_FALSE(m.IsEnabled(4546));
  EXPECT_FALSE(m.IsEnabled(4547));
}

TEST_F(ProgramTest, FavouriteFontsSurviveARestartAndCanBeTheOnlyFontsListed) {
  ASSERT_TRUE(Start({"-n"}));
  TFontManager& fonts = *GetFontManager();
  ASSERT_GT(fonts.Families.Count, 1);
  const std::string favourite = fonts.GetFamily(fonts.Families.Count - 1)->Name;
  fonts.FavoriteFonts.Clear();
  fonts.FavoriteFonts.Add(favourite);
  Options.General.Flags |= 0x10;
  Stop();
  fonts.FavoriteFonts.Clear();
  Options.General.Flags &= ~0x10;
  ASSERT_TRUE(Start({"-n"}));
  ASSERT_EQ(fonts.FavoriteFonts.Count, 1);
  EXPECT_EQ(fonts.FavoriteFonts.Ref(0), favourite);
  // "Use My Favorite Fonts only" came back too: the font lists show the favourite alone.
  ASSERT_TRUE(Options.General.Flags & 0x10);
  TStringList list;
  fonts.FillFontNameList(list);
  ASSERT_EQ(list.Count, 1);
  EXPECT_EQ(list.Ref(0), favourite);
  // Without any favourite installed the lists keep every font.
  fonts.FavoriteFonts.Clear();
  fonts.FavoriteFonts.Add("No Such Font At All");
  fonts.FillFontNameList(list);
  EXPECT_EQ(list.Count, fonts.Families.Count);
}

TEST_F(ProgramTest, ClearIgnoredWordsShowsWhileAWordIsIgnored) {
  TSpellcheckFolder folder;
  TSpellcheckFolder::Lexicon(folder.User, "en.zlx", {"the", "cat"});
  folder.Definition("en.asc", "Language=1033", {"en.zlx"});
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TSpellcheckManager& spelling = GetSpellcheckManager();
  spelling.LoadDefinitions();
  const std::int32_t language = 1033;
  ASSERT_NE(spelling.GetChecker(language, true), nullptr);
  const auto& shown = MenuQueries().IgnoredWords;
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown());
  spelling.WordAtCaret.Lang = language;
  CommandRunners().IgnoreAll(u"qwzrtx");
  EXPECT_TRUE(shown());
  CommandRunners().ClearIgnoredWords();
  EXPECT_FALSE(shown());
}

TEST_F(ProgramTest, ImportingAStyleOfTheSameNameAsksBeforeReplacingIt) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TStyleList source(nullptr), dest(nullptr);
  for (TStyleList* list : {&source, &dest}) {
    auto* normal = new TStyle(list);
    normal->Name = normal->DisplayName = "Normal";
    list->Add(normal);
    auto* quote = new TStyle(list);
    quote->Name = quote->DisplayName = "Quote";
    quote->BasedOn = 0;
    list->Add(quote);
  }
  source.GetStyle(1)->CharFormat.Italic = 1;
  dest.GetStyle(1)->CharFormat.Italic = 0;
  auto importQuote = [&] {
    TImportStylesInfo info;
    info.Mode = 1;
    info.Source = &source;
    info.ToImport.AddInt(1);
    return dest.ImportStyles(info, true);
  };
  Host.Answers = {mrNo};
  Host.Shown.clear();
  importQuote();
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("Replace style \"Quote\""), std::string::npos);
  EXPECT_EQ(dest.GetStyle(1)->CharFormat.Italic, 0);
  Host.Answers = {mrYes};
  importQuote();
  EXPECT_EQ(dest.GetStyle(1)->CharFormat.Italic, 1);
}

TEST_F(ProgramTest, WordFrequenciesShowTheirProgressAndEscapeCancelsThem) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word" + std::to_string(i % 37) + " again and again ";
  TDoc* doc = Open(writeRtf(testsupport::TempDir("program-frequencies") / "words.rtf", words));
  ASSERT_NE(doc, nullptr);
  // The progress goes to the status bar.
  TStatusBar* bar = GetStatusBar();
  ASSERT_NE(bar, nullptr);
  WritingStatisticsServices().BeginProgress("Retrieving word frequencies... Press Esc to cancel.", 10);
  EXPECT_EQ(bar->MessageKind, 1);
  WritingStatisticsServices().Progress(4);
  EXPECT_EQ(bar->Progress.Position, 4);
  WritingStatisticsServices().EndProgress();
  EXPECT_NE(bar->MessageKind, 1);
  // Escape, pressed while the analysis runs, ends it without a list.
  CreateOverusedWordsWindow();
  PostMessageW(GetMainForm()->Handle, WM_HOTKEY, EscapeHotKeyId, 0);
  TOverusedReport report;
  EXPECT_EQ(report.Refresh(*doc, false), TOverusedReport::rfAborted);
  EXPECT_FALSE(doc->WordList);
  EXPECT_EQ(CommandManagerFlags & (cmfLongOperation | cmfCancelRequested), 0u);
  EXPECT_NE(bar->MessageKind, 1);
  // Without Escape it completes.
  EXPECT_EQ(report.Refresh(*doc, false), TOverusedReport::rfBuilt);
}

TEST_F(ProgramTest, TheApplicationsMessageBoxAsksWithItsButtonsAndAMessageMarksTheOperation) {
  ASSERT_TRUE(Start({"-dss"}));
  Host.Answers = {mrNo};
  Host.Shown.clear();
  EXPECT_EQ(App->MessageBox("Go on?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Go on?");
  Host.Answers = {mrYes};
  EXPECT_EQ(App->MessageBox("Go on?", "Question", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(App->MessageBox("Done.", "Note", MB_OK), IDOK);
  // A message shown during an operation of the active document is noted for it.
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  doc->PushFlag(mfInDispatcher);
  doc->SetFlag(mfInDispatcher, true);
  doc->SetFlag(mfMessageShown, false);
  ProgramMessageBoxHost().AfterMessage();
  EXPECT_TRUE(doc->Flag(mfMessageShown));
  doc->PopFlag();
}

TEST_F(ProgramTest, ClosingTheLastDocumentPutsTheToolWindowsAway) {
  ASSERT_TRUE(Start({"-dss"}));
  ASSERT_EQ(Dispatcher().Count(), 1);
  ShowGoToWindow();
  ASSERT_TRUE(GoToForm && GoToForm->Visible);
  Dispatcher().CloseDocument(GetActiveDoc(), true);
  EXPECT_FALSE(GoToForm->Visible);
}

TEST_F(ProgramTest, APictureOpenedAsADocumentStandsCentred) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path picture = testsupport::SourceDir() / "resources/data/PNG/PC.png";
  ASSERT_TRUE(Dispatcher().OpenFile(picture.string()));
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetPar(0)->ParFormat().Alignment, 1);
  EXPECT_FALSE(doc->Modified);
}

}  // namespace
