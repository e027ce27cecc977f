// Templates: the built-in ones written into the templates folder once, the
// fall-backs when a template is missing, and the committed built-in
// templates being what their generator writes.
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Templates.h"

namespace fs = std::filesystem;

namespace {
// Checks how the templates folder is filled, what a new document falls back on when its template
// is missing, and which paths count as lying in the folder. The tests restart the program over the
// same home folder, so files left by one run are what the next one finds. The last test needs no
// program window: it runs the generator and compares its output with the committed files through
// Read.
std::string Read(const fs::path& Path) { return testsupport::ReadFile(Path); }
}  // namespace

TEST_F(ShellTest, TheBuiltInTemplatesAreWrittenOnceAndKeptButNotWithDontSaveSettings) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path folder = GetTemplatesFolder();
  EXPECT_EQ(folder, fs::path(HomeDir) / "Quillora/Templates/");
  EXPECT_FALSE(fs::exists(folder / "Normal.rtf")) << "nothing is written with -dss";
  Stop();

  // The second start is without -dss, so this time the templates are written. The file Didora
  // Vozo.rtf has the same content as the normal template.
  ASSERT_TRUE(Start({"-n"}));
  const fs::path source = testsupport::SourceDir() / "resources/data/DOCTEMPLATE";
  EXPECT_EQ(Read(folder / "Normal.rtf"), Read(source / "NORMAL.rtf"));
  EXPECT_EQ(Read(folder / "Plain.rtf"), Read(source / "PLAIN.rtf"));
  EXPECT_EQ(Read(folder / "Didora Vozo.rtf"), Read(source / "NORMAL.rtf"));
  Stop();

  // The user's own Normal template stays.
  std::ofstream(folder / "Normal.rtf", std::ios::binary) << "{\\rtf1\\ansi Letterhead\\par}";
  ASSERT_TRUE(Start({"-n"}));
  EXPECT_EQ(Read(folder / "Normal.rtf"), "{\\rtf1\\ansi Letterhead\\par}");
}

TEST_F(ShellTest, WithoutPlainRtfATextDocumentComesFromTheBuiltInPlainTemplateSilently) {
  ASSERT_TRUE(Start({"-n"}));
  // Removed only after the start, because a start without -dss is what writes this file.
  fs::remove(fs::path(GetTemplatesFolder()) / "Plain.rtf");
  Host.Shown.clear();
  ASSERT_TRUE(GetDocDispatcher()->NewDocument(nullptr, dfText, false));
  EXPECT_TRUE(Host.Shown.empty());
  TDoc* doc = GetDocDispatcher()->Get(0);
  EXPECT_EQ(doc->Format, dfText);
  EXPECT_EQ(fs::path(doc->FileName).extension(), ".txt");
  EXPECT_FALSE(doc->Modified);
}

TEST_F(ShellTest, AMissingTemplateGivesTheErrorThenADocumentFromNormal) {
  const TDefDocTemplates saved = Options.General.DefDocTemplates;
  ASSERT_TRUE(Start({"-dss", "-n"}));
  // Entry 2 is the one used for a new docx document; it now names a file that does not exist.
  Options.General.DefDocTemplates.Templates[2] = "Gone.docx";
  Host.Shown.clear();
  const bool made = GetDocDispatcher()->NewDocument(nullptr, dfDocx, false);
  // Put back before the checks, so that a failed ASSERT cannot leave the missing template in the
  // options for later tests.
  Options.General.DefDocTemplates = saved;
  ASSERT_TRUE(made);
  // Just one message is expected, and the document is made all the same, with the extension that
  // was asked for.
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("Cannot open file"), std::string::npos);
  EXPECT_NE(Host.Shown[0].find("Gone.docx"), std::string::npos);
  EXPECT_EQ(fs::path(GetDocDispatcher()->Get(0)->FileName).extension(), ".docx");
}

TEST_F(ShellTest, TheTemplatesFolderHoldsItsSubfoldersButNotItsNeighbours) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string folder = GetTemplatesFolder();
  struct TCase {
    std::string Path;
    bool Inside;
  };
  // The third path turns "Templates/" into "TemplatesX/": it begins with the folder's name but
  // lies beside it, so a comparison without the closing slash would wrongly accept it. The
  // folder's own path does not count as inside.
  const TCase cases[] = {{folder + "Letter.rtf", true},
                         {folder + "Work/Memo.rtf", true},
                         {folder.substr(0, folder.size() - 1) + "X/Letter.rtf", false},
                         {folder, false},
                         {HomeDir + "/Letter.rtf", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsInTemplatesFolder(c.Path), c.Inside) << c.Path;
  EXPECT_TRUE(IsBuiltInTemplatePath(folder + "Plain.rtf"));
  // The name is compared with regard to case: "plain.rtf" is not the built-in "Plain.rtf".
  EXPECT_FALSE(IsBuiltInTemplatePath(folder + "plain.rtf"));
}

TEST(BuiltInTemplates, TheCommittedTemplatesAreWhatTheGeneratorWrites) {
  const fs::path out = testsupport::TempDir("built-in-templates");
  // The command goes through the shell, so the output path is quoted in case it contains spaces.
  // Anything but 0 ends the test before files are compared.
  ASSERT_EQ(std::system((std::string(MAKE_TEMPLATES_PROGRAM) + " '" + out.string() + "'").c_str()), 0);
  const fs::path source = testsupport::SourceDir() / "resources/data/DOCTEMPLATE";
  for (const char* name : {"NORMAL.rtf", "PLAIN.rtf", "INDEXPREVIEW.rtf"})
    EXPECT_EQ(Read(out / name), Read(source / name)) << name << ": run tools/make_templates to write it again";
  EXPECT_NE(Read(source / "PLAIN.rtf").find("Courier New"), std::string::npos);
}
