// The word lists of the word-frequency analysis.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/model/WordLists.h"
#include "tests/document/TextDocFixture.h"

namespace {

std::vector<std::u16string> Words(const TParWordLists& L) {
  std::vector<std::u16string> out;
  for (std::int32_t i = 0; i < L.RecordCount(); ++i) out.push_back(L.Text(i));
  return out;
}

bool Has(const std::vector<std::u16string>& W, const std::u16string& S) {
  return std::find(W.begin(), W.end(), S) != W.end();
}

}  // namespace

TEST(WordLists, WordsAndPhrasesOfEachSentence) {
  TTextDoc d;
  d.Add("The  cat sat. A dog ran.");
  TPar* p = d.doc.GetPar(0);
  p->CollectWords(7);
  ASSERT_NE(p->GetWordLists(), nullptr);
  TParWordLists& L = *p->GetWordLists();
  const auto w = Words(L);
  // Three words and three phrases a sentence; runs of spaces become one.
  ASSERT_EQ(w.size(), 12u);
  EXPECT_EQ(w[0], u"The");
  EXPECT_TRUE(Has(w, u"The cat"));
  EXPECT_TRUE(Has(w, u"The cat sat"));
  EXPECT_TRUE(Has(w, u"dog ran"));
  EXPECT_FALSE(Has(w, u"sat A"));  // phrases stay inside their sentence
  EXPECT_EQ(L.RecordCount(), 12);
  EXPECT_EQ(L.Record(1).Position, 5);  // "cat"
  EXPECT_EQ(L.Record(1).Length, 3);
  EXPECT_EQ(L.Entry(6).Sentence, 1);  // the second sentence
  EXPECT_EQ(L.Entry(6).First, L.Entry(7).First - 1);
  for (std::int32_t i = 0; i < L.RecordCount(); ++i) EXPECT_EQ(L.Record(i).Value, 7);
  // The sorted index orders the entries by their texts, case ignored.
  const std::vector<std::int32_t>& sorted = L.SortedIndex();
  ASSERT_EQ(sorted.size(), 12u);
  std::vector<std::u16string> inOrder;
  for (const std::int32_t k : sorted) inOrder.push_back(L.Text(k));
  const std::vector<std::u16string> want = {u"A",   u"A dog", u"A dog ran",   u"cat",     u"cat sat", u"dog",
                                            u"dog ran", u"ran", u"sat",       u"The",     u"The cat", u"The cat sat"};
  EXPECT_EQ(inOrder, want);
  // Current lists are kept; only the paragraph number changes.
  p->CollectWords(9);
  EXPECT_EQ(L.RecordCount(), 12);
  EXPECT_EQ(L.Record(11).Value, 9);
}

TEST(WordLists, NumbersDatesAndPhraseLimits) {
  TTextDoc d;
  d.Add("Pay 3.50 on 12/05/2024 now");
  d.Add("a well-known fact (so) here");
  d.Add("");
  TPar* p = d.doc.GetPar(0);
  p->CollectWords(0);
  const TParWordLists& L = *p->GetWordLists();
  ASSERT_GE(L.RecordCount(), 4);
  EXPECT_EQ(L.Text(1), u"3.50");
  EXPECT_EQ(L.Record(1).Flags, wrNumber);
  EXPECT_EQ(L.Text(3), u"12/05/2024");
  EXPECT_EQ(L.Record(3).Flags, wrDate);
  EXPECT_EQ(L.Record(0).Flags, 0);
  TPar* q = d.doc.GetPar(1);
  q->CollectWords(1);
  const auto w = Words(*q->GetWordLists());
  EXPECT_TRUE(Has(w, u"well"));
  EXPECT_TRUE(Has(w, u"known"));
  EXPECT_TRUE(Has(w, u"a well-known fact"));
  EXPECT_FALSE(Has(w, u"a well"));      // the separator after its last word begins with "-"
  EXPECT_FALSE(Has(w, u"known fact"));  // no phrase starts after a "-"
  EXPECT_FALSE(Has(w, u"fact (so"));    // brackets end phrases
  EXPECT_FALSE(Has(w, u"so) here"));
  EXPECT_TRUE(Has(w, u"so"));
  // Entries are numbered words first, then phrases by start word and length.
  const std::vector<std::u16string> numbered = {u"a",    u"well", u"known", u"fact", u"so", u"here",
                                                u"a well-known", u"a well-known fact", u"well-known",
                                                u"well-known fact"};
  EXPECT_EQ(w, numbered);
  const TParWordLists& Q = *q->GetWordLists();
  EXPECT_EQ(Q.Record(7).Position, 0);
  EXPECT_EQ(Q.Record(7).Length, 17);
  EXPECT_EQ(Q.Record(7).Flags, 0);
  EXPECT_EQ(Q.Entry(8).First, 1);
  EXPECT_EQ(Q.Entry(8).Last, 2);
  // A paragraph of its mark only has no words.
  TPar* e = d.doc.GetPar(2);
  e->CollectWords(2);
  EXPECT_EQ(e->GetWordLists()->RecordCount(), 0);
}

TEST(WordLists, ApostrophesJoinWordsOnlyWhereTheLanguageSaysSo) {
  TTextDoc d;
  d.Add("l'eau 'tis");
  TPar* p = d.doc.GetPar(0);
  EXPECT_FALSE(p->IsWordChar(u'\'', 1));
  EXPECT_TRUE(p->IsWordChar(u'e', 0));
  EXPECT_FALSE(p->IsWordChar(u' ', 0));
  p->CollectWords(0);
  auto w = Words(*p->GetWordLists());
  EXPECT_TRUE(Has(w, u"eau"));
  WordListServices().JoinsWithApostrophes = [](std::int32_t) { return true; };
  EXPECT_TRUE(p->IsWordChar(u'\u2019', 1));
  p->Flags &= static_cast<std::uint16_t>(~ParWordsCurrent);
  p->CollectWords(0);
  w = Words(*p->GetWordLists());
  EXPECT_TRUE(Has(w, u"l'eau"));
  EXPECT_TRUE(Has(w, u"tis"));  // leading apostrophes go while the checker accepts the rest
  WordListServices() = TWordListServices{};
}
