// The document dispatcher: the document limit, a file that is already open,
// the empty start-up document giving way, and how open files are recognised.
#include <filesystem>
#include <fstream>

#include "core/containers/Memory.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/shell/DocDispatcher.h"

namespace {
std::string WriteRtf(const std::filesystem::path& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << "{\\rtf1\\ansi " << Text << "\\par}";
  return Path.string();
}

void Type(TDoc& Doc, const char* Text) {
  TMemory text;
  text.AppendString(Text);
  std::uint16_t flags = 0;
  Doc.PerformOperation(okInputText, {&text, &flags});
}
}  // namespace

TEST_F(ShellTest, AtTheLimitNewAndOpenRefuseWithTheMessageAndChangeNothing) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  for (int i = 0; i < TDocDispatcher::MaxOpenDocuments; ++i) ASSERT_TRUE(d.NewDocument(nullptr, -1, false)) << i;
  ASSERT_EQ(d.Count(), 100);
  const std::string file = WriteRtf(testsupport::TempDir("shell-limit") / "more.rtf", "more");
  Host.Messages.clear();
  EXPECT_FALSE(d.NewDocument(nullptr, -1, false));
  EXPECT_FALSE(d.OpenDocument(file, dfDetect, 0));
  EXPECT_FALSE(d.OpenFile(file));
  EXPECT_EQ(d.Count(), 100);
  ASSERT_FALSE(Host.Messages.empty());
  EXPECT_NE(Host.Messages[0].find("no more than 100 documents can be opened together"), std::string::npos);
  // A restored safe copy is not limited.
  EXPECT_TRUE(d.OpenDocument(file, dfDetect, odRestoredSafeCopy));
  EXPECT_EQ(d.Count(), 101);
}

TEST_F(ShellTest, AnOpenFileOnlyComesToTheFrontUnlessModifiedThenYesReadsItAgain) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  auto dir = testsupport::TempDir("shell-reopen");
  const std::string a = WriteRtf(dir / "a.rtf", "first"), b = WriteRtf(dir / "b.rtf", "second");
  ASSERT_TRUE(d.OpenDocument(a, dfDetect, 0));
  ASSERT_TRUE(d.OpenDocument(b, dfDetect, 0));
  TDoc* docA = d.Get(0);
  EXPECT_EQ(GetActiveDoc(), d.Get(1));

  Host.Messages.clear();
  EXPECT_FALSE(d.OpenDocument(a, dfDetect, 0));
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(GetActiveDoc(), docA);
  EXPECT_TRUE(Host.Messages.empty());

  Type(*docA, "changed ");
  ASSERT_TRUE(docA->Modified);
  Host.Answers = {false};
  EXPECT_FALSE(d.OpenDocument(a, dfDetect, 0));
  ASSERT_EQ(Host.Messages.size(), 1u);
  EXPECT_NE(Host.Messages[0].find("This document is already being edited in Quillora."), std::string::npos);
  EXPECT_EQ(d.Get(0), docA);

  Host.Answers = {true};
  EXPECT_TRUE(d.OpenDocument(a, dfDetect, 0));
  ASSERT_EQ(d.Count(), 2);
  TDoc* again = d.FindDocument(a, true);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->Modified);
  EXPECT_EQ(GetActiveDoc(), again);
}

TEST_F(ShellTest, TheUntouchedStartUpDocumentGivesWayToTheFirstFileButNotOnceTypedInto) {
  auto dir = testsupport::TempDir("shell-first");
  const std::string a = WriteRtf(dir / "a.rtf", "a"), b = WriteRtf(dir / "b.rtf", "b");
  ASSERT_TRUE(Start({"-dss"}));
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  ASSERT_TRUE(GetDocDispatcher()->OpenFile(a));
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  EXPECT_EQ(GetDocDispatcher()->Get(0)->FileName, a);
  Stop();

  ASSERT_TRUE(Start({"-dss"}));
  Type(*GetDocDispatcher()->Get(0), "typed");
  ASSERT_TRUE(GetDocDispatcher()->OpenFile(b));
  EXPECT_EQ(GetDocDispatcher()->Count(), 2);
}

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
  EXPECT_FALSE(d.OpenDocument((dir / "link.rtf").string(), dfDetect, 0));
  EXPECT_EQ(GetActiveDoc(), d.Get(0));
  EXPECT_FALSE(d.OpenDocument((dir / "." / "A.rtf").string(), dfDetect, 0));
  EXPECT_EQ(d.Count(), 2);
}

TEST_F(ShellTest, ClosingTheActiveDocumentLeavesNoneActiveWhenItWasTheLast) {
  ASSERT_TRUE(Start({"-dss"}));
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  ASSERT_EQ(d.Count(), 2);
  d.CloseDocument(d.Get(1), true);
  EXPECT_EQ(GetActiveDoc(), d.Get(0));
  d.CloseDocument(d.Get(0), true);
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(GetActiveDoc(), nullptr);
}
