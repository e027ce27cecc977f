#include <gtest/gtest.h>

#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "tests/document/TextDocFixture.h"

TEST(Statistics, MixedDocument) {
  TTextDoc t;
  t.Add("One two, three. Four\x0C" "five\x0E six\tseven.");
  t.AddRow({"cell one", "x"}, 0);
  t.Add("\x0A picture");
  t.Add("");
  TDocStatistics s;
  ComputeStatistics(t.doc, false, s);
  EXPECT_EQ(s.WordCount, 11);
  // "One", "Four" and the two cells; a word after a picture and a space starts no sentence.
  EXPECT_EQ(s.SentenceCount, 4);
  EXPECT_EQ(s.ParagraphCount, 5);  // the row end does not count
  EXPECT_EQ(s.LineCount, 5);
  EXPECT_EQ(s.TableCount, 1);
  EXPECT_EQ(s.PictureCount, 1);
  // Paragraph 0: 36 characters; the non-breaking space and the spaces count
  // only with spaces, the em dash in both, the tab and the picture in neither.
  EXPECT_EQ(s.CharsWithSpaces, 36 + 8 + 1 + 8);
  EXPECT_EQ(s.CharsNoSpaces, 31 + 7 + 1 + 7);
}

TEST(Statistics, EmptyDocumentAndSelection) {
  TTextDoc t;
  t.Add("");
  TDocStatistics s;
  ComputeStatistics(t.doc, false, s);
  EXPECT_EQ(s.WordCount, 0);
  EXPECT_EQ(s.SentenceCount, 0);
  EXPECT_EQ(s.CharsWithSpaces, 0);
  EXPECT_EQ(s.ParagraphCount, 1);
  EXPECT_EQ(s.LineCount, 1);

  TTextDoc u;
  u.Add("alpha beta gamma");
  u.Add("delta");
  SetSelection(u.doc, 0, 6, 0, 16, 0);
  ComputeStatistics(u.doc, false, s);
  EXPECT_EQ(s.WordCount, 2);
  EXPECT_EQ(s.ParagraphCount, 1);
  u.doc.SetFlag(mfStatisticsWordsOnly, true);
  ComputeStatistics(u.doc, false, s);
  EXPECT_EQ(s.WordCount, 2);
  EXPECT_EQ(s.ParagraphCount, 0);
  EXPECT_EQ(s.CharsWithSpaces, 10);
}

TEST(Statistics, MessageCounts) {
  EXPECT_EQ(FormatCountWithSpaces(1234567), "1 234 567");
  EXPECT_EQ(FormatCountWithSpaces(999), "999");
  TDocStatistics s;
  s.WordCount = 1200;
  s.PageCount = 2;
  const std::string text = FormatStatisticsCounts(s, true);
  EXPECT_EQ(text.rfind("Pages: 2\rWords: 1 200\r", 0), 0u);
}
