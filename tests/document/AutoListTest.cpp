/*
 * Checks list levels: their defaults, which number styles count as bullets, how two lists compare,
 * how a label is parsed, and how picture bullets travel between documents. Most tests set a few
 * level fields of a TAutoList on the stack and then question the list or the free functions around
 * it. In a level text, a character whose code is a level index stands for that level's number, so
 * the label "12." becomes code 0 and a period. A picture bullet is only an id that has meaning
 * inside one document, which is why the last tests need real TDoc objects.
 */
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Parsed {
  bool ok;
  std::u16string levelText;
  std::vector<std::int32_t> styles, values;
};

Parsed parse(std::u16string_view label) {
  Parsed p;
  p.ok = ParseListLabel(label, p.levelText, p.styles, p.values);
  return p;
}

}  // namespace

TEST(AutoList, CreatedWithNineDefaultLevels) {
  TAutoList list;
  for (const auto& level : list.LevelDefs) {
    EXPECT_EQ(level.StartAt, 1);
    EXPECT_EQ(level.NumberStyle, nsDecimal);
    EXPECT_TRUE(IsCharFormatUnset(level.LabelCharFormat));
    EXPECT_TRUE(IsParFormatUnset(level.LevelParFormat));
  }
  EXPECT_EQ(list.Overrides->Count, 0);
  EXPECT_EQ(list.GetListKind(), 2);
}

TEST(AutoList, NumberStylesAndBullets) {
  struct Case {
    std::int32_t style;
    bool bullet;
  };
  // The two predicates must split the styles between them without overlap. nsNoNumber falls on the
  // number side, although it is no bullet either.
  const Case cases[] = {{nsDecimal, false},     {nsUpperRoman, false}, {nsLowerRoman, false},
                        {nsUpperLetter, false}, {nsLowerLetter, false}, {nsOrdinal, false},
                        {nsCardinalText, false}, {nsOrdinalText, false}, {21, false},
                        {nsDecimalLeadingZero, false}, {23, true}, {24, true}, {254, true}, {nsNoNumber, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsBulletNumberStyle(c.style), c.bullet) << c.style;
    EXPECT_EQ(IsNumberNumberStyle(c.style), !c.bullet) << c.style;
    TAutoList list;
    list.LevelDefs[3].NumberStyle = c.style;
    EXPECT_EQ(list.IsBulletLevel(3), c.bullet);
    EXPECT_EQ(IsNumberedListLevel(list, 3), !c.bullet);
  }
}

TEST(AutoList, SingleLevelAnswersWithLevelZero) {
  TAutoList list;
  list.SingleLevel = 1;
  list.LevelDefs[0].NumberStyle = 23;
  list.LevelDefs[5].NumberStyle = nsDecimal;
  // Level 5 is decimal and level 40 does not exist, yet both answer true: with SingleLevel set,
  // the index is ignored and level 0 decides.
  EXPECT_TRUE(list.IsBulletLevel(5));
  EXPECT_TRUE(list.IsBulletLevel(40));
  EXPECT_EQ(list.GetListKind(), 0);
  EXPECT_TRUE(IsAllBullets(list));
  list.LevelDefs[0].NumberStyle = nsLowerRoman;
  EXPECT_EQ(list.GetListKind(), 1);
  EXPECT_FALSE(IsAllBullets(list));
}

TEST(AutoList, LevelsOutsideTheListAreNotBullets) {
  TAutoList list;
  EXPECT_EQ(list.GetLevel(9), nullptr);
  // The most negative index; a check of the upper bound alone would let it through.
  EXPECT_EQ(list.GetLevel(static_cast<std::int32_t>(0x80000000u)), nullptr);
  EXPECT_FALSE(list.IsBulletLevel(-1));
  for (auto& level : list.LevelDefs) level.NumberStyle = 23;
  EXPECT_TRUE(IsAllBullets(list));
  list.LevelDefs[8].NumberStyle = nsNoNumber;
  EXPECT_FALSE(IsAllBullets(list));
}

TEST(AutoList, LevelsEqual) {
  TAutoList a, b;
  a.LevelDefs[1].LevelText = std::u16string(1, char16_t(1)) + u".";
  b.AssignLevels(a);
  EXPECT_TRUE(ListLevelsEqual(a, b, 0));
  b.LevelDefs[1].StartAt = 5;
  EXPECT_FALSE(ListLevelsEqual(a, b, 0));
  // The differences pile up from here on, so each looser flag is tried against all earlier ones.
  // Ignoring start numbers still compares label formats; lleStylesOnly passes over both and fails
  // only once the number style differs.
  EXPECT_TRUE(ListLevelsEqual(a, b, lleIgnoreStartNumbers));
  b.LevelDefs[1].LabelCharFormat.Bold = 1;
  EXPECT_FALSE(ListLevelsEqual(a, b, lleIgnoreStartNumbers));
  EXPECT_TRUE(ListLevelsEqual(a, b, lleStylesOnly));
  b.LevelDefs[1].NumberStyle = nsUpperLetter;
  EXPECT_FALSE(ListLevelsEqual(a, b, lleStylesOnly));
  b.AssignLevels(a);
  b.LevelDefs[2].PictureBullet = 4;
  EXPECT_FALSE(ListLevelsEqual(a, b, 0));
  // A single-level list compares level 0 only.
  b.AssignLevels(a);
  b.SingleLevel = 1;
  // Levels are equal here, but a single-level list never equals a multi-level one.
  EXPECT_FALSE(ListLevelsEqual(a, b, 0));
  a.SingleLevel = 1;
  b.LevelDefs[4].NumberStyle = 23;
  EXPECT_TRUE(ListLevelsEqual(a, b, 0));
}

TEST(AutoList, BuildLevelNumbers) {
  std::u16string text;
  text += char16_t(0);
  text += u'.';
  text += char16_t(1);
  text += u'.';
  EXPECT_EQ(BuildLevelNumbers(text), std::u16string({char16_t(1), char16_t(3)}));
  EXPECT_EQ(BuildLevelNumbers(u"\u2022"), u"");
  // The result holds 1-based positions ordered by level, not by place in the text. Level 0 stands
  // at position 3 and level 2 at 1, giving {3, 1}; the second use of level 2, at position 4, is
  // left out.
  std::u16string repeated = {char16_t(2), u'-', char16_t(0), char16_t(2)};
  EXPECT_EQ(BuildLevelNumbers(repeated), std::u16string({char16_t(3), char16_t(1)}));
}

TEST(AutoList, ParseListLabelTable) {
  struct Case {
    std::u16string label;
    bool ok;
    std::vector<std::int32_t> styles, values;
  };
  // Styles and values run in parallel, one pair for each possible reading. "(i)" is roman 1 or
  // letter 9, and "C)" is roman 100 or letter 3. Letters past z repeat, so "aa." is 26 + 1 = 27
  // and "ab." is refused. A label also needs its closing mark, and a value that overflows 32 bits
  // fails.
  const Case cases[] = {
      {u"1.", true, {nsDecimal}, {1}},
      {u"12.", true, {nsDecimal, nsDecimalLeadingZero}, {12, 12}},
      {u"01.", true, {nsDecimalLeadingZero}, {1}},
      {u"(iv)", true, {nsLowerRoman}, {4}},
      {u"(i)", true, {nsLowerRoman, nsLowerLetter}, {1, 9}},
      {u"IV.", true, {nsUpperRoman}, {4}},
      {u"C)", true, {nsUpperRoman, nsUpperLetter}, {100, 3}},
      {u"aa.", true, {nsLowerLetter}, {27}},
      {u"B)", true, {nsUpperLetter}, {2}},
      {u"ab.", false, {}, {}},
      {u"a", false, {}, {}},
      {u"(a.", false, {}, {}},
      {u"1", false, {}, {}},
      {u".", false, {}, {}},
      {u"()", false, {}, {}},
      {u"1a.", false, {}, {}},
      {u"99999999999.", false, {}, {}},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.label);
    EXPECT_EQ(p.ok, c.ok);
    EXPECT_EQ(p.styles, c.styles);
    EXPECT_EQ(p.values, c.values);
  }
  Parsed p = parse(u"(iv)");
  EXPECT_EQ(p.levelText, std::u16string({u'(', char16_t(0), u')'}));
  p = parse(u"12.");
  EXPECT_EQ(p.levelText, std::u16string({char16_t(0), u'.'}));
}

namespace {

// A picture bullet of the given bytes in Doc; its id.
std::int32_t Bullet(TDoc& Doc, const std::vector<std::uint8_t>& Bytes) {
  auto* o = new TDocPicture(&Doc);
  o->Image->ImageKind = ikPng;
  o->Image->StoreData({}, Bytes.data(), Bytes.size());
  return AttachObject(Doc, o);
}

}  // namespace

TEST(AutoList, PictureBulletsCompareByTheirPictures) {
  TDoc d1(true), d2(true);
  TAutoList a, b;
  a.Doc = &d1;
  b.Doc = &d2;
  a.LevelDefs[0].PictureBullet = Bullet(d1, {1, 2, 3});
  Bullet(d2, {9});  // so that the ids of the two documents differ
  b.LevelDefs[0].PictureBullet = Bullet(d2, {1, 2, 3});
  EXPECT_TRUE(ListLevelsEqual(a, b, 0));
  b.LevelDefs[0].PictureBullet = 1;  // the other picture of d2
  EXPECT_FALSE(ListLevelsEqual(a, b, 0));
  EXPECT_TRUE(ListLevelsEqual(a, b, lleStylesOnly));
  b.LevelDefs[0].PictureBullet = 0;
  EXPECT_FALSE(ListLevelsEqual(a, b, 0));
}

TEST(AutoList, AssigningToAnotherDocumentCopiesThePictureBullets) {
  TDoc d1(true), d2(true);
  TAutoList source, target;
  source.Doc = &d1;
  source.LevelDefs[3].PictureBullet = Bullet(d1, {4, 5, 6});
  // The copy gets an id of its own in d2, and the target level must hold that one, not the
  // source's.
  target.AssignToDoc(source, d2);
  EXPECT_EQ(target.Doc, &d2);
  auto* copy = d2.Refs.GetAs<TDocObject>(target.LevelDefs[3].PictureBullet);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Doc, &d2);
  EXPECT_EQ(copy->Image->ReadData(), (std::vector<std::uint8_t>{4, 5, 6}));
  EXPECT_TRUE(ListLevelsEqual(source, target, 0));
  // Within one document the bullet stays the same object.
  TAutoList same;
  same.AssignToDoc(source, d1);
  EXPECT_EQ(same.LevelDefs[3].PictureBullet, source.LevelDefs[3].PictureBullet);
  EXPECT_EQ(d1.Objects->Count, 1);
}
