// The matcher against PCRE2's 16-bit library on random patterns over random
// text. The patterns are written in both languages at once; the text is the
// paragraphs joined, each with its mark as U+0002. Compared: whether a match
// exists and where the first one starts, forward and backward; the extent
// too where the two search orders cannot pick different extents.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/ui/panels/find/FakeSearchText.h"
#include "tests/ui/panels/find/PatternTestUtil.h"
#include "ui/panels/find/Matcher.h"

using namespace patterntest;

namespace {

class TRandom {
 public:
  explicit TRandom(std::uint32_t seed) : State(seed) {}
  // A fixed generator (xorshift), so the cases are the same everywhere.
  std::uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::uint32_t State;
};

const char16_t kAlphabet[] = {u'a', u'b', u'x', u'y', u' ', u'-'};
const char kSeparators[] = "\\x{2}\\x{20}\\x{2d}";

std::string Hex(char16_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%x}", static_cast<unsigned>(c));
  return buf;
}

struct TGenerated {
  std::u16string Quillora;
  std::string Pcre;
  // The program's search order explores every way of matching for patterns
  // without groups whose variable-length elements are all lazy, or that have
  // only one: there the first match must be PCRE's. Elsewhere it gives up
  // some ways (greedy elements inside groups never give back; a greedy
  // element keeps the repetitions it gave back when an element before it
  // changes), so only what it finds is checked.
  bool Complete = true;
  bool ExtentSafe = true;  // complete, and without context marks
  bool Bars = false;
};

// One pattern element in both notations.
struct TAtom {
  std::u16string Q;
  std::string P;
  bool Boundary = false;
  bool Variable = false;
  bool Greedy = false;  // a variable-length element that takes the most first
  bool Group = false;
  bool Referable = false;
  bool BackRef = false;
  bool WhiteSpace = false;  // ^w: one or more unless a repetition says otherwise
};

class TPatternMaker {
 public:
  explicit TPatternMaker(TRandom& r) : R(r) {}

  TGenerated Make(bool backwardSafe) {
    (void)backwardSafe;
    TGenerated g;
    const int count = 1 + R.Below(5);
    std::vector<TAtom> atoms;
    Groups = 0;
    Referable.clear();
    for (int k = 0; k < count; ++k) {
      TAtom a = MakeAtom(k == 0, true);
      // Adjacent boundaries merge ("<" "<" is "<<"): keep them apart.
      if (a.Boundary && !atoms.empty() && atoms.back().Boundary) continue;
      atoms.push_back(a);
    }
    int variable = 0, greedy = 0;
    for (const TAtom& a : atoms) {
      if (a.Variable) ++variable;
      if (a.Variable && a.Greedy) ++greedy;
      if (a.Group || a.BackRef) g.Complete = false;
    }
    if (variable > 1 && greedy > 0) g.Complete = false;
    g.ExtentSafe = g.Complete;
    // Context marks around a middle that takes at least one character.
    int first = -1, second = -1;
    if (atoms.size() >= 2 && R.Chance(20)) {
      TAtom mid;
      const char16_t ch = kAlphabet[R.Below(4)];
      mid.Q = std::u16string(1, ch);
      mid.P = Hex(ch);
      // Not in front of a leading '*' or '?' repetition, which would then no
      // longer lead.
      const bool leadingAny = atoms[0].Q[0] == u'*' || (atoms[0].Q[0] == u'?' && atoms[0].Q.size() > 1);
      const int at = leadingAny ? 1 + R.Below(static_cast<int>(atoms.size())) : R.Below(static_cast<int>(atoms.size()) + 1);
      atoms.insert(atoms.begin() + at, mid);
      first = at;
      second = at + 1;
      if (R.Chance(50) && first > 0) second = -1;
      g.Bars = true;
      g.ExtentSafe = false;
    }
    std::string left, middle, right;
    for (int k = 0; k < static_cast<int>(atoms.size()); ++k) {
      if (k == first) g.Quillora += u'|';
      if (k == second) g.Quillora += u'|';
      g.Quillora += atoms[static_cast<std::size_t>(k)].Q;
      const std::string& p = atoms[static_cast<std::size_t>(k)].P;
      if (first >= 0 && k < first)
        left += p;
      else if (first >= 0 && second >= 0 && k >= second)
        right += p;
      else
        middle += p;
    }
    if (first >= 0 && second < 0) {
      // "L|M": the selection runs to the end.
    }
    g.Pcre = first >= 0 ? "(?:" + left + ")\\K(?:" + middle + ")" + (right.empty() ? "" : "(?=" + right + ")") : middle;
    return g;
  }

 private:
  TRandom& R;
  int Groups = 0;
  std::vector<int> Referable;

  TAtom Literal() {
    TAtom a;
    const char16_t ch = kAlphabet[R.Below(6)];
    a.Q = ch == u'-' ? u"-" : std::u16string(1, ch);
    a.P = Hex(ch);
    return a;
  }

  TAtom Simple(bool leading) {
    const int kind = R.Below(100);
    TAtom a;
    if (kind < 45) return Literal();
    if (kind < 55) {
      a.Q = u"?";
      a.P = "(?s:.)";
      return a;
    }
    if (kind < 62) {
      a.Q = u"*";
      a.P = leading ? "(?s:.)??" : "(?s:.)*?";
      a.Variable = true;
      return a;
    }
    if (kind < 70) {
      a.Q = u"^p";
      a.P = "\\x{2}";
      return a;
    }
    if (kind < 75) {
      a.Q = u"^w";
      a.P = "[\\x{20}\\x{15}\\x{14}\\x{13}\\x{c}\\x{9}]";
      a.WhiteSpace = true;
      return a;
    }
    // A set.
    static const char16_t* kSets[][2] = {{u"[ab]", nullptr}, {u"[!ax]", nullptr}, {u"[a-x]", nullptr},
                                        {u"[!a-b]", nullptr}, {u"[ -]", nullptr}, {u"[^pa]", nullptr}};
    static const char* kPcre[] = {"[\\x{61}\\x{62}]", "[^\\x{61}\\x{78}]", "[\\x{61}-\\x{78}]",
                                  "[^\\x{61}-\\x{62}]", "[\\x{20}\\x{2d}]", "[\\x{2}\\x{61}]"};
    const int s = R.Below(6);
    a.Q = kSets[s][0];
    a.P = kPcre[s];
    return a;
  }

  void Repeat(TAtom& a, bool leading, bool isAny) {
    const int kind = R.Below(100);
    if (kind < 60) {
      if (a.WhiteSpace) {
        a.P += "+";
        a.Variable = a.Greedy = true;
      }
      return;
    }
    a.Variable = true;
    if (kind < 75) {
      a.Q += u"@";
      a.P = "(?:" + a.P + ")" + (leading && isAny ? "" : "+?");
      return;
    }
    const int n = R.Below(3) + (kind < 85 ? 1 : 0);
    if (kind < 85) {
      a.Q += u"{" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u"}";
      a.P = "(?:" + a.P + "){" + std::to_string(n) + "}";
      a.Variable = false;
      return;
    }
    if (kind < 93) {
      a.Q += u"{" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u",}";
      if (leading && isAny)
        a.P = n == 0 ? "(?s:.)??" : "(?:" + a.P + "){" + std::to_string(n) + "}";
      else
        a.P = "(?:" + a.P + "){" + std::to_string(n) + ",}" + (isAny ? "?" : "");
      a.Greedy = !isAny;
      return;
    }
    const int m = n + 1 + R.Below(2);
    a.Q += u"{" + std::u16string(1, static_cast<char16_t>(u'0' + n)) + u"," +
           std::u16string(1, static_cast<char16_t>(u'0' + m)) + u"}";
    a.P = "(?:" + a.P + "){" + std::to_string(n) + "," + std::to_string(m) + "}";
    a.Greedy = true;
  }

  TAtom MakeAtom(bool leading, bool allowGroup) {
    const int kind = R.Below(100);
    TAtom a;
    if (kind < 8) {
      static const char16_t* kQ[] = {u"<", u">", u"<<"};
      const std::string notSep = std::string("[^") + kSeparators + "]";
      const std::string sep = std::string("[") + kSeparators + "]";
      const std::string kP[] = {"(?<!" + notSep + ")(?=" + notSep + ")", "(?<=" + notSep + ")(?=" + sep + ")",
                                "(?<![^\\x{2}])(?!\\z)"};
      const int b = R.Below(3);
      a.Q = kQ[b];
      a.P = kP[b];
      a.Boundary = true;
      return a;
    }
    if (kind < 16 && !Referable.empty()) {
      const int g = Referable[static_cast<std::size_t>(R.Below(static_cast<int>(Referable.size())))];
      a.Q = u"\\" + std::u16string(1, static_cast<char16_t>(u'0' + g));
      a.P = "\\" + std::to_string(g);
      a.Variable = true;
      a.BackRef = true;
      return a;
    }
    if (kind < 28 && allowGroup && Groups < 3) {
      const int inner = 1 + R.Below(3);
      a.Q = u"(";
      a.P = "(";
      bool consuming = false;
      for (int k = 0; k < inner; ++k) {
        TAtom s = Simple(false);
        if (s.Q != u"*") Repeat(s, false, s.Q == u"?");
        if (s.Q != u"*") consuming = true;
        a.Q += s.Q;
        a.P += s.P;
        if (s.Variable) a.Variable = true;
      }
      a.Q += u")";
      a.P += ")";
      ++Groups;
      a.Group = true;
      const std::u16string before = a.Q;
      if (consuming && R.Chance(30)) {
        // A repeated group: its later references would differ, so none.
        a.Q += u"@";
        a.P = "(?:" + a.P + ")+?";
        a.Variable = true;
      } else {
        Referable.push_back(Groups);
      }
      return a;
    }
    TAtom s = Simple(leading);
    if (s.Q != u"*") Repeat(s, leading, s.Q == u"?");
    return s;
  }
};

TFakeSearchText MakeText(TRandom& r, std::u16string& flat) {
  TFakeSearchText doc;
  const int pars = 1 + r.Below(3);
  flat.clear();
  for (int k = 0; k < pars; ++k) {
    std::u16string text;
    const int len = r.Below(14);
    for (int j = 0; j < len; ++j) text += kAlphabet[r.Below(10) < 7 ? r.Below(4) : 4 + r.Below(2)];
    text += char16_t(2);
    flat += text;
    doc.AddPar(text);
  }
  return doc;
}

struct TPcre {
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
  explicit TPcre(const std::string& pattern) {
    std::u16string p(pattern.begin(), pattern.end());
    int error = 0;
    PCRE2_SIZE offset = 0;
    Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.c_str()), p.size(), 0, &error,
                         &offset, nullptr);
    if (Code) Data = pcre2_match_data_create_from_pattern(Code, nullptr);
  }
  ~TPcre() {
    if (Data) pcre2_match_data_free(Data);
    if (Code) pcre2_code_free(Code);
  }
  // The selection of an anchored match at p in the first len units, or false.
  bool MatchAt(const std::u16string& s, std::size_t len, std::size_t p, std::size_t& start, std::size_t& end) {
    int rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(s.c_str()), len, p, PCRE2_ANCHORED | PCRE2_NOTEMPTY, Data,
                         nullptr);
    if (rc < 0) return false;
    PCRE2_SIZE* v = pcre2_get_ovector_pointer(Data);
    start = v[0];
    end = v[1];
    return true;
  }
};

std::size_t Flat(TFakeSearchText& doc, std::int32_t par, std::int32_t off) {
  std::size_t n = 0;
  for (std::int32_t k = 0; k < par; ++k) n += doc.Pars[static_cast<std::size_t>(k)].Text.size();
  return n + static_cast<std::size_t>(off);
}

TSearchPos FromFlat(TFakeSearchText& doc, std::size_t flat) {
  for (std::int32_t k = 0; k < doc.GetParCount(); ++k) {
    const std::size_t len = doc.Pars[static_cast<std::size_t>(k)].Text.size();
    if (flat < len || k == doc.GetParCount() - 1) return {k, static_cast<std::int32_t>(std::min(flat, len))};
    flat -= len;
  }
  return {0, 0};
}

TEST(MatcherDifferential, AgreesWithPcre2OnRandomPatterns) {
  TRandom r(20261214);
  FindWindowState = TFindWindowState();
  int compared = 0, complete = 0, mismatches = 0;
  std::string report;
  for (int iter = 0; iter < (std::getenv("DIFF_ITER") ? std::atoi(std::getenv("DIFF_ITER")) : 4000); ++iter) {
    TPatternMaker maker(r);
    TGenerated g = maker.Make(true);
    TCompileResult c = CompileFind(g.Quillora, true);
    if (!c.Ok) continue;
    TPcre pcre(g.Pcre);
    ASSERT_NE(pcre.Code, nullptr) << g.Pcre;
    for (int t = 0; t < 3; ++t) {
      std::u16string flat;
      TFakeSearchText doc = MakeText(r, flat);
      const bool backward = t == 2;
      const std::size_t limitFlat = backward ? static_cast<std::size_t>(r.Below(static_cast<int>(flat.size()) + 1)) : flat.size();
      // Expected: the first anchored match in scan order.
      bool want = false;
      std::size_t ws = 0, we = 0;
      if (!backward) {
        for (std::size_t p = 0; p < flat.size() && !want; ++p) want = pcre.MatchAt(flat, flat.size(), p, ws, we);
      } else {
        for (std::size_t p = limitFlat; p-- > 0 && !want;) want = pcre.MatchAt(flat, limitFlat, p, ws, we);
      }
      // Actual.
      if (std::getenv("DIFF_TRACE")) {
        std::string text;
        for (char16_t ch : flat) text += ch == 2 ? '|' : static_cast<char>(ch);
        std::fprintf(stderr, "%d %s [%s] %d\n", iter, WideToUtf8(g.Quillora).c_str(), text.c_str(), backward ? (int)limitFlat : -1);
      }
      TSearchContext ctx;
      ctx.Text = &doc;
      ctx.Root = FindPattern.get();
      ctx.Backward = backward;
      TFindResult res, whole;
      const TSearchPos limit = FromFlat(doc, limitFlat);
      const bool got = ScanText(ctx, backward ? limit : TSearchPos{0, 0}, limit, res, &whole);
      const std::size_t gs = got ? Flat(doc, res.StartPar, res.StartOffset) : 0;
      const std::size_t ge = got ? Flat(doc, res.EndPar, res.EndOffset) : 0;
      ++compared;
      bool bad = false;
      if (g.Complete) {
        ++complete;
        bad = got != want || (got && gs != ws) || (got && g.ExtentSafe && ge != we);
      } else if (got) {
        // What the program finds is a match: one starts where its match starts.
        std::size_t s0 = 0, e0 = 0;
        bad = !pcre.MatchAt(flat, backward ? limitFlat : flat.size(), Flat(doc, whole.StartPar, whole.StartOffset), s0, e0);
      }
      if (bad) {
        ++mismatches;
        if (mismatches <= 15) {
          std::string text;
          for (char16_t ch : flat) text += ch == 2 ? '|' : static_cast<char>(ch);
          report += "pattern " + WideToUtf8(g.Quillora) + "  pcre " + g.Pcre + "\n  text \"" + text + "\"" +
                    (backward ? " backward limit " + std::to_string(limitFlat) : "") + "  want " +
                    (want ? std::to_string(ws) + "-" + std::to_string(we) : "none") + "  got " +
                    (got ? std::to_string(gs) + "-" + std::to_string(ge) : "none") + (g.Complete ? "" : " (found only)") +
                    "\n";
        }
      }
    }
  }
  RecordProperty("compared", compared);
  RecordProperty("complete", complete);
  if (std::getenv("DIFF_TRACE_COUNTS")) std::fprintf(stderr, "compared %d complete %d\n", compared, complete);
  EXPECT_GT(compared, 5000);
  EXPECT_GT(complete, 3000);
  EXPECT_EQ(mismatches, 0) << report;
}

}  // namespace

// The macro chose the width of the library above; later code has no use for it.
#undef PCRE2_CODE_UNIT_WIDTH
