// Paste through the dispatcher: RTF from memory, the clipboard of the
// headless back end, symbols and files; each paste undone and redone gives
// the dumps from before and after it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "EditTestSupport.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "core/text/FontManager.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "codecs/images/Tiff.h"
#include "core/pictures/Raster.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "operations/EditingServices.h"
#include "operations/Formatting.h"
#include "operations/Notes.h"
#include "operations/Paste.h"
#include "operations/SmartSpacing.h"
#include "core/settings/Options.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/Clipboard.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

using namespace edittest;

namespace {

// Builds small documents, pastes into them through the operation dispatcher and checks the texts,
// formats, lists, notes and sections that result. Most tests hand their paste to expectReversible,
// which leaves the document as redo made it, so the checks that follow look at the redone state.
// The content comes straight from memory, from the clipboard or from files written into temporary
// directories. Workers and service hooks are process-wide: the fixture installs them before a test
// and clears them after it. Changes to the file services, the options and the dispatcher word are
// undone by the tests that make them.
class PasteTest : public ::testing::Test {
 protected:
  // TearDown empties the worker table, so registration is repeated for each test. Note workers,
  // picture codecs and smart spacing are left to the tests that need them.
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    // Clearing every slot, not just those SetUp filled, also removes workers that a single test
    // registered, so the next test can't depend on them.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    // Assigning a default-constructed structure drops all hooks at once, among them the ones
    // useDispatcherWord installs.
    DocServices() = TDocServices{};
    EditingServices() = TEditingServices{};
  }
};

// The dump from the first paragraph on (the file format line left out), the
// field list in the order of the marks.
std::string body(TDoc& doc) {
  // The field index is brought up to date first; otherwise two equal documents could differ in the
  // dump only because one index was stale.
  doc.UpdateFieldIndex();
  const std::string d = DumpDocument(doc, ddEditState);
  // If the dump had no "par 0", find would return npos and substr would throw, so a changed dump
  // format ends the test instead of comparing empty strings.
  return d.substr(d.find("par 0"));
}

// Takes three dumps around one run, one undo and one redo. The run has to make exactly one undo
// step: with two, the single undo would not lead back to the first dump.
void expectReversible(TDoc& doc, const std::function<void()>& run) {
  const std::string before = body(doc);
  run();
  const std::string after = body(doc);
  // A run that changes nothing would pass the undo and redo comparisons without proving anything.
  // The assertion leaves only this helper; the calling test goes on with its own checks.
  ASSERT_NE(after, before);
  doc.UndoStep(true);
  EXPECT_EQ(body(doc), before);
  doc.RedoStep();
  EXPECT_EQ(body(doc), after);
}

// The clipboard of the headless back end holds Text, and RTF when given.
void putOnClipboard(const std::u16string& text, const std::string& rtf) {
  // The assertion macro returns without a value on failure, so it fits only a function that
  // returns void.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Formats of an earlier call would otherwise remain. In a loop over cases, a text-only case
  // would still find the RTF of the case before it.
  EmptyClipboard();
  // Sizes are in bytes: two for each UTF-16 unit and two for the terminator, so "Plain" takes (5 +
  // 1) * 2 = 12.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * 2);
  GlobalUnlock(h);
  // The clipboard owns the memory block from here on, which is why it is unlocked before and not
  // freed afterwards.
  SetClipboardData(CF_UNICODETEXT, h);
  // An empty string means that the RTF format is not offered at all, which differs from offering
  // empty RTF.
  if (!rtf.empty()) {
    HGLOBAL r = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
    std::memcpy(GlobalLock(r), rtf.c_str(), rtf.size() + 1);
    GlobalUnlock(r);
    // Registering the same name again yields the same format number, so the reader finds this
    // block by registering the name itself.
    SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), r);
  }
  CloseClipboard();
}

// Goes around the clipboard by carrying the RTF in the paste data. The dispatcher gets the address
// of a local, which is valid because the operation has finished when the call returns. Exceptions
// from the worker pass through to the test.
void pasteRtf(TDoc& doc, const std::string& rtf, std::uint8_t flags = 0) {
  TPasteData data;
  data.Kind = pkRtf;
  data.Flags = flags;
  data.Data.AppendString(rtf);
  doc.PerformOperation(okPaste, {&data});
}

}  // namespace

TEST_F(PasteTest, ARangeCopiedAsRtfPastesBackIntoAnEmptyDocument) {
  TDoc source(false);
  LoadWholeRtf(source,
          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}{\\f1\\froman DejaVu Serif;}}"
          "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}}"
          "\\pard\\s1 Title\\par\\pard\\qc\\f1 Centred {\\i italic} text\\tab tab\\par"
          "\\pard\\li720 Indented {\\b bold}\\par}");
  TMemory rtf;
  TDocSavingOptions so;
  so.ToMemory = 1;
  so.Target = &rtf;
  so.Format = dfRtf;
  // Saves the range the way a copied selection is saved, so the test covers the writer and the
  // reader of copied text together.
  so.CopyingSelection = true;
  const std::int32_t last = source.GetStoryLastPar(StoryMain);
  // GetLength counts the paragraph mark, so the range ends behind the mark of the last paragraph
  // and takes in the whole document.
  so.Range = TFragment{{0, 0, 0, 0}, {last, source.GetPar(last)->GetLength(), 0, 0}};
  ASSERT_EQ(SaveDocument(source, so), 0);

  TDoc target(false);
  // One empty paragraph gives the paste a mark to end its last paragraph with and no text that
  // could mix with the copied text.
  Fill(target, {""});
  expectReversible(target, [&] { pasteRtf(target, std::string(rtf.View())); });
  // The pasted paragraphs are the copied ones; the empty paragraph's mark ends the last.
  for (std::int32_t p = 0; p <= last; ++p) {
    EXPECT_EQ(Text(target, p), Text(source, p)) << p;
    // Both sides are normalized before their raw content is compared, so differences that
    // normalizing removes do not count as failures.
    target.GetPar(p)->NormalizeContent();
    source.GetPar(p)->NormalizeContent();
    EXPECT_EQ(target.GetPar(p)->Content.View(), source.GetPar(p)->Content.View()) << p;
    EXPECT_EQ(target.GetPar(p)->ParFormat().Alignment, source.GetPar(p)->ParFormat().Alignment) << p;
    EXPECT_EQ(target.GetPar(p)->ParFormat().LeftIndent, source.GetPar(p)->ParFormat().LeftIndent) << p;
    // A style index is only a position in the style table of its own document; the names are what
    // can be compared across the two.
    EXPECT_EQ(target.Styles->GetStyle(target.GetPar(p)->ParFormat().StyleIndex)->Name,
              source.Styles->GetStyle(source.GetPar(p)->ParFormat().StyleIndex)->Name)
        << p;
  }
}

TEST_F(PasteTest, PastedTextSitsAtTheCaretAndTheTextAfterItKeepsItsFormat) {
  TDoc doc(false);
  LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard one {\\b two} three\\par}");
  // Offset 4 lies right before the "t" of the bold "two", so the paste splits the paragraph at a
  // change of format.
  PlaceCaretAt(doc, TTextPos{0, 4, 0, 0});
  expectReversible(doc, [&] {
    pasteRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard {\\i new}\\par\\pard line\\par}");
  });
  // Both pasted paragraphs bring their marks. The first joins "one ", the second stands alone, and
  // the text behind the caret becomes the third paragraph.
  ASSERT_EQ(doc.GetParCount(), 3);
  EXPECT_EQ(Text(doc, 0), "one new");
  EXPECT_EQ(Text(doc, 1), "line");
  EXPECT_EQ(Text(doc, 2), "two three");
  TCharFormat two;
  // Offset 0 of the last paragraph is the "t" of "two", which was bold before the split and has to
  // stay so.
  doc.GetRawCharFormatAt(2, 0, two);
  EXPECT_NE(two.Bold, 0);
  // The caret ends up behind the pasted text, which is the start of the paragraph that the second
  // pasted mark split off.
  EXPECT_EQ(doc.Caret.Par, 2);
  EXPECT_EQ(doc.Caret.Offset, 0);
}

TEST_F(PasteTest, PastingReplacesTheSelection) {
  TDoc doc(false);
  Fill(doc, {"keep this and that"});
  // The end offset is exclusive: 5 to 9 covers "this" and leaves the spaces on both sides, so the
  // expected text needs no spacing correction.
  doc.Selection->SetFragment(0, 5, 0, 9);
  doc.Caret = TTextPos{0, 9, 0, 0};
  expectReversible(doc, [&] { pasteRtf(doc, "{\\rtf1\\ansi new}"); });
  EXPECT_EQ(Text(doc, 0), "keep new and that");
}

TEST_F(PasteTest, ClipboardTextAndRtf) {
  struct TCase {
    const char* Name;
    std::int32_t Mode;
    bool WithRtf;
    std::string Expected;
  };
  // The two sources carry different words, "Rich" and "Plain", so the resulting text alone tells
  // which format the paste took.
  const TCase cases[] = {
      {"rich text preferred", pmPaste, true, "xRich"},
      {"plain text asked for", pmPasteAsEnvironment, true, "xPlain"},
      {"only text on the clipboard", pmPaste, false, "xPlain"},
  };
  for (const TCase& c : cases) {
    putOnClipboard(u"Plain", c.WithRtf ? "{\\rtf1\\ansi {\\b Rich}}" : "");
    TDoc doc(false);
    Fill(doc, {"x"});
    PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
    // The kind stays at its default, which takes the content from the clipboard; only the mode
    // varies between the cases.
    TPasteData data;
    data.Mode = c.Mode;
    expectReversible(doc, [&] { doc.PerformOperation(okPaste, {&data}); });
    EXPECT_EQ(Text(doc, 0), c.Expected) << c.Name;
  }
}

TEST_F(PasteTest, RefusedPastesChangeNothing) {
  TDoc doc(false);
  Fill(doc, {"x"});
  TPasteData history;
  history.Kind = pkClipHistory;
  // The unsupported source is reported by an exception, unlike the unreadable ones below, which
  // return normally.
  EXPECT_THROW(doc.PerformOperation(okPaste, {&history}), EOperationUnavailable);
  // Broken RTF and a missing file end the paste quietly.
  pasteRtf(doc, "{\\rtf1");
  pasteRtf(doc, "");
  TPasteData file;
  file.Kind = pkFile;
  file.FileName = "/nonexistent/file.rtf";
  doc.PerformOperation(okPaste, {&file});
  // A refused paste must not leave an empty step in the history, where the user's next undo would
  // appear to do nothing.
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(Text(doc, 0), "x");
}

TEST_F(PasteTest, InsertingADocumentFileWithASectionBreak) {
  const auto dir = testsupport::TempDir("paste-file");
  const auto file = dir / "two-sections.rtf";
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before the paste reads it.
  std::ofstream(file) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\sectd\\sbknone\\pard first\\par\\sect"
                         "\\sectd\\pard second\\par}";
  TDoc doc(false);
  Fill(doc, {"ab"});
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  const std::int32_t sections = doc.Sections->Count;
  // A lambda without captures can reach only names with static storage, so the list is static. It
  // is cleared before use because it outlives the test body.
  static std::vector<std::string> recent;
  recent.clear();
  // The fixture does not reset the file services, so the test keeps a copy and puts it back after
  // the paste.
  const TFileServices saved = FileServices();
  FileServices().AddRecentFile = [](const std::string& name) { recent.push_back(name); };
  expectReversible(doc, [&] { InsertFile(doc, file.string(), 7); });
  FileServices() = saved;
  // The vector holds exactly one entry although the insertion was also undone and redone: redo
  // restores the document and doesn't report the file again.
  EXPECT_EQ(recent, std::vector<std::string>{file.string()});
  // The reader gives the section break a paragraph of its own.
  EXPECT_EQ(Text(doc, 0), "afirst") << body(doc);
  EXPECT_EQ(Text(doc, 2), "second") << body(doc);
  EXPECT_EQ(Text(doc, 3), "b");  // the file's last paragraph ended with its mark
  // The file has two sections separated by one break, so the target gains one section, not two.
  EXPECT_EQ(doc.Sections->Count, sections + 1);
  EXPECT_EQ(doc.GetOperation(doc.HistoryIndex)->UndoName, unPaste);
}

// A picture file goes in scaled to the room at the caret, which in a laid-out
// table cell is the cell's width, and becomes a recent picture (not a recent
// document).
TEST_F(PasteTest, APictureFileFitsTheCellItGoesIntoAndIsARecentPicture) {
  RegisterCodecPictureFormats();
  TRaster wide;
  // At 15 twips to the pixel, 400 pixels are 6000 twips, far wider than the cell the picture goes
  // into.
  wide.Reset(400, 100, 24, DefaultMaxRasterBytes);  // 6000 x 1500 twips
  const auto file = testsupport::TempDir("paste-picture") / "wide.png";
  std::ofstream(file, std::ios::binary) << WritePng(wide);
  TDoc doc(false);
  LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\trowd\\trgaph100\\cellx2000\\cellx4000"
               "\\pard\\intbl\\lang1031 a\\cell b\\cell\\row\\pard after\\par}");
  // The width of the cell is known only after layout, so the document is paginated before the
  // picture is inserted.
  PaginateIfNeeded(doc);
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  static std::vector<std::string> documents, pictures;
  documents.clear();
  pictures.clear();
  const TFileServices saved = FileServices();
  // Both hooks are replaced, so a file reported to the wrong list is caught as well as one that
  // isn't reported.
  FileServices().AddRecentFile = [](const std::string& name) { documents.push_back(name); };
  FileServices().AddRecentPicture = [](const std::string& name) { pictures.push_back(name); };
  expectReversible(doc, [&] { InsertFile(doc, file.string(), 7); });
  FileServices() = saved;
  EXPECT_TRUE(documents.empty());
  EXPECT_EQ(pictures, std::vector<std::string>{file.string()});
  ASSERT_EQ(doc.Objects->Count, 1);
  const TDocObject* picture = doc.Objects->Get<TDocObject>(0);
  EXPECT_EQ(picture->Params->Width, 6000);
  // The cell is at most 2000 twips wide: a third of the picture or less.
  EXPECT_GT(picture->Params->ScaleX, 20);
  // The scale is in percent. 2000 * 100 / 6000 is 33 in integers, and one more allows for rounding
  // up. The lower bound of 20 rules out a picture shrunk much more than the cell's margins
  // require.
  EXPECT_LE(picture->Params->ScaleX, 2000 * 100 / 6000 + 1);
  // Equal scales in both directions keep the proportions of 4 to 1. The fit is expressed by the
  // scales alone, since the stored width stays at 6000.
  EXPECT_EQ(picture->Params->ScaleY, picture->Params->ScaleX);
  // It takes the language at the caret.
  ASSERT_EQ(static_cast<std::uint8_t>(doc.GetPar(0)->CharText().View()[1]), ctPicture);
  TCharFormat format;
  // The language was set by \lang1031 on the text of the cell, and the picture stands at offset 1,
  // right behind the "a".
  doc.GetRawCharFormatAt(0, 1, format);
  EXPECT_EQ(format.Language, 1031);
}

// A picture file whose decoder knows it but refuses what it holds is
// reported with the decoder's reason, and nothing goes in.
TEST_F(PasteTest, APictureFileItsDecoderRefusesTellsTheReason) {
  RegisterCodecPictureFormats();
  TRaster small;
  small.Reset(4, 3, 24, DefaultMaxRasterBytes);
  // A TIFF file whose compression is changed to JPEG (7).
  std::string tiff = WriteTiff(small, 96);
  // A little-endian TIFF file holds the offset of its directory in bytes 4 to 7. The lower two
  // bytes are enough for a picture of 4 by 3 pixels.
  const std::uint32_t ifd = static_cast<std::uint8_t>(tiff[4]) | static_cast<std::uint8_t>(tiff[5]) << 8;
  // Behind a two-byte count come entries of 12 bytes: tag, type, count and, from byte 8, the
  // value. Tag 259, the compression, is stored as the bytes 3 and 1. Patching only the value
  // leaves a file whose format is recognized but whose data is refused.
  for (std::uint32_t at = ifd + 2; at + 12 <= tiff.size(); at += 12)
    if (tiff[at] == static_cast<char>(259 & 0xFF) && tiff[at + 1] == static_cast<char>(259 >> 8)) tiff[at + 8] = 7;
  const auto file = testsupport::TempDir("paste-picture") / "scan.tif";
  std::ofstream(file, std::ios::binary) << tiff;
  TDoc doc(false);
  Fill(doc, {"x"});
  testsupport::TRecordingHost host;
  // The recording host is a local object, so the previous host has to be back before this function
  // ends.
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  TPasteData data;
  data.Kind = pkFile;
  data.Mode = pmPaste;
  data.FileName = file.string();
  doc.PerformOperation(okPaste, {&data});
  SetMessageBoxHost(previous);
  // The comparison with a one-element list checks the wording and also that the message appears
  // only once.
  EXPECT_EQ(host.Shown, std::vector<std::string>{"The TIFF picture is compressed in a way this program cannot read."});
  EXPECT_EQ(doc.Objects->Count, 0);
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(Text(doc, 0), "x");
}

TEST_F(PasteTest, ASymbolTakesItsFontAndTypingContinuesInTheOldOne) {
  TDoc doc(false);
  Fill(doc, {"ab"});
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  std::int32_t code = 0x03A9;  // Greek capital omega
  std::string font = "DejaVu Serif";
  std::uint8_t entry = 0;
  // Arguments go to the dispatcher as addresses, in the order character code, font name and entry.
  expectReversible(doc, [&] { doc.PerformOperation(okInsertSymbol, {&code, &font, &entry}); });
  // The length counts "a", the symbol, "b" and the paragraph mark, so this symbol goes in as one
  // plain character.
  EXPECT_EQ(doc.GetPar(0)->GetLength(), 4);
  TCharFormat symbol, after;
  doc.GetRawCharFormatAt(0, 1, symbol);
  doc.GetRawCharFormatAt(0, 2, after);
  std::string face;
  GetRegFontFaceName(GetFontManager()->GetFont(symbol.Font), face);
  EXPECT_EQ(face, "DejaVu Serif");
  // The "b" behind the symbol at offset 2 has to keep the old font; the symbol's font must not
  // spread to its neighbour.
  EXPECT_NE(after.Font, symbol.Font);
}

TEST_F(PasteTest, APictureAloneAtTheEndOfTheCopiedRangeIsPasted) {
  // A copied range that ends after a picture has no paragraph mark behind it.
  const std::string png =
      "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000000f49444154789c636038c10042100a0015ee"
      "0321a8b217dc0000000049454e44ae426082";
  TDoc doc(false);
  Fill(doc, {"ab"});
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  pasteRtf(doc, "{\\rtf1\\ansi {\\pict\\pngblip\\picw2\\pich2 " + png + "}}");
  // The length of 4 is "a", the picture, "b" and the mark. A paragraph mark added by the paste
  // would have split the text, leaving fewer characters here.
  ASSERT_EQ(doc.GetPar(0)->GetLength(), 4);
  EXPECT_EQ(static_cast<std::uint8_t>(doc.GetPar(0)->CharText().View()[1]), ctPicture);
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "ab");
}

namespace {

// The texts of a story's paragraphs, note marks shown as '#'.
std::string pastedStoryTexts(TDoc& doc, std::int32_t story) {
  std::string out;
  // A story without paragraphs has no first or last paragraph to loop over, so its count is
  // checked first and the result is empty.
  if (doc.StoryParCounts[story] == 0) return out;
  for (std::int32_t p = doc.GetStoryFirstPar(story); p <= doc.GetStoryLastPar(story); ++p) {
    if (!out.empty()) out += '|';
    // The character 0x11 stands for a note mark in the text. An endnote of two paragraphs
    // therefore reads as "# two|more".
    for (char c : Text(doc, p)) out += c == '\x11' ? '#' : c;
  }
  return out;
}

}  // namespace

TEST_F(PasteTest, PastedNoteReferencesBringTheirNotesInReferenceOrder) {
  RegisterNoteWorkers();
  TDoc doc(false);
  LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard start end{\\chftn{\\footnote\\pard{\\chftn} "
               "last}}\\par}");
  ASSERT_EQ(pastedStoryTexts(doc, StoryFootnotes), "# last");
  // Offset 6 lies behind "start ", so the pasted references come before the existing one at the
  // end of the paragraph.
  PlaceCaretAt(doc, TTextPos{0, 6, 0, 0});
  expectReversible(doc, [&] {
    pasteRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard a{\\chftn{\\footnote\\pard{\\chftn} one}}"
                  " b{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} two\\par\\pard more}} c{\\chftn{\\footnote\\pard"
                  "{\\chftn} three}} }");
  });
  // Notes follow the order of their references. "one" and "three" are pasted ahead of the
  // reference to "last", so their texts go in before it and are not appended.
  EXPECT_EQ(pastedStoryTexts(doc, StoryFootnotes), "# one|# three|# last");
  // The \ftnalt word makes the second note an endnote. It goes to the other story with both of its
  // paragraphs and leaves no gap among the footnotes.
  EXPECT_EQ(pastedStoryTexts(doc, StoryEndnotes), "# two|more");
  // Every reference of the target knows a note text of the target.
  doc.UpdateFieldIndex();
  std::int32_t references = 0;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindNoteReference) continue;
    ++references;
    ASSERT_NE(f->NoteText, nullptr);
    // The linked note text has to be in this document's own field list; a link left pointing at an
    // object of the pasted source would not be found there.
    EXPECT_TRUE(doc.Fields->ContainsItem(f->NoteText));
    EXPECT_EQ(doc.GetStoryOfPar(f->Range.StartPos.Par), StoryMain);
  }
  // Three pasted references and the one that was there. The count also ensures that the loop
  // really checked something.
  EXPECT_EQ(references, 4);
}

TEST_F(PasteTest, AWholeDocumentTakesOverPageSettingsAndHeadersOnlyInAnEmptyDocument) {
  // The outer group is left open here. Each case closes it, with or without a last \par, and so
  // decides whether the content ends with a paragraph mark.
  const std::string settings =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\paperw11000\\paperh15000\\margl1000\\margr1200"
      "\\sectd\\sectfullsaved\\pgwsxn11000\\pghsxn15000\\marglsxn1000\\margrsxn1200"
      "{\\header\\pard Head\\par}\\pard body";
  struct TCase {
    const char* Name;
    std::vector<std::string> Target;
    std::string Rtf;
    bool TakesOver;
  };
  // A lone paragraph without its mark is a piece of text, not a document.
  for (const TCase& c : {TCase{"empty target", {""}, settings + "\\par}", true},
                         TCase{"target with text", {"text"}, settings + "\\par}", false},
                         TCase{"one unended paragraph", {""}, settings + "}", false}}) {
    TDoc doc(false);
    Fill(doc, c.Target);
    doc.UpdateSectionBounds();
    // A copy, not a reference, because the paste may change the parameters of this very section.
    const TPageParams before = doc.Sections->Get<TSection>(0)->PageParams;
    expectReversible(doc, [&] { pasteRtf(doc, c.Rtf); });
    doc.UpdateSectionBounds();
    doc.UpdateFieldIndex();
    // The section is fetched again after the undo and redo, so that the checks see the object the
    // document holds now.
    const TSection& section = *doc.Sections->Get<TSection>(0);
    TField* header = section.HeadersFooters[hfOddHeader];
    if (c.TakesOver) {
      EXPECT_EQ(section.PageParams.PageWidth, 11000) << c.Name;
      EXPECT_EQ(section.PageParams.LeftMargin, 1000) << c.Name;
      // An assertion rather than an expectation, because the next checks read through the pointer.
      ASSERT_NE(header, nullptr) << c.Name;
      EXPECT_TRUE(doc.Fields->ContainsItem(header)) << c.Name;
      EXPECT_EQ(Text(doc, header->Range.StartPos.Par), "Head") << c.Name;
    } else {
      EXPECT_EQ(section.PageParams.PageWidth, before.PageWidth) << c.Name;
      EXPECT_EQ(header, nullptr) << c.Name;
      // Nothing is left over in the header and footer story.
      EXPECT_EQ(doc.StoryParCounts[StoryHeadersFooters], 0) << c.Name;
    }
  }
}

TEST_F(PasteTest, AColumnBlockOnTheClipboardIsPastedLineByLine) {
  // The clipboard is filled by hand because putOnClipboard also places plain text and has no
  // parameter for the column flag.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::string rtf = "{\\rtf1\\ansi X\\par Y}";
  HGLOBAL r = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
  std::memcpy(GlobalLock(r), rtf.c_str(), rtf.size() + 1);
  GlobalUnlock(r);
  SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), r);
  // The block format carries a single nonzero byte and no text; the lines themselves come from the
  // RTF beside it.
  HGLOBAL flag = GlobalAlloc(GMEM_MOVEABLE, 1);
  *static_cast<char*>(GlobalLock(flag)) = 1;
  GlobalUnlock(flag);
  SetClipboardData(RegisterClipboardFormatA("Column Block"), flag);
  CloseClipboard();
  TDoc doc(false);
  Fill(doc, {"abcd", "efgh"});
  PlaceCaretAt(doc, TTextPos{0, 2, 0, 0});
  TPasteData data;
  expectReversible(doc, [&] { doc.PerformOperation(okPaste, {&data}); });
  // "X" goes in at offset 2 of the caret's line and "Y" at the same offset one paragraph down. The
  // \par between them moves to the next line instead of splitting the first.
  EXPECT_EQ(Text(doc, 0), "abXcd");
  EXPECT_EQ(Text(doc, 1), "efYgh");
}

TEST_F(PasteTest, APastedListIsTakenOutAgainByUndo) {
  TDoc doc(false);
  Fill(doc, {"x"});
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  const std::int32_t lists = doc.Lists->Count;
  expectReversible(doc, [&] {
    pasteRtf(doc,
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel"
             "\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid7}}"
             "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
             "\\pard\\ls1 item one\\par\\pard\\ls1 item two\\par}");
  });
  // Two numbered paragraphs refer to the same override, so they bring one list and not one each.
  EXPECT_EQ(doc.Lists->Count, lists + 1);
  doc.UndoStep(true);
  // List definitions live outside the paragraphs. An undo that removed only the text would leave
  // the definition behind.
  EXPECT_EQ(doc.Lists->Count, lists);
}

// A numbered paragraph of a style that the target also has, and whose target
// style numbers, continues the target style's list instead of bringing its
// own; a numbered paragraph of a plain style still brings its list.
TEST_F(PasteTest, APastedParagraphOfANumberingStyleTakesTheTargetStylesList) {
  // Defines two lists: \ls1 numbers with digits and a full stop, \ls2 with letters and a bracket.
  // Both documents use this table, but their "Step" styles point at different entries.
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid7}{\\list\\listtemplateid2{\\listlevel\\levelnfc4\\levelstartat1"
      "{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}}\\listid8}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid8\\listoverridecount0\\ls2}}";
  TDoc doc(false);
  LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists +
                   "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1 Step;}}\\pard\\s1\\ls1 first\\par\\pard\\s0 after\\par}");
  const std::int32_t step = doc.Styles->IndexOfName("Step");
  ASSERT_GE(step, 0);
  const std::int32_t stepList = doc.Styles->GetStyle(step)->ParFormat.List;
  // List number 0 means no list, so the comparisons below would say nothing if the style had
  // loaded without one.
  ASSERT_NE(stepList, 0);
  ASSERT_EQ(doc.GetPar(0)->ParFormat().List, stepList);
  // The start of "after" puts the pasted paragraphs right behind "first", the numbered paragraph
  // of the target's style.
  PlaceCaretAt(doc, TTextPos{1, 0, 0, 0});
  const std::int32_t count = doc.Lists->Count;
  expectReversible(doc, [&] {
    pasteRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists +
                      "{\\stylesheet{\\s0 Normal;}{\\s1\\ls2 Step;}}\\pard\\s1\\ls2 second\\par"
                      "\\pard\\s0\\ls1 loose\\par}");
  });
  ASSERT_EQ(Text(doc, 1), "second");
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, step);
  // The pasted style points at \ls2, yet its paragraph takes the list that \ls1 became in the
  // target: the style is matched by name and the target's definition wins.
  EXPECT_EQ(doc.GetPar(1)->ParFormat().List, stepList) << "continues the target style's list";
  ASSERT_EQ(Text(doc, 2), "loose");
  EXPECT_NE(doc.GetPar(2)->ParFormat().List, 0);
  // "loose" uses \ls1, which has the same definition as the target style's list, but it must not
  // be merged with that list.
  EXPECT_NE(doc.GetPar(2)->ParFormat().List, stepList);
  EXPECT_EQ(doc.Lists->Count, count + 1) << "only the plain paragraph's list came along";
}

// A style the target lacks comes with its list, and its paragraphs keep that
// list: only lists that paragraphs brought on their own join the target's.
TEST_F(PasteTest, AnAddedNumberingStyleKeepsItsOwnList) {
  // Both documents use the same definition, so only the rule about style lists can keep the two
  // lists apart, not a difference in the numbering.
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  TDoc doc(false);
  LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists +
                   "\\pard\\ls1 first\\par\\pard after\\par}");
  const std::int32_t firstList = doc.GetPar(0)->ParFormat().List;
  ASSERT_NE(firstList, 0);
  // The missing style is the condition of the test; had the target known "Step", the paragraph
  // would take the target style's list.
  ASSERT_LT(doc.Styles->IndexOfName("Step"), 0);
  PlaceCaretAt(doc, TTextPos{1, 0, 0, 0});
  expectReversible(doc, [&] {
    pasteRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists +
                      "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1 Step;}}\\pard\\s1\\ls1 second\\par}");
  });
  const std::int32_t step = doc.Styles->IndexOfName("Step");
  ASSERT_GE(step, 0);
  const std::int32_t stepList = doc.Styles->GetStyle(step)->ParFormat.List;
  ASSERT_NE(stepList, 0);
  // Although "second" directly follows a paragraph with an equal numbering definition, the list of
  // the new style stays separate.
  EXPECT_NE(stepList, firstList);
  ASSERT_EQ(Text(doc, 1), "second");
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, step);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().List, stepList);
}

// A plain paragraph that uses the list of its document's numbering style
// "Memo" keeps that list: the list came with the style, not with the
// paragraph, so it joins no list of the target.
TEST_F(PasteTest, APlainParagraphOfAStylesListKeepsItsOwnNumbering) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  TDoc doc(false);
  LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists +
                   "\\pard\\ls1 first\\par\\pard after\\par}");
  const std::int32_t firstList = doc.GetPar(0)->ParFormat().List;
  ASSERT_NE(firstList, 0);
  PlaceCaretAt(doc, TTextPos{1, 0, 0, 0});
  expectReversible(doc, [&] {
    pasteRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists +
                      "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1 Memo;}}\\pard\\s1\\ls1 memo\\par"
                      "\\pard\\s0\\ls1 plain\\par}");
  });
  const std::int32_t memo = doc.Styles->IndexOfName("Memo");
  ASSERT_GE(memo, 0);
  const std::int32_t memoList = doc.Styles->GetStyle(memo)->ParFormat.List;
  ASSERT_EQ(Text(doc, 1), "memo");
  EXPECT_EQ(doc.GetPar(1)->ParFormat().List, memoList);
  ASSERT_EQ(Text(doc, 2), "plain");
  // "plain" has no numbering style of its own. It still shares the list of "memo" above it, as it
  // did in the source.
  EXPECT_EQ(doc.GetPar(2)->ParFormat().List, memoList);
  EXPECT_NE(memoList, firstList) << "joined the list above";
}

// A paste over three ranges makes three copies: the list each brings joins
// the target's list above it that it continues, not only the last copy's.
TEST_F(PasteTest, EveryCopyOfAPasteOverSeveralRangesJoinsTheListItContinues) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  TDoc doc(false);
  LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists +
                   "\\pard\\ls1 first\\par\\pard\\ls1 second\\par\\pard\\ls1 third\\par\\pard end\\par}");
  const std::int32_t list = doc.GetPar(0)->ParFormat().List;
  ASSERT_NE(list, 0);
  // All three paragraphs share one list at the start, so a single number can be compared with
  // every copy later.
  ASSERT_EQ(doc.GetPar(2)->ParFormat().List, list);
  // The three words, each replaced by a copy that ends in a numbered paragraph.
  doc.Selection->SetFragment(0, 0, 0, 5);
  for (std::int32_t p : {1, 2}) {
    TFragment f;
    // One less than the length leaves the paragraph mark out of the range. For "second" that is 7
    // - 1 = 6, so only the word is replaced.
    MakeFragment(p, 0, p, doc.GetPar(p)->GetLength() - 1, f);
    doc.Selection->Insert(doc.Selection->GetCount(), f);
  }
  // The caret stands at the end of the last range, behind the five letters of "third".
  doc.Caret = TTextPos{2, 5, 0, 0};
  expectReversible(doc, [&] {
    pasteRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + lists + "\\pard\\ls1 item\\par}");
  });
  std::int32_t items = 0;
  // Each pasted copy brings its own paragraph mark and shifts what follows, so the copies are
  // found by their text rather than by fixed positions.
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    if (Text(doc, p) != "item") continue;
    ++items;
    EXPECT_EQ(doc.GetPar(p)->ParFormat().List, list) << "paragraph " << p;
  }
  // Without this count the loop would pass even if no copy or only one had gone in.
  EXPECT_EQ(items, 3);
}

TEST_F(PasteTest, APrivateUseSymbolGoesInsideASymbolField) {
  TDoc doc(false);
  Fill(doc, {"ab"});
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  // Lies in Unicode's private use area, where the meaning of a character depends on the font, so
  // the font has to be kept with it in a field.
  std::int32_t code = 0xF04A;
  std::string font = "DejaVu Sans";
  std::uint8_t entry = 0;
  expectReversible(doc, [&] { doc.PerformOperation(okInsertSymbol, {&code, &font, &entry}); });
  doc.UpdateFieldIndex();
  ASSERT_EQ(doc.Fields->Count, 1);
  const TField& field = *doc.Fields->Get<TField>(0);
  EXPECT_EQ(field.FieldType, ftSymbol);
  // The instruction holds the code in decimal: 0xF04A is 61440 + 74 = 61514. The font name is
  // quoted because it contains a space.
  EXPECT_EQ(field.Instruction, u"SYMBOL 61514 \\f \"DejaVu Sans\" \\u");
  EXPECT_EQ(field.Range.StartPos.Offset, 1);
  // The field spans offsets 1 to 2, so the symbol is its only content, and the length of 4 shows
  // that the field's marks take no character positions.
  EXPECT_EQ(field.Range.EndPos.Offset, 2);
  EXPECT_EQ(doc.GetPar(0)->GetLength(), 4);
}

TEST_F(PasteTest, AClipboardPictureComesFromTheHtmlAddressOnlyWhenThatMayBeRead) {
  RegisterCodecPictureFormats();
  const auto dir = testsupport::TempDir("paste-html-picture");
  const auto png = dir / "two.png";
  {
    const std::string hex =
        "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000000f49444154789c636038c10042100a0015"
        "ee0321a8b217dc0000000049454e44ae426082";
    std::ofstream out(png, std::ios::binary);
    // Two hexadecimal digits make one byte. The enclosing block closes the stream at its end, so
    // the file is complete before a case reads it.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.put(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  // A packed DIB of 3 x 3 pixels, 24 bits.
  std::string dib(40 + 3 * 12, '\0');
  // The first three fields of the bitmap header: its size of 40 bytes, the width and the height. A
  // row has 3 * 3 = 9 bytes, padded to 12, and the rest stays zero.
  const std::int32_t header[] = {40, 3, 3};
  std::memcpy(dib.data(), header, sizeof header);
  // One colour plane at offset 12 and, below, 24 bits per pixel at offset 14. This depth has no
  // palette, so the pixels start right behind the header.
  dib[12] = 1;
  dib[14] = 24;
  struct TCase {
    const char* Name;
    std::string Html;  // empty: none on the clipboard
    bool Download;     // downloading linked pictures is on
    std::int32_t Width;  // twips of the pasted picture
  };
  // The width tells the source: the bitmap on the clipboard has 3 pixels, 45 twips, and the
  // picture file has 2 pixels, 30 twips. A source that may not or cannot be read has to fall back
  // to the bitmap, so no case ends without a picture.
  const TCase cases[] = {
      {"the bitmap alone", "", false, 45},
      {"a local file named by the HTML", "<img src=\"file://" + png.string() + "\">", false, 30},
      {"a web address without downloading", "<img src=\"https://example.org/two.png\">", false, 45},
      {"a web address downloaded", "<img src=\"https://example.org/two.png\">", true, 30},
      {"plain http is never downloaded", "<img src=\"http://example.org/two.png\">", true, 45},
      {"a drive letter", "<img src=\"C:\\two.png\">", false, 45},
      {"a missing file", "<img src=\"file://" + (dir / "none.png").string() + "\">", false, 45},
  };
  static std::string downloadFrom;
  static std::vector<std::string> downloaded;
  downloadFrom = png.string();
  const TFileServices saved = FileServices();
  for (const TCase& c : cases) {
    downloaded.clear();
    FileServices().DownloadLinkedPictures = c.Download;
    // Stands in for the network by copying the local file and notes the name of the copy for the
    // check at the end of the case.
    FileServices().DownloadFile = [](const std::string& Url, const std::string& ToFile, std::int32_t) {
      downloaded.push_back(ToFile);
      // With an error code, copy_file returns false on failure instead of throwing, which is how
      // the hook reports an unsuccessful download.
      std::error_code ec;
      return Url == "https://example.org/two.png" &&
             std::filesystem::copy_file(downloadFrom, ToFile, std::filesystem::copy_options::overwrite_existing, ec);
    };
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(GlobalLock(h), dib.data(), dib.size());
    GlobalUnlock(h);
    SetClipboardData(CF_DIB, h);
    if (!c.Html.empty()) {
      const std::string html = "Version:0.9\r\nStartHTML:0\r\n" + c.Html;
      HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE, html.size() + 1);
      std::memcpy(GlobalLock(t), html.c_str(), html.size() + 1);
      GlobalUnlock(t);
      SetClipboardData(RegisterClipboardFormatA("HTML Format"), t);
    }
    CloseClipboard();
    TDoc doc(false);
    Fill(doc, {"ab"});
    PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
    TPasteData data;
    expectReversible(doc, [&] { doc.PerformOperation(okPaste, {&data}); });
    ASSERT_EQ(doc.GetPar(0)->GetLength(), 4) << c.Name;
    EXPECT_EQ(static_cast<std::uint8_t>(doc.GetPar(0)->CharText().View()[1]), ctPicture) << c.Name;
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < doc.Objects->Count; ++i)
      if (!doc.Objects->Get<TDocObject>(i)->Deleted) width = doc.Objects->Get<TDocObject>(i)->Params->Width;
    EXPECT_EQ(width, c.Width) << c.Name;
    // A downloaded copy does not stay behind.
    for (const std::string& file : downloaded) EXPECT_FALSE(std::filesystem::exists(file)) << c.Name;
  }
  FileServices() = saved;
}

TEST_F(PasteTest, AFileInsertedOverTwoRangesReplacesEach) {
  const auto dir = testsupport::TempDir("paste-two-ranges");
  const auto file = dir / "one.txt";
  std::ofstream(file) << "ONE";
  TDoc doc(false);
  Fill(doc, {"a b c"});
  doc.Selection->SetFragment(0, 0, 0, 1);
  TFragment second;
  MakeFragment(0, 4, 0, 5, second);
  // Position 1 adds the range behind the first one, giving the ranges 0 to 1 for "a" and 4 to 5
  // for "c". The first replacement makes the text longer, so the second must still hit "c" and not
  // its old offset.
  doc.Selection->Insert(1, second);
  doc.Caret = TTextPos{0, 5, 0, 0};
  expectReversible(doc, [&] { InsertFile(doc, file.string(), 7); });
  EXPECT_EQ(Text(doc, 0), "ONE b ONE");
}

TEST_F(PasteTest, OnlyTheStylesThePastedTextUsesAreAdded) {
  TDoc doc(false);
  Fill(doc, {"x"});
  PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
  const std::int32_t before = doc.Styles->Count();
  const TStyle& targetNormal = *doc.Styles->GetStyle(doc.Styles->IndexOfName("Normal"));
  // The formats are copied before the paste, since the reference above leads into the style table
  // that the paste changes.
  const TCharFormat normalChar = targetNormal.CharFormat;
  const TParFormat normalPar = targetNormal.ParFormat;
  expectReversible(doc, [&] {
    pasteRtf(doc,
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0\\b\\fs40\\qc Normal;}"
             "{\\s2\\i Base Y;}{\\s1\\sbasedon2\\b Heading X;}{\\s3\\ul Unused Z;}}"
             "\\pard\\s1 title\\par\\pard\\s0 body\\par}");
  });
  // "Heading X" is used directly and "Base Y" only as its base; "Normal" exists already and
  // "Unused Z" is left out, hence two.
  EXPECT_EQ(doc.Styles->Count(), before + 2);
  const std::int32_t heading = doc.Styles->IndexOfName("Heading X"), base = doc.Styles->IndexOfName("Base Y");
  ASSERT_GE(heading, 0);
  ASSERT_GE(base, 0);
  // Style numbers differ between the documents, so the link to the base must be translated to the
  // index that "Base Y" got here.
  EXPECT_EQ(doc.Styles->GetStyle(heading)->BasedOn, base);
  EXPECT_LT(doc.Styles->IndexOfName("Unused Z"), 0);
  // "x" joins the pasted heading; "body" keeps the target's own Normal.
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, heading);
  EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, doc.Styles->IndexOfName("Normal"));
  // The target's Normal keeps its own formatting, not the pasted one's.
  const TStyle& after = *doc.Styles->GetStyle(doc.Styles->IndexOfName("Normal"));
  // The structures are compared byte by byte, which covers every attribute without naming each
  // one.
  EXPECT_EQ(std::memcmp(&after.CharFormat, &normalChar, sizeof normalChar), 0);
  EXPECT_EQ(std::memcmp(&after.ParFormat, &normalPar, sizeof normalPar), 0);
}

namespace {

// The dispatcher's state word while a test inserts clips.
std::uint16_t dispatcherWord = 0;

// Installs a getter and a setter that work on one file-level variable. TearDown drops the hooks
// but not the variable, so the tests set it back to 0 at their end.
void useDispatcherWord(std::uint16_t bits) {
  dispatcherWord = bits;
  EditingServices().DispatcherFlags = [] { return dispatcherWord; };
  EditingServices().SetDispatcherFlags = [](std::uint16_t b, bool on) {
    // Sets or clears only the given bits and keeps the others: 1 with bit 2 on becomes 3, and with
    // bit 2 off becomes 1 again. The cast is needed because the operators widen to int.
    dispatcherWord = static_cast<std::uint16_t>(on ? dispatcherWord | b : dispatcherWord & ~b);
  };
}

}  // namespace

TEST_F(PasteTest, AClipTakesTheFormattingAtTheCaretUnlessCtrlWasHeld) {
  // The clip: DejaVu Sans 10 pt, English, bold, one word in red; the caret:
  // DejaVu Sans 14 pt, German, italic, DejaVu Serif elsewhere.
  const std::string clip =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\pard\\f0\\fs20\\lang1033\\b bold {\\cf1 red}\\par}";
  const std::string target =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}\\pard\\f0\\fs28\\lang1031\\i here"
      "\\par}";
  struct TCase {
    const char* Name;
    std::uint16_t Bits;
    bool Blends;
  };
  // The last case shows that an ordinary paste keeps its own format, so the blending depends on
  // the clip bit alone.
  for (const TCase& c : {TCase{"a clip", dsInsertingClip, true},
                         TCase{"a clip with Ctrl", dsInsertingClip | dsClipWithCtrl, false},
                         TCase{"no clip", 0, false}}) {
    TDoc doc(false);
    LoadWholeRtf(doc, target);
    PlaceCaretAt(doc, TTextPos{0, 4, 0, 0});
    useDispatcherWord(c.Bits);
    expectReversible(doc, [&] { pasteRtf(doc, clip); });
    // The clip's only paragraph joins the one at the caret. That puts "bold" at offsets 4 to 7 and
    // "red" at 9 to 11, which is where the samples below are taken.
    ASSERT_EQ(Text(doc, 0), "herebold red") << c.Name;
    TCharFormat bold, red, caret;
    doc.GetRawCharFormatAt(0, 4, bold);
    doc.GetRawCharFormatAt(0, 10, red);
    doc.GetRawCharFormatAt(0, 1, caret);
    // Sizes are in half points: 28 is the 14 pt of the caret and 20 the 10 pt of the clip.
    EXPECT_EQ(bold.Size, c.Blends ? 28 : 20) << c.Name;
    EXPECT_EQ(red.Size, c.Blends ? 28 : 20) << c.Name;
    EXPECT_EQ(bold.Language, c.Blends ? 1031 : 1033) << c.Name;
    // What the clip set stays; what it left at the default comes from the caret.
    EXPECT_NE(bold.Bold, 0) << c.Name;
    EXPECT_EQ(bold.Italic != 0, c.Blends) << c.Name;
    // The colour was set on one word inside the clip, so it has to survive in all the cases, also
    // when size and language are replaced.
    EXPECT_NE(red.Color, bold.Color) << c.Name;
    // Clip and caret use the same font, so this only shows that the font isn't lost.
    EXPECT_EQ(bold.Font, caret.Font) << c.Name;
  }
  dispatcherWord = 0;
}

// Put into a table cell as cell contents, a clip blends with the cell's
// formatting as it does outside tables; Ctrl keeps its own.
TEST_F(PasteTest, AClipPastedAsCellContentsTakesTheCellsFormatting) {
  const std::string clip =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\f0\\fs20\\lang1033 clip\\par}";
  // A braced list in a range loop needs elements of one type. The or of two 16-bit values is an
  // int, hence the cast.
  for (const std::uint16_t bits : {dsInsertingClip, static_cast<std::uint16_t>(dsInsertingClip | dsClipWithCtrl)}) {
    const bool blends = (bits & dsClipWithCtrl) == 0;
    TDoc doc(false);
    LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\trowd\\cellx3000"
                 "\\pard\\intbl\\f0\\fs28\\lang1031 cell\\cell\\row\\pard after\\par}");
    PlaceCaretAt(doc, TTextPos{0, 4, 0, 0});
    useDispatcherWord(bits);
    expectReversible(doc, [&] { pasteRtf(doc, clip); });
    // Only the first eight characters are compared, which leaves open what follows the clip in the
    // cell.
    ASSERT_EQ(Text(doc, 0).substr(0, 8), "cellclip") << blends;
    TCharFormat pasted;
    // Offset 5 is the "l" of "clip", safely inside the pasted text and not at its border with the
    // cell's text.
    doc.GetRawCharFormatAt(0, 5, pasted);
    EXPECT_EQ(pasted.Size, blends ? 28 : 20) << blends;
    EXPECT_EQ(pasted.Language, blends ? 1031 : 1033) << blends;
  }
  dispatcherWord = 0;
}

TEST_F(PasteTest, AClipTakesTheFontAtTheCaretUnlessItIsASymbolsClip) {
  const std::string clip =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Serif;}}\\pard\\f0 sym\\par}";
  for (const bool symbols : {false, true}) {
    TDoc doc(false);
    LoadWholeRtf(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\f0 here\\par}");
    PlaceCaretAt(doc, TTextPos{0, 4, 0, 0});
    // Both rounds insert a clip; the symbol bit is the only difference between them, so it alone
    // has to account for the font.
    useDispatcherWord(static_cast<std::uint16_t>(dsInsertingClip | (symbols ? dsSymbolsClip : 0)));
    pasteRtf(doc, clip);
    TCharFormat pasted, caret;
    doc.GetRawCharFormatAt(0, 5, pasted);
    doc.GetRawCharFormatAt(0, 1, caret);
    std::string face;
    GetRegFontFaceName(GetFontManager()->GetFont(pasted.Font), face);
    // The name is compared because a font number says nothing by itself; the characters of a
    // symbol clip would change their look in another font.
    EXPECT_EQ(face, symbols ? "DejaVu Serif" : "DejaVu Sans") << symbols;
  }
  dispatcherWord = 0;
}

TEST_F(PasteTest, AClipUpdatesItsComputedFieldsAndIsNoRecentDocument) {
  const auto dir = testsupport::TempDir("paste-clip");
  const auto file = dir / "clip.rtf";
  std::ofstream(file) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard Title: "
                         "{\\field{\\*\\fldinst TITLE}{\\fldrslt old}}\\par}";
  static std::vector<std::string> recent;
  const TFileServices saved = FileServices();
  FileServices().AddRecentFile = [](const std::string& name) { recent.push_back(name); };
  for (const bool clip : {false, true}) {
    recent.clear();
    TDoc doc(false);
    Fill(doc, {"x"});
    // The title differs from the stored field result "old", so the text shows whether the field
    // was computed again.
    doc.Props.Title = u"Report";
    PlaceCaretAt(doc, TTextPos{0, 1, 0, 0});
    useDispatcherWord(clip ? dsInsertingClip : 0);
    expectReversible(doc, [&] { InsertFile(doc, file.string(), 7); });
    EXPECT_EQ(Text(doc, 0), clip ? "xTitle: Report" : "xTitle: old") << clip;
    // The same file is inserted both times; it has to be reported in the plain case and must not
    // be in the clip case.
    EXPECT_EQ(recent.empty(), clip);
    // One undo step takes the clip out again.
    doc.UndoStep(true);
    EXPECT_EQ(Text(doc, 0), "x") << clip;
  }
  FileServices() = saved;
  dispatcherWord = 0;
}

TEST_F(PasteTest, AClipInAnEmptyDocumentLeavesItsPageSettings) {
  TDoc doc(false);
  Fill(doc, {""});
  doc.UpdateSectionBounds();
  // The original width is read from the document instead of being written here, so the test
  // doesn't depend on the default paper size.
  const std::int32_t width = doc.Sections->Get<TSection>(0)->PageParams.PageWidth;
  useDispatcherWord(dsInsertingClip);
  // The content ends with a paragraph mark and goes into an empty document, which would otherwise
  // take over the page width of 11000.
  pasteRtf(doc,
           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\paperw11000\\sectd\\sectfullsaved\\pgwsxn11000"
           "\\pard body\\par}");
  dispatcherWord = 0;
  doc.UpdateSectionBounds();
  EXPECT_EQ(Text(doc, 0), "body");
  EXPECT_EQ(doc.Sections->Get<TSection>(0)->PageParams.PageWidth, width);
}

// A word pasted between two words gets a space before it with the smart
// cut-and-paste option on, whatever form it comes in; none with it off.
TEST_F(PasteTest, SmartSpacingFollowsTheSmartCutAndPasteOption) {
  InstallSmartSpacing();
  constexpr std::uint32_t smartCutAndPaste = 0x20;  // the edit option
  const auto dir = testsupport::TempDir("paste-smart-spacing");
  const auto textFile = dir / "word.txt";
  std::ofstream(textFile) << "new";
  enum TFrom { fromRtf, fromClipboardText, fromClipboardAsPlainText, fromTextFile };
  struct TCase {
    const char* Name;
    TFrom From;
  };
  const TCase cases[] = {
      {"rich text", fromRtf},
      {"plain text from another program", fromClipboardText},
      {"rich text pasted as plain text", fromClipboardAsPlainText},
      {"a text file", fromTextFile},
  };
  // The options are global and the fixture leaves them alone, so the flags are saved here and
  // restored after the last case.
  const std::uint32_t saved = Options.Edit.Flags;
  for (const TCase& c : cases) {
    for (const bool on : {true, false}) {
      // Only the one bit is switched in each direction; the other edit options stay as they were.
      Options.Edit.Flags = on ? (saved | smartCutAndPaste) : (saved & ~smartCutAndPaste);
      TDoc doc(false);
      Fill(doc, {"one two"});
      // The caret stands directly behind "one" and before the space. The missing space is
      // therefore the one ahead of the new word, and a second one behind it would be wrong.
      PlaceCaretAt(doc, TTextPos{0, 3, 0, 0});
      TPasteData data;
      switch (c.From) {
        case fromRtf:
          data.Kind = pkRtf;
          data.Data.AppendString("{\\rtf1\\ansi new}");
          break;
        case fromClipboardText: putOnClipboard(u"new", ""); break;
        case fromClipboardAsPlainText:
          // Text and RTF hold the same word, so the expected result is equal for all the sources
          // and only the route to it differs.
          putOnClipboard(u"new", "{\\rtf1\\ansi {\\b new}}");
          data.Mode = pmPasteAsEnvironment;
          break;
        case fromTextFile:
          data.Kind = pkFile;
          data.FileName = textFile.string();
          data.FileFormat = 7;
          break;
      }
      expectReversible(doc, [&] { doc.PerformOperation(okPaste, {&data}); });
      EXPECT_EQ(Text(doc, 0), on ? "one new two" : "onenew two") << c.Name << " " << on;
    }
  }
  Options.Edit.Flags = saved;
}

TEST_F(PasteTest, TextGoingInAtARowEndTakesTheFormatOfThePlaceItGoes) {
  // The cell text is bold and the paragraph behind the table italic, so the format of the new
  // character reveals where it was taken from.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\trowd\\cellx2000\\pard\\intbl\\b a\\cell\\row"
      "\\pard\\plain\\i after\\par}";
  struct TCase {
    const char* Name;
    std::function<void(TDoc&)> Run;
  };
  const std::vector<TCase> cases = {
      {"typed",
       [](TDoc& doc) {
         TMemory typed;
         typed.AppendString("x");
         std::uint16_t flags = 0;
         doc.PerformOperation(okInputText, {&typed, &flags});
       }},
      {"pasted", [](TDoc& doc) { pasteRtf(doc, "{\\rtf1\\ansi x}"); }},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    LoadWholeRtf(doc, rtf);
    // The cell is paragraph 0, the end of its row paragraph 1 and "after" paragraph 2. The test
    // depends on the caret standing in the middle one.
    ASSERT_TRUE(IsRowEndPar(doc, 1)) << body(doc);
    PlaceCaretAt(doc, TTextPos{1, 0, 0, 0});
    expectReversible(doc, [&] { c.Run(doc); });
    // No text may go into the row end itself, so both ways of entering move it to the start of the
    // paragraph behind the table.
    ASSERT_EQ(Text(doc, 2), "xafter") << c.Name << body(doc);
    TCharFormat x;
    doc.GetRawCharFormatAt(2, 0, x);
    // Bold would mean that the format came from the table row in which the caret stood.
    EXPECT_EQ(x.Bold, 0) << c.Name;
    // Typed text takes the format of the paragraph it joins; pasted text keeps its own.
    EXPECT_EQ(x.Italic != 0, std::string(c.Name) == "typed") << c.Name;
  }
}
