// Statistics of the RTF documents of the shared corpus, whole and in a
// selection of several fragments, against a plain count that asks the word
// and sentence lookups at every word and remembers every place it counted.
#include <gtest/gtest.h>

#include <filesystem>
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
#include "tests/support/TestSupport.h"

namespace {

struct TPlainCount {
  std::set<std::int32_t> Pars;
  std::set<std::pair<std::int32_t, std::int32_t>> Lines, Words, Sentences;
};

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
      if (w.Length > 0 && w.Pos.Par == par && w.Pos.Offset == pos.Offset && count.Words.insert({par, pos.Offset}).second &&
          IsSentenceStart(doc, pos))
        count.Sentences.insert({par, pos.Offset});
      TTextPos next;
      NextWordStart(doc, pos, next);
      if (CompareTextPos(next, pos) <= 0) break;
      pos = next;
    }
  }
}

class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override { return mrNo; }
};

}  // namespace

TEST(StatisticsCorpus, CountsAsAPlainCountDoes) {
  TQuietHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  // Short words count as capitalisation exceptions in some languages, so
  // that the language lookups of the sentence test are asked.
  const TTextAccessServices savedServices = TextAccessServices();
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
          MakeFragment(p, doc.GetPar(p)->GetLength() > 1 ? 1 : 0, p, doc.GetPar(p)->GetLength(), f);
          parts.push_back(f);
        }
        TFragment first;
        MakeFragment(0, 0, 0, doc.GetPar(0)->GetLength() / 2, first);
        parts.push_back(first);
        doc.Selection->Clear();
        for (const TFragment& f : parts) {
          if (doc.Selection->IsEmpty()) {
            *doc.Selection->GetItem(0) = f;
          } else {
            doc.Selection->Insert(doc.Selection->GetCount(), f);
          }
        }
        if (!HasSelection(doc)) continue;
        parts.clear();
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
