// The desktop's file-type icons through SHGetFileInfoW (the headless back end
// gives its plain page for every type).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/FileIcons.h"
#include "tests/support/TestSupport.h"

namespace {

// GetIconInfo hands its caller fresh copies of the colour and mask bitmaps, so both are deleted
// here once the width is read. A failure gives -1, which cannot match an icon size from
// GetSystemMetrics.
int iconWidth(HICON Icon) {
  ICONINFO info{};
  if (!GetIconInfo(Icon, &info)) return -1;
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bm.bmWidth;
}

}  // namespace

TEST(FileIconsTest, SmallAndLargeIconsComeForFilesThatDoNotExistWithoutMakingOne) {
  SetBackend(std::make_unique<THeadlessBackend>());
  const std::filesystem::path dir = testsupport::TempDir("file-icons");
  const std::filesystem::path missing = dir / "letter.rtf";
  const std::u16string wide = Utf8ToWide(missing.string());
  // SHGFI_ICON without SHGFI_SMALLICON asks for the large icon, so the rounds cover small, small
  // by attributes alone, and large.
  for (const UINT flags : {SHGFI_ICON | SHGFI_SMALLICON, SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES,
                           UINT{SHGFI_ICON}}) {
    SCOPED_TRACE(flags);
    SHFILEINFOW info{};
    ASSERT_NE(SHGetFileInfoW(wide.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags), 0u);
    ASSERT_TRUE(info.hIcon);
    EXPECT_EQ(iconWidth(info.hIcon), GetSystemMetrics((flags & SHGFI_SMALLICON) ? SM_CXSMICON : SM_CXICON));
    EXPECT_TRUE(DestroyIcon(info.hIcon));
  }
  // Asking by name must leave the disk alone: letter.rtf was never written and must not appear as
  // a side effect.
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  SHFILEINFOW info{};
  // A null name and a null result structure must each give 0, the failure value.
  EXPECT_EQ(SHGetFileInfoW(nullptr, 0, &info, sizeof info, SHGFI_ICON), 0u);
  EXPECT_EQ(SHGetFileInfoW(wide.c_str(), 0, nullptr, sizeof info, SHGFI_ICON), 0u);
}

TEST(FileIconsTest, ThePlainPageIsAnOpaqueSheetWithAFoldedCorner) {
  const TIconImage page = TBackend::PlainDocumentIcon(16);
  ASSERT_EQ(page.Width, 16);
  ASSERT_EQ(page.Pixels.size(), 256u);
  // Pixels lie row by row, so (6, 8) reads element 8 * 16 + 6 = 134; the top byte of each pixel is
  // its opacity.
  const auto at = [&](int X, int Y) { return page.Pixels[Y * 16 + X]; };
  EXPECT_EQ(at(6, 8), 0xFFFFFFFFu);      // the sheet
  EXPECT_EQ(at(0, 8) >> 24, 0u);         // beside it: clear
  EXPECT_EQ(at(14, 0) >> 24, 0u);        // the corner folded away
  EXPECT_EQ(at(11, 3), 0xFFD8D8D8u);     // the flap
}
