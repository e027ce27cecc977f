/*
 * Copies, compares and classifies list definitions, and turns a typed label into candidate
 * numbering styles. Picture bullets are ids in one document's reference table, so copying to
 * another document has to copy the picture too, and comparing has to look each id up through its
 * own list's Doc. The level questions go through GetLevel, which makes a single-level list answer
 * with its first record. ParseListLabel stands apart from the definitions: it works on text alone
 * and may offer several readings of one label.
 */
#include "document/model/AutoList.h"

#include <cstring>

#include "document/model/Doc.h"
#include "document/model/DocObjects.h"

namespace {

int romanDigit(char16_t c) {
  switch (c) {
    case u'I': return 1;
    case u'V': return 5;
    case u'X': return 10;
    case u'L': return 50;
    case u'C': return 100;
    case u'D': return 500;
    case u'M': return 1000;
    default: return 0;
  }
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The value of a Roman numeral in canonical form (as a number would be
// written), -1 when the text is not one.
std::int32_t romanValue(std::u16string_view s) {
  // The longest canonical numeral up to 3999 is MMMDCCCLXXXVIII (3888) with 15 letters, so longer
  // text cannot match.
  if (s.empty() || s.size() > 15) return -1;
  std::int32_t total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int d = romanDigit(upper(s[i]));
    if (d == 0) return -1;
    int next = i + 1 < s.size() ? romanDigit(upper(s[i + 1])) : 0;
    // A digit smaller than the one after it is subtracted: XIV gives 10 - 1 + 5 = 14.
    total += next > d ? -d : d;
  }
  if (total <= 0 || total > 3999) return -1;
  // Accept only the canonical spelling of the value.
  static const struct { int v; const char16_t* s; } table[] = {
      {1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
      {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
  std::u16string canonical;
  int rest = total;
  for (const auto& t : table)
    while (rest >= t.v) {
      canonical += t.s;
      rest -= t.v;
    }
  // This refuses spellings that add up but are not canonical: IIII totals 4, whose spelling is IV.
  // The length test settles any mismatch in the first pass, so canonical is not indexed past its
  // end.
  for (size_t i = 0; i < s.size(); ++i)
    if (upper(s[i]) != canonical[i] || canonical.size() != s.size()) return -1;
  return total;
}

bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

TDocObject* pictureBullet(const TAutoList& list, std::int32_t id) {
  return id && list.Doc ? list.Doc->Refs.GetAs<TDocObject>(id) : nullptr;
}

// Ids from different documents cannot be compared directly, so the objects behind them are
// compared; equal ids suffice only within the same Doc value.
bool picturesEqual(const TAutoList& A, std::int32_t a, const TAutoList& B, std::int32_t b) {
  if ((a == 0) != (b == 0)) return false;
  if (a == 0) return true;
  TDocObject* pa = pictureBullet(A, a);
  TDocObject* pb = pictureBullet(B, b);
  if (!pa || !pb) return A.Doc == B.Doc && a == b;
  if (pa == pb) return true;
  return pa->Image->ImageKind == pb->Image->ImageKind && pa->Image->ReadData() == pb->Image->ReadData();
}

// Pictures are left to ListLevelsEqual, which knows the documents their ids belong to. With
// lleStylesOnly the number style alone decides.
bool levelsEqual(const TListLevel& a, const TListLevel& b, std::uint32_t flags) {
  if (a.NumberStyle != b.NumberStyle) return false;
  if (flags & lleStylesOnly) return true;
  if (!(flags & lleIgnoreStartNumbers) && a.StartAt != b.StartAt) return false;
  return std::memcmp(&a.LabelCharFormat, &b.LabelCharFormat, sizeof(TCharFormat)) == 0 &&
         ParFormatsEqual(a.LevelParFormat, b.LevelParFormat) && a.LabelAlignment == b.LabelAlignment &&
         a.LevelText == b.LevelText && a.Follow == b.Follow && a.NoRestart == b.NoRestart && a.Legal == b.Legal;
}

}  // namespace

TAutoList::TAutoList() : Overrides(new TList()), Extra(new TList()) {}

TAutoList::~TAutoList() {
  delete Overrides;
  delete Extra;
}

// Only the level data is taken. The picture ids arrive unchanged and still refer to Other's
// document; AssignToDoc translates them.
void TAutoList::AssignLevels(const TAutoList& Other) {
  if (&Other == this) return;
  SingleLevel = Other.SingleLevel;
  LevelDefs = Other.LevelDefs;
}

void TAutoList::AssignToDoc(const TAutoList& Other, TDoc& ADoc) {
  AssignLevels(Other);
  for (std::int32_t i = 0; i < UsedLevelCount(); ++i) {
    TListLevel& level = LevelDefs[static_cast<size_t>(i)];
    if (!level.PictureBullet || !Other.Doc || Other.Doc == &ADoc) continue;
    TDocObject* picture = pictureBullet(Other, level.PictureBullet);
    // An id that finds no picture in Other's document becomes 0, so no foreign id is left to hit
    // an unrelated object in ADoc.
    level.PictureBullet = picture ? ADoc.Refs.IdOf(CopyObject(ADoc, *picture)) : 0;
  }
  // Doc is set last because Other may be this same list, whose old document is still needed to
  // find the pictures in the loop.
  Doc = &ADoc;
}

// The caller receives a new object that is not entered in ADoc's reference table here. Value1,
// Value2, Overrides and Extra are not copied.
TAutoList* TAutoList::CopyFor(const TAutoList& Other, TDoc& ADoc) {
  auto* copy = new TAutoList();
  copy->AssignToDoc(Other, ADoc);
  copy->ListId = Other.ListId;
  copy->Name = Other.Name;
  copy->StyleLink = Other.StyleLink;
  return copy;
}

std::int32_t TAutoList::GetListKind() const {
  // A multi-level list is kind 2 even when all its levels are bullets.
  if (!SingleLevel) return 2;
  return IsBulletLevel(0) ? 0 : 1;
}

const TListLevel* TAutoList::GetLevel(std::int32_t Level) const {
  // Tested before the range check, so a single-level list returns its first record for any Level,
  // even a negative one.
  if (SingleLevel) return &LevelDefs[0];
  if (Level < 0 || Level >= ListLevelCount) return nullptr;
  return &LevelDefs[static_cast<size_t>(Level)];
}

bool TAutoList::IsBulletLevel(std::int32_t Level) const {
  const TListLevel* l = GetLevel(Level);
  return l && IsBulletNumberStyle(l->NumberStyle);
}

// As the plain negation of IsBulletLevel, this is also true for a level outside 0-8 of a
// multi-level list and for the style nsNoNumber.
bool IsNumberedListLevel(const TAutoList& List, std::int32_t Level) { return !List.IsBulletLevel(Level); }

// Styles from 23 up are bullets, except 255 (nsNoNumber), which therefore counts as a number
// style.
bool IsBulletNumberStyle(std::int32_t Style) { return Style >= nsFirstBullet && Style != nsNoNumber; }

bool IsNumberNumberStyle(std::int32_t Style) { return !IsBulletNumberStyle(Style); }

bool IsAllBullets(const TAutoList& List) {
  for (std::int32_t i = 0; i < List.UsedLevelCount(); ++i)
    if (!List.IsBulletLevel(i)) return false;
  return true;
}

bool ListLevelsEqual(const TAutoList& A, const TAutoList& B, std::uint32_t Flags) {
  if (A.SingleLevel != B.SingleLevel) return false;
  for (std::int32_t i = 0; i < A.UsedLevelCount(); ++i) {
    const TListLevel& a = A.LevelDefs[static_cast<size_t>(i)];
    const TListLevel& b = B.LevelDefs[static_cast<size_t>(i)];
    if (!levelsEqual(a, b, Flags)) return false;
    if (!(Flags & lleStylesOnly) && !picturesEqual(A, a.PictureBullet, B, b.PictureBullet)) return false;
  }
  return true;
}

// Gives the one-based position of each level's first placeholder, in level order. For the text {0,
// '.', 1, '.'} the result is the units 1 and 3; levels without a placeholder add nothing.
std::u16string BuildLevelNumbers(std::u16string_view LevelText) {
  std::u16string numbers;
  for (char16_t level = 0; level < ListLevelCount; ++level) {
    size_t at = LevelText.find(level);
    if (at != std::u16string_view::npos) numbers += static_cast<char16_t>(at + 1);
  }
  return numbers;
}

bool ParseListLabel(std::u16string_view Label, std::u16string& LevelText, std::vector<std::int32_t>& Styles,
                    std::vector<std::int32_t>& Values) {
  if (Label.size() < 2) return false;
  const char16_t last = Label.back();
  if (last != u')' && last != u'.') return false;
  const bool opens = Label.front() == u'(';
  if (opens && last != u')') return false;
  std::u16string_view core = Label.substr(opens ? 1 : 0, Label.size() - 1 - (opens ? 1 : 0));
  if (core.empty()) return false;
  // The vectors may already hold entries, so success is judged by growth and not by emptiness.
  const size_t before = Styles.size();

  // Nine digits at most keep the value below within 32 bits (999999999).
  bool isNumber = core.size() <= 9;
  for (char16_t ch : core)
    if (ch < u'0' || ch > u'9') isNumber = false;
  if (isNumber) {
    std::int32_t value = 0;
    for (char16_t ch : core) value = value * 10 + (ch - u'0');
    if (core.size() == 2 && core[0] == u'0') {
      Styles.push_back(nsDecimalLeadingZero);
      Values.push_back(value);
    } else {
      Styles.push_back(nsDecimal);
      Values.push_back(value);
      // Two or more digits look the same in both styles, so "12." offers decimal and leading-zero;
      // "5." offers decimal only, and "05." above leading-zero only.
      if (core.size() > 1) {
        Styles.push_back(nsDecimalLeadingZero);
        Values.push_back(value);
      }
    }
  } else {
    // The Roman and letter readings are not exclusive: "i)" yields lower Roman 1 and then lower
    // letter 9, leaving the choice to the caller. Mixed case such as "Iv" is offered as upper
    // Roman.
    const std::int32_t roman = romanValue(core);
    bool allLower = true;
    for (char16_t ch : core)
      if (!isLower(ch)) allLower = false;
    if (roman > 0) {
      Styles.push_back(allLower ? nsLowerRoman : nsUpperRoman);
      Values.push_back(roman);
    }
    bool repeated = isLetter(core[0]) && core.size() <= 64;
    for (char16_t ch : core)
      if (ch != core[0]) repeated = false;
    if (repeated) {
      const char16_t c = core[0];
      const std::int32_t letter = isLower(c) ? c - u'a' + 1 : c - u'A' + 1;
      Styles.push_back(isLower(c) ? nsLowerLetter : nsUpperLetter);
      // Letters repeat after z: "bb" is 2 + 26 = 28.
      Values.push_back(letter + 26 * static_cast<std::int32_t>(core.size() - 1));
    }
  }
  if (Styles.size() == before) return false;
  LevelText.clear();
  if (opens) LevelText += u'(';
  // Unit 0 is the placeholder for the number of level 1, so "(iv)" becomes '(', 0, ')'. LevelText
  // is untouched when the label is refused.
  LevelText += char16_t(0);
  LevelText += last;
  return true;
}
