/*
 * Checks the date and time pictures offered for a language: which group it gets, how stored
 * indexes are corrected, which pictures are listed and how they print. Dates and times share one
 * numbering within a group, dates first, so the same kind of index serves both and has to be
 * checked against the date count. Lists handed out carry that index as each entry's object,
 * because their own positions may be shifted.
 */
#include <gtest/gtest.h>

#include "core/utils/DateTimeFormats.h"
#include "platform/nls/CodePages.h"
#include "platform/system/SystemTime.h"

// The tests run under C.UTF-8: the user's default language is US English (1033).

TEST(DateTimeFormats, Groups) {
  // The French group has 28 dates, 0 to 27, which leaves 28 to 30 for its three times; picture 30,
  // checked below, is the last of them.
  EXPECT_EQ(DateTimeFormatGroupOf(1036).Count(), 31);
  EXPECT_EQ(DateTimeFormatGroupOf(3084).DateCount, 28);  // French (Canada)
  EXPECT_EQ(DateTimeFormatGroupOf(1033).Count(), 22);
  EXPECT_EQ(DateTimeFormatGroupOf(2057).Count(), 22);  // English (UK) is "others"
  // The US and "others" groups are the same size, so it is the order of day and month in picture 2
  // that tells them apart.
  EXPECT_STREQ(DateTimeFormatGroupOf(1033).Pictures[2], "MMMM dd, yyyy");
  EXPECT_STREQ(DateTimeFormatGroupOf(2057).Pictures[2], "dd MMMM yyyy");
  EXPECT_STREQ(DateTimeFormatGroupOf(1036).Pictures[30], "hh 'h' mm");
}

TEST(DateTimeFormats, CreateFixesIndexes) {
  struct Case {
    std::int32_t lang, defDate, defTime, lastDate;
    std::int32_t expDate, expTime, expLast;
  };
  // A last format outside the list takes the corrected default date: 40 is past the 22 pictures
  // and becomes 5, and -1 in the first row becomes 2. A bad time index becomes the group's first
  // time, 28 for French and 18 for the others.
  const Case cases[] = {
      {1036, 30, -1, -1, 2, 28, 2},    // a time index as date: default 0, then 2 (not the user's language)
      {1033, 5, 5, 40, 5, 18, 5},      // a date index as time: the first time index
      {1033, 0, 19, 1, 0, 19, 1},      // the user's language keeps 0 and 1
      {1031, 1, 20, 0, 2, 20, 2},      // others are raised to 2
      {1031, -1, -1, 21, 2, 18, 21},   // a time index is a valid last format
  };
  for (const auto& c : cases) {
    TLangDateTimeFormatInfo e(c.lang, c.defDate, c.defTime, c.lastDate, nullptr);
    EXPECT_EQ(e.DefDateFmt, c.expDate) << c.lang << "/" << c.defDate;
    EXPECT_EQ(e.DefTimeFmt, c.expTime) << c.lang << "/" << c.defTime;
    EXPECT_EQ(e.LastDateFmt, c.expLast) << c.lang << "/" << c.lastDate;
    EXPECT_EQ(e.Formats.GetCount(), e.Group().Count());
  }
  TStringList overrides;
  // More overrides than the group has pictures. The surplus is cut at 22, and an empty override
  // keeps the group's own picture, as index 4 shows.
  for (int i = 0; i < 40; ++i) overrides.Add(i == 3 ? "yyyy" : "");
  TLangDateTimeFormatInfo cut(1031, 0, 0, 0, &overrides);
  EXPECT_EQ(cut.Formats.GetCount(), 22);
  EXPECT_EQ(cut.Picture(3), "yyyy");
  EXPECT_EQ(cut.Picture(4), "yyyy-MM-dd");
  EXPECT_EQ(cut.Picture(22), "");
}

TEST(DateTimeFormats, GetFormats) {
  TLangDateTimeFormatInfo german(1031, -1, -1, -1, nullptr);
  auto dates = german.GetFormats(1, false);
  ASSERT_EQ(dates->GetCount(), 16);  // 2-17
  EXPECT_EQ(dates->Get(0), "dd MMMM yyyy");
  // The object is a plain number, not a pointer: entry 0 of this list is picture 2.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(dates->GetObject(0)), 2);
  auto times = german.GetFormats(2, false);
  ASSERT_EQ(times->GetCount(), 4);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(times->GetObject(0)), 18);
  // The first argument works as bits, 1 for dates and 2 for times, so 3 gives 16 + 4 entries.
  EXPECT_EQ(german.GetFormats(3, false)->GetCount(), 20);

  TLangDateTimeFormatInfo us(1033, -1, -1, -1, nullptr);
  auto usDates = us.GetFormats(1, false);
  ASSERT_EQ(usDates->GetCount(), 18);  // the user's language has 0 and 1 too
  EXPECT_EQ(usDates->Get(0), "ddddd");

  // With Unique, pictures that give the same text now are dropped after the
  // first: on 2026-12-12 at 12:05, "dd/MM/yy" and "MM/dd/yy" coincide.
  TStringList overrides;
  for (int i = 0; i < 22; ++i) overrides.Add("");
  overrides.Put(4, "MM/dd/yy");
  TLangDateTimeFormatInfo other(1031, -1, -1, -1, &overrides);
  // The comparison uses the texts of the current moment, so the clock has to be fixed before the
  // call and released after it.
  StartFakeClock(1797077100000LL);  // 2026-12-12 12:05:00 UTC
  auto unique = other.GetFormats(1, true);
  StopFakeClock();
  std::vector<std::intptr_t> indexes;
  for (int i = 0; i < unique->GetCount(); ++i) indexes.push_back(reinterpret_cast<std::intptr_t>(unique->GetObject(i)));
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 4), 0);
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 3), 1);
  EXPECT_EQ(unique->GetCount(), 15);
}

TEST(DateTimeFormats, InfoListAndAssign) {
  TDateTimeFormatInfo info;
  TLangDateTimeFormatInfo* fr = info.GetLangInfo(1036);
  EXPECT_EQ(info.GetLangInfo(1036), fr);
  fr->Stored = 1;
  fr->LastDateFmt = 9;
  info.GetLangInfo(1031);
  EXPECT_EQ(info.Langs.Count, 2);
  TDateTimeFormatInfo copy;
  // A language that info lacks. The count of 2 after Assign shows that the old list is replaced
  // and not added to.
  copy.GetLangInfo(1049);
  copy.Assign(info);
  ASSERT_EQ(copy.Langs.Count, 2);
  auto* c = copy.Langs.Get<TLangDateTimeFormatInfo>(0);
  // The entries are copied as new objects, so a later change to one side does not reach the other.
  EXPECT_NE(c, fr);
  EXPECT_EQ(c->LangId, 1036);
  EXPECT_EQ(c->Stored, 1);
  EXPECT_EQ(c->LastDateFmt, 9);
  EXPECT_EQ(copy.Langs.Get<TLangDateTimeFormatInfo>(1)->Stored, 0);
}

TEST(DateTimeFormats, FormattingUnderALanguage) {
  // wDayOfWeek stays 0, which is Sunday, yet the expected texts say Monday: the weekday has to be
  // worked out from the date.
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 14;
  t.wHour = 9;
  t.wMinute = 5;
  EXPECT_EQ(WideToUtf8(FormatDateTimeForLanguage("ddddd", 1031, t)), "14.12.2026");
  EXPECT_EQ(WideToUtf8(FormatDateTimeForLanguage("dddddd", 1033, t)), "Monday, December 14, 2026");
  EXPECT_EQ(WideToUtf8(FormatDateTimeForLanguage("dddd d MMMM yyyy", 1036, t)), "lundi 14 d\xC3\xA9" "cembre 2026");
  EXPECT_EQ(WideToUtf8(FormatDateTimeForLanguage("hh 'h' mm", 1036, t)), "09 h 05");
}
