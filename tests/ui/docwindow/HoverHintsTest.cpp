// The texts of the hover hints over links, notes and the band above a page.
#include <gtest/gtest.h>

#include "ui/docwindow/HoverHints.h"

TEST(HoverHintsTest, LinkHints) {
  struct Case {
    TLinkHintFacts Facts;
    const char* Hint;
  } cases[] = {
      {{"http://example.org/", "", "", false, "", false}, "http://example.org/"},
      {{"http://example.org/", "", "Our site", false, "", true}, "Our site\r\rUse Ctrl+Click to follow hyperlink"},
      {{"other.rtf", "part2", "", false, "", false}, "other.rtf#part2"},
      {{"", "intro", "", true, "  1. Getting started.  ", false}, "1. Getting started."},
      {{"", "missing", "", false, "", false}, "#missing"},
      {{"", "empty", "", true, "   ", false}, "#empty"},
      {{"", "", "", false, "", true}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkHintText(c.Facts), c.Hint);
  // A bookmark's text is cut at 128 characters, not inside a character.
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += "\xC3\xA9";  // é
  EXPECT_EQ(TrimBookmarkText(longText).size(), 256u);
}

TEST(HoverHintsTest, NoteHintsJoinParagraphsWithinLimits) {
  EXPECT_EQ(NoteHintText({"*First.", "Second.", "Third. "}, true), "First.\rSecond.\rThird.");
  EXPECT_EQ(NoteHintText({"  plain"}, false), "plain");
  EXPECT_EQ(NoteHintText({}, false), "");
  // The first paragraph and 16 more.
  std::vector<std::string> many(20, "p");
  EXPECT_EQ(NoteHintText(many, false).size(), 17u * 2 - 1);
  // 1024 characters and then "...".
  const std::string text = NoteHintText({std::string(1500, 'x')}, false);
  EXPECT_EQ(text, std::string(1024, 'x') + "...");
  EXPECT_EQ(NoteHintText({std::string(1024, 'x')}, false), std::string(1024, 'x'));
}

TEST(HoverHintsTest, WhiteSpaceBand) {
  EXPECT_EQ(WhiteSpaceHint(true), "Double-click to show white space");
  EXPECT_EQ(WhiteSpaceHint(false), "Double-click to hide white space");
}
