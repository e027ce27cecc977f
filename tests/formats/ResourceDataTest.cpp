/*
 * Checks the lookup of texts in indexed string tables, the resources built into the program, and
 * the glyphs cut from one shared strip. The table tests build their input in memory and read it
 * back by single key or as a whole list; the resource tests pass the data that GetResourceData
 * hands out to the same two readers. The glyph tests draw cells into a bitmap and compare pixels.
 * Screen resolution, proofing hooks and language services are global, so a test that changes them
 * resets them before the next one runs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/Languages.h"
#include "core/text/ProofingHooks.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "platform/gdi/Gdi.h"
#include "tests/support/TestSupport.h"

namespace {

// An indexed string table from (key, text) pairs given in key order.
std::string MakeTable(const std::vector<std::pair<std::int32_t, std::string>>& entries) {
  // The layout is a count, then the keys, then one packed word per entry, then the texts without
  // separators. Numbers are written lowest byte first by shifting, so the host's byte order does
  // not matter.
  std::string out;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto n = static_cast<std::uint32_t>(entries.size());
  put(n);
  for (const auto& e : entries) put(static_cast<std::uint32_t>(e.first));
  // Offsets count from the start of the table. The count takes 4 bytes and each entry two words of
  // 4, so with two entries the first text begins at 4 + 16 = 20.
  std::uint32_t offset = 4 + 8 * n;
  for (const auto& e : entries) {
    // The low 10 bits hold the length and the rest the offset: "one" at offset 20 becomes 20 *
    // 1024 + 3 = 20483. A text must stay below 1024 bytes or its length would spill into the
    // offset.
    put((offset << 10) | static_cast<std::uint32_t>(e.second.size()));
    offset += static_cast<std::uint32_t>(e.second.size());
  }
  for (const auto& e : entries) out += e.second;
  return out;
}

std::string Lookup(const std::string& table, std::int32_t key) {
  // A key that is not found must give an empty text; the preset value would come back if the
  // lookup left its output alone.
  std::string text = "preset";
  LookupIndexedString(table.data(), table.size(), key, text);
  return text;
}

}  // namespace

TEST(IndexedStrings, LookupByKey) {
  const std::string table = MakeTable({{-5, "minus five"}, {10, "ten"}, {20, ""}, {30, "thirty"}, {1000000, "last"}});
  struct Case {
    std::int32_t key;
    const char* text;
  };
  // After the five stored keys come keys below, between and above them, up to the ends of the
  // 32-bit range. Key 20 has an empty text, so by its result it looks the same as a missing key.
  const Case cases[] = {{-5, "minus five"}, {10, "ten"},   {20, ""},  {30, "thirty"}, {1000000, "last"},
                        {-6, ""},           {15, ""},      {31, ""},  {1000001, ""},  {INT32_MIN, ""},
                        {INT32_MAX, ""}};
  for (const auto& c : cases) EXPECT_EQ(Lookup(table, c.key), c.text) << c.key;

  TStringList list;
  // Loading replaces what the list held: the count below is 5, not 6.
  list.Add("stale");
  LoadIndexedStrings(table.data(), table.size(), list);
  ASSERT_EQ(list.Count, 5);
  EXPECT_EQ(list.Get(0), "minus five");
  // The object slot carries the key itself as an integer, not a pointer to anything, and a
  // negative key keeps its sign.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(list.GetObject(0)), -5);
  EXPECT_EQ(list.Get(2), "");
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(list.GetObject(4)), 1000000);
}

TEST(IndexedStrings, EmptyAndDamagedTables) {
  const std::string empty = MakeTable({});
  EXPECT_EQ(Lookup(empty, 0), "");
  TStringList list;
  list.Add("stale");
  LoadIndexedStrings(empty.data(), empty.size(), list);
  EXPECT_EQ(list.Count, 0);

  // A count larger than the table, and a text that runs past its end: nothing outside is read.
  std::string big = MakeTable({{1, "one"}, {2, "two"}});
  // Only the low byte of the count changes, from 2 to 255. That many entries would need 4 + 8 *
  // 255 = 2044 bytes, while the table has 26.
  big[0] = static_cast<char>(0xFF);
  EXPECT_EQ(Lookup(big, 1), "");
  std::string past = MakeTable({{1, "one"}});
  // The entry still claims 3 bytes but only 2 are left; the result is empty, not a shortened "on".
  past.resize(past.size() - 1);
  EXPECT_EQ(Lookup(past, 1), "");
  EXPECT_EQ(Lookup(std::string("\x01\x00", 2), 1), "");
  // The output string still holds the old table bytes, so the empty result shows that it is
  // cleared even without a table.
  LookupIndexedString(nullptr, 0, 1, past);
  EXPECT_EQ(past, "");
}

TEST(ProgramResources, EventNamesAndHelpIndex) {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("EVENTNAMES", "EVENTNAMES", data, size);
  ASSERT_NE(data, nullptr);
  TStringList names;
  LoadIndexedStrings(data, size, names);
  ASSERT_EQ(names.Count, 68);
  EXPECT_EQ(names.Get(0), "Program start");
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(names.GetObject(0)), 200);
  EXPECT_EQ(names.Get(67), "Writing target reached");
  std::string text;
  LookupIndexedString(data, size, 12500, text);
  EXPECT_EQ(text, "Typing - \"end of line\" warning");
  LookupIndexedString(data, size, 12460, text);
  EXPECT_EQ(text, "Overtyping text");

  GetResourceData("helpindex", "HelpIndex", data, size);  // names ignore case
  ASSERT_NE(data, nullptr);
  struct Case {
    std::int32_t context;
    const char* page;
  };
  const Case cases[] = {{24005, "_spellcheck_settings.htm"},
                        {24550, "_general_settings.htm#Measurements"},
                        {100070, "hotkeys.htm"},
                        {6000, "find_replace.htm"},
                        {23001, ""}};
  for (const auto& c : cases) {
    // The text still holds the page of the round before, so 23001, which has no page, also proves
    // that a miss clears it.
    LookupIndexedString(data, size, c.context, text);
    EXPECT_EQ(text, c.page) << c.context;
  }
}

TEST(ProgramResources, MissingResourcesAndFiles) {
  // Both outputs start with values that a failed search must overwrite.
  const void* data = &data;
  std::size_t size = 99;
  GetResourceData("NOSUCHTHING", "EVENTNAMES", data, size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  // Both words exist as resources, but not as this pair, so type and name have to match together.
  GetResourceData("EVENTNAMES", "HELPINDEX", data, size);
  EXPECT_EQ(data, nullptr);

  const auto dir = testsupport::TempDir("resources");
  EXPECT_TRUE(SaveResourceToFile("HELPINDEX", "HELPINDEX", (dir / "help.bin").string()));
  GetResourceData("HELPINDEX", "HELPINDEX", data, size);
  EXPECT_EQ(testsupport::ReadFile(dir / "help.bin"), std::string(static_cast<const char*>(data), size));
  // A missing resource still makes the file, empty, and reports success.
  EXPECT_TRUE(SaveResourceToFile("NOSUCHTHING", "HELPINDEX", (dir / "none.bin").string()));
  EXPECT_TRUE(std::filesystem::exists(dir / "none.bin"));
  EXPECT_EQ(std::filesystem::file_size(dir / "none.bin"), 0u);
  EXPECT_FALSE(SaveResourceToFile("HELPINDEX", "HELPINDEX", (dir / "no" / "folder.bin").string()));
}

TEST(ProgramResources, SharedGlyphCells) {
  EXPECT_EQ(SharedGlyphCell(0).X, 0);
  // The first 21 cells are 16 wide, so cell 20 starts at 320 and cell 21 at 336. From there on
  // they are 21 wide: cell 31 starts at 336 + 10 * 21 = 546 and ends at 567, the width of the
  // strip.
  EXPECT_EQ(SharedGlyphCell(20).X, 320);
  EXPECT_EQ(SharedGlyphCell(20).Width, 16);
  EXPECT_EQ(SharedGlyphCell(21).X, 336);
  EXPECT_EQ(SharedGlyphCell(21).Width, 21);
  EXPECT_EQ(SharedGlyphCell(31).X, 546);
  EXPECT_EQ(SharedGlyphCell(31).X + SharedGlyphCell(31).Width, 567);
}

// The language list marks the languages with a spellchecker with the
// strip's spellchecker glyph once start-up installed the glyph drawer.
TEST(ProgramResources, LanguageItemsShowTheSpellcheckerGlyph) {
  InstallSharedGlyphServices();
  ProofingHooks().HasSpellchecker = [](std::int32_t lang) { return lang == 1033; };
  TLangManager manager;
  manager.LoadLanguages();
  auto glyphInk = [&](std::int32_t lang) {
    TBitmap item;
    item.SetPixelFormat(pf24bit);
    item.SetSize(200, 24);
    TCanvas* canvas = item.GetCanvas();
    canvas->Brush->WriteColor(0xFFFFFF);
    manager.DrawLanguageItem(lang, canvas, false, RECT{0, 0, 200, 24});
    int ink = 0;
    // Only the glyph's place at the left edge is counted. The language name is drawn further
    // right; if it reached into this area, the zero expected for 1031 would fail.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 3 + ScaleByScreenDpi(16); ++x)
        if (canvas->ReadPixel(x, y) != 0xFFFFFF) ++ink;
    return ink;
  };
  EXPECT_GT(glyphInk(1033), 20);
  EXPECT_EQ(glyphInk(1031), 0);
  ProofingHooks().HasSpellchecker = nullptr;
  LangServices() = TLangServices{};
}

namespace {

// The pixel at (X, Y) of a 24-bit bitmap as 0xRRGGBB.
std::uint32_t PixelAt(TBitmap& bitmap, int x, int y) {
  // The bytes of a pixel lie in the order blue, green, red. The caller must keep x and y inside
  // the bitmap.
  const std::uint8_t* p = bitmap.GetScanLine(y) + 3 * x;
  return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Sets the screen resolution for one scope. The destructor goes back to 96 rather than to the
// earlier value, and it also runs when an ASSERT leaves the test early.
struct DisplayDpi {
  explicit DisplayDpi(int dpi) { SetDisplayMetrics(0, 0, dpi, dpi); }
  ~DisplayDpi() { SetDisplayMetrics(0, 0, 96, 96); }
};

}  // namespace

TEST(SharedGlyphs, StripHoldsEveryGlyph) {
  TPNGImage strip;
  LoadPngResource("SHAREDGLYPHS", strip);
  ASSERT_EQ(strip.GetWidth(), 567);
  ASSERT_EQ(strip.GetHeight(), SharedGlyphHeight);
  // Every cell draws something besides the background colour (red 128, green 128, blue 0).
  TBitmap glyph;
  for (int index = 0; index < SharedGlyphCount; ++index) {
    DrawSharedGlyph(index, glyph, 0x00FFFFFF);
    bool drawn = false;
    for (int y = 0; y < glyph.GetHeight(); ++y)
      for (int x = 0; x < glyph.GetWidth(); ++x) drawn = drawn || PixelAt(glyph, x, y) != 0xFFFFFF;
    EXPECT_TRUE(drawn) << "glyph " << index;
  }
}

TEST(SharedGlyphs, DrawnOnTheBackgroundColour) {
  const DisplayDpi dpi(96);
  TBitmap glyph;
  // Glyph 0, the folder: its top-left pixel is background, (0, 4) the folder's outline.
  DrawSharedGlyph(0, glyph, 0x00336699);  // a TColor: blue 0x33, green 0x66, red 0x99
  EXPECT_EQ(glyph.ReadPixelFormat(), pf24bit);
  EXPECT_EQ(glyph.GetWidth(), 16);
  EXPECT_EQ(glyph.GetHeight(), 16);
  EXPECT_EQ(PixelAt(glyph, 0, 0), 0x996633u);
  EXPECT_EQ(PixelAt(glyph, 0, 4), 0xB88618u);
  DrawSharedGlyph(21, glyph, 0);
  EXPECT_EQ(glyph.GetWidth(), 21);
  EXPECT_EQ(glyph.GetHeight(), 16);
  EXPECT_EQ(PixelAt(glyph, 20, 15), 0u);
  // An index outside the strip: an empty cell.
  DrawSharedGlyph(32, glyph, 0x00FFFFFF);
  // Index 32 is one past the last cell; it gets the narrow width of 16 and nothing but background.
  EXPECT_EQ(glyph.GetWidth(), 16);
  EXPECT_EQ(PixelAt(glyph, 8, 8), 0xFFFFFFu);
}

TEST(SharedGlyphs, ScaledToTheScreenResolution) {
  const DisplayDpi dpi(144);
  TBitmap glyph;
  DrawSharedGlyph(0, glyph, 0x00FFFFFF);
  EXPECT_EQ(glyph.GetWidth(), 24);
  EXPECT_EQ(glyph.GetHeight(), 24);
  EXPECT_EQ(PixelAt(glyph, 0, 0), 0xFFFFFFu);
  DrawSharedGlyph(21, glyph, 0x00FFFFFF);
  // 21 * 144 / 96 is 31.5, and the fraction is dropped.
  EXPECT_EQ(glyph.GetWidth(), 31);
  EXPECT_EQ(glyph.GetHeight(), 24);
}
