#include "core/utils/DateTimeFormats.h"

#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

namespace {

const char* const kOthers[] = {
    "ddddd", "dddddd", "dd MMMM yyyy", "dd/MM/yy", "yyyy-MM-dd", "dd-MMM-yy", "dd.MM.yyyy", "dd MMM. yy", "MMMM yy",
    "MMM-yy", "dd/MM/yyyy HH:mm", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm tt", "dd/MM/yyyy HH:mm:ss tt",
    "dddd, dd MMMM yyyy, HH:mm", "dddd, dd MMMM yyyy, hh:mm tt", "dddd, dd MMMM yyyy, HH:mm:ss",
    "dddd, dd MMMM yyyy, hh:mm:ss tt",
    // times
    "HH:mm", "HH:mm:ss", "h:mm tt", "h:mm:ss tt"};

const char* const kUsEnglish[] = {
    "ddddd", "dddddd", "MMMM dd, yyyy", "dd MMMM yyyy", "M/dd/yy", "yyyy-MM-dd", "dd-MMM-yy", "M.dd.yyyy",
    "MMM. dd, yy", "MMMM yy", "M/dd/yyyy HH:mm", "M/dd/yyyy HH:mm:ss", "M/dd/yyyy HH:mm tt", "M/dd/yyyy HH:mm:ss tt",
    "dddd, MMMM dd, yyyy, HH:mm", "dddd, MMMM dd, yyyy, hh:mm tt", "dddd, MMMM dd, yyyy, HH:mm:ss",
    "dddd, MMMM dd, yyyy, hh:mm:ss tt",
    // times
    "HH:mm", "HH:mm:ss", "h:mm tt", "h:mm:ss tt"};

const char* const kFrench[] = {
    "ddddd", "dddddd", "dd/MM/yy", "'le' dd/MM/yy", "dd/MM/yyyy", "'le' dd/MM/yyyy", "dd.MM.yyyy", "dd.MM.yy",
    "yy-MM-dd", "dddd d MMMM yyyy", "'le' d MMMM yyyy", "dddd, 'le' d MMMM yyyy", "'le' dddd d MMMM yyyy",
    "d MMMM, yyyy", "dd-MMM-yyyy", "dd-MMM-yy", "MMMM yyyy", "dd/MM/yyyy HH:mm:ss", "dddd, d MMMM yyyy HH:mm:ss",
    "dddd, d MMMM yyyy HH:mm", "dddd, hh:mm", "d MMMM yyyy, hh:mm", "dd-MMM-yy, hh:mm", "dddd, dd-MMM-yy hh:mm",
    "dd-MMM-yy, HH:mm", "dd-MMM-yy, HH:mm:ss", "dddd d MMMM yyyy, hh:mm", "dddd d MMMM yyyy, hh:mm:ss",
    // times
    "HH:mm", "HH:mm:ss", "hh 'h' mm"};

const TDateTimeFormatGroup kOthersGroup{18, 4, kOthers};
const TDateTimeFormatGroup kUsGroup{18, 4, kUsEnglish};
const TDateTimeFormatGroup kFrenchGroup{28, 3, kFrench};

bool IsUserDefaultLanguage(std::int32_t lang) { return static_cast<LCID>(lang) == GetUserDefaultLCID(); }

}  // namespace

const TDateTimeFormatGroup& DateTimeFormatGroupOf(std::int32_t lang) {
  if ((lang & 0x3FF) == 12) return kFrenchGroup;
  if (lang == 1033) return kUsGroup;
  return kOthersGroup;
}

TLangDateTimeFormatInfo::TLangDateTimeFormatInfo(std::int32_t langId, std::int32_t defDateFmt, std::int32_t defTimeFmt,
                                                 std::int32_t lastDateFmt, const TStrings* overrides)
    : LangId(langId) {
  const TDateTimeFormatGroup& g = Group();
  if (overrides)
    for (std::int32_t i = 0; i < overrides->GetCount() && i < g.Count(); ++i) Formats.Add(overrides->Get(i));
  while (Formats.GetCount() < g.Count()) Formats.Add("");
  DefDateFmt = defDateFmt >= 0 && defDateFmt < g.DateCount ? defDateFmt : 0;
  DefTimeFmt = defTimeFmt >= g.DateCount && defTimeFmt < g.Count() ? defTimeFmt : g.DateCount;
  LastDateFmt = lastDateFmt >= 0 && lastDateFmt < g.Count() ? lastDateFmt : DefDateFmt;
  if (!IsUserDefaultLanguage(LangId)) {
    if (DefDateFmt < 2) DefDateFmt = 2;
    if (LastDateFmt < 2) LastDateFmt = 2;
  }
}

std::string TLangDateTimeFormatInfo::Picture(std::int32_t index) const {
  const TDateTimeFormatGroup& g = Group();
  if (index < 0 || index >= g.Count()) return {};
  if (index < Formats.GetCount() && !Formats.Ref(index).empty()) return Formats.Ref(index);
  return g.Pictures[index];
}

std::unique_ptr<TStringList> TLangDateTimeFormatInfo::GetFormats(std::int32_t which, bool unique) const {
  auto list = std::make_unique<TStringList>();
  const TDateTimeFormatGroup& g = Group();
  const bool isDefault = IsUserDefaultLanguage(LangId);
  for (std::int32_t i = 0; i < g.Count(); ++i) {
    if (i < 2 && !isDefault) continue;
    const bool isDate = i < g.DateCount;
    if ((isDate && !(which & 1)) || (!isDate && !(which & 2))) continue;
    list->AddObject(Picture(i), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(i)));
  }
  if (unique) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::vector<std::u16string> seen;
    for (std::int32_t i = 0; i < list->GetCount();) {
      std::u16string text = FormatDateTimeForLanguage(list->Ref(i), LangId, now);
      bool duplicate = false;
      for (const auto& s : seen)
        if (s == text) duplicate = true;
      if (duplicate) {
        list->Delete(i);
      } else {
        seen.push_back(std::move(text));
        ++i;
      }
    }
  }
  return list;
}

TDateTimeFormatInfo::~TDateTimeFormatInfo() { Clear(); }

void TDateTimeFormatInfo::Clear() {
  for (std::int32_t i = 0; i < Langs.Count; ++i) delete Langs.Get<TLangDateTimeFormatInfo>(i);
  Langs.Clear();
}

TLangDateTimeFormatInfo* TDateTimeFormatInfo::GetLangInfo(std::int32_t langId) {
  for (std::int32_t i = Langs.Count - 1; i >= 0; --i) {
    auto* e = Langs.Get<TLangDateTimeFormatInfo>(i);
    if (e->LangId == langId) return e;
  }
  auto* e = new TLangDateTimeFormatInfo(langId, -1, -1, -1, nullptr);
  Langs.Add(e);
  return e;
}

void TDateTimeFormatInfo::Assign(const TDateTimeFormatInfo& source) {
  if (&source == this) return;
  Clear();
  for (std::int32_t i = 0; i < source.Langs.Count; ++i) {
    const auto* s = source.Langs.Get<TLangDateTimeFormatInfo>(i);
    auto* e = new TLangDateTimeFormatInfo(s->LangId, s->DefDateFmt, s->DefTimeFmt, s->LastDateFmt, &s->Formats);
    e->Stored = s->Stored;
    Langs.Add(e);
  }
  CaseFormat = source.CaseFormat;
  UpdDtTm = source.UpdDtTm;
}

std::u16string FormatDateTimeForLanguage(const std::string& picture, std::int32_t langId, const SYSTEMTIME& time) {
  std::u16string p;
  if (picture == "ddddd")
    p = GetLocaleString(static_cast<LCID>(langId), LOCALE_SSHORTDATE);
  else if (picture == "dddddd")
    p = GetLocaleString(static_cast<LCID>(langId), LOCALE_SLONGDATE);
  else
    p = AnsiToWide(picture, 1252);
  return FormatDateTimePicture(static_cast<LCID>(langId), time, p);
}
