#include "platform/nls/CodePages.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <unicode/ucnv.h>

namespace {

// ICU converter names of the Windows code pages the program uses.
const char* IcuName(UINT cp) {
  switch (cp) {
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    case 874: return "windows-874";
    case 932: return "windows-932";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case CP_MACROMAN: return "macintosh";
    case CP_UTF8: return "UTF-8";
    default: return nullptr;
  }
}

UINT Resolve(UINT cp) {
  if (cp == CP_ACP || cp == CP_SYMBOL) return GetACP();
  if (cp == CP_OEMCP) return GetOEMCP();
  if (cp == CP_MACCP) return CP_MACROMAN;
  return cp;
}

struct ConverterDeleter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

Converter Open(UINT cp) {
  const char* name = IcuName(cp);
  if (!name) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  return c;
}

}  // namespace

UINT GetACP() { return 1252; }
UINT GetOEMCP() { return 437; }

BOOL IsValidCodePage(UINT cp) { return IcuName(cp) != nullptr ? TRUE : FALSE; }

std::u16string AnsiToWide(std::string_view text, UINT cp) {
  cp = Resolve(cp);
  Converter c = Open(cp);
  if (!c) return std::u16string(text.begin(), text.end());
  std::u16string out(text.size() * 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                            text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string WideToAnsi(std::u16string_view text, UINT cp, bool* usedDefault) {
  cp = Resolve(cp);
  if (usedDefault) *usedDefault = false;
  Converter c = Open(cp);
  if (!c) return std::string(text.begin(), text.end());
  UErrorCode status = U_ZERO_ERROR;
  if (cp != CP_UTF8) {
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    ucnv_setFallback(c.get(), FALSE);
  }
  std::string out;
  out.reserve(text.size() * 2);
  // One character (one code point) at a time, so that unmappable ones are known.
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      len = 2;
    char buf[16];
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(c.get());
    int32_t n = ucnv_fromUChars(c.get(), buf, sizeof buf, reinterpret_cast<const UChar*>(text.data() + i),
                                static_cast<int32_t>(len), &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || status == U_USING_FALLBACK_WARNING) n = 0;
    // ICU reports unmappable characters through its substitution: detect by round trip.
    bool ok = n > 0;
    if (ok && cp != CP_UTF8 && n == 1 && buf[0] == '?' && text[i] != u'?') ok = false;
    if (!ok) {
      out += '?';
      if (usedDefault) *usedDefault = true;
    } else {
      out.append(buf, static_cast<size_t>(n));
    }
    i += len;
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view text) { return AnsiToWide(text, CP_UTF8); }
std::string WideToUtf8(std::u16string_view text) { return WideToAnsi(text, CP_UTF8); }

int MultiByteToWideChar(UINT cp, DWORD, const char* src, int srcLen, WCHAR* dst, int dstLen) {
  if (!src || srcLen < -1 || dstLen < 0) return 0;
  const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  std::u16string w = AnsiToWide(std::string_view(src, n), cp);
  if (dstLen == 0) return static_cast<int>(w.size());
  if (static_cast<int>(w.size()) > dstLen || !dst) return 0;
  std::memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
  return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT cp, DWORD, const WCHAR* src, int srcLen, char* dst, int dstLen, const char*,
                        BOOL* usedDefaultChar) {
  if (!src || srcLen < -1 || dstLen < 0) return 0;
  size_t n = 0;
  if (srcLen == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(srcLen);
  }
  bool used = false;
  std::string s = WideToAnsi(std::u16string_view(src, n), cp, &used);
  if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  if (dstLen == 0) return static_cast<int>(s.size());
  if (static_cast<int>(s.size()) > dstLen || !dst) return 0;
  std::memcpy(dst, s.data(), s.size());
  return static_cast<int>(s.size());
}
