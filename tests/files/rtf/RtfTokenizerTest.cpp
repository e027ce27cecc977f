// The RTF token source: binary data, hex runs, Unicode fallbacks, input cut
// off inside a word or group, groups nested past the cap; and text read from
// bookmark names and index entries with the body's fallback rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/model/Field.h"
#include "files/rtf/RtfTokenizer.h"
#include "tests/files/rtf/RtfTestSupport.h"

namespace {

// Describes the tokens of Input: "{", "{*", "}", "\word12", "\?" for a
// symbol, 'text', "x3" for three hex bytes, "$" at the end. At a \u word the
// fallback of Uc characters is skipped.
std::string tokens(const std::string& Input, std::int32_t Uc = 1) {
  TDocOpeningOptions options;
  options.FromMemory = 1;
  TLoadContext c;
  c.Options = &options;
  c.Buffer = reinterpret_cast<const std::uint8_t*>(Input.data());
  c.Limit = static_cast<std::int32_t>(Input.size());
  c.AllRead = true;
  TRtfTokenizer t(c);
  std::string out;
  for (int guard = 0; guard < 100000; ++guard) {
    const TRtfToken k = t.Next();
    if (!out.empty()) out += ' ';
    switch (k.Kind) {
      case TRtfTokenKind::GroupStart: out += k.Star ? "{*" : "{"; break;
      case TRtfTokenKind::GroupEnd: out += "}"; break;
      case TRtfTokenKind::Word:
        out += "\\" + std::string(k.Word.Text, static_cast<std::size_t>(k.Word.WordLen));
        if (ControlWordParamLength(k.Word) > 0) out += std::to_string(k.Param());
        if (k.WordId == rw_u) t.SkipFallback(Uc);
        break;
      case TRtfTokenKind::Symbol: out += k.Symbol ? std::string("\\") + static_cast<char>(k.Symbol) : "\\0"; break;
      case TRtfTokenKind::Text: out += "'" + std::string(reinterpret_cast<const char*>(k.Bytes), static_cast<std::size_t>(k.Count)) + "'"; break;
      case TRtfTokenKind::HexBytes: out += "x" + std::to_string(k.Count); break;
      case TRtfTokenKind::End: return out + "$";
    }
  }
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(RtfTokenizer, TokensOfEveryKind) {
  struct Case {
    const char* what;
    std::string input;
    std::int32_t uc;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"words, symbols, text and groups", "{\\rtf1\\b0 ab\\~\\\\c{\\*\\x}}", 1, "{ \\rtf1 \\b0 'ab' \\~ \\\\ 'c' {* \\x } } $"},
      {"line breaks are dropped, a tab and 150 stand alone", "a\r\nb\tc\x96", 1, "'a' 'b' '\t' 'c' '\x96' $"},
      {"binary data holding braces and backslashes", "{\\bin6 a}\\{b\\c}", 1, "{ \\bin6 'c' } $"},
      {"a cut escape is a symbol", "\\'4x\\'", 1, "\\' '4x' \\' $"},
      {"a hex run longer than one step", repeat("\\'41", 1500) + "z", 1, "x1024 x476 'z' $"},
      {"\\u with \\uc0 skips nothing", "\\u233?x", 0, "\\u233 '?x' $"},
      {"\\u with \\uc2 skips two escapes", "\\u233\\'e9\\'e8x", 2, "\\u233 'x' $"},
      {"a control word in the fallback is skipped and not counted", "\\u233\\f1 ?x", 1, "\\u233 'x' $"},
      {"a group in the fallback is skipped and not counted", "\\u233{\\b y}?x", 1, "\\u233 'x' $"},
      {"a closing brace ends the fallback", "{\\u233}x", 2, "{ \\u233 } 'x' $"},
      {"input ends inside a word", "{\\b ab\\fs2", 1, "{ \\b 'ab' \\fs2 $"},
      {"input ends after a backslash", "a\\", 1, "'a' \\0 $"},
      {"input ends inside a group", "{{a}", 1, "{ { 'a' } $"},
      {"binary data longer than the input", "{\\bin99 ab}", 1, "{ \\bin99 $"},
      {"nesting beyond the cap is skipped whole", repeat("{", 300) + "x" + repeat("}", 300) + "y", 1,
       repeat("{ ", MaxRtfDepth) + repeat("} ", MaxRtfDepth) + "'y' $"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.input, c.uc), c.expected) << c.what;
}

TEST(RtfTokenizer, SkipGroupStepsOverBinaryDataAndAPeekedToken) {
  const std::string input = "{a{\\bin3 }}}b}c}de}";
  TDocOpeningOptions options;
  options.FromMemory = 1;
  TLoadContext c;
  c.Options = &options;
  c.Buffer = reinterpret_cast<const std::uint8_t*>(input.data());
  c.Limit = static_cast<std::int32_t>(input.size());
  c.AllRead = true;
  TRtfTokenizer t(c);
  ASSERT_TRUE(t.Next().Is(TRtfTokenKind::GroupStart));
  EXPECT_TRUE(t.Peek().Is(TRtfTokenKind::Text));
  t.SkipGroup();
  EXPECT_EQ(t.Depth(), 0);
  const TRtfToken after = t.Next();
  ASSERT_TRUE(after.Is(TRtfTokenKind::Text));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.Bytes), static_cast<std::size_t>(after.Count)), "de");
  // Part of a text token given back is read again.
  t.UnreadText(after, 1);
  EXPECT_EQ(t.Next().Count, 1);
  EXPECT_TRUE(t.Next().Is(TRtfTokenKind::GroupEnd));
}

// A bookmark name and an index entry read a \u fallback as the body does: a
// control word inside it does not end it.
TEST(RtfTokenizer, GroupTextReadsUnicodeFallbacksAsTheBody) {
  auto doc = rtftest::Load("{\\rtf1\\ansi caf\\u233\\f0 e{\\*\\bkmkstart caf\\u233\\f0 e}{\\xe caf\\u233\\f0 e}}");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Fields->Count, 2);
  EXPECT_EQ(rtftest::Texts(*doc)[0].substr(0, 4), "caf\xe9");
  EXPECT_EQ(doc->Fields->Get<TField>(0)->Instruction, u"caf\u00e9");
  EXPECT_EQ(doc->Fields->Get<TField>(1)->Instruction, u"XE \"caf\u00e9\"");
}
