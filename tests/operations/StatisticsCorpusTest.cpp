// Statistics of the RTF documents of the shared corpus, whole and in a
// selection of several fragments, against a plain count that asks the word
// and sentence lookups at every word and remembers every place it counted;
// and counts kept for unchanged paragraphs against fresh ones while random
// edits, undo and redo change a document.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <utility>

#include "core/ui/MessageBox.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "EditTestSupport.h"
#include "core/Exceptions.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "tests/support/Corpus.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"

namespace {

// Places are kept as keys, not as numbers, so a line, word or sentence reached through two
// fragments counts once. Pairs hold the paragraph and then the line index or the character offset.
struct TPlainCount {
  std::set<std::int32_t> Pars;
  std::set<std::pair<std::int32_t, std::int32_t>> Lines, Words, Sentences;
};

// Walks the fragment paragraph by paragraph, adding to sets that the caller passes on from one
// fragment to the next. Only the first and last paragraphs are cut to the fragment's offsets;
// those between are taken from 0 to their full length.
void countPlainly(TDoc& doc, const TFragment& f, TPlainCount& count) {
  for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < doc.GetParCount(); ++par) {
    if (IsRowEndPar(doc, par) || IsInMergedCell(doc, par)) continue;
    TPar* p = doc.GetPar(par);
    const std::int32_t from = par == f.StartPos.Par ? f.StartPos.Offset : 0;
    const std::int32_t to = std::min(par == f.EndPos.Par ? f.EndPos.Offset : p->GetLength(), p->GetLength());
    count.Pars.insert(par);
    if (p->GetLineCount() > 0) {
      for (std::int32_t l = p->FindLine(from, 0, false), b = p->FindLine(to, 0, true); l <= b && l >= 0; ++l)
        count.Lines.insert({par, l});
    } else {
      count.Lines.insert({par, 0});
    }
    TTextPos pos{par, from, 0, 0};
    while (pos.Par == par && pos.Offset < to) {
      TTextSpan w;
      GetWordAt(doc, pos, w);
      // A word counts only if it begins exactly at this position, so a fragment that starts inside
      // a word does not count that word. The sentence lookup runs only for a word newly put in the
      // set.
      if (w.Length > 0 && w.Pos.Par == par && w.Pos.Offset == pos.Offset && count.Words.insert({par, pos.Offset}).second &&
          IsSentenceStart(doc, pos))
        count.Sentences.insert({par, pos.Offset});
      TTextPos next;
      NextWordStart(doc, pos, next);
      // Without a step forward the loop would never end, so it stops here.
      if (CompareTextPos(next, pos) <= 0) break;
      pos = next;
    }
  }
}

}  // namespace

TEST(StatisticsCorpus, CountsAsAPlainCountDoes) {
  SKIP_WITHOUT_CORPUS(testsupport::SharedDir() / "corpus" / "rtf");
  testsupport::TRecordingHost host{mrNo};
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  // Short words count as capitalisation exceptions in some languages, so
  // that the language lookups of the sentence test are asked.
  const TTextAccessServices savedServices = TextAccessServices();
  // The rule depends on both arguments: a four-letter word is an exception in language 1033, which
  // leaves 1 when divided by 3, but not in 1035, which leaves 0.
  TextAccessServices().IsCapSentException = [](const std::string& Word, std::int32_t Language) {
    return Word.size() < 5 && Language % 3 != 0;
  };
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::SharedDir() / "corpus" / "rtf")) {
    if (entry.path().extension() != ".rtf") continue;
    const std::string data = testsupport::ReadFile(entry.path());
    TDoc doc(true);
    TDocOpeningOptions options;
    options.FromMemory = 1;
    options.Format = dfRtf;
    options.Data = reinterpret_cast<const std::uint8_t*>(data.data());
    options.Size = static_cast<std::int32_t>(data.size());
    // A file that does not load is passed over; the check on files at the end keeps the test from
    // passing with hardly any loaded.
    if (!LoadDocument(doc, options)) continue;
    ++files;
    doc.SetFlag(mfStatisticsWordsOnly, false);
    // The whole text, then every other paragraph from its second character
    // with the first paragraph's middle added last (out of order).
    for (int round = 0; round < 2; ++round) {
      std::vector<TFragment> parts;
      if (round == 1) {
        const std::int32_t last = doc.StoryParCounts[StoryMain] - 1;
        for (std::int32_t p = 1; p <= last; p += 2) {
          TFragment f;
          // Starts at the second character where there is one, so the range can begin inside a
          // word; a paragraph of length 1 is taken from 0.
          MakeFragment(p, doc.GetPar(p)->GetLength() > 1 ? 1 : 0, p, doc.GetPar(p)->GetLength(), f);
          parts.push_back(f);
        }
        TFragment first;
        MakeFragment(0, 0, 0, doc.GetPar(0)->GetLength() / 2, first);
        parts.push_back(first);
        doc.Selection->Clear();
        for (const TFragment& f : parts) {
          // A cleared selection still has an item 0 to write to, which takes the first fragment;
          // the others are added behind it.
          if (doc.Selection->IsEmpty()) {
            *doc.Selection->GetItem(0) = f;
          } else {
            doc.Selection->Insert(doc.Selection->GetCount(), f);
          }
        }
        if (!HasSelection(doc)) continue;
        parts.clear();
        // The plain count goes over what the selection holds after the inserts, in its own order,
        // rather than over the fragments as built here.
        for (std::int32_t k = 0; k < doc.Selection->GetCount(); ++k) parts.push_back(*doc.Selection->GetItem(k));
      } else {
        TFragment all;
        GetMainAndNotesRange(doc, all);
        parts.push_back(all);
      }
      TDocStatistics stats;
      ComputeStatistics(doc, false, stats);
      TPlainCount plain;
      for (const TFragment& f : parts) countPlainly(doc, f, plain);
      const std::string name = entry.path().filename().string() + (round ? " (selection)" : "");
      EXPECT_EQ(stats.WordCount, static_cast<std::int32_t>(plain.Words.size())) << name;
      EXPECT_EQ(stats.SentenceCount, static_cast<std::int32_t>(plain.Sentences.size())) << name;
      EXPECT_EQ(stats.ParagraphCount, static_cast<std::int32_t>(plain.Pars.size())) << name;
      EXPECT_EQ(stats.LineCount, static_cast<std::int32_t>(plain.Lines.size())) << name;
    }
  }
  EXPECT_GT(files, 10);
  TextAccessServices() = savedServices;
  SetMessageBoxHost(previous);
}

namespace {

// Sentences with abbreviations, initials, labels, ellipses, Spanish marks,
// a web address and a picture-free table, so that every rule of the
// sentence test is met somewhere.
const std::string editedRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
    "\\pard Mr. Brown left. 1) First item? {\\lang1034 \\'bfQu\\'e9 tal? \\'a1Hola!} Dr. J.R. Smith wrote. . . then "
    "stopped... See http://example.com/a.b for more.\\par"
    "\\pard \\'93Quoted.\\'94 Next one. e.g. this\\tab and that.\\par" +
    testsupport::RtfTableRows({{"Cell one. Two", "Cell two"}}, 3000) + "\\pard Last words here.\\par}";

// Read by the exception hook of the next test and flipped by its random steps, so the word rules
// can change while the text stays the same.
bool shortWordsAreExceptions = true;

}  // namespace

TEST(StatisticsCorpus, KeptCountsFollowEditsUndoAndRuleChanges) {
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  const TTextAccessServices savedServices = TextAccessServices();
  TextAccessServices().IsCapSentException = [](const std::string& Word, std::int32_t) {
    return shortWordsAreExceptions && Word.size() < 4;
  };
  TDoc doc(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  const std::string rtf = editedRtf;
  o.Data = reinterpret_cast<const std::uint8_t*>(rtf.data());
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
  DocServices().GroupUndo = [] { return false; };
  doc.SetFlag(mfStatisticsWordsOnly, false);
  // The fixed seed makes the run repeatable, so the step named in a failure can be reached again.
  std::mt19937 rng(11);
  auto pick = [&](std::int32_t lo, std::int32_t hi) { return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng); };
  auto randomPos = [&] {
    const std::int32_t par = pick(0, doc.GetStoryLastPar(StoryMain));
    // The last character is the paragraph's end mark, so the offset goes no further than just
    // before it.
    return TTextPos{par, pick(0, doc.GetPar(par)->GetLength() - 1), 0, 0};
  };
  static const char* const texts[] = {". ", "A", "\r", "  ", "e.g. ", "word", "1) ", "?", "\t"};
  for (int step = 0; step < 300; ++step) {
    std::uint16_t flags = 0;
    try {
      // Typing has two of the seven values, twice the share of each other action.
      switch (pick(0, 6)) {
        case 0:
        case 1: {
          const TTextPos at = randomPos();
          MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
          TMemory m;
          m.AppendString(texts[pick(0, 8)]);
          doc.PerformOperation(okInputText, {&m, &flags});
          break;
        }
        case 2: {
          TTextPos a = randomPos(), b = a;
          // The end is cut to the place before the end mark, so a deletion stays inside one
          // paragraph; a length of 0 gives an empty range.
          b.Offset = std::min(a.Offset + pick(0, 5), doc.GetPar(a.Par)->GetLength() - 1);
          doc.PerformOperation(okDeleteText, {nullptr, &a, &b, &flags});
          break;
        }
        case 3: {
          // A language change alone (Spanish marks open sentences only in Spanish).
          const TTextPos a = randomPos();
          TFragment r;
          MakeFragment(a.Par, a.Offset, a.Par, std::min(a.Offset + pick(1, 8), doc.GetPar(a.Par)->GetLength() - 1), r);
          // Only the language is set below, so the step can change how words and sentences are
          // judged without asking for other formatting.
          TCharFormat f = UnsetCharFormat;
          f.Language = pick(0, 1) ? 1034 : 1033;
          std::uint8_t formatFlags = 0;
          doc.PerformOperation(okCharFormat, {nullptr, &r, &f, &formatFlags});
          break;
        }
        case 4:
          doc.UndoStep(false);
          break;
        case 5:
          doc.RedoStep();
          break;
        default:
          // The hook now answers differently though no paragraph changed, so the kept counts have
          // to be dropped by WordRulesChanged.
          shortWordsAreExceptions = !shortWordsAreExceptions;
          WordRulesChanged();
          break;
      }
    } catch (const EQuilloraError&) {
      // a refused operation changes nothing
    }
    TDocStatistics kept, fresh;
    // The order matters: kept is taken with whatever counts survived the step, and only then are
    // they dropped so that fresh is counted anew. Dropping them first would compare two fresh
    // counts.
    ComputeStatistics(doc, false, kept);
    WordRulesChanged();
    ComputeStatistics(doc, false, fresh);
    TFragment all;
    MakeFragment(0, 0, doc.GetParCount() - 1, doc.GetPar(doc.GetParCount() - 1)->GetLength(), all);
    TPlainCount plain;
    countPlainly(doc, all, plain);
    ASSERT_EQ(kept.WordCount, static_cast<std::int32_t>(plain.Words.size())) << "step " << step;
    ASSERT_EQ(kept.SentenceCount, static_cast<std::int32_t>(plain.Sentences.size())) << "step " << step;
    // The plain count knows nothing of characters and pictures, so these are checked against the
    // fresh count.
    ASSERT_EQ(kept.CharsWithSpaces, fresh.CharsWithSpaces) << "step " << step;
    ASSERT_EQ(kept.CharsNoSpaces, fresh.CharsNoSpaces) << "step " << step;
    ASSERT_EQ(kept.PictureCount, fresh.PictureCount) << "step " << step;
  }
  DocServices() = TDocServices{};
  TextAccessServices() = savedServices;
}
