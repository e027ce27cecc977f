/*
 * Pins how the text of a field instruction is split, parsed and built, and how field numbers, note
 * marks, display names and index entries come out. Most tests walk a table of cases and stream the
 * input into each check, so a failure names its row. Where a builder exists, its output is
 * compared literally and then parsed again, which ties the two directions together. Output
 * variables are often reused between calls on purpose: a parser has to set every result itself and
 * not rely on cleared input. The last tests feed random and very long instructions.
 */
#include "document/model/Field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "platform/nls/CodePages.h"

namespace {

// These two convert through UTF-8, so the case tables can hold narrow literals and failed checks
// print readable text.
std::string u8(const std::u16string& s) { return WideToUtf8(s); }
std::u16string w(const std::string& s) { return Utf8ToWide(s); }

// Brackets make word limits visible: one word "a b" gives [a b], two words give [a][b], and an
// empty word would show up as [].
std::string joined(const std::vector<std::u16string>& words) {
  std::string out;
  for (const auto& word : words) out += "[" + u8(word) + "]";
  return out;
}

// The keyword itself is not among the words, so PAGE alone gives none. A backslash outside quotes
// stays part of its switch word, while inside quotes it escapes the next character. The raw
// literals show the instruction exactly as it is stored.
TEST(FieldInstruction, SplitsIntoWordsWithoutKeywordAndQuotes) {
  struct Case {
    const char* instruction;
    const char* words;
  } cases[] = {
      {R"(HYPERLINK "a b" \o "tip text")", "[a b][\\o][tip text]"},
      {R"(HYPERLINK "" \l "bm")", "[\\l][bm]"},                          // a quoted empty argument is dropped
      {R"(TOC \o "1-3" \h)", "[\\o][1-3][\\h]"},
      {R"(XE "say \"hi\"" \b)", "[say \"hi\"][\\b]"},                     // escaped quotes become plain
      {R"(HYPERLINK "c:\\dir\\file.txt")", "[c:\\dir\\file.txt]"},        // doubled backslashes become single
      {R"(REF   bm   \h)", "[bm][\\h]"},                                  // runs of spaces give no empty words
      {R"(HYPERLINK "x"\o "y")", "[x][\\o][y]"},                          // a closing quote ends a word
      {"PAGE", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(joined(SplitFieldInstruction(w(c.instruction))), c.words) << c.instruction;
}

// The five characters a"b\c grow to seven, since the quote and the backslash each get a backslash
// in front. Splitting takes these away again.
TEST(FieldInstruction, EscapesQuotesAndBackslashes) {
  std::u16string r;
  EscapeFieldArgument(u"a\"b\\c", r);
  EXPECT_EQ(r, u"a\\\"b\\\\c");
}

TEST(FieldInstruction, HyperlinkBuildAndParse) {
  struct Case {
    const char* target;
    const char* bookmark;
    const char* tip;
    const char* instruction;
    const char* parsedTarget;
  } cases[] = {
      {"http://x.org/a b", "", "", R"(HYPERLINK "http://x.org/a b")", "http://x.org/a b"},
      {"me@x.org", "", "", R"(HYPERLINK "mailto:me@x.org")", "mailto:me@x.org"},
      {"mailto:me@x.org", "", "", R"(HYPERLINK "mailto:me@x.org")", "mailto:me@x.org"},
      {"http://u@x.org", "", "", R"(HYPERLINK "http://u@x.org")", "http://u@x.org"},
      {"", "Intro", "", R"(HYPERLINK \l "Intro")", ""},
      {"doc.rtf", "Intro", "Go \"there\"", R"(HYPERLINK "doc.rtf" \l "Intro" \o "Go \"there\"")", "doc.rtf"},
      {"a\"b", "", "tip", R"(HYPERLINK "a\"b" \o "tip")", "a\"b"},
  };
  for (const auto& c : cases) {
    std::u16string ins;
    BuildHyperlinkInstruction(w(c.target), w(c.bookmark), w(c.tip), ins);
    EXPECT_EQ(u8(ins), c.instruction);
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(ins, target, bookmark, tip);
    EXPECT_EQ(u8(target), c.parsedTarget) << c.instruction;
    EXPECT_EQ(u8(bookmark), c.bookmark) << c.instruction;
    EXPECT_EQ(u8(tip), c.tip) << c.instruction;
  }
}

// Page numbers without right alignment are written as \p " ". With it, \r carries the tab leader
// plus one, so leader 2 gives \r3 and leader 0 gives \r1. Without page numbers only \n is written,
// and alignment and leader are lost.
TEST(FieldInstruction, TocBuildAndParse) {
  struct Case {
    std::uint8_t pageNum, rightAlign, leader;
    std::int32_t levels;
    std::uint8_t showTitle;
    const char* title;
    const char* instruction;
  } cases[] = {
      {1, 0, 0, 3, 0, "", R"(TOC \h \o "1-3" \p " ")"},
      {1, 1, 2, 9, 0, "", R"(TOC \h \o "1-9" \r3)"},
      {0, 1, 2, 1, 0, "", R"(TOC \h \o "1-1" \n)"},
      {1, 1, 0, 4, 1, "Contents \"A\"", R"(TOC \h \o "1-4" \r1 \e "Contents \"A\"")"},
  };
  for (const auto& c : cases) {
    TGenerateTOC_Options o;
    o.PageNum = c.pageNum;
    o.RightAlign = c.rightAlign;
    o.TabLeader = c.leader;
    o.Levels = c.levels;
    o.ShowTitle = c.showTitle;
    o.Title = w(c.title);
    std::u16string ins;
    BuildTocInstruction(o, ins);
    EXPECT_EQ(u8(ins), c.instruction);
    TGenerateTOC_Options back;
    // No case uses 7 levels, so a parser that left the field alone would fail in every row.
    back.Levels = 7;
    ParseTocInstruction(ins, back);
    EXPECT_EQ(back.PageNum, c.pageNum) << c.instruction;
    // Alignment reads back as 0 when page numbers are off, and the leader is compared only when \r
    // was written, because otherwise the instruction does not hold it.
    EXPECT_EQ(back.RightAlign, c.pageNum ? c.rightAlign : 0) << c.instruction;
    if (c.pageNum && c.rightAlign) {
      EXPECT_EQ(back.TabLeader, c.leader) << c.instruction;
    }
    EXPECT_EQ(back.Levels, c.levels) << c.instruction;
    EXPECT_EQ(back.ShowTitle, c.showTitle) << c.instruction;
    EXPECT_EQ(u8(back.Title), c.title) << c.instruction;
  }
}

TEST(FieldInstruction, TocParseDefaultsAndOddSwitches) {
  TGenerateTOC_Options o;
  ParseTocInstruction(u"TOC \\o \\p \"x\" \\f", o);  // \o without a level range is ignored
  EXPECT_EQ(o.Levels, 3);
  EXPECT_EQ(o.PageNum, 1);
  EXPECT_EQ(o.RightAlign, 0);
  // The same options object goes through all three parses. The last one must bring Levels back
  // from 5 to 3, which shows that each parse starts from the defaults.
  ParseTocInstruction(u"TOC \\o \"1-5\" \\n", o);
  EXPECT_EQ(o.Levels, 5);
  EXPECT_EQ(o.PageNum, 0);
  ParseTocInstruction(u"TOC \\o \"2-5\"", o);  // a range not from 1 leaves the default
  EXPECT_EQ(o.Levels, 3);
}

// Blanks around the text and the bookmark are trimmed. The argument of \y has to be consumed with
// its switch: as the last text wins, "yomi" would otherwise replace Fruit:Apple.
TEST(FieldInstruction, IndexEntryParse) {
  TXEOptions o;
  ParseXEInstruction(uR"(XE " Fruit:Apple " \t "See Pear" \r " bm1 " \b \i \y "yomi")", o);
  EXPECT_EQ(u8(o.Text), "Fruit:Apple");
  EXPECT_EQ(u8(o.SeeAlso), "See Pear");
  EXPECT_EQ(o.Bookmark, "bm1");
  EXPECT_EQ(o.Bold, 1);
  EXPECT_EQ(o.Italic, 1);
  ParseXEInstruction(uR"(XE "first" "second")", o);  // the last text wins; flags start clear
  EXPECT_EQ(u8(o.Text), "second");
  EXPECT_EQ(o.Bold, 0);
}

// Columns are capped at 4, so "9" gives 4, and text without digits gives 0. Language "0" falls
// back to 1033. Only a tab after \e turns on tabbed page numbers; the separator ", " does not.
// These are ordinary literals, so \t here is a real tab character.
TEST(FieldInstruction, IndexParse) {
  struct Case {
    const char* instruction;
    std::int32_t columns;
    std::uint8_t runIn, tabPages, leader, headings;
    std::int32_t language;
  } cases[] = {
      {"INDEX", 0, 0, 0, 1, 0, 1033},
      {"INDEX \\c \"2\" \\r \\z \"1036\"", 2, 1, 0, 1, 0, 1036},
      {"INDEX \\c \"9\" \\e \"\t\" \\y3", 4, 0, 1, 2, 0, 1033},
      {"INDEX \\h \"A\" \\e \", \" \\z \"0\"", 0, 0, 0, 1, 1, 1033},
      {"INDEX \\c \"x\"", 0, 0, 0, 1, 0, 1033},
  };
  for (const auto& c : cases) {
    TIndexOptions o;
    ParseIndexInstruction(w(c.instruction), o);
    EXPECT_EQ(o.ColumnCount, c.columns) << c.instruction;
    EXPECT_EQ(o.RunIn, c.runIn) << c.instruction;
    EXPECT_EQ(o.TabPageNumbers, c.tabPages) << c.instruction;
    EXPECT_EQ(o.TabLeader, c.leader) << c.instruction;
    EXPECT_EQ(o.Headings, c.headings) << c.instruction;
    EXPECT_EQ(o.Language, c.language) << c.instruction;
  }
}

TEST(FieldInstruction, SymbolBuildAndParse) {
  std::u16string font;
  EXPECT_EQ(ParseSymbolInstruction(uR"(SYMBOL 183 \f "Symbol")", font), 183);
  EXPECT_EQ(u8(font), "Symbol");
  // The font still holds "Symbol" from the call before and must come back empty.
  EXPECT_EQ(ParseSymbolInstruction(u"SYMBOL", font), 63);
  EXPECT_EQ(u8(font), "");
  EXPECT_EQ(ParseSymbolInstruction(u"SYMBOL x \\f \"Arial", font), 0);  // no digits; no closing quote
  EXPECT_EQ(u8(font), "");
  // The number does not fit in 32 bits; the result stops at 0x10FFFF, the highest Unicode code
  // point.
  EXPECT_EQ(ParseSymbolInstruction(u"SYMBOL 99999999999 \\f", font), 0x10FFFF);

  std::u16string ins;
  BuildSymbolInstruction(8364, u"Arial", ins);
  EXPECT_EQ(u8(ins), R"(SYMBOL 8364 \f "Arial" \u)");
  BuildSymbolInstruction(183, u"Symbol", ins);
  EXPECT_EQ(u8(ins), R"(SYMBOL 183 \f "Symbol")");
  EXPECT_EQ(ParseSymbolInstruction(ins, font), 183);
  EXPECT_EQ(u8(font), "Symbol");
}

TEST(FieldInstruction, RefNoteRefAndStyleRef) {
  bool hyperlink = false, position = false, asMark = false;
  std::u16string bookmark;
  ParseRefInstruction(uR"(PAGEREF _Toc1 \h \p)", hyperlink, position, bookmark);
  EXPECT_TRUE(hyperlink);
  EXPECT_TRUE(position);
  EXPECT_EQ(u8(bookmark), "_Toc1");
  // The hyperlink flag is still true from the PAGEREF call, so this also checks that a missing \h
  // clears it.
  ParseNoteRefInstruction(uR"(NOTEREF note2 \f)", asMark, hyperlink, bookmark);
  EXPECT_TRUE(asMark);
  EXPECT_FALSE(hyperlink);
  EXPECT_EQ(u8(bookmark), "note2");

  TStyleList styles(nullptr);
  styles.Assign(*GetStyleManager()->BuiltInStyles);
  auto* user = new TStyle(&styles);
  user->Name = user->DisplayName = "My Style";
  // Must come before the case table, which takes styles.Count() - 1 as the index of this style
  // when it is initialized.
  styles.Add(user);
  struct Case {
    const char* instruction;
    bool fromBottom, parNumber;
    std::int32_t index;
    const char* name;
  } cases[] = {
      {R"(STYLEREF "Heading 2" \l)", true, false, 2, "Heading 2"},
      {R"(STYLEREF "heading 1,Chapter" \n)", false, true, 1, "Heading 1"},
      {R"(STYLEREF \* MERGEFORMAT "Titre 3")", false, false, 3, "Heading 3"},
      {R"(STYLEREF "my style")", false, false, styles.Count() - 1, "My Style"},
      {R"(STYLEREF "Nothing")", false, false, -1, ""},
  };
  // The return value tells whether \l was given and parNumber whether \n was. Names match without
  // regard to case, "heading 1,Chapter" finds Heading 1, and the word after \* is not taken for a
  // style name. The index starts at 99, which no case expects, so a style that is not found must
  // actively write -1.
  for (const auto& c : cases) {
    std::int32_t index = 99;
    bool parNumber = false;
    std::string name;
    EXPECT_EQ(ParseStyleRefInstruction(styles, w(c.instruction), index, parNumber, name), c.fromBottom)
        << c.instruction;
    EXPECT_EQ(parNumber, c.parNumber) << c.instruction;
    EXPECT_EQ(index, c.index) << c.instruction;
    EXPECT_EQ(name, c.name) << c.instruction;
  }
}

TEST(FieldInstruction, NumberFormatSwitchAndDatePicture) {
  // The last number format wins, and the case of the keyword picks the style: ALPHABETIC is 2,
  // alphabetic is 1. The results are the style numbers that FormatPageNumber takes. Without a
  // switch the second argument is returned, except that 255 gives 0.
  EXPECT_EQ(GetNumberFormatSwitch(u"PAGE \\* roman \\* ALPHABETIC", 0), 2);
  EXPECT_EQ(GetNumberFormatSwitch(u"PAGE \\* alphabetic", 0), 1);
  EXPECT_EQ(GetNumberFormatSwitch(u"PAGE \\* ROMAN", 0), 4);
  EXPECT_EQ(GetNumberFormatSwitch(u"PAGE", 3), 3);
  EXPECT_EQ(GetNumberFormatSwitch(u"PAGE", 255), 0);
  std::u16string picture;
  GetDatePicture(uR"(DATE \@ "d MMM" \@ "dd.MM.yyyy")", picture);
  EXPECT_EQ(u8(picture), "dd.MM.yyyy");
  GetDatePicture(u"DATE", picture);
  EXPECT_EQ(u8(picture), "");
}

// Letters repeat after z: 28 is 26 + 2, so the second letter is written twice. 1994 is m, cm, xc
// and iv. Zero, negative numbers and 100000 fall back to decimals whatever the style.
TEST(FieldNumbers, PageNumberStyles) {
  struct Case {
    std::int32_t number, style;
    const char* text;
  } cases[] = {
      {28, 1, "bb"}, {4, 4, "IV"}, {26, 2, "Z"}, {27, 2, "AA"}, {1994, 3, "mcmxciv"}, {12, 0, "12"},
      {9, 7, "IX"},  // any other style as upper-case Roman
      {0, 4, "0"},   {-3, 1, "-3"}, {100000, 2, "100000"},
  };
  for (const auto& c : cases) {
    std::string text;
    FormatPageNumber(c.number, c.style, text);
    EXPECT_EQ(text, c.text) << c.number << " " << c.style;
  }
}

// The symbols run in rounds of four, and each new round writes the symbol once more: 5 is the
// first symbol twice, 8 the fourth twice.
TEST(FieldNumbers, NoteNumberStyles) {
  struct Case {
    std::int32_t number, style;
    std::string text;
  } cases[] = {
      {3, nnArabic, "3"}, {3, nnUpperRoman, "III"}, {3, nnLowerRoman, "iii"}, {3, nnUpperLetter, "C"},
      {3, nnLowerLetter, "c"}, {1, nnSymbols, "*"}, {5, nnSymbols, "**"}, {6, nnSymbols, "\x86\x86"},
      {8, nnSymbols, "\xA7\xA7"},
  };
  for (const auto& c : cases) {
    std::string text;
    FormatNoteNumber(c.number, c.style, text);
    EXPECT_EQ(text, c.text) << c.number << " " << c.style;
  }
  // Without any symbol the number is written in decimals.
  FieldServices().FootnoteSymbols = [] { return std::string(); };
  std::string text;
  FormatNoteNumber(5, nnSymbols, text);
  EXPECT_EQ(text, "5");
  // The service is shared by the whole test program; if it stayed replaced, later tests would get
  // decimals instead of symbols.
  FieldServices().FootnoteSymbols = nullptr;
}

// FirstCap and Caps also lower the remaining letters. Caps starts a new word after a hyphen, and
// "2nd" stays unchanged because its word begins with a digit.
TEST(FieldNumbers, CaseSwitchesAndNumberText) {
  struct Case {
    const char* instruction;
    const char* text;
    const char* result;
  } cases[] = {
      {"DOCPROPERTY \\* Upper", "mixed Text", "MIXED TEXT"},
      {"X \\* Lower", "MIXED Text", "mixed text"},
      {"X \\* FirstCap", "hELLO wORLD", "Hello world"},
      {"X \\* Caps", "hELLO wORLD-wide 2nd", "Hello World-Wide 2nd"},
      {"X \\* FirstCap", "", ""},
      {"X", "As Is", "As Is"},
  };
  for (const auto& c : cases) {
    TField f;
    f.Instruction = w(c.instruction);
    std::u16string r;
    ApplyFieldCaseSwitch(f, w(c.text), r);
    EXPECT_EQ(u8(r), c.result) << c.instruction;
  }
  TField page;
  // The two switches act one after the other: 14 becomes xiv by the number format, then XIV by the
  // case switch.
  page.Instruction = u"PAGE \\* roman \\* Upper";
  std::u16string text;
  GetFieldNumberText(page, 14, 0, text);
  EXPECT_EQ(u8(text), "XIV");
}

// Some types have a fixed name; the others show the first word of their instruction, as XE does.
// With a leading blank there is no first word, so the whole text is shown.
TEST(FieldNames, DisplayNamesAndHyperlinkSwitch) {
  struct Case {
    std::uint8_t type;
    const char* instruction;
    const char* name;
  } cases[] = {
      {ftPage, "PAGE", "Current Page Number"},
      {ftHyperlink, "HYPERLINK \"x\"", "Hyperlink"},
      {ftSectionPages, "SECTIONPAGES", "Section Page Count"},
      {ftIndexEntry, "XE \"a\"", "XE"},
      {200, "MACROBUTTON Go", "MACROBUTTON"},
      {200, " leading", " leading"},
  };
  for (const auto& c : cases) {
    TField f;
    f.FieldType = c.type;
    f.Instruction = w(c.instruction);
    std::u16string name;
    GetFieldDisplayName(f, name);
    EXPECT_EQ(u8(name), c.name);
  }
  TField f;
  f.FieldType = ftPageRef;
  f.Instruction = u"PAGEREF bm \\h";
  EXPECT_TRUE(FieldHasHyperlinkSwitch(f));
  f.Instruction = u"PAGEREF bm";
  EXPECT_FALSE(FieldHasHyperlinkSwitch(f));
  f.FieldType = ftRef;
  f.Instruction = u"REF bm \\h";
  EXPECT_FALSE(FieldHasHyperlinkSwitch(f));  // only page and note references
}

// The result says whether the mark text changed, so the second identical call returns false.
// Whether the note is an endnote is read from the linked text field, not from the reference.
TEST(FieldNotes, MarkTextFollowsTheSectionStyle) {
  TSection section(nullptr);
  TField text(FieldKindNoteText);
  TField ref(FieldKindNoteReference);
  ref.NoteText = &text;
  EXPECT_TRUE(UpdateNoteMarkText(ref, section, 2));
  EXPECT_EQ(ref.MarkText, "2");
  EXPECT_FALSE(UpdateNoteMarkText(ref, section, 2));
  text.IsEndnote = 1;  // endnotes number in lower-case Roman by default
  EXPECT_TRUE(UpdateNoteMarkText(ref, section, 2));
  EXPECT_EQ(ref.MarkText, "ii");
  EXPECT_EQ(ref.NoteNumber, 2);
}

TEST(FieldIndex, IndexTextsCompareLevelByLevel) {
  EXPECT_LT(CompareIndexTexts(u"apple", u"Banana"), 0);
  EXPECT_LT(CompareIndexTexts(u"Fruit", u"Fruit:Apple"), 0);  // the shorter runs out first
  // Plain code order would put P before a; the result shows that case is ignored first and only
  // breaks ties.
  EXPECT_GT(CompareIndexTexts(u"Fruit:Pear", u"Fruit:apple"), 0);
  EXPECT_NE(CompareIndexTexts(u"apple", u"Apple"), 0);  // equal without case, then by case
  EXPECT_EQ(CompareIndexTexts(u"a:b", u"a:b"), 0);
  TWideStringList list;
  list.Add(u"b:x");
  list.Add(u"b");
  EXPECT_GT(CompareIndexTexts(list, 0, 1), 0);
}

}  // namespace

namespace {

// Instructions come from files: any text must parse without harm.
TEST(FieldInstruction, ArbitraryTextParsesSafely) {
  // The fixed seed makes every run produce the same instructions, so a failure can be repeated.
  // Unsigned arithmetic wraps by definition.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const char16_t alphabet[] = u" \"\\ablhnoprtexyz19@,:\t";
  TStyleList styles(nullptr);
  styles.Assign(*GetStyleManager()->BuiltInStyles);
  for (int round = 0; round < 3000; ++round) {
    std::u16string ins;
    const auto len = next() % 24;
    // The - 1 leaves out the literal's terminating null.
    for (unsigned i = 0; i < len; ++i) ins.push_back(alphabet[next() % (sizeof alphabet / sizeof alphabet[0] - 1)]);
    // About a third of the rounds end in a code unit from D800 to DFFF, a surrogate without its
    // partner.
    if (next() % 3 == 0) ins.push_back(static_cast<char16_t>(0xD800 + next() % 0x800));
    std::u16string a, b, c;
    ParseHyperlinkInstruction(ins, a, b, c);
    TGenerateTOC_Options toc;
    ParseTocInstruction(ins, toc);
    // Levels must stay within 1 to 9 whatever follows \o.
    EXPECT_GE(toc.Levels, 1);
    EXPECT_LE(toc.Levels, 9);
    TXEOptions xe;
    ParseXEInstruction(ins, xe);
    TIndexOptions index;
    ParseIndexInstruction(ins, index);
    EXPECT_LE(index.ColumnCount, 4);
    ParseSymbolInstruction(ins, a);
    std::int32_t styleIndex;
    bool parNumber, flag2;
    std::string name;
    ParseStyleRefInstruction(styles, ins, styleIndex, parNumber, name);
    ParseRefInstruction(ins, parNumber, flag2, a);
    GetDatePicture(ins, a);
    for (const auto& word : SplitFieldInstruction(ins)) EXPECT_FALSE(word.empty());
  }
}

// Only the word count is checked. A splitter that copied the rest of the text for each word would
// show up as a very slow run.
TEST(FieldInstruction, LongInstructionsSplitInOnePass) {
  std::u16string ins = u"HYPERLINK";
  for (int i = 0; i < 200000; ++i) ins += u" \"a\"";
  EXPECT_EQ(SplitFieldInstruction(ins).size(), 200000u);
}

}  // namespace
