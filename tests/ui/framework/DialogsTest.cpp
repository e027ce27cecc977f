// The file dialogs against the headless back end's scripted chooser, and the
// plain notice of last resort.
#include <fstream>

#include "core/settings/Options.h"
#include "platform/backend/FileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/dialogs/Dialogs.h"

namespace {

using TChooser = THeadlessBackend::TScriptedChooser;

// Runs the open and save dialogs to their end without a user. A test queues steps with Script,
// calls Execute, and the back end plays the steps on the chooser while Execute is still running.
// The test then reads the result twice: from the dialog's own fields, and from the chooser, which
// LastFileChooser still gives after it has closed. Events set on the dialog write to local logs,
// so their order can be compared as well. The last tests need no chooser: they check the filter
// and extension helpers and the message box fallback.
class DialogsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // The size is a program-wide option that Execute rewrites, even on cancel, so it is put back
    // in TearDown to keep one test from changing the next.
    SavedSize = Options.Internal.OpenDlgSize;
    Folder = testsupport::TempDir("dialogs").string();
  }
  void TearDown() override {
    Options.Internal.OpenDlgSize = SavedSize;
    FrameworkTest::TearDown();
  }
  std::string Touch(const std::string& Name) {
    const std::string path = Folder + "/" + Name;
    // The stream is a temporary that closes at the end of this statement, so the file is on disk
    // before the path is returned.
    std::ofstream(path) << "x";
    return path;
  }
  // Steps are added to the end of the queue. A second call in the same test counts on the Execute
  // before it having used up its own steps.
  void Script(std::initializer_list<THeadlessBackend::TChooserStep> Steps) {
    for (const auto& s : Steps) Backend().FileChooserScript.push_back(s);
  }
  TOwned<TOpenDialog> MakeOpen() { return TOwned<TOpenDialog>(new TOpenDialog(nullptr)); }

  std::int32_t SavedSize = 0;
  std::string Folder;
};

TEST_F(DialogsTest, MultiSelectGivesFullPathsAndNamesFromOtherFoldersWhole) {
  Touch("a.rtf");
  Touch("b.rtf");
  Touch("c.rtf");
  // The file lies in a second folder, so its bare name would not be enough to find it.
  const std::string other = testsupport::TempDir("dialogs-other").string() + "/far.rtf";
  std::ofstream(other) << "x";
  auto d = MakeOpen();
  // The flag is or-ed in, so the options the dialog starts with stay set.
  d->Options |= OpenOption(ofAllowMultiSelect);
  d->WriteInitialDir(Folder + "/");
  Script({[](TChooser& c) { c.Select({"a.rtf", "b.rtf", "c.rtf"}); }, [](TChooser& c) { c.Accept(); }});
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(Backend().LastFileChooser()->Request.Folder, Folder);
  ASSERT_EQ(d->Files.GetCount(), 3);
  EXPECT_EQ(d->Files.Get(0), Folder + "/a.rtf");
  EXPECT_EQ(d->Files.Get(2), Folder + "/c.rtf");
  // FileName is the first entry of Files.
  EXPECT_EQ(d->FileName, Folder + "/a.rtf");

  // The same dialog runs again: Files is filled anew, giving 2 entries and not 3 + 2 = 5. A plain
  // name is joined to the folder, a full path is kept as it is.
  Script({[&](TChooser& c) { c.Select({"b.rtf", other}); }, [](TChooser& c) { c.Accept(); }});
  ASSERT_TRUE(d->Execute());
  ASSERT_EQ(d->Files.GetCount(), 2);
  EXPECT_EQ(d->Files.Get(0), Folder + "/b.rtf");
  EXPECT_EQ(d->Files.Get(1), other);
}

TEST_F(DialogsTest, EventsFilterIndexAndTheCurrentNameWhileOpen) {
  Touch("a.rtf");
  const std::string sub = Folder + "/sub";
  std::filesystem::create_directory(sub);
  auto d = MakeOpen();
  // Labels and pattern lists alternate between the bars, so six parts make three filters; a
  // semicolon splits the second list into two patterns.
  d->Filter = "Rich Text|*.rtf|Word|*.doc;*.docx|All files|*.*";
  // The dialog counts filters from 1 and the chooser from 0: 2 here is 1 in the request, and
  // ChangeType(2) below comes back as 3.
  d->FilterIndex = 2;
  d->WriteInitialDir(Folder);
  std::vector<std::string> log;
  // ReadFileName is asked while the dialog is open, where it answers with the chooser's current
  // selection and not the stored FileName.
  d->OnSelectionChange = [&](TObject*) { log.push_back("sel:" + d->ReadFileName()); };
  d->OnFolderChange = [&](TObject*) { log.push_back("folder"); };
  d->OnTypeChange = [&](TObject*) { log.push_back("type:" + std::to_string(d->GetFilterIndex())); };
  // Six steps leave three log entries. ChangeType(1) picks the filter that is already current, and
  // typing a name or accepting raises none of the three events.
  Script({[](TChooser& c) { c.Select({"a.rtf"}); },
          [&](TChooser& c) { c.ChangeFolder(sub); },
          [](TChooser& c) { c.ChangeType(1); },  // the second line again: no change
          [](TChooser& c) { c.ChangeType(2); },
          [](TChooser& c) { c.Type("new.txt"); },
          [](TChooser& c) { c.Accept(); }});
  ASSERT_TRUE(d->Execute());
  const TChooser& c = *Backend().LastFileChooser();
  ASSERT_EQ(c.Request.Filters.size(), 3u);
  EXPECT_EQ(c.Request.FilterIndex, 1);
  EXPECT_EQ(c.Request.Filters[1].Patterns, (std::vector<std::string>{"*.doc", "*.docx"}));
  EXPECT_EQ(log, (std::vector<std::string>{"sel:" + Folder + "/a.rtf", "folder", "type:3"}));
  EXPECT_EQ(d->FilterIndex, 3);
  // A typed name is joined to the folder the chooser has moved to, not to the initial one.
  EXPECT_EQ(d->FileName, sub + "/new.txt");
  EXPECT_EQ(d->ReadFileName(), d->FileName);  // closed: the stored name
}

TEST_F(DialogsTest, CancelKeepsNameAndIndexAndLeavesFilesEmpty) {
  auto d = MakeOpen();
  // No such file is created: the name is split into folder and name field without the file having
  // to exist.
  d->FileName = Folder + "/kept.rtf";
  d->FilterIndex = 2;
  // An entry from before shows that Execute empties Files even when nothing is chosen.
  d->Files.Add("stale");
  // Written back, this change would make FilterIndex 1; the cancel has to leave it at 2.
  Script({[](TChooser& c) { c.ChangeType(0); }, [](TChooser& c) { c.Cancel(); }});
  EXPECT_FALSE(d->Execute());
  EXPECT_EQ(d->Files.GetCount(), 0);
  EXPECT_EQ(d->FileName, Folder + "/kept.rtf");
  EXPECT_EQ(d->FilterIndex, 2);
  // The name opened the chooser in its folder, with the name in the name field.
  EXPECT_EQ(Backend().LastFileChooser()->State.Folder, Folder);
  EXPECT_EQ(Backend().LastFileChooser()->NameField, "kept.rtf");
}

// The chooser disables the program's windows, which takes the focus from
// them; once it is gone, typing goes on in the control that had the focus,
// without a click.
TEST_F(DialogsTest, TheFocusComesBackToTheControlThatHadIt) {
  TForm* form = MakeForm(300, 200);
  auto* edit = new TEdit(form);
  edit->SetBounds(10, 10, 120, 25);
  edit->SetParent(form);
  edit->SetFocus();
  ASSERT_EQ(GetFocus(), edit->Handle);
  // Both ways out are tried, since the focus has to return whatever Execute answers.
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    const std::string file = Touch("focus.rtf");
    auto d = MakeOpen();
    d->WriteInitialDir(Folder);
    // A single step does the whole run, because the choice between accepting and cancelling is
    // made inside it.
    Script({[&](TChooser& c) {
      if (accept) {
        c.Select({file});
        c.Accept();
      } else {
        c.Cancel();
      }
    }});
    EXPECT_EQ(d->Execute(), accept);
    EXPECT_EQ(GetFocus(), edit->Handle);
  }
  form->Free();
}

TEST_F(DialogsTest, SizeIsRememberedAsShareOfTheScreenAndComesBackCentred) {
  // All pixel values below are worked out for this screen size.
  ASSERT_EQ(ScreenWidth, 1280);
  ASSERT_EQ(ScreenHeight, 1024);
  // The high word holds the width and the low word the height, in percent of the screen: 0x4B is
  // 75, so 1280 gives 960 and 1024 gives 768.
  Options.Internal.OpenDlgSize = 0x004B004B;
  auto d = MakeOpen();
  RECT placed{};
  // The first step notes the rectangle the chooser opened with, before the second one resizes it.
  Script({[&](TChooser& c) { placed = c.State.Rect; },
          [](TChooser& c) { c.Resize(RECT{10, 20, 10 + 768, 20 + 717}); },  // 60 % and 70 %
          [](TChooser& c) { c.Cancel(); }});
  d->Execute();
  // Opened at 75 % of the screen, centred.
  EXPECT_EQ(placed.right - placed.left, 960);
  EXPECT_EQ(placed.bottom - placed.top, 768);
  EXPECT_EQ(placed.left, 160);
  EXPECT_EQ(placed.top, 128);
  // 768 of 1280 is 60 %, and 717 of 1024 is 70.02 %, kept as 70. The size is stored although the
  // dialog was cancelled.
  EXPECT_EQ(Options.Internal.OpenDlgSize, 60 * 65536 + 70);

  Script({[&](TChooser& c) { placed = c.State.Rect; }, [](TChooser& c) { c.Cancel(); }});
  d->Execute();
  EXPECT_EQ(placed.right - placed.left, 768);
  // 70 % of 1024 is 716.8, rounded to the nearest pixel; cutting it off would give 716.
  EXPECT_EQ(placed.bottom - placed.top, 717);
  EXPECT_EQ(placed.left, 256);
  // Only the size was remembered, not the corner at 10, 20. Centring gives (1024 - 717) / 2 =
  // 153.5, cut to 153.
  EXPECT_EQ(placed.top, 153);
  // Opening and closing at an unchanged size must store the same percentages, or the dialog would
  // creep with each use.
  EXPECT_EQ(Options.Internal.OpenDlgSize, 60 * 65536 + 70);
}

TEST_F(DialogsTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  Touch("report.rtf");
  TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
  d->DefaultExt = "rtf";
  d->Options |= OpenOption(ofOverwritePrompt);
  d->WriteInitialDir(Folder);
  // Set inside the first step and read after Execute, which works because the back end keeps the
  // last chooser.
  TChooser* seen = nullptr;
  Script({[&](TChooser& c) {
            seen = &c;
            c.OverwriteAnswer = false;
            c.Type("report");
            c.Accept();  // "No": the chooser stays open
          },
          [](TChooser& c) {
            // The typed name still stands in the open chooser, so accepting again asks the same
            // question, this time answered with yes.
            c.OverwriteAnswer = true;
            c.Accept();
          }});
  ASSERT_TRUE(d->Execute());
  // The extension is added before the check for an existing file: "report" was typed, but the
  // question names report.rtf.
  EXPECT_EQ(seen->OverwriteQuestions, (std::vector<std::string>{Folder + "/report.rtf", Folder + "/report.rtf"}));
  EXPECT_EQ(d->FileName, Folder + "/report.rtf");
  EXPECT_FALSE(d->Options & OpenOption(ofExtensionDifferent));

  // An extension the user typed is kept, case included. As it is not the default one, the dialog
  // sets ofExtensionDifferent.
  Script({[](TChooser& c) { c.Type("notes.TXT"); }, [](TChooser& c) { c.Accept(); }});
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName, Folder + "/notes.TXT");
  EXPECT_TRUE(d->Options & OpenOption(ofExtensionDifferent));
}

TEST_F(DialogsTest, LongNamesComeBackWhole) {
  std::string deep = Folder;
  // Six levels of 60 characters, made one at a time because create_directory does not create
  // missing parents.
  for (int i = 0; i < 6; ++i) {
    deep += "/" + std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directory(deep);
  }
  const std::string name = std::string(200, 'n') + ".rtf";
  const std::string path = deep + "/" + name;
  std::ofstream(path) << "x";
  // The part below Folder has 6 * 61 + 1 + 204 = 571 characters; this makes sure the whole path is
  // really over 600.
  ASSERT_GT(path.size(), 600u);
  auto d = MakeOpen();
  d->WriteInitialDir(deep);
  std::string whileOpen;
  d->OnSelectionChange = [&](TObject*) { whileOpen = d->ReadFileName(); };
  Script({[&](TChooser& c) { c.Select({name}); }, [](TChooser& c) { c.Accept(); }});
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(whileOpen, path);
  EXPECT_EQ(d->FileName, path);
}

TEST_F(DialogsTest, TheCallersAreaIsAskedAndToldOfChanges) {
  Touch("pic.png");
  auto d = MakeOpen();
  d->WriteInitialDir(Folder);
  d->Area = std::make_unique<TFileDialogArea>();
  // The dialog owns the area, so this reference holds only as long as d keeps it.
  TFileDialogArea& a = *d->Area;
  a.PreviewWidth = 40;
  a.PreviewHeight = 30;
  std::vector<std::string> previews;
  a.PaintPreview = [&](const std::string& Path, cairo_surface_t* Pixels) {
    previews.push_back(Path);
    // The surface must have the width asked for in PreviewWidth.
    return cairo_image_surface_get_width(Pixels) == 40;
  };
  a.ComboLabel = u"Encoding:";
  a.ComboItems = {u"Western", u"UTF-8"};
  a.ComboIndex = 0;
  a.CheckLabel = u"Read only";
  std::vector<std::string> log;
  a.OnComboChange = [&](int I) { log.push_back("combo:" + std::to_string(I)); };
  a.OnCheckChange = [&](bool On) { log.push_back(On ? "check:on" : "check:off"); };
  const std::string other = testsupport::TempDir("dialogs-moved").string();
  Script({[](TChooser& c) { c.Select({"pic.png"}); },
          [](TChooser& c) { c.PickCombo(1); },
          [](TChooser& c) { c.Check(true); },
          [&](TChooser&) {
            // Called from within a step because both setters need an open chooser; after Execute
            // the same call returns false.
            EXPECT_TRUE(d->SetChooserFolder(other));
            EXPECT_TRUE(d->SetChooserFileName("typed.rtf"));
          },
          [](TChooser& c) { c.Accept(); }});
  ASSERT_TRUE(d->Execute());
  const TChooser& c = *Backend().LastFileChooser();
  EXPECT_TRUE(c.Request.Preview);
  EXPECT_EQ(c.Request.ComboItems.size(), 2u);
  EXPECT_EQ(c.Request.CheckLabel, u"Read only");
  // Only the selection asked for a preview; the folder and name set from code added none.
  EXPECT_EQ(previews, (std::vector<std::string>{Folder + "/pic.png"}));
  EXPECT_EQ(log, (std::vector<std::string>{"combo:1", "check:on"}));
  // The choices made in the chooser are written back to the area, where the caller reads them
  // after Execute.
  EXPECT_EQ(a.ComboIndex, 1);
  EXPECT_TRUE(a.Checked);
  EXPECT_EQ(d->FileName, other + "/typed.rtf");
  EXPECT_FALSE(d->SetChooserFolder(Folder));  // closed
}

TEST_F(DialogsTest, InitialDirDropsATrailingSlashExceptTheRoot) {
  // The root consists of nothing but its slash, so cutting that would leave no path.
  struct {
    const char* Written;
    const char* Stored;
  } cases[] = {{"/home/ann/", "/home/ann"}, {"/home/ann", "/home/ann"}, {"/", "/"}, {"", ""}};
  auto d = MakeOpen();
  for (const auto& c : cases) {
    d->WriteInitialDir(c.Written);
    EXPECT_EQ(d->InitialDir(), c.Stored) << c.Written;
  }
}

TEST(FileFilterTest, PatternsMatchWithoutRegardToCase) {
  // Blanks after a semicolon are ignored, *.* also takes a name without a dot, and a pattern must
  // cover the whole name, so *.rtf refuses letter.rtf.bak.
  struct {
    const char* Patterns;
    const char* Name;
    bool Matches;
  } cases[] = {{"*.rtf", "Letter.RTF", true},       {"*.doc;*.docx", "a.DocX", true},
               {"*.doc; *.docx", "a.docx", true},   {"*.rtf", "letter.rtf.bak", false},
               {"*.*", "README", true},             {"*.txt", "notes", false},
               {"Makefile", "makefile", true}};
  for (const auto& c : cases)
    EXPECT_EQ(FileFilterMatches(SplitFilterPatterns(c.Patterns), c.Name), c.Matches) << c.Patterns << " " << c.Name;
}

TEST(FileFilterTest, DefaultExtensionOnlyWhenTheNameHasNone) {
  // Only a dot in the last part of the path counts, so /d.x/report has no extension. The leading
  // dot of .profile does not count either, while a closing dot does and leaves the name alone.
  struct {
    const char* Path;
    const char* Expected;
  } cases[] = {{"/d/report", "/d/report.rtf"}, {"/d/report.txt", "/d/report.txt"}, {"/d.x/report", "/d.x/report.rtf"},
               {"/d/.profile", "/d/.profile.rtf"}, {"/d/report.", "/d/report."}};
  for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.Path, "rtf"), c.Expected) << c.Path;
}

TEST_F(DialogsTest, TheLastResortNoticeIsTheDesktops) {
  EXPECT_EQ(MessageBoxW(nullptr, u"Disk full", u"Quillora", MB_OK), IDOK);
  // With no system message box set, App->MessageBox ends in the same desktop notice, its 8-bit
  // text converted to wide characters.
  SetSystemMessageBox(nullptr);
  App->MessageBox("Out of memory", "Error", MB_ICONERROR);
  ASSERT_EQ(Backend().Notices.size(), 2u);
  EXPECT_EQ(Backend().Notices[0].Text, u"Disk full");
  EXPECT_EQ(Backend().Notices[1].Caption, u"Error");
  EXPECT_EQ(Backend().Notices[1].Text, u"Out of memory");
}

}  // namespace
