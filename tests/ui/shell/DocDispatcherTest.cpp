// The document dispatcher: the document limit, a file that is already open,
// the empty start-up document giving way, and how open files are recognised.
#include <filesystem>
#include <fstream>

#include "core/containers/Memory.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "core/containers/StringList.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/nls/CodePages.h"
#include "platform/window/DragDrop.h"
#include "platform/window/WindowExtras.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/Ruler.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {
// Text goes into the RTF unescaped, so a brace or backslash in it would be read as markup. The
// temporary stream closes at the end of its statement, so the file is complete on disk before the
// path is returned.
std::string WriteRtf(const std::filesystem::path& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << "{\\rtf1\\ansi " << Text << "\\par}";
  return Path.string();
}

// Goes through the document's own input operation instead of changing paragraphs directly, so the
// typing sets Modified and can be undone, which the reopening, saving and dropping tests rely on.
// The operation receives pointers to the two locals.
void Type(TDoc& Doc, const char* Text) {
  TMemory text;
  text.AppendString(Text);
  std::uint16_t flags = 0;
  Doc.PerformOperation(okInputText, {&text, &flags});
}
}  // namespace

// Started with "-n" the program has no document, so the loop alone fills the dispatcher: 100 calls
// give a Count of 100. Without it the start-up document would take one of the places.
TEST_F(ShellTest, AtTheLimitNewAndOpenRefuseWithTheMessageAndChangeNothing) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  for (int i = 0; i < TDocDispatcher::MaxOpenDocuments; ++i) ASSERT_TRUE(d.NewDocument(nullptr, -1, false)) << i;
  ASSERT_EQ(d.Count(), 100);
  const std::string file = WriteRtf(testsupport::TempDir("shell-limit") / "more.rtf", "more");
  // Emptied so that Shown[0] below is the message of the first refusal and not one left from the
  // start.
  Host.Shown.clear();
  EXPECT_FALSE(d.NewDocument(nullptr, -1, false));
  EXPECT_FALSE(d.OpenDocument(file, dfDetect, 0));
  // OpenFile has to refuse as OpenDocument does; Count is compared only after all three attempts,
  // so none of them may have added a document.
  EXPECT_FALSE(d.OpenFile(file));
  EXPECT_EQ(d.Count(), 100);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_NE(Host.Shown[0].find("no more than 100 documents can be opened together"), std::string::npos);
  // A restored safe copy is not limited.
  EXPECT_TRUE(d.OpenDocument(file, dfDetect, odRestoredSafeCopy));
  // The restored copy is a real addition, 100 + 1, so the limit is a bound on what the user opens
  // and not on what Count can return.
  EXPECT_EQ(d.Count(), 101);
}

// OpenDocument returns false whenever no file was read, even if it brought a document to the
// front. A caller must therefore not take false for a failure: here the first two attempts on the
// open file return false and the third, answered with Yes, returns true.
TEST_F(ShellTest, AnOpenFileOnlyComesToTheFrontUnlessModifiedThenYesReadsItAgain) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  auto dir = testsupport::TempDir("shell-reopen");
  const std::string a = WriteRtf(dir / "a.rtf", "first"), b = WriteRtf(dir / "b.rtf", "second");
  ASSERT_TRUE(d.OpenDocument(a, dfDetect, 0));
  ASSERT_TRUE(d.OpenDocument(b, dfDetect, 0));
  TDoc* docA = d.Get(0);
  // The file opened last is active, so finding docA active after the next call proves a switch
  // took place.
  EXPECT_EQ(GetActiveDoc(), d.Get(1));

  Host.Shown.clear();
  EXPECT_FALSE(d.OpenDocument(a, dfDetect, 0));
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(GetActiveDoc(), docA);
  // An unmodified document has nothing to lose, so no question is asked.
  EXPECT_TRUE(Host.Shown.empty());

  Type(*docA, "changed ");
  ASSERT_TRUE(docA->Modified);
  // The reply has to be in place before the call, because the question is asked and answered
  // inside OpenDocument.
  Host.Answers = {mrNo};
  EXPECT_FALSE(d.OpenDocument(a, dfDetect, 0));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("This document is already being edited in Quillora."), std::string::npos);
  // After No the same object is still there, with the typing in it.
  EXPECT_EQ(d.Get(0), docA);

  Host.Answers = {mrYes};
  EXPECT_TRUE(d.OpenDocument(a, dfDetect, 0));
  ASSERT_EQ(d.Count(), 2);
  // Looked up by path because the file has been read again; docA is not used past this point, as
  // it may no longer stand for an open document.
  TDoc* again = d.FindDocument(a, true);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->Modified);
  EXPECT_EQ(GetActiveDoc(), again);
}

// Two runs of the program, one for each half of the rule: the start-up document is replaced while
// untouched and kept once it holds typing.
TEST_F(ShellTest, TheUntouchedStartUpDocumentGivesWayToTheFirstFileButNotOnceTypedInto) {
  auto dir = testsupport::TempDir("shell-first");
  const std::string a = WriteRtf(dir / "a.rtf", "a"), b = WriteRtf(dir / "b.rtf", "b");
  ASSERT_TRUE(Start({"-dss"}));
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  ASSERT_TRUE(GetDocDispatcher()->OpenFile(a));
  // Still 1: the file was added and the empty document went, so the file now sits at index 0.
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  EXPECT_EQ(GetDocDispatcher()->Get(0)->FileName, a);
  // The second half needs a fresh start-up document, which only a new start provides.
  Stop();

  ASSERT_TRUE(Start({"-dss"}));
  Type(*GetDocDispatcher()->Get(0), "typed");
  ASSERT_TRUE(GetDocDispatcher()->OpenFile(b));
  // The typed text counts as work, so both stay: 1 + 1.
  EXPECT_EQ(GetDocDispatcher()->Count(), 2);
}

// Needs a file system that tells upper from lower case; elsewhere A.rtf and a.rtf would be one
// file and the second write would replace the first.
TEST_F(ShellTest, OpenFilesAreRecognisedByTheirExactCanonicalPath) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  auto dir = testsupport::TempDir("shell-names");
  const std::string upper = WriteRtf(dir / "A.rtf", "upper"), lower = WriteRtf(dir / "a.rtf", "lower");
  ASSERT_TRUE(d.OpenDocument(upper, dfDetect, 0));
  EXPECT_TRUE(d.OpenDocument(lower, dfDetect, 0)) << "two files whose names differ in case are two documents";
  EXPECT_EQ(d.Count(), 2);
  // A link to an open file, and a roundabout path to it, bring the open document to the front.
  std::filesystem::create_symlink(dir / "A.rtf", dir / "link.rtf");
  // The lower-case file was active until now, so index 0 becoming active shows that the link was
  // resolved to A.rtf before the comparison.
  EXPECT_FALSE(d.OpenDocument((dir / "link.rtf").string(), dfDetect, 0));
  EXPECT_EQ(GetActiveDoc(), d.Get(0));
  // The "." step disappears when the path is made canonical, so this too matches A.rtf and Count
  // stays 2.
  EXPECT_FALSE(d.OpenDocument((dir / "." / "A.rtf").string(), dfDetect, 0));
  EXPECT_EQ(d.Count(), 2);
}

TEST_F(ShellTest, ClosingTheActiveDocumentLeavesNoneActiveWhenItWasTheLast) {
  ASSERT_TRUE(Start({"-dss"}));
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  ASSERT_EQ(d.Count(), 2);
  d.CloseDocument(d.Get(1), true);
  // Closing the active document hands activation to the one that remains.
  EXPECT_EQ(GetActiveDoc(), d.Get(0));
  d.CloseDocument(d.Get(0), true);
  EXPECT_EQ(d.Count(), 0);
  // With no document left the active one is null, so code that calls GetActiveDoc must be ready
  // for that.
  EXPECT_EQ(GetActiveDoc(), nullptr);
}

TEST_F(ShellTest, OpenedFilesGoToTheRecentListsAndTheDesktopsRecentlyUsedList) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  auto dir = testsupport::TempDir("shell-recent");
  // The space and the ampersand in the first name are there for the address written to the
  // desktop's list, where they must appear as %20 and %26.
  const std::string a = WriteRtf(dir / "a b&c.rtf", "a"), b = WriteRtf(dir / "b.rtf", "b"),
                    quiet = WriteRtf(dir / "quiet.rtf", "q");
  // Another program's entry in the desktop's list stays.
  const std::filesystem::path xbel = std::filesystem::path(HomeDir) / "data/recently-used.xbel";
  std::filesystem::create_directories(xbel.parent_path());
  // The closing tag is followed by one line break; the last check of this test counts on that.
  std::ofstream(xbel) << "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n  <bookmark href=\"file:///other.png\">"
                         "</bookmark>\n</xbel>\n";
  ASSERT_TRUE(d.OpenDocument(a, dfDetect, 0));
  ASSERT_TRUE(d.OpenDocument(b, dfDetect, 0));
  // The flag keeps this file out of both the program's list and the desktop's, so only two of the
  // three opened files are expected.
  ASSERT_TRUE(d.OpenDocument(quiet, dfDetect, odNoRecentLists));
  // A reference, not a copy: the check after the reopening below sees the list as it is then.
  const TStringList& recent = d.RecentLists[TDocDispatcher::RecentDocs].Items;
  ASSERT_EQ(recent.GetCount(), 2);
  // Newest first: b was opened after a.
  EXPECT_EQ(recent.Ref(0), b);
  EXPECT_EQ(recent.Ref(1), a);
  // Folders are kept with a trailing slash, unlike what the path library returns for the
  // directory.
  EXPECT_EQ(d.RecentLists[TDocDispatcher::OpenDocFolders].Items.Ref(0), dir.string() + "/");
  // Opening an open file again brings it to the front of the list.
  EXPECT_FALSE(d.OpenDocument(a, dfDetect, 0));
  EXPECT_EQ(recent.Ref(0), a);

  const std::string list = testsupport::ReadFile(xbel);
  EXPECT_NE(list.find("file:///other.png"), std::string::npos);
  // The entry is searched for in its escaped form; an unescaped name would not be found.
  EXPECT_NE(list.find("<bookmark href=\"file://" + dir.string() + "/a%20b%26c.rtf\""), std::string::npos);
  EXPECT_EQ(list.find("quiet.rtf"), std::string::npos);
  // Each file has one entry however often it is opened.
  const std::string bHref = "href=\"file://" + dir.string() + "/b.rtf\"";
  // The first and the last occurrence being at the same place means there is no second entry.
  EXPECT_EQ(list.find(bHref), list.rfind(bHref));
  // The tag has 7 characters and the line break 1, so it must start 8 from the end: new entries go
  // in before it and nothing follows it.
  EXPECT_EQ(list.rfind("</xbel>"), list.size() - 8);
}

// A file that cannot be understood as a bookmark list belongs to somebody else's data, so it must
// keep its bytes, and the failure to update it must not stop the document from opening.
TEST_F(ShellTest, ADesktopRecentListThatIsNotOneIsLeftAlone) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path xbel = std::filesystem::path(HomeDir) / "data/recently-used.xbel";
  std::filesystem::create_directories(xbel.parent_path());
  std::ofstream(xbel) << "not a bookmark list";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(WriteRtf(testsupport::TempDir("shell-xbel") / "a.rtf", "a"), dfDetect, 0));
  EXPECT_EQ(testsupport::ReadFile(xbel), "not a bookmark list");
}

TEST_F(ShellTest, FilesDroppedOnTheMainWindowAreOpened) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  auto dir = testsupport::TempDir("shell-drop");
  const std::string a = WriteRtf(dir / "a.rtf", "a"), b = WriteRtf(dir / "Café.rtf", "b");
  // Each address ends with CR LF, and the accented letter is given as its two UTF-8 bytes, C3 A9.
  // Decoding must yield the name written to disk above. The directory is inserted as it is, so it
  // must hold nothing that needs escaping.
  std::vector<TClipboardItem> uris{
      {"text/uri-list", "file://" + dir.string() + "/a.rtf\r\nfile://" + dir.string() + "/Caf%C3%A9.rtf\r\n"}};
  TMainForm* form = GetMainForm();
  TSurfaceId surface = SurfaceOfWindow(form->Handle);
  auto& backend = static_cast<THeadlessBackend&>(CurrentBackend());
  // The drag comes first and is pumped, so the window has seen the offered data before the drop
  // arrives.
  backend.PostForeignDrag(surface, 200, 200, uris, DROPEFFECT_COPY);
  Pump();
  backend.PostForeignDrop(surface, 200, 200, 0);
  Pump();
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_EQ(d.Count(), 2);
  // The documents stand in the order of the list that was dropped.
  EXPECT_EQ(d.Get(0)->FileName, a);
  EXPECT_EQ(d.Get(1)->FileName, b);
}

TEST_F(ShellTest, DocumentWindowCaptionsSayWhenADocumentIsACopyReadOnlyOrRestored) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  struct TCase {
    std::uint8_t Copy, ReadOnly, Restored;
    const char* Caption;
  };
  // At most one suffix is shown. The last row sets all three marks and expects "(copy)", so that
  // one wins over the other two.
  const TCase cases[] = {{0, 0, 0, "/d/a.rtf"},
                         {1, 0, 0, "/d/a.rtf (copy)"},
                         {0, 1, 0, "/d/a.rtf (read-only)"},
                         {0, 0, 1, "/d/a.rtf (restored)"},
                         {1, 1, 1, "/d/a.rtf (copy)"}};
  for (const TCase& c : cases) {
    TDoc doc(true);
    doc.FileName = "/d/a.rtf";
    doc.OpenedFromCopy = c.Copy;
    doc.ReadOnly = c.ReadOnly;
    doc.FromSafeCopy = c.Restored;
    EXPECT_EQ(TDocDispatcher::DocumentCaption(doc), c.Caption);
  }
}

// The default Edit options keep the undo history after saving; with that
// option off, a save empties it.
TEST_F(ShellTest, SavingKeepsTheUndoHistoryAsTheEditOptionSays) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path dir = testsupport::TempDir("keep-undo");
  // The pass with the option on comes first, because the second pass switches it off.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    if (!keep) FileServices().KeepUndoAfterSave = false;
    // Each pass has its own file: the first one is still open in the second pass, and opening it
    // again would only bring it to the front.
    const std::string name = WriteRtf(dir / (keep ? "keep.rtf" : "drop.rtf"), "Notes");
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(name, dfDetect, 0));
    TDoc& doc = *GetActiveDoc();
    Type(doc, "more ");
    ASSERT_TRUE(doc.CanUndo());
    // Zero is the result of a save that went through.
    ASSERT_EQ(SaveCommand(doc), 0);
    EXPECT_EQ(doc.Modified, 0);
    EXPECT_EQ(doc.CanUndo(), keep);
    // Without a history there is nothing to undo, so the rest applies only to the first pass.
    if (!keep) continue;
    // The file holds the typing now: undoing it makes the document differ
    // from the file again, and redoing it brings the saved state back.
    doc.UndoStep(true);
    // Modified follows the distance from the saved state, not the last action: undoing past the
    // save sets it, and redoing up to the save clears it.
    EXPECT_EQ(doc.Modified, 1);
    doc.RedoStep();
    EXPECT_EQ(doc.Modified, 0);
  }
}

// Files dropped into a document go in at the caret as pasted files, and the
// whole drop undoes in one step; a file that cannot be read joins nothing,
// so the undo never takes the user's own edit before the drop with it.
TEST_F(ShellTest, FilesDroppedIntoADocumentAreInsertedAndUndoAsOneStep) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  auto dir = testsupport::TempDir("shell-drop-insert");
  const std::string target = WriteRtf(dir / "target.rtf", "Target");
  const std::string a = WriteRtf(dir / "a.rtf", "AAA"), b = WriteRtf(dir / "b.rtf", "BBB");
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.OpenDocument(target, dfDetect, 0));
  TDoc& doc = *GetActiveDoc();
  Type(doc, "typed ");
  // Every paragraph is followed by a bar, so comparing two results also compares how the text is
  // divided into paragraphs.
  auto text = [&doc] {
    std::string all;
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) all += std::string(doc.GetPar(i)->CharText().View()) + "|";
    return all;
  };
  // Taken after the typing and before the drop: the state that one undo must bring back, typing
  // included.
  const std::string typed = text();
  // The missing file is placed first on purpose: the files after it must still go in, and must
  // form a step of their own instead of joining the typing.
  d.DropFiles({(dir / "missing.rtf").string(), a, b}, 1);
  const std::string dropped = text();
  EXPECT_NE(dropped.find("AAA"), std::string::npos) << dropped;
  EXPECT_NE(dropped.find("BBB"), std::string::npos) << dropped;
  doc.UndoStep(true);
  EXPECT_EQ(text(), typed);
}

// A dropped internet shortcut is only read: a web or mail address goes in
// as a link to itself, any other address as plain text, and one undo takes
// the drop back.
TEST_F(ShellTest, ADroppedInternetShortcutGivesItsAddressAndRunsNothing) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  auto dir = testsupport::TempDir("shell-drop-shortcut");
  struct TCase {
    const char* File;
    const char* Url;
    bool Linked;
  };
  // The second row also checks that the extension is matched in capitals. The last two addresses
  // must appear in the text without becoming something that can be clicked.
  const TCase cases[] = {{"site.url", "https://example.com/page", true},
                         {"MAIL.URL", "mailto:someone@example.com", true},
                         {"tool.url", "file:///usr/bin/xterm", false},
                         {"script.url", "javascript:alert(1)", false}};
  TDocDispatcher& d = *GetDocDispatcher();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string shortcut = (dir / c.File).string();
    std::ofstream(shortcut, std::ios::binary) << "[InternetShortcut]\r\nURL=" << c.Url << "\r\nIconIndex=0\r\n";
    // A new target for each case, so its fields and undo history hold nothing from the case
    // before.
    ASSERT_TRUE(d.OpenDocument(WriteRtf(dir / (std::string(c.File) + ".rtf"), "Target"), dfDetect, 0));
    TDoc& doc = *GetActiveDoc();
    const std::int32_t open = d.Count();
    d.DropFiles({shortcut}, 1);
    // The shortcut must not open as a document of its own.
    EXPECT_EQ(d.Count(), open);
    const std::string text(doc.GetPar(0)->CharText().View());
    EXPECT_NE(text.find(c.Url), std::string::npos) << text;
    // Only the address may arrive, not the shortcut file's own lines.
    EXPECT_EQ(text.find("InternetShortcut"), std::string::npos) << text;
    // Brings the list of fields up to date with the inserted text before it is counted.
    doc.UpdateFieldIndex();
    ASSERT_EQ(doc.Fields->Count, c.Linked ? 1 : 0);
    if (c.Linked) {
      std::u16string target, bookmark, tip;
      // The link's target is read out of the field's instruction, so the check covers where the
      // link leads and not just the text shown.
      ParseHyperlinkInstruction(doc.Fields->Get<TField>(0)->Instruction, target, bookmark, tip);
      EXPECT_EQ(WideToUtf8(target), c.Url);
    }
    doc.UndoStep(true);
    EXPECT_EQ(std::string(doc.GetPar(0)->CharText().View()).find(c.Url), std::string::npos);
  }
}

// A picture file opens as a new document that holds the picture.
TEST_F(ShellTest, APictureFileOpensAsADocumentHoldingIt) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  auto dir = testsupport::TempDir("shell-picture");
  const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00,
                               0x00, 0xb5, 0x1c, 0x0c, 0x02, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0xda, 0x63, 0x64, 0x60, 0x00, 0x00, 0x00, 0x06, 0x00, 0x02, 0x30, 0x81, 0xd0, 0x2f,
                               0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  const std::string picture = (dir / "dot.png").string();
  // Written with an explicit length, since the data contains zero bytes that would end a C string
  // early.
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.OpenFile(picture));
  TDoc& doc = *GetActiveDoc();
  EXPECT_EQ(doc.Objects->Count, 1);
  // Putting the picture in is part of opening, not an edit: an undo must not be able to take it
  // out, and the document starts unmodified.
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.Modified);
}

TEST_F(ShellTest, TheViewOptionsFollowTheBarsKeptForTheDocumentsMode) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  TDoc* first = d.Get(0);
  TDoc* second = d.Get(1);
  TOptionsHolder& options = OptionsHolder();
  // Copies of both sets, put back at the end because the holder is shared by the whole program.
  const TBarsChoice window = options.WindowBars, previewBars = options.PreviewBars;
  options.WindowBars.Ruler = 1;
  options.WindowBars.ScrollBars = 3;
  // The preview set starts as a copy and then differs in exactly the two values tested, so mixing
  // up the sets would fail on either one.
  options.PreviewBars = options.WindowBars;
  options.PreviewBars.Ruler = 0;
  options.PreviewBars.ScrollBars = 2;
  struct TCase {
    bool Preview;
    std::uint8_t Ruler, ScrollBars;
  };
  for (const TCase& c : {TCase{true, 0, 2}, TCase{false, 1, 3}}) {
    // The flag is set only around the call, to choose the set of bars without opening a real
    // preview.
    second->PrintPreview = c.Preview;
    TDocDispatcher::ApplyViewOptions(second);
    second->PrintPreview = false;
    EXPECT_EQ(Options.View.Ruler, c.Ruler);
    EXPECT_EQ(Options.View.ScrollBars, c.ScrollBars);
    EXPECT_EQ(CommandManager().GetTargetDoc(), GetActiveDoc());  // nothing left pushed
  }
  // A window arranging its controls applies them too.
  Options.View.Ruler = 0;
  // The first document is not in preview, so arranging its window applies the window set and turns
  // the 0 just written back into 1.
  first->Form->ArrangeControls(first->Form->GetClientRect());
  EXPECT_EQ(Options.View.Ruler, 1);
  options.WindowBars = window;
  options.PreviewBars = previewBars;
  options.ApplyWindowBars(window);
}

TEST_F(ShellTest, AnOpenedFileGoesOnWithItsKeptWritingTimeAndTypedCharacters) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path folder = testsupport::TempDir("shell-writing-data");
  const std::string kept = WriteRtf(folder / "kept.rtf", "kept");
  const std::string other = WriteRtf(folder / "other.rtf", "other");
  auto& list = OptionsHolder().WritingData;
  // A copy, while list itself refers to the live settings; the added entry is dropped again by
  // assigning it back.
  const auto saved = list;
  // Entries are found by canonical path, so the key is made that way here in case the temporary
  // folder is reached through a link.
  list.push_back(TWritingDataEntry{std::filesystem::canonical(kept).string(), 125, 4321, 0});
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.OpenDocument(kept, dfDetect, 0));
  // The entry's 125 is multiplied by 1000 on the way into the document; the character count is
  // taken over unchanged.
  EXPECT_DOUBLE_EQ(GetActiveDoc()->EditingTime, 125000.0);
  EXPECT_EQ(GetActiveDoc()->Keystrokes, 4321);
  ASSERT_TRUE(d.OpenDocument(other, dfDetect, 0));
  // A file without an entry starts from zero and does not inherit the numbers of the document
  // opened before it.
  EXPECT_EQ(GetActiveDoc()->Keystrokes, 0);
  list = saved;
}

TEST_F(ShellTest, TheFirstWindowOpensMaximizedAndTheLastClosedDecidesForTheNext) {
  Options.NewDoc.Maximize = 1;
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  // Also false when there is no document or window, so a failed opening cannot crash the check.
  auto zoomed = [](TDoc* Doc) { return Doc && Doc->Form && IsZoomed(Doc->Form->Handle); };
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  TDoc* first = GetActiveDoc();
  EXPECT_TRUE(zoomed(first));
  // Closed normal, the only window leaves the next one normal.
  first->Form->SetWindowState(0);
  d.CloseDocument(first, true);
  EXPECT_EQ(Options.NewDoc.Maximize, 0);
  const std::string file = WriteRtf(testsupport::TempDir("shell-maximize") / "a.rtf", "a");
  ASSERT_TRUE(d.OpenDocument(file, dfDetect, 0));
  EXPECT_FALSE(zoomed(GetActiveDoc()));
  // The way back: closed maximized, the only window sets the option to 1 again.
  GetActiveDoc()->Form->SetWindowState(2);
  d.CloseDocument(GetActiveDoc(), true);
  EXPECT_EQ(Options.NewDoc.Maximize, 1);
  Stop();
  // Set after the program has stopped, so nothing done on the way down can replace it.
  Options.NewDoc.Maximize = 1;
}

TEST_F(ShellTest, NewDocumentsTakeTheViewModeLastChosen) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  const std::uint8_t saved = Options.NewDoc.ViewMode;
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  EXPECT_EQ(GetActiveDoc()->ViewMode, saved);
  GetActiveDoc()->SetViewMode(1);
  // Choosing a mode writes the option at once, without waiting for the document to close.
  EXPECT_EQ(Options.NewDoc.ViewMode, 1);
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  EXPECT_EQ(GetActiveDoc()->ViewMode, 1);
  const std::string file = WriteRtf(testsupport::TempDir("shell-viewmode") / "a.rtf", "a");
  ASSERT_TRUE(d.OpenDocument(file, dfDetect, 0));
  // Files read from disk follow the option as well, not just new documents.
  EXPECT_EQ(GetActiveDoc()->ViewMode, 1);
  Options.NewDoc.ViewMode = saved;
  Stop();
}

namespace {

// Switching a ruler on or off re-arranges the open windows: the ruler shows
// or goes at once, and the view takes the room it leaves.
TEST_F(ShellTest, ARulerSwitchedOnShowsInEveryOpenWindow) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  Pump();
  const std::uint8_t saved = Options.View.Ruler;
  // Command 6060 switches the ruler to the other state, so it runs here only if the ruler is on;
  // the test then starts from off whatever the settings say.
  if (Options.View.Ruler) CommandManager().Execute(6060);
  for (std::int32_t i = 0; i < d.Count(); ++i)
    if (d.Get(i)->Form) { EXPECT_FALSE(d.Get(i)->Form->Ruler->Visible); }
  CommandManager().Execute(6060);
  // No messages are pumped between the command and these checks, so the windows must be
  // re-arranged inside the command itself.
  ASSERT_EQ(Options.View.Ruler, 1);
  std::int32_t windows = 0;
  for (std::int32_t i = 0; i < d.Count(); ++i) {
    TDocForm* form = d.Get(i)->Form;
    if (!form) continue;
    ++windows;
    EXPECT_TRUE(form->Ruler->Visible) << "window " << i;
  }
  // Documents without a window are skipped above, so this makes sure the loop really looked at
  // both windows.
  EXPECT_GE(windows, 2);
  CommandManager().Execute(6060);
  for (std::int32_t i = 0; i < d.Count(); ++i)
    if (d.Get(i)->Form) { EXPECT_FALSE(d.Get(i)->Form->Ruler->Visible); }
  Options.View.Ruler = saved;
}

}  // namespace
