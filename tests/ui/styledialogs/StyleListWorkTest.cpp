// The working style list behind the style list editor and the Styles page:
// new style names, deleting with and without derived styles, re-parenting,
// and the checks of OK.
#include <gtest/gtest.h>

#include <memory>

#include "document/history/FormatSteps.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/dialogs/styles/StyleListWork.h"

using namespace dlgtest;

namespace {

// Normal <- Heading 1 <- Sub <- SubSub, Normal <- Other.
const char* const BasedOnSheet =
    "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}{\\s2\\sbasedon1 Sub;}{\\s3\\sbasedon2 SubSub;}"
    "{\\s4\\sbasedon0 Other;}}\\pard\\s2 a\\par\\pard\\s3 b";

class StyleListWork : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    Reset();
  }
  // A fresh document and working copy.
  void Reset() {
    work.reset();
    info.reset();
    host.Shown.clear();
    Open(BasedOnSheet);
    info = std::make_unique<TFormatStyleListInfo>();
    info->NewStyles = new TStyleList(doc.get());
    info->NewStyles->Refs = &doc->Refs;
    info->NewStyles->Assign(*doc->Styles);
    work = std::make_unique<TStyleListWork>(*info);
  }
  void TearDown() override {
    work.reset();
    info.reset();
    TDialogTest::TearDown();
  }
  std::int32_t index(const std::string& Name) const { return info->NewStyles->IndexOfDisplayName(Name); }
  std::vector<std::intptr_t> ints(const TList& L) const {
    std::vector<std::intptr_t> v;
    for (std::int32_t i = 0; i < L.Count; ++i) v.push_back(L.GetInt(i));
    std::sort(v.begin(), v.end());
    return v;
  }
  std::unique_ptr<TFormatStyleListInfo> info;
  std::unique_ptr<TStyleListWork> work;
};

}  // namespace

TEST_F(StyleListWork, NewStyleNamesSkipNamesAndDisplayNames) {
  TStyleList& styles = *info->NewStyles;
  EXPECT_EQ(TStyleListWork::NewStyleName(styles), "Style 1");
  const std::int32_t first = work->AddNewStyle();
  EXPECT_EQ(styles.GetStyle(first)->Name, "Style 1");
  EXPECT_EQ(styles.GetStyle(first)->BasedOn, 0);
  EXPECT_EQ(styles.GetStyle(first)->NextStyle, first);
  EXPECT_EQ(work->Initial.back(), -1);
  const std::int32_t second = work->AddNewStyle();
  EXPECT_EQ(styles.GetStyle(second)->Name, "Style 2");
  // A display name (not the name) with number 3 blocks it too; case does not count.
  styles.GetStyle(index("Other"))->DisplayName = "style 3";
  EXPECT_EQ(TStyleListWork::NewStyleName(styles), "Style 4");
  work->DropNewStyle(second);
  EXPECT_EQ(styles.Count(), doc->Styles->Count() + 1);
  EXPECT_EQ(work->Initial.size(), static_cast<std::size_t>(styles.Count()));
}

TEST_F(StyleListWork, DeletingNormalIsRefusedAndQuietlyToo) {
  EXPECT_FALSE(work->DeleteStyle(0, false));
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "Style \"Normal\" is the default style and cannot be deleted.");
  EXPECT_FALSE(work->DeleteStyle(0, true));
  EXPECT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(info->NewStyles->Count(), doc->Styles->Count());
  EXPECT_EQ(info->DeletedStyles->Count, 0);
}

TEST_F(StyleListWork, DeletingWithDerivedStylesFollowsTheAnswer) {
  struct TCase {
    TModalResult Answer;
    bool Deleted;
    std::vector<std::string> Left;       // styles left besides Normal and Other
    std::vector<std::intptr_t> DeletedIndexes; // document indexes recorded as deleted
    std::vector<std::intptr_t> Changed;  // and as changed
  };
  const TCase cases[] = {
      {mrYes, true, {}, {1, 2, 3}, {}},
      {mrNo, true, {"Sub", "SubSub"}, {1}, {2, 3}},
      {mrCancel, false, {"Heading 1", "Sub", "SubSub"}, {}, {}},
  };
  for (const TCase& c : cases) {
    Reset();
    host.Answer = c.Answer;
    info->StyleIndex = index("SubSub");
    EXPECT_EQ(work->DeleteStyle(index("Heading 1"), false), c.Deleted) << c.Answer;
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].find("The following styles are based on the \"Heading 1\" style:\r\r\rSub, SubSub"), 0u);
    for (const std::string& name : c.Left) EXPECT_GE(index(name), 0) << name << " answer " << c.Answer;
    EXPECT_EQ(ints(*info->DeletedStyles), c.DeletedIndexes) << c.Answer;
    EXPECT_EQ(ints(*info->RedefinedStyles), c.Changed) << c.Answer;
    if (c.Answer == mrNo) {
      // Sub is based on Normal now; the highlight is Normal; the style to apply follows SubSub.
      EXPECT_EQ(info->NewStyles->GetStyle(index("Sub"))->BasedOn, 0);
      EXPECT_EQ(work->Highlighted, 0);
      EXPECT_EQ(info->StyleIndex, index("SubSub"));
    }
    if (c.Answer == mrYes) { EXPECT_EQ(info->StyleIndex, -1); }
  }
}

TEST_F(StyleListWork, DeletingALeafAsksOnceAndNoCancels) {
  host.Answer = mrNo;
  EXPECT_FALSE(work->DeleteStyle(index("Other"), false));
  EXPECT_EQ(host.Shown.back(), "Are you sure that you want to delete style \"Other\"?");
  host.Answer = mrYes;
  const std::int32_t subsub = index("SubSub");
  EXPECT_TRUE(work->DeleteStyle(subsub, false));
  EXPECT_EQ(index("SubSub"), -1);
  EXPECT_EQ(work->Highlighted, index("Sub"));  // its base
}

TEST_F(StyleListWork, ReparentingRefusesItselfItsBaseAndItsDescendants) {
  const std::int32_t h1 = index("Heading 1"), sub = index("Sub"), subsub = index("SubSub"), other = index("Other");
  struct TCase {
    std::int32_t Source, Target;
    bool Allowed;
  };
  const TCase cases[] = {
      {h1, h1, false},      // itself
      {h1, 0, false},       // its current base: nothing to do
      {h1, subsub, false},  // a child of a child
      {h1, sub, false},     // its own child
      {subsub, other, true},
      {other, subsub, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(work->CanReparent(c.Source, c.Target), c.Allowed) << c.Source << "->" << c.Target;
  EXPECT_TRUE(work->Reparent(sub, other));
  EXPECT_EQ(info->NewStyles->GetStyle(sub)->BasedOn, other);
  EXPECT_EQ(ints(*info->RedefinedStyles), (std::vector<std::intptr_t>{2, 3}));  // Sub and SubSub
  EXPECT_FALSE(work->Reparent(other, subsub));  // now below Other
}

TEST_F(StyleListWork, ChecksOfOkFindDuplicateNamesAndSharedHotKeys) {
  std::int32_t rename = -1;
  EXPECT_EQ(work->Check(rename), 0);
  // Names that differ only in case: the later one is to be renamed.
  info->NewStyles->GetStyle(index("Other"))->DisplayName = "SUB";
  EXPECT_EQ(work->Check(rename), 1);
  EXPECT_EQ(rename, 4);
  EXPECT_EQ(host.Shown.back(),
            "The style list contains several styles with the same \"SUB\" name. Duplicate names are not allowed. "
            "Please rename style(s).");
  info->NewStyles->GetStyle(4)->DisplayName = "Other";
  info->NewStyles->GetStyle(1)->HotKey = info->NewStyles->GetStyle(4)->HotKey = 0x3104;  // Ctrl+1
  host.Answer = mrCancel;
  EXPECT_EQ(work->Check(rename), 2);
  EXPECT_EQ(host.Shown.back().find("Styles \"Heading 1\" and \"Other\" have same hot key ("), 0u);
  host.Answer = mrIgnore;
  EXPECT_EQ(work->Check(rename), 0);
}

TEST_F(StyleListWork, ImportedStylesAreAddedOrReplaceTheirNamesakes) {
  TDoc source(false);
  {
    const std::string rtf = cmdtest::Rtf("{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\qc Other;}{\\s2\\sbasedon1 Quote;}}x");
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    ASSERT_TRUE(LoadDocument(source, o));
  }
  TImportStylesInfo import;
  import.Mode = 1;  // replace after asking (no asker here: Yes)
  import.Source = source.Styles;
  import.ToImport.AddInt(2);  // Quote, which brings its base Other along
  ASSERT_TRUE(work->MergeImport(import, &source));
  const std::int32_t quote = index("Quote"), other = index("Other");
  ASSERT_GE(quote, 5);
  EXPECT_EQ(work->Initial[static_cast<std::size_t>(quote)], -1);
  EXPECT_EQ(info->NewStyles->GetStyle(quote)->BasedOn, other);
  EXPECT_EQ(info->NewStyles->GetStyle(other)->ParFormat.Alignment, 1);
  // Other replaced, and Normal, its base, which the import follows.
  EXPECT_EQ(ints(*info->RedefinedStyles), (std::vector<std::intptr_t>{0, 4}));
  EXPECT_EQ(work->Highlighted, quote);
  std::int32_t rename = -1;
  EXPECT_EQ(work->Check(rename), 0);
}
