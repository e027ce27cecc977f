/*
 * Checks style lists from built-in names to import between two lists. Styles refer to each other
 * by position in their list, so most tests build a small list with addStyle and then check how
 * lookup, deletion, inheritance or import follows or renumbers those positions. The style manager
 * and the question callback are shared by the whole process, so a test that changes either one
 * puts it back before the next test runs. Import results go through a fixture that answers the
 * replace questions from a queue and records their text.
 */
#include "document/model/Styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "document/model/AutoList.h"
#include "document/model/RefTable.h"

namespace {

// Appends a style whose index is the list's count before the call, so basedOn and next are
// positions in the order of the calls. They may name a style that is added later; -1 means none.
TStyle* addStyle(TStyleList& list, const std::string& name, std::int32_t basedOn = -1, std::int32_t next = -1) {
  auto* s = new TStyle(&list);
  s->Name = s->DisplayName = name;
  s->BasedOn = basedOn;
  s->NextStyle = next;
  list.Add(s);
  return s;
}

std::vector<std::int32_t> ints(const TList& l) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < l.Count; ++i) v.push_back(static_cast<std::int32_t>(l.GetInt(i)));
  return v;
}

// Accented letters are single bytes written as hex escapes. An escape ends at the first character
// that is no hex digit, as the t after \xEA.
TEST(BuiltInStyles, NameTables) {
  EXPECT_STREQ(BuiltInStyleNames[0], "Normal");
  EXPECT_STREQ(BuiltInStyleNames[19], "TOC 1");
  EXPECT_STREQ(BuiltInStyleNames[65], "Default Paragraph Font");
  EXPECT_STREQ(BuiltInStyleNames[91], "TOC Title");
  EXPECT_STREQ(FrenchStyleNames[31], "En-t\xEAte");
  EXPECT_STREQ(FrenchStyleNames[84], "Normal centr\xE9");
  for (int i = 0; i < BuiltInStyleNameCount; ++i) EXPECT_STREQ(BuiltInStyleNames[i], BuiltInStyleDisplayNames[i]);

  // The lookup ignores case, also for the accented byte (\xCA finds \xEA), but otherwise needs the
  // whole name: "Titre 1 " with its trailing space finds nothing, and an English name is no French
  // one.
  struct Case {
    const char* french;
    const char* english;
  } cases[] = {
      {"Titre 1", "Heading 1"}, {"titre 1", "Heading 1"}, {"TM 3", "TOC 3"}, {"EN-T\xCATE", "Header"},
      {"Liste \xE0 puces 2", "List Bullet 2"}, {"Titre TM", "TOC Title"}, {"Titre", "Title"},
      {"Heading 1", ""}, {"Titre 1 ", ""},
  };
  for (const auto& c : cases) {
    // Starts as "x" so that the two empty results show the function clearing its output when
    // nothing matches.
    std::string english = "x";
    FrenchStyleNameToEnglish(c.french, english);
    EXPECT_EQ(english, c.english) << c.french;
  }
}

// The list position and the built-in id are different numbers: Header stands at position 10 but
// has id 31, its index in the name tables. The based-on and next values are list positions.
TEST(BuiltInStyles, TheBuiltInList) {
  const TStyleList& l = *GetStyleManager()->BuiltInStyles;
  ASSERT_EQ(l.Count(), 34);
  struct Case {
    std::int32_t index;
    const char* name;
    std::int32_t builtInId, basedOn, next;
  } cases[] = {
      {0, "Normal", 0, -1, 0},          {1, "Heading 1", 1, 0, 0},       {9, "Heading 9", 9, 0, 0},
      {10, "Header", 31, 0, 10},        {11, "Footer", 32, 0, 11},       {12, "TOC Title", 91, -1, -1},
      {13, "TOC 1", 19, -1, -1},        {21, "TOC 9", 27, -1, -1},       {22, "Index 1", 10, 0, 22},
      {30, "Index 9", 18, 0, 30},       {31, "Index Heading", 33, 0, 31}, {32, "Footnote Text", 29, 0, 32},
      {33, "Endnote Text", 43, 0, 33},
  };
  for (const auto& c : cases) {
    const TStyle* s = l.GetStyle(c.index);
    EXPECT_EQ(s->Name, c.name);
    EXPECT_EQ(s->DisplayName, c.name);
    EXPECT_EQ(s->BuiltInId, c.builtInId) << c.name;
    EXPECT_EQ(s->BasedOn, c.basedOn) << c.name;
    EXPECT_EQ(s->NextStyle, c.next) << c.name;
    EXPECT_EQ(s->ParFormat.StyleIndex, c.index) << c.name;
  }
  const TStyle* normal = l.GetStyle(0);
  EXPECT_EQ(normal->CharFormat.Font, GetFontManager()->IndexOfFont("Arial"));
  EXPECT_EQ(normal->CharFormat.Size, 20);
  // Outline and list levels count from 0, so Heading 3 has level 2.
  EXPECT_EQ(l.GetStyle(3)->ParFormat.OutlineLevel, 2);
  EXPECT_EQ(l.GetStyle(3)->ParFormat.ListLevel, 2);
  EXPECT_EQ(l.GetStyle(12)->CharFormat.Size, 24);
  EXPECT_EQ(l.GetStyle(12)->ParFormat.SpaceBefore, 120);
  EXPECT_EQ(l.GetStyle(15)->ParFormat.LeftIndent, 480);   // TOC 3
  EXPECT_EQ(l.GetStyle(24)->ParFormat.LeftIndent, 960);   // Index 3
  EXPECT_EQ(l.GetStyle(24)->ParFormat.FirstIndent, -240);
  EXPECT_EQ(l.GetStyle(31)->ParFormat.SpaceAfter, 72);
  // Unset is not the same as off: a value left unset is open to be filled when the style is
  // resolved.
  EXPECT_EQ(l.GetStyle(13)->CharFormat.Bold, FormatUnset);
  EXPECT_TRUE(l.GetStyle(1)->IsHeading());
  EXPECT_FALSE(l.GetStyle(10)->IsHeading());
  EXPECT_TRUE(l.GetStyle(10)->HasLowerCaseRtfName());   // header
  EXPECT_FALSE(l.GetStyle(12)->HasLowerCaseRtfName());  // TOC Title, id 91
  EXPECT_FALSE(l.GetStyle(0)->HasLowerCaseRtfName());
}

// A name that matches a built-in one without regard to case gets the table's spelling, the id and,
// for a heading, its outline level. Other names keep id -1 and their own spelling.
TEST(BuiltInStyles, AssignBuiltInIdsRenamesAndKeepsUserNames) {
  TStyleList l(nullptr);
  addStyle(l, "heading 2");
  addStyle(l, "My Heading");
  addStyle(l, "toc title");
  GetStyleManager()->AssignBuiltInIds(l);
  EXPECT_EQ(l.GetStyle(0)->Name, "Heading 2");
  EXPECT_EQ(l.GetStyle(0)->BuiltInId, 2);
  EXPECT_EQ(l.GetStyle(0)->ParFormat.OutlineLevel, 1);
  EXPECT_EQ(l.GetStyle(1)->BuiltInId, -1);
  EXPECT_EQ(l.GetStyle(1)->DisplayName, "My Heading");
  EXPECT_EQ(l.GetStyle(2)->Name, "TOC Title");
  // While Locked is nonzero no ids are given out, so "heading 3" stays at -1 although it matches.
  // The manager is shared, so the lock is taken off again at the end.
  GetStyleManager()->Locked = 1;
  l.GetStyle(1)->Name = "heading 3";
  GetStyleManager()->AssignBuiltInIds(l);
  EXPECT_EQ(l.GetStyle(1)->BuiltInId, -1);
  GetStyleManager()->Locked = 0;
}

// The styles form a tree: Body and Side are based on Normal, Quote on Body, Deep on Quote. The
// second "body" at index 5 is based on nothing, so it is in none of the derived lists.
TEST(StyleLists, Lookups) {
  TStyleList l(nullptr);
  addStyle(l, "Normal");
  addStyle(l, "Body", 0)->HotKey = 0x241;
  addStyle(l, "Quote", 1);
  addStyle(l, "Deep", 2);
  addStyle(l, "Side", 0);
  addStyle(l, "body");  // a later style of the same name wins
  EXPECT_EQ(l.IndexOfName("BODY"), 5);
  EXPECT_EQ(l.IndexOfDisplayName("quote"), 2);
  EXPECT_EQ(l.IndexOfName("none"), -1);
  EXPECT_EQ(l.IndexOfHotKey(0x241), 1);
  EXPECT_TRUE(l.HotKeyInUse(0x241));
  EXPECT_FALSE(l.HotKeyInUse(0));
  // The chain starts with the nearest parent and leaves out the style asked about: 3 gives 2, 1,
  // 0.
  TList chain;
  l.GetBasedOnChain(3, chain);
  EXPECT_EQ(ints(chain), (std::vector<std::int32_t>{2, 1, 0}));
  TList derived;
  l.GetDerivedStyles(0, derived, true);
  EXPECT_EQ(ints(derived), (std::vector<std::int32_t>{1, 2, 3, 4}));
  TList direct;
  l.GetDerivedStyles(0, direct, false);
  EXPECT_EQ(ints(direct), (std::vector<std::int32_t>{1, 4}));
  TStringList names;
  l.FillDisplayNames(names);
  ASSERT_EQ(names.GetCount(), 6);
  EXPECT_EQ(names.Get(3), "Deep");
  // Each name carries its style index in the object slot as a plain integer, not as a pointer to
  // anything.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(names.GetObject(3)), 3);

  // A based-on loop (a broken file) ends the chain instead of running forever.
  l.GetStyle(0)->BasedOn = 3;
  // From 3 the walk goes to 2, 1 and 0 and stops where 0 leads back to 3. Style 0 now also derives
  // from itself, yet the derived list still holds four entries.
  TList loop;
  l.GetBasedOnChain(3, loop);
  EXPECT_EQ(ints(loop), (std::vector<std::int32_t>{2, 1, 0}));
  TList derivedLoop;
  l.GetDerivedStyles(0, derivedLoop, true);
  EXPECT_EQ(derivedLoop.Count, 4);
}

// References above the deleted index drop by one: C goes from based-on 2 and next 3 to 1 and 2.
// References to the deleted style itself are replaced, since the number now belongs to another
// style.
TEST(StyleLists, DeleteStyleRemapsReferences) {
  TStyleList l(nullptr);
  addStyle(l, "Normal", -1, 0);
  addStyle(l, "A", 0, 2);
  addStyle(l, "B", 1, 1);
  addStyle(l, "C", 2, 3);
  l.DeleteStyle(1);  // B takes A's based-on; C's references move down
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.GetStyle(1)->Name, "B");
  EXPECT_EQ(l.GetStyle(1)->BasedOn, 0);
  EXPECT_EQ(l.GetStyle(1)->NextStyle, 0);  // named the deleted style: now "Normal"
  EXPECT_EQ(l.GetStyle(2)->BasedOn, 1);
  EXPECT_EQ(l.GetStyle(2)->NextStyle, 2);
  // addStyle doesn't set this index; the list keeps it equal to the style's position, also after a
  // deletion.
  EXPECT_EQ(l.GetStyle(2)->ParFormat.StyleIndex, 2);

  l.DeleteStyle(0);  // deleting style 0: a next style that named it names the style itself
  EXPECT_EQ(l.GetStyle(0)->Name, "B");
  EXPECT_EQ(l.GetStyle(0)->BasedOn, -1);
  EXPECT_EQ(l.GetStyle(0)->NextStyle, 0);
  EXPECT_EQ(l.GetStyle(1)->BasedOn, 0);
  EXPECT_EQ(l.GetStyle(1)->NextStyle, 1);
}

// A value comes from the nearest style in the chain that sets it, here size 30 from Child, bold
// from Mid and space after from Normal. What no style sets falls back to the defaults when the
// flags are 0.
TEST(StyleInheritance, ResolveWalksTheChain) {
  TStyleList l(nullptr);
  TStyle* base = addStyle(l, "Normal");
  base->CharFormat.Size = 24;
  base->CharFormat.Language = 1036;
  base->ParFormat.SpaceAfter = 120;
  base->ParFormat.OutlineLevel = 2;
  TStyle* mid = addStyle(l, "Mid", 0);
  mid->CharFormat.Bold = 1;
  mid->ParFormat.FirstIndent = -360;
  mid->ParFormat.LeftIndent = 720;
  TStyle* child = addStyle(l, "Child", 1);
  child->CharFormat.Size = 30;
  child->ParFormat.LeftIndent = 1000;

  TCharFormat cf;
  TParFormat pf;
  ResolveStyleFormat(*child, &cf, &pf, 0);
  EXPECT_EQ(cf.Size, 30);
  EXPECT_EQ(cf.Bold, 1);
  EXPECT_EQ(cf.Italic, DefaultCharFormat.Italic);
  EXPECT_EQ(cf.Language, FormatUnset);  // languages only with flag bit 1
  EXPECT_EQ(pf.FirstIndent, -360);
  // 1000 + 360: the first line, 360 further left, then starts at the 1000 that Child asked for.
  EXPECT_EQ(pf.LeftIndent, 1360);       // its left indent less the inherited outdent
  EXPECT_EQ(pf.SpaceAfter, 120);
  EXPECT_EQ(pf.OutlineLevel, 9);        // the outline level is the style's own
  EXPECT_EQ(pf.WidowControl, 0);
  EXPECT_EQ(pf.InTable, FormatUnset);
  EXPECT_EQ(pf.StyleIndex, 2);
  EXPECT_EQ(pf.ListLevel, 0);

  // With rsfUnsetBase a value that no style in the chain sets stays unset instead of taking a
  // default, and rsfKeepLanguage lets Normal's language through.
  ResolveStyleFormat(*child, &cf, &pf, rsfUnsetBase | rsfKeepLanguage);
  EXPECT_EQ(cf.Italic, FormatUnset);
  EXPECT_EQ(cf.Language, 1036);
  EXPECT_EQ(pf.OutlineLevel, FormatUnset);
  EXPECT_EQ(pf.ListLevel, FormatUnset);

  // A first indent alone moves the inherited left indent with it.
  TStyle* first = addStyle(l, "First", 1);
  first->ParFormat.FirstIndent = -200;
  ResolveStyleFormat(*first, nullptr, &pf, 0);
  EXPECT_EQ(pf.FirstIndent, -200);
  // 560, so that the first line starts at 560 - 200 = 360, just where Mid's starts (720 - 360).
  EXPECT_EQ(pf.LeftIndent, 720 - 360 + 200);
  TStyle* positive = addStyle(l, "Positive", 1);
  positive->ParFormat.FirstIndent = 300;
  ResolveStyleFormat(*positive, nullptr, &pf, 0);
  // A positive first indent isn't added back: the left indent becomes 720 - 360 = 360 and the
  // first line starts 300 to the right of it.
  EXPECT_EQ(pf.LeftIndent, 360);
  EXPECT_EQ(pf.FirstIndent, 300);
}

// The style holds the list's id, not a pointer, so the style list needs Refs set to find the
// level's indents. The style's own left indent of 50 tells the two sources apart: 900 with
// rsfListIndents, 50 without.
TEST(StyleInheritance, ListIndentsFromTheStylesList) {
  TDocRefTable refs;
  TAutoList list;
  list.LevelDefs[1].LevelParFormat.FirstIndent = -300;
  list.LevelDefs[1].LevelParFormat.LeftIndent = 900;
  const std::int32_t id = refs.Add(&list);
  TStyleList l(nullptr);
  l.Refs = &refs;
  TStyle* s = addStyle(l, "Listed");
  s->ParFormat.List = id;
  s->ParFormat.ListLevel = 1;
  s->ParFormat.LeftIndent = 50;
  EXPECT_TRUE(s->HasList());
  EXPECT_EQ(l.FindStyleForListLevel(id, 1), 0);
  EXPECT_EQ(l.FindStyleForListLevel(id, 2), -1);
  TParFormat pf;
  ResolveStyleFormat(*s, nullptr, &pf, rsfListIndents);
  EXPECT_EQ(pf.FirstIndent, -300);
  EXPECT_EQ(pf.LeftIndent, 900);
  EXPECT_EQ(pf.List, id);
  EXPECT_EQ(pf.ListLevel, 1);
  ResolveStyleFormat(*s, nullptr, &pf, 0);
  EXPECT_EQ(pf.LeftIndent, 50);
}

// The source has Normal, Base, Quote and Other at 0 to 3; the destination has its own Normal and
// Other at 0 and 1, with other sizes. This way one import can meet both missing and existing
// names.
struct ImportFixture : ::testing::Test {
  TStyleList source{nullptr};
  TStyleList dest{nullptr};
  std::vector<std::string> questions;
  // Static because the callback captures nothing and can reach the queue and the question list no
  // other way.
  static inline std::vector<std::int32_t> answers;
  static inline std::vector<std::string>* asked = nullptr;

  void SetUp() override {
    addStyle(source, "Normal", -1, 0)->CharFormat.Size = 22;
    addStyle(source, "Base", 0, 1)->CharFormat.Bold = 1;
    addStyle(source, "Quote", 1, 0)->CharFormat.Italic = 1;
    addStyle(source, "Other", 0, 3);
    addStyle(dest, "Normal", -1, 0)->CharFormat.Size = 20;
    addStyle(dest, "Other", -1, 1)->CharFormat.Size = 40;
    asked = &questions;
    StyleServices().AskReplaceStyle = [](const std::string& text) {
      asked->push_back(text);
      // Answers are used up from the front; an empty queue answers yes.
      std::int32_t a = answers.empty() ? srYes : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return a;
    };
  }
  void TearDown() override {
    // The callback writes through asked into this fixture's vector, so it must be gone before the
    // fixture is.
    StyleServices().AskReplaceStyle = nullptr;
    answers.clear();
  }
  // The numbers in which are source positions, while added and replaced hold destination
  // positions. Both are overwritten by each call.
  void import(std::uint8_t mode, std::vector<std::int32_t> which, bool prompt, bool expect = true,
              std::uint8_t listedOnly = 0) {
    TImportStylesInfo info;
    info.Mode = mode;
    info.Source = &source;
    info.ListedOnly = listedOnly;
    for (auto i : which) info.ToImport.AddInt(i);
    EXPECT_EQ(dest.ImportStyles(info, prompt), expect);
    added = ints(info.Added);
    replaced = ints(info.Replaced);
  }
  std::vector<std::int32_t> added, replaced;
};

TEST_F(ImportFixture, AddsMissingStylesAndWhatTheyReferTo) {
  import(0, {2}, true);
  // Quote is based on Base, which is not in the destination: both come.
  ASSERT_EQ(dest.Count(), 4);
  // Quote gets its place before the style it is based on, so its based-on index points forward:
  // source 1 becomes destination 3.
  EXPECT_EQ(dest.GetStyle(2)->Name, "Quote");
  EXPECT_EQ(dest.GetStyle(3)->Name, "Base");
  EXPECT_EQ(dest.GetStyle(2)->BasedOn, 3);
  EXPECT_EQ(dest.GetStyle(2)->NextStyle, 0);
  EXPECT_EQ(dest.GetStyle(3)->BasedOn, 0);   // Normal maps to the destination's Normal
  EXPECT_EQ(dest.GetStyle(3)->NextStyle, 3); // Base names itself
  EXPECT_EQ(dest.GetStyle(0)->CharFormat.Size, 20);  // mode 0 replaces nothing
  EXPECT_EQ(added, (std::vector<std::int32_t>{2, 3}));
  EXPECT_TRUE(replaced.empty());
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(dest.GetStyle(0)->BuiltInId, 0);
}

// Cancelling makes the import return false with the destination unchanged. In the second run Other
// takes the source's unset size, and its based-on refers to the destination's Normal, which was
// kept because of the no.
TEST_F(ImportFixture, ReplacesAfterAskingAndCancelLeavesAllAlone) {
  answers = {srCancel};
  import(1, {3}, true, false);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            "Replace style \"Other\" in destination style list with corresponding style from source style list?");
  EXPECT_EQ(dest.Count(), 2);
  EXPECT_EQ(dest.GetStyle(1)->CharFormat.Size, 40);

  questions.clear();
  answers = {srYes, srNo};  // Other: yes; then Normal (its based-on): no
  import(1, {3}, true);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(dest.GetStyle(1)->CharFormat.Size, FormatUnset);
  EXPECT_EQ(dest.GetStyle(1)->BasedOn, 0);
  EXPECT_EQ(dest.GetStyle(1)->NextStyle, 1);
  EXPECT_EQ(dest.GetStyle(0)->CharFormat.Size, 20);
  EXPECT_EQ(replaced, (std::vector<std::int32_t>{1}));
}

TEST_F(ImportFixture, YesToAllAndNoToAllAndListedOnly) {
  answers = {srYesToAll};
  import(1, {3, 0}, true);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(dest.GetStyle(0)->CharFormat.Size, 22);
  // The order follows the import list {3, 0}: Other at 1 first, then Normal at 0.
  EXPECT_EQ(replaced, (std::vector<std::int32_t>{1, 0}));

  // SetUp appends to both lists. Source positions 0 and 3 still name the first Normal and Other;
  // the destination is cleared and filled again by hand.
  SetUp();  // fresh lists
  dest.Clear();
  addStyle(dest, "Normal", -1, 0)->CharFormat.Size = 20;
  addStyle(dest, "Other", -1, 1)->CharFormat.Size = 40;
  questions.clear();
  answers = {srNoToAll};
  import(1, {3, 0}, true);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(replaced.empty());
  EXPECT_EQ(dest.GetStyle(1)->CharFormat.Size, 40);

  questions.clear();
  import(1, {3}, false, true, 1);  // without prompt; Normal is referred to but not listed
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(replaced, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(dest.GetStyle(0)->CharFormat.Size, 20);
}

// Style 0 is based on 1, 1 on 2 and so on, so importing style 0 alone brings all 400. They arrive
// in chain order, which is why the destination positions equal the source ones.
TEST(StyleLists, ImportOfALongChain) {
  // A style sheet from a file may chain its styles deep; the import follows the chain without recursion.
  TStyleList source(nullptr), dest(nullptr);
  constexpr std::int32_t count = 400;
  for (std::int32_t i = 0; i < count; ++i)
    addStyle(source, "S" + std::to_string(i), i + 1 < count ? i + 1 : -1, i > 0 ? i - 1 : -1);
  TImportStylesInfo info;
  info.Source = &source;
  info.ToImport.AddInt(0);
  EXPECT_TRUE(dest.ImportStyles(info, false));
  ASSERT_EQ(dest.Count(), count);
  EXPECT_EQ(dest.GetStyle(0)->BasedOn, 1);
  EXPECT_EQ(dest.GetStyle(count - 1)->Name, "S" + std::to_string(count - 1));
  EXPECT_EQ(dest.GetStyle(count - 1)->NextStyle, count - 2);
}

// An empty list gets a new Normal that names itself as next style. A style already called "normal"
// in another case is kept with its size of 30 and just gets the standard spelling.
TEST(StyleManager, AddNormalStyle) {
  TStyleList empty(nullptr);
  GetStyleManager()->AddNormalStyle(empty);
  ASSERT_EQ(empty.Count(), 1);
  EXPECT_EQ(empty.GetStyle(0)->Name, "Normal");
  EXPECT_EQ(empty.GetStyle(0)->CharFormat.Size, 20);
  EXPECT_EQ(empty.GetStyle(0)->NextStyle, 0);
  EXPECT_EQ(empty.GetStyle(0)->Owner, &empty);

  TStyleList has(nullptr);
  addStyle(has, "normal")->CharFormat.Size = 30;
  GetStyleManager()->AddNormalStyle(has);
  ASSERT_EQ(has.Count(), 1);
  EXPECT_EQ(has.GetStyle(0)->CharFormat.Size, 30);
  EXPECT_EQ(has.GetStyle(0)->Name, "Normal");
}

}  // namespace
