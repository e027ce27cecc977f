// The spelling pop-up over a fake spellchecker: which menu, where the
// suggestions, lexicons and languages go, and what their items do.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/MenuBinding.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/docwindow/SpellingPopup.h"
#include "ui/framework/widgets/Menus.h"

namespace {

// Each test runs against a freshly reset set of spellcheck hooks whose actions only append a line
// to done, so a click is checked by the text it logs, arguments and order included.
struct TSpellingPopupTest : ::testing::Test {
  // root is created with owner as its owner, so the single owner->Free() in TearDown disposes of
  // the whole menu tree.
  TComponent* owner = new TComponent(nullptr);
  TMenuItem* root = new TMenuItem(owner);
  std::vector<std::string> lexicons{"/home/u/.config/quillora/Custom.dic"};
  // Eight entries, more than the language menu lists, so the tests can see where the list is cut:
  // 3082 never appears.
  std::vector<std::int32_t> recent{1033, 1031, 1036, 1040, 1034, 1043, 2057, 3082};
  std::vector<std::string> done;

  // The reset comes first so that hooks not assigned here, such as WordAtCaret, keep their
  // defaults. The list hooks read the fixture's members when called, so a test may change lexicons
  // up to the moment it builds the menu.
  void SetUp() override {
    auto& q = SpellcheckQuery();
    q = TSpellcheckQuery{};
    q.Lexicons = [this] { return lexicons; };
    q.RecentLanguages = [this] { return recent; };
    q.LanguageName = [](std::int32_t L) { return "Lang" + std::to_string(L); };
    q.AddWord = [this](std::int32_t I) { done.push_back("add " + std::to_string(I)); };
    q.Replace = [this](std::int32_t I) { done.push_back("replace " + std::to_string(I)); };
    q.AutoCorrect = [this](std::int32_t I) { done.push_back("autocorrect " + std::to_string(I)); };
    q.SetLanguage = [this](std::int32_t L) { done.push_back("language " + std::to_string(L)); };
  }
  // The hooks capture this, and the query object outlives the fixture; without the reset they
  // would point into a destroyed test.
  void TearDown() override {
    owner->Free();
    SpellcheckQuery() = TSpellcheckQuery{};
  }
  // Searches depth first and returns the first match, or nullptr. Captions must match exactly,
  // with ampersands and trailing dots, and Item's own caption isn't tested.
  static TMenuItem* Find(TMenuItem* Item, const std::string& Caption) {
    for (int i = 0; i < Item->GetCount(); ++i) {
      if (Item->GetItem(i)->Caption == Caption) return Item->GetItem(i);
      if (TMenuItem* f = Find(Item->GetItem(i), Caption)) return f;
    }
    return nullptr;
  }
  static std::vector<std::string> Captions(TMenuItem* Parent) {
    std::vector<std::string> out;
    for (int i = 0; i < Parent->GetCount(); ++i) out.push_back(Parent->GetItem(i)->Caption);
    return out;
  }
};

// The flags pile up on one word, so every step also checks precedence: NoSpellchecker wins
// although Misspelled and a suggestion are still set, and Doubled wins over them all.
TEST_F(TSpellingPopupTest, MenuByKindOfWord) {
  TCheckedWord w;
  w.Misspelled = true;
  EXPECT_STREQ(SpellingMenuName(w), "MSPLTWRD_NOSUGG");
  w.Suggestions = {"the"};
  EXPECT_STREQ(SpellingMenuName(w), "MSPLTWRD");
  w.NoSpellchecker = true;
  EXPECT_STREQ(SpellingMenuName(w), "NOSPELLCHECKER");
  w.Doubled = true;
  EXPECT_STREQ(SpellingMenuName(w), "DBLDWRD");
}

TEST_F(TSpellingPopupTest, SuggestionsAutoCorrectAndLanguagesGoWhereMarked) {
  TCheckedWord w;
  w.Word = "teh";
  w.Misspelled = true;
  w.Language = 2057;  // seventh among the recent languages
  w.Suggestions = {"the", "tea & cake"};
  BuildSpellingPopup(root, owner, w, false);
  // The suggestions open the menu, before its first separator.
  ASSERT_GE(root->GetCount(), 3);
  EXPECT_EQ(root->GetItem(0)->Caption, "the");
  // A literal ampersand is doubled, or the menu would take it as an accelerator mark.
  EXPECT_EQ(root->GetItem(1)->Caption, "tea && cake");
  EXPECT_EQ(root->GetItem(2)->Tag, 812);
  root->GetItem(1)->Click();

  TMenuItem* autoCorrect = Find(root, "Add to AutoCo&rrect");
  ASSERT_NE(autoCorrect, nullptr);
  EXPECT_EQ(Captions(autoCorrect), (std::vector<std::string>{"the", "tea && cake", "-", "&More..."}));
  autoCorrect->GetItem(0)->Click();

  TMenuItem* language = Find(root, "&Language");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(Captions(language), (std::vector<std::string>{"Lang1033", "Lang1031", "Lang1036", "Lang1040", "Lang1034",
                                                          "Lang1043", "Lang2057", "-", "&More..."}));
  // Only the word's own language is checked. Here it is 2057, listed after the first six recent
  // ones, at index 6.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(language->GetItem(i)->Checked, i == 6) << i;
  language->GetItem(1)->Click();
  // Suggestions are reported by their index in w.Suggestions, languages by their id: the second
  // language item logs 1031, not 1.
  EXPECT_EQ(done, (std::vector<std::string>{"replace 1", "autocorrect 0", "language 1031"}));

  // One lexicon: the edit item only says it opens a dialog.
  EXPECT_NE(Find(root, "&Edit Dictionary..."), nullptr);
  EXPECT_EQ(Find(root, "&Add to Dictionary")->GetCount(), 0);
}

TEST_F(TSpellingPopupTest, ARecentLanguageShowsOnceAndLexiconsBecomeSubItems) {
  lexicons = {"/a/Custom.dic", "/a/Law & Order.dic"};
  TCheckedWord w;
  w.Word = "Zeitgeist";
  w.Misspelled = true;
  w.Language = 1031;
  BuildSpellingPopup(root, owner, w, true);
  TMenuItem* language = Find(root, "&Language");
  ASSERT_NE(language, nullptr);
  // 1031 is already among the first six recent languages, so no seventh is added: six languages,
  // the separator and the "More" item make eight.
  EXPECT_EQ(language->GetCount(), 6 + 2);
  EXPECT_TRUE(language->GetItem(1)->Checked);

  TMenuItem* add = Find(root, "&Add to Dictionary");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->Tag, 0);  // no longer a command of its own
  // Sub-items show the file name without folder and extension, with its ampersand doubled.
  EXPECT_EQ(Captions(add), (std::vector<std::string>{"Custom", "Law && Order"}));
  add->GetItem(1)->Click();
  EXPECT_EQ(done, (std::vector<std::string>{"add 1"}));
  // With sub-items the caption loses its dots, so the search uses the shorter text.
  EXPECT_EQ(Find(root, "&Edit Dictionary")->GetCount(), 2);

  // Selected text adds the clipboard commands at the end.
  const auto all = Captions(root);
  // Stops the test before all.end() - 5 could reach in front of a shorter list.
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(all.end() - 5, all.end()),
            (std::vector<std::string>{"-", "C&ut", "&Copy", "&Paste", "&Delete"}));
}

TEST_F(TSpellingPopupTest, DoubledWordHasNoSuggestionItems) {
  TCheckedWord w;
  w.Word = "the";
  w.Doubled = true;
  w.Language = 1033;
  // Filled on purpose: a doubled word must not offer suggestions even when it has some.
  w.Suggestions = {"ignored"};
  BuildSpellingPopup(root, owner, w, false);
  EXPECT_EQ(Find(root, "ignored"), nullptr);
  EXPECT_NE(Find(root, "Delete Dou&bled Word"), nullptr);
}

TEST_F(TSpellingPopupTest, NoSpellcheckerNamesTheWordsLanguage) {
  TCheckedWord w;
  w.Word = "slovo";
  w.NoSpellchecker = true;
  w.Language = 1049;
  BuildSpellingPopup(root, owner, w, false);
  // The caption is looked up only after this update, with the name coming from the LanguageName
  // hook: 1049 gives "Lang1049".
  UpdateMenu(CommandManager(), root, true);
  EXPECT_NE(Find(root, "< no spellchecker for Lang1049 >"), nullptr);
  // TearDown resets only the spellcheck hooks, so the menu queries are cleared here to keep them
  // from reaching later tests.
  MenuQueries() = TMenuQueries{};
}

TEST_F(TSpellingPopupTest, WithoutSpellcheckerNothingIsMisspelled) {
  TDoc doc{true};
  TCheckedWord w;
  // Drops the hooks from SetUp as well, leaving no WordAtCaret to ask.
  SpellcheckQuery() = TSpellcheckQuery{};
  EXPECT_FALSE(IsOnMisspelledWord(doc, w));
  SpellcheckQuery().WordAtCaret = [](TDoc&, TCheckedWord& W) {
    W.Word = "teh";
    W.Misspelled = true;
    return true;
  };
  EXPECT_FALSE(IsOnMisspelledWord(doc, w));  // its language is not set
  SpellcheckQuery().WordAtCaret = [](TDoc&, TCheckedWord& W) {
    W.Word = "teh";
    W.Misspelled = true;
    W.Language = 1033;
    W.Par = 0;
    W.Length = 3;
    return true;
  };
  EXPECT_TRUE(IsOnMisspelledWord(doc, w));
  EXPECT_EQ(w.Word, "teh");
}

// What lies at the caret follows the spelling items as the context menu
// would offer it: fields, links, tables of contents and indexes together
// after one separator, the notes after another.
TEST_F(TSpellingPopupTest, FieldLinkAndNoteMenusFollowTheSpellingItems) {
  // Static, so the lambda below can read it without a capture; each case overwrites it before
  // building the menu.
  static int counts[7];
  FieldWorkers().CollectFieldsAtSelection = [](TDoc& D, std::uint8_t) {
    // Each list gets as many entries as its count asks for. The entries are mere pointers into
    // counts, enough for a test that depends on how many there are. FieldLists may not hold more
    // than the seven counts.
    for (std::size_t k = 0; k < D.FieldLists.size(); ++k) {
      D.FieldLists[k]->Clear();
      for (int i = 0; i < counts[k]; ++i) D.FieldLists[k]->Add(&counts[k]);
    }
  };
  TDoc doc{true};
  struct TCase {
    const char* What;
    std::array<int, 7> Counts;  // requested, hyperlinks, footnotes, endnotes, notes, TOCs, indexes
    std::vector<std::string> Appended;
  } cases[] = {
      {"nothing there", {0, 0, 0, 0, 0, 0, 0}, {}},
      {"a link in a table of contents", {0, 1, 0, 0, 0, 1, 0}, {"-", "&Hyperlink", "Table of &Contents"}},
      {"a footnote", {0, 0, 1, 0, 1, 0, 0}, {"-", "&Footnote"}},
      {"a link and both kinds of notes",
       {0, 2, 1, 1, 2, 0, 0},
       {"-", "&Hyperlink", "-", "&Footnotes (%d) && Endnotes (%d)"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::copy(c.Counts.begin(), c.Counts.end(), counts);
    while (root->GetCount() > 0) root->GetItem(0)->Free();
    // No UpdateMenu follows, so the last case expects the "%d" places unfilled. Its two links
    // still give a single "&Hyperlink" item, while one footnote and one endnote share an item
    // behind a second separator.
    AppendFieldNoteListItems(root, owner, doc);
    EXPECT_EQ(Captions(root), c.Appended);
  }
  // The worker table is shared beyond this test, and the fixture doesn't restore it.
  FieldWorkers().CollectFieldsAtSelection = nullptr;
}

}  // namespace
