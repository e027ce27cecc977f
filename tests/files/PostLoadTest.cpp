// The steps after a load: RTF fixtures read through the load driver, and
// documents changed through the model before a step runs again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/PostLoad.h"
#include "tests/files/rtf/RtfTestSupport.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using rtftest::Content;
using rtftest::Load;
using rtftest::Texts;

namespace {

// A 2 by 3 pixel PNG, black and white.
const char* const blackPng =
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000000b49444154789c6360c00200001500"
    "01aa6597c40000000049454e44ae426082";
const char* const whitePng =
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000000e49444154789c63f80f060c281400"
    "bc5811ef53c9feb80000000049454e44ae426082";

std::string fromHex(const char* hex) {
  std::string out;
  for (const char* p = hex; p[0] && p[1]; p += 2) out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  return out;
}

class PostLoad : public ::testing::Test {
 protected:
  rtftest::TQuietHost host;
  TMessageBoxHost* previous = nullptr;
  fs::path dir;
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    dir = testsupport::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    FileServices() = TFileServices{};
    SetMessageBoxHost(previous);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static std::unique_ptr<TDoc> loadFile(const std::string& file) {
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = file;
    o.Format = dfRtf;
    if (!LoadDocument(*doc, o)) return nullptr;
    CloseDocumentFile(*doc);
    return doc;
  }
};

std::vector<TField*> fieldsOfKind(const TDoc& doc, std::int32_t kind) {
  std::vector<TField*> out;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (doc.Fields->Get<TField>(i)->Kind == kind) out.push_back(doc.Fields->Get<TField>(i));
  return out;
}

bool hasBookmark(const TDoc& doc, std::u16string_view name) {
  for (TField* f : fieldsOfKind(doc, FieldKindBookmark))
    if (f->Instruction == name) return true;
  return false;
}

TAutoList* listOf(const TDoc& doc, const TPar* par) { return doc.Refs.GetAs<TAutoList>(par->ParFormat().List); }

const std::string listTable =
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\u8226 ?;}"
    "\\f0}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";

}  // namespace

TEST_F(PostLoad, PictureBulletsComeFromTheirPrivateBookmark) {
  // The bullet picture sits in the bookmark; the list level names it by number.
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + listTable +
                          "\\pard\\ls1 Item{\\*\\bkmkstart _PictureBullets}{\\pict\\pngblip\\picw2\\pich3 " +
                          blackPng + "}{\\*\\bkmkend _PictureBullets}\\par}";
  auto doc = Load(rtf);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Lists->Count, 1);
  const TListLevel& level = doc->Lists->Get<TAutoList>(0)->LevelDefs[0];
  EXPECT_EQ(level.PendingPicture, 0);
  ASSERT_NE(level.PictureBullet, 0);
  EXPECT_TRUE(doc->Refs.GetAs<TDocObject>(level.PictureBullet));
  EXPECT_FALSE(hasBookmark(*doc, u"_PictureBullets"));
  EXPECT_EQ(Texts(*doc)[0], "Item\x02");

  // Without the bookmark nothing changes: the level keeps its pending number.
  auto plain = Load("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + listTable + "\\pard\\ls1 Item\\par}");
  ASSERT_TRUE(plain);
  const TListLevel& pending = plain->Lists->Get<TAutoList>(0)->LevelDefs[0];
  EXPECT_EQ(pending.PendingPicture, 1);
  EXPECT_EQ(pending.PictureBullet, 0);
  EXPECT_EQ(Texts(*plain)[0], "Item\x02");
}

TEST_F(PostLoad, PrivateBookmarksGiveTheCaretAndWritingTarget) {
  auto doc = Load(
      "{\\rtf1\\ansi{\\*\\bkmkstart _CursorPos_1_3}{\\*\\bkmkend _CursorPos_1_3}"
      "{\\*\\bkmkstart _WritingTarget_2_500_1}{\\*\\bkmkend _WritingTarget_2_500_1}"
      "{\\*\\bkmkstart keep}{\\*\\bkmkend keep}One\\par Two\\par}");
  ASSERT_TRUE(doc);
  TLoadContext c;
  c.Doc = doc.get();
  TakePrivateBookmarks(c);
  EXPECT_EQ(c.CaretPar, 1);
  EXPECT_EQ(c.CaretOffset, 3);
  EXPECT_EQ(doc->WritingTargetType, 2);
  EXPECT_EQ(doc->WritingTarget, 500);
  EXPECT_EQ(doc->WritingTargetRelTo, 1);
  EXPECT_FALSE(hasBookmark(*doc, u"_CursorPos_1_3"));
  EXPECT_FALSE(hasBookmark(*doc, u"_WritingTarget_2_500_1"));
  EXPECT_TRUE(hasBookmark(*doc, u"keep"));
  EXPECT_EQ(Content(doc->GetPar(0)).find("<30:"), Content(doc->GetPar(0)).rfind("<30:"));  // one start mark left

  // Three parts: removed, the caret stays; a bad number counts as 0.
  auto other = Load(
      "{\\rtf1\\ansi{\\*\\bkmkstart _CursorPos_4}{\\*\\bkmkend _CursorPos_4}"
      "{\\*\\bkmkstart _WritingTarget_x_7}{\\*\\bkmkend _WritingTarget_x_7}One\\par}");
  ASSERT_TRUE(other);
  TLoadContext d;
  d.Doc = other.get();
  d.CaretPar = 9;
  TakePrivateBookmarks(d);
  EXPECT_EQ(d.CaretPar, 9);
  EXPECT_TRUE(fieldsOfKind(*other, FieldKindBookmark).empty());
  EXPECT_EQ(other->WritingTarget, 0);
  auto bad = Load("{\\rtf1\\ansi{\\*\\bkmkstart _CursorPos_a_2}{\\*\\bkmkend _CursorPos_a_2}One\\par}");
  TLoadContext e;
  e.Doc = bad.get();
  e.CaretPar = 5;
  TakePrivateBookmarks(e);
  EXPECT_EQ(e.CaretPar, 0);
  EXPECT_EQ(e.CaretOffset, 2);
}

TEST_F(PostLoad, StylesBecomeDifferencesWithBuiltInIdsAndOutlineLevels) {
  auto doc = Load(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + listTable.substr(0, listTable.size()) +
      "{\\stylesheet{\\f0\\fs20\\lang1036 Normal;}{\\s1\\sbasedon0\\snext0\\b\\f0\\fs20\\lang1033 heading 2;}"
      "{\\s2\\sbasedon1\\snext2\\b\\i\\f0\\fs20 Sub;}{\\s3\\sbasedon0\\snext3\\ls1 Listed;}}"
      "\\pard\\s1 Title\\par\\pard\\s2 Body\\par\\pard\\s3 Item\\par}");
  ASSERT_TRUE(doc);
  TStyleList& styles = *doc->Styles;
  const std::int32_t heading = styles.IndexOfName("Heading 2");
  ASSERT_GE(heading, 0);
  const TStyle* h = styles.GetStyle(heading);
  EXPECT_EQ(h->BuiltInId, 2);
  EXPECT_EQ(h->ParFormat.OutlineLevel, 1);
  EXPECT_EQ(h->CharFormat.Bold, 1);
  EXPECT_EQ(h->CharFormat.Language, FormatUnset);
  // "Sub" repeats its base's bold: only italic is its own.
  const TStyle* sub = styles.GetStyle(styles.IndexOfName("Sub"));
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->CharFormat.Bold, FormatUnset);
  EXPECT_EQ(sub->CharFormat.Italic, 1);
  EXPECT_EQ(sub->CharFormat.Size, FormatUnset);
  // The style's list number becomes the document list; a level out of range becomes 0.
  const TStyle* listed = styles.GetStyle(styles.IndexOfName("Listed"));
  ASSERT_TRUE(listed);
  ASSERT_EQ(doc->Lists->Count, 1);
  EXPECT_EQ(listed->ParFormat.List, doc->Refs.IdOf(doc->Lists->Get<TAutoList>(0)));
  EXPECT_EQ(listed->ParFormat.ListLevel, 0);
  // Paragraphs follow their styles' outline levels and lists.
  EXPECT_EQ(doc->GetPar(0)->ParFormat().OutlineLevel, 1);
  EXPECT_EQ(doc->GetPar(2)->ParFormat().List, listed->ParFormat.List);
  EXPECT_EQ(doc->GetPar(2)->ParFormat().ListLevel, 0);
}

TEST_F(PostLoad, LegacyNumberingJoinsConsecutiveParagraphs) {
  auto doc = Load(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
      "\\pard{\\*\\pn\\pnlvl1\\pnstart1{\\pntxta )}}One\\par"
      "\\pard{\\*\\pn\\pnlvl1\\pnstart1{\\pntxta )}}Two\\par"
      "\\pard{\\*\\pn\\pnlvl2\\pnstart1{\\pntxtb (}{\\pntxta )}}Two a\\par"
      "\\pard Plain\\par"
      "\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}Bullet\\par"
      "\\pard Plain\\par"
      "\\pard{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb \\'b7}}Bullet again\\par}");
  ASSERT_TRUE(doc);
  // One numbered list for the first three paragraphs, multi-level; one bullet list.
  TAutoList* numbered = listOf(*doc, doc->GetPar(0));
  ASSERT_TRUE(numbered);
  EXPECT_EQ(listOf(*doc, doc->GetPar(1)), numbered);
  EXPECT_EQ(listOf(*doc, doc->GetPar(2)), numbered);
  EXPECT_EQ(numbered->SingleLevel, 0);
  EXPECT_EQ(numbered->LevelDefs[0].LevelText, std::u16string(u"\x00)", 2));
  EXPECT_EQ(numbered->LevelDefs[1].LevelText, std::u16string(u"(\x01)", 3));
  // Levels 2-8 copy the level above, 720 twips further in and with its number.
  EXPECT_EQ(numbered->LevelDefs[2].IncludePrevious, 1);
  EXPECT_EQ(numbered->LevelDefs[2].LevelText, std::u16string(u"(\x01)(\x02)", 6));
  EXPECT_EQ(numbered->LevelDefs[2].LevelParFormat.LeftIndent, numbered->LevelDefs[1].LevelParFormat.LeftIndent + 720);
  TAutoList* bullets = listOf(*doc, doc->GetPar(4));
  ASSERT_TRUE(bullets);
  EXPECT_NE(bullets, numbered);
  EXPECT_EQ(listOf(*doc, doc->GetPar(6)), bullets);  // the equal bullet list was merged
  EXPECT_EQ(doc->Lists->Count, 2);
  EXPECT_EQ(listOf(*doc, doc->GetPar(3)), nullptr);
  // A bullet drawn with 0xB7 of a symbol font moves to the private-use range.
  if (const TRegFont* font = GetFontManager()->GetFont(bullets->LevelDefs[0].LabelCharFormat.Font);
      font && font->Charset == SYMBOL_CHARSET) {
    EXPECT_EQ(bullets->LevelDefs[0].LevelText, u"\xF0B7");
  }
  // Level indents that were not set become 0.
  EXPECT_NE(bullets->LevelDefs[5].LevelParFormat.FirstIndent, FormatUnset);
  EXPECT_NE(bullets->LevelDefs[5].LevelParFormat.LeftIndent, FormatUnset);
}

TEST_F(PostLoad, SymbolBulletsMoveToThePrivateUseRange) {
  TDoc doc(true);
  auto* list = new TAutoList();
  list->SingleLevel = 1;
  list->LevelDefs[0].NumberStyle = nsFirstBullet;
  list->LevelDefs[0].LevelText = u"\xB7";
  list->LevelDefs[0].LabelCharFormat.Font = GetFontManager()->FindOrAddFont("Symbol", SYMBOL_CHARSET, false);
  list->LevelDefs[1].NumberStyle = nsFirstBullet;
  list->LevelDefs[1].LevelText = u"\xB7";
  list->LevelDefs[1].LabelCharFormat.Font = GetFontManager()->FindOrAddFont("Arial", ANSI_CHARSET, false);
  list->LevelDefs[2].LevelText = u"\xB7";  // numbered: unchanged
  list->LevelDefs[2].LabelCharFormat.Font = list->LevelDefs[0].LabelCharFormat.Font;
  doc.Lists->Add(list);
  doc.Refs.Add(list);
  TLoadContext c;
  c.Doc = &doc;
  NormalizeListLevels(c);
  if (GetFontManager()->GetFont(list->LevelDefs[0].LabelCharFormat.Font)->Charset == SYMBOL_CHARSET) {
    EXPECT_EQ(list->LevelDefs[0].LevelText, u"\xF0B7");
  }
  EXPECT_EQ(list->LevelDefs[1].LevelText, u"\xB7");
  EXPECT_EQ(list->LevelDefs[2].LevelText, u"\xB7");
  EXPECT_EQ(list->LevelDefs[0].LevelParFormat.FirstIndent, 0);
}

TEST_F(PostLoad, NoteReferenceRunsBecomeFields) {
  auto doc = Load(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\f0\\fs20 Normal;}"
      "{\\*\\cs15\\additive\\super Footnote Reference;}}"
      "\\pard Text{\\cs15\\super\\chftn}{\\footnote\\pard{\\cs15\\super\\chftn} Note.\\par} after\\par}");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->FootnoteRefFormat.Script, 1);
  ASSERT_GE(doc->StoryParCounts[StoryFootnotes], 1);
  // The reference: its end mark follows the whole run in the reference style.
  std::vector<TField*> refs = fieldsOfKind(*doc, FieldKindNoteReference);
  ASSERT_EQ(refs.size(), 1u);
  const std::int32_t refId = doc->Refs.IdOf(refs[0]);
  const std::string main = Content(doc->GetPar(0));
  EXPECT_NE(main.find("<30:" + std::to_string(refId) + "><23:17><31:" + std::to_string(refId) + ">"),
            std::string::npos)
      << main;
  // The note's own mark gets a note-number field.
  std::vector<TField*> marks = fieldsOfKind(*doc, FieldKindNoteMark);
  ASSERT_EQ(marks.size(), 1u);
  const std::int32_t markId = doc->Refs.IdOf(marks[0]);
  const TPar* note = doc->GetPar(doc->GetStoryFirstPar(StoryFootnotes));
  EXPECT_NE(Content(note).find("<30:" + std::to_string(markId) + "><23:17><31:" + std::to_string(markId) + ">"),
            std::string::npos)
      << Content(note);
  EXPECT_EQ(marks[0]->Range.StartPos.Par, doc->GetStoryFirstPar(StoryFootnotes));

  // Without the style nothing is added.
  auto plain = Load("{\\rtf1\\ansi\\pard Text{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Note.\\par}\\par}");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(fieldsOfKind(*plain, FieldKindNoteMark).empty());
}

TEST_F(PostLoad, LinkedPicturesAreReadOnlyWhenAllowed) {
  write("pic.png", fromHex(blackPng));
  const std::string rtf =
      "{\\rtf1\\ansi\\pard Before {\\field{\\*\\fldinst INCLUDEPICTURE \"pic.png\" \\\\d}{\\fldrslt }} after\\par}";
  const std::string file = write("linked.rtf", rtf);
  // By default nothing outside the opened file is read: the field and its
  // blank placeholder stay.
  auto doc = loadFile(file);
  ASSERT_TRUE(doc);
  ASSERT_EQ(fieldsOfKind(*doc, FieldKindCode).size(), 1u);
  ASSERT_EQ(doc->Objects->Count, 1);
  EXPECT_TRUE(IsPictureBlank(*doc->Objects->Get<TDocObject>(0)));
  EXPECT_EQ(fieldsOfKind(*doc, FieldKindCode)[0]->Instruction, u"INCLUDEPICTURE \"pic.png\"");

  // Allowed for the document: the picture comes in and the field goes.
  static int asked = 0;
  asked = 0;
  FileServices().AllowLinkedPictures = [](TDoc*, const std::string&) {
    ++asked;
    return true;
  };
  doc = loadFile(file);
  ASSERT_TRUE(doc);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fieldsOfKind(*doc, FieldKindCode).empty());
  ASSERT_EQ(doc->Objects->Count, 1);
  EXPECT_FALSE(IsPictureBlank(*doc->Objects->Get<TDocObject>(0)));
  EXPECT_EQ(Texts(*doc)[0], "Before \x0A after\x02");

  // A pipe is never opened, even when allowed.
  fs::remove(dir / "pic.png");
  ASSERT_EQ(::mkfifo((dir / "pic.png").c_str(), 0600), 0);
  doc = loadFile(file);
  ASSERT_TRUE(doc);
  EXPECT_EQ(fieldsOfKind(*doc, FieldKindCode).size(), 1u);
  ASSERT_EQ(doc->Objects->Count, 1);
  EXPECT_TRUE(IsPictureBlank(*doc->Objects->Get<TDocObject>(0)));
}

// The question comes once per load, naming the first link that would be
// read; "file" URLs are local only with an empty or "localhost" host; a
// quiet load (a preview) asks nothing and reads nothing.
TEST_F(PostLoad, LinkedPicturesAskOncePerLoadAndReadLocalFileURLs) {
  write("a.png", fromHex(blackPng));
  write("b.png", fromHex(blackPng));
  const std::string a = (dir / "a.png").string();
  static std::vector<std::string> asked;
  static bool answer = false;
  FileServices().AllowLinkedPictures = [](TDoc*, const std::string& link) {
    asked.push_back(link);
    return answer;
  };
  struct TCase {
    const char* what;
    std::vector<std::string> targets;
    bool answer, quiet;
    std::vector<std::string> asked;
    std::size_t fieldsLeft;
    std::int32_t shown;
  };
  const TCase cases[] = {
      {"No", {"file://" + a, "b.png"}, false, false, {a}, 2, 0},
      {"Yes", {"file://" + a, "b.png"}, true, false, {a}, 0, 2},
      {"relative first", {"b.png", "file://" + a}, true, false, {(dir / "b.png").string()}, 0, 2},
      {"localhost", {"file://localhost" + a}, true, false, {a}, 0, 1},
      {"escaped", {"file://" + (dir / "%61.png").string()}, true, false, {a}, 0, 1},
      {"other host", {"file://otherhost" + a}, true, false, {}, 1, 0},
      {"quiet load", {"file://" + a, "b.png"}, true, true, {}, 2, 0},
  };
  for (const TCase& c : cases) {
    std::string rtf = "{\\rtf1\\ansi\\pard ";
    for (const std::string& t : c.targets)
      rtf += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + t + "\"}{\\fldrslt }} ";
    rtf += "\\par}";
    asked.clear();
    answer = c.answer;
    MessagesSuppressed = c.quiet;
    auto doc = loadFile(write("links.rtf", rtf));
    MessagesSuppressed = false;
    ASSERT_TRUE(doc) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(fieldsOfKind(*doc, FieldKindCode).size(), c.fieldsLeft) << c.what;
    std::int32_t shown = 0;
    for (std::int32_t i = 0; i < doc->Objects->Count; ++i)
      if (!IsPictureBlank(*doc->Objects->Get<TDocObject>(i))) ++shown;
    EXPECT_EQ(shown, c.shown) << c.what;
    // A link that is not read keeps its placeholder.
    EXPECT_EQ(doc->Objects->Count, static_cast<std::int32_t>(c.targets.size())) << c.what;
  }
}

// The program's question names the first linked file and takes No unless
// the user says Yes.
TEST_F(PostLoad, TheLinkedPictureQuestionNamesTheFirstFile) {
  write("a.png", fromHex(blackPng));
  FileServices().AllowLinkedPictures = AskLinkedPictures;
  const std::string file =
      write("one.rtf", "{\\rtf1\\ansi\\pard {\\field{\\*\\fldinst INCLUDEPICTURE \"a.png\"}{\\fldrslt }}\\par}");
  host.Shown.clear();
  auto doc = loadFile(file);
  ASSERT_TRUE(doc);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "This document shows pictures from other files, the first of them \"" +
                               (dir / "a.png").string() + "\". Load the linked pictures?");
  EXPECT_EQ(fieldsOfKind(*doc, FieldKindCode).size(), 1u);
}

TEST_F(PostLoad, ExistingPicturesOfLinksAreKeptUnlessBlank) {
  FileServices().AllowLinkedPictures = [](TDoc*, const std::string&) { return true; };
  write("pic.png", fromHex(blackPng));
  auto withPicture = [&](const char* png) {
    return std::string("{\\rtf1\\ansi\\pard {\\field{\\*\\fldinst INCLUDEPICTURE \"pic.png\"}{\\fldrslt "
                       "{\\pict\\pngblip\\picw2\\pich3 ") +
           png + "}}}\\par}";
  };
  // A picture that shows something stays; only the link goes.
  auto doc = loadFile(write("kept.rtf", withPicture(blackPng)));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(fieldsOfKind(*doc, FieldKindCode).empty());
  ASSERT_EQ(doc->Objects->Count, 1);
  // A blank picture is replaced by the linked file's.
  doc = loadFile(write("blank.rtf", withPicture(whitePng)));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(fieldsOfKind(*doc, FieldKindCode).empty());
  ASSERT_EQ(doc->Objects->Count, 1);
  EXPECT_FALSE(IsPictureBlank(*doc->Objects->Get<TDocObject>(0)));
}

TEST_F(PostLoad, HyperlinksAreMadeAbsoluteAgainstTheBaseAddress) {
  FileServices().LinkBaseAddress = [] { return std::string("http://example.com/dir/page.html"); };
  auto doc = Load("{\\rtf1\\ansi\\pard {\\field{\\*\\fldinst HYPERLINK \"other.html\"}{\\fldrslt link}}\\par}");
  ASSERT_TRUE(doc);
  std::vector<TField*> fields = fieldsOfKind(*doc, FieldKindCode);
  ASSERT_EQ(fields.size(), 1u);
  std::u16string target, bookmark, tip;
  ParseHyperlinkInstruction(fields[0]->Instruction, target, bookmark, tip);
  EXPECT_EQ(target, u"http://example.com/dir/other.html");
}

TEST_F(PostLoad, ImportedTablesAreNormalised) {
  auto doc = Load(
      "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row"
      "\\trowd\\cellx2002\\cellx4000\\pard\\intbl C\\cell D\\cell\\row}");
  ASSERT_TRUE(doc);
  std::vector<TTableRow*> rows;
  for (std::int32_t p = 0; p < doc->GetParCount(); ++p)
    if (IsRowEndPar(*doc, p)) rows.push_back(GetTableRow(*doc, p));
  ASSERT_EQ(rows.size(), 2u);
  TTableRow& first = *rows[0];
  TTableRow& second = *rows[1];
  // The second row: every cell continues a merge, automatic height, a header-row flag.
  first.Values[trHeaderRow] = 1;
  second.Values[trHeaderRow] = 1;
  second.Values[trHeight] = 0;
  TableCellValue(first, 0, tcMerge) = cmMergedFirst;
  TableCellValue(second, 0, tcMerge) = cmMergedContinue;
  TableCellValue(second, 1, tcMerge) = cmMergedContinue;
  second.Values[trPadLeft] = 77;
  // Borders: thin and fancy, too wide, none; a fully shaded cell with a pattern colour.
  auto border = [](TTableRow& row, std::int32_t cell, int side) {
    return &TableCellValue(row, cell, tcBorders + side * BorderRecordSize);
  };
  border(first, 1, 0)[brStyle] = 4;
  border(first, 1, 0)[brWidth] = 3;
  border(first, 1, 2)[brStyle] = 1;
  border(first, 1, 2)[brWidth] = 200;
  border(first, 0, 3)[brStyle] = 1;  // the merge start's bottom border
  border(first, 0, 3)[brWidth] = 30;
  border(second, 0, 3)[brStyle] = 1;  // the last continuation's bottom border
  border(second, 0, 3)[brWidth] = 50;
  TableCellValue(first, 1, tcShading) = 10000;
  TableCellValue(first, 1, tcPatternColor) = 0x0000FF;
  TLoadContext c;
  c.Doc = doc.get();
  NormalizeImportedTables(c);
  EXPECT_EQ(second.Values[trHeight], 180);
  EXPECT_EQ(second.Values[trHeaderRow], 1);  // header before it and a continuing cell
  EXPECT_EQ(first.Values[trPadLeft], 77);     // the last row's margins
  EXPECT_EQ(GetTableCellRight(second, 0), 2000);  // snapped to the nearly equal edge
  EXPECT_EQ(border(first, 1, 0)[brStyle], 1);
  EXPECT_EQ(border(first, 1, 0)[brWidth], 10);
  EXPECT_EQ(border(first, 1, 2)[brWidth], 120);
  EXPECT_EQ(border(first, 1, 1)[brStyle], 255);  // no border anywhere: explicitly none
  EXPECT_EQ(TableCellValue(first, 1, tcBackground), 0x0000FF);
  // The merge start takes the last continuation's bottom; the continuation takes the start's borders.
  EXPECT_EQ(border(first, 0, 3)[brWidth], 50);
  EXPECT_EQ(border(second, 0, 3)[brWidth], 50);

  // A header flag needs a header row before it and a continuing cell.
  TableCellValue(second, 0, tcMerge) = cmNone;
  TableCellValue(second, 1, tcMerge) = cmNone;
  NormalizeImportedTables(c);
  EXPECT_EQ(first.Values[trHeaderRow], 1);
  EXPECT_EQ(second.Values[trHeaderRow], 0);
}

TEST_F(PostLoad, RowEndsAreIsolatedWhenTheReaderAsks) {
  auto doc = Load("{\\rtf1\\ansi Before\\par" + testsupport::RtfTableRows({{"A"}}, 2000) + "}");
  ASSERT_TRUE(doc);
  const std::int32_t last = doc->GetParCount() - 1;
  ASSERT_TRUE(IsRowEndPar(*doc, last));
  doc->EnsureFinalMark = 1;
  TLoadContext c;
  c.Doc = doc.get();
  NormalizeImportedTables(c);
  // A table at the end of the text gets a paragraph after it.
  ASSERT_EQ(doc->GetParCount(), last + 2);
  EXPECT_EQ(doc->StoryParCounts[StoryMain], last + 2);
  EXPECT_EQ(Texts(*doc).back(), "\x02");
  EXPECT_NE(doc->GetPar(last + 1)->ParFormat().InTable, 1);
  EXPECT_EQ(Texts(*doc)[static_cast<std::size_t>(last)], "\x05");

  // Table paragraphs that no row end closes stop being in a table.
  TDoc loose(true);
  TPar* par = loose.GetPar(0);
  par->EditParFormat().InTable = 1;
  AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
  par->RebuildCharText();
  loose.EnsureFinalMark = 1;
  TLoadContext d;
  d.Doc = &loose;
  NormalizeImportedTables(d);
  EXPECT_EQ(loose.GetPar(0)->ParFormat().InTable, 0);
}

TEST(PostLoadBorders, NormalizeBorderTable) {
  struct Case {
    TImportedBorder in;
    bool withDefault;
    std::int32_t style, width;
  } cases[] = {
      {{4, 3, 0}, false, 1, 10},    // a fancy hairline: single, 10 twips
      {{1, 200, 0}, false, 1, 120}, // too wide
      {{1, 60, 0}, false, 1, 60},
      {{255, 7, 0}, false, 255, 7}, // explicitly none stays
      {{0, 40, 0}, false, 255, 0},  // no border, no default
      {{0, 40, 0}, true, 1, 15},    // no border: the default
  };
  for (const Case& k : cases) {
    TImportedBorder b = k.in;
    const TImportedBorder def{1, 15, 0};
    NormalizeBorder(b, k.withDefault ? &def : nullptr);
    EXPECT_EQ(b.Style, k.style) << k.in.Style << "/" << k.in.Width;
    EXPECT_EQ(b.Width, k.width) << k.in.Style << "/" << k.in.Width;
  }
}

TEST_F(PostLoad, LinkedPicturesAreDownloadedOnceOverHttpsOnly) {
  static std::vector<std::string> fetched;
  fetched.clear();
  FileServices().AllowLinkedPictures = [](TDoc*, const std::string&) { return true; };
  FileServices().DownloadLinkedPictures = true;
  FileServices().DownloadFile = [](const std::string& Url, const std::string& ToFile, std::int32_t) {
    fetched.push_back(Url);
    if (Url.find("missing") != std::string::npos) return false;
    std::ofstream(ToFile, std::ios::binary) << fromHex(blackPng);
    return true;
  };
  auto field = [](const char* url) {
    return std::string("{\\field{\\*\\fldinst INCLUDEPICTURE \"") + url + "\"}{\\fldrslt }}";
  };
  auto doc = Load("{\\rtf1\\ansi\\pard " + field("https://example.com/a.png") + field("https://example.com/a.png") +
                  field("https://example.com/missing.png") + field("https://example.com/missing.png") +
                  field("http://example.com/plain.png") + field("relative.png") + "\\par}");
  ASSERT_TRUE(doc);
  EXPECT_EQ(fetched, (std::vector<std::string>{"https://example.com/a.png", "https://example.com/missing.png"}));
  // The two fields of the same address got their pictures; the others keep their links.
  std::vector<TField*> left = fieldsOfKind(*doc, FieldKindCode);
  ASSERT_EQ(left.size(), 4u);
  std::int32_t shown = 0;
  for (std::int32_t i = 0; i < doc->Objects->Count; ++i)
    if (!IsPictureBlank(*doc->Objects->Get<TDocObject>(i))) ++shown;
  EXPECT_EQ(shown, 2);
}

TEST_F(PostLoad, DocumentsWithAWindowGetTheDefaultZoomAndTheCaret) {
  FileServices().DefaultZoom = 150;
  auto doc = std::make_unique<TDoc>(false);
  const std::string rtf = "{\\rtf1\\ansi One\\par Two\\par}";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(*doc, o));
  EXPECT_EQ(doc->Zoom, 150);
  EXPECT_EQ(doc->ZoomMode, zmFixed);
  EXPECT_EQ(doc->Caret.Par, 0);
  FileServices().DefaultZoom = -zmPageWidth;
  auto other = std::make_unique<TDoc>(false);
  other->NoViewSetup = 1;
  ASSERT_TRUE(LoadDocument(*other, o));
  EXPECT_EQ(other->ZoomMode, zmFixed);  // no view set-up: the option does not apply
}
