// The List Gallery: the built-in entries and their groups, picture bullets
// from the clip library, what a stored gallery that cannot serve is replaced
// with, the round trip through the settings text, and the gallery changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "codecs/images/PictureClasses.h"
#include "operations/LoadServices.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/dialogs/lists/ListGallery.h"
#include "ui/shell/ClipLibrary.h"

using namespace dlgtest;

namespace {

// A 24-bit BMP of W x H grey pixels.
std::vector<char> bmp(int W, int H) {
  // A BMP row is padded to a multiple of 4 bytes, and 54 is the 14-byte file header plus the
  // 40-byte info header. For 40 x 20 a row is 120 bytes and the file 54 + 120 * 20 = 2454; a width
  // of 10 would pad 30 bytes to 32.
  const int row = (W * 3 + 3) / 4 * 4, size = 54 + row * H;
  // Equal bytes in all three channels make the pixels grey. The fill covers the header too, so the
  // fields that must be zero are written out below.
  std::vector<char> b(static_cast<std::size_t>(size), 0x60);
  auto put = [&](int At, std::uint32_t V, int N) {
    // Lowest byte first, as the format wants: a size of 2454 (0x0996) is stored as 96 09 00 00.
    for (int i = 0; i < N; ++i) b[static_cast<std::size_t>(At + i)] = static_cast<char>((V >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(size), 4);
  put(6, 0, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(W), 4);
  put(22, static_cast<std::uint32_t>(H), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(30, 0, 4);
  put(34, static_cast<std::uint32_t>(row * H), 4);
  put(38, 2835, 4);
  put(42, 2835, 4);
  put(46, 0, 4);
  put(50, 0, 4);
  return b;
}

// Ids in the order of the gallery document's list table, so a comparison checks the order as well
// as the entries.
std::vector<std::int32_t> galleryIds() {
  std::vector<std::int32_t> ids;
  TDoc& doc = ListGalleryDoc();
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i) ids.push_back(doc.Lists->Get<TAutoList>(i)->ListId);
  return ids;
}

// Gives a test a clip library folder of its own and starts it with no gallery loaded. The internal
// options are put back afterwards, because they hold the default indexes that the gallery
// functions change.
class ListGallery : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    RegisterCodecPictureFormats();
    InstallDocumentLoadServices();
    savedInternal = Options.Internal;
    // The test's name in the path keeps the tests of this fixture apart; the folder is emptied
    // first in case an earlier run left files in it.
    folder = std::filesystem::temp_directory_path() /
             ("quillora-gallery-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    GetClipLibrary().RootOverride = folder.string();
    // This scan sees an empty folder. A test that adds pictures has to call Rescan again before it
    // loads the gallery.
    GetClipLibrary().Rescan();
    FreeListGallery();
  }
  // Gallery and library are freed while the folder still exists, and the options are restored
  // last, after the gallery that works with them is gone.
  void TearDown() override {
    FreeListGallery();
    FreeClipLibrary();
    std::filesystem::remove_all(folder);
    Options.Internal = savedInternal;
    TDialogTest::TearDown();
  }
  std::filesystem::path folder;
  TInternalOptions savedInternal;
};

TEST_F(ListGallery, TheBuiltInGalleryGroupsItsTwentyListsByKind) {
  LoadListGalleryFrom("");
  // The order goes by kind, not by number: 65555 stands among the eight bulleted lists, then come
  // 65543 to 65549 numbered and 65550 to 65554 outline.
  EXPECT_EQ(galleryIds(), (std::vector<std::int32_t>{65536, 65537, 65538, 65539, 65555, 65540, 65541, 65542, 65543,
                                                     65544, 65545, 65546, 65547, 65548, 65549, 65550, 65551, 65552,
                                                     65553, 65554}));
  EXPECT_EQ(ListGalleryGroup(lkBulleted).size(), 8u);
  EXPECT_EQ(ListGalleryGroup(lkNumbered).size(), 7u);
  EXPECT_EQ(ListGalleryGroup(lkOutline).size(), 5u);
  EXPECT_EQ(DefaultGalleryList(lkNumbered)->ListId, 65543);
  EXPECT_FALSE(ListGalleryChanged());
  // Entries as the table gives them: font, style, alignment, indents, legal numbering.
  const TFontManager& fonts = *GetFontManager();
  // Level counts from 0 and indents are in twips. A negative First hangs the label: -360 with a
  // left indent of 720 starts it at 360. A null Font means that the label's font is not checked.
  const struct {
    std::int32_t Id, Level;
    const char* Font;
    std::int32_t Style, Alignment, First, Left;
    std::uint8_t Legal;
  } cases[] = {
      {65536, 0, "Symbol", nsFirstBullet, 0, -360, 720, 0},   {65539, 0, "Wingdings", nsFirstBullet, 0, -360, 720, 0},
      {65555, 0, "Symbol", nsFirstBullet, 0, -360, 720, 0},   {65545, 0, nullptr, nsUpperRoman, 2, -360, 720, 0},
      {65549, 0, nullptr, nsLowerRoman, 2, -360, 720, 0},     {65551, 3, nullptr, nsDecimal, 0, -648, 1728, 0},
      {65552, 4, "Symbol", nsFirstBullet, 0, -360, 1800, 0},  {65553, 1, nullptr, nsDecimalLeadingZero, 0, 0, 0, 1},
      {65553, 3, nullptr, nsLowerRoman, 0, -144, 864, 0},     {65554, 8, nullptr, nsLowerRoman, 0, 0, 5760, 0},
  };
  TDoc& doc = ListGalleryDoc();
  for (const auto& c : cases) {
    const TAutoList* list = nullptr;
    for (std::int32_t i = 0; i < doc.Lists->Count; ++i)
      if (doc.Lists->Get<TAutoList>(i)->ListId == c.Id) list = doc.Lists->Get<TAutoList>(i);
    ASSERT_NE(list, nullptr) << c.Id;
    const TListLevel& l = list->LevelDefs[static_cast<std::size_t>(c.Level)];
    if (c.Font) {
      // Font is an index into the font table, so a negative value has to stop the test before the
      // lookup.
      ASSERT_GE(l.LabelCharFormat.Font, 0) << c.Id;
      EXPECT_EQ(fonts.Fonts.Get<TRegFont>(l.LabelCharFormat.Font)->Name, c.Font) << c.Id;
    }
    EXPECT_EQ(l.NumberStyle, c.Style) << c.Id;
    EXPECT_EQ(l.LabelAlignment, c.Alignment) << c.Id;
    EXPECT_EQ(l.LevelParFormat.FirstIndent, c.First) << c.Id;
    EXPECT_EQ(l.LevelParFormat.LeftIndent, c.Left) << c.Id;
    EXPECT_EQ(l.Legal, c.Legal) << c.Id;
  }
}

TEST_F(ListGallery, PicturesOfTheBulletsFolderBecomeBulletedEntriesAfterTheBuiltInOnes) {
  const auto bullets = folder / "Images" / "Bullets";
  std::filesystem::create_directories(bullets);
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    const auto data = bmp(40, 20);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the library is scanned.
    std::ofstream(bullets / name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  // Has the right extension but no picture inside. The count of 11 below, 8 built-in lists and 3
  // pictures, shows that it gets no entry.
  std::ofstream(bullets / "broken.bmp") << "not a picture";
  GetClipLibrary().Rescan();
  EXPECT_EQ(ListGalleryBulletFolder(), bullets.string() + "/");
  LoadListGalleryFrom("");
  const auto& group = ListGalleryGroup(lkBulleted);
  ASSERT_EQ(group.size(), 11u);
  TDoc& doc = ListGalleryDoc();
  // Right after the last built-in bulleted list, in folder order.
  for (std::int32_t i = 8; i < 11; ++i) {
    const TAutoList& list = *doc.Lists->Get<TAutoList>(i);
    // PictureBullet is an id looked up in the document's Refs, and 0 stands for no picture.
    ASSERT_NE(list.LevelDefs[0].PictureBullet, 0) << i;
    const auto* picture = dynamic_cast<TDocObject*>(doc.Refs.Get(list.LevelDefs[0].PictureBullet));
    ASSERT_NE(picture, nullptr);
    // 40 pixels give 600 twips, 15 for a pixel, which is 96 to the inch; the 2835 pixels per metre
    // in the file's header, about 72 to the inch, would give 800.
    EXPECT_EQ(picture->Params->Width, 600);
    // 105 % of 600 twips needs a hanging indent of 720: three steps of 90.
    EXPECT_EQ(list.LevelDefs[0].LevelParFormat.FirstIndent, -630);
    // Both indents grow by the same 270: -360 - 270 = -630 and 720 + 270 = 990. The label
    // therefore still starts at 360, as in a built-in entry.
    EXPECT_EQ(list.LevelDefs[0].LevelParFormat.LeftIndent, 990);
  }
  // The first numbered list moved from index 8 to 11, behind the three pictures.
  EXPECT_EQ(doc.Lists->Get<TAutoList>(11)->ListId, 65543);
}

TEST_F(ListGallery, AnEmptyBulletsFolderAddsNothing) {
  std::filesystem::create_directories(folder / "Images" / "Bullets");
  GetClipLibrary().Rescan();
  LoadListGalleryFrom("");
  EXPECT_EQ(ListGalleryGroup(lkBulleted).size(), 8u);
}

TEST_F(ListGallery, AStoredGalleryThatCannotServeGivesTheBuiltInOne) {
  // Text that is no gallery at all.
  LoadListGalleryFrom("{\\rtf1 no lists here\\par}");
  EXPECT_EQ(galleryIds().size(), 20u);
  // Freed in between, so that the 20 entries counted next come from the second load and not from
  // the first.
  FreeListGallery();
  LoadListGalleryFrom("garbage");
  EXPECT_EQ(galleryIds().size(), 20u);

  // A gallery whose numbered lists were all deleted: built in again, defaults back to the first entries.
  LoadListGalleryFrom("");
  TDoc& doc = ListGalleryDoc();
  // Runs from the end, because DeleteAt shifts the entries behind the deleted one and a forward
  // loop would skip some.
  for (std::int32_t i = doc.Lists->Count; i-- > 0;) {
    auto* list = doc.Lists->Get<TAutoList>(i);
    if (list->GetListKind() != lkNumbered) continue;
    doc.Lists->DeleteAt(i);
    // The list leaves the table and the references before it is deleted, since IdOf has to find it
    // by its pointer.
    doc.Refs.Remove(doc.Refs.IdOf(list));
    delete list;
  }
  const std::string stored = SaveListGalleryText();
  ASSERT_FALSE(stored.empty());
  // Set after the text was saved, so the zeros expected below can come only from the load that
  // puts the built-in gallery in place of the stored one.
  Options.Internal.DefBulList = 3;
  Options.Internal.DefOutlList = 2;
  LoadListGalleryFrom(stored);
  EXPECT_EQ(ListGalleryGroup(lkNumbered).size(), 7u);
  EXPECT_EQ(Options.Internal.DefBulList, 0);
  EXPECT_EQ(Options.Internal.DefOutlList, 0);
}

TEST_F(ListGallery, TheSettingsTextKeepsEveryEntryAndItsOrder) {
  LoadListGalleryFrom("");
  TAutoList* moved = ListGalleryGroup(lkOutline)[2];
  // The third outline list goes up one place, so the stored order differs from the built-in one
  // and falling back to the built-in gallery would not pass for a round trip.
  ASSERT_TRUE(MoveInListGallery(*moved, -1));
  const std::vector<std::int32_t> before = galleryIds();
  // The levels are copied out before the load, so the comparison does not rest on pointers into
  // the gallery that the load replaces.
  std::vector<std::unique_ptr<TAutoList>> copies;
  for (std::int32_t i = 0; i < ListGalleryDoc().Lists->Count; ++i) {
    copies.push_back(std::make_unique<TAutoList>());
    copies.back()->AssignLevels(*ListGalleryDoc().Lists->Get<TAutoList>(i));
  }
  const std::string text = SaveListGalleryText();
  LoadListGalleryFrom(text);
  // The ids are compared by number alone; the order is checked through the levels of the entries,
  // place by place.
  EXPECT_EQ(galleryIds().size(), before.size());
  for (std::size_t i = 0; i < copies.size(); ++i)
    EXPECT_TRUE(ListLevelsEqual(*copies[i], *ListGalleryDoc().Lists->Get<TAutoList>(static_cast<std::int32_t>(i)), 0))
        << "entry " << i;
}

TEST_F(ListGallery, ChangesKeepTheDefaultWithItsListAndMarkTheGallery) {
  LoadListGalleryFrom("");
  // A reference, not a copy: the checks below read the group again after a move and a deletion and
  // expect it to have followed.
  const auto& group = ListGalleryGroup(lkNumbered);
  TAutoList* first = group[0];
  TAutoList* second = group[1];
  // The default cannot go.
  EXPECT_FALSE(DeleteFromListGallery(*first));
  EXPECT_FALSE(ListGalleryChanged());
  // Moving the default keeps it the default.
  ASSERT_TRUE(MoveInListGallery(*first, 1));
  EXPECT_EQ(group[1], first);
  EXPECT_EQ(DefaultGalleryList(lkNumbered), first);
  // The default is stored as an index within its kind, so it has to go from 0 to 1 along with the
  // list.
  EXPECT_EQ(Options.Internal.DefNumList, 1);
  // After the move the second list stands first in its group, and there is no place above it to go
  // to.
  EXPECT_FALSE(MoveInListGallery(*second, -1));
  EXPECT_TRUE(ListGalleryChanged());
  // Deleting the entry before the default moves the default's index.
  ASSERT_TRUE(DeleteFromListGallery(*second));
  EXPECT_EQ(DefaultGalleryList(lkNumbered), first);
  EXPECT_EQ(Options.Internal.DefNumList, 0);
  EXPECT_EQ(group.size(), 6u);
  // An added entry goes after the last list of its kind or a lower one.
  TAutoList* added = AddToListGallery(*ListGalleryGroup(lkBulleted)[0]);
  // The eight bulleted lists take the indexes 0 to 7, so the new one comes at 8, before the
  // numbered lists.
  EXPECT_EQ(ListGalleryDoc().Lists->IndexOfItem(added), 8);
  EXPECT_EQ(ListGalleryGroup(lkBulleted).back(), added);
  SetDefaultGalleryList(*added);
  EXPECT_EQ(DefaultGalleryList(lkBulleted), added);
  RestoreDefaultListGallery();
  EXPECT_EQ(galleryIds().size(), 20u);
  // The added entry was the default at index 8 of its group; restoring the gallery takes the
  // default back to the first entry.
  EXPECT_EQ(Options.Internal.DefBulList, 0);
  EXPECT_FALSE(ListGalleryChanged());
}

}  // namespace
