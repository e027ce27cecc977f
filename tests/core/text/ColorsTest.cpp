/*
 * Checks the way of a colour from scheme text to a painted brush. A scheme holds 14 colours, each
 * eight hex digits in text, and GetColor fills in a default where none is set. TColorManager turns
 * a scheme into screen and print palettes, with ActivePalette pointing at the one in use, and
 * palette entries make their brushes on demand. The system colour source and the colour services
 * are shared by the process, so tests that replace them put them back.
 */
#include "core/text/Colors.h"

#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"

#include <string>

TEST(Colors, ColorNames) {
  EXPECT_EQ(TColorManager::GetColorName(0x00FF00), "Lime");
  EXPECT_EQ(TColorManager::GetColorName(0x000080), "Maroon");
  // The low byte is red: 0x56, 0x34 and 0x12 give 86, 52 and 18.
  EXPECT_EQ(TColorManager::GetColorName(0x123456), "RGB(86,52,18)");
  // The top byte sets this value apart from plain black, which is 0.
  EXPECT_EQ(TColorManager::GetColorName(static_cast<std::int32_t>(0xFF000000u)), "Auto");
  EXPECT_EQ(TColorManager::GetColorName(0), "Black");
  EXPECT_EQ(TColorManager::GetColorName(0xFFFFFF), "White");
  EXPECT_EQ(TColorManager::GetColorName(0xFF0000), "Blue");
  // The table is in the order of its values, one name per value.
  for (std::size_t i = 1; i < NamedColors.size(); ++i) EXPECT_LT(NamedColors[i - 1].Color, NamedColors[i].Color) << i;
  for (const auto& named : NamedColors)
    EXPECT_EQ(TColorManager::GetColorName(static_cast<std::int32_t>(named.Color)), named.Name);
}

TEST(Colors, TextFormRoundTrip) {
  TColorScheme scheme;
  EXPECT_EQ(ColorSchemeToText(scheme), "");
  scheme.Colors[0] = 0x00FF0000;
  scheme.Colors[2] = 0x000000FF;
  // Colour 1 is unset, so FFFFFFFF holds its place and keeps colour 2 in position. Writing stops
  // after the last colour that is set, here at 3 * 8 = 24 characters.
  EXPECT_EQ(ColorSchemeToText(scheme), "00FF0000FFFFFFFF000000FF");
  scheme.Colors[13] = 0x00123456;
  TColorScheme back;
  back.LoadFromText(ColorSchemeToText(scheme));
  EXPECT_TRUE(TColorManager::SchemesEqual(scheme, back));  // all 14 colours come back
}

TEST(Colors, LoadFromTextEdges) {
  TColorScheme scheme;
  // A value left from before must go, even when the text is too short to supply a single colour.
  scheme.Colors[0] = 5;
  scheme.LoadFromText("0000FF0");  // 7 characters: nothing read
  EXPECT_TRUE(TColorManager::SchemesEqual(scheme, TColorScheme()));
  // 14 full groups and one too many; the extra group must not be written past the end of the
  // array.
  scheme.LoadFromText(std::string(14 * 8, '0') + "00112233");
  for (int i = 0; i < SchemeColorCount; ++i) EXPECT_EQ(scheme.Colors[i], 0);
  scheme.LoadFromText("00ff00aa");
  EXPECT_EQ(scheme.Colors[0], 0x00FF00AA);
  // A character that is not a digit ors 0xFF into its place.
  scheme.LoadFromText("000000x0");
  // The bad character stands in the second place from the right, so 0xFF moves up by 4 bits and
  // spills into the next digit: 0xFF0.
  EXPECT_EQ(scheme.Colors[0], 0x00000FF0);
  scheme.LoadFromText("x0000000");
  // In the first place 0xFF moves up by 28 bits; its upper half falls off the 32-bit value and
  // 0xF0000000 remains.
  EXPECT_EQ(static_cast<std::uint32_t>(scheme.Colors[0]), 0xF0000000u);
}

TEST(Colors, GetColorDefaults) {
  TColorScheme scheme;
  EXPECT_EQ(scheme.GetColor(scSelection), 0xF7DFC8);
  EXPECT_EQ(scheme.GetColor(scRulerNewTabPosition), 0x0000FF);
  EXPECT_EQ(scheme.GetColor(scPageBackground), 0xFFFFFF);
  // The source answers differently for index 5 only, which shows that the page background asks for
  // that index and the automatic text for another.
  SetSysColorSource([](int index) -> std::uint32_t { return index == 5 ? 0x202020 : 0x0000FF; });
  EXPECT_EQ(scheme.GetColor(scPageBackground), 0x202020);
  EXPECT_EQ(scheme.GetColor(scAutoText), 0x0000FF);
  SetSysColorSource(nullptr);
  // A colour set in the scheme wins over any default.
  scheme.Colors[scPageBackground] = 0x00ABCDEF;
  EXPECT_EQ(scheme.GetColor(scPageBackground), 0xABCDEF);
  // Indexes just outside 0 to 13 give 0 and do not read beyond the array.
  EXPECT_EQ(scheme.GetColor(14), 0);
  EXPECT_EQ(scheme.GetColor(-1), 0);
}

TEST(Colors, BuiltInSchemes) {
  EXPECT_STREQ(BuiltInSchemes[0].Name, "Standard");
  for (const auto& b : BuiltInSchemes) {
    EXPECT_EQ(std::string(b.Text).size() % 8, 0u) << b.Name;
    TColorScheme s;
    s.LoadFromText(b.Text);
    // The expected length is that of the text less its trailing FFFFFFFF groups. For
    // "00FF0000FFFFFFFF" that is 16 - 8 = 8 characters.
    EXPECT_EQ(ColorSchemeToText(s).size(), std::string(b.Text).size() - [&] {
      // trailing defaults are not written back
      std::string t = b.Text;
      size_t cut = 0;
      while (t.size() >= 8 && t.substr(t.size() - 8) == "FFFFFFFF") {
        t.resize(t.size() - 8);
        cut += 8;
      }
      return cut;
    }()) << b.Name;
  }
  TColorScheme deepBlue;
  deepBlue.LoadFromText(BuiltInSchemes[1].Text);
  EXPECT_EQ(deepBlue.Colors[12], 0x00808080);  // read although it is the 13th colour
}

TEST(Colors, ManagerPalettes) {
  TColorManager manager;
  EXPECT_EQ(manager.ActivePalette, manager.ScreenPalette.get());
  EXPECT_EQ(manager.ActivePalette->Entries[scSelection].Color, 0xF7DFC8);
  manager.UsePrintColors();
  ASSERT_NE(manager.PrintPalette, nullptr);
  EXPECT_EQ(manager.ActivePalette, manager.PrintPalette.get());
  // Print has its own defaults: the selection was 0xF7DFC8 on the screen.
  EXPECT_EQ(manager.ActivePalette->Entries[scSelection].Color, 0xF1CDA8);
  EXPECT_EQ(manager.ActivePalette->Entries[scPageBackground].Color, 0xFFFFFF);
  EXPECT_EQ(manager.ActivePalette->Entries[scInterpageSpace].Color, 0x808080);
  TColorScheme current;
  current.Colors[scSelection] = 0x00112233;
  manager.ApplyColorScheme(current);
  EXPECT_EQ(manager.ActivePalette, manager.PrintPalette.get());  // still printing
  // The scheme reaches the screen palette although the print palette is active, so switching back
  // below needs no second apply.
  EXPECT_EQ(manager.ScreenPalette->Entries[scSelection].Color, 0x112233);
  manager.UseScreenColors();
  EXPECT_EQ(manager.ActivePalette->Entries[scSelection].Color, 0x112233);
}

TEST(Colors, PaletteBrushesAndRelayout) {
  TColorManager manager;
  // A reference, so that the calls below work on the manager's own entry and its kept brush.
  TPaletteColor& entry = manager.ScreenPalette->Entries[scSelection];
  HBRUSH brush = entry.GetBrush();
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(entry.GetBrush(), brush);  // made once
  LOGBRUSH lb{};
  ASSERT_GT(GetObjectW(brush, sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, 0xF7DFC8u);
  entry.SetColor(0x0000FF);  // drops the brush; the next one has the new colour
  // The old handle must not be used after SetColor, so the brush is fetched again.
  ASSERT_GT(GetObjectW(entry.GetBrush(), sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, 0x0000FFu);
  // Being static, the counter can be used by the lambda without a capture; it keeps its value
  // between runs and is therefore set to 0 each time.
  static int relayouts;
  relayouts = 0;
  // A full copy, taken before the replacement, restores all the services at the end.
  const TColorServices saved = ColorServices();
  ColorServices().RelayoutAll = [] { ++relayouts; };
  manager.ApplyColorScheme(TColorScheme());
  EXPECT_EQ(relayouts, 1);
  ColorServices() = saved;
}
