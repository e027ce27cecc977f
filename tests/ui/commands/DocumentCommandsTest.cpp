// The document commands beside open and save: page orientation, print
// preview, the list clean-ups, writing data, and the commands on the
// documents selected on the document bar (select, combine, word count).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "core/settings/OptionsHolder.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "operations/PageSettings.h"
#include "operations/Paste.h"
#include "operations/SectionOperations.h"
#include "operations/WritingStatistics.h"
#include "ui/commands/DocumentSetCommands.h"
#include "ui/commands/FileCommands.h"

namespace {

// Stands for the stored writing data, reached by the commands through a pointer; TearDown empties
// it so that entries do not pass from one test to the next.
std::vector<TWritingDataEntry> writingList;

// Adds a set of open documents to the base fixture: the target in doc, further ones in others, and
// the selection of the document bar. The hooks installed in SetUp read these members at each call,
// so a test changes what the commands see just by changing the members.
class DocumentCommands : public cmdtest::TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    RegisterPageSettingsWorker();
    RegisterSectionWorkers();
    // These two tables are not among those the base fixture saves, so they start from empty here
    // and are emptied again in TearDown.
    FileCommandHooks() = TFileCommandHooks{};
    DocumentSetHooks() = TDocumentSetHooks{};
    // Lists the other documents first and the target last; after Close there is no target and it
    // is left out.
    FileCommandHooks().OpenDocuments = [this] {
      std::vector<TDoc*> docs;
      for (auto& d : others) docs.push_back(d.get());
      if (doc) docs.push_back(doc.get());
      return docs;
    };
    // Hands out the address of the member, so select and deselect commands change the very list
    // the test inspects.
    DocumentSetHooks().SelectedDocuments = [this] { return &selection; };
    FileCommandHooks().PlaySoundEvent = [this](std::int32_t Event) { host.Sounds.push_back(Event); };
    WritingStatisticsServices().WritingData = [] { return &writingList; };
    PlugFileCommands(Commands());
    PlugDocumentSetCommands(Commands());
  }
  // Undoes SetUp in reverse: the hooks that capture this fixture go first, and the base class then
  // restores its own tables and frees the target.
  void TearDown() override {
    FileCommandHooks() = TFileCommandHooks{};
    DocumentSetHooks() = TDocumentSetHooks{};
    WritingStatisticsServices().WritingData = nullptr;
    writingList.clear();
    TCommandTest::TearDown();
  }
  // Loads a further document without touching the target and gives its ownership to the caller.
  // The file name is only assigned after loading from memory, so no such file has to exist. A
  // failed load is reported with EXPECT, since ASSERT cannot be used in a function that returns a
  // value.
  std::unique_ptr<TDoc> Load(const std::string& Body, const std::string& FileName = {}) {
    auto d = std::make_unique<TDoc>(false);
    const std::string text = cmdtest::Rtf(Body);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    // Points into the local string, which therefore has to stay alive until LoadDocument returns.
    o.Data = text.data();
    o.Size = static_cast<std::int32_t>(text.size());
    EXPECT_TRUE(LoadDocument(*d, o));
    d->FileName = FileName;
    return d;
  }
  std::vector<std::unique_ptr<TDoc>> others;
  // Does not own its documents; they belong to others or doc.
  std::vector<TDoc*> selection;
};

// Returns a reference into the live section, so a caller that wants the earlier values must copy
// them before running a command.
const TPageParams& pageOf(TDoc& d, std::int32_t Section) { return d.Sections->Get<TSection>(Section)->PageParams; }

TEST_F(DocumentCommands, ChangeOrientationTurnsTheSectionsTheApplyToChoicesName) {
  // Two sections: the caret's section alone turns; a selection over both turns both.
  const std::string body = "\\paperw12240\\paperh15840 \\pard one\\sect\\sectd \\pard two\\par";
  struct TCase {
    bool Select;
    bool FirstTurns, SecondTurns;
  } cases[] = {{false, true, false}, {true, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Select);
    Open(body);
    if (c.Select) Select(0, 1, 1, 1);
    // Copies, not references: the command changes the live parameters, and these are what the
    // turned page is compared with.
    const TPageParams first = pageOf(*doc, 0), second = pageOf(*doc, 1);
    ASSERT_EQ(first.Landscape, 0);
    ASSERT_TRUE(Enabled(CmdChangeOrientation));
    Run(CmdChangeOrientation);
    EXPECT_EQ(pageOf(*doc, 0).Landscape, c.FirstTurns ? 1 : 0);
    EXPECT_EQ(pageOf(*doc, 1).Landscape, c.SecondTurns ? 1 : 0);
    if (c.FirstTurns) {
      // Turning swaps the two sides: a page of 12240 by 15840 becomes 15840 by 12240.
      EXPECT_EQ(pageOf(*doc, 0).PageWidth, first.PageHeight);
      EXPECT_EQ(pageOf(*doc, 0).PageHeight, first.PageWidth);
    }
    // In the first case the caret is in section 0 only, so section 1 has to keep its width.
    EXPECT_EQ(pageOf(*doc, 1).PageWidth, c.SecondTurns ? second.PageHeight : second.PageWidth);
    // One undo step turns them back.
    doc->UndoStep(true);
    EXPECT_EQ(pageOf(*doc, 0).Landscape, 0);
    EXPECT_EQ(pageOf(*doc, 0).PageWidth, first.PageWidth);
    EXPECT_EQ(pageOf(*doc, 1).PageWidth, second.PageWidth);
  }
  Close();
  EXPECT_FALSE(Enabled(CmdChangeOrientation));
}

TEST_F(DocumentCommands, PrintPreviewTogglesAndIsCheckedWhileShown) {
  Open("\\pard text\\par");
  EXPECT_FALSE(doc->PrintPreview);
  Run(CmdPrintPreview);
  EXPECT_TRUE(doc->PrintPreview);
  EXPECT_EQ(Commands().GetCheckState(CmdPrintPreview), csChecked);
  Run(CmdClosePrintPreview);
  EXPECT_FALSE(doc->PrintPreview);
  // Showing and closing the preview each play sound 2100 once.
  EXPECT_EQ(host.Sounds, (std::vector<int>{2100, 2100}));
}

TEST_F(DocumentCommands, OtherPartsDialogsWaitForTheirRunners) {
  // Without their dialogs the commands say they are not available yet.
  Open("\\paperw12240\\paperh15840 \\pard text\\par");
  // None of these commands has its runner yet, and the reason given must be the missing runner,
  // although a document is open.
  for (TCommandId id : {CmdBackupOptions, CmdDocumentProperties, CmdPageSettings, CmdPrintDocument, CmdBatchConversion}) {
    EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Reason(), NotAvailableReason) << id;
  }
  // With them each runs its dialog on the target.
  int backupDialogs = 0;
  std::vector<TDoc*> printed;
  CommandRunners().ShowBackupFilesDialog = [&] { ++backupDialogs; };
  CommandRunners().ShowDocPropertiesDialog = [](TDoc&, TDocProps& Props) {
    Props.Title = u"Renamed";
    return true;
  };
  // Swaps the sides, marks the page as landscape and applies the result to the whole document, so
  // no range is needed.
  CommandRunners().ShowPageSettingsDialog = [](TDoc&, TPageParams& Params, std::uint8_t& ApplyTo, TFragment&,
                                               bool& HasRange, std::uint8_t&) {
    std::swap(Params.PageWidth, Params.PageHeight);
    Params.Landscape = 1;
    ApplyTo = atWholeDocument;
    HasRange = false;
    return true;
  };
  CommandRunners().PrintDocument = [&](TDoc& Doc) { printed.push_back(&Doc); };
  CommandRunners().RunBatchConversion = [] {};
  for (TCommandId id : {CmdBackupOptions, CmdDocumentProperties, CmdPageSettings, CmdPrintDocument, CmdBatchConversion})
    EXPECT_TRUE(Enabled(id)) << id;
  Run(CmdBackupOptions);
  EXPECT_EQ(backupDialogs, 1);
  Run(CmdDocumentProperties);
  EXPECT_EQ(doc->Props.Title, u"Renamed");
  Run(CmdPageSettings);
  EXPECT_EQ(pageOf(*doc, 0).Landscape, 1);
  // 15840 was the page height before the dialog swapped the sides.
  EXPECT_EQ(pageOf(*doc, 0).PageWidth, 15840);
  Run(CmdPrintDocument);
  EXPECT_EQ(printed, std::vector<TDoc*>{doc.get()});
  // The recording host is new for each test, so this also shows that the backup, properties and
  // page settings commands played no sound.
  EXPECT_EQ(host.Sounds, std::vector<int>{2080});
  // The page settings and the properties undo one step each.
  doc->UndoStep(true);
  // Undo runs backwards: the page settings were changed last and go back first, then the title.
  EXPECT_EQ(pageOf(*doc, 0).Landscape, 0);
  doc->UndoStep(true);
  EXPECT_TRUE(doc->Props.Title.empty());
  // A cancelled dialog changes nothing.
  CommandRunners().ShowDocPropertiesDialog = [](TDoc&, TDocProps& Props) {
    // The title is changed before the dialog answers false, so the edit must not reach the
    // document.
    Props.Title = u"Not this";
    return false;
  };
  Run(CmdDocumentProperties);
  EXPECT_TRUE(doc->Props.Title.empty());
  // Without a document only the backup options stay.
  Close();
  EXPECT_TRUE(Enabled(CmdBackupOptions));
  for (TCommandId id : {CmdDocumentProperties, CmdPageSettings, CmdPrintDocument}) {
    EXPECT_FALSE(Enabled(id)) << id;
    // The runners are still installed here, so the reason is now the absent document and no longer
    // a missing runner.
    EXPECT_EQ(Reason(), ReasonNoDocument) << id;
  }
}

TEST_F(DocumentCommands, EachCleanUpCommandCleansItsList) {
  std::vector<std::pair<std::int32_t, bool>> cleaned;
  // The flag tells the two kinds of clean-up apart: false removes obsolete entries, true removes
  // all.
  FileCommandHooks().CleanFileList = [&](std::int32_t List, bool All) { cleaned.emplace_back(List, All); };
  int cleared = 0;
  FileCommandHooks().ClearClipboardHistory = [&] { ++cleared; };
  Open("\\pard text\\par");
  for (TCommandId id : {CmdRecentRemoveObsolete, CmdRecentRemoveAll, CmdInsertedDocsRemoveObsolete,
                        CmdInsertedDocsRemoveAll, CmdInsertedPicsRemoveObsolete, CmdInsertedPicsRemoveAll,
                        CmdOpenFoldersRemoveObsolete, CmdOpenFoldersRemoveAll, CmdClearClipboardHistory})
    Run(id);
  const std::vector<std::pair<std::int32_t, bool>> expected = {
      {FileListRecentDocs, false},       {FileListRecentDocs, true},       {FileListInsertedDocs, false},
      {FileListInsertedDocs, true},      {FileListInsertedPictures, false}, {FileListInsertedPictures, true},
      {FileListOpenFolders, false},      {FileListOpenFolders, true}};
  // Nine commands give eight entries here, in the order they ran, because clearing the clipboard
  // history goes through its own hook.
  EXPECT_EQ(cleaned, expected);
  EXPECT_EQ(cleared, 1);
  // The picture list and the clipboard list need a document; the others do not.
  Close();
  EXPECT_FALSE(Enabled(CmdInsertedPicsRemoveAll));
  EXPECT_FALSE(Enabled(CmdClearClipboardHistory));
  EXPECT_TRUE(Enabled(CmdRecentRemoveAll));
}

TEST_F(DocumentCommands, WritingDataResetsForTheTargetOrForAll) {
  Open("\\pard text\\par");
  doc->FileName = "/tmp/a.rtf";
  others.push_back(Load("\\pard other\\par", "/tmp/b.rtf"));
  // An entry is tied to its document by the file name, so the names must equal those given to the
  // two documents above.
  writingList = {{"/tmp/a.rtf", 60, 10, 1}, {"/tmp/b.rtf", 30, 5, 1}};
  // The list already holds an entry for this file, yet the command stays disabled: what counts is
  // the writing time or keystrokes of the document itself.
  EXPECT_FALSE(Enabled(CmdResetWritingData)) << "no writing time yet";
  doc->EditingTime = 5000;
  doc->Keystrokes = 12;
  ASSERT_TRUE(Enabled(CmdResetWritingData));
  Run(CmdResetWritingData);
  EXPECT_EQ(doc->EditingTime, 0);
  EXPECT_EQ(doc->Keystrokes, 0);
  // Resetting the target clears its counters and removes its own entry, while the entry of the
  // other file stays.
  ASSERT_EQ(writingList.size(), 1u);
  EXPECT_EQ(writingList[0].FileName, "/tmp/b.rtf");

  ASSERT_TRUE(Enabled(CmdResetAllWritingData)) << "the list still holds an entry";
  // Gives time to a document that is not the target, to show that resetting all reaches every open
  // document.
  others[0]->EditingTime = 2000;
  Run(CmdResetAllWritingData);
  EXPECT_TRUE(writingList.empty());
  EXPECT_EQ(others[0]->EditingTime, 0);
  EXPECT_FALSE(Enabled(CmdResetAllWritingData));
}

TEST_F(DocumentCommands, SelectionCommandsNeedMoreThanOneDocument) {
  Open("\\pard text\\par");
  EXPECT_FALSE(Enabled(CmdSelectAllDocuments)) << "one open document";
  others.push_back(Load("\\pard other\\par"));
  ASSERT_TRUE(Enabled(CmdSelectAllDocuments));
  Run(CmdSelectAllDocuments);
  // Two, because the open documents are the one in others and the target.
  EXPECT_EQ(selection.size(), 2u);
  for (TCommandId id : {CmdDeselectAllDocuments, CmdCombineDocuments, CmdSelectedDocsStatistics,
                        CmdSaveSelectedAsProject, CmdCloseSelectedDocuments, CmdZipSelectedDocuments,
                        CmdMailSelectedDocuments, CmdMailSelectedZipped})
    EXPECT_TRUE(Enabled(id)) << id;
  Run(CmdDeselectAllDocuments);
  EXPECT_TRUE(selection.empty());
  // Both documents are still open, so it is the empty selection that disables the command.
  EXPECT_FALSE(Enabled(CmdCombineDocuments));
}

TEST_F(DocumentCommands, SelectedDocumentsAreZippedMailedAndClosedTogether) {
  Open("\\pard text\\par");
  doc->FileName = "/docs/target.rtf";
  others.push_back(Load("\\pard one\\par", "/docs/one.rtf"));
  others.push_back(Load("\\pard two\\par", "/docs/two.rtf"));
  // The target is left out on purpose, so that a command working on the target instead of the
  // selection would be noticed.
  selection = {others[0].get(), others[1].get()};
  std::vector<std::pair<std::vector<TDoc*>, std::string>> zipped, mailedZipped;
  std::vector<std::vector<TDoc*>> mailed;
  FileCommandHooks().ZipDocuments = [&](const std::vector<TDoc*>& Docs, const std::string& Name) {
    zipped.emplace_back(Docs, Name);
  };
  FileCommandHooks().MailZippedDocuments = [&](const std::vector<TDoc*>& Docs, const std::string& Name) {
    mailedZipped.emplace_back(Docs, Name);
  };
  FileCommandHooks().SendDocumentsByMail = [&](const std::vector<TDoc*>& Docs) { mailed.push_back(Docs); };
  Run(CmdZipSelectedDocuments);
  Run(CmdMailSelectedDocuments);
  Run(CmdMailSelectedZipped);
  ASSERT_EQ(zipped.size(), 1u);
  EXPECT_EQ(zipped[0].first, selection);
  // The proposed name starts with the number of selected documents, here 2; the mail command below
  // builds its own, shorter name from the same count.
  EXPECT_EQ(zipped[0].second, "2_Documents.zip");
  ASSERT_EQ(mailed.size(), 1u);
  EXPECT_EQ(mailed[0], selection);
  ASSERT_EQ(mailedZipped.size(), 1u);
  EXPECT_EQ(mailedZipped[0].second, "2_docs.zip");
  EXPECT_EQ(host.Sounds, (std::vector<int>{2120, 2120}));

  // Closing asks each selected document first; one refusal keeps them all.
  std::vector<TDoc*> asked, closed;
  bool agree = false;
  // The answer is captured by reference, so the same hook refuses in the first run and agrees in
  // the second.
  FileCommandHooks().QueryClose = [&](TDoc* Doc) {
    asked.push_back(Doc);
    return agree;
  };
  FileCommandHooks().CloseDocument = [&](TDoc* Doc, bool) { closed.push_back(Doc); };
  Run(CmdCloseSelectedDocuments);
  EXPECT_TRUE(closed.empty());
  agree = true;
  // Forgets the questions of the refused run, so the comparison below sees only those of the
  // second, in selection order.
  asked.clear();
  Run(CmdCloseSelectedDocuments);
  EXPECT_EQ(asked, selection);
  EXPECT_EQ(closed.size(), 2u);
  EXPECT_EQ(std::count(closed.begin(), closed.end(), doc.get()), 0) << "the target is not selected";
}

TEST_F(DocumentCommands, TheWordCountOfSelectedDocumentsSumsThemAndNamesTheirFormats) {
  others.push_back(Load("\\pard one two\\par three\\par"));
  others.push_back(Load("\\pard four\\par"));
  // Both were loaded as RTF; overwriting the format gives the summary two different ones to name.
  others[1]->Format = dfText;
  const std::string text = SelectedDocsStatisticsText({others[0].get(), others[1].get()});
  // Three words in the first document and one in the second make 4, and two paragraphs plus one
  // make 3. The closing "\r" keeps a longer number such as 41 from matching.
  EXPECT_NE(text.find("Words: 4\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Paragraphs: 3\r"), std::string::npos) << text;
  EXPECT_NE(text.find("File size: 0 bytes"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("Format: ") + DocFormatName(dfRtf) + " (1), " + DocFormatName(dfText) + " (1)"),
            std::string::npos)
      << text;
  // One format is named alone.
  const std::string one = SelectedDocsStatisticsText({others[0].get()});
  EXPECT_NE(one.find(std::string("Format: ") + DocFormatName(dfRtf)), std::string::npos) << one;
  // The count in brackets appears only when there is more than one format to tell apart.
  EXPECT_EQ(one.find(" (1)"), std::string::npos) << one;
}

TEST_F(DocumentCommands, CombiningPastesTheTextsInOrderAndLinksBetweenThemPointInside) {
  // The link names its target by file name and bookmark. Both documents get names in the same
  // folder, so "second.rtf" can be matched to the other selected document.
  others.push_back(Load("\\pard First {\\field{\\*\\fldinst HYPERLINK \"second.rtf\" \\\\l \"part\"}{\\fldrslt go}}\\par",
                        "/tmp/qtest/first.rtf"));
  others.push_back(Load("\\pard Second{\\*\\bkmkstart part}x{\\*\\bkmkend part}\\par", "/tmp/qtest/second.rtf"));
  selection = {others[0].get(), others[1].get()};
  // The new document replaces the target, so the ActiveDoc hook answers with it from then on and
  // the test can inspect the result in doc.
  FileCommandHooks().NewDocument = [this](std::int32_t) {
    doc = std::make_unique<TDoc>(false);
    return true;
  };
  DocumentSetHooks().FindDocument = [this](const std::string& Name) -> TDoc* {
    for (auto& d : others)
      if (d->FileName == Name) return d.get();
    return nullptr;
  };
  Run(CmdCombineDocuments);
  ASSERT_TRUE(doc);
  std::string all;
  // The last paragraph index is inclusive, hence <=.
  for (std::int32_t p = 0; p <= doc->GetStoryLastPar(StoryMain); ++p) all += Text(p) + "|";
  EXPECT_LT(all.find("First"), all.find("Second")) << all;
  // Refreshes the field index before the loop reads the fields from it.
  doc->UpdateFieldIndex();
  bool sawLink = false;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
    const TField* f = doc->Fields->Get<TField>(i);
    // Only the code part of a hyperlink field carries the instruction that is parsed below.
    if (f->Kind != FieldKindCode || f->FieldType != ftHyperlink) continue;
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
    EXPECT_TRUE(target.empty()) << "the link names no file";
    EXPECT_EQ(bookmark, u"part");
    sawLink = true;
  }
  // Without this the test would pass even if the combined document had lost its link.
  EXPECT_TRUE(sawLink);
  // The pasting must leave no undo steps behind in the new document.
  EXPECT_FALSE(doc->CanUndo());
}

}  // namespace
