// Start-up headless: the installers and hooks, the order of the singletons,
// the main window, the start-up documents and the "ShutDown" switch.
#include <filesystem>
#include <fstream>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/text/Colors.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocPreviewer.h"
#include "ui/shell/FileAssociations.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/Startup.h"

namespace {
// Binary mode keeps the bytes as given, which the picture data below needs. The stream is a
// temporary, so the file is written and closed by the time the call returns.
void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}
}  // namespace

// Looks at the hook records and the start-up log right after Start, before any message is pumped.
TEST_F(ShellTest, AfterStartUpTheEngineHooksAreInstalledAndTheSingletonsCameInOrder) {
  ASSERT_TRUE(Start());
  struct THook {
    const char* Name;
    bool Installed;
  };
  // Each hook is paired with its name, so a failure says which one is missing.
  const THook hooks[] = {
      {"DocServices.InvalidateUI", DocServices().InvalidateUI != nullptr},
      {"DocServices.UpdateUI", DocServices().UpdateUI != nullptr},
      {"DocServices.ClipHistoryIsEmpty", DocServices().ClipHistoryIsEmpty != nullptr},
      {"DocServices.PasteClipHistory", DocServices().PasteClipHistory != nullptr},
      {"DocServices.ClearFindScopeHint", DocServices().ClearFindScopeHint != nullptr},
      {"DocServices.IsDocumentOpen", DocServices().IsDocumentOpen != nullptr},
      {"DocServices.FindOpenDocument", DocServices().FindOpenDocument != nullptr},
      {"DocServices.DocumentDestroyed", DocServices().DocumentDestroyed != nullptr},
      {"DocServices.UserName", DocServices().UserName != nullptr},
      {"DocServices.NewDocumentCounter", DocServices().NewDocumentCounter != nullptr},
      {"DocServices.InitialFolder", DocServices().InitialFolder != nullptr},
      {"DocServices.AskOptionalMessage", DocServices().AskOptionalMessage != nullptr},
      {"FileServices.LoadTemplate", FileServices().LoadTemplate != nullptr},
      {"FileServices.IsInTemplatesFolder", FileServices().IsInTemplatesFolder != nullptr},
      {"FileServices.AddRecentFile", FileServices().AddRecentFile != nullptr},
      {"FileServices.AddRecentPicture", FileServices().AddRecentPicture != nullptr},
      {"FileServices.AllowLinkedPictures", FileServices().AllowLinkedPictures != nullptr},
      {"OptionsHooks.RecentList", static_cast<bool>(OptionsHooks().RecentList)},
      {"OptionsHooks.ApplyMainWindow", static_cast<bool>(OptionsHooks().ApplyMainWindow)},
      {"OptionsHooks.FormatNumber", static_cast<bool>(OptionsHooks().FormatNumber)},
      {"DocObjectServices.OpenDocuments", DocObjectServices().OpenDocuments != nullptr},
      {"ColorServices.RelayoutAll", ColorServices().RelayoutAll != nullptr},
      {"CommandHooks.ActiveDoc", static_cast<bool>(CommandHooks().ActiveDoc)},
      {"HotKeyHooks.MainWindow", static_cast<bool>(HotKeyHooks().MainWindow)},
      {"HotKeyHooks.CommandName", static_cast<bool>(HotKeyHooks().CommandName)},
      {"CommandTextHooks.TargetIsDidoraVozo", CommandTextHooks().TargetIsDidoraVozo != nullptr},
      {"OptionsHooks.RelayoutAll", static_cast<bool>(OptionsHooks().RelayoutAll)},
      {"OptionsHooks.UpdateUI", static_cast<bool>(OptionsHooks().UpdateUI)},
  };
  // EXPECT and not ASSERT, so one run reports all the missing hooks.
  for (const THook& h : hooks) EXPECT_TRUE(h.Installed) << h.Name;
  const std::vector<std::string> order = {"modules",        "sound manager",       "command line", "clipboard manager",
                                          "clip thumbnails", "AutoCorrect manager", "hot keys",     "shared objects",
                                          "toolbar manager", "main window",         "find window",  "document dispatcher",
                                          "settings",        "startup files",       "shown"};
  // The whole list is compared, so a step that is missing, added or moved fails the test, and a
  // deliberate change of the start-up order must be made here too.
  EXPECT_EQ(StartupLog(), order);
}

// Follows one window through its states: maximised after the start, then normal for the size
// checks, then moved with a pop-up open. The message queue is left alone until the end, because
// the last check needs the start-up still unfinished.
TEST_F(ShellTest, TheMainWindowIsAShownFrameForDocumentWindowsUnderTheApplicationTitle) {
  ASSERT_TRUE(Start());
  TMainForm* form = GetMainForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(App->MainForm, form);
  EXPECT_EQ(form->GetText(), "Quillora Word Processor");
  EXPECT_EQ(form->BaseCaption, "Quillora Word Processor");
  EXPECT_EQ(form->FormStyle, fsMDIForm);
  EXPECT_NE(form->ClientWindow, nullptr);
  // The settings place it: maximised unless they say otherwise.
  EXPECT_EQ(form->WindowState, 2);
  EXPECT_TRUE(IsWindowVisible(form->Handle));
  // The property holds the number 1 cast to a handle; a property that was not set would read as
  // null.
  EXPECT_EQ(GetPropA(form->Handle, "1.x Quiet Fern"), reinterpret_cast<HANDLE>(1));
  // The window keeps its least size.
  form->SetWindowState(0);
  // Both sides are asked for below the least size of 370, so both have to be raised.
  form->SetBounds(form->Left, form->Top, 100, 100);
  EXPECT_GE(form->Width, 370);
  EXPECT_GE(form->Height, 370);
  // A window larger than the off-screen surface makes it grow to hold the window.
  const std::int32_t wider = ServiceBitmap->Width + 100;
  form->SetBounds(form->Left, form->Top, wider, 400);
  EXPECT_EQ(form->Width, wider);
  // The surface must reach at least 32 beyond the window. From a surface 1000 wide the window
  // becomes 1100, and the surface must then be 1132 or more.
  EXPECT_GE(ServiceBitmap->Width, wider + 32);
  EXPECT_GE(ServiceBitmap->Height, 400 + 32);
  // Sets a known size before the pop-up opens, so that the step to 810 by 600 changes the width
  // and nothing else.
  form->SetBounds(form->Left, form->Top, 800, 600);
  // An open toolbar pop-up stays open while the window only changes size and closes when it moves.
  TCommandBar* withPopup = nullptr;
  // Takes the first visible toolbar that has an overflow form; once one is found the others are
  // passed over.
  if (TCommandBarBand* band = GetCommandBarBand())
    for (TCommandBar* bar : band->Toolbars)
      if (!withPopup && bar && bar->Visible && bar->HasOverflow && bar->OverflowForm) withPopup = bar;
  if (withPopup) {
    withPopup->OpenOverflow();
    ASSERT_TRUE(withPopup->OverflowOpen);
    // Left and Top stay as they are and the width goes from 800 to 810: a change of size alone.
    form->SetBounds(form->Left, form->Top, 810, 600);
    EXPECT_TRUE(withPopup->OverflowOpen);
    // Now the size stays and the position moves by 20 and 10, which must close the pop-up.
    form->SetBounds(form->Left + 20, form->Top + 10, 810, 600);
    EXPECT_FALSE(withPopup->OverflowOpen);
  } else {
    // Without such a toolbar the two checks above would not run, so this fails the test instead of
    // letting it pass unseen. The checks below still run.
    ADD_FAILURE() << "no toolbar with a pop-up to open";
  }
  // Start-up ends with WM_STARTUPDONE.
  EXPECT_TRUE(StartingUp);
  // Start returns with the message still waiting in the queue, so the flag falls only when the
  // messages are handled.
  Pump();
  EXPECT_FALSE(StartingUp);
}

TEST_F(ShellTest, StartUpMakesOneEmptyDocumentUnlessToldNotTo) {
  ASSERT_TRUE(Start({"-dss"}));
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  TDoc* doc = GetDocDispatcher()->Get(0);
  // Untitled is set for a document made new; one opened from a file has 0, as the next test
  // checks.
  EXPECT_EQ(doc->Untitled, 1);
  EXPECT_EQ(GetActiveDoc(), doc);
  // Start does not end a running program by itself, so the first run has to be stopped before the
  // second begins in the same process.
  Stop();
  ASSERT_TRUE(Start({"-dss", "-n"}));
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  // The first run had an active document; after a start without one there must be none left over
  // from it.
  EXPECT_EQ(GetActiveDoc(), nullptr);
}

TEST_F(ShellTest, AFileNamedOnTheCommandLineIsOpenedInPlaceOfTheEmptyDocument) {
  auto dir = testsupport::TempDir("shell-startup-file");
  WriteFile(dir / "letter.rtf", "{\\rtf1\\ansi Dear reader,\\par}");
  ASSERT_TRUE(Start({"-dss", (dir / "letter.rtf").string()}));
  // A count of 1 shows that the empty document was not made beside the file's.
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  EXPECT_EQ(GetDocDispatcher()->Get(0)->FileName, (dir / "letter.rtf").string());
  EXPECT_EQ(GetDocDispatcher()->Get(0)->Untitled, 0);
}

TEST_F(ShellTest, TheShutDownSwitchClosesTheMainWindowWhenStartUpIsDone) {
  ASSERT_TRUE(Start({"-dss", "-sd"}));
  // The loop itself is run here instead of Pump, and nothing in the test closes the window. It is
  // the switch that has to bring the loop to its end.
  RunMessageLoop();
  EXPECT_TRUE(App->Terminated);
}

// Three runs share one home. The first runs with -dss and must leave no settings file, the second
// runs without it and saves a window position, and the third must come up at that position.
TEST_F(ShellTest, ShutdownWritesTheSettingsInOneStepButNothingWithDontSaveSettings) {
  // Lies below the XDG_CONFIG_HOME that the fixture set, so the file seen here can only come from
  // this test.
  const std::filesystem::path folder = std::filesystem::path(HomeDir) / "config/quillora";
  ASSERT_TRUE(Start({"-dss", "-n", "-r"}));
  Stop();
  EXPECT_FALSE(std::filesystem::exists(folder / "registry"));

  ASSERT_TRUE(Start({"-n", "-r"}));
  TMainForm* form = GetMainForm();
  // The bounds set next are meant for a window in its normal state, so the test stops here if the
  // window came up maximised.
  ASSERT_EQ(form->WindowState, 0);
  // Uneven numbers, unlikely to be a default position, so finding them again means they were
  // saved.
  form->SetBounds(37, 41, 700, 500);
  Stop();
  ASSERT_TRUE(std::filesystem::exists(folder / "registry"));
  // A temporary file used for writing would show up as a second entry in the folder.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(e.path().filename(), "registry") << "nothing half written is left behind";

  // The next start finds the window where it was.
  ASSERT_TRUE(Start({"-dss", "-n", "-r"}));
  EXPECT_EQ(GetMainForm()->Left, 37);
  EXPECT_EQ(GetMainForm()->Top, 41);
  EXPECT_EQ(GetMainForm()->Width, 700);
}

// A switch for a feature that is not there must neither stop the start nor keep the other switches
// from working, so -fs and -p are given together.
TEST_F(ShellTest, SwitchesOfFeaturesNotBuiltSaySoAndStartUpGoesOn) {
  auto dir = testsupport::TempDir("shell-features");
  WriteFile(dir / "a.rtf", "{\\rtf1\\ansi A\\par}");
  WriteFile(dir / "b.rtf", "{\\rtf1\\ansi B\\par}");
  ASSERT_TRUE(Start({"-dss", "-fs", "-p", (dir / "a.rtf").string(), (dir / "b.rtf").string()}));
  // Two files are to be printed, but the message is expected once. Comparing the whole list also
  // rules out any other message.
  const std::vector<std::string> said = {"Printing is not available in this version of Quillora yet."};
  EXPECT_EQ(Host.Shown, said);
  // The full-screen switch runs the command.
  EXPECT_TRUE(GetMainForm()->FullScreen);
  // A print request opens the files and closes nothing.
  EXPECT_EQ(GetDocDispatcher()->Count(), 2);
}

TEST_F(ShellTest, APortableCopyIgnoresTheAssociationAndUninstallSwitches) {
  // Set before Start, because the start-up reads the switches; the setting belongs to the process
  // and not to the fixture, so the test has to take it back itself.
  SetPortableInstallation(true, (std::filesystem::path(HomeDir) / "stick").string());
  // Serves as a scope guard: a shared_ptr calls its deleter even for a null pointer, so the
  // setting is taken back also when the ASSERT below leaves the test early.
  std::shared_ptr<void> back(nullptr, [](void*) { SetPortableInstallation(false, ""); });
  ASSERT_TRUE(Start({"-dss", "-assoc", "doc", "-ui"})) << "the program starts as usual";
  // The streamed part is evaluated only when the check fails, and then the list has a first entry.
  EXPECT_TRUE(Host.Shown.empty()) << Host.Shown.front();
  EXPECT_EQ(AssociatedExtensionList(), "");
}

TEST_F(ShellTest, FilesToPrintArePrintedAndClosed) {
  auto dir = testsupport::TempDir("shell-print");
  WriteFile(dir / "a.rtf", "{\\rtf1\\ansi A\\par}");
  std::vector<std::string> printed;
  // Installed before Start, because the files are printed during the start-up. It records the call
  // and prints nothing.
  ShellFeatureHooks().PrintDocument = [&](TDoc& Doc, const std::string& Printer) {
    printed.push_back(Doc.FileName + " on [" + Printer + "]");
  };
  // After -pt come the file and then the printer, so "Office" reaches the hook as the printer's
  // name and is not opened as a document. The answer is kept and checked later, so that the hook
  // is cleared in either case.
  const bool started = Start({"-dss", "-pt", (dir / "a.rtf").string(), "Office"});
  // The hook refers to the local list, which is gone by the time TearDown stops the program.
  ShellFeatureHooks().PrintDocument = nullptr;
  ASSERT_TRUE(started);
  EXPECT_EQ(printed, std::vector<std::string>{(dir / "a.rtf").string() + " on [Office]"});
  // Unlike -p without printing, which leaves its documents open, a print that was carried out
  // closes them.
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  EXPECT_EQ(GetMainForm()->WindowState, 1) << "a print-to start stays minimised";
}

// The options that loading reads reach the load driver through the one
// function that start-up and the options dialog call: "restore the cursor
// position" (LoadSave 0x0008) and the default zoom ("DefZoom"). The clipboard
// history restores its caret whatever the option says.
TEST(StartupOptions, LoadsTakeTheCaretAndZoomOptions) {
  // These tests run without the fixture, so they save and put back the global records themselves.
  const TLoadSaveOptions savedLoadSave = Options.LoadSave;
  const TViewOptions savedView = Options.View;
  const TFileServices savedServices = FileServices();
  FileServices().Quiet = true;
  // The stored caret is paragraph 1, offset 2; the document's own zoom 80 %.
  const std::string rtf = "{\\rtf1\\ansi\\viewscale80\\dskparnr1\\dskcharnr2 One\\par Two\\par}";
  // A DefZoom of 0 keeps the document's own 80 %, a positive one replaces it, so 150 gives 150,
  // and a negative one is a zoom mode with its sign turned: -zmWholePage sets that mode and leaves
  // the 80 as it is. The last case has the restore option off and still expects the caret at 1, 2,
  // because it loads as clipboard history.
  struct TCase {
    bool restore;
    std::int32_t defZoom;
    bool clipHistory;
    std::int32_t caretPar, caretOffset;
    std::uint8_t zoomMode;
    std::int32_t zoom;
  } cases[] = {
      {true, 0, false, 1, 2, zmFixed, 80},
      {false, 0, false, 0, 0, zmFixed, 80},
      {false, 150, false, 0, 0, zmFixed, 150},
      {true, -zmWholePage, false, 1, 2, zmWholePage, 80},
      {false, 0, true, 1, 2, zmFixed, 80},
  };
  for (const TCase& c : cases) {
    // Changes the one bit and keeps the other flags: 0x0009 without it becomes 0x0001. The cast is
    // there because the bit operations work on int.
    Options.LoadSave.Flags = static_cast<std::uint16_t>(c.restore ? Options.LoadSave.Flags | 0x0008
                                                                  : Options.LoadSave.Flags & ~0x0008);
    Options.View.DefZoom = c.defZoom;
    // Called again for each case, after the options are set, because it is what carries them to
    // the load driver.
    FillFileServices();
    // A new document each time, so no caret or zoom is left from the case before.
    auto doc = std::make_unique<TDoc>(false);
    doc->IsClippyBank = c.clipHistory ? 1 : 0;
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    // The options hold only a pointer into rtf, so the string has to live until the load is over.
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    ASSERT_TRUE(LoadDocument(*doc, o));
    // All cases fail at the same lines, so this text tells them apart, for example "no restore,
    // zoom 150".
    const std::string what = std::string(c.restore ? "restore" : "no restore") + ", zoom " +
                             std::to_string(c.defZoom) + (c.clipHistory ? ", clipboard history" : "");
    EXPECT_EQ(doc->Caret.Par, c.caretPar) << what;
    EXPECT_EQ(doc->Caret.Offset, c.caretOffset) << what;
    EXPECT_EQ(doc->ZoomMode, c.zoomMode) << what;
    EXPECT_EQ(doc->Zoom, c.zoom) << what;
  }
  Options.LoadSave = savedLoadSave;
  Options.View = savedView;
  FileServices() = savedServices;
}

// With the program's question installed, opening a document that links to a
// picture asks once and, answered Yes, reads it; a preview of the same file
// asks nothing and reads nothing.
TEST(StartupOptions, LinkedPicturesAreAskedForOnOpeningButNotInPreviews) {
  const TFileServices savedServices = FileServices();
  testsupport::TRecordingHost host{mrYes};
  // The host is a local of this test, so the previous one is kept here and put back before the
  // test ends.
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  FillFileServices();
  FileServices().Quiet = true;
  const auto dir = testsupport::TempDir("linked-preview");
  // A 1 x 1 black PNG.
  const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
                               0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48, 0xAF, 0xA4, 0x71, 0x00,
                               0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The size is given because the data holds zero bytes; taken as a C string it would end at the
  // first of them.
  WriteFile(dir / "a.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
  const auto file = dir / "linked.rtf";
  // Both fields name the same picture, once relative to the document and once by its full path as
  // a file address.
  WriteFile(file, "{\\rtf1\\ansi\\pard {\\field{\\*\\fldinst INCLUDEPICTURE \"a.png\"}{\\fldrslt }} "
                  "{\\field{\\*\\fldinst INCLUDEPICTURE \"file://" + (dir / "a.png").string() + "\"}{\\fldrslt }}\\par}");
  // Tells whether the links were followed: a picture that was not read stays a field, and one that
  // was read becomes an object.
  auto countFields = [](const TDoc& Doc) { return Doc.Fields->Count; };

  TDocPreviewer preview;
  ASSERT_TRUE(preview.Load(file.string()));
  // The preview goes first, while the list of messages is still empty, so any question it asked
  // would be seen here.
  EXPECT_TRUE(host.Shown.empty());
  EXPECT_EQ(countFields(*preview.Doc()), 2);
  preview.Unload();  // the preview holds the file

  auto doc = std::make_unique<TDoc>(true);
  TDocOpeningOptions o;
  // Opened by name and not from memory, so there is a folder from which the relative "a.png" can
  // be found.
  o.FileName = file.string();
  ASSERT_TRUE(LoadDocument(*doc, o));
  CloseDocumentFile(*doc);
  // Two links lead to one question, not to one for each.
  ASSERT_EQ(host.Shown.size(), 1u) << host.Shown.back();
  // The question must show the full path, although one of the links gives only the bare file name.
  EXPECT_NE(host.Shown[0].find((dir / "a.png").string()), std::string::npos) << host.Shown[0];
  // With the one Yes both links are read: the two fields are gone and two objects stand in their
  // place.
  EXPECT_EQ(countFields(*doc), 0);
  EXPECT_EQ(doc->Objects->Count, 2);

  SetMessageBoxHost(previous);
  FileServices() = savedServices;
}
