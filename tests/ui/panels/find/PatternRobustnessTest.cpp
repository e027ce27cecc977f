// Random pattern texts: the compiler never fails badly, builds only
// well-formed trees and reports only its own messages; the matcher runs every
// pattern that compiles to an end.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/ui/panels/find/FakeSearchText.h"
#include "tests/ui/panels/find/PatternTestUtil.h"
#include "ui/panels/find/Matcher.h"

using namespace patterntest;

namespace {

// Throws pseudo-random pattern texts at the compiler and the matcher. RandomPattern draws
// characters from kFragments, TreeFault walks a compiled tree and names the first broken rule, and
// kMessages holds the forms an error text may take. In the test a refused Find pattern ends its
// turn; an accepted one is checked, scanned in both directions and then serves as the base for a
// random Replace pattern.
std::uint32_t NextRandom(std::uint32_t& state) {
  // A xorshift step: a state of 0 would stay 0 for good, so the seed must be non-zero.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

const char16_t kFragments[] = u"()*<>?@[]{}|\\^!-,;: 0123456789abpuwLUc&#$~+=xyz\u00e9\u2013\u00a0\t\u0001\u001b\U0001F600";

std::u16string RandomPattern(std::uint32_t& state) {
  // The 1 taken off is the terminating zero. The character beyond U+FFFF fills two units that are
  // drawn separately, so halves of a surrogate pair turn up too.
  const std::size_t fragments = sizeof(kFragments) / sizeof(kFragments[0]) - 1;
  std::uint32_t len = NextRandom(state) % 24;
  if (NextRandom(state) % 50 == 0) len = 300 + NextRandom(state) % 3000;  // now and then a long one
  std::u16string text;
  for (std::uint32_t k = 0; k < len; ++k) text += kFragments[NextRandom(state) % fragments];
  return text;
}

// Checks a compiled tree; returns a description of the first fault.
std::string TreeFault(const TToken& root, bool isReplace) {
  const std::int32_t n = root.ElementCount();
  if (root.Kind != tkSequence) return "root kind";
  if (root.FirstBar != NoBar && (root.FirstBar < 0 || root.FirstBar > n)) return "first bar";
  if (root.SecondBar != NoBar && (root.SecondBar < root.FirstBar || root.SecondBar > n)) return "second bar";
  for (const TToken* g : root.Groups) {
    bool own = false;
    for (const auto& e : root.Elements) own = own || e.get() == g;
    if (!own) return "group outside the root";
  }
  std::function<std::string(const TToken&, int)> check = [&](const TToken& t, int depth) -> std::string {
    for (const auto& e : t.Elements) {
      if (e->Min < 0 || e->Max < e->Min || e->Max == 0) return "repetition";
      switch (e->Kind) {
        case tkSequence:
          // Depth is 0 for the children of the root, so a group may stand there but not inside
          // another group.
          if (depth > 0) return "nested group";
          if (e->Elements.empty()) return "empty group";
          if (std::string f = check(*e, depth + 1); !f.empty()) return f;
          break;
        case tkSet:
        case tkNotSet:
          if (e->Ranges.empty() || e->Ranges.size() != e->RangeSpecial.size()) return "set ranges";
          for (std::size_t k = 0; k < e->Ranges.size(); ++k)
            if (e->RangeLow(k) > e->RangeHigh(k)) return "range order";
          break;
        case tkBackRef:
          // Checked in Find trees only: a Replace tree names the groups of the Find pattern, not
          // its own, and its "^&" has a negative index.
          if (!isReplace && (e->GroupIndex < 0 || static_cast<std::size_t>(e->GroupIndex) >= root.Groups.size()))
            return "back reference";
          break;
        case tkChar:
          if (e->Code == 0) return "code 0";
          break;
        default:
          break;
      }
    }
    return {};
  };
  return check(root, 0);
}

const std::regex kMessages(
    R"(^("[^]*" is not allowed\.|Missing closing bracket "[)\]}]"\.|Closing bracket "[)\]}]" with no opening bracket\.|"[@{]" must be preceded by a character\.|"\\" must be followed by a character\.|"\\[0-9]" is not a valid group number\.|"\^" must be followed by a character to form a valid special character\.)$)");

TEST(PatternRobustness, RandomPatternsCompileOrFailCleanly) {
  std::uint32_t state = 0x5eed1234u;
  TFakeSearchText doc = TFakeSearchText::FromText(u"ab (x) [y] {z} a-b\ncd\u000C^ 12 \u00e9t\u00e9\nend");
  FindWindowState = TFindWindowState();
  int compiled = 0, refused = 0;
  for (int iter = 0; iter < 20000; ++iter) {
    const std::u16string text = RandomPattern(state);
    const bool wildcards = NextRandom(state) % 4 != 0;
    const std::uint8_t flags = static_cast<std::uint8_t>(NextRandom(state) % 16);
    SCOPED_TRACE(WideToUtf8(text));
    // CompileFind sets the wildcard bit from its own argument, so a random one is taken out here.
    TCompileResult find = CompileFind(text, wildcards, flags & ~ftfWildcards);
    if (!find.Ok) {
      ++refused;
      EXPECT_TRUE(find.Error.empty() || std::regex_match(find.Error, kMessages)) << find.Error;
      continue;
    }
    ++compiled;
    ASSERT_EQ(TreeFault(*FindPattern, false), "");
    // The matcher runs it to an end, both ways.
    TSearchContext c;
    c.Text = &doc;
    c.Root = FindPattern.get();
    c.Exact = (flags & ftfExactMatch) != 0;
    // Limits the work on patterns that backtrack heavily. What the two scans find is not looked
    // at; they only have to come to an end.
    c.StepBudget = 20000;
    TFindResult r;
    ScanText(c, {0, 0}, {2, 3}, r);
    c.Backward = true;
    ScanText(c, {2, 3}, {2, 3}, r);
    // And a Replace pattern against it.
    const std::u16string replace = RandomPattern(state);
    TCompileResult rep = CompileReplace(replace, wildcards);
    if (rep.Ok) {
      ASSERT_EQ(TreeFault(*ReplacePattern, true), "");
      MarkWantedCaptures(*FindPattern, *ReplacePattern);
    } else {
      EXPECT_TRUE(rep.Error.empty() || std::regex_match(rep.Error, kMessages)) << rep.Error;
    }
  }
  // Guards the test itself: if a change made nearly all of the 20000 texts fail, or nearly all
  // pass, one side would hardly be exercised any more.
  EXPECT_GT(compiled, 500);
  EXPECT_GT(refused, 500);
}

}  // namespace
