// Batch conversion over small folders in a temporary folder: which files a
// run takes, where their conversions go, the e-book and encrypted targets,
// the ends of a run (a damaged file, a cancelled password, a target that
// would replace a source), the dialog's checks and kept choices; then the
// shared corpus converted to RTF and read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "core/utils/Locale.h"
#include "files/Encryption.h"
#include "files/LoadDriver.h"
#include "codecs/zip/Zip.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/findform/PanelWindowFixture.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/panels/BatConv.h"
#include "ui/shell/Startup.h"

namespace fs = std::filesystem;

namespace {

// These two are file-level because the password hook is a plain function pointer and askPassword
// cannot capture the fixture. SetUp resets both, so one test's count or refusal does not carry
// over to the next.
std::int32_t PasswordQuestions = 0;
bool PasswordGiven = true;
// Answers in place of the password prompt. The password is filled in even when the result is
// false, so a cancel is told by the return value alone.
bool askPassword(std::u16string& Password) {
  ++PasswordQuestions;
  Password = u"secret words";
  return PasswordGiven;
}

// Looks a target format up by its exact, case-sensitive name, so the tests do not depend on the
// order of BatchTargets. An unknown name gives -1, which the callers pass on unchecked.
std::int32_t targetIndex(const std::string& Name) {
  for (std::int32_t i = 0; i < BatchTargetCount; ++i)
    if (Name == BatchTargets[i].Name) return i;
  return -1;
}

// Each test starts with an empty source folder and no destination folder, so a conversion has to
// create the destination itself.
class BatchConversion : public paneltest::TPanelWindowTest {
 protected:
  void SetUp() override {
    TPanelWindowTest::SetUp();
    InstallEngineServices();
    dir = testsupport::TempDir("batch-conversion");
    // Clears whatever the folder already holds; creating src below brings dir back with it.
    fs::remove_all(dir);
    src = dir / "A";
    dest = dir / "Dest";
    fs::create_directories(src);
    savedAsk = EncryptionHooks().AskSavingPassword;
    EncryptionHooks().AskSavingPassword = askPassword;
    PasswordQuestions = 0;
    PasswordGiven = true;
  }
  void TearDown() override {
    EncryptionHooks().AskSavingPassword = savedAsk;
    // The hooks set by the tests are lambdas that hold references to the test's local variables.
    // Those are gone by now, so the hooks must not outlive the test.
    BatchConversionHooks() = TBatchConversionHooks{};
    fs::remove_all(dir);
    TPanelWindowTest::TearDown();
  }
  // Body goes in as raw RTF, so a caller can write \par but would have to escape braces and
  // backslashes. The content is RTF whatever extension File has.
  void Rtf(const fs::path& File, const std::string& Body) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << "{\\rtf1\\ansi " << Body << "}";
  }
  // The main text of a file as the program reads it (each paragraph after its
  // list label, as qdoc prints it), paragraphs joined by "|". Like qdoc and
  // the conversion, the reading ends a document that closes with a table
  // with a paragraph mark.
  static std::string TextOf(const fs::path& File) {
    TDoc doc(true);
    doc.NoCopyQuestion = 1;
    doc.EnsureFinalMark = 1;
    TDocOpeningOptions o;
    o.FileName = File.string();
    o.Format = dfDetect;
    // A failed load gives a marker text rather than a test failure; the corpus test relies on it
    // to leave out files that cannot be read.
    if (!LoadDocument(doc, o)) return "<not loaded>";
    CloseDocumentFile(doc);
    std::u16string out;
    for (std::int32_t i = 0; i < doc.StoryParCounts[StoryMain]; ++i) {
      std::u16string t;
      GetParTextWithLabel(doc, i, t);
      out += (i ? u"|" : u"") + t;
    }
    std::string text;
    WideToUtf8(out, text);
    return text;
  }
  std::vector<std::string> Rel(const std::vector<std::string>& Files) const {
    std::vector<std::string> out;
    for (const auto& f : Files) out.push_back(fs::path(f).lexically_relative(src).string());
    return out;
  }
  // Maps each file's full path to its content, so comparing two snapshots shows added, removed and
  // changed files alike. Empty folders do not appear in it.
  std::map<std::string, std::string> Bytes(const fs::path& Folder) const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Folder))
      if (e.is_regular_file()) out[e.path().string()] = testsupport::ReadFile(e.path());
    return out;
  }

  fs::path dir, src, dest;
  bool (*savedAsk)(std::u16string&) = nullptr;
};

TEST_F(BatchConversion, TheRunTakesTheCheckedTypesAndKeepsTheRelativePaths) {
  // Both files really hold RTF, yet they are collected as .doc and .docx: the choice goes by the
  // file name, not by the content.
  Rtf(src / "B" / "x.doc", "placeholder");
  Rtf(src / "y.docx", "placeholder");
  Rtf(src / "a.rtf", "a");
  Rtf(src / ".hidden.rtf", "hidden");
  Rtf(src / "upper.RTF", "upper");
  // The numbers are indexes of source types: 0 takes .rtf, while 1 and 2 together take .doc and
  // .docx.
  const std::vector<std::int32_t> docTypes{1, 2};
  // ".doc" never takes ".docx": y.docx once.
  EXPECT_EQ(Rel(CollectBatchFiles(src.string(), docTypes, true)), (std::vector<std::string>{"B/x.doc", "y.docx"}));
  // Without subfolders B/x.doc drops out and only the file directly in the source folder is left.
  EXPECT_EQ(Rel(CollectBatchFiles(src.string(), docTypes, false)), (std::vector<std::string>{"y.docx"}));
  // Hidden files count; the extension is compared exactly.
  EXPECT_EQ(Rel(CollectBatchFiles(src.string(), {0}, false)), (std::vector<std::string>{".hidden.rtf", "a.rtf"}));
  EXPECT_EQ(BatchTargetName((src / "B" / "x.doc").string(), src.string(), dest.string(), targetIndex("DOCX")),
            (dest / "B" / "x.docx").string());
  // A slash at the end of either folder must not change the result: A/a.rtf still becomes
  // Dest/a.txt, with no doubled slash and no part of the path lost.
  EXPECT_EQ(BatchTargetName((src / "a.rtf").string(), src.string() + "/", dest.string() + "/", targetIndex("TXT")),
            (dest / "a.txt").string());
}

TEST_F(BatchConversion, FilesAreConvertedInTheirSubfoldersAndAVanishedOneIsPassedOver) {
  Rtf(src / "B" / "x.rtf", "In the subfolder.\\par Second line.");
  Rtf(src / "top.rtf", "At the top.");
  std::vector<std::string> files = CollectBatchFiles(src.string(), {0}, true);
  // The missing file goes between the two real ones, so the run has to get past it to reach the
  // last. The result of 2 counts the conversions made, not the three list entries.
  files.insert(files.begin() + 1, (src / "gone.rtf").string());
  EXPECT_EQ(ConvertBatch(files, src.string(), dest.string(), targetIndex("DOCX")), 2);
  ASSERT_TRUE(fs::exists(dest / "B" / "x.docx"));
  EXPECT_EQ(TextOf(dest / "B" / "x.docx"), "In the subfolder.|Second line.");
  EXPECT_EQ(TextOf(dest / "top.docx"), "At the top.");
}

TEST_F(BatchConversion, EncryptedTargetsAskThePasswordOnceAndACancelWritesNothing) {
  Rtf(src / "one.rtf", "One.");
  Rtf(src / "two.rtf", "Two.");
  const std::vector<std::string> files = CollectBatchFiles(src.string(), {0}, false);
  EXPECT_EQ(ConvertBatch(files, src.string(), dest.string(), targetIndex("COD")), 2);
  EXPECT_EQ(PasswordQuestions, 1);
  EXPECT_TRUE(fs::exists(dest / "one.cod"));
  EXPECT_TRUE(fs::exists(dest / "two.cod"));
  EXPECT_EQ(testsupport::ReadFile(dest / "one.cod").find("One."), std::string::npos) << "encrypted";
  // Removes the first run's output; otherwise its one.cod would still be there and the check after
  // the cancelled run would fail.
  fs::remove_all(dest);
  PasswordGiven = false;
  EXPECT_EQ(ConvertBatch(files, src.string(), dest.string(), targetIndex("COD")), 0);
  EXPECT_FALSE(fs::exists(dest / "one.cod"));
}

TEST_F(BatchConversion, AnEbookWithoutATitleIsNamedByItsFile) {
  Rtf(src / "Notes on birds.rtf", "Birds fly.");
  std::vector<std::string> made;
  // Replaces the MOBI step and records the path it is given. It returns false, and the run below
  // still counts the EPUB as one converted file.
  BatchConversionHooks().MakeMobi = [&](const std::string& File) {
    made.push_back(File);
    return false;
  };
  const std::vector<std::string> files = CollectBatchFiles(src.string(), {0}, false);
  EXPECT_EQ(ConvertBatch(files, src.string(), dest.string(), targetIndex("EPUB")), 1);
  const fs::path book = dest / "Notes on birds.epub";
  ASSERT_TRUE(fs::exists(book));
  EXPECT_EQ(made, std::vector<std::string>{book.string()});
  TUnpackedZip zip(testsupport::ReadFile(book), "/book/");
  std::string opf;
  // Finds the package file by its ending, so its place in the archive does not matter. The length
  // check comes first because size() - 4 is unsigned and would wrap round for a shorter name,
  // making substr throw.
  for (std::int32_t i = 0; i < zip.GetCount(); ++i)
    if (zip.Get(i).size() > 4 && zip.Get(i).substr(zip.Get(i).size() - 4) == ".opf") ReadZipEntry(zip, zip.Get(i), opf);
  // The ">" in front and the closing tag behind pin the whole title: the file name without its
  // extension and nothing more.
  EXPECT_NE(opf.find(">Notes on birds</dc:title>"), std::string::npos) << opf;
}

TEST_F(BatchConversion, ADamagedFileEndsTheRunAfterTheFilesBeforeIt) {
  Rtf(src / "a.rtf", "First.");
  // The signature of a ZIP entry followed by plain text: it starts like a DOCX but cannot be
  // unpacked. The space also ends the \x04 escape, which would otherwise take in any hex digits
  // that follow.
  std::ofstream(src / "b.docx", std::ios::binary) << "PK\x03\x04 this is no archive";
  Rtf(src / "c.rtf", "Third.");
  const std::vector<std::string> files = CollectBatchFiles(src.string(), {0, 2}, false);
  ASSERT_EQ(Rel(files), (std::vector<std::string>{"a.rtf", "b.docx", "c.rtf"}));
  // Only a.rtf counts. c.rtf is sound but comes after the damaged file, which ends the run, unlike
  // a vanished file, which is passed over.
  EXPECT_EQ(ConvertBatch(files, src.string(), dest.string(), targetIndex("DOCX")), 1);
  EXPECT_TRUE(fs::exists(dest / "a.docx"));
  EXPECT_FALSE(fs::exists(dest / "b.docx"));
  EXPECT_FALSE(fs::exists(dest / "c.docx"));
  EXPECT_FALSE(host.Shown.empty()) << "the loader's message";
}

TEST_F(BatchConversion, ATargetThatWouldReplaceASourceEndsTheRunAndLeavesTheSourcesAlone) {
  Rtf(src / "a.rtf", "First.");
  Rtf(src / "B" / "b.rtf", "Second.");
  const auto before = Bytes(src);
  const std::vector<std::string> files = CollectBatchFiles(src.string(), {0}, true);
  // With the same folder and format on both sides, the target of each file is the file itself. The
  // result of 0 shows that the run ends before anything is converted.
  EXPECT_EQ(ConvertBatch(files, src.string(), src.string(), targetIndex("RTF")), 0);
  EXPECT_EQ(Bytes(src), before);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_NE(host.Shown.back().find("which is being converted"), std::string::npos) << host.Shown.back();
}

// ---- the dialog ----------------------------------------------------------------------------

TEST_F(BatchConversion, TheDialogChecksItsChoicesAndKeepsThemForTheNextRun) {
  Rtf(src / "a.rtf", "First.");
  auto* form = CreateForm<TBatConvForm>(nullptr);
  form->GetHandle();
  // Has to be set before Prepare, which selects the target format from it.
  Options.LoadSave.BatConv_DestFmt = "TXT";
  form->Prepare(true);
  EXPECT_EQ(form->DestFmtCmbBx->GetItemIndex(), targetIndex("TXT"));
  std::vector<std::string> titles;
  BatchConversionHooks().ChooseFolder = [&](const std::string& Title, std::string& Folder) {
    titles.push_back(Title);
    // One hook serves both buttons. The title has already been added, so the size is 1 on the
    // first call, which gets the source folder, and 2 on the second, which gets the destination.
    Folder = titles.size() == 1 ? src.string() : dest.string();
    return true;
  };
  form->SrcBtnClick(nullptr);
  form->DestBtnClick(nullptr);
  EXPECT_EQ(titles, (std::vector<std::string>{"Choose a folder with documents to convert:",
                                              "Choose a folder to save converted documents to:"}));
  TDlgButton* ok = form->Buttons->ButtonsByKind[dbOK];
  // Starts from 0 so that a 0 after the click means OK was refused and the dialog stays open.
  form->ModalResult = 0;
  ok->Click();
  EXPECT_EQ(form->ModalResult, 0);
  EXPECT_EQ(LastMessage(), "Please choose at least one document type to convert.");
  form->TypeChkBx[3]->WriteChecked(true);  // ODT: none there
  ok->Click();
  EXPECT_EQ(form->ModalResult, 0);
  EXPECT_EQ(LastMessage(), "The specified source folder does not contain document files of the requested type.");
  // ODT stays checked as well: one checked type with a matching file is enough, and Files then
  // holds just a.rtf.
  form->TypeChkBx[0]->WriteChecked(true);
  ok->Click();
  EXPECT_EQ(form->ModalResult, 1);
  EXPECT_EQ(form->Files.size(), 1u);
  // The next run keeps the choices; a folder that vanished is reset.
  fs::create_directories(dest);
  form->Prepare(false);
  EXPECT_EQ(form->SrcPathEdt->GetText(), src.string());
  EXPECT_EQ(form->DestPathEdt->GetText(), dest.string());
  EXPECT_TRUE(form->TypeChkBx[0]->ReadChecked());
  fs::remove_all(dest);
  form->Prepare(false);
  // Only the loss of the old path is checked, not which folder takes its place.
  EXPECT_NE(form->DestPathEdt->GetText(), dest.string());
  form->Free();
}

// ---- the corpus ----------------------------------------------------------------------------

TEST_F(BatchConversion, TheCorpusConvertsToRtfAndReadsBackWithItsText) {
  const fs::path corpus = testsupport::SharedDir() / "corpus";
  SKIP_WITHOUT_CORPUS(corpus);
  // The files the readers take, copied into the source folder.
  std::map<std::string, std::string> sourceText;
  for (const char* kind : {"doc", "docx", "odt"}) {
    if (!fs::is_directory(corpus / kind)) continue;
    for (const auto& e : fs::directory_iterator(corpus / kind)) {
      if (!e.is_regular_file() || e.path().extension() != std::string(".") + kind) continue;
      const std::string text = TextOf(e.path());
      // An unreadable file must stay out of the source folder, because it would end the whole run
      // and leave the files after it unconverted.
      if (text == "<not loaded>") continue;
      // Keeping the folder of each kind stops targets from colliding: doc/x.doc and docx/x.docx
      // become doc/x.rtf and docx/x.rtf rather than one x.rtf.
      const fs::path copy = src / kind / e.path().filename();
      fs::create_directories(copy.parent_path());
      fs::copy_file(e.path(), copy);
      // Keyed by the copy's path, since the target name is worked out from that path below; the
      // text is the one read from the original.
      sourceText[copy.string()] = text;
    }
  }
  ASSERT_FALSE(sourceText.empty());
  const auto before = Bytes(src);
  const std::vector<std::string> files = CollectBatchFiles(src.string(), {1, 2, 3}, true);
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t converted = ConvertBatch(files, src.string(), dest.string(), targetIndex("RTF"));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The max keeps the division valid when nothing was converted. As an example, 40 files in 2
  // seconds print as 50.0 ms per file.
  std::printf("batch conversion: %d files, %.1f ms per file\n", converted, 1000.0 * seconds / std::max(1, converted));
  EXPECT_EQ(converted, static_cast<std::int32_t>(sourceText.size()));
  // One document keeps its text but not the form the text is compared in: a
  // character of a symbol font that the DOCX reader keeps as a Unicode
  // character comes back from RTF as the font's own byte, which the text
  // shows as a blank (both print the same character in qdoc's text).
  const std::set<std::string> knownRtfDifferences{"pandoc__unicode.docx"};
  for (const auto& [file, text] : sourceText) {
    const fs::path target = BatchTargetName(file, src.string(), dest.string(), targetIndex("RTF"));
    // Checked before the known differences are skipped, so even a document listed there must have
    // been converted.
    ASSERT_TRUE(fs::exists(target)) << file;
    if (knownRtfDifferences.count(fs::path(file).filename().string())) continue;
    EXPECT_EQ(TextOf(target), text) << file;
  }
  EXPECT_EQ(Bytes(src), before) << "the sources are untouched";
  // Walks the common parent folder rather than dest, so a stray file beside the two folders is
  // found too.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) {
      const std::string p = e.path().string();
      // rfind with position 0 can match only at the start, which makes it a prefix test.
      EXPECT_TRUE(p.rfind(src.string(), 0) == 0 || p.rfind(dest.string(), 0) == 0) << "written outside: " << p;
    }
}

}  // namespace
