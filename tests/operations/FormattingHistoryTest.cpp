// Random formatting over random documents (styles, a list, two sections, a
// table row end; or, read from RTF, a real table and headers and footers in
// both sections), then everything undone: the document is what it was, and
// redoing everything gives what it became.
#include <gtest/gtest.h>

#include <random>

#include "FormatTestSupport.h"
#include "document/history/FormatSteps.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/TableRow.h"
#include "files/LoadDriver.h"
#include "operations/Formatting.h"
#include "operations/FormattingSteps.h"
#include "operations/PageSettings.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;
using formattest::SplitIntoTwoSections;
using formattest::State;

namespace {

// The test parameter is the seed, and the document and the operations both come from picks on the
// one generator. In the same build a failing seed therefore replays the same run. Adding, removing
// or moving a pick shifts every later one, so each seed then stands for a different run.
class FormattingHistory : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    // The workers are set program-wide rather than per fixture, so they are taken out again here
    // and the next test starts with none.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    SetApplyStyleWorker(nullptr);
    DocServices() = TDocServices{};
    SectionServices() = TSectionServices{};
  }
  std::mt19937 rng;
  // Both ends are included and lo must not exceed hi. Standard libraries may map the same
  // generator output to different numbers, so a seed's run can differ between platforms.
  std::int32_t pick(std::int32_t lo, std::int32_t hi) { return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng); }

  void build(TDoc& doc) {
    std::vector<std::string> pars;
    const int n = pick(4, 9);
    // The letter follows the paragraph's index: the third paragraph with a pick of 3 is "ccc w". A
    // pick of 0 still leaves " w", so no paragraph starts out empty.
    for (int i = 0; i < n; ++i) pars.push_back(std::string(static_cast<std::size_t>(pick(0, 12)), 'a' + i) + " w");
    Fill(doc, pars);
    for (const char* name : {"Quote", "heading 1", "Aside"}) {
      auto* s = new TStyle(doc.Styles);
      s->Name = s->DisplayName = name;
      s->BasedOn = 0;
      s->CharFormat.Italic = pick(0, 1);
      s->ParFormat.LeftIndent = pick(0, 3) * 360;
      if (std::string(name) == "heading 1") {
        s->BuiltInId = 1;
        s->CharFormat.Bold = 1;
        s->ParFormat.OutlineLevel = 0;
      }
      doc.Styles->Add(s);
    }
    doc.Styles->RenumberStyles();
    auto* list = new TAutoList();
    doc.Lists->Add(list);
    const std::int32_t listId = doc.Refs.Add(list);
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) {
      TParFormat& f = doc.GetPar(i)->EditParFormat();
      f.StyleIndex = pick(0, doc.Styles->Count() - 1);
      // About one paragraph in three joins the list, at one of the nine levels 0 to 8.
      if (pick(0, 2) == 0) {
        f.List = listId;
        f.ListLevel = pick(0, 8);
      }
    }
    // The upper bound leaves at least one paragraph after the picked one. With the fewest
    // paragraphs, 4, the pick is 0 to 2.
    SplitIntoTwoSections(doc, pick(0, doc.GetParCount() - 2));
    // A row end in the second section, listed as the document lists the rows of its text.
    const std::int32_t rowEnd = doc.GetParCount() - 1;
    TPar* p = doc.GetPar(rowEnd - 1);
    if (!p->GetSectionBreak()) {
      auto* row = new TTableRow;
      // The id has to exist before the content record is written, because the record refers to the
      // row by that id.
      const std::int32_t rowId = doc.Refs.Add(row);
      doc.TableRows->Add(row);
      p->Content.Clear();
      AppendContentRecord(p->Content, ccRowEnd, rowId);
      // The content was replaced directly, not through an operation, so the paragraph's text has
      // to be brought in line with it by hand.
      p->RebuildCharText();
      p->EditParFormat().InTable = 1;
    }
  }

  // The same kinds of content read from RTF: styles, a 2 x 2 table, two
  // sections with a header and a footer each, and a list on some paragraphs.
  void buildFromRtf(TDoc& doc) {
    auto words = [this](char c) { return std::string(static_cast<std::size_t>(pick(1, 10)), c) + " w"; };
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\b heading 1;}{\\s2\\i Quote;}}"
        "\\sectd{\\header\\pard Head one\\par}{\\footer\\pard Foot one\\par}";
    rtf += "\\pard\\s1 " + words('a') + "\\par\\pard " + words('b') + "\\par";
    for (int row = 0; row < 2; ++row) rtf += testsupport::RtfTableRows({{words('c'), words('d')}}, 2000);
    rtf += "\\pard " + words('e') + "\\par";
    // \sectd puts the section properties back to their defaults. The second section brings its own
    // header and footer, since in RTF it would otherwise carry on with those of the first.
    rtf += "\\sect\\sectd{\\header\\pard Head two\\par}{\\footer\\pard Foot two\\par}";
    rtf += "\\pard\\s2 " + words('f') + "\\par\\pard " + words('g') + "\\par}";
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    // The options only point into the string, so rtf must stay alive and unchanged until the load
    // returns.
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    // A failed assertion leaves only this function; the calling test carries on to its own checks.
    ASSERT_TRUE(LoadDocument(doc, o));
    // Undoing must stop at the loaded document, so the history starts empty here. The list formats
    // below are written straight into the paragraphs, before the test takes its first State.
    doc.ClearUndoHistory();
    auto* list = new TAutoList();
    doc.Lists->Add(list);
    const std::int32_t listId = doc.Refs.Add(list);
    for (std::int32_t i = 0; i <= doc.GetStoryLastPar(StoryMain); ++i) {
      TParFormat& f = doc.GetPar(i)->EditParFormat();
      if (!f.InTable && pick(0, 2) == 0) {
        f.List = listId;
        f.ListLevel = pick(0, 8);
      }
    }
  }

  // The end paragraph is picked from the start paragraph on, so the range never runs backwards
  // across paragraphs. The start offset stays before the paragraph's last position, which needs a
  // length of at least 1, while the end may lie right after it.
  TFragment randomRange(TDoc& doc) {
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    const std::int32_t a = pick(0, last), b = pick(a, last);
    TFragment f;
    MakeFragment(a, pick(0, doc.GetPar(a)->GetLength() - 1), b, pick(0, doc.GetPar(b)->GetLength()), f);
    // Within one paragraph the offsets can come out reversed: 5 and 2 become 2 to 5. Equal offsets
    // stay as an empty range.
    if (a == b && f.EndPos.Offset < f.StartPos.Offset) std::swap(f.StartPos.Offset, f.EndPos.Offset);
    return f;
  }

  void randomOperation(TDoc& doc) {
    TFragment r = randomRange(doc);
    doc.Selection->SetFragment(r.StartPos.Par, r.StartPos.Offset, r.EndPos.Par, r.EndPos.Offset);
    doc.Caret = r.EndPos;
    // Several operations below get no range and work from the document's own state, so selection,
    // caret and current format must agree before one is chosen.
    UpdateCurrentFormat(doc);
    std::uint8_t flags = 0;
    switch (pick(0, 17)) {
      case 0: {
        TPageParams p;
        std::memset(&p, 0, sizeof p);
        // Zero would count as a real measure, so all eight start as unset and only the margins
        // picked below get values. One time in four neither margin is picked.
        for (std::int32_t* v : {&p.PageWidth, &p.PageHeight, &p.LeftMargin, &p.RightMargin, &p.TopMargin,
                                &p.BottomMargin, &p.HeaderDistance, &p.FooterDistance})
          *v = FormatUnset;
        if (pick(0, 1)) p.LeftMargin = pick(0, 20000);
        if (pick(0, 1)) p.TopMargin = pick(0, 20000);
        TApplyToRecord t{atSelectedText, r};
        doc.PerformOperation(okPageParams, {&p, &t});
        break;
      }
      case 1: {
        TParFormat f = UnsetParFormat;
        // The value is not fitted to the field, so a field meant for a small choice may get 900.
        // Undo has to bring back the old value all the same.
        f.Field(pick(0, pfContextualSpacing)) = pick(-720, 1440);
        doc.PerformOperation(okParFormat, {doc.Selection, nullptr, &f});
        break;
      }
      case 2: {
        TCharFormat f = UnsetCharFormat;
        const int field = pick(cfBold, cfEngrave);
        f.Field(field) = pick(0, 1);
        doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &f, &flags});
        break;
      }
      case 3: {
        std::int32_t field = std::array<int, 3>{cfSize, cfSpacing, cfRaise}[static_cast<std::size_t>(pick(0, 2))];
        // Sizes count in half points, so a step of 4 is two points. A step of 0 can come up as
        // well.
        std::int32_t step = pick(-4, 4);
        doc.PerformOperation(okCharFormatStep, {&field, &step});
        break;
      }
      case 4: {
        TFormatTabsRecord rec;
        rec.DefaultTab = pick(1, 4) * 360;
        if (pick(0, 1)) rec.TabTable = pick(-1, 3);
        doc.PerformOperation(okTabs, {&rec});
        break;
      }
      case 5: {
        std::uint8_t character = static_cast<std::uint8_t>(pick(0, 1));
        doc.PerformOperation(okResetFormat, {doc.Selection, nullptr, &character});
        break;
      }
      case 6: {
        std::uint8_t mode = static_cast<std::uint8_t>(pick(0, 7));
        std::int32_t step = pick(-1, 1) * 360;
        doc.PerformOperation(okParFormatStep, {doc.Selection, nullptr, &mode, &step});
        break;
      }
      case 7: {
        std::int32_t style = pick(0, doc.Styles->Count() - 1);
        std::uint8_t byIndex = static_cast<std::uint8_t>(pick(0, 1));
        doc.PerformOperation(okApplyStyle, {&style, &byIndex});
        break;
      }
      case 8: {
        std::int32_t style = -1;
        doc.PerformOperation(okUpdateStyle, {&style});
        break;
      }
      case 9: {
        std::int32_t language = pick(0, 1) ? 1033 : 1036;
        doc.PerformOperation(okDefaultLanguage, {&language});
        break;
      }
      case 10: {
        TSectFormat f;
        // The byte field uses 255 where the column count uses FormatUnset. Each is left unset half
        // the time, independently of the other.
        f.BreakKind = pick(0, 1) ? 255 : static_cast<std::uint8_t>(pick(0, 3));
        f.ColumnCount = pick(0, 1) ? FormatUnset : pick(1, 3);
        doc.PerformOperation(okFormatSections, {&f, &r});
        break;
      }
      case 11: {
        // Read afresh each time, because earlier operations may have moved the end of the first
        // section or joined the sections.
        std::int32_t par = doc.Sections->Get<TSection>(0)->LastPar;
        std::uint8_t kind = static_cast<std::uint8_t>(pick(0, 3));
        doc.PerformOperation(okSectionBreak, {&par, &kind});
        break;
      }
      case 12: {
        TDocProps props = doc.Props;
        props.Title = pick(0, 1) ? u"A" : u"B";
        doc.PerformOperation(okDocProps, {&props});
        break;
      }
      case 13: {
        std::uint8_t value = static_cast<std::uint8_t>(pick(0, 3));
        doc.PerformOperation(okNoteSeparator, {&value});
        break;
      }
      case 14: {
        // Locks the selection, or releases every lock.
        doc.UpdateFieldIndex();
        // The operation gets a copy, so the list it reads is not the document's own list, which
        // may change while locks are released. Null asks for a lock on the selection instead.
        TList locks;
        locks.AppendList(*doc.LockedRanges);
        doc.PerformOperation(okLockSelection, {pick(0, 1) == 0 ? nullptr : &locks});
        break;
      }
      case 15: {
        // The format brush with a picked paragraph format.
        TParFormat f = UnsetParFormat;
        f.Alignment = pick(0, 3);
        f.SpaceAfter = pick(0, 400);
        // With an empty style name the brush applies the picked formats rather than a style. Both
        // the paragraph and character picks are set anew here, so nothing from an earlier brush
        // carries over.
        SetParFormatClipboard(f, "");
        BrushCharFormat() = UnsetCharFormat;
        BrushCharFormat().Italic = pick(0, 1);
        doc.PerformOperation(okFormatBrush, {});
        break;
      }
      case 16: {
        // The second section takes the first one's formatting, which joins them.
        if (doc.Sections->Count < 2) break;
        doc.PerformOperation(okMergeSections, {doc.Sections->Get<TSection>(1), doc.Sections->Get<TSection>(0)});
        break;
      }
      default: {
        auto* info = new TFormatStyleListInfo();
        info->StyleIndex = pick(0, doc.Styles->Count() - 1);
        doc.PerformOperation(okFormatStyles, {static_cast<void*>(info)});
        break;
      }
    }
  }
};

}  // namespace

TEST_P(FormattingHistory, UndoingEverythingGivesTheOriginal) {
  rng.seed(GetParam());
  TDoc doc(false);
  build(doc);
  const std::string original = State(doc);
  for (int i = 0; i < 60; ++i) randomOperation(doc);
  // Some picks change nothing and record nothing, so fewer than 60 entries are normal. Without
  // this lower bound the comparisons below could pass on a document that was hardly touched.
  EXPECT_GT(doc.History->Count, 20);  // the runs did change the document
  const std::string changed = State(doc);
  while (doc.HistoryIndex >= 0) doc.UndoStep(true);
  // HistoryIndex is the last operation still done, and -1 once all are undone. Redoing starts from
  // this state, so a mismatch here can also show up in the second comparison.
  EXPECT_EQ(State(doc), original);
  while (doc.HistoryIndex < doc.History->Count - 1) doc.RedoStep();
  EXPECT_EQ(State(doc), changed);
}

TEST_P(FormattingHistory, UndoingEverythingGivesTheOriginalWithATableAndHeaders) {
  rng.seed(GetParam());
  TDoc doc(false);
  buildFromRtf(doc);
  // A negative paragraph means there is no header and footer story, and the run would not test
  // what its name says. This also ends the test early when loading failed.
  ASSERT_GE(doc.GetStoryFirstPar(StoryHeadersFooters), 0);
  const std::string original = State(doc);
  for (int i = 0; i < 60; ++i) randomOperation(doc);
  EXPECT_GT(doc.History->Count, 20);
  const std::string changed = State(doc);
  while (doc.HistoryIndex >= 0) doc.UndoStep(true);
  EXPECT_EQ(State(doc), original);
  while (doc.HistoryIndex < doc.History->Count - 1) doc.RedoStep();
  EXPECT_EQ(State(doc), changed);
}

// Each seed runs both tests, which makes 16 runs. A new seed is a cheap way to widen the coverage.
INSTANTIATE_TEST_SUITE_P(Seeds, FormattingHistory, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));
