// Revealed formatting (the three tables, touched tables, broken references)
// and similar-format selection with its two messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/RevealedFormatting.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"
#include "operations/RevealFormatting.h"
#include "operations/SimilarFormat.h"

namespace {

using edittest::LoadRtfBody;
using TSpan = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

// Flattens each range to start paragraph, start offset, end paragraph and end offset, so a whole
// result can be compared with a literal list. Fragment order is kept, so the comparisons check
// order as well as extent.
std::vector<TSpan> spans(const TCompoundFragment& f) {
  std::vector<TSpan> out;
  // Emptiness is asked of the compound itself rather than read from its count: a newly allocated
  // one already has an item 0, as revealAll relies on, so a count alone need not mean there is a
  // range.
  if (f.IsEmpty()) return out;
  for (std::int32_t i = 0; i < f.GetCount(); ++i) {
    const TFragment& g = *f.GetItem(i);
    out.emplace_back(g.StartPos.Par, g.StartPos.Offset, g.EndPos.Par, g.EndPos.Offset);
  }
  return out;
}

// The places of the entries of a property and value (all pairs), in entry order.
std::vector<std::vector<TSpan>> placesOf(const TDoc& doc, int table, std::int32_t property, std::int32_t value) {
  std::vector<std::vector<TSpan>> out;
  const TRevealedFormatting& t = doc.Reveal.Tables[table];
  // One inner list per matching entry, so the outer size counts entries and the inner size counts
  // the places of one entry. A value that occurs in two different pairs gives two inner lists.
  for (std::int32_t i : t.Find(property, value)) out.push_back(spans(*t.Entry(i).Places));
  return out;
}

std::int32_t len(const TDoc& doc, std::int32_t par) { return doc.GetPar(par)->GetLength(); }

// Reveals the main text and the notes as one range. The compound only carries that range into
// RevealFormatting and is released straight after; the tests read the results from doc.Reveal.
void revealAll(TDoc& doc) {
  TFragment whole;
  GetMainAndNotesRange(doc, whole);
  TCompoundFragment* all = AllocCompoundFragment();
  *all->GetItem(0) = whole;
  RevealFormatting(doc, *all);
  ReleaseCompoundFragment(all);
}

// Swaps two pieces of global state for each test, the message box host and the internal option
// flags, and puts both back afterwards. With the recording host in place, messages end up in
// host.Shown, where the tests compare them.
class RevealTest : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host;
  TMessageBoxHost* previous = nullptr;
  std::int32_t savedFlags = 0;

  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    // Saved before the flags are changed below, so TearDown restores the values from before the
    // test, even when a test sets further flags itself.
    savedFlags = Options.Internal.Flags;
    // Each run's own format, as when a selection is revealed.
    Options.Internal.Flags = (Options.Internal.Flags | InternalRevealRunFormat) & ~InternalRevealStyleRelative;
  }
  void TearDown() override {
    SetMessageBoxHost(previous);
    Options.Internal.Flags = savedFlags;
  }
};

}  // namespace

TEST_F(RevealTest, UniformTextIsOneFragmentPerValueAndRunsSplitWhereTheFormatChanges) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard one\\par two\\par\\pard plain {\\b bold} and {\\b more}\\par");
  revealAll(doc);
  // The size holds throughout: one fragment over the three paragraphs.
  const auto size = placesOf(doc, RevealCharTable, cfSize, 24);
  ASSERT_EQ(size.size(), 1u);
  EXPECT_EQ(size[0], (std::vector<TSpan>{{0, 0, 2, len(doc, 2)}}));
  // Bold text is two runs; plain text runs on from the first paragraphs
  // into the third.
  const auto bold = placesOf(doc, RevealCharTable, cfBold, 1);
  ASSERT_EQ(bold.size(), 1u);
  // The third paragraph reads "plain bold and more": "plain " takes offsets 0 to 6, "bold" 6 to
  // 10, " and " 10 to 15 and "more" 15 to 19. End offsets are exclusive.
  EXPECT_EQ(bold[0], (std::vector<TSpan>{{2, 6, 2, 10}, {2, 15, 2, 19}}));
  const auto plain = placesOf(doc, RevealCharTable, cfBold, 0);
  ASSERT_EQ(plain.size(), 1u);
  // These are the gaps between the bold runs. The first crosses two paragraph ends without
  // splitting, and the last starts at 19, after the final letter, so it covers just the paragraph
  // mark.
  EXPECT_EQ(plain[0], (std::vector<TSpan>{{0, 0, 2, 6}, {2, 10, 2, 15}, {2, 19, 2, len(doc, 2)}}));
  // The character style is never revealed; the paragraph's alignment is.
  EXPECT_EQ(doc.Reveal.Tables[RevealCharTable].Find(cfCharStyle, -1).size(), 0u);
  EXPECT_EQ(placesOf(doc, RevealParTable, pfAlignment, 0).size(), 1u);
}

TEST_F(RevealTest, IndentsAndSpacingAreRevealedAsPairs) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard\\li720 a\\par\\pard\\li720\\fi360 b\\par\\pard\\li720 c\\par");
  revealAll(doc);
  // Same left indent, different first-line indents: two entries.
  const auto left = placesOf(doc, RevealParTable, pfLeftIndent, 720);
  // The entries stand for the pairs 720 with 0 and 720 with 360. Looking up the left indent alone
  // finds both.
  ASSERT_EQ(left.size(), 2u);
  // The first and third paragraphs share a pair but stay two places, because the second lies
  // between them. Each runs from 0 to 2, the letter and its paragraph mark.
  EXPECT_EQ(left[0], (std::vector<TSpan>{{0, 0, 0, 2}, {2, 0, 2, 2}}));
  EXPECT_EQ(left[1], (std::vector<TSpan>{{1, 0, 1, 2}}));
}

TEST_F(RevealTest, SpecialCharactersAreRevealedOneByOne) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard a\\tab b\\tab c\\emdash d\\line e\\par");
  revealAll(doc);
  // The text starts a, tab, b, tab, so the tabs sit at offsets 1 and 3. They share one entry but
  // keep a place each. In this table the character kind is passed as both property and value.
  EXPECT_EQ(placesOf(doc, RevealSpecialTable, scTab, scTab),
            (std::vector<std::vector<TSpan>>{{{0, 1, 0, 2}, {0, 3, 0, 4}}}));
  EXPECT_EQ(placesOf(doc, RevealSpecialTable, scEmDash, scEmDash).size(), 1u);
  EXPECT_EQ(placesOf(doc, RevealSpecialTable, scLineBreak, scLineBreak).size(), 1u);
  // The paragraph mark is not revealed.
  EXPECT_EQ(placesOf(doc, RevealSpecialTable, scParagraphMark, scParagraphMark).size(), 0u);
}

TEST_F(RevealTest, AValueRunsOnThroughFollowingCellsAndTheTableIsListed) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard before\\par" + testsupport::RtfTableRows({{"a", "b"}, {"c", "d"}}, 1000) + "\\pard after\\par");
  revealAll(doc);
  // One fragment from the first paragraph to the last, over cells and row ends.
  const auto size = placesOf(doc, RevealCharTable, cfSize, 24);
  ASSERT_EQ(size.size(), 1u);
  // Paragraph indexes start at 0 and the main story comes first, so its count less one is the
  // "after" paragraph.
  const std::int32_t last = doc.StoryParCounts[StoryMain] - 1;
  EXPECT_EQ(size[0], (std::vector<TSpan>{{0, 0, last, len(doc, last)}}));
  TFragment table;
  // Paragraph 0 is "before", so paragraph 1 is the first cell and identifies the table.
  GetTableRange(doc, 1, table);
  EXPECT_EQ(spans(*doc.Reveal.TableRanges),
            (std::vector<TSpan>{{table.StartPos.Par, table.StartPos.Offset, table.EndPos.Par, table.EndPos.Offset}}));

  // Text outside tables touches none.
  TCompoundFragment* first = AllocCompoundFragment();
  // Covers "bef" of the first paragraph. Revealing this smaller range must also drop the table
  // listed by the previous call.
  first->SetFragment(0, 0, 0, 3);
  RevealFormatting(doc, *first);
  ReleaseCompoundFragment(first);
  EXPECT_TRUE(doc.Reveal.TableRanges->IsEmpty());
}

// The run is bold both directly and through its style, so the same text can be revealed in both
// modes: bold is listed when formats are absolute and left out when they are relative to the
// style.
TEST_F(RevealTest, StyleRelativeRevealingLeavesOutWhatTheStyleGives) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "{\\stylesheet{\\s0 Normal;}{\\s1\\b Strong;}}"
          "\\pard\\s1\\b strong {\\i italic}\\par");
  revealAll(doc);
  EXPECT_EQ(placesOf(doc, RevealCharTable, cfBold, 1).size(), 1u);

  Options.Internal.Flags |= InternalRevealStyleRelative;
  // The same range is about to be revealed again with only an option changed, so the remembered
  // selection is emptied first.
  doc.RevealSelection->Clear();
  revealAll(doc);
  EXPECT_EQ(placesOf(doc, RevealCharTable, cfBold, 1).size(), 0u);
  // Italic does not come from the style, so it remains: "strong " fills offsets 0 to 7 and
  // "italic" 7 to 13.
  EXPECT_EQ(placesOf(doc, RevealCharTable, cfItalic, 1), (std::vector<std::vector<TSpan>>{{{0, 7, 0, 13}}}));
  // The style itself stays revealed.
  EXPECT_EQ(placesOf(doc, RevealParTable, pfStyleIndex, doc.GetPar(0)->ParFormat().StyleIndex).size(), 1u);
}

TEST_F(RevealTest, ReferencesToMissingBookmarksAreBroken) {
  TDoc doc(false);
  LoadRtfBody(doc,
          "\\pard {\\*\\bkmkstart here}x{\\*\\bkmkend here} "
          "{\\field{\\*\\fldinst HYPERLINK \\\\l \"gone\"}{\\fldrslt lost}} "
          "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt out}} "
          "{\\field{\\*\\fldinst REF here}{\\fldrslt x}} "
          "{\\field{\\*\\fldinst REF nowhere}{\\fldrslt y}}\\par");
  revealAll(doc);
  std::vector<std::u16string> broken;
  for (std::int32_t i = 0; i < doc.Reveal.BrokenReferences.Count; ++i)
    broken.push_back(doc.Reveal.BrokenReferences.Get<TField>(i)->Instruction);
  // Of the four fields, two name a bookmark that does not exist. The REF to "here" finds its
  // bookmark, and the hyperlink without \l points outside the document, so no bookmark is expected
  // for it.
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_NE(broken[0].find(u"gone"), std::u16string::npos);
  EXPECT_NE(broken[1].find(u"nowhere"), std::u16string::npos);
  EXPECT_GE(doc.Reveal.Fields.Count, 4);
}

TEST_F(RevealTest, SimilarCharacterFormatIgnoresTheLanguage) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard plain {\\b bold} text {\\b\\lang1036 gras} {\\b\\i both}\\par\\pard {\\b last}\\par");
  // Selects "bold", the sample to match. The paragraph reads "plain bold text gras both".
  SetSelection(doc, 0, 6, 0, 10, 0);
  // A static local can be used by the lambda below without a capture. It outlives the test body,
  // so it is set to zero separately on each run.
  static int updates = 0;
  updates = 0;
  // The service is global, so the old handler is put back right after the call, before any
  // expectation is checked.
  const auto savedInvalidate = DocServices().InvalidateUI;
  DocServices().InvalidateUI = [] { ++updates; };
  SelectSimilarFormatting(doc, true, false);
  DocServices().InvalidateUI = savedInvalidate;
  // "gras" at 16 to 20 matches although its language differs, while "both" at 21 to 25 is left out
  // for being italic too. "last" ends at 4, before the paragraph mark, which lies outside the bold
  // group.
  EXPECT_EQ(spans(*doc.Selection), (std::vector<TSpan>{{0, 6, 0, 10}, {0, 16, 0, 20}, {1, 0, 1, 4}}));
  EXPECT_EQ(host.Shown, (std::vector<std::string>{"3 similarly formatted fragment(s) found."}));
  // The reveal tables are left for the new selection, and the window (with
  // the reveal page) is told to update.
  EXPECT_TRUE(doc.RevealSelection->IsEmpty());
  EXPECT_GE(updates, 1);
}

// The selected word is the sole bold run, so the search finds nothing beyond the selection itself.
// That counts as no match, and the message differs from the one that gives a count.
TEST_F(RevealTest, NothingSimilarLeavesTheSelection) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard plain {\\b bold} text\\par");
  SetSelection(doc, 0, 6, 0, 10, 0);
  SelectSimilarFormatting(doc, true, false);
  EXPECT_EQ(spans(*doc.Selection), (std::vector<TSpan>{{0, 6, 0, 10}}));
  EXPECT_EQ(host.Shown,
            (std::vector<std::string>{"The document contains no fragments formatted similarly to the current selection."}));
}

TEST_F(RevealTest, SimilarParagraphsMatchTheirIndentPairs) {
  TDoc doc(false);
  LoadRtfBody(doc, "\\pard\\li720 a\\par\\pard\\li720\\fi360 b\\par\\pard\\li720 c\\par\\pard\\qc d\\par");
  // An empty selection, just a caret, is enough to name the sample paragraph.
  SetSelection(doc, 0, 1, 0, 1, 0);
  SelectSimilarFormatting(doc, false, true);
  // Whole paragraphs are selected, marks included. The second has the same left indent but a
  // first-line indent of 360, and the fourth is centred with no indent, so neither matches.
  EXPECT_EQ(spans(*doc.Selection), (std::vector<TSpan>{{0, 0, 0, len(doc, 0)}, {2, 0, 2, len(doc, 2)}}));
  EXPECT_EQ(host.Shown, (std::vector<std::string>{"2 similarly formatted fragment(s) found."}));
}

// Every corpus document: each revealed character has one size (the size
// entries' places never overlap), and similar-format selection from the
// first character gives ordered, separate fragments inside the text.
TEST_F(RevealTest, CorpusDocumentsRevealEachCharacterOnce) {
  SKIP_WITHOUT_CORPUS(testsupport::SharedDir() / "corpus" / "rtf");
  FileServices().Quiet = true;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::SharedDir() / "corpus" / "rtf")) {
    if (entry.path().extension() != ".rtf") continue;
    // The options below hold a bare pointer into this string, so it must stay alive and unchanged
    // while the document loads.
    const std::string data = testsupport::ReadFile(entry.path());
    TDoc doc(true);
    TDocOpeningOptions options;
    options.FromMemory = 1;
    options.Format = dfRtf;
    options.Data = reinterpret_cast<const std::uint8_t*>(data.data());
    options.Size = static_cast<std::int32_t>(data.size());
    // A file that does not load is passed over and not counted; the check on the count at the end
    // keeps the test from passing when hardly any file was examined.
    if (!LoadDocument(doc, options)) continue;
    ++files;
    const std::string name = entry.path().filename().string();
    revealAll(doc);
    std::vector<TFragment> sized;
    const TRevealedFormatting& chars = doc.Reveal.Tables[RevealCharTable];
    for (std::int32_t i = 0; i < chars.Count(); ++i) {
      // Each size value has its own entry, so the places of all size entries are pooled to compare
      // them across values.
      if (chars.Entry(i).Property != cfSize) continue;
      const TCompoundFragment& places = *chars.Entry(i).Places;
      for (std::int32_t k = 0; k < places.GetCount(); ++k) sized.push_back(*places.GetItem(k));
    }
    // Places are in order within an entry, but those of different sizes interleave. Once sorted by
    // start, comparing neighbours is enough to rule out any overlap.
    std::sort(sized.begin(), sized.end(),
              [](const TFragment& a, const TFragment& b) { return CompareTextPos(a.StartPos, b.StartPos) < 0; });
    // Starts at 1 because each place is compared with the one before it; with none or one the loop
    // does not run. Equal positions pass, since one size may begin exactly where another ends.
    for (std::size_t k = 1; k < sized.size(); ++k)
      EXPECT_LE(CompareTextPos(sized[k - 1].EndPos, sized[k].StartPos), 0) << name << " fragment " << k;

    // The sample is the first character of the document, matched below on character and paragraph
    // format together.
    SetSelection(doc, 0, 0, 0, 1, 0);
    SelectSimilarFormatting(doc, true, true);
    TFragment whole;
    GetMainAndNotesRange(doc, whole);
    const TCompoundFragment& selected = *doc.Selection;
    for (std::int32_t k = 0; k < selected.GetCount(); ++k) {
      const TFragment& f = *selected.GetItem(k);
      EXPECT_LE(CompareTextPos(f.StartPos, f.EndPos), 0) << name;
      EXPECT_LE(CompareTextPos(f.EndPos, whole.EndPos), 0) << name;
      // Stricter than the check on sizes: selected fragments may not even touch, so 0 to 4
      // followed by 4 to 8 would fail where a single 0 to 8 passes.
      if (k > 0) { EXPECT_LT(CompareTextPos(selected.GetItem(k - 1)->EndPos, f.StartPos), 0) << name; }
    }
  }
  EXPECT_GT(files, 10);
}
