// The alphabetical index as paragraphs: sorting, merging, page lists and
// ranges, cross-references, headings and run-in entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/Locale.h"
#include "operations/AlphaIndex.h"

namespace {

// Short form of one entry. Page counts from zero, so page 2 is shown as 3. First and Last are the
// bookmark's pages, also from zero; a Bookmark whose BookmarkFound is false leads to the error
// text.
struct TEntry {
  std::string Text;
  std::int32_t Page;  // page index
  std::string SeeAlso = {};
  std::string Bookmark = {};
  bool BookmarkFound = false;
  std::int32_t First = 0, Last = 0;
  bool Bold = false;
};

std::u16string wide(const std::string& s) {
  std::u16string w;
  Utf8ToWide(s, w);
  return w;
}

std::string narrow(const std::u16string& w) {
  std::string s;
  WideToUtf8(w, s);
  return s;
}

// Turns the short entries into the real input and lays out the index. The options come by value,
// so the default language set here does not reach the caller.
std::vector<TIndexParagraph> layout(const std::vector<TEntry>& entries, TIndexOptions options = {}) {
  std::vector<TIndexEntryInput> in;
  std::int32_t n = 0;
  for (const TEntry& e : entries) {
    TIndexEntryInput i;
    i.Options.Text = wide(e.Text);
    i.Options.SeeAlso = wide(e.SeeAlso);
    i.Options.Bookmark = e.Bookmark;
    i.Options.Bold = e.Bold;
    i.Page = e.Page;
    // Each entry gets a paragraph of its own as its position, in the order given, so no two
    // entries start at the same place.
    i.Start = TTextPos{n++, 0, 0, 0};
    i.BookmarkFound = e.BookmarkFound;
    i.BookmarkFirstPage = e.First;
    i.BookmarkLastPage = e.Last;
    in.push_back(i);
  }
  if (options.Language == 0) options.Language = 1033;
  return LayoutIndex(in, options, [](std::int32_t page) { return wide(std::to_string(page + 1)); });
}

// "style:text" of each paragraph.
std::vector<std::string> shown(const std::vector<TIndexParagraph>& pars) {
  std::vector<std::string> out;
  for (const TIndexParagraph& p : pars) out.push_back(std::to_string(p.Style) + ":" + narrow(p.PlainText()));
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(AlphaIndex, EntriesMergeSortAndCollectTheirPages) {
  // Want holds "style:text": 10 is the first level, 11 the second, and 0 the note that there are
  // no entries. Colons part the levels and empty parts vanish, so "::a::b:" becomes "a" with "b"
  // below it, while ":" alone adds nothing.
  struct Case {
    const char* Name;
    std::vector<TEntry> Entries;
    Lines Want;
    bool RunIn = false;
  } cases[] = {
      {"same page once", {{"Cats", 2}, {"Cats", 2}}, {"10:Cats, 3"}},
      {"two pages", {{"Cats", 4}, {"Cats", 2}}, {"10:Cats, 3, 5"}},
      {"bookmark range", {{"Cats", 0, "", "Span", true, 3, 5}}, {"10:Cats, 4-6"}},
      {"levels", {{"animals:dogs", 6}, {"animals:cats", 1}}, {"10:animals", "11:cats, 2", "11:dogs, 7"}},
      {"run-in", {{"animals:dogs", 6}, {"animals:cats", 1}}, {"10:animals: cats, 2; dogs, 7"}, true},
      {"case kept apart", {{"apple", 1}, {"Apple", 2}, {"banana", 3}}, {"10:apple, 2", "10:Apple, 3", "10:banana, 4"}},
      {"colons trimmed", {{"::a::b:", 0}, {":", 1}}, {"10:a", "11:b, 1"}},
      {"a tab is text", {{"tab\there", 0}}, {"10:tab here, 1"}},
      {"no entries", {{":::", 0}}, {"0:No index entries found."}},
      {"see also after pages",
       {{"Cats", 1, "See Dogs"}, {"Cats", 0}, {"Cats", 4, "See Animals"}},
       {"10:Cats, 1. See Animals. See Dogs"}},
      {"missing bookmark",
       {{"Cats", 3, "", "Gone"}},
       {"10:Cats, Error: invalid bookmark \"Gone\" in entry on page 4!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIndexOptions options;
    options.RunIn = c.RunIn;
    EXPECT_EQ(shown(layout(c.Entries, options)), c.Want);
  }
}

TEST(AlphaIndex, FormattingTravelsBesideTheText) {
  // "See" in italics in an English index only.
  const TIndexParagraph english = layout({{"Cats", 0, "See Dogs"}})[0];
  ASSERT_GE(english.Runs.size(), 2u);
  // "See" is a run of its own, and the third value marks it as italic.
  EXPECT_EQ(english.Runs[1], (TIndexRun{u"See", false, true, false}));
  TIndexOptions german;
  german.Language = 1031;
  const TIndexParagraph plain = layout({{"Cats", 0, "See Dogs"}}, german)[0];
  for (const TIndexRun& r : plain.Runs) EXPECT_FALSE(r.Italic);
  // The error text is bold and dark red; a bold entry's page number bold.
  const TIndexParagraph error = layout({{"Cats", 3, "", "Gone"}})[0];
  EXPECT_TRUE(error.Runs.back().Bold && error.Runs.back().Red);
  TEntry bold{"Cats", 1};
  bold.Bold = true;
  const TIndexParagraph page = layout({bold})[0];
  // Page index 1 is shown as "2". The number is a run of its own, so the last run can be compared
  // whole.
  EXPECT_EQ(page.Runs.back(), (TIndexRun{u"2", true, false, false}));
  // Page numbers at a tab stop: the tab is the only one in the paragraph.
  TIndexOptions tabbed;
  tabbed.TabPageNumbers = 1;
  // The tab inside the entry turns into a blank, which leaves the one before the page number as
  // the only real tab.
  EXPECT_EQ(narrow(layout({{"tab\tin entry", 0}}, tabbed)[0].PlainText()), "tab in entry\t1");
}

TEST(AlphaIndex, HeadingsGroupByBaseLetter) {
  TIndexOptions options;
  // Headings have style 33. The accented name is sorted as if it began with a plain E, so it
  // shares that heading and stands before "Eve", because m comes before v; a comparison by bytes
  // would put it after every ASCII letter.
  options.Headings = 1;
  EXPECT_EQ(shown(layout({{"Eve", 0}, {"\xC3\x89mile", 1}, {"apple", 2}}, options)),
            (Lines{"33:A", "10:apple, 3", "33:E", "10:\xC3\x89mile, 2", "10:Eve, 1"}));
}
