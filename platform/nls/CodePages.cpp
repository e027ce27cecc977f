#include "platform/nls/CodePages.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <unicode/ucnv.h>

#include "platform/nls/Lcid.h"

// Every 8-bit code page is held as two tables built once from ICU: bytes (or
// byte pairs) to UTF-16 and back. ASCII is the identity in all of them, bytes
// a code page leaves unassigned get the private-use or control characters that
// the system's own tables give them, so that every byte survives a round trip.
// UTF-8 has a codec of its own below.

namespace {

constexpr char16_t kNoChar = 0xFFFF;

// ICU converter names of the Windows code pages the program uses.
const char* IcuName(UINT cp) {
  switch (cp) {
    case 437: return "ibm-437";
    case 850: return "ibm-850";
    // The OEM code pages of the other locales.
    case 720: return "ibm-720";
    case 737: return "ibm-737";
    case 775: return "ibm-775";
    case 852: return "ibm-852";
    case 857: return "ibm-857";
    case 862: return "ibm-862";
    case 866: return "ibm-866";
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
    default: return nullptr;
  }
}

bool IsDoubleByte(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

struct ByteOverride {
  UINT cp;
  BYTE byte;
  char16_t ch;
};

// Single bytes that ICU leaves unassigned (or maps differently) and the
// characters the system's tables give them.
constexpr ByteOverride kOverrides[] = {
    {874, 0xDB, 0xF8C1}, {874, 0xDC, 0xF8C2}, {874, 0xDD, 0xF8C3}, {874, 0xDE, 0xF8C4},
    {874, 0xFC, 0xF8C5}, {874, 0xFD, 0xF8C6}, {874, 0xFE, 0xF8C7}, {874, 0xFF, 0xF8C8},
    {1253, 0xAA, 0xF8F9}, {1253, 0xD2, 0xF8FA}, {1253, 0xFF, 0xF8FB},
    {1255, 0xCA, 0x05BA}, {1255, 0xD9, 0xF88D}, {1255, 0xDA, 0xF88E}, {1255, 0xDB, 0xF88F},
    {1255, 0xDC, 0xF890}, {1255, 0xDD, 0xF891}, {1255, 0xDE, 0xF892}, {1255, 0xDF, 0xF893},
    {1255, 0xFB, 0xF894}, {1255, 0xFC, 0xF895}, {1255, 0xFF, 0xF896},
    {1257, 0xA1, 0xF8FC}, {1257, 0xA5, 0xF8FD},
    {932, 0x80, 0x0080}, {932, 0xA0, 0xF8F0}, {932, 0xFD, 0xF8F1}, {932, 0xFE, 0xF8F2}, {932, 0xFF, 0xF8F3},
    {936, 0x80, 0x20AC}, {936, 0xFF, 0xF8F5},
    {949, 0x80, 0x0080}, {949, 0xFF, 0xF8F7},
    {950, 0x80, 0x0080}, {950, 0xFF, 0xF8F8},
};

struct ConverterDeleter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

// The tables of one code page.
struct CodePageTable {
  UINT cp = 0;
  bool doubleByte = false;
  char16_t defaultChar = u'?';
  std::array<char16_t, 256> single{};      // kNoChar: a lead byte (or nothing)
  std::array<bool, 256> lead{};
  std::vector<char16_t> pairs;             // (lead << 8 | trail) for double-byte pages
  std::unordered_map<char16_t, WORD> back;  // character to byte (< 0x100) or byte pair
};

char16_t DecodeWithIcu(UConverter* c, const char* bytes, int n, bool* incomplete) {
  UChar out[4];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(c);
  const char* src = bytes;
  UChar* dst = out;
  ucnv_toUnicode(c, &dst, out + 4, &src, bytes + n, nullptr, FALSE, &status);
  int produced = static_cast<int>(dst - out);
  if (incomplete) *incomplete = U_SUCCESS(status) && produced == 0;
  if (U_FAILURE(status) || produced != 1) return kNoChar;
  // ICU's substitution characters mean "not assigned".
  if (out[0] == 0xFFFD || out[0] == 0x001A) return kNoChar;
  return static_cast<char16_t>(out[0]);
}

// The bytes ICU writes for a character when it is a round-trip mapping.
int EncodeWithIcu(UConverter* c, char16_t ch, char* buf) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(c);
  UChar in = ch;
  int n = ucnv_fromUChars(c, buf, 4, &in, 1, &status);
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || status == U_USING_FALLBACK_WARNING) return 0;
  return n;
}

std::unique_ptr<CodePageTable> BuildTable(UINT cp) {
  const char* name = IcuName(cp);
  if (!name) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setFallback(c.get(), FALSE);
  status = U_ZERO_ERROR;
  // Stop rather than substitute, so that unassigned characters are seen.
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

  auto t = std::make_unique<CodePageTable>();
  t->cp = cp;
  t->doubleByte = IsDoubleByte(cp);
  if (cp == 932) t->defaultChar = 0x30FB;
  t->single.fill(kNoChar);
  for (int b = 0; b < 0x80; ++b) t->single[static_cast<size_t>(b)] = static_cast<char16_t>(b);
  for (int b = 0x80; b < 0x100; ++b) {
    char byte = static_cast<char>(b);
    bool incomplete = false;
    char16_t ch = DecodeWithIcu(c.get(), &byte, 1, &incomplete);
    if (t->doubleByte && incomplete) {
      t->lead[static_cast<size_t>(b)] = true;
      continue;
    }
    t->single[static_cast<size_t>(b)] = ch;
  }
  for (const auto& o : kOverrides) {
    if (o.cp != cp) continue;
    t->single[o.byte] = o.ch;
    t->lead[o.byte] = false;
  }
  // Reverse of the single bytes first, so that a byte wins over a pair.
  for (int b = 0; b < 0x100; ++b) {
    char16_t ch = t->single[static_cast<size_t>(b)];
    if (ch != kNoChar) t->back.emplace(ch, static_cast<WORD>(b));
  }
  if (t->doubleByte) {
    t->pairs.assign(0x10000, kNoChar);
    for (int l = 0x81; l < 0x100; ++l) {
      if (!t->lead[static_cast<size_t>(l)]) continue;
      for (int tr = 0x40; tr < 0x100; ++tr) {
        char bytes[2] = {static_cast<char>(l), static_cast<char>(tr)};
        char16_t ch = DecodeWithIcu(c.get(), bytes, 2, nullptr);
        if (ch == kNoChar) continue;
        t->pairs[static_cast<size_t>(l << 8 | tr)] = ch;
      }
    }
    // A character that several pairs give is written as ICU writes it.
    for (int code = 0; code < 0x10000; ++code) {
      char16_t ch = t->pairs[static_cast<size_t>(code)];
      if (ch == kNoChar || t->back.count(ch)) continue;
      char buf[4];
      int n = EncodeWithIcu(c.get(), ch, buf);
      if (n == 2)
        t->back.emplace(ch, static_cast<WORD>(static_cast<BYTE>(buf[0]) << 8 | static_cast<BYTE>(buf[1])));
      else
        t->back.emplace(ch, static_cast<WORD>(code));
    }
  }
  return t;
}

const CodePageTable* TableFor(UINT cp) {
  // Tables live as long as the process: the last one a thread asked for is
  // kept without the lock (repeated conversions use one code page).
  thread_local UINT lastCp = 0;
  thread_local const CodePageTable* last = nullptr;
  if (last && cp == lastCp) return last;
  static std::mutex mutex;
  static std::map<UINT, std::unique_ptr<CodePageTable>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = tables.find(cp);
  if (it == tables.end()) it = tables.emplace(cp, BuildTable(cp)).first;
  if (it->second) {
    lastCp = cp;
    last = it->second.get();
  }
  return it->second.get();
}

UINT Resolve(UINT cp) {
  if (cp == CP_ACP || cp == CP_SYMBOL || cp == CP_THREAD_ACP) return GetACP();
  if (cp == CP_OEMCP) return GetOEMCP();
  if (cp == CP_MACCP) return CP_MACROMAN;
  return cp;
}

// ---- UTF-8 -------------------------------------------------------------------

std::string EncodeUtf8(std::u16string_view text, bool* replaced) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
      if (replaced) *replaced = true;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string DecodeUtf8(std::string_view text, bool* invalid) {
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t c = 0, min = 0;
    if (b >= 0xC2 && b <= 0xDF) { extra = 1; c = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { extra = 2; c = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { extra = 3; c = b & 0x07; min = 0x10000; }
    else {
      // A stray continuation byte or a lead byte that no valid sequence has.
      out += u'\uFFFD';
      if (invalid) *invalid = true;
      ++i;
      continue;
    }
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra); ++j) {
      if (i + j >= n || (s[i + j] & 0xC0) != 0x80) break;
      c = (c << 6) | (s[i + j] & 0x3F);
    }
    if (j <= static_cast<size_t>(extra) || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // A cut or malformed sequence: one replacement for the bytes taken.
      out += u'\uFFFD';
      if (invalid) *invalid = true;
      i += j;
      continue;
    }
    AppendUtf16(out, c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Replaces out by the UTF-16 form of text (its capacity is kept).
void DecodeInto(const CodePageTable& t, std::string_view text, bool* invalid, std::u16string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  if (!t.doubleByte) {
    // One character a byte.
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t ch = t.single[s[i]];
      if (ch == kNoChar && invalid) *invalid = true;
      out[i] = ch == kNoChar ? t.defaultChar : ch;
    }
    return;
  }
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    BYTE b = s[i];
    if (t.doubleByte && t.lead[b]) {
      if (i + 1 < text.size()) {
        char16_t ch = t.pairs[static_cast<size_t>(b << 8 | s[i + 1])];
        if (ch != kNoChar) {
          out += ch;
          ++i;
          continue;
        }
        // An invalid trail byte that is itself a character is kept for the next round.
        if (s[i + 1] >= 0x40) ++i;
      }
      out += t.defaultChar;
      if (invalid) *invalid = true;
      continue;
    }
    char16_t ch = t.single[b];
    if (ch == kNoChar) {
      out += t.defaultChar;
      if (invalid) *invalid = true;
    } else {
      out += ch;
    }
  }
}

std::u16string Decode(const CodePageTable& t, std::string_view text, bool* invalid) {
  std::u16string out;
  DecodeInto(t, text, invalid, out);
  return out;
}

std::string Encode(const CodePageTable& t, std::u16string_view text, char defaultByte, bool* usedDefault) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t ch = text[i];
    auto it = t.back.find(ch);
    if (it == t.back.end()) {
      // A surrogate pair is one character that no 8-bit page holds.
      if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        ++i;
      out += defaultByte;
      if (usedDefault) *usedDefault = true;
      continue;
    }
    WORD code = it->second;
    if (code >= 0x100) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  return out;
}

}  // namespace

void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

void AppendUtf16(std::u16string& Out, char32_t C) {
  if (C < 0x10000) {
    Out += static_cast<char16_t>(C);
    return;
  }
  C -= 0x10000;
  Out += static_cast<char16_t>(0xD800 + (C >> 10));
  Out += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
}

UINT GetACP() { return LcidAnsiCodePage(0x0400); }
UINT GetOEMCP() { return LcidOemCodePage(0x0400); }

BOOL IsValidCodePage(UINT cp) {
  if (cp == CP_UTF8) return TRUE;
  return IcuName(cp) != nullptr ? TRUE : FALSE;
}

BOOL IsDBCSLeadByteEx(UINT cp, BYTE b) {
  cp = Resolve(cp);
  if (!IsDoubleByte(cp)) return FALSE;
  const CodePageTable* t = TableFor(cp);
  return t && t->lead[b] ? TRUE : FALSE;
}

std::u16string AnsiToWide(std::string_view text, UINT cp) {
  cp = Resolve(cp);
  if (cp == CP_UTF8) return DecodeUtf8(text, nullptr);
  const CodePageTable* t = TableFor(cp);
  if (!t) t = TableFor(1252);
  return Decode(*t, text, nullptr);
}

void AnsiToWideInto(std::string_view text, UINT cp, std::u16string& out) {
  cp = Resolve(cp);
  if (cp == CP_UTF8) {
    out = DecodeUtf8(text, nullptr);
    return;
  }
  const CodePageTable* t = TableFor(cp);
  if (!t) t = TableFor(1252);
  DecodeInto(*t, text, nullptr, out);
}

std::string WideToAnsi(std::u16string_view text, UINT cp, bool* usedDefault) {
  cp = Resolve(cp);
  if (usedDefault) *usedDefault = false;
  if (cp == CP_UTF8) return EncodeUtf8(text, nullptr);
  const CodePageTable* t = TableFor(cp);
  if (!t) t = TableFor(1252);
  return Encode(*t, text, '?', usedDefault);
}

std::u16string Utf8ToWide(std::string_view text) { return DecodeUtf8(text, nullptr); }

bool IsValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length and the range of the second byte, which
    // excludes overlong forms, surrogates and values above U+10FFFF.
    size_t extra;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) extra = 1;
    else if (b == 0xE0) { extra = 2; lo = 0xA0; }
    else if (b >= 0xE1 && b <= 0xEC) extra = 2;
    else if (b == 0xED) { extra = 2; hi = 0x9F; }
    else if (b >= 0xEE && b <= 0xEF) extra = 2;
    else if (b == 0xF0) { extra = 3; lo = 0x90; }
    else if (b >= 0xF1 && b <= 0xF3) extra = 3;
    else if (b == 0xF4) { extra = 3; hi = 0x8F; }
    else return false;
    if (n - i <= extra) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    for (size_t k = 2; k <= extra; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}
std::string WideToUtf8(std::u16string_view text) { return EncodeUtf8(text, nullptr); }

int MultiByteToWideChar(UINT cp, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen) {
  if (!src || srcLen < -1 || srcLen == 0 || dstLen < 0) return 0;
  const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  cp = Resolve(cp);
  bool invalid = false;
  std::u16string w;
  if (cp == CP_UTF8) {
    w = DecodeUtf8(std::string_view(src, n), &invalid);
  } else {
    const CodePageTable* t = TableFor(cp);
    if (!t) return 0;
    w = Decode(*t, std::string_view(src, n), &invalid);
  }
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return 0;
  if (dstLen == 0) return static_cast<int>(w.size());
  if (static_cast<int>(w.size()) > dstLen || !dst) return 0;
  std::memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
  return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT cp, DWORD, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar) {
  if (!src || srcLen < -1 || srcLen == 0 || dstLen < 0) return 0;
  size_t n = 0;
  if (srcLen == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(srcLen);
  }
  cp = Resolve(cp);
  bool used = false;
  std::string s;
  if (cp == CP_UTF8) {
    // The system rejects a default character for UTF-8.
    if (defaultChar || usedDefaultChar) return 0;
    s = EncodeUtf8(std::u16string_view(src, n), nullptr);
  } else {
    const CodePageTable* t = TableFor(cp);
    if (!t) return 0;
    s = Encode(*t, std::u16string_view(src, n), defaultChar ? *defaultChar : '?', &used);
  }
  if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  if (dstLen == 0) return static_cast<int>(s.size());
  if (static_cast<int>(s.size()) > dstLen || !dst) return 0;
  std::memcpy(dst, s.data(), s.size());
  return static_cast<int>(s.size());
}
