// The Didora Vozo (appending, pasting over several ranges as one undo step,
// emptying, its file across a restart) and the clipboard history (captions,
// the "DocsToKeep" limit, pasting an item again).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/Styles.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "operations/Paste.h"
#include "ui/commands/CommandHooks.h"
#include "tests/ui/clipboard/ClipboardTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/clipboard/ClipHistory.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#include "ui/shell/Templates.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/clipboard/ClippyBank.h"
#include "tests/support/TableHelpers.h"

using namespace cliptest;

namespace {

// The Didora Vozo's paragraphs as text.
std::vector<std::string> bankText() {
  // After RestartManager this call is what loads the document from its file, so whatever the
  // loading reads must be in place before bankText is first called.
  TDoc* bank = ClippyBankDocument(true);
  std::vector<std::string> pars;
  // The last paragraph is included, so an empty document gives one empty string and not an empty
  // list.
  for (std::int32_t p = 0; p <= bank->GetStoryLastPar(StoryMain); ++p) {
    std::string t(bank->GetPar(p)->CharText().View());
    if (!t.empty() && (t.back() == 13 || t.back() == 2)) t.pop_back();
    pars.push_back(t);
  }
  return pars;
}

void copyText(const std::string& Text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Widens each char by itself, which is right for ASCII text only.
  const std::u16string w(Text.begin(), Text.end());
  // The size counts the closing zero: "first" takes (5 + 1) * 2 = 12 bytes. Once SetClipboardData
  // has taken the block it belongs to the clipboard, so it is not freed here.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * 2);
  std::memcpy(GlobalLock(h), w.c_str(), (w.size() + 1) * 2);
  GlobalUnlock(h);
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
}

// Stands for what follows a copy: the change is noted first, then the content is gathered. It ends
// up in the Didora Vozo while SetClippyBankCollects is on, and in the history in the tests that
// set the bit 0x800.
void collect() {
  NoteClipboardChange();
  CollectClipboard();
}

}  // namespace

// In "the alpha one" the offsets 4 to 9 cover "alpha". The single range must leave exactly one
// paragraph, so a break added after it would show up as an extra empty string.
TEST_F(ClipboardTest, AppendingPutsABreakBetweenRangesButNotAfterASingleOne) {
  struct TCase {
    const char* Name;
    std::vector<std::array<std::int32_t, 4>> Ranges;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {"one range", {{0, 4, 0, 9}}, {"alpha"}},
      {"two ranges inside one paragraph each", {{0, 4, 0, 9}, {1, 0, 1, 4}}, {"alpha", "beta"}},
  };
  for (const TCase& c : cases) {
    // Drops what the case before appended, since the Didora Vozo was not saved; each case starts
    // with an empty one.
    RestartManager();
    auto doc = Load("\\pard the alpha one\\par\\pard beta two\\par");
    const auto& r0 = c.Ranges[0];
    // SetSelection makes the first range the whole selection, and the others are then added behind
    // it.
    SetSelection(*doc, r0[0], r0[1], r0[2], r0[3], 0);
    for (std::size_t i = 1; i < c.Ranges.size(); ++i)
      addRange(*doc, c.Ranges[i][0], c.Ranges[i][1], c.Ranges[i][2], c.Ranges[i][3]);
    AppendSelectionToClippyBank(*doc);
    EXPECT_EQ(bankText(), c.Expected) << c.Name;
  }
}

TEST_F(ClipboardTest, AColumnBlockKeepsItsShortAndEmptyLines) {
  // A block over columns 2-5 of "abcdef", "", "ab", "abcdef" and "xyzabc":
  // the empty and the short line have nothing under it; the window records
  // them as the number of ranges before them.
  struct TCase {
    const char* Name;
    std::vector<std::int32_t> RangePars, Gaps;
    std::vector<std::string> Expected;
  };
  // A gap of 1 means one range comes before the missing line. With {1, 1} both lines fall between
  // "cde" and the second range; with {0, 0} both come before the first. From "xyzabc" the columns
  // 2 to 5 give "zab".
  const TCase cases[] = {
      {"two lines between", {0, 3, 4}, {1, 1}, {"cde", "", "", "cde", "zab"}},
      {"an empty first line", {3, 4}, {0, 0}, {"", "", "cde", "zab"}},
      {"no empty line", {3, 4}, {}, {"cde", "zab"}},
  };
  for (const TCase& c : cases) {
    RestartManager();
    auto doc = Load("\\pard abcdef\\par\\pard\\par\\pard ab\\par\\pard abcdef\\par\\pard xyzabc\\par");
    SetSelection(*doc, c.RangePars[0], 2, c.RangePars[0], 5, 0);
    for (std::size_t i = 1; i < c.RangePars.size(); ++i) addRange(*doc, c.RangePars[i], 2, c.RangePars[i], 5);
    // The ranges alone look like an ordinary multiple selection; this mark and the gaps below make
    // them a block with lines missing.
    doc->Selection->ColumnBlock = 1;
    doc->ColumnBlockGaps->Clear();
    for (std::int32_t g : c.Gaps) doc->ColumnBlockGaps->AddInt(g);
    AppendSelectionToClippyBank(*doc);
    EXPECT_EQ(bankText(), c.Expected) << c.Name;
  }
}

TEST_F(ClipboardTest, AppendedTableColumnsStayATableOfThoseColumns) {
  // Each cell and each row end is a paragraph: "a", "b", "c" are 0 to 2, the row end is 3, "d",
  // "e", "f" are 4 to 6 and the second row end is 7.
  auto doc = Load(testsupport::RtfTableRows({{"a", "b", "c"}, {"d", "e", "f"}}, 1000) + "\\pard after\\par");
  // The two last columns, cell by cell: "b", "c", "e" and "f" with their cell ends.
  SetSelection(*doc, 1, 0, 1, 2, 0);
  addRange(*doc, 2, 0, 2, 2);
  addRange(*doc, 5, 0, 5, 2);
  addRange(*doc, 6, 0, 6, 2);
  // Makes sure the four ranges really count as table columns; otherwise the rest would check the
  // wrong way of appending.
  ASSERT_EQ(GetTableSelectionKind(*doc), tskColumns);
  AppendSelectionToClippyBank(*doc);
  TDoc* bank = ClippyBankDocument(true);
  std::string text;
  std::int32_t cells = 0, rows = 0;
  for (std::int32_t p = 0; p < bank->GetParCount(); ++p) {
    // Row ends are tested first and cell ends only after that, so no paragraph is counted twice.
    if (IsRowEndPar(*bank, p)) ++rows;
    else if (IsCellEndPar(*bank, p)) ++cells;
    text += std::string(bank->GetPar(p)->CharText().View());
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cells, 4) << "two cells a row";
  // The table need not start at the first paragraph, so look for the first one that lies in a
  // table.
  std::int32_t first = 0;
  while (first < bank->GetParCount() && !IsParInTable(*bank, first)) ++first;
  ASSERT_LT(first, bank->GetParCount());
  TFragment table;
  GetTableRange(*bank, first, table);
  // Two rows of two cells and a row end make 6 paragraphs, so the last is 5 after the first. Two
  // separate tables would give a smaller difference.
  EXPECT_EQ(table.EndPos.Par - table.StartPos.Par, 5) << "one table of two rows";
  for (char kept : {'b', 'c', 'e', 'f'}) EXPECT_NE(text.find(kept), std::string::npos) << kept;
  for (char other : {'a', 'd'}) EXPECT_EQ(text.find(other), std::string::npos) << other;
}

TEST_F(ClipboardTest, PastingTheDidoraVozoOverThreeRangesIsOneUndoStep) {
  auto source = Load("\\pard X\\par");
  SetSelection(*source, 0, 0, 0, 1, 0);
  AppendSelectionToClippyBank(*source);
  auto doc = Load("\\pard aa bb cc dd\\par");
  // The ranges are "aa" (0 to 2), "bb" (3 to 5) and "dd" (9 to 11); "cc" is left out to show that
  // text between ranges stays.
  SetSelection(*doc, 0, 0, 0, 2, 0);
  addRange(*doc, 0, 3, 0, 5);
  addRange(*doc, 0, 9, 0, 11);
  const std::int32_t before = doc->History->Count;
  // Static, so the hooks below can reach it without a capture. It outlives the test, hence the
  // clearing.
  static std::vector<std::string> progress;
  progress.clear();
  // The hooks are shared by the whole process, so a copy is kept and put back right after the
  // paste, before anything is checked.
  const TFileServices saved = FileServices();
  FileServices().BeginProgress = [](std::int64_t Max, const std::string& Text) {
    progress.push_back(Text + " of " + std::to_string(Max));
  };
  FileServices().EndProgress = [](bool) { progress.push_back("end"); };
  doc->PerformOperation(okPasteClipHistory, {});
  FileServices() = saved;
  // The maximum is the number of ranges, and the three pastes share one progress display that is
  // opened and closed once.
  EXPECT_EQ(progress, (std::vector<std::string>{"Performing paste ... of 3", "end"}));
  EXPECT_EQ(Text(*doc, 0), "X X cc X");
  // Three replacements but one history entry, so the single undo below has to bring back all three
  // words.
  EXPECT_EQ(doc->History->Count, before + 1);
  doc->UndoStep(true);
  EXPECT_EQ(Text(*doc, 0), "aa bb cc dd");
}

TEST_F(ClipboardTest, AnEmptyDidoraVozoPastesNothingAndLeavesNoUndoStep) {
  auto doc = Load("\\pard text\\par");
  EXPECT_FALSE(ClippyBankHasText());
  // Creates the document, so the paste meets an existing but empty Didora Vozo and not a missing
  // one.
  ClippyBankDocument(true);
  doc->PerformOperation(okPasteClipHistory, {});
  // Load cleared the history, so zero means that the paste did not even record an empty step.
  EXPECT_EQ(doc->History->Count, 0);
  EXPECT_EQ(Text(*doc, 0), "text");
}

TEST_F(ClipboardTest, EmptyingTheDidoraVozoUndoesAsOneStep) {
  EXPECT_FALSE(ClippyBankHasContent()) << "not loaded";
  auto doc = Load("\\pard one two\\par");
  SetSelection(*doc, 0, 0, 0, 7, 0);
  AppendSelectionToClippyBank(*doc);
  ASSERT_TRUE(ClippyBankHasContent());
  // The same pointer is used after the emptying: the document is emptied in place and keeps its
  // undo history, which the undo below relies on.
  TDoc* bank = ClippyBankDocument(false);
  EmptyClippyBank();
  EXPECT_EQ(bankText(), std::vector<std::string>{""});
  bank->UndoStep(true);
  EXPECT_EQ(bankText(), std::vector<std::string>{"one two"});
}

TEST_F(ClipboardTest, TheDidoraVozoSurvivesARestartInItsFile) {
  auto doc = Load("\\pard keep {\\b this}\\par");
  // "keep this" is 9 characters long, with the bold word at 5 to 9.
  SetSelection(*doc, 0, 0, 0, 9, 0);
  AppendSelectionToClippyBank(*doc);
  ASSERT_TRUE(ClippyBankDocument(false)->Modified);
  // Nothing is saved by hand before this, so the file checked below can only come from the exit
  // check.
  EXPECT_TRUE(Manager->CheckBeforeExit()) << "the exit check saves a modified Didora Vozo";
  const std::string file = GetClippyBankFileName();
  EXPECT_EQ(std::filesystem::path(file).filename(), "Didora Vozo.rtf");
  ASSERT_TRUE(std::filesystem::exists(file));
  // Its writing time and typed characters are kept under its own name.
  auto& writingData = OptionsHolder().WritingData;
  const auto savedWritingData = writingData;
  // Any entry of the same name is taken out first, so the one added here is the only one the
  // loading can find.
  std::erase_if(writingData, [](const TWritingDataEntry& e) { return e.FileName == "Didora Vozo"; });
  writingData.push_back(TWritingDataEntry{"Didora Vozo", 42, 77, 0});
  RestartManager();
  // This call loads the document and with it the writing data, so the options may be put back only
  // afterwards.
  EXPECT_EQ(bankText(), std::vector<std::string>{"keep this"});
  TDoc* bank = ClippyBankDocument(false);
  writingData = savedWritingData;
  EXPECT_TRUE(bank->IsClippyBank);
  EXPECT_FALSE(bank->Modified);
  // The entry's 42 is held a thousandfold in the document, as 42000; the keystrokes are taken over
  // as they are.
  EXPECT_DOUBLE_EQ(bank->EditingTime, 42000.0);
  EXPECT_EQ(bank->Keystrokes, 77);
  TCharFormat format;
  // Offset 6 lies inside "this", so the character format came through the file as well as the
  // text.
  bank->GetRawCharFormatAt(0, 6, format);
  EXPECT_NE(format.Bold, 0);
}

// "first" goes into the empty paragraph without a break before it, while "second" needs one. That
// break and the pasted text have to form a single undo step, or the undo would leave an empty
// paragraph behind.
TEST_F(ClipboardTest, TheDidoraVozoCollectsWhatIsCopiedAsOneUndoStepEach) {
  SetClippyBankCollects(true);
  copyText("first");
  collect();
  copyText("second");
  collect();
  EXPECT_EQ(bankText(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ClipHistoryCount(), 0) << "collected content is not also kept in the history";
  ClippyBankDocument(false)->UndoStep(true);
  EXPECT_EQ(bankText(), std::vector<std::string>{"first"}) << "the break and the paste go together";
  SetClippyBankCollects(false);
}

TEST_F(ClipboardTest, HistoryCaptions) {
  // The history tests need this bit, which is not among the flags SetUp sets.
  Options.Edit.Flags |= 0x800;
  const std::string longLine(80, 'a');
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Items;
    std::u16string Caption;
  };
  const std::string png = hexBytes(RedPngHex);
  // The cases run on one manager and build on each other, so their order matters. The text
  // captions use up no number, so the first picture is Clip 1; the blank text goes on with the
  // same count and becomes Clip 3.
  const TCase cases[] = {
      {"a long line", {{"text/plain;charset=utf-8", "  " + longLine + "\r\nnext"}},
       u"\"" + std::u16string(73, u'a') + u"...\""},
      {"a short text", {{"text/plain;charset=utf-8", "\tshort  \r\nsecond line"}}, u"\"short\""},
      {"a picture", {{"image/png", png}}, u"Clip 1 (picture)"},
      {"another picture", {{"image/png", hexBytes(GreenPngHex)}}, u"Clip 2 (picture)"},
      {"only blanks", {{"text/plain;charset=utf-8", "   "}}, u"Clip 3"},
  };
  for (const TCase& c : cases) {
    Foreign(c.Items);
    collect();
    ASSERT_GE(ClipHistoryCount(), 1) << c.Name;
    // Index 0 is the newest item, the one just collected.
    EXPECT_EQ(ClipHistoryCaption(0), c.Caption) << c.Name;
  }
}

// A packed DIB of Width x Height (top-down when Height < 0) with the pixels
// Colour(x, y) gives, rows padded to four bytes with zeros.
std::string makeDib(std::int32_t Width, std::int32_t Height, std::uint16_t Depth,
                    const std::function<std::uint32_t(std::int32_t, std::int32_t)>& Colour) {
  // A negative height only tells the row order, so its absolute value gives the number of rows.
  const std::int32_t rows = Height < 0 ? -Height : Height;
  // Rounds a row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, so 12 bytes with 3 of padding.
  const std::size_t stride = (static_cast<std::size_t>(Width) * Depth + 31) / 32 * 4;
  // 40 bytes of header come before the pixels. All starts as zero, so header fields not set below
  // and the row padding stay zero.
  std::string dib(40 + stride * static_cast<std::size_t>(rows), '\0');
  // Copies the low n bytes of the value, which gives the header's byte order on a little-endian
  // machine only.
  auto put = [&](std::size_t at, std::uint32_t v, std::size_t n) { std::memcpy(dib.data() + at, &v, n); };
  put(0, 40, 4);
  put(4, static_cast<std::uint32_t>(Width), 4);
  put(8, static_cast<std::uint32_t>(Height), 4);
  put(12, 1, 2);
  put(14, Depth, 2);
  put(20, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(rows)), 4);
  // y counts rows as they lie in memory, so with a positive height row 0 is the bottom of the
  // picture. The depth has to be a multiple of 8, since pixels are written as whole bytes.
  for (std::int32_t y = 0; y < rows; ++y)
    for (std::int32_t x = 0; x < Width; ++x)
      put(40 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * Depth / 8, Colour(x, y), Depth / 8);
  return dib;
}

// A picture of few colours is stored with 8 bits a pixel to save space, yet reading it back must
// give the original bytes, including the sign of the height, the top byte of 32-bit pixels and the
// row padding.
TEST_F(ClipboardTest, HistoryPicturesAreBitmapFilesThatGiveBackTheSameDib) {
  struct TCase {
    const char* Name;
    std::string Dib;
    bool Reduced;
  };
  // Reduced tells whether the file should have fewer bits a pixel than the DIB. 300 colours don't
  // fit the 256 entries of an 8-bit palette, so that picture keeps its depth; the last one has 8
  // bits already.
  const TCase cases[] = {
      {"two colours, 32-bit, odd width", makeDib(5, 3, 32, [](auto x, auto y) { return (x + y) % 2 ? 0x80FF0000u : 0x000000FFu; }), true},
      {"24-bit, bottom-up, padded rows", makeDib(3, 2, 24, [](auto x, auto) { return 0x102030u * static_cast<std::uint32_t>(x + 1); }), true},
      {"top-down", makeDib(2, -2, 32, [](auto x, auto y) { return static_cast<std::uint32_t>(x * 2 + y); }), true},
      {"300 colours", makeDib(300, 1, 32, [](auto x, auto) { return static_cast<std::uint32_t>(x); }), false},
      {"an 8-bit picture", [] {
         std::string d = makeDib(4, 1, 8, [](auto, auto) { return 0u; });
         // The palette goes between the header and the pixels, 8 bytes for two entries of four.
         d.insert(40, std::string(8, '\x7F'));  // two palette entries
         // Offset 32 holds the number of palette entries in use. Without it an 8-bit picture would
         // count as having 256, and the pixels would be looked for far too late.
         d[32] = 2;
         return d;
       }(), false},
  };
  for (const TCase& c : cases) {
    const std::string file = DibToBitmapFile(c.Dib);
    ASSERT_GE(file.size(), 14u) << c.Name;
    EXPECT_EQ(file.substr(0, 2), "BM") << c.Name;
    std::uint16_t depth = 0;
    // The bitmap file header takes 14 bytes, and the depth is at offset 14 of the header behind
    // it.
    std::memcpy(&depth, file.data() + 14 + 14, 2);
    // Checks both directions: 8 bits where the picture was reduced or had them before, and another
    // depth everywhere else.
    EXPECT_EQ(depth == 8, c.Reduced || c.Dib[14] == 8) << c.Name;
    EXPECT_EQ(BitmapFileToDib(file), c.Dib) << c.Name;
    // A file cut short gives nothing rather than a broken picture.
    if (c.Reduced) { EXPECT_EQ(BitmapFileToDib(file.substr(0, file.size() - 1)), "") << c.Name; }
  }

  // A copied picture: a smaller file, and the same bytes for its paste.
  Options.Edit.Flags |= 0x800;
  Foreign({{"image/png", hexBytes(RedPngHex)}});
  collect();
  ASSERT_GE(ClipHistoryCount(), 1);
  const TClipHistoryItem& item = *Manager->History()[0];
  ASSERT_EQ(item.Format, static_cast<std::int32_t>(CF_DIB));
  // The history's copy is compared with what the clipboard itself gives for the format, so pasting
  // from either has the same result.
  const std::string dib = ClipboardBytes(CF_DIB);
  EXPECT_LT(std::filesystem::file_size(item.File), dib.size());
  EXPECT_EQ(item.ReadData(), dib);
}

TEST_F(ClipboardTest, WithDocsToKeepThreeAFourthCopyDeletesTheOldestFile) {
  Options.Edit.Flags |= 0x800;
  Options.General.DocsToKeep = 3;
  std::string oldest;
  for (const char* text : {"one", "two", "three", "four"}) {
    Foreign({{"text/plain;charset=utf-8", text}});
    collect();
    // Taken after the first copy, while "one" is the only item and so also the last. Later copies
    // go in front of it.
    if (oldest.empty()) oldest = Manager->History().back()->File;
  }
  ASSERT_EQ(ClipHistoryCount(), 3);
  EXPECT_EQ(ClipHistoryCaption(0), u"\"four\"");
  // Newest first, the three kept are "four", "three" and "two"; "one" was pushed out.
  EXPECT_EQ(ClipHistoryCaption(2), u"\"two\"");
  EXPECT_FALSE(oldest.empty());
  // Leaving the list is not enough: the item's file has to be gone from the disk too.
  EXPECT_FALSE(std::filesystem::exists(oldest));
  TrimClipHistory(0);
  EXPECT_EQ(ClipHistoryCount(), 0);
}

TEST_F(ClipboardTest, AHistoryItemPastesAgainAndMovesToTheFront) {
  Options.Edit.Flags |= 0x800;
  for (const char* text : {"older", "newer"}) {
    Foreign({{"text/plain;charset=utf-8", text}});
    collect();
  }
  // The Paste button's drop-down lists them, newest first.
  ASSERT_TRUE(ToolbarDropDownSources().ClipboardHistory);
  EXPECT_EQ(ToolbarDropDownSources().ClipboardHistory(), (std::vector<std::u16string>{u"\"newer\"", u"\"older\""}));
  auto doc = Load("\\pard []\\par");
  // Offset 1 is between the brackets, so the pasted text shows exactly where it went.
  MoveCaretTo(*doc, 0, 1, PlaceCaretCollapse, 0);
  // The Paste command on the active document, from the drop-down's entry.
  const TCommandHooks saved = CommandHooks();
  // The hook holds a reference to the local doc, so the old hooks have to be back before the test
  // ends.
  CommandHooks().ActiveDoc = [&doc] { return doc.get(); };
  // Entry 1 is "older", the second of the list above. Pasting it moves it to the front, so the
  // same index would now mean "newer".
  ToolbarDropDownSources().PasteHistoryEntry(1);
  CommandHooks() = saved;
  EXPECT_EQ(Text(*doc, 0), "[older]");
  EXPECT_EQ(ClipHistoryCaption(0), u"\"older\"");
}

TEST_F(ClipboardTest, EmptyingGivesTheParagraphLeftTheTemplatesFormats) {
  // A Didora Vozo whose only paragraph is centred, big and bold, mark included.
  std::filesystem::create_directories(std::filesystem::path(GetClippyBankFileName()).parent_path());
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // new manager loads it.
  std::ofstream(GetClippyBankFileName()) << Rtf("\\pard\\qc\\b\\fs40 big bold\\par");
  RestartManager();
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_EQ(bankText(), std::vector<std::string>{"big bold"});
  // Deleting the text leaves the last paragraph mark, which carries the bold, the size and the
  // centring; these have to be reset separately.
  EmptyClippyBank();
  EXPECT_EQ(bankText(), std::vector<std::string>{""});
  TCharFormat format;
  bank->GetRawCharFormatAt(0, 0, format);
  EXPECT_EQ(format.Bold, 0);
  EXPECT_NE(format.Size, 40);
  EXPECT_NE(bank->GetPar(0)->ParFormat().Alignment, 1) << "no longer centred";
}

TEST_F(ClipboardTest, EmptyingGivesBackTheTemplatesPageAndUndoKeepsTheOldOne) {
  std::filesystem::create_directories(std::filesystem::path(GetClippyBankFileName()).parent_path());
  // The page measures are in twips and all differ from the template's, so that each one left over
  // from the old page would show.
  std::ofstream(GetClippyBankFileName()) << Rtf("\\paperw8000\\paperh5000\\margl500\\margr500 \\pard small page\\par");
  RestartManager();
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_EQ(bank->GetSectionOfPar(0)->PageParams.PageWidth, 8000);
  EmptyClippyBank();
  const TPageParams& page = bank->GetSectionOfPar(0)->PageParams;
  EXPECT_NE(page.PageWidth, 8000);
  EXPECT_NE(page.LeftMargin, 500);
  EXPECT_GT(page.PageHeight, 5000);
  // The page was changed along with the text, so one undo has to return both. The section is asked
  // for again afterwards instead of using the reference from before the undo.
  bank->UndoStep(true);
  EXPECT_EQ(bankText(), std::vector<std::string>{"small page"}) << "one undo step";
  EXPECT_EQ(bank->GetSectionOfPar(0)->PageParams.PageWidth, 8000);
}

TEST_F(ClipboardTest, EmptyingBringsBackTheTemplatesStylesAndListsAndLeavesNoFieldAtTheStart) {
  // The template: a "Numbered" style with a list of its own, used by its first paragraph.
  ASSERT_TRUE(EnsureTemplatesFolder());
  // Written before the emptying, which takes styles and lists from this file. The text starts with
  // its own "{\rtf", so Rtf leaves it as it is.
  std::ofstream(GetTemplatesFolder() + DidoraVozoTemplateName)
      << Rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
             "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1 Numbered;}}"
             "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}\\fi-360\\li720}\\listid5}}"
             "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}"
             "\\pard\\s1\\ls1 first\\par}");
  // The Didora Vozo: a style of its own and a link around the start of its text.
  std::filesystem::create_directories(std::filesystem::path(GetClippyBankFileName()).parent_path());
  // Its own style has the number 1, as "Numbered" has in the template. A style number kept over
  // the exchange would then mean another style, so the checks below go by name.
  std::ofstream(GetClippyBankFileName())
      << Rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b Mine;}}"
             "\\pard\\s1 {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt linked}} text\\par}");
  RestartManager();
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_EQ(bankText(), std::vector<std::string>{"linked text"});
  ASSERT_GE(bank->Styles->IndexOfName("Mine"), 0);
  EmptyClippyBank();
  EXPECT_EQ(bankText(), std::vector<std::string>{""});
  EXPECT_LT(bank->Styles->IndexOfName("Mine"), 0) << "the template's style sheet replaces the old one";
  const std::int32_t numbered = bank->Styles->IndexOfName("Numbered");
  ASSERT_GE(numbered, 0);
  // The number refers to the list table of the document the style is in. Copied over from the
  // template as it was, it could point at nothing here or at some other list.
  const std::int32_t list = bank->Styles->GetStyle(numbered)->ParFormat.List;
  EXPECT_NE(bank->Refs.GetAs<TAutoList>(list), nullptr) << "the style's list is one of the Didora Vozo's";
  const TParFormat& par = bank->GetPar(0)->ParFormat();
  EXPECT_EQ(par.StyleIndex, numbered);
  EXPECT_EQ(par.List, list);
  // A default position is the start of the document, where the link began. Deleting only its text
  // could leave an empty field there.
  EXPECT_EQ(bank->FindFieldAt(TTextPos{}), nullptr);
  bank->UndoStep(true);
  EXPECT_EQ(bankText(), std::vector<std::string>{"linked text"}) << "one undo step";
  EXPECT_GE(bank->Styles->IndexOfName("Mine"), 0);
  // The undo has to bring back the field too, not just the text it surrounded.
  EXPECT_NE(bank->FindFieldAt(TTextPos{}), nullptr);
}

// The list is set on the template's paragraph itself, not through its style. The emptied paragraph
// follows the style, so it must not become numbered.
TEST_F(ClipboardTest, EmptyingLeavesNoListWhereTheTemplatesStyleHasNone) {
  // The template's first paragraph is in a list of its own, its style in none.
  ASSERT_TRUE(EnsureTemplatesFolder());
  std::ofstream(GetTemplatesFolder() + DidoraVozoTemplateName)
      << Rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}}"
             "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}\\fi-360\\li720}\\listid5}}"
             "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}"
             "\\pard\\ls1 first\\par}");
  std::filesystem::create_directories(std::filesystem::path(GetClippyBankFileName()).parent_path());
  std::ofstream(GetClippyBankFileName()) << Rtf("\\pard some text\\par");
  RestartManager();
  TDoc* bank = ClippyBankDocument(true);
  EmptyClippyBank();
  const std::int32_t list = bank->GetPar(0)->ParFormat().List;
  // Both values mean no list: 0 states it outright, FormatUnset says that nothing is set.
  EXPECT_TRUE(list == 0 || list == FormatUnset) << list;
}

TEST_F(ClipboardTest, CollectedTextStartsInTheTemplatesFirstStyleNotInTheFormatAtTheCaret) {
  // The Didora Vozo ends in big bold text; collected text does not take it on.
  std::filesystem::create_directories(std::filesystem::path(GetClippyBankFileName()).parent_path());
  std::ofstream(GetClippyBankFileName()) << Rtf("\\pard\\b\\fs40 big bold\\par");
  RestartManager();
  TDoc* bank = ClippyBankDocument(true);
  // The length counts the paragraph mark: "big bold" has 9 characters with it, so 8 is the place
  // just before the mark, where typing would go on in bold.
  const std::int32_t end = bank->GetPar(0)->GetLength() - 1;
  MoveCaretTo(*bank, 0, end, PlaceCaretCollapse, 0);
  SetClippyBankCollects(true);
  copyText("collected");
  collect();
  SetClippyBankCollects(false);
  ASSERT_EQ(bankText(), (std::vector<std::string>{"big bold", "collected"}));
  TCharFormat format;
  // Paragraph 1 is the collected one; its first character would be bold and of size 40 if the
  // format at the caret had been carried on.
  bank->GetRawCharFormatAt(1, 0, format);
  EXPECT_EQ(format.Bold, 0);
  EXPECT_NE(format.Size, 40);
  bank->UndoStep(true);
  EXPECT_EQ(bankText(), std::vector<std::string>{"big bold"}) << "one undo takes the collected item away";
}
