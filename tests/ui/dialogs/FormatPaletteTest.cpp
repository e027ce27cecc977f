// The Format Palette's data: the built-in palette from its truncated RTF
// text, naming new items, the name check, the brush match, and the palette
// stored in and read back from the registry and ini stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/Settings.h"
#include "document/model/Formats.h"
#include "platform/registry/Registry.h"
#include "document/model/Styles.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/dialogs/format/FormatPalette.h"

namespace {

namespace fs = std::filesystem;

// Gives "(none)" when Item returns null, so a wrong index shows up as a readable mismatch instead
// of a crash inside the test.
std::string name(const TFormatPalette& P, std::int32_t I) { return P.Item(I) ? P.Item(I)->Name : "(none)"; }

TEST(FormatPalette, BuiltInPaletteHasTwentyTwoItemsAndIsNotStored) {
  // With no store to read from, the palette comes from the built-in text and Customised stays
  // false.
  TFormatPalette palette(nullptr);
  // An ASSERT, because the lines below dereference items as far as index 21 without a null check.
  ASSERT_EQ(palette.Count(), 22);
  EXPECT_FALSE(palette.Customised);
  EXPECT_EQ(name(palette, 0), "No formatting");
  EXPECT_EQ(palette.Item(1)->CharFormat.Bold, 1);
  EXPECT_EQ(name(palette, 4), "Bold Red");
  EXPECT_EQ(palette.Item(4)->CharFormat.Color, 0x0000FF);  // red, as 0x00BBGGRR
  EXPECT_EQ(palette.Item(14)->CharFormat.Spacing, -25);  // quarter points
  // The text ends right after the last name and still loads whole.
  EXPECT_EQ(name(palette, 21), "Engraved");
  EXPECT_EQ(palette.Item(21)->CharFormat.Engrave, 1);

  const fs::path file = testsupport::TempDir("format-palette-builtin") / "settings.ini";
  {
    TIniFile ini(file.string(), 1);
    // A prefix other than the program's own, so the check after Save proves that the caller's
    // value survives the call.
    ini.Prefix = "\\Elsewhere\\";
    palette.Save(ini);
    EXPECT_EQ(ini.Prefix, "\\Elsewhere\\");  // put back
    // A second TIniFile opens the same path below, so anything Save had written must reach the
    // disk first.
    ini.Flush();
  }
  TIniFile read(file.string(), 0);
  read.Prefix = "\\Software\\Quillora Word Processor\\";
  EXPECT_EQ(read.ReadLongString("FormatPalette", "absent"), "");
}

TEST(FormatPalette, NewItemsTakeTheSmallestFreeNumber) {
  TFormatPalette palette(nullptr);
  // AddItem returns the new item's index: the built-in items fill 0 to 21, so the first addition
  // lands at 22.
  EXPECT_EQ(palette.AddItem(), 22);
  palette.AddItem();
  palette.AddItem();
  EXPECT_TRUE(palette.Customised);
  EXPECT_EQ(name(palette, 22), "Format 1");
  EXPECT_EQ(name(palette, 23), "Format 2");
  EXPECT_EQ(name(palette, 24), "Format 3");
  // A new item starts with its attributes unset, which differs from 0, meaning explicitly not
  // bold.
  EXPECT_EQ(palette.Item(22)->CharFormat.Bold, FormatUnset);
  // Removing "Format 2" leaves 1 and 3 in use. The next name fills that gap and does not go on to
  // "Format 4".
  palette.DeleteItem(23);
  ASSERT_EQ(palette.Count(), 24);
  EXPECT_EQ(name(palette, palette.AddItem()), "Format 2");
}

TEST(FormatPalette, NameCheck) {
  TFormatPalette palette(nullptr);
  // A null message means the name is accepted; otherwise it is the exact text expected from
  // NameProblem.
  struct Case {
    std::string name;
    const char* message;
  };
  // The duplicate test ignores letter case: "bold RED" collides with item 4, "Bold Red", and the
  // message quotes the name as typed. All names are tried on item 2, which is not compared with
  // itself.
  const Case cases[] = {
      {"", "Format name cannot be blank."},
      {std::string(256, 'x'), "Format name cannot be longer than 255 characters."},
      {"bold RED", "The Format Palette already includes a format with the \"bold RED\" name.\nPlease choose another name."},
      {std::string(255, 'x'), nullptr},
      // Counted in characters: 255 two-byte letters pass, 256 do not.
      {[] { std::string s; for (int i = 0; i < 255; ++i) s += "\xC3\xA9"; return s; }(), nullptr},
      {[] { std::string s; for (int i = 0; i < 256; ++i) s += "\xC3\xA9"; return s; }(),
       "Format name cannot be longer than 255 characters."},
      {"ITALIC", nullptr},  // item 2's own name in other letters
  };
  for (const Case& c : cases) {
    // The first 20 bytes are enough to tell the cases apart without filling a failure report with
    // 255 letters.
    SCOPED_TRACE(c.name.substr(0, 20));
    std::string message;
    const char* problem = palette.NameProblem(2, c.name, message);
    if (c.message) {
      ASSERT_NE(problem, nullptr);
      EXPECT_EQ(message, c.message);
    } else {
      EXPECT_EQ(problem, nullptr) << message;
    }
  }
}

TEST(FormatPalette, BrushMatchIgnoresStyleAndList) {
  TFormatPalette palette(nullptr);
  const TStyle& bold = *palette.Item(1);
  SetBrushCharFormat(bold.CharFormat);
  SetFontFormatCopied(true);
  // A copy of the item's own paragraph format with only the style and list changed, so a match
  // shows that those two fields are left out of the comparison.
  TParFormat par = bold.ParFormat;
  par.StyleIndex = 3;
  par.List = 5;
  SetParFormatClipboard(par, "");
  EXPECT_TRUE(palette.IsInFormatBrush(1));
  EXPECT_FALSE(palette.IsInFormatBrush(2));
  // Both copied formats are still in place here. Clearing the font flag alone is enough to end the
  // match.
  SetFontFormatCopied(false);
  EXPECT_FALSE(palette.IsInFormatBrush(1));
  // The clipboard is shared by the whole program, so it is emptied before other tests run.
  ParFormatClipboard.Valid = 0;
}

TEST(FormatPalette, ACustomisedPaletteRoundTripsAndABrokenOneFallsBack) {
  // The palette is kept under the program's own root whatever prefix the
  // store had; the registry lives in a private hive of this test.
  setenv("XDG_CONFIG_HOME", testsupport::TempDir("config-format-palette").c_str(), 1);
  // Comes after the setenv, so that a hive loaded earlier is dropped and the next registry access
  // uses the private directory.
  RegUnloadUserHive();
  const std::string file = (testsupport::TempDir("format-palette-store") / "settings.ini").string();
  // Each call of a factory makes a new store object, so what is read back comes from the storage
  // and not from the writer's memory. The registry ignores the Write flag; the ini file turns it
  // into mode 1 or 0.
  const std::vector<std::pair<std::string, std::function<std::unique_ptr<TSettingsStorage>(bool)>>> stores = {
      {"registry", [](bool) { return std::unique_ptr<TSettingsStorage>(std::make_unique<TRegistryEx>()); }},
      {"ini", [file](bool Write) {
         return std::unique_ptr<TSettingsStorage>(std::make_unique<TIniFile>(file, Write ? 1 : 0));
       }}};
  for (const auto& [store, make] : stores) {
    SCOPED_TRACE(store);
    {
      TFormatPalette palette(nullptr);
      // One item goes and one is added, so the count stays at 22 and cannot reveal a wrongly
      // loaded built-in palette. The names can: "Bold" moves up to index 0 and "Format 1" ends at
      // 21.
      palette.DeleteItem(0);
      palette.Item(palette.AddItem())->CharFormat.Italic = 1;
      auto w = make(true);
      w->Prefix = "\\Elsewhere\\";
      palette.Save(*w);
      EXPECT_EQ(w->Prefix, "\\Elsewhere\\");  // put back
      w->Flush();
    }
    {
      auto r = make(false);
      // No prefix is set on this store: the constructor has to find the palette under the
      // program's root by itself.
      TFormatPalette read(r.get());
      EXPECT_TRUE(read.Customised);
      ASSERT_EQ(read.Count(), 22);
      EXPECT_EQ(name(read, 0), "Bold");
      EXPECT_EQ(name(read, 21), "Format 1");
      EXPECT_EQ(read.Item(21)->CharFormat.Italic, 1);
    }
    {
      auto w = make(true);
      w->Prefix = "\\Software\\Quillora Word Processor\\";
      // Replaces the good palette saved above with text that cannot be parsed as one. Loading must
      // then give the 22 built-in items and not an empty or partial list.
      w->WriteLongString("FormatPalette", "not a document");
      w->Flush();
    }
    auto r = make(false);
    TFormatPalette fallback(r.get());
    EXPECT_FALSE(fallback.Customised);
    EXPECT_EQ(fallback.Count(), 22);
  }
  // Drops this test's hive so that later tests do not go on using it.
  RegUnloadUserHive();
}

}  // namespace
