// The word lists the program carries: front coding as the resource compiler
// writes it and the readers decode it, replacement values, and the user's
// differences from a shipped list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/settings/Settings.h"
#include "proofing/WordListResources.h"
#include "resources/tools/WordListCompiler.h"

namespace {

std::vector<std::string> Items(const TStrings& L) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < L.GetCount(); ++i) out.push_back(L.Get(i));
  return out;
}

TStringList ListOf(const std::vector<std::string>& Lines) {
  TStringList l;
  for (const auto& s : Lines) l.Add(s);
  return l;
}

}  // namespace

TEST(WordListResources, FrontCodedGroupsAndPairs) {
  struct Case {
    bool Groups;
    std::vector<std::string> Coded, Want;
  } cases[] = {
      // The second line's first item is coded against the last item of the first.
      {true,
       {"abacus,\x13" "es,\x11i,\x12st,\x14s", "\x10mp"},
       {"abacus,abacuses,abaci,abacist,abacists", "abamp"}},
      // Key and value each against its own half of the line before.
      {false, {"approx.\tabc", "\x0Fr.\t\x10..."}, {"approx.\tabc", "apr.\tabc..."}},
      // A line without a tab: the next value is coded against nothing.
      {false, {"approx.\tabc", "apt", "\x0Fx\t\x10..."}, {"approx.\tabc", "apt", "apx\t..."}},
      // A coding byte longer than its model repeats the whole model.
      {false, {"ab", "\x1Fz"}, {"ab", "abz"}},
      {true, {"ab,\x1Fz"}, {"ab,abz"}},
      // One line and no line stay as they are.
      {false, {"\x0F" "ab"}, {"\x0F" "ab"}},
      {false, {}, {}},
      {true, {"a,,b"}, {"a,,b"}},
  };
  for (const Case& c : cases) {
    TStringList l = ListOf(c.Coded);
    if (c.Groups) ExpandPrefixedForms(l);
    else ExpandPrefixedPairs(l);
    EXPECT_EQ(Items(l), c.Want) << (c.Coded.empty() ? "(empty)" : c.Coded[0]);
  }
}

TEST(WordListResources, EveryKindTheCompilerWritesDecodesToItsSource) {
  struct Case {
    const char* Name;
    std::vector<std::string> Source;  // sorted by byte
  } cases[] = {
      {"CapSentEx_9", {"acct.", "approx.", "approximately", "apr.", "b", "etc.", "viz.", "vizier"}},
      {"RplcTxt_9",
       {"(c)\t\xA9", "(r)\t\xAE", "--\t\x96", "1er \t1^^er^s^", "Britian\tBritain", "Britt", "Britten\tBritain x",
        "tyrany\ttyranny", "tyranys\ttyrannies"}},
      {"INFLECTEDFORMS_9",
       {"abacus,abacuses,abaci,abacist,abacists", "abamp,abamps", "walk,walked,walking,walks", "walker,walkers"}},
      {"Ordinals_9", {"0th", "11th", "12th", "13th", "1st", "2nd"}},
  };
  for (const Case& c : cases) {
    const TListKind kind = ListKindOfName(c.Name);
    std::vector<std::string> shuffled(c.Source.rbegin(), c.Source.rend());
    const std::string bytes = CompileWordListLines(kind, shuffled);
    TStringList l;
    l.SetTextStr(bytes);
    if (kind == TListKind::Groups) ExpandPrefixedForms(l);
    else if (kind != TListKind::Plain) ExpandPrefixedPairs(l);
    EXPECT_EQ(Items(l), c.Source) << c.Name;
    std::size_t plain = 0;
    for (const auto& s : c.Source) plain += s.size() + 1;
    if (kind != TListKind::Plain) {
      EXPECT_LT(bytes.size(), plain) << c.Name << " is coded shorter";
    }
  }
  EXPECT_TRUE(ListKindOfName("rplctxt_Def") == TListKind::Pairs);
  EXPECT_TRUE(ListKindOfName("HOMOPHONES_9") == TListKind::Groups);
  EXPECT_TRUE(ListKindOfName("ORDINALS_12") == TListKind::Plain);
  EXPECT_TRUE(ListKindOfName("PRIORITYWORDS_9") == TListKind::Items);
}

TEST(WordListResources, ShippedResources) {
  TStringList missing;
  missing.Add("old");
  LoadTxtResource(missing, "NoSuchList_9");
  EXPECT_EQ(missing.Count, 0);
  TStringList words;
  LoadTxtResource(words, "priorityWords_9");  // names ignore case
  ExpandPrefixedPairs(words);
  ASSERT_GT(words.Count, 1000);
  for (std::int32_t i = 1; i < words.Count; ++i) ASSERT_LT(words.Ref(i - 1), words.Ref(i)) << i;
  for (const char* w : {"house", "the", "water"}) EXPECT_GE(words.IndexOf(w), 0) << w;
  EXPECT_LT(words.IndexOf("colour"), 0);  // British only
  EXPECT_LT(words.IndexOf("color"), 0);   // American only
}

TEST(WordListResources, ReplacementValues) {
  struct Case {
    const char* Line;
    const char* Want;
  } cases[] = {
      {"(c)\t\xA9", "(c)\t^_#UA900"},
      {"teh\tthe", "teh\t^_#U740068006500"},
      {"x\t^_#U4100", "x\t^_#U4100"},  // already encoded
      {"x\t", "x\t^_#U"},
      {"--\t\x96", "--\t^_#U1320"},  // en dash U+2013
      {"A", "^_#U4100"},
      {"^_#U4100", "^_#U4100"},
      {"^_#U", "^_#U5E005F0023005500"},  // the mark alone is text
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeReplacementLine(c.Line, 1252), c.Want) << c.Line;
  EXPECT_EQ(DecodeReplacementValue("^_#UA900", 1252), u"\u00A9");
  EXPECT_EQ(DecodeReplacementValue("^_#U41004200", 1252), u"AB");
  EXPECT_EQ(DecodeReplacementValue("^_#U4100420", 1252), u"A");     // a cut unit is dropped
  EXPECT_EQ(DecodeReplacementValue("^_#U4100ZZ00", 1252), u"A");    // so is the rest after a non-hex digit
  EXPECT_EQ(DecodeReplacementValue("\x96", 1252), u"\u2013");       // plain text from the code page
}

TEST(WordListResources, UserDifferences) {
  const auto dir = std::filesystem::temp_directory_path() / ("wordlists-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string ini = (dir / "settings.ini").string();
  TStringList shipped;
  LoadTxtResource(shipped, "PRIORITYWORDS_9");
  ExpandPrefixedPairs(shipped);
  ASSERT_GE(shipped.IndexOf("house"), 0);
  ASSERT_GE(shipped.IndexOf("water"), 0);
  {
    // Removed "house", added "Quillora"; "water" was removed and added again.
    auto current = LoadAdjustedWordList("", "PRIORITYWORDS_9", "house||water", false, true, 9);
    EXPECT_EQ(current->IndexOf("house"), -1);
    EXPECT_EQ(current->IndexOf("water"), -1);
    EXPECT_EQ(current->Count, shipped.Count - 2);
    current->Add("Quillora");
    current->Add("water");
    current->Add("the");  // a shipped item is no addition
    TIniFile store(ini, 1);
    SaveAdjustedWordList(*current, "PRIORITYWORDS_9", "PriorityWords", false, store);
    store.Flush();
  }
  TIniFile store(ini, 0);
  EXPECT_EQ(store.ReadLongString("PriorityWords", "?"), "Quillora");
  EXPECT_EQ(store.ReadLongString("PriorityWords_Rmv", "?"), "house");
  auto reloaded = LoadAdjustedWordList(store.ReadLongString("PriorityWords", ""), "PRIORITYWORDS_9",
                                       store.ReadLongString("PriorityWords_Rmv", ""), false, true, 9);
  EXPECT_EQ(reloaded->Count, shipped.Count);
  EXPECT_GE(reloaded->IndexOf("Quillora"), 0);
  EXPECT_GE(reloaded->IndexOf("water"), 0);
  EXPECT_EQ(reloaded->IndexOf("house"), -1);
  // Stored pairs may be encoded already or plain; both come out encoded.
  auto pairs = LoadAdjustedWordList("teh\tthe||(c)\t^_#UA900||||", "NoSuchList_9", "", true, false, 9);
  EXPECT_EQ(Items(*pairs), (std::vector<std::string>{"(c)\t^_#UA900", "teh\t^_#U740068006500"}));
  std::filesystem::remove_all(dir);
}
