// The matcher and the scan: the search order, character rules, formats,
// back references, context marks and the scan's limits.
#include <gtest/gtest.h>

#include "tests/ui/panels/find/FakeSearchText.h"
#include "tests/ui/panels/find/PatternTestUtil.h"
#include "ui/panels/find/Matcher.h"

using namespace patterntest;

namespace {

// Offsets stand alone when the text has one paragraph, as in "0-3". With more paragraphs each end
// carries its paragraph index, as in "0:1-1:1", so expected strings depend on how many paragraphs
// the test text has.
std::string PosText(TFakeSearchText& doc, std::int32_t par, std::int32_t off) {
  if (doc.GetParCount() == 1) return std::to_string(off);
  return std::to_string(par) + ":" + std::to_string(off);
}

// Aggregate, so tests can fill it by position: {W} sets only the flags, {0, {0, 1}} also the
// start. A forward scan is not stopped by the default Limit of 0:0; only the backward tests set
// it.
struct TFindCall {
  std::uint8_t Flags = 0;  // ftf... bits
  TSearchPos From{0, 0};
  TSearchPos Limit{0, 0};
  const std::atomic<bool>* Cancel = nullptr;
  // Owned by the caller, and it must outlive the call. Find overwrites Text, Root, Exact, Backward
  // and Cancel in it and leaves the rest, such as formats, scope and step budget, as the test set
  // them.
  TSearchContext* Context = nullptr;  // formats and scope, when given
};

// "start-end" of the selection, "none", or "invalid: message".
std::string Find(TFakeSearchText& doc, std::u16string_view pattern, TFindCall call = {}) {
  // Compiling replaces the global FindPattern, which the context then points into, so a context's
  // Root is good only until the next compilation.
  TCompileResult r = CompileFind(pattern, (call.Flags & ftfWildcards) != 0, call.Flags);
  if (!r.Ok) return "invalid: " + r.Error;
  TSearchContext local;
  TSearchContext& c = call.Context ? *call.Context : local;
  c.Text = &doc;
  c.Root = FindPattern.get();
  c.Exact = (call.Flags & ftfExactMatch) != 0;
  c.Backward = (call.Flags & ftfBackward) != 0;
  c.Cancel = call.Cancel;
  TFindResult result;
  // The result is the selection, not the whole match: "x|abc|y" on "xabcy" needs all five
  // characters but reports "1-4".
  if (!ScanText(c, call.From, call.Limit, result)) return "none";
  return PosText(doc, result.StartPar, result.StartOffset) + "-" + PosText(doc, result.EndPar, result.EndOffset);
}

struct TCase {
  const char16_t* Text;
  const char16_t* Pattern;
  std::uint8_t Flags;
  const char* Expected;
};

// Short names keep the table rows below on one line; they combine with "|".
constexpr std::uint8_t W = ftfWildcards;
constexpr std::uint8_t X = ftfExactMatch;
constexpr std::uint8_t WW = ftfWholeWords;

// Positions show both where the scan starts a match and which extent it tries first. For "xxxy"
// with "x{2}y", start 0 takes two x and then meets a third instead of y, so start 1 wins with
// "1-4". A leading "*" takes at most one character: in "thing", "*ing" fails at t and succeeds
// from h, giving "1-5". For "[ab]{1,}b" on "aab" the greedy set takes all three, then gives the
// last b back.
const TCase kForward[] = {
    // Search order of repetitions.
    {u"ab", u"a*", W, "0-1"},
    {u"ab", u"*", W, "0-1"},
    {u"thing", u"*ing", W, "1-5"},
    {u"xxxy", u"x{1,}y", W, "0-4"},
    {u"xxxy", u"x@y", W, "0-4"},
    {u"xxxy", u"x{2}y", W, "1-4"},
    {u"xxxxy", u"x{1,2}", W, "0-2"},
    {u"abcbd", u"a*d", W, "0-5"},
    {u"abcabd", u"ab*d", W, "0-6"},
    {u"aXbXc", u"a?b", W, "0-3"},
    {u"abc", u"?{2,}c", W, "0-3"},
    {u"zzz aab", u"[ab]{1,}b", W, "4-7"},
    {u"aay", u"[!x]{1,}y", W, "0-3"},
    {u"abab", u"(ab){2}", W, "0-4"},
    {u"ababx", u"(ab)@x", W, "0-5"},
    {u"ab ab", u"(ab)?\\1", W, "0-5"},
    {u"xaa", u"(a)\\1", W, "1-3"},
    {u"abAB", u"(ab)\\1", W, "0-4"},
    {u"abAB", u"(ab)\\1", W | X, "none"},
    {u"cat sat cat", u"(?)at*\\1at", W, "0-11"},
    {u"cat concat", u"<cat>", W, "0-3"},
    {u"concat cat", u"<cat>", W, "7-10"},
    {u"concat cat", u"cat", WW, "7-10"},
    {u"concat cat", u"cat", 0, "3-6"},
    {u"cats cat.", u"cat.", WW, "5-9"},
    {u"a b", u"<<b", W, "none"},
    // Characters.
    {u"Ébène", u"e", 0, "0-1"},
    {u"Ébène", u"E", X, "none"},
    {u"a\u2013b", u"a-b", 0, "0-3"},
    {u"a\u2013b", u"a-b", X, "none"},
    {u"a b\u000Cc", u"^s", 0, "3-4"},
    {u"a b\u000Cc", u"b c", 0, "2-5"},
    {u"a \u201Cq\u201D", u"\"q\"", 0, "2-5"},
    {u"it\u2019s", u"it's", 0, "0-4"},
    {u"ab12", u"^#^#", 0, "2-4"},
    {u"12ab", u"^$", 0, "2-3"},
    {u"abCd", u"^U", 0, "2-3"},
    {u"ABcD", u"^L", 0, "2-3"},
    {u"a\tb", u"^t", 0, "1-2"},
    {u"a \u0014\tb", u"a^wb", 0, "0-5"},
    {u"a \u0014\tb", u"a[^w]@b", W, "0-5"},
    {u"xyz", u"[!xy]", W, "2-3"},
    {u"Q\u00E6", u"[a-z]", W | X, "1-2"},
    {u"key", u"[A-Z]", W, "0-1"},
    // Context marks.
    {u"xabcy", u"x|abc|y", W, "1-4"},
    {u"xabcy", u"x|abc", W, "1-4"},
    {u"xabcy", u"|abc|y", W, "1-4"},
    {u"xabcz abcy", u"|abc|y", W, "6-9"},
    {u"ab", u"a|", W, "none"},
    // Optional hyphens are stepped over and trimmed off the selection.
    {u"co\u0010op", u"coop", 0, "0-5"},
    {u"\u0010coop\u0010", u"coop", 0, "1-5"},
    {u"co\u0010op", u"co^-op", 0, "0-5"},
    {u"coop", u"co^-op", 0, "none"},
};

TEST(Matcher, FindsForwardInTheProgramsSearchOrder) {
  for (const TCase& c : kForward) {
    // Names the row in a failure message, since all rows share the one EXPECT_EQ.
    SCOPED_TRACE(WideToUtf8(c.Text) + " / " + WideToUtf8(c.Pattern));
    TFakeSearchText doc = TFakeSearchText::FromText(c.Text);
    TFindCall call;
    call.Flags = c.Flags;
    EXPECT_EQ(Find(doc, c.Pattern, call), c.Expected);
  }
}

TEST(Matcher, MatchesRunOverParagraphMarksWithinOneStory) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"end\nstart\nnote");
  // A story of its own for "note": the mark after "start" can still match, but no match may go on
  // from it to the n.
  doc.Pars[2].Story = 1;
  EXPECT_EQ(Find(doc, u"end^pst"), "0:0-1:2");
  // The mark counts as one character of its paragraph, so a match that ends with it ends at 0:4
  // and not at 1:0.
  EXPECT_EQ(Find(doc, u"d^p"), "0:2-0:4");
  EXPECT_EQ(Find(doc, u"start^pn"), "none");
  // Not past the last paragraph a match may reach.
  TFakeSearchText two = TFakeSearchText::FromText(u"ab\ncd");
  two.LastPar = 0;
  EXPECT_EQ(Find(two, u"b^pc"), "none");
  two.LastPar = 1;
  EXPECT_EQ(Find(two, u"b^pc"), "0:1-1:1");
  // A greedy repetition that reaches the end of the text gives back.
  EXPECT_EQ(Find(two, u"[!x]{1,}d", {W}), "0:0-1:2");
  // A leading "?" repetition takes only its minimum, here one character, though {1,} is greedy
  // elsewhere.
  EXPECT_EQ(Find(two, u"?{1,}", {W}), "0:0-0:1");
}

TEST(Matcher, BackwardScanStopsAtTheLimit) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"abcabc");
  TFindCall call;
  call.Flags = ftfBackward;
  call.From = {0, 4};
  call.Limit = {0, 4};
  // The occurrence at 3 would end at 6, past the limit of 4, so the scan goes on back to 0. The
  // limit itself is an allowed end, which is why limit 6 accepts "3-6" below.
  EXPECT_EQ(Find(doc, u"abc", call), "0-3");
  call.From = call.Limit = {0, 6};
  EXPECT_EQ(Find(doc, u"abc", call), "3-6");
  call.From = call.Limit = {0, 2};
  EXPECT_EQ(Find(doc, u"abc", call), "none");
  // Forward from the middle finds the second occurrence.
  EXPECT_EQ(Find(doc, u"abc", {0, {0, 1}}), "3-6");
}

TEST(Matcher, NothingMatchesAtCellOrRowEnds) {
  TFakeSearchText doc;
  doc.AddPar(u"ab\u0004");
  doc.AddPar(u"\u0005");
  doc.AddPar(u"c\u0002");
  // Even "?" cannot take the U+0004 after b. The word end in the next pattern takes no character,
  // so it still holds there.
  EXPECT_EQ(Find(doc, u"b?", {W}), "none");
  EXPECT_EQ(Find(doc, u"b>", {W}), "0:1-0:2");
  EXPECT_EQ(Find(doc, u"c", {0}), "2:0-2:1");
}

TEST(Matcher, NoteMarks) {
  TFakeSearchText doc;
  doc.AddPar(u"a\u0011b\u0011\u0002");
  // One entry for each character of the text, the mark included. Both notes are the same U+0011
  // and only the kind tells "^f" from "^e".
  doc.Pars[0].NoteKinds = {0, 1, 0, 2, 0};
  doc.AddPar(u"\u0011x\u0002", 1);
  EXPECT_EQ(Find(doc, u"^f"), "0:1-0:2");
  EXPECT_EQ(Find(doc, u"^e"), "0:3-0:4");
  EXPECT_EQ(Find(doc, u"^fx", {0, {0, 2}}), "1:0-1:2");
  EXPECT_EQ(Find(doc, u"^2"), "0:1-0:2");
}

TEST(Matcher, ParagraphAndCharacterFormats) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"plain\nbold word");
  doc.Pars[1].Format.Field(5) = 1;  // centred
  TCharFormat bold{};
  bold.Bold = 1;
  // Sized to the text with its paragraph mark, so that each offset has a format.
  doc.Pars[1].CharFormats.assign(doc.Pars[1].Text.size(), TCharFormat{});
  for (int k = 0; k < 4; ++k) doc.Pars[1].CharFormats[static_cast<std::size_t>(k)] = bold;

  TFindFormat format;
  format.CharFormat.Field(2) = 1;
  TSearchContext c;
  // The last argument is a style index; with no style named in the format, -1 adds no condition.
  SetSearchFormats(c, format, -1);
  TFindCall call;
  call.Context = &c;
  EXPECT_EQ(Find(doc, u"o", call), "1:1-1:2");
  EXPECT_EQ(Find(doc, u"d", call), "1:3-1:4");
  // Characters in context need not carry the format.
  call.Flags = W;
  EXPECT_EQ(Find(doc, u"l|d|", call), "1:3-1:4");

  format.Clear();
  format.ParFormat.Field(5) = 1;
  TSearchContext p;
  SetSearchFormats(p, format, -1);
  // Also drops the wildcard flag left over from the context mark check.
  call = {};
  call.Context = &p;
  // The l of "plain" at 0:1 comes first but its paragraph lacks the alignment.
  EXPECT_EQ(Find(doc, u"l", call), "1:2-1:3");

  // Highlight "any" matches every highlight but none.
  format.Clear();
  format.CharFormat.Field(16) = static_cast<std::int32_t>(0xFE000000u);
  TSearchContext h;
  SetSearchFormats(h, format, -1);
  // All of the paragraph is first set to no highlight, then offset 6 alone gets a colour, so the o
  // at offset 1 is passed over.
  for (auto& f : doc.Pars[1].CharFormats) f.Highlight = static_cast<std::int32_t>(0xFF000000u);
  doc.Pars[1].CharFormats[6].Highlight = 0x00FFFF;
  call.Context = &h;
  EXPECT_EQ(Find(doc, u"o", call), "1:6-1:7");

  // Fonts compare by face.
  doc.FontFaces = {u"Arial", u"Times", u"Arial"};
  format.Clear();
  // Font 2 has the same face as font 0, so text in font 0 meets the condition although the indexes
  // differ.
  format.CharFormat.Field(0) = 2;
  TSearchContext f;
  SetSearchFormats(f, format, -1);
  call.Context = &f;
  EXPECT_EQ(Find(doc, u"l", call), "0:1-0:2");
  doc.Pars[0].CharFormats.assign(doc.Pars[0].Text.size(), TCharFormat{});
  // Font 1 has another face, which rules out paragraph 0 and moves the result to the l in
  // paragraph 1.
  for (auto& cf : doc.Pars[0].CharFormats) cf.Font = 1;
  EXPECT_EQ(Find(doc, u"l", call), "1:2-1:3");
}

TEST(Matcher, EmptyFindBoxWithAFormatSelectsTheFormattedRun) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"ab cd ef");
  TCharFormat bold{};
  bold.Bold = 1;
  doc.Pars[0].CharFormats.assign(doc.Pars[0].Text.size(), TCharFormat{});
  // Offsets 3 and 4, the "cd". The expected "3-5" is the whole run, not its first character.
  for (int k = 3; k < 5; ++k) doc.Pars[0].CharFormats[static_cast<std::size_t>(k)] = bold;
  FindWindowState.FindFormats[0].Clear();
  FindWindowState.FindFormats[0].CharFormat.Field(2) = 1;
  TSearchContext c;
  SetSearchFormats(c, FindWindowState.FindFormats[0], -1);
  TFindCall call;
  call.Context = &c;
  EXPECT_EQ(Find(doc, u"", call), "3-5");
  // The format is global state, so it is cleared for the tests that follow; EXPECT_EQ does not
  // return early, so this runs after a mismatch too.
  FindWindowState.FindFormats[0].Clear();
}

TEST(Matcher, ParagraphsThatStartAListFieldBlockAMatch) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"ab\ncd");
  // Only a match that enters paragraph 1 from paragraph 0 is blocked; one that begins inside it is
  // not. Once paragraph 0 has the same value, the crossing is allowed again.
  doc.Pars[1].Format.Field(19) = 1;
  EXPECT_EQ(Find(doc, u"b^pc"), "none");
  EXPECT_EQ(Find(doc, u"cd"), "1:0-1:2");
  doc.Pars[0].Format.Field(19) = 1;
  EXPECT_EQ(Find(doc, u"b^pc"), "0:1-1:1");
}

TEST(Matcher, BackReferencesAcrossParagraphsKeepTheParagraphShape) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"xab\ncd ab\ncd");
  // The group takes "ab", the mark and "cd" (0:1 to 1:2), "?" takes the space, and the reference
  // repeats all of it from 1:3 to 2:2. In the second text a c stands where the reference needs the
  // mark.
  EXPECT_EQ(Find(doc, u"(ab^pcd)?\\1", {W}), "0:1-2:2");
  TFakeSearchText other = TFakeSearchText::FromText(u"xab\ncd abc\ncd");
  EXPECT_EQ(Find(other, u"(ab^pcd)*\\1", {W}), "none");
}

TEST(Matcher, StyleConditionByIndex) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"ab\ncd");
  doc.Pars[1].Format.Field(14) = 3;
  TFindFormat format;
  format.StyleName = u"Quote";
  TSearchContext c;
  // The caller looks the style up; the matcher compares this index with the paragraph's field 14,
  // so only paragraph 1 qualifies.
  SetSearchFormats(c, format, 3);
  TFindCall call;
  call.Context = &c;
  EXPECT_EQ(Find(doc, u"?", {W, {0, 0}, {0, 0}, nullptr, &c}), "1:0-1:1");
  // A style the document does not have matches nothing.
  SetSearchFormats(c, format, -1);
  EXPECT_EQ(Find(doc, u"?", call), "none");
  // Without a style name the style field is no condition.
  format.StyleName.clear();
  format.ParFormat.Field(14) = 7;
  SetSearchFormats(c, format, -1);
  EXPECT_FALSE(c.HasParFormat);
}

TEST(Matcher, EveryPatternComesToAnEnd) {
  // A retry that lost what its greedy elements gave back went round in a circle.
  TFakeSearchText doc = TFakeSearchText::FromText(u"x\na");
  TFindCall back;
  back.Flags = W | ftfBackward;
  // Offset 2 lies after the mark of "a", so the backward scan covers the whole text.
  back.From = back.Limit = {1, 2};
  EXPECT_EQ(Find(doc, u"(y{0,}[^pa]{1,}[^pa])yax@", back), "none");
  // A repeated group that can match nothing stops repeating.
  TFakeSearchText words = TFakeSearchText::FromText(u"xx yb");
  EXPECT_EQ(Find(words, u"(a{0,1}<)@b", {W}), "none");
  EXPECT_EQ(Find(words, u"(y{0,1}<)@b", {W}), "none");
  // With the boundary first, the group matches at 3 and takes the y, and b follows. With the
  // boundary last, as above, it would have to hold between y and b, where no word starts.
  EXPECT_EQ(Find(words, u"(<y{0,1})@b", {W}), "3-5");
  // However its repetitions nest, a match at one position gives up after a
  // bounded number of steps.
  TFakeSearchText longText = TFakeSearchText::FromText(std::u16string(300, u'a'));
  TSearchContext c;
  // Seven nested-in-effect repetitions over 300 letters with no b to find can be split in more
  // than ten trillion ways from the first position alone; the budget is what ends the attempt.
  c.StepBudget = 100000;
  TFindCall call;
  call.Flags = W;
  call.Context = &c;
  EXPECT_EQ(Find(longText, u"a?@?@?@?@?@?@?@b", call), "none");
}

TEST(Matcher, CancellationEndsTheScan) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"abc");
  std::atomic<bool> cancel{true};
  TFindCall call;
  // The context gets the flag's address, so clearing the flag is enough for the second call to
  // find the b.
  call.Cancel = &cancel;
  EXPECT_EQ(Find(doc, u"b", call), "none");
  cancel = false;
  EXPECT_EQ(Find(doc, u"b", call), "1-2");
}

TEST(Matcher, ConfinedScope) {
  TFakeSearchText doc = TFakeSearchText::FromText(u"abc abc");
  TSearchContext c;
  c.Confined = true;
  // The first "abc" begins at offset 0, which this rejects, so the one at 4 is found.
  c.InSearchScope = [](const TSearchPos& p) { return p.Offset >= 2; };
  TFindCall call;
  call.Context = &c;
  EXPECT_EQ(Find(doc, u"abc", call), "4-7");
}

// The pattern's character comes first, the text's second, then whether the match is exact. Inexact
// matching lets plain spaces, hyphens and quotes stand for their typographic forms and ignores
// case and accents, but a single quote still does not match a double one.
TEST(Matcher, CharMatchesClasses) {
  EXPECT_TRUE(CharMatches(PatternCode::AnyChar, u'\u00E9', false));
  EXPECT_TRUE(CharMatches(32, 160, false));
  EXPECT_TRUE(CharMatches(12, 8195, false));
  EXPECT_FALSE(CharMatches(12, 32, true));
  EXPECT_TRUE(CharMatches(45, 8212, false));
  EXPECT_TRUE(CharMatches(34, 187, false));
  EXPECT_TRUE(CharMatches(39, 8217, false));
  EXPECT_FALSE(CharMatches(39, 34, false));
  EXPECT_TRUE(CharMatches(u'a', u'\u00C1', false));
  EXPECT_FALSE(CharMatches(u'a', u'\u00C1', true));
  EXPECT_FALSE(CharMatches(u'a', u'b', false));
  // Control characters are never equal to one another by the locale rules.
  EXPECT_FALSE(CharMatches(9, 2, false));
  EXPECT_FALSE(CharMatches(0x200B, 0x200C, false));
}

}  // namespace
