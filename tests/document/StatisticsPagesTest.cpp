// Statistics of laid-out documents: pages, lines and the whole message.
#include <gtest/gtest.h>

#include "core/ui/MessageBox.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Statistics.h"
#include "tests/document/layout/PageDocFixture.h"

TEST(StatisticsPages, PagesAndLinesComeFromLayout) {
  TPageDoc d;  // ten lines a page, four words a line
  d.AddLines(8);
  d.AddLines(5);  // lines 9-13: pages 0 and 1
  d.AddLines(12);
  d.Ready();
  TDocStatistics s;
  ComputeStatistics(d.doc, false, s);
  EXPECT_EQ(s.PageCount, 3);
  EXPECT_EQ(s.LineCount, 25);
  EXPECT_EQ(s.ParagraphCount, 3);
  EXPECT_EQ(s.WordCount, 100);
  // A selection inside the second paragraph: its lines, the pages it lies on.
  // Lines of 20 characters: the first line and a bit of the second, both on page 0.
  d.doc.Selection->SetFragment(1, 0, 1, 30);
  ComputeStatistics(d.doc, false, s);
  EXPECT_EQ(s.ParagraphCount, 1);
  EXPECT_EQ(s.LineCount, 2);
  EXPECT_EQ(s.PageCount, 1);
  d.doc.Selection->SetFragment(1, 0, 1, 60);
  TFragment again;
  MakeFragment(1, 70, 1, 80, again);
  d.doc.Selection->Insert(1, again);  // a second fragment on the same page counts no new page
  ComputeStatistics(d.doc, false, s);
  EXPECT_EQ(s.PageCount, 2);
  // Words only: no pagination is needed.
  d.doc.Selection->Clear();
  d.Ready();
  d.doc.SetFlag(mfStatisticsWordsOnly, true);
  ComputeStatistics(d.doc, false, s);
  EXPECT_EQ(s.WordCount, 100);
  EXPECT_EQ(s.PageCount, 0);
  EXPECT_EQ(d.PageCount(), 0);
  d.doc.SetFlag(mfStatisticsWordsOnly, false);
}

TEST(StatisticsPages, TheMessageAndItsCaption) {
  TPageDoc d;
  d.AddText("One two. Three");
  d.Ready();
  d.doc.SetFlag(mfNeverSaved, true);
  d.doc.Format = 6;
  d.doc.Props.Created = 45000.5;
  d.doc.Props.LastModified = 45001.25;
  d.doc.Props.Author = u"Ann";
  TDocStatistics s;
  ComputeStatistics(d.doc, false, s);
  std::string caption;
  std::string text = FormatStatisticsMessage(d.doc, s, caption);
  EXPECT_EQ(caption, "Document Statistics");
  EXPECT_EQ(text.rfind("Pages: 1\rWords: 3\rSentences: 2\r", 0), 0u) << text;
  EXPECT_NE(text.find("\r\r\rFile size: (unsaved document)\rFormat: "), std::string::npos);
  EXPECT_NE(text.find("\r\rCreated: "), std::string::npos);
  EXPECT_NE(text.find("\rModified: "), std::string::npos);
  EXPECT_EQ(text.find("Last saved by"), std::string::npos);  // a new document
  EXPECT_EQ(text.find("Last printed"), std::string::npos);
  d.doc.SetFlag(mfNeverSaved, false);
  d.doc.Props.LastModified = d.doc.Props.Created;
  text = FormatStatisticsMessage(d.doc, s, caption);
  EXPECT_NE(text.find("\rLast saved by: Ann"), std::string::npos);
  EXPECT_EQ(text.find("Modified: "), std::string::npos);
  EXPECT_NE(text.find("File size: 0 bytes"), std::string::npos);
  d.doc.Selection->SetFragment(0, 0, 0, 3);
  text = FormatStatisticsMessage(d.doc, s, caption);
  EXPECT_EQ(caption, "Selection Statistics");
  EXPECT_EQ(text.rfind("Selected fragments: 1\rPages: ", 0), 0u);
  // Shown as a message without an icon, with the OK button.
  MessagesSuppressed = true;
  ShowStatistics(d.doc);
  MessagesSuppressed = false;
}
