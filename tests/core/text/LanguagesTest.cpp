#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/Languages.h"
#include "core/text/ProofingHooks.h"

namespace {

std::vector<std::int32_t> HistoryOf(const TLangManager& m) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < m.History.Count; ++i) out.push_back(m.HistoryItem(i));
  return out;
}

// A settings section in memory with the store's clamped reads.
struct FakeSection {
  std::map<std::string, std::int32_t> values;
  std::vector<std::string> writes;

  TLangHistoryRead Reader() {
    return [this](const std::string& name, std::int32_t min, std::int32_t def, std::int32_t max) {
      auto it = values.find(name);
      if (it == values.end()) return def;
      return std::clamp(it->second, min, max);
    };
  }
  TLangHistoryWrite Writer() {
    return [this](const std::string& name, std::int32_t value) {
      values[name] = value;
      writes.push_back(name);
    };
  }
};

}  // namespace

TEST(TLangManager, LanguageNames) {
  TLangManager* m = GetLangManager();
  struct Case {
    std::int32_t lang;
    std::string name;
  };
  const Case cases[] = {
      {LangNone, "<none>"},
      {LangNotSet, "<none>"},
      {1033, "English (United States)"},
      {2057, "English (United Kingdom)"},
      {1049, "Russian (Russia)"},
      {1031, "German (Germany)"},
      {3084, "French (Canada)"},
      {1034, "Spanish (Spain, Traditional Sort)"},
      {3082, "Spanish (Spain, International Sort)"},
      {1142, "Latin"},
      {1153, "Maori (New Zealand)"},  // 8-bit text without the macron
      {0x0C19, "<Another language (ID: 3097)>"},  // Russian has no third sublanguage
      {0x007F, "<Another language (ID: 127)>"},
      {0, "<Another language (ID: 0)>"},
      {-5, "<Another language (ID: -5)>"},
  };
  for (const auto& c : cases) EXPECT_EQ(m->GetLanguageName(c.lang), c.name) << c.lang;
}

TEST(TLangManager, LanguageList) {
  TLangManager* m = GetLangManager();
  ASSERT_GT(m->Languages.Count, 200);
  EXPECT_TRUE(m->Languages.Sorted);
  std::set<std::string> names;
  std::set<std::int32_t> ids;
  for (std::int32_t i = 0; i < m->Languages.Count; ++i) {
    const auto id = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(m->Languages.GetObject(i)));
    const std::int32_t primary = id & 0x3FF;
    EXPECT_TRUE(primary >= 1 && primary <= 146 && primary != 127) << id;
    EXPECT_TRUE(names.insert(m->Languages.Get(i)).second) << "name twice: " << m->Languages.Get(i);
    EXPECT_TRUE(ids.insert(id).second) << "id twice: " << id;
    if (i > 0) {
      EXPECT_LE(LocaleCompareText(m->Languages.Get(i - 1), m->Languages.Get(i)), 0);
    }
  }
  for (std::int32_t id : {1033, 1049, 1031, 1036, 1142, 2074, 9242, 1158}) EXPECT_EQ(ids.count(id), 1u) << id;
}

TEST(TLangManager, UserDefaultLanguage) {
  struct Case {
    const char* locale;
    std::int32_t lang;
  };
  const Case cases[] = {
      {"C.UTF-8", 1033}, {"ru_RU.UTF-8", 1049}, {"de", 1031}, {"de_AT.UTF-8@euro", 3079}, {"sr", 0x281A},
      {"xx_YY", 1033},
  };
  for (const auto& c : cases) {
    ::setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(UserDefaultLanguage(), c.lang) << c.locale;
  }
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

TEST(TLangManager, HistoryOrderAndLimit) {
  struct Case {
    std::vector<std::int32_t> added;
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
      {{1033}, {1033}},
      {{1033, 1049, 1031}, {1031, 1049, 1033}},
      {{1033, 1049, 1033}, {1033, 1049}},                // an existing one moves to the front
      {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2}},  // the oldest drops out
      {{1, 2, 3, 4, 5, 6, 7, 8, 1}, {1, 8, 7, 6, 5, 4, 3, 2}},  // no growth when present
      {{1, 2, 3, 4, 5, 6, 7, 8, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    TLangManager m;
    for (std::int32_t lang : c.added) m.AddToHistory(lang);
    EXPECT_EQ(HistoryOf(m), c.expected);
  }
}

TEST(TLangManager, HistoryInSettings) {
  const std::int32_t user = UserDefaultLanguage();
  EXPECT_EQ(user, 1033);  // the tests run under C.UTF-8

  // With "Count" 3 the history is A, B, C.
  {
    FakeSection s;
    s.values = {{"Count", 3}, {"A", 1049}, {"B", 1031}, {"C", 1036}, {"D", 1040}};
    TLangManager m;
    bool askedCheckers = false;
    m.LoadHistory(s.Reader(), [&] {
      askedCheckers = true;
      return std::vector<std::int32_t>{};
    });
    EXPECT_EQ(HistoryOf(m), (std::vector<std::int32_t>{1049, 1031, 1036}));
    EXPECT_FALSE(askedCheckers);
  }
  // A missing id is the user's language; a count above 8 is clamped.
  {
    FakeSection s;
    s.values = {{"Count", 2}, {"A", 1049}};
    TLangManager m;
    m.LoadHistory(s.Reader(), nullptr);
    EXPECT_EQ(HistoryOf(m), (std::vector<std::int32_t>{1049, user}));
  }
  {
    FakeSection s;
    s.values = {{"Count", 1000}};
    for (int i = 0; i < 10; ++i) s.values[LangHistoryValueName(i)] = 2000 + i;
    TLangManager m;
    m.LoadHistory(s.Reader(), nullptr);
    EXPECT_EQ(HistoryOf(m), (std::vector<std::int32_t>{2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007}));
  }
  // A stored count of 0 is an empty history.
  {
    FakeSection s;
    s.values = {{"Count", 0}};
    TLangManager m;
    m.LoadHistory(s.Reader(), [] { return std::vector<std::int32_t>{1049}; });
    EXPECT_TRUE(HistoryOf(m).empty());
  }
  // Without a stored count: the user's language, then each spellchecker's in front.
  {
    FakeSection s;
    TLangManager m;
    m.LoadHistory(s.Reader(), [] { return std::vector<std::int32_t>{1049, 1031, 1049}; });
    EXPECT_EQ(HistoryOf(m), (std::vector<std::int32_t>{1049, 1031, user}));
    TLangManager plain;
    plain.LoadHistory(nullptr, nullptr);
    EXPECT_EQ(HistoryOf(plain), (std::vector<std::int32_t>{user}));
  }
  // Saving writes the last item first, then the count; loading gives it back.
  {
    TLangManager m;
    for (std::int32_t lang : {1036, 1031, 1049}) m.AddToHistory(lang);
    FakeSection s;
    m.SaveHistory(s.Writer());
    EXPECT_EQ(s.writes, (std::vector<std::string>{"C", "B", "A", "Count"}));
    EXPECT_EQ(s.values["A"], 1049);
    EXPECT_EQ(s.values["C"], 1036);
    EXPECT_EQ(s.values["Count"], 3);
    TLangManager back;
    back.LoadHistory(s.Reader(), nullptr);
    EXPECT_EQ(HistoryOf(back), HistoryOf(m));
  }
}

TEST(TLangManager, FirstUseReadsTheHistorySource) {
  FakeSection s;
  s.values = {{"Count", 2}, {"A", 1036}, {"B", 1049}};
  FreeLangManager();
  SetLangHistorySource({s.Reader(), nullptr});
  TLangManager* m = GetLangManager();
  EXPECT_EQ(HistoryOf(*m), (std::vector<std::int32_t>{1036, 1049}));
  EXPECT_EQ(GetLangManager(), m);  // loaded once
  EXPECT_EQ(m->GetLanguageName(1036), "French (France)");
  SetLangHistorySource({});
  FreeLangManager();
}

TEST(TLangManager, FindLangEntry) {
  const TLangEntry table[] = {{1033, 0}, {1049, 3}, {1033, 2}, {1031, 1}, {1036, 5}};
  struct Case {
    std::int32_t lastIndex, lang, expected;
  };
  const Case cases[] = {
      {4, 1033, 2},  // the first entry has no count
      {4, 1049, 1}, {4, 1036, 4}, {3, 1036, -1}, {1, 1033, -1}, {4, 1040, -1}, {-1, 1049, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TLangManager::FindLangEntry(table, c.lastIndex, c.lang), c.expected) << c.lang << " " << c.lastIndex;
  EXPECT_EQ(TLangManager::FindLangEntry(nullptr, 3, 1033), -1);
}

// ---- drawing a language item ----------------------------------------------------

constexpr TColor White = 0xFFFFFF, Black = 0x000000, Red = 0x0000FF;
constexpr std::int32_t ItemWidth = 240, ItemHeight = 24, GlyphWidth = 16, GlyphHeight = 12;

// A glyph drawer that asks for the spellchecker glyph and gives a red block.
void RedGlyph(int index, TBitmap& bitmap, std::int32_t colour) {
  EXPECT_EQ(index, SpellcheckerGlyph);
  EXPECT_EQ(colour, White);  // the glyph sits on the item's brush
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(GlyphWidth, GlyphHeight);
  bitmap.GetCanvas()->Brush->WriteColor(Red);
  bitmap.GetCanvas()->FillRect(RECT{0, 0, GlyphWidth, GlyphHeight});
}

class LanguageItem : public ::testing::Test {
 protected:
  void SetUp() override {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(ItemWidth, ItemHeight + 2);
    canvas = bitmap.GetCanvas();
    // Dirt that the item must paint over.
    canvas->Brush->WriteColor(0x00FF00);
    canvas->FillRect(RECT{0, 0, ItemWidth, ItemHeight + 2});
    canvas->Brush->WriteColor(White);
    canvas->Font->WriteColor(Black);
    ProofingHooks().HasSpellchecker = [](std::int32_t lang) { return lang == 1033; };
  }
  void TearDown() override {
    ProofingHooks().HasSpellchecker = nullptr;
    LangServices() = TLangServices{};
  }
  void Draw(std::int32_t lang, bool separator) {
    manager.LoadLanguages();
    manager.DrawLanguageItem(lang, canvas, separator, RECT{0, 1, ItemWidth, ItemHeight + 1});
  }
  // Leftmost column with a pixel of neither the brush nor the glyph colour
  // above the separator rows; -1 when none.
  std::int32_t TextStart() {
    for (std::int32_t x = 0; x < ItemWidth; ++x)
      for (std::int32_t y = 1; y < ItemHeight - 2; ++y) {
        const TColor c = canvas->ReadPixel(x, y);
        if (c != White && c != Red) return x;
      }
    return -1;
  }
  bool RowIs(std::int32_t y, TColor colour) {
    for (std::int32_t x = 0; x < ItemWidth; ++x)
      if (canvas->ReadPixel(x, y) != colour) return false;
    return true;
  }
  TLangManager manager;
  TBitmap bitmap;
  TCanvas* canvas = nullptr;
};

TEST_F(LanguageItem, GlyphNameAndSeparator) {
  LangServices().DrawSharedGlyph = RedGlyph;
  const std::int32_t glyphTop = 1 + (ItemHeight - GlyphHeight) / 2;
  struct Case {
    std::int32_t lang;
    bool separator;
    bool glyph;
  };
  for (const Case& c : {Case{1033, false, true}, Case{1033, true, true}, Case{1031, false, false},
                        Case{1031, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.lang << (c.separator ? " with separator" : ""));
    SetUp();
    LangServices().DrawSharedGlyph = RedGlyph;
    Draw(c.lang, c.separator);
    // Outside the rectangle nothing changes.
    EXPECT_EQ(canvas->ReadPixel(0, 0), 0x00FF00);
    EXPECT_EQ(canvas->ReadPixel(0, ItemHeight + 1), 0x00FF00);
    // The glyph: 3 pixels from the left, centred vertically, only for a
    // language with a spellchecker.
    EXPECT_EQ(canvas->ReadPixel(2, glyphTop), White);
    EXPECT_EQ(canvas->ReadPixel(3, glyphTop - 1), White);
    EXPECT_EQ(canvas->ReadPixel(3, glyphTop), c.glyph ? Red : White);
    EXPECT_EQ(canvas->ReadPixel(3 + GlyphWidth - 1, glyphTop + GlyphHeight - 1), c.glyph ? Red : White);
    EXPECT_EQ(canvas->ReadPixel(3 + GlyphWidth, glyphTop), White);
    EXPECT_EQ(canvas->ReadPixel(3, glyphTop + GlyphHeight), White);
    // The name starts 3 pixels after the glyph's column either way (a
    // letter's ink may sit a pixel or two inside its cell).
    const std::int32_t start = TextStart();
    EXPECT_GE(start, 3 + GlyphWidth + 3);
    EXPECT_LE(start, 3 + GlyphWidth + 3 + 2);
    // The separator rows, in the font colour, with a row of brush between.
    const std::int32_t bottom = ItemHeight + 1;
    EXPECT_EQ(RowIs(bottom - 3, Black), c.separator);
    EXPECT_TRUE(RowIs(bottom - 2, White));
    EXPECT_EQ(RowIs(bottom - 1, Black), c.separator);
    if (!c.separator) { EXPECT_TRUE(RowIs(bottom - 1, White)); }
  }
}

TEST_F(LanguageItem, WithoutAGlyphDrawerTheNameStartsAtTheMargin) {
  Draw(1033, false);
  EXPECT_EQ(canvas->ReadPixel(3, 1 + (ItemHeight - GlyphHeight) / 2), White);
  const std::int32_t start = TextStart();
  EXPECT_GE(start, 3);
  EXPECT_LE(start, 5);
}

// ---- keyboard layouts ----------------------------------------------------------------

class LayoutManager : public ::testing::Test {
 protected:
  void SetUp() override {
    SetKeyboardLayouts("us,ru");
    manager.LoadLayouts();
    ASSERT_EQ(manager.Layouts.Count, 2);
    us = manager.GetLayout(0);
    ru = manager.GetLayout(1);
  }
  TLayoutManager manager;
  TLayout* us = nullptr;
  TLayout* ru = nullptr;
};

TEST(TLayoutManagerOfTheRun, StartsEmpty) {
  FreeLayoutManager();
  TLayoutManager* m = GetLayoutManager();
  EXPECT_EQ(m->Layouts.Count, 0);
  EXPECT_EQ(GetLayoutManager(), m);
  SetKeyboardLayouts("fr,de");
  m->LoadLayouts();
  ASSERT_EQ(m->Layouts.Count, 2);
  EXPECT_EQ(m->GetLayout(1)->LanguageName, "German (Germany)");
  FreeLayoutManager();
}

TEST_F(LayoutManager, LoadedLayouts) {
  EXPECT_EQ(us->Language(), 1033);
  EXPECT_EQ(us->LanguageName, "English (United States)");
  EXPECT_EQ(us->Charset, 0);
  EXPECT_EQ(ru->Language(), 1049);
  EXPECT_EQ(ru->LanguageName, "Russian (Russia)");
  EXPECT_EQ(ru->Charset, 204);
  EXPECT_EQ(us->VkKeys[static_cast<unsigned char>('A')], 0x141);
  EXPECT_EQ(us->VkKeys[0xE9], -1);
  EXPECT_EQ(ru->VkKeys[0xE9], 0x51);  // short i in code page 1251
  EXPECT_EQ(manager.ActiveIndex, 0);
  EXPECT_EQ(manager.GetActiveLayout(), us->Handle);

  ActivateKeyboardLayout(ru->Handle, 0);
  EXPECT_EQ(manager.GetActiveLayout(), ru->Handle);
  manager.LoadLayouts();
  EXPECT_EQ(manager.ActiveIndex, 1);
  EXPECT_EQ(manager.IndexOfLanguage(1049), 1);
  EXPECT_EQ(manager.IndexOfLanguage(1033), 0);
  EXPECT_EQ(manager.IndexOfLanguage(1031), 1);  // none: the active one

  // The last layout of a language, and of the active layout.
  SetKeyboardLayouts("us,ru,us(dvorak)");
  ActivateKeyboardLayout(HKL_PREV, 0);
  manager.LoadLayouts();
  EXPECT_EQ(manager.Layouts.Count, 3);
  EXPECT_EQ(manager.ActiveIndex, 2);
  EXPECT_EQ(manager.IndexOfLanguage(1033), 2);
  // Fewer layouts than the remembered index: it falls back into the list.
  SetKeyboardLayouts("ru");
  manager.LoadLayouts();
  EXPECT_EQ(manager.ActiveIndex, 0);
}

TEST_F(LayoutManager, RoundTripBetweenUsAndRussian) {
  int both = 0;
  for (int c = 32; c < 256; ++c) {
    if (us->VkKeys[c] == -1 || (us->VkKeys[c] & 0x600)) continue;
    const std::uint8_t r = manager.TranslateChar(static_cast<std::uint8_t>(c), *us, *ru);
    EXPECT_EQ(manager.TranslateChar(r, *ru, *us), c) << "US character " << c << " via " << int(r);
    ++both;
  }
  EXPECT_EQ(both, 95);  // the printable ASCII characters
  // Back from Russian, except for the key a US keyboard lacks (the one beside
  // the left Shift), which the US layout gives other characters.
  int russian = 0;
  for (int c = 32; c < 256; ++c) {
    if (ru->VkKeys[c] == -1 || (ru->VkKeys[c] & 0x600) || (ru->VkKeys[c] & 0xFF) == VK_OEM_102) continue;
    const std::uint8_t u = manager.TranslateChar(static_cast<std::uint8_t>(c), *ru, *us);
    EXPECT_EQ(manager.TranslateChar(u, *us, *ru), c) << "Russian character " << c << " via " << int(u);
    ++russian;
  }
  EXPECT_GE(russian, 90);

  struct Case {
    char from;
    std::uint8_t to;  // code page 1251
  };
  const Case cases[] = {
      {'q', 0xE9}, {'Q', 0xC9}, {'[', 0xF5}, {'`', 0xB8}, {'~', 0xA8}, {'/', '.'}, {'?', ','},
      {'#', 0xB9}, {'1', '1'},  {' ', ' '},  {'f', 0xE0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(manager.TranslateChar(static_cast<std::uint8_t>(c.from), *us, *ru), c.to) << c.from;
}

TEST_F(LayoutManager, TranslateCharEdgeCases) {
  // A character the source layout cannot type stays.
  EXPECT_EQ(manager.TranslateChar(0xE9, *us, *ru), 0xE9);
  EXPECT_EQ(manager.TranslateChar(0xFF, *us, *ru), 0xFF);
  // A control result becomes a space.
  EXPECT_EQ(manager.TranslateChar('\t', *us, *ru), ' ');
  // Ctrl is not reproduced: Ctrl+A (0x01) is retyped as the plain key.
  EXPECT_EQ(manager.TranslateChar(0x01, *us, *ru), 0xF4);

  SetKeyboardLayouts("us,de");
  manager.LoadLayouts();
  const TLayout& en = *manager.GetLayout(0);
  const TLayout& de = *manager.GetLayout(1);
  // A dead key on the target becomes a space and does not wait for the next key.
  EXPECT_EQ(manager.TranslateChar('`', en, de), ' ');
  EXPECT_EQ(manager.TranslateChar('e', en, de), 'e');
  // A dead key the user left waiting does not change translated text.
  BYTE keyState[256] = {};
  WORD chars[2];
  ASSERT_EQ(ToAsciiEx(VK_OEM_3, 0, keyState, chars, 0, de.Handle), -1);
  EXPECT_EQ(manager.TranslateChar('e', en, de), 'e');
  // Letter keys are named by their letters on both layouts, so a letter stays itself;
  // the keys of other characters keep their places.
  EXPECT_EQ(manager.TranslateChar('y', en, de), 'y');
  EXPECT_EQ(manager.TranslateChar(';', en, de), 0xF6);
  EXPECT_EQ(manager.TranslateChar('[', en, de), 0xFC);
  // AltGr characters are retyped without AltGr: '@' (AltGr+Q) gives 'q'.
  EXPECT_EQ(manager.TranslateChar('@', de, en), 'q');
  EXPECT_EQ(manager.TranslateChar(0xDF, de, en), '-');
}
