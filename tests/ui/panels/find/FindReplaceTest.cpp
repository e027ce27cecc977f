// The search scan over a document and the replacement of what it found.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/model/Styles.h"
#include "operations/Formatting.h"
#include "platform/window/Clipboard.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/ui/panels/find/PatternTestUtil.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/panels/find/FindReplace.h"

using namespace patterntest;

namespace {

class FindReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    FindWindowState = TFindWindowState{};
    SkipOptionalHyphens = true;
  }
  void TearDown() override {
    FindWindowState = TFindWindowState{};
    FindServices() = TFindServices{};
    CommandManagerFlags = 0;
  }

  // The main text's paragraphs joined with "|".
  static std::string Text(TDoc& doc) {
    std::string out;
    for (std::int32_t i = 0; i < doc.StoryParCounts[StoryMain]; ++i) out += (i ? "|" : "") + edittest::Text(doc, i);
    return out;
  }

  static std::string Where(const TFindResult& r) {
    if (!r.Found) return "none";
    return std::to_string(r.StartPar) + ":" + std::to_string(r.StartOffset) + "-" + std::to_string(r.EndPar) + ":" +
           std::to_string(r.EndOffset);
  }

  static TTextPos Pos(std::int32_t par, std::int32_t offset) {
    TTextPos p;
    p.Par = par;
    p.Offset = offset;
    return p;
  }

  static TFindResult Find(TDoc& doc, TTextPos from, TTextPos limit = {}) {
    TFindResult r;
    FindFrom(doc, from, limit, r, 0, false);
    return r;
  }

  // Compiles both boxes, finds from the document's start and replaces what
  // was found as one operation; the document's text afterwards.
  static std::string FindAndReplace(TDoc& doc, std::u16string_view find, std::u16string_view replace,
                                    bool wildcards = true) {
    EXPECT_TRUE(CompileFind(find, wildcards).Ok) << PatternError;
    EXPECT_TRUE(CompileReplace(replace, wildcards).Ok) << PatternError;
    MarkWantedCaptures(*FindPattern, *ReplacePattern);
    const TFindResult r = Find(doc, Pos(0, 0));
    if (!r.Found) return "not found";
    TFragment found;
    MakeFragment(r.StartPar, r.StartOffset, r.EndPar, r.EndOffset, found);
    ReplaceFoundAsOperation(doc, found);
    return Text(doc);
  }

  static void Format(TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to, const TCharFormat& format) {
    TFragment range;
    MakeFragment(par, from, par, to, range);
    auto* op = new TOperation(&doc, unOperation);
    doc.BeginOperation(op);
    ApplyCharFormat(doc, nullptr, &range, format, 0);
    doc.EndOperation();
    doc.CommitOperation(op);
  }

  static TCharFormat FormatAt(TDoc& doc, std::int32_t par, std::int32_t offset) {
    TCharFormat f;
    doc.GetRawCharFormatAt(par, offset, f);
    return f;
  }
};

std::vector<std::int32_t> Progress;
void RecordProgress(std::int32_t position) { Progress.push_back(position); }

}  // namespace

TEST_F(FindReplace, ScanForwardAndBackwardOverTheDocument) {
  TDoc doc(false);
  edittest::Fill(doc, {"abcabc", "xy", "zabc"});
  ASSERT_TRUE(CompileFind(u"abc", false).Ok);
  EXPECT_EQ(Where(Find(doc, Pos(0, 1))), "0:3-0:6");
  EXPECT_EQ(Where(Find(doc, Pos(0, 4))), "2:1-2:4");
  // The whole match becomes the document's last match.
  EXPECT_EQ(doc.LastMatch.StartPos.Par, 2);
  EXPECT_EQ(doc.LastMatch.EndPos.Offset, 4);
  // Backward from the caret at offset 4: the occurrence there would need
  // characters at or after the limit.
  FindWindowState.FindTextFlags |= ftfBackward;
  EXPECT_EQ(Where(Find(doc, Pos(0, 3), Pos(0, 4))), "0:0-0:3");
  EXPECT_EQ(Where(Find(doc, Pos(1, 1), Pos(1, 1))), "0:3-0:6");
  // A match runs over a paragraph mark.
  FindWindowState.FindTextFlags = 0;
  ASSERT_TRUE(CompileFind(u"y^pz", false).Ok);
  EXPECT_EQ(Where(Find(doc, Pos(0, 0))), "1:1-2:1");
}

TEST_F(FindReplace, ScopeProgressCancellationAndStyle) {
  TDoc doc(false);
  edittest::Fill(doc, {"one", "two", "one", "two"});
  ASSERT_TRUE(CompileFind(u"two", false).Ok);
  // A confined scope: only paragraphs 2 and 3 count.
  doc.FindSelection->SetFragment(2, 0, 3, 3);
  doc.SearchScopeMode = 1;
  EXPECT_EQ(Where(Find(doc, Pos(0, 0))), "3:0-3:3");
  // Not confined, the scope only bounds the paragraphs scanned.
  doc.SearchScopeMode = 0;
  doc.FindSelection->SetFragment(0, 0, 3, 3);
  // The status bar counts paragraphs from the scope's first.
  Progress.clear();
  FindServices().SetProgress = RecordProgress;
  TFindResult r;
  FindFrom(doc, Pos(0, 0), Pos(0, 0), r, 0, true);
  EXPECT_EQ(Where(r), "1:0-1:3");
  EXPECT_EQ(Progress, std::vector<std::int32_t>{1});
  Progress.clear();
  FindFrom(doc, Pos(0, 0), Pos(0, 0), r, 0, false);
  EXPECT_TRUE(Progress.empty());
  // Backward, the progress counts down from the base.
  FindWindowState.FindTextFlags = ftfBackward;
  FindFrom(doc, Pos(2, 2), Pos(2, 2), r, 10, true);
  EXPECT_EQ(Where(r), "1:0-1:3");
  EXPECT_EQ(Progress, std::vector<std::int32_t>{9});
  FindWindowState.FindTextFlags = 0;
  // The command manager's cancel flag stops the scan.
  CommandManagerFlags |= cmfCancelRequested;
  EXPECT_EQ(Where(Find(doc, Pos(0, 0))), "none");
  CommandManagerFlags = 0;
  // A style named in the Find format: only paragraphs of that style.
  auto* quote = new TStyle(doc.Styles);
  quote->Name = quote->DisplayName = "Quote";
  doc.Styles->Add(quote);
  doc.GetPar(3)->EditParFormat().StyleIndex = doc.Styles->Count() - 1;
  FindWindowState.FindFormats[0].StyleName = u"Quote";
  ASSERT_TRUE(CompileFind(u"two", false).Ok);
  EXPECT_EQ(Where(Find(doc, Pos(0, 0))), "3:0-3:3");
  FindWindowState.FindFormats[0].StyleName = u"No such style";
  EXPECT_EQ(Where(Find(doc, Pos(0, 0))), "none");
}

TEST_F(FindReplace, BackReferencesAndTheWholeMatch) {
  struct Case {
    const char* text;
    const char16_t* find;
    const char16_t* replace;
    bool wildcards;
    const char* result;
  };
  const Case cases[] = {
      {"ab", u"(a)(b)", u"\\2\\1", true, "ba"},
      {"ab", u"a(b)", u"\\1", true, "b"},
      {"a", u"(a)", u"\\1\\1", true, "aa"},
      {"xabcy", u"(a)b(c)", u"\\2-\\1", true, "xc-ay"},
      {"one two", u"(one) (two)", u"\\2 \\1", true, "two one"},
      {"ab", u"ab", u"^&!", false, "ab!"},
      {"ab", u"ab", u"<^&>", false, "<ab>"},
      {"ab", u"ab", u"^&^&", false, "abab"},
      {"xabcy", u"x|abc|y", u"Q", true, "xQy"},
      {"xabcy", u"x|abc", u"Q", true, "xQy"},
      {"xabcy", u"|abc|y", u"Q", true, "xQy"},
      {"abc", u"b", u"", false, "ac"},
      {"xab", u"ab", u"Q", false, "xQ"},
      {"ab|cd", u"b^pc", u"-", false, "a-d"},
      {"ab|cd", u"(b^pc)", u"\\1\\1", true, "ab|cb|cd"},
      {"abc", u"b", u"x^py", false, "ax|yc"},
      {"a-b", u"-", u"^t^s^+", false, "a\t\x0C\x0E" "b"},
      {"aaa", u"a@", u"b", true, "baa"},
      {"aaa", u"a{1,}", u"b", true, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    TDoc doc(false);
    std::vector<std::string> pars;
    std::string cur;
    for (const char* p = c.text; *p; ++p) {
      if (*p == '|') {
        pars.push_back(cur);
        cur.clear();
      } else {
        cur += *p;
      }
    }
    pars.push_back(cur);
    edittest::Fill(doc, pars);
    const auto before = edittest::Snapshot(doc);
    EXPECT_EQ(FindAndReplace(doc, c.find, c.replace, c.wildcards), c.result);
    // One operation, undone as one.
    doc.UndoStep(true);
    EXPECT_EQ(edittest::Snapshot(doc), before);
  }
}

TEST_F(FindReplace, FormatsOfTheReplacement) {
  TDoc doc(false);
  edittest::Fill(doc, {"ab cd"});
  // "ab": 'a' bold, both italic.
  TCharFormat format = UnsetCharFormat;
  format.Italic = 1;
  Format(doc, 0, 0, 2, format);
  format = UnsetCharFormat;
  format.Bold = 1;
  Format(doc, 0, 0, 1, format);
  // "^&!": the found text keeps its formats, '!' takes the common one (italic).
  EXPECT_EQ(FindAndReplace(doc, u"ab", u"^&!", false), "ab! cd");
  EXPECT_EQ(FormatAt(doc, 0, 0).Bold, 1);
  EXPECT_EQ(FormatAt(doc, 0, 1).Bold, 0);
  EXPECT_EQ(FormatAt(doc, 0, 2).Italic, 1);
  EXPECT_EQ(FormatAt(doc, 0, 2).Bold, 0);
  EXPECT_EQ(FormatAt(doc, 0, 3).Italic, 0);

  // New text in place of old takes the old text's format.
  EXPECT_EQ(FindAndReplace(doc, u"b!", u"XY", false), "aXY cd");
  EXPECT_EQ(FormatAt(doc, 0, 1).Italic, 1);
  EXPECT_EQ(FormatAt(doc, 0, 3).Italic, 0);

  // An empty Replace box with a Replace format only reformats.
  FindWindowState.FindFormats[1].CharFormat.Underline = 1;
  EXPECT_EQ(FindAndReplace(doc, u"cd", u"", false), "aXY cd");
  EXPECT_EQ(FormatAt(doc, 0, 4).Underline, 1);
  EXPECT_EQ(FormatAt(doc, 0, 3).Underline, 0);
  // With text, the Replace format applies to the new text.
  EXPECT_EQ(FindAndReplace(doc, u"XY", u"Z", false), "aZ cd");
  EXPECT_EQ(FormatAt(doc, 0, 1).Underline, 1);
  EXPECT_EQ(FormatAt(doc, 0, 0).Underline, 0);
  // An empty Replace box with an empty Replace format deletes.
  FindWindowState.FindFormats[1].Clear();
  EXPECT_EQ(FindAndReplace(doc, u"Z", u"", false), "a cd");
}

TEST_F(FindReplace, TheOperationIsNeverEmptyAndTheScopeFollows) {
  TDoc doc(false);
  edittest::Fill(doc, {"abc abc", "tail"});
  doc.FindSelection->SetFragment(0, 0, 1, 4);
  // A replacement of equal text leaves a step of its own.
  const std::int32_t before = doc.History->Count;
  EXPECT_EQ(FindAndReplace(doc, u"b", u"b", false), "abc abc|tail");
  EXPECT_EQ(doc.History->Count, before + 1);
  // A longer replacement moves the scope's end with the text.
  EXPECT_EQ(FindAndReplace(doc, u"c a", u"c^pnew a", false), "abc|new abc|tail");
  TFragment bounds;
  doc.FindSelection->GetBounds(bounds);
  EXPECT_EQ(bounds.EndPos.Par, 2);
  EXPECT_EQ(bounds.EndPos.Offset, 4);
  // The caret ends after the replacement.
  EXPECT_EQ(doc.Caret.Par, 1);
  EXPECT_EQ(doc.Caret.Offset, 5);
}

TEST_F(FindReplace, ClipboardTextReplaces) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::u16string clip = u"pasted";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * 2);
  std::memcpy(GlobalLock(h), clip.c_str(), (clip.size() + 1) * 2);
  GlobalUnlock(h);
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
  TDoc doc(false);
  edittest::Fill(doc, {"a word here"});
  EXPECT_EQ(FindAndReplace(doc, u"word", u"[^c]", false), "a [pasted] here");
}
