/*
 * Checks how positions and spans in a paragraph turn into words, links, file paths, sentences and
 * plain text, by building small documents and comparing the answers with fixed offsets and
 * strings. Offsets count from 0 within a paragraph, and the end mark added by TTextDoc takes one
 * more, so "three" has length 6. Answers that depend on the optional services are asked for inside
 * a TServicesScope, because those services are shared state. The last two tests compare the word
 * functions with one another, so a change to one of them must keep the others in step.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "tests/document/TextDocFixture.h"

namespace {

TTextPos At(std::int32_t Par, std::int32_t Offset) { return {Par, Offset, 0, 0}; }

// The result is 8-bit text, so it compares directly with the literals in the tables. s starts
// empty, which is also the answer expected for a span of length 0.
std::string WordText(TDoc& Doc, const TTextSpan& Span) {
  std::string s;
  GetSpanText8(Doc, Span, s);
  return s;
}

// Switches the optional services on for one test and off again.
struct TServicesScope {
  // The services are reached through a reference to shared state, so what is set here affects the
  // functions under test without being passed to them. Declare the scope before the first call
  // that depends on it.
  explicit TServicesScope(bool Links) {
    auto& s = TextAccessServices();
    // The plus sign turns the lambda into a plain function pointer, so that the other arm can be
    // null; null leaves web addresses unrecognised.
    s.LinkRecognition = Links ? +[] { return true; } : nullptr;
    s.IsSupportedFileExtension = [](const std::string& Ext) { return Ext == "txt" || Ext == "doc"; };
    s.IsCapSentException = [](const std::string& Word, std::int32_t) { return Word == "approx."; };
  }
  // Everything goes back to the defaults, not to what was set before. Scopes must not be nested,
  // as the end of an inner one would switch the services off for the outer one too.
  ~TServicesScope() { TextAccessServices() = TTextAccessServices{}; }
};

}  // namespace

// Each result is the start of the next step back: from 12 the walk stops at the w (7), at the
// comma (5) and at the H (0). The space at 6 is passed over, while the comma is a stop of its own.
TEST(TextAccess, PrevWordStartStepsOverWordsAndPunctuationRuns) {
  TTextDoc t;
  t.Add("Hello, world");
  TTextPos p = At(0, 12), r;
  std::vector<std::int32_t> got;
  for (int i = 0; i < 3; ++i) {
    PrevWordStart(t.doc, p, r);
    got.push_back(r.Offset);
    p = r;
  }
  EXPECT_EQ(got, (std::vector<std::int32_t>{7, 5, 0}));
}

// The end marks are at offset 7 of the first paragraph and 5 of the second. A step across the
// paragraph border stops at the mark on the way back and at the next paragraph's start on the way
// forward. At either end of the story the position stays put, so a caller that loops must stop
// when nothing moves.
TEST(TextAccess, WordNavigationAtParagraphAndStoryEdges) {
  TTextDoc t;
  t.Add("one two");
  t.Add("three");
  TTextPos r;
  PrevWordStart(t.doc, At(0, 0), r);
  EXPECT_TRUE(TextPosEqual(r, At(0, 0)));
  PrevWordStart(t.doc, At(1, 0), r);
  EXPECT_TRUE(TextPosEqual(r, At(0, 7)));  // before the first paragraph's end mark
  NextWordStart(t.doc, At(0, 7), r);
  EXPECT_TRUE(TextPosEqual(r, At(1, 0)));
  NextWordStart(t.doc, At(1, 5), r);
  EXPECT_TRUE(TextPosEqual(r, At(1, 6)));  // the story's last end mark: the paragraph's length
  NextWordStart(t.doc, At(1, 6), r);
  EXPECT_TRUE(TextPosEqual(r, At(1, 6)));
}

// Stepping and finding a word differ here: NextWordStart stops at the t after the apostrophe (4),
// while GetWordAt takes "don't" as one word of five characters. An offset reached by stepping is
// therefore not always the start of a word.
TEST(TextAccess, ApostropheInsideAWord) {
  TTextDoc t;
  t.Add("don't stop");
  TTextPos r;
  NextWordStart(t.doc, At(0, 0), r);
  EXPECT_EQ(r.Offset, 4);
  TTextSpan w;
  GetWordAt(t.doc, At(0, 0), w);
  EXPECT_EQ(w.Pos.Offset, 0);
  EXPECT_EQ(w.Length, 5);
}

TEST(TextAccess, WordsInSeveralLanguages) {
  struct TCase {
    const char* Text;
    std::int32_t Offset;
    const char* Word;
  };
  // Code page 1252 text: German sharp s and umlauts, French accents and
  // elision, Spanish inverted marks, Danish, and a word after an em dash.
  const TCase cases[] = {
      {"Die Stra\xDF" "e \xFC" "ber", 6, "Stra\xDF" "e"},
      {"Die Stra\xDF" "e \xFC" "ber", 12, "\xFC" "ber"},
      {"l'\xE9t\xE9 est l\xE0", 3, "l'\xE9t\xE9"},
      {"\xBFQu\xE9 tal?", 2, "Qu\xE9"},
      {"S\xF8ren \xE6" "bler", 1, "S\xF8ren"},
      {"one\x0Etwo", 5, "two"},
      {"a b", 1, "a"},  // the position right after a word belongs to it
      {"a  b", 2, ""},
  };
  // Some literals are split because a hex escape takes in all the hex digits after it and would
  // swallow a following e or b. In the last case offset 2 lies between the two spaces and touches
  // no word, so the span is empty.
  for (const auto& c : cases) {
    TTextDoc t;
    t.Add(c.Text);
    TTextSpan w;
    GetWordAt(t.doc, At(0, c.Offset), w);
    EXPECT_EQ(WordText(t.doc, w), c.Word) << c.Text << " @" << c.Offset;
  }
}

// The dots inside the address do not end the word: it starts at 4 and has 15 characters, so the
// next stop is 19.
TEST(TextAccess, LinksAreWordsWhenRecognised) {
  TServicesScope on(true);
  TTextDoc t;
  t.Add("see www.example.com, ok");
  TTextPos r;
  NextWordStart(t.doc, At(0, 6), r);
  EXPECT_EQ(r.Offset, 19);  // the comma after the address
  TTextSpan w;
  GetWordAt(t.doc, At(0, 10), w);
  EXPECT_EQ(WordText(t.doc, w), "www.example.com");
  PrevWordStart(t.doc, At(0, 12), r);
  EXPECT_EQ(r.Offset, 4);
}

// Punctuation around a path is not part of it, so the full stop after report.txt and the brackets
// around notes.doc are left out. An extension that the service does not list, such as xyz, gives a
// span of length 0.
TEST(TextAccess, FilePathsNeedAListedExtensionOrADrive) {
  TServicesScope on(false);
  TTextDoc t;
  t.Add("open report.txt. or notes.xyz or (notes.doc), now");
  TTextSpan s;
  GetFilePathAt(t.doc, At(0, 8), s);
  EXPECT_EQ(WordText(t.doc, s), "report.txt");
  GetFilePathAt(t.doc, At(0, 22), s);
  EXPECT_EQ(s.Length, 0);
  GetFilePathAt(t.doc, At(0, 36), s);
  EXPECT_EQ(WordText(t.doc, s), "notes.doc");
  // A share or a drive at the front is enough by itself: the share path has no extension, and b is
  // not a listed one.
  EXPECT_TRUE(IsFilePathText("\\\\server\\share\\x"));
  EXPECT_TRUE(IsFilePathText("c:\\tmp\\a.b"));
  EXPECT_FALSE(IsFilePathText("plain"));
}

// A full stop does not decide alone. A lower-case word after "U.S.A." carries the sentence on, yet
// one after "12." starts a sentence, because the number is a label at the paragraph start. The
// language matters too: spaced dots are an ellipsis under 1033 but end the sentence under 1036.
TEST(TextAccess, SentenceStarts) {
  TServicesScope on(false);
  struct TCase {
    const char* Text;
    const char* Before;  // the sentence start is right after this prefix
    bool Start;
    std::int32_t Language;
  };
  const TCase cases[] = {
      {"It ended. Then", "It ended. ", true, 0},
      {"See e.g. this", "See e.g. ", false, 0},
      {"The U.S.A. team", "The U.S.A. ", false, 0},
      {"Wait... then", "Wait... ", false, 0},
      {"\"Stop!\" he said", "\"Stop!\" ", false, 0},
      {"He said \"Go.\" Then", "He said \"Go.\" ", true, 0},
      {"Wait . . . then", "Wait . . . ", false, 1033},
      {"Wait . . . then", "Wait . . . ", true, 1036},
      {"a) item", "a) ", true, 0},
      {"12. item", "12. ", true, 0},
      {"It is approx. ten", "It is approx. ", false, 0},
      {"Fin. \xBFQu\xE9?", "Fin. ", true, 3082},
      {"no capital here", "no ", false, 0},
      {"one two three", "one two ", false, 0},
      {"the x-ray shows", "the x-ray ", false, 0},
      {"see 4 more", "see 4 ", false, 0},
      {"go (now) then", "go (now) ", false, 0},
      {"B. Next", "B. ", true, 0},
      {"It ends! Then", "It ends! ", true, 0},
      // Words longer than eight letters, whole or after a hyphen.
      {"Internationalisation ended. Then", "Internationalisation ended. ", true, 0},
      {"the extraordinarily wonderful thing", "the extraordinarily ", false, 0},
      {"Extraordinarily long", "Extraordinarily ", false, 0},
      {"the abcdefghij-klmnopqrstuvw shows", "the abcdefghij-klmnopqrstuvw ", false, 0},
  };
  for (const auto& c : cases) {
    TTextDoc t;
    t.Add(c.Text, TParEnd::Mark, StoryMain, c.Language);
    // Each byte of these texts takes one position, so the prefix size is the offset: "It ended. "
    // gives 10, the T of "Then".
    const TTextPos pos = At(0, static_cast<std::int32_t>(std::string(c.Before).size()));
    EXPECT_EQ(IsSentenceStart(t.doc, pos), c.Start) << c.Text;
    // A count holds the paragraph and reads its kept separator kinds: the same answer.
    const TParScanHold hold(t.doc, 0);
    EXPECT_EQ(IsSentenceStart(t.doc, pos), c.Start) << c.Text << " (held)";
  }
}

// The end is exclusive: offset 14 gives 12 to 23, without the space at 23, and offset 2 gives 0 to
// 10, without the two spaces.
TEST(TextAccess, SentenceAtDropsTrailingSpacesAndCoversOneCharacter) {
  TServicesScope on(false);
  TTextDoc t;
  t.Add("First one.  Second one. ");
  TFragment s;
  GetSentenceAt(t.doc, At(0, 14), s);
  EXPECT_EQ(s.StartPos.Offset, 12);
  EXPECT_EQ(s.EndPos.Offset, 23);
  GetSentenceAt(t.doc, At(0, 2), s);
  EXPECT_EQ(s.StartPos.Offset, 0);
  EXPECT_EQ(s.EndPos.Offset, 10);
  TTextDoc empty;
  empty.Add("");
  GetSentenceAt(empty.doc, At(0, 0), s);
  EXPECT_EQ(s.EndPos.Offset - s.StartPos.Offset, 1);
}

TEST(TextAccess, RangeTextFlags) {
  TTextDoc t;
  t.Add("a\tb^\x0C\x0E");
  struct TCase {
    std::uint8_t Flags;
    std::u16string Text;
  };
  const TCase cases[] = {
      {0, u"a\tb^ \u2014\r\n"},
      {rtSearchNotation, u"a^tb^^ ^+^p"},
      {rtSingleLine, u"a b^ \u2014 "},
      {rtKeepNbsp, u"a\tb^\u00A0\u2014\r\n"},
      {rtPlaceholders | rtSingleLine, u"a<tab character>b^ \u2014"},
  };
  // The span of 7 covers the six characters given and the end mark. Search notation doubles the
  // caret, so that a literal one cannot be read as the start of a code such as ^t.
  for (const auto& c : cases) {
    std::u16string text;
    GetRangeText(t.doc, TTextSpan{At(0, 0), 7}, c.Flags, text);
    EXPECT_EQ(text, c.Text) << int(c.Flags);
  }
  // Alone in the span the end mark is named, while after other text the same flags write nothing
  // for it, as the last case above shows.
  TTextDoc mark;
  mark.Add("");
  std::u16string text;
  GetRangeText(mark.doc, TTextSpan{At(0, 0), 1}, rtPlaceholders | rtSingleLine, text);
  EXPECT_EQ(text, u"<paragraph end mark>");
}

TEST(TextAccess, Text8AndMultiParagraphText) {
  TTextDoc t;
  t.Add("x\x0C\x0E\x0D\x10y");
  t.Add("second");
  std::string s8;
  // Seven characters become five bytes: character 13 turns into a hyphen, while 16 and the end
  // mark leave nothing.
  GetSpanText8(t.doc, TTextSpan{At(0, 0), 7}, s8);
  EXPECT_EQ(s8, "x \x97-y");
  std::u16string w;
  TFragment f;
  // The fragment runs from the y, over the end mark, to just before the o of "second".
  // GetMultiParText writes the mark as a line break; GetFragmentText stops at the y and adds no
  // break.
  MakeFragment(0, 5, 1, 3, f);
  GetMultiParText(t.doc, f, 0, w);
  EXPECT_EQ(w, u"y\r\nsec");
  GetFragmentText(t.doc, f, 0, w);
  EXPECT_EQ(w, u"y");
}

TEST(TextAccess, NumberTokens) {
  TTextDoc t;
  t.Add("iv. x) 12. ab. 7 z");
  struct TCase {
    std::int32_t Offset, Length;
    bool Label;
  };
  // Only a span at the paragraph start or after a hard break counts.
  const TCase cases[] = {{0, 2, true}, {5, 1, false}, {15, 1, false}};
  for (const auto& c : cases) {
    TTextSpan s{At(0, c.Offset), c.Length};
    EXPECT_EQ(IsNumberToken(t.doc, s, WordText(t.doc, s)), c.Label) << c.Offset;
  }
  // "ab" stands at the paragraph start with a full stop after it, as "iv" does above, but it is no
  // number, so the place alone is not enough.
  TTextDoc u;
  u.Add("ab. text");
  TTextSpan s{At(0, 0), 2};
  EXPECT_FALSE(IsNumberToken(u.doc, s, "ab"));
}

TEST(TextAccess, ParTextWithLabelTrimsSpaces) {
  TTextDoc t;
  t.Add("  text\x0Dmore\x09  ");
  std::u16string w;
  GetParTextWithLabel(t.doc, 0, w);
  EXPECT_EQ(w, u"text-more");
}

TEST(TextAccess, WordStartsAgreeWithTheWordFoundThereHeldOrNot) {
  TServicesScope on(false);
  const char* texts[] = {"caf\xE9 \xBFQu\xE9? x-ray, 12.5 \x93quoted\x94 end", "  two  spaces\tand a tab",
                         "\x85\x96 dash\x97word ..."};
  for (const char* text : texts) {
    TTextDoc t;
    t.Add(text, TParEnd::Mark, StoryMain, 0);
    const std::int32_t length = t.doc.GetPar(0)->GetLength();
    for (std::int32_t offset = 0; offset <= length; ++offset) {
      TTextSpan w;
      GetWordAt(t.doc, At(0, offset), w);
      // Finding a word is not enough, it must also begin here: at offset 4, right after the first
      // word of the first text, GetWordAt still returns the word that began at 0.
      const bool starts = w.Length > 0 && w.Pos.Par == 0 && w.Pos.Offset == offset;
      EXPECT_EQ(IsWordStart(t.doc, At(0, offset)), starts) << text << " at " << offset;
      const TParScanHold hold(t.doc, 0);
      EXPECT_EQ(IsWordStart(t.doc, At(0, offset)), starts) << text << " at " << offset << " (held)";
    }
  }
}

// The word starts of a paragraph in one pass are those found by stepping
// with NextWordStart and asking IsWordStart at each step, from any start
// offset, held or not, with web addresses as words or not.
TEST(TextAccess, WordStartsInOnePassMatchTheSteps) {
  const char* texts[] = {"caf\xE9 \xBFQu\xE9? x-ray, 12.5 \x93quoted\x94 end", "  two  spaces\tand a tab",
                         "\x85\x96 dash\x97word ...", "see www.example.com/a?b=c, then mail.", "a\x0B" "b\x0C" "c",
                         "internationalisation abcdefghijklmnopqrstuvwxyz0123 x-abcdefghijk, 1234567890.5 done", ""};
  for (const bool links : {false, true}) {
    TServicesScope scope(links);
    for (const char* text : texts) {
      TTextDoc t;
      t.Add(text, TParEnd::Mark, StoryMain, 0);
      // Gives NextWordStart a place to go after the last word; reaching paragraph 1 ends the
      // stepping loop below.
      t.Add("next");
      const std::int32_t length = t.doc.GetPar(0)->GetLength();
      for (std::int32_t from = 0; from <= length; ++from) {
        std::vector<std::int32_t> stepped;
        for (TTextPos pos = At(0, from); pos.Par == 0 && pos.Offset < length;) {
          // Steps also stop at punctuation, so only the stops that IsWordStart confirms are kept.
          if (IsWordStart(t.doc, pos)) stepped.push_back(pos.Offset);
          TTextPos next;
          NextWordStart(t.doc, pos, next);
          // A step that does not advance would otherwise repeat for ever.
          if (CompareTextPos(next, pos) <= 0) break;
          pos = next;
        }
        std::vector<std::int32_t> starts;
        GetWordStarts(t.doc, 0, from, length, starts);
        EXPECT_EQ(starts, stepped) << text << " from " << from << (links ? " (links)" : "");
        const TParScanHold hold(t.doc, 0);
        // starts still holds the previous answer, so this also needs GetWordStarts to replace the
        // contents and not append to them.
        GetWordStarts(t.doc, 0, from, length, starts);
        EXPECT_EQ(starts, stepped) << text << " from " << from << (links ? " (links, held)" : " (held)");
      }
    }
  }
}
