// The clip library's model: rescans that keep folder objects when only files
// changed, thumbnails dropped when a file's time of day changes, icons shared
// per file type, the thumbnail geometry, and the prefix search.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "codecs/images/PictureClasses.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/RedPng.h"
#include "ui/shell/ClipLibrary.h"

namespace fs = std::filesystem;

namespace {

// Runs the clip library's model on real files in a temporary folder, with no form. The fixture
// tests write files, call Rescan to bring the tree of folders up to date, and then examine that
// tree or pass it to the thumbnail cache, the prefix search and the pop-up's offers. A change on
// disk shows in the tree only after the next Rescan, and a folder is looked up again after the
// structure has changed. The tests without the fixture give plain numbers, text or a single
// document to the code for placement, icon sharing, typed queries, page rendering and panel
// layout.
class ClipLibraryTest : public ::testing::Test {
 protected:
  // Sets the root but does not scan, so that each test writes its files first and decides when the
  // first Rescan runs. The picture formats are registered for the thumbnails.
  void SetUp() override {
    RegisterCodecPictureFormats();
    Root = testsupport::TempDir("cliplibrary") / "Clip Library";
    fs::remove_all(Root);
    Library.RootOverride = Root.string();
  }
  void Write(const fs::path& File, const std::string& Text) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Text;
  }
  void WritePng(const fs::path& File) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(RedPng), sizeof(RedPng));
  }
  // Sets a file's last write to a local date and time of day.
  void Touch(const fs::path& File, int Year, int Month, int Day, int Hour, int Minute) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = Year - 1900;
    t.tm_mon = Month - 1;
    t.tm_mday = Day;
    t.tm_hour = Hour;
    t.tm_min = Minute;
    // -1 lets mktime find out whether daylight saving time applies on that date. With 0, a July
    // time could come out an hour off the local clock, and the same time of day in March and July
    // would no longer match.
    t.tm_isdst = -1;
    const timespec when{std::mktime(&t), 0};
    // utimensat takes the access time first and the write time second; both get the same value.
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, File.c_str(), times, 0), 0);
  }
  fs::path Root;
  TClipLibrary Library;
};

// Rescan answers 0 for no change, 1 when only files changed and 2 when a folder was added, and 2
// wins when both happened. Callers can therefore keep their folder pointers after a 1.
TEST_F(ClipLibraryTest, RescansTellFilesFromFoldersAndKeepFolderObjects) {
  Write(Root / "Letters" / "Greeting.rtf", "{\\rtf1 Hello\\par}");
  EXPECT_EQ(Library.Rescan(), 2) << "the first scan";
  ASSERT_TRUE(fs::is_directory(Root / "Images")) << "made with the root";
  // The pointer is kept to be compared after a rescan that changes files only. Once folders are
  // added the test looks them up anew.
  TClipLibFolder* letters = Library.Root()->FindFolder((Root / "letters").string());
  ASSERT_NE(letters, nullptr) << "found ignoring case";
  EXPECT_EQ(Library.Rescan(), 0);

  Write(Root / "Letters" / "Closing.rtf", "{\\rtf1 Bye\\par}");
  EXPECT_EQ(Library.Rescan(), 1);
  EXPECT_EQ(Library.Root()->FindFolder((Root / "Letters").string()), letters) << "the same folder object";
  ASSERT_EQ(letters->Files.size(), 2u);
  // Files are kept in name order, so the newer "Closing.rtf" comes before "Greeting.rtf".
  EXPECT_EQ(letters->Files[0].Name, "Closing.rtf");

  fs::create_directories(Root / "Letters" / "Old");
  EXPECT_EQ(Library.Rescan(), 2) << "a folder anywhere changes the structure";
  // A new clip beside a new folder deeper down: the folder still counts.
  Write(Root / "Letters" / "Thanks.rtf", "{\\rtf1 Thanks\\par}");
  fs::create_directories(Root / "Letters" / "Old" / "Older");
  EXPECT_EQ(Library.Rescan(), 2);
  EXPECT_NE(Library.Root()->FindFolder((Root / "Letters" / "Old" / "Older").string()), nullptr);

  // Hidden entries, and links to folders (a link to the root would never end), are left out.
  Write(Root / ".hidden.rtf", "x");
  fs::create_directory_symlink(Root, Root / "Letters" / "Loop");
  // 0 means more than absence from the tree: neither the hidden file nor the link counts as a
  // change.
  EXPECT_EQ(Library.Rescan(), 0);
  EXPECT_TRUE(Library.Root()->Files.empty());
}

TEST_F(ClipLibraryTest, TopFoldersAreRecognisedByTheRootsChild) {
  // What matters is the folder directly below the root, in any case of letters. "symbols/Greek"
  // therefore belongs to the symbols, while an "Images" inside "Letters" is an ordinary folder.
  fs::create_directories(Root / "symbols" / "Greek");
  fs::create_directories(Root / "Letters" / "Images");
  Library.Rescan();
  TClipLibFolder* root = Library.Root();
  EXPECT_FALSE(root->IsImagesFolder());
  // The test does not create this folder; it relies on the scan to make it, or FindFolder would
  // return null here.
  EXPECT_TRUE(root->FindFolder((Root / "Images").string())->IsImagesFolder());
  EXPECT_TRUE(root->FindFolder((Root / "symbols" / "Greek").string())->IsSymbolsFolder());
  EXPECT_FALSE(root->FindFolder((Root / "Letters" / "Images").string())->IsImagesFolder());
}

// A thumbnail's hint gives the picture's width x height.
TEST_F(ClipLibraryTest, TheHintGivesWidthByHeight) {
  // A picture with unequal sides, because the 4 x 4 one would give the same hint with width and
  // height swapped.
  const char* const wideHex =
      "89504e470d0a1a0a0000000d49484452000000040000000308020000003b9639910000001049444154789c63f8cfc000470c383900f5"
      "310bf5357bfb820000000049454e44ae426082";
  std::string wide;
  // Two hex digits make one byte. The bytes go into a std::string because it keeps its length, so
  // zero bytes among them are written to the file as well.
  for (std::size_t i = 0; wideHex[i] && wideHex[i + 1]; i += 2)
    wide.push_back(static_cast<char>(std::stoi(std::string(wideHex + i, 2), nullptr, 16)));
  const fs::path picture = Root / "Images" / "Wide.png";
  Write(picture, wide);
  Library.Rescan();
  TInlinePreviewCache cache;
  TBitmap bitmap;
  cache.GetThumbnail(picture.string(), Library.Root()->FindFolder((Root / "Images").string()), bitmap);
  // A carriage return separates the file name from the size.
  EXPECT_EQ(cache.GetHint(picture.string()), "Wide.png\rSize: 4x3 pixels");
}

TEST_F(ClipLibraryTest, AThumbnailGoesWhenItsFileIsWrittenAtAnotherTimeOfDay) {
  const fs::path picture = Root / "Images" / "Red.png";
  WritePng(picture);
  Touch(picture, 2024, 3, 1, 10, 30);
  Library.Rescan();
  TInlinePreviewCache cache;
  TBitmap bitmap;
  cache.GetThumbnail(picture.string(), Library.Root()->FindFolder((Root / "Images").string()), bitmap);
  // The bitmap has the full thumbnail width even for a 4 x 4 picture, which is centred in it
  // unscaled.
  EXPECT_EQ(bitmap.GetWidth(), ClipThumbnailSize());
  ASSERT_TRUE(cache.Has(picture.string()));
  EXPECT_EQ(cache.GetHint(picture.string()), "Red.png\rSize: 4x4 pixels");

  // The same time of day on another date is not seen.
  Touch(picture, 2025, 7, 9, 10, 30);
  Library.Rescan();
  // Refresh works on the scanned tree it is given, so a Rescan has to come first to pick up the
  // new file time.
  cache.Refresh(*Library.Root());
  EXPECT_TRUE(cache.Has(picture.string()));

  Touch(picture, 2025, 7, 9, 11, 0);
  // A new write time alone, with no file added or removed, counts as a change of files.
  EXPECT_EQ(Library.Rescan(), 1);
  std::vector<std::string> dropped;
  // Set only now, so the list records just the refresh that is expected to drop something.
  cache.Dropped = [&](const std::string& Path) { dropped.push_back(Path); };
  cache.Refresh(*Library.Root());
  EXPECT_FALSE(cache.Has(picture.string()));
  EXPECT_EQ(dropped, std::vector<std::string>{picture.string()});
}

// A document's thumbnail shows the first character of its first paragraph. "Empty.rtf" has text
// only in its second paragraph, so it gets the white square, which is not stored in the cache.
TEST_F(ClipLibraryTest, DocumentClipsShowTheirFirstCharacterOrAWhiteSquare) {
  const fs::path letter = Root / "Symbols" / "Omega.rtf";
  const fs::path empty = Root / "Symbols" / "Empty.rtf";
  Write(letter, "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs24 Q\\par}");
  Write(empty, "{\\rtf1\\ansi \\par Second\\par}");
  TInlinePreviewCache cache;
  TBitmap bitmap;
  cache.GetThumbnail(letter.string(), nullptr, bitmap);
  EXPECT_TRUE(cache.Has(letter.string()));
  bool inked = false;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      inked = inked || (bitmap.GetCanvas()->ReadPixel(x, y) & 0xFFFFFF) != (GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
  EXPECT_TRUE(inked) << "the character is drawn";

  // The same bitmap is used again, so the white square must also paint over the character left
  // from the first call.
  cache.GetThumbnail(empty.string(), nullptr, bitmap);
  EXPECT_FALSE(cache.Has(empty.string())) << "tried again next time";
  EXPECT_EQ(bitmap.GetWidth(), ClipThumbnailSize());
  // The middle of the thumbnail, where a character would be expected.
  EXPECT_EQ(bitmap.GetCanvas()->ReadPixel(ClipThumbnailSize() / 2, ClipThumbnailSize() / 2) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ClipThumbnailPlacement, LargerPicturesShrinkByTheLargerRatioAndAllAreCentred) {
  // The thumbnail is 40 x 40, and "Symbols" leaves 5 pixels free on each side. There 100 x 20
  // shrinks by 100 / 30 to 30 x 6 and starts at (40 - 30) / 2 = 5 and (40 - 6) / 2 = 17. For 1000
  // x 10 the height would be 0.4, so it is raised to 2 and runs from 19 to 21.
  struct TCase {
    std::int32_t W, H;
    bool Symbols;
    RECT Expected;
  };
  const TCase cases[] = {
      {100, 20, true, {5, 17, 35, 23}},    // 30 x 6 in "Symbols"
      {100, 20, false, {0, 16, 40, 24}},   // 40 x 8
      {20, 10, false, {10, 15, 30, 25}},   // smaller: unscaled
      {1000, 10, false, {0, 19, 40, 21}},  // each side at least 2
      {41, 41, false, {0, 0, 40, 40}},
  };
  for (const TCase& c : cases) {
    const RECT r = ThumbnailPlacement(c.W, c.H, 40, c.Symbols);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.Expected.left, c.Expected.top, c.Expected.right, c.Expected.bottom}))
        << c.W << " x " << c.H << (c.Symbols ? " in Symbols" : "");
  }
}

TEST(ClipIconCache, IconFilesHaveTheirOwnIconsOtherTypesShareOne) {
  // Declared outside the block because the cache's destructor still counts in it.
  int destroyed = 0;
  {
    int next = 0;
    // Every fetch hands out a new number, so two equal results can only come from one shared icon.
    TClipIconCache<int> cache([&](const std::string&) { return ++next; }, [&](int) { ++destroyed; });
    const int a = cache.GetIcon("/c/One.ico"), b = cache.GetIcon("/c/Two.ICO");
    EXPECT_NE(a, b);
    const int r1 = cache.GetIcon("/c/Letter.rtf"), r2 = cache.GetIcon("/c/Memo.RTF");
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(cache.GetIcon("/C/letter.rtf"), r1) << "paths compare in lower case";
    // Four different files were asked for, but only three icons fetched: one for each .ico file
    // and one for both .rtf files.
    EXPECT_EQ(cache.Fetched(), 3u);
  }
  // Letter and Memo share an icon, so destroying one per file instead of one per fetch would give
  // 4.
  EXPECT_EQ(destroyed, 3) << "every fetched icon goes with the cache, once";
}

TEST(ClipIconCache, AFolderOfOneTypeSharesTheFirstIconWhileTheCacheGrows) {
  // Each new name adds an entry; the shared icon must survive the list growing under it.
  int next = 100;
  TClipIconCache<int> cache([&](const std::string&) { return ++next; }, [](int) {});
  const int first = cache.GetIcon("/c/Clip0.wmf");
  // Forty entries are enough to make a growing list move its storage; a reference held into the
  // old storage would then give a wrong icon.
  for (int i = 1; i < 40; ++i) EXPECT_EQ(cache.GetIcon("/c/Clip" + std::to_string(i) + ".wmf"), first) << i;
  EXPECT_EQ(cache.Fetched(), 1u);
}

// Prefixes are compared without regard to case. csmAllClips looks through the whole library,
// csmFolders finds folders, and csmFolderClips stays in the folder it is given.
TEST_F(ClipLibraryTest, PrefixSearchFindsClipsOrFolders) {
  Write(Root / "Letters" / "Greeting.rtf", "x");
  Write(Root / "Letters" / "grammar.txt", "x");
  Write(Root / "Gr" / "Other.rtf", "x");
  Write(Root / "Graphs.rtf", "x");
  Library.Rescan();
  auto names = [](const TClipSearchResult& List) {
    std::vector<std::string> out;
    for (const auto& e : List) out.push_back(fs::path(e.first).filename().string() + (e.first.back() == '/' ? "/" : ""));
    return out;
  };
  TClipSearchResult all;
  SearchClipLibrary(Library.Root(), "GR", csmAllClips, all);
  // "Other.rtf" is missing although its folder "Gr" matches, because only the clips' own names are
  // compared.
  EXPECT_EQ(names(all), (std::vector<std::string>{"Graphs.rtf", "Greeting.rtf", "grammar.txt"}));
  TClipSearchResult folders;
  SearchClipLibrary(Library.Root(), "gr", csmFolders, folders);
  ASSERT_EQ(folders.size(), 1u);
  // The slash at the end marks an entry as a folder.
  EXPECT_EQ(folders[0].first, (Root / "Gr").string() + "/");
  TClipSearchResult here;
  // An empty prefix matches every clip of the folder.
  SearchClipLibrary(Library.Root()->FindFolder((Root / "Letters").string()), "", csmFolderClips, here);
  EXPECT_EQ(here.size(), 2u);
}

}  // namespace

#include "ui/shell/ClipNamePopup.h"

namespace {

// Mode is the number of asterisks directly before the typed text, from 1 to 3, or 0 when nothing
// is offered. Start is the index of the first of them: "Dear " has 5 characters, so "Dear **Let"
// gives 5. Modes 1 and 2 search only from three letters on, while mode 3 needs none.
TEST(ClipNamePopup, TheAsterisksTypedBeforeTheCaretChooseWhatIsOffered) {
  struct TCase {
    std::u16string Text;
    std::int32_t Mode;
    std::u16string Prefix;
    std::int32_t Start;
    bool Searches;
  };
  const TCase cases[] = {
      {u"Dear *gr", 1, u"gr", 5, false},          // two letters: nothing yet
      {u"Dear *gre", 1, u"gre", 5, true},         // three letters: clips of every folder
      {u"Dear **Let", 2, u"Let", 5, true},        // folders
      {u"Dear ***", 3, u"", 5, true},             // every clip of the current folder
      {u"Dear ****gre", 0, u"", -1, false},       // four asterisks offer nothing
      {u"a*b *gre", 1, u"gre", 4, true},          // the last asterisk counts
      {u"no asterisk", 0, u"", -1, false},
  };
  for (const TCase& c : cases) {
    const TClipNameQuery q = ParseClipNameText(c.Text);
    // Copying each character to a char for the message is enough, as the texts are plain ASCII.
    EXPECT_EQ(q.Mode, c.Mode) << std::string(c.Text.begin(), c.Text.end());
    EXPECT_EQ(q.Prefix, c.Prefix);
    EXPECT_EQ(q.Start, c.Start);
    EXPECT_EQ(q.Searches(), c.Searches);
  }
  // Only the last 260 characters before the caret are read.
  const std::u16string far = u"*abc" + std::u16string(300, u'x');
  // The text has 4 + 300 = 304 characters, so the last 260 are all "x" and the asterisk at the
  // start is out of reach.
  EXPECT_EQ(ParseClipNameText(far).Mode, 0);
}

TEST_F(ClipLibraryTest, TheClipNamePopupOffersSortedClipsFoldersOrAFoldersClips) {
  Write(Root / "Letters" / "Greeting.rtf", "x");
  Write(Root / "Letters" / "Grateful.rtf", "x");
  Write(Root / "Letters" / "Gr" / "Deep.rtf", "x");
  WritePng(Root / "Images" / "Great.png");
  Library.Rescan();
  TClipLibFolder* letters = Library.Root()->FindFolder((Root / "Letters").string());
  const TClipNameOffer clips = OfferClipNames(u"Dear *gre", Library.Root(), letters);
  // "Grateful" does not begin with "gre". The entries are full paths in order, so "Images" comes
  // before "Letters".
  EXPECT_EQ(clips.Entries, (std::vector<std::string>{(Root / "Images" / "Great.png").string(),
                                                     (Root / "Letters" / "Greeting.rtf").string()}));
  EXPECT_FALSE(clips.Folders);
  EXPECT_TRUE(clips.ThumbnailMode) << "one of them is a picture clip";
  // The index of the asterisk, so that replacing from there removes the asterisk along with the
  // typed letters.
  EXPECT_EQ(clips.ReplaceStart, 5);
  const TClipNameOffer folders = OfferClipNames(u"**gr", Library.Root(), letters);
  // The folder "Gr" would match, but the search has not started yet.
  EXPECT_TRUE(folders.Entries.empty()) << "two letters search nothing";
  const TClipNameOffer opened = OfferClipNames(u"**let", Library.Root(), letters);
  EXPECT_EQ(opened.Entries, std::vector<std::string>{(Root / "Letters").string() + "/"});
  EXPECT_TRUE(opened.Folders);
  const TClipNameOffer here = OfferClipNames(u"***", Library.Root(), letters);
  // "Deep.rtf" lies in the subfolder "Gr" and is left out.
  EXPECT_EQ(here.Entries.size(), 2u) << "the current folder's clips only";
  EXPECT_FALSE(here.ThumbnailMode);
  EXPECT_TRUE(OfferClipNames(u"****gre", Library.Root(), letters).Entries.empty());
  EXPECT_TRUE(OfferFolderClips(*Library.Root()->FindFolder((Root / "Letters" / "Gr").string())).Entries.size() == 1);
  fs::create_directories(Root / "Empty");
  Library.Rescan();
  // A folder without clips gives an empty offer, unlike the page's list, which shows a placeholder
  // row.
  EXPECT_TRUE(OfferFolderClips(*Library.Root()->FindFolder((Root / "Empty").string())).Entries.empty());
}

// Arguments are the caret's rectangle, the pop-up's size, the work area and whether the pop-up is
// already shown. It normally opens at the caret's bottom, 318. From 918 it would end at 1118, past
// 984, so it moves up to 900 - 200 = 700. At the right it is pushed back to 1280 - 300 = 980, but
// a shown one keeps its place so that it does not jump.
TEST(ClipNamePopup, ItOpensAboveTheCaretNearTheBottomAndItsListFitsTwoFifths) {
  const RECT work{0, 0, 1280, 984};
  const SIZE form{300, 200};
  EXPECT_EQ(PlaceClipNamePopup(RECT{100, 300, 102, 318}, form, work, false).y, 318);
  const POINT low = PlaceClipNamePopup(RECT{100, 900, 102, 918}, form, work, false);
  EXPECT_EQ(low.y, 700) << "above the caret line";
  EXPECT_EQ(PlaceClipNamePopup(RECT{1200, 300, 1202, 318}, form, work, false).x, 980) << "ends within the work area";
  EXPECT_EQ(PlaceClipNamePopup(RECT{1200, 300, 1202, 318}, form, work, true).x, 1200) << "a shown pop-up stays";
  // 200 clips of 16 pixels on a 1024-pixel screen: 25 rows, the rest scroll.
  EXPECT_EQ(ClipNameListRows(200, 16, 1024), 25);
  // Two fifths of 1024 is 409, room for 409 / 16 = 25 rows. Three clips stay below that limit, and
  // the list gets no empty rows.
  EXPECT_EQ(ClipNameListRows(3, 16, 1024), 3);
}

}  // namespace

#include "core/graphics/ServiceBitmap.h"
#include "ui/shell/DocPreviewer.h"

namespace {

TEST(DocPreviewer, PaintsTheFirstPageOfADocumentAndHoldsNothingItCannotRead) {
  CreateServiceBitmaps();
  const fs::path dir = testsupport::TempDir("docpreviewer");
  const fs::path file = dir / "Letter.rtf";
  // The stream is a temporary, closed at the end of this statement, so the whole document is on
  // disk before Load reads it.
  std::ofstream(file, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\paperw12240\\paperh15840\\f0\\fs48 Preview\\par}";
  TDocPreviewer previewer;
  ASSERT_TRUE(previewer.Load(file.string()));
  TServiceBitmap surface;
  ASSERT_TRUE(previewer.Render(surface, false));
  // The paper size in the file is in twips, 1440 to the inch: 12240 / 1440 x 96 = 816 and 15840 /
  // 1440 x 96 = 1056.
  EXPECT_EQ(surface.Width, 816);  // 8.5 in at 96 pixels per inch
  EXPECT_EQ(surface.Height, 1056);
  // Dark letters on a white page.
  std::int32_t inked = 0, white = 0;
  for (std::int32_t i = 0; i < surface.Width * surface.Height; ++i) {
    // One 32-bit value per pixel, rows following each other without padding; the top byte is not
    // part of the colour. Grey pixels at the edges of letters count as neither ink nor white.
    const std::uint32_t p = surface.Bits[i] & 0xFFFFFF;
    if (p == 0) ++inked;
    else if (p == 0xFFFFFF) ++white;
  }
  EXPECT_GT(inked, 0) << "the text is painted";
  EXPECT_GT(white, surface.Width * surface.Height * 9 / 10) << "on a white page";

  // Table mode fits the page into the width asked for.
  TServiceBitmap narrow;
  ASSERT_TRUE(previewer.Render(narrow, true, 408));
  // Half of the page's normal 816 pixels, so the page really is scaled and not cut.
  EXPECT_EQ(narrow.Width, 408);

  EXPECT_FALSE(previewer.Load((dir / "Missing.rtf").string()));
  // A failed Load also lets go of the letter loaded before, so Render refuses instead of painting
  // a stale page.
  EXPECT_EQ(previewer.Doc(), nullptr);
  EXPECT_FALSE(previewer.Render(surface, false));
}

}  // namespace

#include "core/ui/Scaling.h"
#include "ui/shell/ClipLibLayout.h"

namespace {

TEST(ClipLibLayout, ThePreviewPanelNeedsRoomAndNeverShowsBesideSymbolThumbnails) {
  // At the design text height nothing is scaled, so the expected sizes below are plain pixels.
  SetInterfaceTextHeight(DesignTextHeight);
  // The cases further down copy this input and change only the fields they are about.
  TClipLibLayoutInput in;
  in.Width = 250;
  in.Height = 600;
  in.FolderSelected = in.FolderHasClips = in.ImagesFolder = true;
  TClipLibLayout images = PlanClipLibLayout(in);
  EXPECT_TRUE(images.PreviewShown);
  EXPECT_TRUE(images.ThumbnailMode);
  EXPECT_EQ(images.ColumnWidth, 50);
  EXPECT_FALSE(images.WindowColourBackground);
  EXPECT_EQ(images.ItemHeight, 42);
  // 117 pixels with the preview and 21 without it, as the last case shows, so switching the
  // preview off frees 96 pixels.
  EXPECT_EQ(images.PreviewPanel.bottom - images.PreviewPanel.top, 117);
  EXPECT_EQ(images.PreviewPanel.top, images.List.bottom + 5);

  // A page too low for 190 pixels of list.
  TClipLibLayoutInput low = in;
  low.Height = 300;
  EXPECT_FALSE(PlanClipLibLayout(low).PreviewShown);

  TClipLibLayoutInput symbols = in;
  symbols.ImagesFolder = false;
  symbols.SymbolsFolder = true;
  const TClipLibLayout s = PlanClipLibLayout(symbols);
  EXPECT_FALSE(s.PreviewShown);
  EXPECT_EQ(s.ColumnWidth, 35);
  EXPECT_TRUE(s.WindowColourBackground);
  // Symbols have lower items than pictures, 34 against 42, as well as narrower columns.
  EXPECT_EQ(s.ItemHeight, 34);

  // An ordinary folder: one column of names, and the smaller panel without the preview.
  TClipLibLayoutInput plain = in;
  plain.ImagesFolder = false;
  plain.ShowPreview = false;
  const TClipLibLayout p = PlanClipLibLayout(plain);
  EXPECT_FALSE(p.ThumbnailsBoxVisible);
  EXPECT_EQ(p.ColumnWidth, 0);
  EXPECT_EQ(p.ItemHeight, 17);
  EXPECT_EQ(p.PreviewPanel.bottom - p.PreviewPanel.top, 21);
}

TEST(ClipLibLayout, LongNamesAreCutWithAnEllipsisAndShownAsHints) {
  // Seven pixels a byte make the cuts easy to follow: 70 pixels hold 10 bytes, "A rathe" and three
  // dots. For the accented name 49 pixels hold 7 bytes. "Caf..." takes 6, and half of the two-byte
  // letter would still fit, but the whole letter would need 8, so it is left out.
  auto measure = [](const std::string& t) { return static_cast<std::int32_t>(t.size()) * 7; };
  EXPECT_EQ(FitClipName("Short", 100, measure), "Short");
  EXPECT_EQ(FitClipName("A rather long clip name", 70, measure), "A rathe...");
  // A character is never cut in half ("é" is two bytes and measures 14 here).
  EXPECT_EQ(FitClipName("Caf\xC3\xA9 au lait", 49, measure), "Caf...");
  // A name does not get the full width of the list: at 180 of 200 pixels it already needs a hint,
  // at 150 it does not.
  EXPECT_TRUE(ClipNameNeedsHint(180, 200, false, 17));
  EXPECT_FALSE(ClipNameNeedsHint(150, 200, false, 17));
  EXPECT_TRUE(ClipNameNeedsHint(160, 200, true, 17)) << "the scroll bar takes its room";
}

// The pointer may be at most 5 pixels from the press: (4, 3) away starts a drag, 6 does not. The
// left button must be the only one held, and the last argument can forbid dragging altogether.
TEST(ClipLibLayout, ADragStartsOnlyWhileThePointerIsNearWhereTheButtonWentDown) {
  EXPECT_TRUE(ClipDragStarts(POINT{10, 10}, POINT{14, 13}, MK_LBUTTON, true));
  EXPECT_FALSE(ClipDragStarts(POINT{10, 10}, POINT{16, 10}, MK_LBUTTON, true));
  EXPECT_FALSE(ClipDragStarts(POINT{10, 10}, POINT{12, 10}, MK_LBUTTON | MK_RBUTTON, true));
  EXPECT_FALSE(ClipDragStarts(POINT{10, 10}, POINT{12, 10}, MK_LBUTTON, false));
}

}  // namespace
