// The attempt to hyphenate the word at a line end: which word is asked
// about, in which form, and when nothing is asked at all. The hyphenation
// data is a stand-in that records the words and allows a break after the
// second letter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/List.h"
#include "document/layout/Line.h"
#include "document/layout/LineEndHyphenation.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "files/LoadDriver.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Selection.h"
#include "operations/Editing.h"
#include "operations/Hyphenation.h"
#include "tests/document/layout/FixedMeasurer.h"
#include "tests/support/RecordingHost.h"

namespace {

std::vector<std::pair<std::int32_t, std::string>> Asked;
bool Elision = false;

class LineEndHyphenation : public ::testing::Test {
 protected:
  TLineEndHyphenationServices saved = LineEndHyphenationServices();
  TTextAccessServices savedText = TextAccessServices();
  void SetUp() override {
    TextAccessServices().IsSupportedFileExtension = [](const std::string& Ext) { return Ext == "txt"; };
    Asked.clear();
    Elision = false;
    TLineEndHyphenationServices& s = LineEndHyphenationServices();
    s.HasData = [](std::int32_t Lang) { return Lang != 10; };  // no Spanish data
    s.Hyphenate = [](std::int32_t Lang, const std::string& Word, std::vector<std::int32_t>& Positions) {
      Asked.emplace_back(Lang, Word);
      Positions.clear();
      if (Word.size() >= 4) Positions.push_back(2);
    };
    s.IsElisionLang = [](std::int32_t) { return Elision; };
    s.IsAllUpper = [](const std::string& Word) {
      for (char c : Word)
        if (c >= 'a' && c <= 'z') return false;
      return true;
    };
  }
  void TearDown() override {
    LineEndHyphenationServices() = saved;
    TextAccessServices() = savedText;
  }

  // The document of one paragraph of Text (RTF), with the header's controls.
  static void Load(TDoc& Doc, const std::string& Text, const std::string& Header = "\\hyphauto1") {
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + Header + "\\pard\\plain\\lang1033 " + Text +
                            "\\par}";
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    ASSERT_TRUE(LoadDocument(Doc, o));
  }
  // The points for a line of paragraph 0 that took CharCount characters,
  // WordFrom of them before the word.
  static std::vector<std::int32_t> Points(TDoc& Doc, std::int32_t CharCount, std::int32_t WordFrom,
                                          std::int32_t Index = 0) {
    TLine line;
    line.Par = Doc.GetPar(0);
    line.FirstChar = 0;
    line.SetCharCount(CharCount);
    line.Index = Index;
    std::vector<std::int32_t> points;
    HyphenateLineEndWord(Doc, line, WordFrom, points);
    return points;
  }
};

using TAsked = std::vector<std::pair<std::int32_t, std::string>>;

}  // namespace

TEST_F(LineEndHyphenation, TheWordAtTheLineEndInItsLookupForm) {
  struct TCase {
    const char* Name;
    const char* Text;
    std::int32_t CharCount, WordFrom;
    TAsked Asked;
    std::vector<std::int32_t> Points;
  } cases[] = {
      {"a word", "aaa hyphenation", 8, 4, {{9, "hyphenation"}}, {6}},
      {"the word before a comma", "aaa hyphenation, b", 15, 4, {{9, "hyphenation"}}, {6}},
      {"n' looked up as ng", "aaa huntin' b", 8, 4, {{9, "hunting"}}, {6}},
      {"'s dropped", "aaa John's b", 7, 4, {{9, "John"}}, {6}},
      {"one letter", "aaaa b", 5, 5, {}, {}},
      {"48 letters", "a aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 10, 2,
       {{9, std::string(48, 'a')}}, {4}},
      {"49 letters", "a aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 10, 2, {}, {}},
      {"a web address", "see www.example.com/page", 10, 4, {}, {}},
      {"an e-mail address", "mail someone@example.com", 10, 5, {}, {}},
      {"a file name", "open report.txt b", 8, 5, {}, {}},
      {"not a file name", "open report.qqq b", 8, 5, {{9, "report"}}, {7}},
      {"an optional hyphen of its own", "aaa hyph\\-enation", 9, 4, {}, {}},
      {"language none", "aaa {\\lang1024 hyphenation}", 8, 4, {}, {}},
      {"a language without data", "aaa {\\lang3082 hyphenation}", 8, 4, {}, {}},
      {"German", "aaa {\\lang1031 Silbentrennung}", 8, 4, {{7, "Silbentrennung"}}, {6}},
  };
  for (const TCase& c : cases) {
    TDoc doc(true);
    Load(doc, c.Text);
    Asked.clear();
    EXPECT_EQ(Points(doc, c.CharCount, c.WordFrom), c.Points) << c.Name;
    EXPECT_EQ(Asked, c.Asked) << c.Name;
  }
}

TEST_F(LineEndHyphenation, DocumentAndParagraphSwitches) {
  {
    TDoc doc(true);
    Load(doc, "aaa hyphenation", "\\hyphauto0");
    EXPECT_TRUE(Points(doc, 8, 4).empty());
    EXPECT_TRUE(Asked.empty());
  }
  {
    TDoc doc(true);
    Load(doc, "\\hyphpar0 aaa hyphenation");
    EXPECT_TRUE(Points(doc, 8, 4).empty());
    EXPECT_TRUE(Asked.empty());
  }
  {
    // Capitals: asked, but not hyphenated with the option off.
    TDoc doc(true);
    Load(doc, "aaa HYPHENATION", "\\hyphauto1\\hyphcaps0");
    EXPECT_TRUE(Points(doc, 8, 4).empty());
    EXPECT_EQ(Asked, (TAsked{{9, "HYPHENATION"}}));
    TDoc on(true);
    Load(on, "aaa HYPHENATION", "\\hyphauto1\\hyphcaps1");
    EXPECT_EQ(Points(on, 8, 4), std::vector<std::int32_t>{6});
  }
  {
    // Elision: the part after the apostrophe.
    Elision = true;
    TDoc doc(true);
    Load(doc, "aaa {\\lang1036 l'extraordinaire}", "\\hyphauto1");
    Asked.clear();
    EXPECT_EQ(Points(doc, 9, 4), std::vector<std::int32_t>{8});
    EXPECT_EQ(Asked, (TAsked{{12, "extraordinaire"}}));
  }
}

TEST_F(LineEndHyphenation, ConsecutiveLimit) {
  TDoc doc(true);
  Load(doc, "aaa hyphenation", "\\hyphauto1\\hyphconsec2");
  TPar* par = doc.GetPar(0);
  // Two lines above, the second hyphenated; then both.
  for (int i = 0; i < 2; ++i) par->Lines.Add(AllocLine(par));
  par->GetLine(1)->Flags |= lnHyphenated;
  EXPECT_EQ(Points(doc, 8, 4, 2), std::vector<std::int32_t>{6});
  par->GetLine(0)->Flags |= lnHyphenated;
  EXPECT_TRUE(Points(doc, 8, 4, 2).empty());
  par->ReleaseLines();
}

// A line that gave its positions up and reads them again is laid out as
// before: the same words hyphenated at the same points, the consecutive
// limit counting the lines above it.
TEST_F(LineEndHyphenation, LinesMakeTheirGivenUpPositionsAgainWithTheSameHyphens) {
  for (const char* limit : {"", "\\hyphconsec1"}) {
    TDoc doc(true);
    TFixedMeasurer measurer;
    SetLayoutMeasurer(doc, &measurer);
    Load(doc, "\\fs24 aaaa hyphenation hyphenation hyphenation hyphenation hyphenation",
         std::string("\\paperw3240\\margl720\\margr720\\hyphauto1") + limit);
    PaginateIfNeeded(doc);
    TPar* par = doc.GetPar(0);
    ASSERT_GE(par->GetLineCount(), 3) << limit;
    std::int32_t hyphenated = 0;
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
      TLine* line = par->GetLine(i);
      if (line->Flags & lnHyphenated) ++hyphenated;
      const std::vector<std::int32_t> built(line->HeldPositions().begin(), line->HeldPositions().end());
      line->DropPositions();
      ASSERT_TRUE(line->Flags & lnPositionsGivenUp) << limit << " " << i;
      EXPECT_EQ(std::vector<std::int32_t>(line->Positions().begin(), line->Positions().end()), built)
          << limit << " " << i;
    }
    EXPECT_GT(hyphenated, 0) << limit;
    DiscardLayout(doc);
  }
}

// The manual pass over a laid-out paragraph: the line layout's query finds
// the word that does not fit, how many of its letters fit with a hyphen, and
// the hyphen chosen in the dialog goes into the word.
namespace {
struct TDialogCall {
  std::u16string Word;
  std::vector<std::int32_t> Positions;
  std::int32_t MaxPosition = 0, LineStart = 0;
};
std::vector<TDialogCall> DialogCalls;
}  // namespace

TEST_F(LineEndHyphenation, TheManualPassAsksTheLineLayoutWhereTheWordBreaks) {
  const THyphenationHooks savedHooks = HyphenationHooks();
  testsupport::TRecordingHost host;
  TMessageBoxHost* previousHost = SetMessageBoxHost(&host);
  RegisterEditingWorkers();
  RegisterHyphenationWorker();
  InstallLineEndQuery();
  HyphenationHooks().ShowManualHyphenationDialog = [](const std::u16string& Word, std::int32_t,
                                                     const std::vector<std::int32_t>& Positions,
                                                     std::int32_t MaxPosition, std::int32_t LineStart,
                                                     std::int32_t& Chosen) {
    DialogCalls.push_back({Word, Positions, MaxPosition, LineStart});
    Chosen = MaxPosition;
    return true;
  };
  DialogCalls.clear();
  // Text 1800 twips wide, letters 120 ("i" 60), blanks and hyphens 60: after
  // "aaaa aaaa " 720 twips are left, "hyphe" and a hyphen take 660.
  TDoc doc(true);
  TFixedMeasurer measurer;
  SetLayoutMeasurer(doc, &measurer);
  Load(doc, "\\fs24 aaaa aaaa hyphenation", "\\paperw3240\\margl720\\margr720\\hyphauto0");
  PaginateIfNeeded(doc);
  ASSERT_GE(doc.GetPar(0)->GetLineCount(), 2);
  SetSelection(doc, 0, 0, 0, 0, 0);
  HyphenateManually(doc, THyphenationSettings{});
  ASSERT_EQ(DialogCalls.size(), 1u);
  EXPECT_EQ(DialogCalls[0].Word, u"hyphenation");
  EXPECT_EQ(DialogCalls[0].Positions, std::vector<std::int32_t>{2});
  EXPECT_EQ(DialogCalls[0].MaxPosition, 5);
  EXPECT_EQ(DialogCalls[0].LineStart, 0);
  std::string text(doc.GetPar(0)->CharText().View());
  if (!text.empty() && text.back() == scParagraphMark) text.pop_back();
  EXPECT_EQ(text, "aaaa aaaa hyphe\x10nation");
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(), "Hyphenation is complete.");
  DiscardLayout(doc);
  HyphenationHooks() = savedHooks;
  SetMessageBoxHost(previousHost);
}
