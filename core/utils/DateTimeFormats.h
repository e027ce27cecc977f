#pragma once
// Per-language date and time pictures: each language belongs to one of three
// groups (French, US English, all others) with its built-in pictures, and keeps
// its default date and time format, the last date format the user took and
// replacements of single pictures.
#include <cstdint>
#include <memory>
#include <string>

#include "core/containers/List.h"
#include "core/containers/Object.h"
#include "core/containers/StringList.h"
#include "platform/system/SystemTime.h"

struct TDateTimeFormatGroup {
  std::int32_t DateCount;  // date pictures first, then the time pictures
  std::int32_t TimeCount;
  const char* const* Pictures;
  std::int32_t Count() const { return DateCount + TimeCount; }
};

// The group of a language: French (primary language 12), US English (1033), others.
const TDateTimeFormatGroup& DateTimeFormatGroupOf(std::int32_t LangId);

class TLangDateTimeFormatInfo : public TObject {
 public:
  std::int32_t LangId = 0;
  std::int32_t DefDateFmt = -1;
  std::int32_t DefTimeFmt = -1;
  std::int32_t LastDateFmt = -1;
  TStringList Formats;  // one entry per picture of the group; non-empty ones replace it
  std::uint8_t Stored = 0;

  // Indexes out of place are replaced by the group's defaults; for a language
  // other than the user's default, the date indexes are at least 2 (0 and 1
  // are the system's short and long date, which follow the user's locale).
  TLangDateTimeFormatInfo(std::int32_t LangId, std::int32_t DefDateFmt, std::int32_t DefTimeFmt,
                          std::int32_t LastDateFmt, const TStrings* Overrides);

  const TDateTimeFormatGroup& Group() const { return DateTimeFormatGroupOf(LangId); }
  // The picture of an index: the replacement when there is one.
  std::string Picture(std::int32_t Index) const;
  // Which: bit 0 dates, bit 1 times. Pictures with their index as object;
  // Unique drops a picture that gives the same text now as an earlier one.
  std::unique_ptr<TStringList> GetFormats(std::int32_t Which, bool Unique) const;
};

class TDateTimeFormatInfo : public TObject {
 public:
  TList Langs;                  // TLangDateTimeFormatInfo, owned
  std::uint8_t CaseFormat = 0;  // "LastUsedDateTimeCaseFormat", 0-4
  std::uint8_t UpdDtTm = 0;

  TDateTimeFormatInfo() = default;
  TDateTimeFormatInfo(const TDateTimeFormatInfo&) = delete;
  TDateTimeFormatInfo& operator=(const TDateTimeFormatInfo&) = delete;
  ~TDateTimeFormatInfo() override;

  // The entry of a language, searched from the last; added with defaults when absent.
  TLangDateTimeFormatInfo* GetLangInfo(std::int32_t LangId);
  void Assign(const TDateTimeFormatInfo& Source);
  void Clear();
};

// A picture applied to a date and time under a language; "ddddd" and "dddddd"
// are the language's short and long date.
std::u16string FormatDateTimeForLanguage(const std::string& Picture, std::int32_t LangId, const SYSTEMTIME& Time);
