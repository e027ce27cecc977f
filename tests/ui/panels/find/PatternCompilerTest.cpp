// The pattern compiler: every message and the edge cases of the pattern language.
#include <gtest/gtest.h>

#include "tests/ui/panels/find/PatternTestUtil.h"

using namespace patterntest;

namespace {

// Runs Find and Replace patterns through the compiler and checks either the refusal message or the
// tree it builds. Tables of rows cover the pattern language; the tests after them look at single
// switches and fields. CompileFind and CompileReplace leave their results in globals such as
// FindPattern, ReplacePattern and PatternError, so a check reads the outcome of the latest
// compile. A Replace pattern is judged against the Find pattern compiled before it, so that order
// must be kept.
class PatternCompiler : public ::testing::Test {
 protected:
  // The fixture is new for each test but FindWindowState is a global, so formats set by one test
  // would otherwise reach the next. The compiled patterns are not reset here: a test has to
  // compile before it reads them.
  void SetUp() override {
    FindWindowState = TFindWindowState();
  }
};

// The message can name a normalised form instead of the typed one: "a{0-0}b" is reported as
// "{0,0}", "[!]" as "[]" and "a>>" as "<>". Code numbers wrap to 16 bits, so "^u65536" becomes 0
// and is refused without a message, while "^u65601" passes as 65 in the tree table.
struct TErrorCase {
  const char16_t* Pattern;
  bool Wildcards;
  const char* Message;  // "" = refused without a message
};

// Find patterns that are refused, with the exact message.
const TErrorCase kFindErrors[] = {
    {u"^", false, "\"^\" must be followed by a character to form a valid special character."},
    {u"ab^", true, "\"^\" must be followed by a character to form a valid special character."},
    {u"^P", false, "\"^P\" is not allowed."},
    {u"^x", true, "\"^x\" is not allowed."},
    {u"^&", false, "\"^&\" is not allowed."},
    {u"^c", false, "\"^c\" is not allowed."},
    {u"^u", false, "\"^u\" is not allowed."},
    {u"^uA", false, "\"^u\" is not allowed."},
    {u"^0", false, "\"^0\" is not allowed."},
    {u"^3", false, "\"^3\" is not allowed."},
    {u"^31", false, "\"^31\" is not allowed."},
    {u"^u5", false, "\"^u5\" is not allowed."},
    {u"^u65536", false, ""},
    {u"a\u0001b", false, ""},
    {u"a\u001Bb", true, ""},
    {u"@", true, "\"@\" must be preceded by a character."},
    {u"a|@", true, "\"|@\" is not allowed."},
    {u"a|b|@", true, "\"|@\" is not allowed."},
    {u"(*)@", true, ""},
    {u"{2}", true, "\"{\" must be preceded by a character."},
    {u"a|{2}", true, "\"|{\" is not allowed."},
    {u"a{}", true, "\"{}\" is not allowed."},
    {u"a{x}", true, "\"{x}\" is not allowed."},
    {u"a{x", true, "\"{x\" is not allowed."},
    {u"a{2", true, "Missing closing bracket \"}\"."},
    {u"a{2 ", true, "Missing closing bracket \"}\"."},
    {u"a{0}", true, "\"{0}\" is not allowed."},
    {u"a{2x3}", true, "\"{2x3}\" is not allowed."},
    {u"a{3,2}", true, "\"{3,2}\" is not allowed."},
    {u"a{0,0}", true, "\"{0,0}\" is not allowed."},
    {u"a{0-0}b", true, "\"{0,0}\" is not allowed."},
    {u"(*){1,3}", true, ""},
    {u"a{2,3", true, "Missing closing bracket \"}\"."},
    {u"a{2, 3 }", true, "Missing closing bracket \"}\"."},
    {u"a{2,", true, "Missing closing bracket \"}\"."},
    {u"[", true, "Missing closing bracket \"]\"."},
    {u"a[", true, "Missing closing bracket \"]\"."},
    {u"[ab", true, "Missing closing bracket \"]\"."},
    {u"[a-", true, "Missing closing bracket \"]\"."},
    {u"[!", true, "Missing closing bracket \"]\"."},
    {u"[-a]", true, "\"[-\" is not allowed."},
    {u"[!-a]", true, "\"[-\" is not allowed."},
    {u"[a--b]", true, "\"[...--\" is not allowed."},
    {u"[^t-z]", true, "\"[^...-\" is not allowed."},
    {u"[^w-z]", true, "\"[^...-\" is not allowed."},
    {u"[^0150-^u8212]", true, "\"[^...-\" is not allowed."},
    {u"[\\]", true, "\"\\\" must be followed by a character."},
    {u"[a\\", true, "Missing closing bracket \"]\"."},
    {u"[a\\]", true, "\"\\\" must be followed by a character."},
    {u"[\\\u0001]", true, ""},
    {u"[^?]", true, "\"[...^?...]\" is not allowed."},
    {u"[a^?b]", true, "\"[...^?...]\" is not allowed."},
    {u"[^P]", true, "\"^P\" is not allowed."},
    {u"[z-a]", true, "\"[...z-a...\" is not allowed."},
    {u"[a-]", true, "\"...-]\" is not allowed."},
    {u"[]", true, "\"[]\" is not allowed."},
    {u"[!]", true, "\"[]\" is not allowed."},
    {u"((a))", true, "\"(...(...)...)\" is not allowed."},
    {u"(", true, "Missing closing bracket \")\"."},
    {u"(a", true, "Missing closing bracket \")\"."},
    {u"()", true, ""},
    {u"(<)", true, ""},
    {u"(<>a)", true, "\"<>\" is not allowed."},
    {u")", true, "Closing bracket \")\" with no opening bracket."},
    {u"a)", true, "Closing bracket \")\" with no opening bracket."},
    {u"]", true, "Closing bracket \"]\" with no opening bracket."},
    {u"a}", true, "Closing bracket \"}\" with no opening bracket."},
    {u"(a|b)", true, "\"(...|...)\" is not allowed."},
    {u"a||b", true, "\"||\" is not allowed."},
    {u"a|b|c|d", true, "\"...|...|...|...\" is not allowed."},
    {u"a><b", true, "\"><\" is not allowed."},
    {u"<<<<a", true, "\"<<<<\" is not allowed."},
    {u"<>", true, "\"<>\" is not allowed."},
    {u"a>>", true, "\"<>\" is not allowed."},
    {u"<<>", true, "\"<>\" is not allowed."},
    {u"(a)\\2", true, "\"\\2\" is not a valid group number."},
    {u"\\1(a)", true, "\"\\1\" is not a valid group number."},
    {u"(a)\\0", true, "\"\\0\" is not a valid group number."},
    {u"(a\\1)", true, "\"\\1\" is not a valid group number."},
    {u"a\\", true, "\"\\\" must be followed by a character."},
    {u"a\\\u0001", true, ""},
    {u"<", true, ""},
    {u"<<", true, ""},
    {u"<>", true, "\"<>\" is not allowed."},
    {u"<|>", true, "\"<>\" is not allowed."},
};

// PatternError is shared by the rows, so a row with "" also fails when the message of the row
// before is left standing: "^u65536" follows "^u5", which sets one.
TEST_F(PatternCompiler, RefusesFindPatternsWithTheExactMessage) {
  for (const TErrorCase& c : kFindErrors) {
    SCOPED_TRACE(WideToUtf8(c.Pattern));
    TCompileResult r = CompileFind(c.Pattern, c.Wildcards);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, c.Message);
  }
}

struct TReplaceErrorCase {
  const char16_t* Find;
  const char16_t* Replace;
  const char* Message;
};

// A group may be named only if it lies in the part that the bars mark as the match: with "(a)|x"
// and "x|y|(a)" group 1 exists but is still refused, while "x|(a)|y" accepts it in ReplacePatterns
// below. "^&" and a group number exclude each other in either order.
const TReplaceErrorCase kReplaceErrors[] = {
    {u"a", u"^?", "\"^?\" is not allowed."},
    {u"a", u"^w", "\"^w\" is not allowed."},
    {u"a", u"^b", "\"^b\" is not allowed."},
    {u"a", u"^1", "\"^1\" is not allowed."},
    {u"a", u"^2", "\"^2\" is not allowed."},
    {u"a", u"^01", "\"^1\" is not allowed."},
    {u"a", u"x^", "\"^\" must be followed by a character to form a valid special character."},
    {u"(a)", u"\\2", "\"\\2\" is not a valid group number."},
    {u"(a)", u"\\0", "\"\\0\" is not a valid group number."},
    {u"(a)|x", u"\\1", "\"\\1\" is not allowed."},
    {u"x|y|(a)", u"\\1", "\"\\1\" is not allowed."},
    {u"(a)", u"^& and \\1", "\"^&...\\n\" is not allowed."},
    {u"(a)", u"\\1^&", "\"^&...\\n\" is not allowed."},
    {u"(a)", u"x\\", "\"\\\" must be followed by a character."},
};

TEST_F(PatternCompiler, RefusesReplacePatternsWithTheExactMessage) {
  for (const TReplaceErrorCase& c : kReplaceErrors) {
    SCOPED_TRACE(WideToUtf8(c.Find) + " / " + WideToUtf8(c.Replace));
    // Groups and bars are looked up in FindPattern, so the Find side must compile first. Had it
    // failed, the Replace check would mean nothing, hence ASSERT.
    ASSERT_TRUE(CompileFind(c.Find, true).Ok);
    TCompileResult r = CompileReplace(c.Replace, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, c.Message);
  }
}

// Rules that are easy to break: a leading zero picks another code table, so "^0150" gives 15, the
// code of a typed en dash, but "^150" gives 251. "[a-z]" gains æ and œ, "[a-y]" does not. A
// repeated "?" is lazy only when unbounded: "?{1,}" ends in l, "?{1,3}" in g. "@" keeps a lower
// bound set before it, so "a{3,}@" becomes {3,*,l}.
struct TTreeCase {
  const char16_t* Pattern;
  bool Wildcards;
  // Bits besides ftfWildcards, which CompileFind adds from the field above. Whole words puts "<"
  // or ">" only beside a word character, so "cat." gets just the "<"; with wildcards on, "cat"
  // gets neither.
  std::uint8_t Flags;
  const char* Tree;
};

// Valid Find patterns and the trees they compile to ("^n" a special code,
// "#n" a plain code below 33, "{min,max,g|l}" a repetition, "*" unbounded).
const TTreeCase kFindTrees[] = {
    {u"abc", false, 0, "a b c"},
    {u"a*b?(c)", false, 0, "a * b ? ( c )"},
    {u"^p^l^n^m^b^t^g^f^e", false, 0, "^2 ^7 ^6 ^8 ^3 ^9 ^10 ^28 ^29"},
    {u"^s^~^-^+^=^^", false, 0, "^12 ^13 ^16 ^14 ^15 ^94"},
    {u"^?^#^$^U^L", false, 0, "^22 ^23 ^24 ^25 ^26"},
    {u"^w", false, 0, "[#32,#21,#20,#19,#12,#9]{1,*,g}"},
    {u"a\tb\u00A0\u2011\u2014\u2013\u2002\u2003\u2005", false, 0, "a #9 b #12 #13 #14 #15 #19 #20 #21"},
    {u"^0150", false, 0, "^15"},
    {u"^0065", false, 0, "^65"},
    {u"^150", false, 0, "^251"},
    {u"^u8212", false, 0, "^14"},
    {u"^u160", false, 0, "^12"},
    {u"^u65601", false, 0, "^65"},
    {u"^1^2^9^11^12^13^14", false, 0, "^10 ^17 ^9 ^7 ^8 ^2 ^6"},
    {u"^u13", false, 0, "^2"},
    {u"a{ 2 , 3}", true, 0, "a{2,3,g}"},
    {u"a{2-3}b{2:}c{4;4}", true, 0, "a{2,3,g} b{2,*,g} c{4,4,g}"},
    {u"a{2}", true, 0, "a{2,2,g}"},
    {u"a{0,2}", true, 0, "a{0,2,g}"},
    {u"*", true, 0, "?{0,*,l}"},
    {u"?{1,}", true, 0, "?{1,*,l}"},
    {u"?{1,3}", true, 0, "?{1,3,g}"},
    {u"a@", true, 0, "a{1,*,l}"},
    {u"a{3,}@", true, 0, "a{3,*,l}"},
    {u"(ab)@", true, 0, "(a b){1,*,l}"},
    {u"(ab){2,}", true, 0, "(a b){2,*,g}"},
    {u"(?*){2,}", true, 0, "(? ?{0,*,l}){2,*,l}"},
    {u"<{3}a", true, 0, "< a"},
    {u"<@a", true, 0, "< a"},
    {u"[a-z]", true, 0, "[a-z,æ,œ]"},
    {u"[A-Z]", true, 0, "[A-Z,Æ,Œ]"},
    {u"[a-y]", true, 0, "[a-y]"},
    {u"[!abc]", true, 0, "[!a,b,c]"},
    {u"[a-c-e]", true, 0, "[c-e]"},
    {u"[\\]\\-]", true, 0, "[],-]"},
    {u"[^p^b]", true, 0, "[^2,^3]"},
    {u"[x^w]", true, 0, "[x,#32,#21,#20,#19,#12,#9]"},
    {u"[^0065-^u90]", true, 0, "[^65-^90,Æ,Œ]"},
    {u"<abc>", true, 0, "< a b c >"},
    {u"<<abc", true, 0, "<< a b c"},
    {u"<<<abc", true, 0, "<< < a b c"},
    {u"(a)(b)\\2\\1", true, 0, "(a) (b) \\2 \\1"},
    {u"\\*\\(\\\\", true, 0, "* ( \\"},
    {u"a\\b", false, 0, "a \\ b"},
    {u"cat", false, ftfWholeWords, "< c a t >"},
    {u"cat.", false, ftfWholeWords, "< c a t ."},
    {u".cat", false, ftfWholeWords, ". c a t >"},
    {u"^#x", false, ftfWholeWords, "< ^23 x >"},
    {u"cat", true, ftfWholeWords, "c a t"},
};

TEST_F(PatternCompiler, CompilesFindPatternsIntoTrees) {
  for (const TTreeCase& c : kFindTrees) {
    SCOPED_TRACE(WideToUtf8(c.Pattern));
    TCompileResult r = CompileFind(c.Pattern, c.Wildcards, c.Flags);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(Describe(*FindPattern), c.Tree);
  }
}

// A character given by a "^" code must stay distinguishable from the same one typed plainly. The
// flag is kept per character and, in a set, per range, in an array parallel to Ranges.
TEST_F(PatternCompiler, SpecialFlagsFollowTheirSource) {
  ASSERT_TRUE(CompileFind(u"a^sb", false).Ok);
  EXPECT_FALSE(FindPattern->Element(0).Special);
  EXPECT_TRUE(FindPattern->Element(1).Special);
  ASSERT_TRUE(CompileFind(u"[a^sb]", true).Ok);
  // Refers into the tree of FindPattern, which the next CompileFind builds anew, so it must not be
  // read after that.
  const TToken& set = FindPattern->Element(0);
  ASSERT_EQ(set.RangeSpecial.size(), 3u);
  EXPECT_FALSE(set.RangeSpecial[0]);
  EXPECT_TRUE(set.RangeSpecial[1]);
  // A range keeps the flag of its lower end.
  ASSERT_TRUE(CompileFind(u"[^0097-z]", true).Ok);
  // 97 is "a", so this is the range a-z with its low end given by code and its high end typed; the
  // one flag of the range is still set.
  EXPECT_TRUE(FindPattern->Element(0).RangeSpecial[0]);
}

TEST_F(PatternCompiler, OptionalHyphensAreSkippedUnlessThePatternNamesThem) {
  ASSERT_TRUE(CompileFind(u"ab", false).Ok);
  EXPECT_TRUE(SkipOptionalHyphens);
  ASSERT_TRUE(CompileFind(u"a^-b", false).Ok);
  EXPECT_FALSE(SkipOptionalHyphens);
  ASSERT_TRUE(CompileFind(u"ab", false).Ok);
  EXPECT_TRUE(SkipOptionalHyphens);
  // A soft hyphen, typed or by its code, names them too.
  for (const char16_t* pattern : {u"a\u00ADb", u"a^u173b"}) {
    ASSERT_TRUE(CompileFind(pattern, false).Ok);
    EXPECT_FALSE(SkipOptionalHyphens);
    // U+00AD is 173, so both spellings end up as the same code.
    EXPECT_EQ(FindPattern->Element(1).Code, PatternCode::OptionalHyphen);
    // Puts the switch back to true, so the second pattern cannot pass on the false left by the
    // first.
    ASSERT_TRUE(CompileFind(u"ab", false).Ok);
  }
  EXPECT_TRUE(SkipOptionalHyphens);
  // A Replace pattern leaves the Find pattern's switch alone.
  ASSERT_TRUE(CompileReplace(u"a^-b", false).Ok);
  EXPECT_TRUE(SkipOptionalHyphens);
}

// With no text to find, the tree comes from the formats set in the window: character formatting
// alone gives a run of one or more characters, paragraph formatting or a style gives a paragraph.
TEST_F(PatternCompiler, EmptyFindBoxSearchesByFormatAlone) {
  FindWindowState.FindFormats[0].CharFormat.Field(2) = 1;  // bold
  ASSERT_TRUE(CompileFind(u"", false).Ok);
  EXPECT_TRUE(FormatOnlySearch);
  EXPECT_EQ(Describe(*FindPattern), "?{1,*,g}");

  // Set on top of bold, so paragraph formatting decides the shape. The tree takes characters other
  // than codes 2 and 3 ("^p" and "^b" in the tree table), then at most one of those, so a stretch
  // without such an end still matches.
  FindWindowState.FindFormats[0].ParFormat.Field(5) = 1;  // centred
  ASSERT_TRUE(CompileFind(u"", false).Ok);
  EXPECT_EQ(Describe(*FindPattern), "[!^2,^3]{0,*,g} [^2,^3]{0,1,g}");

  FindWindowState.FindFormats[0].Clear();
  FindWindowState.FindFormats[0].StyleName = u"Heading 1";
  ASSERT_TRUE(CompileFind(u"", false).Ok);
  EXPECT_EQ(Describe(*FindPattern), "[!^2,^3]{0,*,g} [^2,^3]{0,1,g}");

  // Whole words on a format-only search bounds it on both sides.
  ASSERT_TRUE(CompileFind(u"", false, ftfWholeWords).Ok);
  EXPECT_EQ(Describe(*FindPattern), "< [!^2,^3]{0,*,g} [^2,^3]{0,1,g} >");

  // The style is still set here, so it is the typed text that ends the format-only search.
  ASSERT_TRUE(CompileFind(u"a", false).Ok);
  EXPECT_FALSE(FormatOnlySearch);
}

TEST_F(PatternCompiler, ContextMarksAndGroups) {
  ASSERT_TRUE(CompileFind(u"x|(a)|y", true).Ok);
  // A bar is stored as the number of elements before it: x makes 1, x and (a) make 2. For "|abc|"
  // below that gives 0 and 3, so 0 is a real position and a bar may equal the element count.
  EXPECT_EQ(FindPattern->FirstBar, 1);
  EXPECT_EQ(FindPattern->SecondBar, 2);
  ASSERT_EQ(FindPattern->Groups.size(), 1u);
  // Groups holds plain pointers to elements of the same tree, so they last only as long as that
  // tree.
  EXPECT_EQ(FindPattern->Groups[0], &FindPattern->Element(1));

  ASSERT_TRUE(CompileFind(u"abc", true).Ok);
  EXPECT_EQ(FindPattern->FirstBar, NoBar);
  EXPECT_EQ(FindPattern->SecondBar, NoBar);
  EXPECT_TRUE(FindPattern->Groups.empty());

  ASSERT_TRUE(CompileFind(u"|abc|", true).Ok);
  EXPECT_EQ(FindPattern->FirstBar, 0);
  EXPECT_EQ(FindPattern->SecondBar, 3);
}

TEST_F(PatternCompiler, ReplacePatterns) {
  ASSERT_TRUE(CompileFind(u"x|(a)|y", true).Ok);
  TCompileResult r = CompileReplace(u"\\1", true);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(Describe(*ReplacePattern), "\\1");

  // Operators are plain characters in a Replace pattern.
  ASSERT_TRUE(CompileFind(u"(a)(b)", true).Ok);
  ASSERT_TRUE(CompileReplace(u"(x)*?", true).Ok);
  EXPECT_EQ(Describe(*ReplacePattern), "( x ) * ?");
  // "^&" is stored as a back reference with a negative group index, which Describe prints as \&.
  // "^c" is refused in a Find pattern but allowed here.
  ASSERT_TRUE(CompileReplace(u"^&!^p^c", true).Ok);
  EXPECT_EQ(Describe(*ReplacePattern), "\\& ! ^2 ^31");
  ASSERT_TRUE(CompileReplace(u"", true).Ok);
  EXPECT_EQ(Describe(*ReplacePattern), "");
  ASSERT_TRUE(CompileReplace(u"\\1", false).Ok);
  EXPECT_EQ(Describe(*ReplacePattern), "\\ 1");

  ASSERT_TRUE(CompileReplace(u"\\2\\1", true).Ok);
  MarkWantedCaptures(*FindPattern, *ReplacePattern);
  // The flag of the root stands for the whole match, which only "^&" asks for; \2 and \1 ask for
  // the two groups of "(a)(b)" compiled above.
  EXPECT_FALSE(FindPattern->CaptureWanted);
  EXPECT_TRUE(FindPattern->Element(0).CaptureWanted);
  EXPECT_TRUE(FindPattern->Element(1).CaptureWanted);
  ASSERT_TRUE(CompileReplace(u"^&^&", true).Ok);
  MarkWantedCaptures(*FindPattern, *ReplacePattern);
  EXPECT_TRUE(FindPattern->CaptureWanted);
  // Marking again also clears what the earlier marking set; otherwise the groups would still count
  // as wanted though "^&^&" uses neither.
  EXPECT_FALSE(FindPattern->Element(0).CaptureWanted);
}

// Calls CompilePattern directly because the helpers keep the position to themselves. It counts
// from 1 and comes back on the last character read, not one past it: 3 for "abc", 2 for the stray
// bracket in "a)bc".
TEST_F(PatternCompiler, PositionEndsOnTheLastCharacterConsumed) {
  std::int32_t pos = 1;
  ASSERT_TRUE(CompilePattern(*FindPattern, u"abc", pos, 0, false, false));
  EXPECT_EQ(pos, 3);
  pos = 1;
  EXPECT_FALSE(CompilePattern(*FindPattern, u"a)bc", pos, 0, false, true));
  EXPECT_EQ(pos, 2);
}

TEST_F(PatternCompiler, ListSeparatorOfTheUser) {
  // The locale's own list separator separates counts as , - : ; do.
  const char16_t own = UserListSeparator();
  // The last check needs "/" to be no separator, so under a locale that uses it for lists the test
  // stops here.
  ASSERT_NE(own, u'/');
  const std::u16string pattern = std::u16string(u"a{1") + own + u"2}";
  ASSERT_TRUE(CompileFind(pattern, true).Ok);
  EXPECT_EQ(Describe(*FindPattern), "a{1,2,g}");
  EXPECT_EQ(CompileFind(u"a{1/2}", true).Error, "\"{1/2}\" is not allowed.");
}

// The text is built from the PatternError of the latest compile, and the argument picks which box
// it names. A refusal without a message, as for "<", gives the first sentence alone, with no line
// breaks after it.
TEST_F(PatternCompiler, InvalidPatternMessageForTheWindow) {
  CompileFind(u"<", true);
  EXPECT_EQ(InvalidPatternMessage(false), "The \"Find what\" pattern is invalid.");
  CompileFind(u")", true);
  EXPECT_EQ(InvalidPatternMessage(false),
            "The \"Find what\" pattern is invalid.\r\rClosing bracket \")\" with no opening bracket.");
  CompileReplace(u"^?", false);
  EXPECT_EQ(InvalidPatternMessage(true), "The \"Replace with\" pattern is invalid.\r\r\"^?\" is not allowed.");
}

// Pattern codes are judged as well as characters: AnyChar and AnyLower, which can stand for a
// letter, count as part of a word; WhiteSpace and Tab do not.
TEST_F(PatternCompiler, WordCharacters) {
  EXPECT_TRUE(IsPatternWordChar(u'a'));
  EXPECT_TRUE(IsPatternWordChar(u'7'));
  EXPECT_TRUE(IsPatternWordChar(u'é'));
  EXPECT_TRUE(IsPatternWordChar(PatternCode::AnyChar));
  EXPECT_TRUE(IsPatternWordChar(PatternCode::AnyLower));
  EXPECT_FALSE(IsPatternWordChar(PatternCode::WhiteSpace));
  EXPECT_FALSE(IsPatternWordChar(u'.'));
  EXPECT_FALSE(IsPatternWordChar(u' '));
  EXPECT_FALSE(IsPatternWordChar(PatternCode::Tab));
}

}  // namespace
