// Every OpenDocument file of the shared corpus, and every small fixture that
// LibreOffice made from the flat sources in tests/fixtures/odt-fodt, opens, and
// its main text is LibreOffice's text of it but for the differences named
// below; the fixtures' structure is checked too.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"

using namespace docformatstest;

namespace {

// The words of a text: what blanks, line ends and no-break spaces separate.
std::vector<std::string> words(const std::string& s) {
  // Works on the UTF-8 bytes one at a time, so every byte of a longer character that is not listed
  // here is copied into the word unchanged.
  std::vector<std::string> out;
  std::string word;
  // Closes the current word if it has any bytes, so a run of separators such as two blanks and a
  // line end gives no empty words.
  auto end = [&] {
    if (!word.empty()) out.push_back(word);
    word.clear();
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed
    // and would pass the test for blanks below.
    const auto b = static_cast<unsigned char>(s[i]);
    if (b <= 32) {
      end();
      continue;
    }
    // The no-break space is the two bytes C2 A0. Both must match, as C2 also begins other
    // characters, and the extra step over A0 keeps that byte out of the next word.
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
      ++i;
      end();
      continue;
    }
    // A byte order mark is dropped without ending the word. Two bytes are skipped here and the
    // loop's own step passes the third.
    if (b == 0xEF && s.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      i += 2;
      continue;
    }
    word += s[i];
  }
  // The last word may have no separator after it, so it is closed here.
  end();
  return out;
}

// Whether the last line that holds anything holds blanks only.
bool endsWithBlankLine(const std::string& s) {
  std::size_t end = s.size();
  while (end > 0 && (s[end - 1] == '\n' || s[end - 1] == '\r')) --end;
  // The search begins before the trimmed line ends. For "a", a line end, two blanks and a line
  // end, end is 4 and start is 1, so last is the two blanks and the answer is true.
  const std::size_t start = s.rfind('\n', end == 0 ? 0 : end - 1);
  const std::string last = s.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
  return !last.empty() && words(last).empty();
}

// Whether the main text's last paragraph that holds characters holds blanks only.
bool endsWithBlankParagraph(TDoc& Doc) {
  if (Doc.StoryParCounts[0] == 0) return false;
  // Walks back from the end. A paragraph with nothing but its mark decides nothing and the walk
  // goes on; the first one with other characters decides, and any character besides the two kinds
  // of blank, a tab included, counts as such.
  for (std::int32_t i = Doc.GetStoryLastPar(0); i >= Doc.GetStoryFirstPar(0); --i) {
    const TPar* p = Doc.GetPar(i);
    std::int32_t blanks = 0, others = 0;
    for (std::int32_t k = 0; k < p->CharText().Size; ++k) {
      const auto b = static_cast<std::uint8_t>(p->CharText().Data[k]);
      if (b == ' ' || b == scNonBreakingSpace) ++blanks;
      else if (b != scParagraphMark) ++others;
    }
    if (others > 0) return false;
    if (blanks > 0) return true;
  }
  return false;
}

// Declared ahead because expectSameText calls it before its definition.
std::string mainText(TDoc& Doc);

// Our main text has LibreOffice's words and ends where its text ends.
void expectSameText(TDoc& Doc, const std::string& Theirs) {
  // Comparing word lists leaves spacing and the way lines are broken out of the comparison; only
  // the words and their order count.
  EXPECT_EQ(words(mainText(Doc)), words(Theirs));
  // The word lists can't show blanks at the end, hence this separate check. It works in one
  // direction: nothing is asked of the other text when ours does not end in blanks.
  if (endsWithBlankParagraph(Doc)) { EXPECT_TRUE(endsWithBlankLine(Theirs)) << "a trailing paragraph of blanks"; }
}

// The main text, dashes as the characters they are, optional hyphens left
// out, other special characters as blanks.
std::string mainText(TDoc& Doc) {
  std::string out;
  // An empty story returns before its first and last paragraph are asked for.
  if (Doc.StoryParCounts[0] == 0) return out;
  for (std::int32_t i = Doc.GetStoryFirstPar(0); i <= Doc.GetStoryLastPar(0); ++i) {
    TPar* p = Doc.GetPar(i);
    const std::u16string wide = p->GetWideText();
    std::u16string text;
    // The wide text and the 8-bit character data are read in step: Data[k] tells what kind of
    // character stands at k, and wide[k] gives its text. An optional hyphen adds nothing, so the
    // word around it stays whole.
    for (std::size_t k = 0; k < wide.size(); ++k) {
      const auto b = static_cast<std::uint8_t>(p->CharText().Data[k]);
      if (b == scEmDash) text += u'\u2014';
      else if (b == scEnDash) text += u'\u2013';
      else if (b == scNonBreakingHyphen) text += u'-';
      else if (b >= 32 || b == ctWideChar) text += wide[k];
      else if (b != scOptionalHyphen) text += u' ';  // tabs, line breaks and cell ends part words
    }
    // The line end keeps the last word of one paragraph apart from the first of the next.
    out += WideToUtf8(text) + "\n";
  }
  return out;
}

}  // namespace

// Each file goes through the same steps: load it, check which format was detected, check whether
// it opened, then compare the text where a .txt for it exists. The sets below let a file leave
// this path early.
TEST(OdtCorpus, EveryFileOpensWithLibreOfficesText) {
  TQuietScope quiet;
  const auto folder = testsupport::SharedDir() / "corpus" / "odt";
  SKIP_WITHOUT_CORPUS(folder);
  const auto expected = testsupport::SourceDir() / "tests" / "fixtures" / "odt-corpus-lo";
  // Files that the detection does not hand to the reader.
  const std::set<std::string> notOdt = {
      "tika__testODTnotaZipFile",  // a text file under the name
  };
  // Files that the reader refuses with its error.
  const std::set<std::string> refused = {
      "tika__testODTEncrypted",  // its parts are encrypted
  };
  // Files whose main text differs from LibreOffice's by what the reader does
  // on purpose.
  const char* const labels = "list labels and outline numbers are made at layout, not text of the paragraph";
  const char* const notes = "note marks are numbered at layout";
  // Only the keys are used by the code; the values tell the reader why a file is listed. A listed
  // file must still be detected and open, and just its text comparison is left out.
  const std::map<std::string, const char*> differs = {
      {"odfdo__base_text", labels},
      {"odfdo__list", labels},
      {"odfdo__table", labels},
      {"odfpy__definitionlists", labels},
      {"odfpy__twolevellist", labels},
      {"odfpy__userfields_ooo3", labels},
      {"pandoc__listBlocks", labels},
      {"pandoc__listContinueNumbering", labels},
      {"pandoc__orderedListMixed", labels},
      {"pandoc__orderedListRoman", labels},
      {"pandoc__referenceAllInOne", labels},
      {"odfdo__planes", "list labels; the caption in a text box is read as a paragraph of its own"},
      {"odfpy__imageslabels", "the text in a text box is read as a paragraph of its own"},
      {"odfdo__note", notes},
      {"odfdo__text2", notes},
      {"pandoc__endnote", notes},
      {"pandoc__footnote", notes},
      {"odfdo__tracked_changes", "deleted text (text:tracked-changes) is skipped"},
      {"pandoc__trackedChanges", "deleted text (text:tracked-changes) is skipped"},
      {"tika__testODFwithOOo3", "note marks, list labels, deleted text and a bibliography index are not text"},
  };
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".odt") continue;
    // The file name without its extension is the key into the sets above and the name of the
    // expected .txt.
    const std::string name = entry.path().stem().string();
    ++seen;
    bool ok = false;
    auto doc = LoadFile(entry.path().string(), &ok);
    if (notOdt.count(name)) {
      EXPECT_NE(doc->Format, dfOdt) << name;
      continue;
    }
    // The format is checked even for files that the reader refuses, so detection is tested apart
    // from reading.
    EXPECT_EQ(doc->Format, dfOdt) << name;
    if (refused.count(name)) {
      EXPECT_FALSE(ok) << name;
      EXPECT_FALSE(quiet.Host.Shown.empty()) << name;
      continue;
    }
    // A failure here leaves the whole test, so the files after it are not tried.
    ASSERT_TRUE(ok) << name;
    const auto txt = expected / (name + ".txt");
    if (!std::filesystem::exists(txt) || differs.count(name)) continue;
    // Adds the file name to failures reported inside expectSameText, which does not know it.
    SCOPED_TRACE(name);
    expectSameText(*doc, testsupport::ReadFile(txt));
  }
  // A folder without any .odt file would otherwise pass with nothing tested.
  EXPECT_GT(seen, 0);
}

namespace {

// Keeps the order of the document's field list, which the checks below rely on when they index the
// result.
std::vector<std::u16string> fieldInstructions(const TDoc& Doc, std::int32_t Kind) {
  std::vector<std::u16string> out;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const auto* f = Doc.Fields->Get<TField>(i);
    if (f->Kind == Kind) out.push_back(f->Instruction);
  }
  return out;
}

// The index of the main-text paragraph that begins with Text, or -1.
std::int32_t parStarting(TDoc& Doc, const std::string& Text) {
  // Counts from paragraph 0, so it relies on the main text being the first story. rfind with
  // position 0 tests for a beginning and does not search further.
  for (std::int32_t i = 0; i < Doc.StoryParCounts[0]; ++i)
    if (WideToUtf8(Doc.GetPar(i)->GetWideText()).rfind(Text, 0) == 0) return i;
  return -1;
}

}  // namespace

TEST(OdtFixtures, EveryFixtureOpensWithLibreOfficesTextAndItsStructure) {
  TQuietScope quiet;
  const auto folder = testsupport::SourceDir() / "tests" / "fixtures" / "odt-fodt";
  const char* const labels = "list labels and outline numbers are made at layout";
  // Exempts these fixtures from the text comparison only; their structure checks below still run.
  const std::map<std::string, const char*> differs = {
      {"flat_lists", labels},
      {"flat_outline", labels},
      {"flat_notes", "note marks are numbered at layout"},
      {"flat_frames", "the text in a text box is read as a paragraph of its own"},
  };
  using TCheck = std::function<void(TDoc&)>;
  // Keyed by file name without extension. An ASSERT inside a check leaves just that check, so the
  // loop goes on to the next fixture.
  const std::map<std::string, TCheck> checks = {
      {"flat_styles",
       [](TDoc& d) {
         EXPECT_EQ(d.GetPar(parStarting(d, "A quoted"))->ParFormat().Alignment, 1);
         EXPECT_EQ(d.GetPar(parStarting(d, "Right aligned"))->ParFormat().Alignment, 2);
       }},
      {"flat_lists",
       [](TDoc& d) {
         EXPECT_NE(d.GetPar(parStarting(d, "First item"))->ParFormat().List, 0);
         // Levels count from 0, so an item nested once has level 1.
         EXPECT_EQ(d.GetPar(parStarting(d, "Nested one"))->ParFormat().ListLevel, 1);
         EXPECT_EQ(d.GetPar(parStarting(d, "Between"))->ParFormat().List, 0);
       }},
      {"flat_outline",
       [](TDoc& d) {
         // Outline levels count from 0 too: the heading of level two is stored as 1.
         EXPECT_EQ(d.GetPar(parStarting(d, "Introduction"))->ParFormat().OutlineLevel, 0);
         EXPECT_EQ(d.GetPar(parStarting(d, "A level two"))->ParFormat().OutlineLevel, 1);
         EXPECT_EQ(d.GetPar(parStarting(d, "Closing"))->ParFormat().OutlineLevel, 9);
       }},
      {"flat_notes",
       [](TDoc& d) {
         EXPECT_EQ(d.StoryParCounts[1], 2);  // two footnotes of a paragraph each
         EXPECT_EQ(d.StoryParCounts[2], 2);  // an endnote of two paragraphs
         // One reference for each note, not for each paragraph of a note: two footnotes and one
         // endnote make three.
         EXPECT_EQ(fieldInstructions(d, FieldKindNoteReference).size(), 3u);
       }},
      {"flat_fields",
       [](TDoc& d) {
         EXPECT_NE(FindBookmark(d, u"marked"), nullptr);
         EXPECT_NE(FindBookmark(d, u"point"), nullptr);
       }},
      {"flat_hyperlinks",
       [](TDoc& d) {
         const auto links = fieldInstructions(d, FieldKindCode);
         // Stops the check before the indexing below if a link is missing.
         ASSERT_EQ(links.size(), 3u);
         EXPECT_NE(links[0].find(u"https://example.org/path?q=1"), std::u16string::npos);
         EXPECT_NE(links[1].find(u"mailto:someone@example.org"), std::u16string::npos);
         // A link to a place in the document itself carries the bookmark name after the \l switch
         // instead of an address.
         EXPECT_NE(links[2].find(u"\\l \"target\""), std::u16string::npos);
       }},
      {"flat_toc",
       [](TDoc& d) {
         const auto codes = fieldInstructions(d, FieldKindCode);
         ASSERT_FALSE(codes.empty());
         EXPECT_EQ(codes[0].rfind(u"TOC", 0), 0u);
       }},
      {"flat_frames", [](TDoc& d) { EXPECT_EQ(d.Objects->Count, 1); }},
      {"flat_tables",
       [](TDoc& d) {
         ASSERT_EQ(d.TableRows->Count, 3);
         const auto& head = *d.TableRows->Get<TTableRow>(0);
         EXPECT_EQ(head.Values[trHeaderRow], 1);
         EXPECT_EQ(TableCellValue(head, 1, tcBackground), 0xDDDDDD);
         EXPECT_EQ(GetTableRowCellCount(*d.TableRows->Get<TTableRow>(2)), 1);  // the spanned cell
       }},
      {"flat_cell_backgrounds",
       [](TDoc& d) {
         ASSERT_EQ(d.TableRows->Count, 2);
         // Four different values, by row and then cell, so swapped rows or cells would fail as
         // well as a lost colour.
         const std::int32_t colours[2][2] = {{0x0000FF, 0x00FF00}, {0xFF0000, 0x00FFFF}};
         for (std::int32_t r = 0; r < 2; ++r)
           for (std::int32_t k = 0; k < 2; ++k)
             EXPECT_EQ(TableCellValue(*d.TableRows->Get<TTableRow>(r), k, tcBackground), colours[r][k]) << r << k;
       }},
      {"flat_columns",
       [](TDoc& d) {
         // One column, two continuously, one, a new page, three continuously.
         ASSERT_EQ(d.Sections->Count, 5);
         const std::int32_t columns[] = {1, 2, 1, 1, 3};
         // Entry i is the break between sections i and i + 1, so five sections need four entries:
         // closing[2] is the new page between the third and the fourth.
         const std::uint8_t closing[] = {bkContinuous, bkContinuous, bkNewPage, bkContinuous};
         for (std::int32_t i = 0; i < 5; ++i) {
           const TSection* s = d.Sections->Get<TSection>(i);
           EXPECT_EQ(s->SectFormat.ColumnCount, columns[i]) << i;
           if (i < 4) { EXPECT_EQ(s->SectFormat.BreakKind, closing[i]) << i; }
         }
       }},
      {"flat_masterpages",
       [](TDoc& d) {
         ASSERT_EQ(d.Sections->Count, 2);
         const TSection* wide = d.Sections->Get<TSection>(1);
         EXPECT_EQ(wide->PageParams.Landscape, 1);
         EXPECT_EQ(wide->SectFormat.ColumnCount, 2);
         EXPECT_NE(d.Sections->Get<TSection>(0)->HeadersFooters[hfOddFooter], nullptr);
         EXPECT_NE(wide->HeadersFooters[hfOddHeader], nullptr);
         // Compares pointers: the second section must have a header of its own and not share the
         // first one's.
         EXPECT_NE(wide->HeadersFooters[hfOddHeader], d.Sections->Get<TSection>(0)->HeadersFooters[hfOddHeader]);
       }},
  };
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".odt") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++seen;
    bool ok = false;
    auto doc = LoadFile(entry.path().string(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc->Format, dfOdt);
    // The expected text lies beside the fixture, and a fixture not listed in differs needs one.
    if (!differs.count(name)) expectSameText(*doc, testsupport::ReadFile(folder / (name + ".txt")));
    if (auto check = checks.find(name); check != checks.end()) check->second(*doc);
  }
  // An exact count, so a fixture that goes missing is noticed although its check would simply not
  // run. Adding a fixture means raising it.
  EXPECT_EQ(seen, 12);
}
