/*
 * Checks how fonts are found by name and character set, replaced when they are not installed, and
 * measured and cached per format and height. A font number from FindOrAddFont goes into a format;
 * SelectSharedFont turns format and height into a measured font and records it in
 * CurrentSharedFont and CurrentFontDC. Kerning pairs, character codes and the Unicode block table
 * are checked beside it. The tests work on the manager that GetFontManager returns, so fonts added
 * by one test can still be there in the next. Each test therefore takes back its callbacks,
 * favourites and device context before it ends.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>

#include "core/text/FontManager.h"
#include "core/texts/UITexts.h"
#include "core/text/Kerning.h"

namespace {

// A minimal character format with the fields that the font and kerning calls read. Font is a font
// number of the manager, and Scale is a width percentage, so 50 halves the character widths.
struct Fmt {
  std::int32_t Font = 0, Size = 24, Bold = 0, Italic = 0, Strike = 0, DoubleStrike = 0, Underline = 0, Scale = 100;
};

TEST(FontManager, StandardFontsAreBound) {
  TFontManager* fm = GetFontManager();
  for (std::int32_t n : {fm->ArialFont, fm->TimesFont, fm->SymbolFont}) {
    ASSERT_NE(fm->GetFont(n), nullptr);
    EXPECT_TRUE(fm->GetFont(n)->Bound);
  }
  EXPECT_EQ(fm->GetFont(fm->SymbolFont)->Charset, SYMBOL_CHARSET);
  EXPECT_EQ(fm->GetFont(fm->ArialFont)->Charset, ANSI_CHARSET);
  // The installed name is capitalised differently, so this also shows that the lookup ignores
  // case.
  EXPECT_GE(fm->IndexOfFamily("liberation serif"), 0);
  EXPECT_EQ(fm->IndexOfFamily("No Such Family"), -1);
  // Families are sorted without regard to case.
  for (std::int32_t i = 1; i < fm->Families.Count; ++i)
    EXPECT_LE(strcasecmp(fm->GetFamily(i - 1)->Name.c_str(), fm->GetFamily(i)->Name.c_str()), 0);
}

TEST(FontManager, CharacterSetsOfSymbolAndTextFamilies) {
  TFontManager* fm = GetFontManager();
  // The family decides between symbol and text: Symbol stays a symbol font although ANSI is
  // requested, and Arial below falls back to the default character set when SYMBOL_CHARSET is
  // requested.
  std::int32_t s = fm->FindOrAddFont("Symbol", ANSI_CHARSET, false);
  EXPECT_EQ(fm->GetFont(s)->Charset, SYMBOL_CHARSET);
  std::int32_t t = fm->FindOrAddFont("Arial", SYMBOL_CHARSET, false);
  EXPECT_EQ(fm->GetFont(t)->Charset, TFontManager::DefaultCharset());
  // The same face with another character set is a font entry of its own with its own number;
  // FaceId ties such entries together.
  std::int32_t cyr = fm->FindOrAddFont("Arial", RUSSIAN_CHARSET, false);
  EXPECT_NE(cyr, t);
  EXPECT_EQ(fm->GetFont(cyr)->FaceId, fm->GetFont(t)->FaceId);
  EXPECT_EQ(fm->FindOrAddFont("arial", RUSSIAN_CHARSET, false), cyr);
  EXPECT_EQ(fm->GetFontForCharset(fm->GetFont(cyr)->FaceId, RUSSIAN_CHARSET), cyr);
  // Starts from a face and asks for a character set, which yields the Greek entry of Arial. A
  // symbol face ignores the request and stays a symbol font, as the last check shows.
  std::int32_t greek = fm->GetFontForCharset(fm->GetFont(cyr)->FaceId, GREEK_CHARSET);
  EXPECT_EQ(fm->GetFont(greek)->Charset, GREEK_CHARSET);
  EXPECT_EQ(fm->GetFont(fm->GetFontForCharset(fm->GetFont(s)->FaceId, RUSSIAN_CHARSET))->Charset, SYMBOL_CHARSET);
  // Any character set: the font of that name.
  EXPECT_EQ(fm->FindOrAddFont("Arial", AnyCharset, false), fm->ArialFont);
}

TEST(FontManager, TrimmedNamesBindToTheirFamily) {
  TFontManager* fm = GetFontManager();
  // No such family is installed, but the name without its last word is, so the font binds to
  // "Liberation Sans".
  std::int32_t n = fm->FindOrAddFont("Liberation Sans Foo", ANSI_CHARSET, true);
  TRegFont* f = fm->GetFont(n);
  EXPECT_TRUE(f->Bound);
  EXPECT_EQ(fm->GetFamily(f->Family)->Name, "Liberation Sans");
  std::int32_t u = fm->FindOrAddFont("Nowhere Grotesk Std", ANSI_CHARSET, true);
  EXPECT_FALSE(fm->GetFont(u)->Bound);
  // An unbound font has no family, so its index must not be passed on to GetFamily unchecked.
  EXPECT_EQ(fm->GetFont(u)->Family, -1);
  std::string face;
  // A bound font reports the name of its family, not the requested one; an unbound font reports
  // the name it was asked for.
  GetRegFontFaceName(fm->GetFont(n), face);
  EXPECT_EQ(face, "Liberation Sans");
  GetRegFontFaceName(fm->GetFont(u), face);
  EXPECT_EQ(face, "Nowhere Grotesk Std");
}

TEST(FontManager, SubstitutionTableIsWalkedToAnInstalledFace) {
  TFontManager* fm = GetFontManager();
  struct Case {
    const char* name;
    bool found;
    const char* sub;
  } cases[] = {
      {"Helv", true, "Arial"},         // Helv -> Helvetica -> Arial
      {"Tms Rmn", true, "Times New Roman"},
      {"Courier", true, "Courier New"},
      {"AvantGarde", false, ""},       // a loop ends with nothing
      {"Unlisted Face", false, ""},
  };
  for (const auto& c : cases) {
    std::string s;
    // With true, the call succeeds only if the chain of substitutes reaches an installed face.
    // With false, as at the end of this test, it also succeeds without one.
    EXPECT_EQ(fm->GetSubstituteName(c.name, true, s), c.found) << c.name;
    // After a failed lookup nothing is promised about the output string, so it is compared only on
    // success.
    if (c.found) {
      EXPECT_EQ(s, c.sub) << c.name;
    }
  }
  std::string s;
  EXPECT_TRUE(fm->GetSubstituteName("Unlisted Face", false, s));
  EXPECT_EQ(s, "Unlisted Face");  // without a learned face: the name itself
}

TEST(FontManager, SharedFontsAreCachedAndSubstitutionsLearned) {
  TFontManager* fm = GetFontManager();
  HDC dc = CreateCompatibleDC(nullptr);
  Fmt f;
  f.Font = fm->ArialFont;
  TSharedFont* a = fm->SelectSharedFont(f, -96, dc, true, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, CurrentSharedFont);
  EXPECT_EQ(CurrentFontDC, dc);
  // Compared relative to the count so far, because the font may have been used before; a cache hit
  // returns the same object and adds one use.
  const int uses = a->UseCount;
  EXPECT_EQ(fm->SelectSharedFont(f, -96, dc, true, false), a);
  EXPECT_EQ(a->UseCount, uses + 1);
  // Ascent and Descent together include the external leading, so they cover the whole line
  // distance and not only the character cell.
  EXPECT_EQ(a->Ascent + a->Descent, a->Metrics.tmHeight + a->Metrics.tmExternalLeading);
  // The text width is the plain sum of the single widths; kerning between the letters is not part
  // of it.
  EXPECT_EQ(a->TextWidth("AW"), a->Widths['A'] + a->Widths['W']);
  int w;
  // Measures through the device context itself, which proves that the font was really selected
  // there and that the cached widths belong to it.
  GetCharWidthA(dc, 'W', 'W', &w);
  EXPECT_EQ(a->Widths['W'], w);
  // Another height is another font; going back finds the cached one.
  TSharedFont* b = fm->SelectSharedFont(f, -48, dc, false, false);
  EXPECT_NE(a, b);
  EXPECT_EQ(CurrentFontDC, dc);
  // The fourth argument is false and the font is cached, so it becomes current without being
  // selected. CurrentFontDC is then null, whereas the new font above did leave dc recorded.
  EXPECT_EQ(fm->SelectSharedFont(f, -96, dc, false, false), a);
  EXPECT_EQ(CurrentFontDC, nullptr);
  // Scale 50 measures with half the average width.
  Fmt half = f;
  half.Scale = 50;
  TSharedFont* h = fm->SelectSharedFont(half, -96, dc, true, false);
  // Widths are whole units, so halving may be off by one.
  EXPECT_NEAR(h->Metrics.tmAveCharWidth, a->Metrics.tmAveCharWidth / 2, 1);
  EXPECT_LT(h->Widths['W'], a->Widths['W'] * 6 / 10);
  // An unbound face gets the system's substitute, learned once.
  Fmt u = f;
  u.Font = fm->FindOrAddFont("Face Nobody Has", ANSI_CHARSET, false);
  // Selecting the font is what makes the manager learn the substitute; the lookup below then finds
  // it under the unknown name.
  fm->SelectSharedFont(u, -20, dc, true, false);
  std::string sub;
  EXPECT_TRUE(fm->GetSubstituteName("Face Nobody Has", false, sub));
  EXPECT_EQ(sub, "Arial");
  EXPECT_EQ(fm->LearnedSubstNames.IndexOf("Face Nobody Has"), fm->LearnedSubstNames.Count - 1);
  // The most used font comes first: a was selected three times here, the other fonts once each.
  fm->SortSharedFontsByUse();
  EXPECT_EQ(fm->SharedFonts.Get<TSharedFont>(0), a);
  // A stock font goes back in first, so that the context no longer holds a font owned by the cache
  // when it is deleted.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteDC(dc);
  CurrentFontDC = nullptr;
}

TEST(FontManager, LogFontFromFormat) {
  TFontManager* fm = GetFontManager();
  Fmt f;
  f.Font = fm->TimesFont;
  // A negative height is passed on unchanged to lfHeight, where Windows reads it as the height of
  // the em and not of the cell.
  f.Size = -40;
  f.Bold = 1;
  f.Italic = 1;
  // Other underline values are possible in a format, but LOGFONT has only a flag, so 3 must become
  // 1.
  f.Underline = 3;
  LOGFONTW lf;
  CharFormatToLogFont(f, lf);
  EXPECT_EQ(lf.lfHeight, -40);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Times New Roman");
}

TEST(Kerning, PairsPerFontAndHeight) {
  TFontManager* fm = GetFontManager();
  HDC dc = CreateCompatibleDC(nullptr);
  Fmt f;
  f.Font = fm->ArialFont;
  // At a height of 200 the small correction between A and V is large enough not to be rounded to
  // zero.
  fm->SelectSharedFont(f, -200, dc, true, false);
  TKerningPairs* k = GetKerningManager()->SelectKerningPairs(f, -200, dc);
  ASSERT_GT(k->PairCount(), 0);
  EXPECT_LT(k->GetKerning('A', 'V'), 0);
  EXPECT_EQ(k->GetKerning('A', 'A'), 0);
  EXPECT_EQ(k->GetKerning(0x01, 'A'), 0);  // no pairs for the first character
  // The same format and height return the same object, so the pairs are not read again.
  EXPECT_EQ(GetKerningManager()->SelectKerningPairs(f, -200, dc), k);
  EXPECT_EQ(CurrentKerningPairs, k);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  CurrentFontDC = nullptr;
  DeleteDC(dc);
}

TEST(FontCoverage, CharacterCodesLeaveOutControlAndExcludedCodes) {
  for (const char16_t* face : {u"Arial", u"Symbol"}) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The font is made directly and not through the manager, so the result depends only on what is
    // selected in dc.
    HFONT font = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    SelectObject(dc, font);
    TList list;
    bool hasMap = false;
    GetFontCharCodes(dc, list, hasMap);
    EXPECT_TRUE(hasMap);
    ASSERT_GT(list.Count, 50);
    bool hasA = false;
    for (std::int32_t i = 0; i < list.Count; ++i) {
      // The list stores the codes themselves in its pointer-sized slots, so there is nothing to
      // free.
      std::intptr_t c = list.GetInt(i);
      EXPECT_GE(c, 32);
      // Leaves out the control codes 128 to 159, the no-break space 160 and, below, the soft
      // hyphen 173.
      EXPECT_FALSE(c >= 128 && c <= 160);
      EXPECT_NE(c, 173);
      // Symbol has Greek letters in place of Latin ones, so the capital alpha 0x391 counts as
      // well.
      hasA |= c == 'A' || c == 0x391;
    }
    EXPECT_TRUE(hasA);
    ABC abc;
    EXPECT_TRUE(GetCharABCWidthsW(dc, 'M', 'M', &abc));
    // A font must not be deleted while it is selected in a device context.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteDC(dc);
  }
}

}  // namespace

namespace {

TEST(FontManager, RefreshForgetsCachesButKeepsFontNumbers) {
  TFontManager* fm = GetFontManager();
  HDC dc = CreateCompatibleDC(nullptr);
  Fmt f;
  f.Font = fm->TimesFont;
  // Fills the font and kerning caches first, so that finding them empty after the refresh means
  // something.
  fm->SelectSharedFont(f, -30, dc, true, false);
  GetKerningManager()->SelectKerningPairs(f, -30, dc);
  const std::int32_t count = fm->Fonts.Count;
  const std::string times = fm->GetFont(fm->TimesFont)->Name;
  int refreshed = 0;
  fm->AfterRefresh.push_back([&] { ++refreshed; });
  fm->Refresh();
  // Takes the callback off again, since it refers to a local variable of this test.
  fm->AfterRefresh.pop_back();
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(fm->SharedFonts.Count, 0);
  // The cached objects are gone after a refresh, so the global pointers to them must be null and
  // not dangle.
  EXPECT_EQ(CurrentSharedFont, nullptr);
  EXPECT_EQ(CurrentKerningPairs, nullptr);
  EXPECT_EQ(fm->LearnedSubstNames.Count, 0);
  // Formats store font numbers, so a refresh may add fonts but must not drop or renumber the
  // existing ones.
  EXPECT_GE(fm->Fonts.Count, count);
  EXPECT_EQ(fm->GetFont(fm->TimesFont)->Name, times);
  EXPECT_TRUE(fm->GetFont(fm->TimesFont)->Bound);
  EXPECT_NE(fm->SelectSharedFont(f, -30, dc, true, false), nullptr);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  CurrentFontDC = nullptr;
  DeleteDC(dc);
}

TEST(FontManager, FontNameChecksAskBeforeUsingAnUnknownFace) {
  TFontManager* fm = GetFontManager();
  std::string shown, asked;
  int askedIndex = -1;
  bool answer = false;
  fm->ShowInformation = [&](const std::string& m) { shown = m; };
  // The lambda reads answer when it is called, so changing the variable later switches the reply
  // from no to yes.
  fm->AskOptional = [&](const std::string& m, int index) {
    asked = m;
    askedIndex = index;
    return answer;
  };
  // A face of its own each run: an accepted unknown face joins the list.
  static int run = 0;
  const std::string face = "Totally Unknown Face " + std::to_string(++run);
  std::int32_t number = fm->ArialFont;
  EXPECT_FALSE(fm->CheckFontName(number, ""));
  EXPECT_EQ(shown, "Font name cannot be blank.");
  // The number is changed only on success; after a refusal the caller still has its old font.
  EXPECT_FALSE(fm->CheckFontName(number, face));
  EXPECT_EQ(asked, "The \"" + face + "\" font is unavailable on this system. Use this font anyway?");
  EXPECT_EQ(askedIndex, 10);
  EXPECT_EQ(number, fm->ArialFont);
  answer = true;
  // Accepting adds the unknown face as a font and puts its number into the variable.
  EXPECT_TRUE(fm->CheckFontName(number, face));
  EXPECT_EQ(fm->GetFont(number)->Name, face);
  asked.clear();
  std::int32_t n2 = fm->ArialFont;
  EXPECT_TRUE(fm->CheckFontName(n2, "Times New Roman"));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(n2, fm->TimesFont);
  fm->ShowInformation = nullptr;
  fm->AskOptional = nullptr;
}

TEST(FontManager, FontListShowsFavouritesFirst) {
  TFontManager* fm = GetFontManager();
  fm->FavoriteFonts.Add("Liberation Serif");
  fm->FavoriteFonts.Add("Not Installed");
  TStringList list;
  fm->FillFontNameList(list);
  // An installed favourite is moved to the front and not listed twice, and one that is not
  // installed adds no row, so the count stays that of the families.
  ASSERT_EQ(list.Count, fm->Families.Count);
  EXPECT_EQ(list.Ref(0), "Liberation Serif");
  // The object slot holds the index of the family, which lets a row be traced back although the
  // order of the list differs.
  EXPECT_EQ(fm->GetFamily(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(list.GetObject(0))))->Name,
            "Liberation Serif");
  TStringList favourites;
  fm->FillFontNameList(favourites, true);
  EXPECT_EQ(favourites.Count, 1);
  fm->FavoriteFonts.Clear();
}

}  // namespace

namespace {

TEST(FontManager, CharacterCodesAreKeptPerFace) {
  TFontManager* fm = GetFontManager();
  const auto& codes = fm->GetCharCodes(fm->ArialFont);
  ASSERT_FALSE(codes.empty());
  EXPECT_TRUE(fm->GetFont(fm->ArialFont)->HasMap);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 0x416u), codes.end());  // Cyrillic Zhe
  const std::int32_t cyr = fm->FindOrAddFont("Arial", RUSSIAN_CHARSET, false);
  // Compares addresses and not contents: both font numbers must lead to one list.
  EXPECT_EQ(&fm->GetCharCodes(cyr), &codes);  // the same face shares the list
  // A number outside the list gives an empty result.
  EXPECT_TRUE(fm->GetCharCodes(-5).empty());
}

TEST(FontManager, SharedFontWithoutADeviceContext) {
  TFontManager* fm = GetFontManager();
  Fmt f;
  f.Font = fm->TimesFont;
  f.Italic = 1;
  TSharedFont* s = fm->SelectSharedFont(f, -33, nullptr, false, true);
  ASSERT_NE(s, nullptr);
  // The height of -33 sets the em; the cell adds internal leading to it and is therefore taller
  // than 33.
  EXPECT_GT(s->Metrics.tmHeight, 33);
  EXPECT_GT(s->Widths['m'], 0);
  CurrentFontDC = nullptr;
}

}  // namespace

TEST(FontManager, UnicodeBlocksAndPrivateUse) {
  // The block of a code: the first, a middle and the last block; codes between blocks and
  // beyond the table belong to none.
  const auto& first = UnicodeBlocks.front();
  const auto& last = UnicodeBlocks.back();
  EXPECT_EQ(FindUnicodeBlock(first.First()), 0);
  EXPECT_EQ(FindUnicodeBlock(last.Last()), static_cast<std::int32_t>(UnicodeBlocks.size()) - 1);
  for (std::size_t i = 0; i < UnicodeBlocks.size(); ++i) {
    const auto& b = UnicodeBlocks[i];
    // Probes the middle of each block; one from 0x400 to 0x4FF would be probed at 0x47F.
    EXPECT_EQ(FindUnicodeBlock((b.First() + b.Last()) / 2u), static_cast<std::int32_t>(i)) << b.Name;
    // Only a real gap is tested, because the code after an adjoining block belongs to the next
    // one.
    if (i + 1 < UnicodeBlocks.size() && b.Last() + 1u < UnicodeBlocks[i + 1].First()) {
      // The result for no block is the lowest 32-bit integer, since 0 is already a valid index.
      EXPECT_EQ(FindUnicodeBlock(b.Last() + 1u), static_cast<std::int32_t>(0x80000000));
    }
  }
  EXPECT_EQ(FindUnicodeBlock(0x10000), static_cast<std::int32_t>(0x80000000));
  // The range is inclusive at both ends, so the checks use its two limits and the codes just
  // outside them.
  EXPECT_TRUE(IsPrivateUseChar(0xE000));
  EXPECT_TRUE(IsPrivateUseChar(0xF8FF));
  EXPECT_FALSE(IsPrivateUseChar(0xDFFF));
  EXPECT_FALSE(IsPrivateUseChar(0xF900));
}
