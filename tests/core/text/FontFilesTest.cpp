// Private fonts (portable mode) and the listing of font files for embedding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text/FontManager.h"
#include "tests/support/TestSupport.h"

namespace {

// A copy of Liberation Mono whose family is called "Quillorium Mono".
std::filesystem::path MakeRenamedFont(const std::filesystem::path& dir) {
  // Works on the raw bytes of an installed font, so the copy stays a real, loadable font and
  // differs only in its names.
  std::string data = testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement is never scanned again.
    for (std::size_t p = data.find(from); p != std::string::npos; p = data.find(from, p + to.size()))
      data.replace(p, from.size(), to);
  };
  // Big-endian UTF-16 for ASCII text: a zero byte goes before each character, so "Li" becomes 00
  // 4C 00 69.
  auto be16 = [](const std::string& s) {
    std::string out;
    for (char c : s) out += '\0', out += c;
    return out;
  };
  // Both names are 15 characters long (30 bytes in UTF-16). A name of another length would shift
  // the data behind it and break the table offsets in the font.
  replaceAll("Liberation Mono", "Quillorium Mono");
  replaceAll(be16("Liberation Mono"), be16("Quillorium Mono"));
  // The font lies one level below "fonts", so the portable folder test passes only if subfolders
  // are searched too.
  std::filesystem::create_directories(dir / "fonts" / "deeper");
  auto file = dir / "fonts" / "deeper" / "Quillorium.ttf";
  std::ofstream(file, std::ios::binary) << data;
  std::ofstream(dir / "fonts" / "broken.ttf", std::ios::binary) << "not a font at all";
  return file;
}

// Counts how often the system enumerates a family, independently of the manager's own lists. The
// name is widened character by character, so it must be ASCII.
int CountFamily(const std::string& name) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW filter;
  filter.lfCharSet = DEFAULT_CHARSET;
  std::u16string w(name.begin(), name.end());
  std::copy(w.begin(), w.end(), filter.lfFaceName);
  int n = 0;
  // The callback counts through the LPARAM pointer and returns 1, because 0 would end the
  // enumeration early.
  EnumFontFamiliesExW(
      dc, &filter, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) { return ++*reinterpret_cast<int*>(p), 1; },
      reinterpret_cast<LPARAM>(&n), 0);
  DeleteDC(dc);
  return n;
}

TEST(PrivateFonts, PortableFolderFontsLiveAsLongAsTheManager) {
  auto dir = testsupport::TempDir("portable-fonts");
  MakeRenamedFont(dir);
  int broadcasts = 0;
  // Both hooks are static and must be set before the manager is built, since its construction
  // already loads the folder and broadcasts.
  TFontManager::PortableFontFolder = (dir / "fonts").string();
  TFontManager::BroadcastFontChange = [&] { ++broadcasts; };
  {
    TFontManager fm;
    EXPECT_EQ(fm.PrivateFontFiles.Count, 1);  // the broken file is skipped
    EXPECT_EQ(broadcasts, 1);
    EXPECT_GE(fm.IndexOfFamily("Quillorium Mono"), 0);
    EXPECT_GT(CountFamily("Quillorium Mono"), 0);
  }
  // One broadcast came from loading and one from the manager's destruction at the end of the inner
  // block.
  EXPECT_EQ(broadcasts, 2);
  EXPECT_EQ(CountFamily("Quillorium Mono"), 0);
  TFontManager::PortableFontFolder.clear();
  // The lambda refers to a local counter, so it must not outlive this test.
  TFontManager::BroadcastFontChange = nullptr;
}

TEST(FontFiles, EveryFamilyOffersFourStyles) {
  auto dir = testsupport::TempDir("font-files");
  auto renamed = MakeRenamedFont(dir);
  const std::string lib = "/usr/share/fonts/truetype/liberation2/";
  // The explicit lengths are needed because the data contains zero bytes, at which a plain C
  // string would end.
  std::ofstream(dir / "truncated.ttf", std::ios::binary) << std::string("\x00\x01\x00\x00\x7F\xFF", 6);
  std::ofstream(dir / "collection.ttc", std::ios::binary) << std::string("ttcf\x00\x01\x00\x00\x7F\xFF\xFF\xFF", 12);
  std::vector<std::string> files = {lib + "LiberationSans-Regular.ttf", lib + "LiberationSans-Bold.ttf",
                                    lib + "LiberationSans-Italic.ttf", lib + "LiberationSans-BoldItalic.ttf",
                                    renamed.string(), (dir / "truncated.ttf").string(),
                                    (dir / "collection.ttc").string(), (dir / "missing.ttf").string()};
  TStringList names;
  TList entries;
  ListFontFilesOf(files, names, entries);
  // Two usable families times four styles. The truncated, collection and missing files add no rows
  // and do not stop the listing.
  ASSERT_EQ(names.Count, 8);
  for (std::int32_t i = 1; i < names.Count; ++i) EXPECT_LE(names.Ref(i - 1), names.Ref(i));
  int styles[2] = {0, 0};
  for (std::int32_t i = 0; i < names.Count; ++i) {
    // The object slot of a name holds an index into entries, not a pointer.
    auto* e = entries.Get<TFontFileEntry>(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(names.GetObject(i))));
    const int which = names.Ref(i) == "Liberation Sans" ? 0 : 1;
    if (which == 1) {
      EXPECT_EQ(names.Ref(i), "Quillorium Mono");
      EXPECT_EQ(e->FileName, renamed.string());  // the regular file stands for every style
    }
    // One bit per style: styles 0 to 3 give 1 + 2 + 4 + 8 = 0xF. With eight rows in all, two full
    // masks mean that no style is repeated.
    styles[which] |= 1 << e->Style;
  }
  EXPECT_EQ(styles[0], 0xF);
  EXPECT_EQ(styles[1], 0xF);
  entries.FreeEachItem();
  // The installed files list the project's families.
  TStringList all;
  TList allFiles;
  ListFontFiles(all, allFiles);
  EXPECT_GE(all.IndexOf("Liberation Serif"), 0);
  allFiles.FreeEachItem();
}

}  // namespace
