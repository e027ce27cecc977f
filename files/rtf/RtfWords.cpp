/*
 * Maps RTF control words to fixed ids and converts between bytes and their hexadecimal forms.
 * ScanControlWord marks out a word in the input without copying it; LookupRtfControlWord then
 * finds its id through an index over the sorted word table, and the parameter is parsed from the
 * same input only when asked for. The tokens therefore depend on the input bytes staying in place.
 * The index is built on first use and not changed afterwards, and it also holds the sorted id sets
 * behind the destination and list-level tests. Shape property names have a small table and a
 * binary search of their own.
 */
#include "files/rtf/RtfWords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/Exceptions.h"

// The position of a word is its id, so the order must match TRtfWordId entry for entry; the
// static_assert in the header checks only the last one. Ascending order is also needed by the
// binary search in IdOf and by the prefix ranges in TTagStrs. "bin" must stay out of the table:
// the tokenizer steps over binary data only when the lookup returns -1 for that word.
const char* const RtfControlWords[RtfControlWordCount] = {
    "aenddoc", "aendnotes", "aftncn", "aftnnalc", "aftnnar", "aftnnauc", "aftnnchi", "aftnnrlc", "aftnnruc",
    "aftnrestart", "aftnrstcont", "aftnsep", "aftnsepc", "aftnstart", "alntblind", "alt", "annotation",
    "atnauthor", "atnicn", "atnid", "atnref", "atntime", "atrfend", "atrfstart", "author",
    "autosavedorigfmt", "autosavedorigname", "b", "bkmkend", "bkmkstart", "blue", "brdrcf", "brdrdash",
    "brdrdashd", "brdrdashdd", "brdrdashdotstr", "brdrdashsm", "brdrdb", "brdrdot", "brdremboss",
    "brdrengrave", "brdrhair", "brdrinset", "brdrnone", "brdroutset", "brdrs", "brdrth", "brdrthtnlg",
    "brdrthtnmg", "brdrthtnsg", "brdrtnthlg", "brdrtnthmg", "brdrtnthsg", "brdrtnthtnlg", "brdrtnthtnmg",
    "brdrtnthtnsg", "brdrtriple", "brdrw", "brdrwavy", "brdrwavydb", "bullet", "buptim", "bxe", "caps",
    "cell", "cellx", "cf", "charscalex", "chcbpat", "chcfpat", "chftn", "chftnsep", "chftnsepc", "chpgn", "chshdng",
    "clbrdrb", "clbrdrl", "clbrdrr", "clbrdrt", "clcbpat", "clcfpat", "clippybank", "clpadb", "clpadfb",
    "clpadfl", "clpadfr", "clpadft", "clpadl", "clpadr", "clpadt", "clrltvwdth", "clshdng", "clvertalb",
    "clvertalc", "clvertalt", "clvmgf", "clvmrg", "colno", "colortbl", "cols", "colsr", "colsx", "column",
    "colw", "comment", "company", "contextualspace", "cpg", "creatim", "cs", "ctrl", "datafield", "deflang",
    "deflangcoding", "deftab", "deleted", "dn", "do", "doccomm", "dptxbxtext", "ds", "dskcharnr", "dskparnr",
    "dy", "embo", "emdash", "emfblip", "endash", "endnhere", "expnd", "expndtw", "f", "facingp", "falt",
    "fcharset", "fdecor", "fet", "fi", "field", "file", "filetbl", "fldinst", "fldrslt", "fmodern", "fn",
    "fnetwork", "fnil", "fontemb", "fontfile", "fonttbl", "footer", "footerf", "footerl", "footerr",
    "footery", "footnote", "fprq", "froman", "fs", "fscript", "fswiss", "ftnalt", "ftnbj", "ftncn",
    "ftnnalc", "ftnnar", "ftnnauc", "ftnnchi", "ftnnrlc", "ftnnruc", "ftnrestart", "ftnrstcont", "ftnrstpg",
    "ftnsep", "ftnsepc", "ftnstart", "ftntj", "generator", "green", "header", "headerf", "headerl",
    "headerr", "headery", "highlight", "hr", "htmautsp", "hyphauto", "hyphcaps", "hyphconsec", "hyphhotz",
    "hyphpar", "i", "ilvl", "impr", "info", "intbl", "ixe", "jclisttab", "jpegblip", "jpegdata", "keep",
    "keepn", "keepnoff", "keepoff", "kerning", "keycode", "keywords", "landscape", "lang", "ldblquote",
    "levelfollow", "leveljc", "levellegal", "levelnfc", "levelnorestart", "levelnumbers", "levelpicture",
    "levelstartat", "leveltext", "lfolevel", "li", "line", "linebetcol", "list", "listhybrid", "listid",
    "listlevel", "listoverride", "listoverridecount", "listoverridestartat", "listoverridetable",
    "listpicture", "listsimple", "listtable", "listtext", "lndscpsxn", "lquote", "ls", "mac", "margb",
    "margbsxn", "margl", "marglsxn", "margmirror", "margr", "margrsxn", "margt", "margtsxn", "min", "mo",
    "nextfile", "nofpages", "nonshppict", "nosupersub", "nowidctlpar", "objalias", "objautlink", "objclass",
    "objdata", "object", "objemb", "objh", "objhtml", "objlink", "objname", "objocx", "objsect", "objtime",
    "objw", "operator", "outl", "outlinelevel", "page", "pagebb", "pagebboff", "paperh", "paperw", "par",
    "pard", "pghsxn", "pgncont", "pgndec", "pgnlcltr", "pgnlcrm", "pgnrestart", "pgnstarts", "pgnucltr",
    "pgnucrm", "pgwsxn", "pich", "pichgoal", "picprop", "picscalex", "picscaley", "pict", "picw", "picwgoal",
    "plain", "pn", "pnf", "pngblip", "pnhang", "pnindent", "pnlvl", "pnlvlblt", "pnprev", "pnseclvl",
    "pnstart", "pntext", "pntxta", "pntxtb", "printim", "qc", "qj", "ql", "qr", "rdblquote", "red", "result",
    "revtbl", "revtim", "ri", "row", "rquote", "rxe", "s", "sa", "saauto", "saftnnalc", "saftnnar",
    "saftnnauc", "saftnnchi", "saftnnrlc", "saftnnruc", "saftnrestart", "saftnrstcont", "saftnstart", "sb",
    "sbasedon", "sbauto", "sbkcol", "sbkeven", "sbknone", "sbkodd", "sbkpage", "scaps", "sec", "sect",
    "sectd", "sectfullsaved", "sftnbj", "sftnnalc", "sftnnar", "sftnnauc", "sftnnchi", "sftnnrlc",
    "sftnnruc", "sftnrestart", "sftnrstcont", "sftnrstpg", "sftnstart", "sftntj", "shad", "shift", "shpinst",
    "shppict", "sl", "slmult", "sn", "snext", "sp", "stloverrides", "strike", "striked", "stylesheet", "sub",
    "subject", "super", "sv", "tab", "tb", "tblseltype", "tc", "template", "title", "titlepg", "tldot",
    "tlhyph", "tlul", "tqc", "tqdec", "tqr", "trbrdrb", "trbrdrh", "trbrdrl", "trbrdrr", "trbrdrt",
    "trbrdrv", "trcbpat", "trcfpat", "trftswidth", "trgaph", "trhdr", "trkeep", "trleft", "trowd", "trpaddb",
    "trpaddfb", "trpaddfl", "trpaddfr", "trpaddft", "trpaddl", "trpaddr", "trpaddt", "trqc", "trql", "trqr",
    "trrh", "trshdng", "trwwidth", "tx", "txe", "u", "uc", "ud", "ul", "ulc", "uld", "uldash", "uldashd",
    "uldashdd", "uldb", "ulhwave", "ulldash", "ulnone", "ulth", "ulthd", "ulthdash", "ulthdashd",
    "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave", "up", "upr", "useltbaln", "version",
    "viewscale", "viewzk", "widctlpar", "widowctrl", "wmetafile", "wrttarg", "wrttargrelto", "wrttargtype",
    "xe", "yr", "yxe", "zoomtofitpage",
};

namespace {

// The order here is free, since the ids are sorted after the lookup. Each word must also stand in
// RtfControlWords: a missing one would enter the set as -1, and IsRtfDestinationWord would then
// accept every unknown word.
const char* const kDestinationWords[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atnicn", "atnid", "atnref", "atntime",
    "atrfend", "atrfstart", "author", "autosavedorigfmt", "autosavedorigname", "bkmkend", "bkmkstart",
    "buptim", "colortbl", "comment", "company", "creatim", "datafield", "do", "doccomm", "dptxbxtext",
    "falt", "field", "file", "filetbl", "fldinst", "fldrslt", "fnetwork", "fontemb", "fontfile", "fonttbl",
    "footer", "footerf", "footerl", "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc", "generator",
    "header", "headerf", "headerl", "headerr", "info", "jpegdata", "keywords", "levelnumbers", "leveltext",
    "lfolevel", "list", "listlevel", "listoverride", "listoverridetable", "listpicture", "listtable",
    "listtext", "nextfile", "nonshppict", "objalias", "objclass", "objdata", "object", "objname", "objsect",
    "objtime", "operator", "picprop", "pict", "pn", "pnseclvl", "pntext", "pntxta", "pntxtb", "printim",
    "result", "revtbl", "revtim", "rxe", "shpinst", "shppict", "sp", "stylesheet", "subject", "tc",
    "template", "title", "txe", "ud", "upr", "xe",
};

// The same rule holds as for kDestinationWords: a word absent from RtfControlWords would put -1
// into the set.
const char* const kListLevelWords[] = {
    "b", "caps", "cf", "charscalex", "dn", "embo", "expnd", "expndtw", "f", "fi", "fs", "hyphpar", "i",
    "impr", "jclisttab", "keep", "keepn", "keepnoff", "keepoff", "kerning", "li", "nosupersub",
    "nowidctlpar", "outl", "pagebb", "pagebboff", "plain", "qc", "qj", "ql", "qr", "ri", "sa", "sb", "scaps",
    "shad", "sl", "slmult", "strike", "striked", "sub", "super", "tb", "tldot", "tlhyph", "tlul", "tqc",
    "tqdec", "tqr", "tx", "ul", "ulc", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
    "ulnone", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
    "ulwave", "up", "widctlpar",
};

struct ShapeProp {
  const char* name;
  std::int32_t number;
};
// Sorted without regard to case.
constexpr ShapeProp kShapeProps[] = {
    {"alignHR", 916},    {"dxHeightHR", 917},  {"dxWidthHR", 918},        {"fFilled", 443},
    {"fHorizRule", 948}, {"fillColor", 385},   {"fLine", 508},            {"fLockAspectRatio", 120},
    {"fNoshadeHR", 947}, {"fStandardHR", 946}, {"pctHR", 915},            {"shapeType", 1},
};

// Plain ASCII ranges keep the result independent of the locale, and bytes above 127 are not
// letters whether char is signed or not.
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a character that is not a hex digit; each caller decides whether that ends the
// data or counts as 0.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lookup index: one-letter slots, two-letter prefix entries, word lengths.
struct TTagStrs {
  // Indexed by letter, 0 for 'a' to 25 for 'z'; -1 marks a letter that is no word by itself.
  std::int32_t oneLetter[26];
  struct Prefix {
    // firstId to lastId spans the words of three or more letters that share the prefix; -1 means
    // there are none. Sorting makes the span contiguous and puts the two-letter word itself in
    // front of it.
    std::int32_t twoLetterId = -1, firstId = -1, lastId = -1;
  } prefix[26][26];
  // Filled only for words of three or more letters; shorter ones keep 0, as they are found without
  // a length comparison.
  std::int32_t length[RtfControlWordCount] = {};
  std::vector<std::int32_t> destinations, listLevels;

  // One pass over the table fills the index. For the prefix "ul", twoLetterId is the id of "ul",
  // firstId that of "ulc" and lastId that of "ulwave". The subtraction of 'a' relies on the table
  // holding lower-case letters only.
  TTagStrs() {
    std::fill(std::begin(oneLetter), std::end(oneLetter), -1);
    for (std::int32_t id = 0; id < RtfControlWordCount; ++id) {
      const char* w = RtfControlWords[id];
      const auto len = static_cast<std::int32_t>(std::strlen(w));
      if (len == 1) {
        oneLetter[w[0] - 'a'] = id;
      } else if (len == 2) {
        prefix[w[0] - 'a'][w[1] - 'a'].twoLetterId = id;
      } else {
        auto& p = prefix[w[0] - 'a'][w[1] - 'a'];
        // Ids rise during the pass, so the last assignment leaves the highest id, while firstId is
        // set just once.
        p.lastId = id;
        if (p.firstId == -1) p.firstId = id;
        length[id] = len;
      }
    }
    // IdOf searches the word table directly. Going through LookupRtfControlWord here would call
    // Tags() again while its static object is still being built.
    for (const char* w : kDestinationWords) destinations.push_back(IdOf(w));
    for (const char* w : kListLevelWords) listLevels.push_back(IdOf(w));
    // IsRtfDestinationWord and IsRtfListLevelWord use binary searches, which need sorted ids.
    std::sort(destinations.begin(), destinations.end());
    std::sort(listLevels.begin(), listLevels.end());
  }

  // An exact, case-sensitive search that returns -1 for a word not in the table.
  static std::int32_t IdOf(const char* w) {
    auto less = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
    auto it = std::lower_bound(std::begin(RtfControlWords), std::end(RtfControlWords), w, less);
    return it != std::end(RtfControlWords) && std::strcmp(*it, w) == 0
               ? static_cast<std::int32_t>(it - std::begin(RtfControlWords))
               : -1;
  }
};

// The language guarantees that the static is initialized once, even when threads arrive together.
// The object is never deleted, so references to it stay valid during program exit.
const TTagStrs& Tags() {
  static const TTagStrs* tags = new TTagStrs();
  return *tags;
}

}  // namespace

// Sixteen rows of sixteen entries, indexed by the byte value. PlainRunLength and HighRunLength
// depend on the values 1 and 3. These classes are separate from the tokenizer's RtfByteClasses,
// which divides the bytes differently.
const std::uint8_t RtfCharClass[256] = {
#define C0 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
#define C1 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
#define C3 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3
    C0, C0, C1, C1, C1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1,  // 0x50-0x5F: backslash at 0x5C
    C1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1,  // 0x70-0x7F: braces at 0x7B, 0x7D
    C3, C3, C3, C3, C3, C3, C3, C3,
#undef C0
#undef C1
#undef C3
};

// In these constants End equals WordLen, which means no parameter and no delimiter:
// ControlWordParam gives 0 and ControlWordToggle gives 1. Their text is a string literal, so
// unlike scanned tokens they do not depend on an input buffer.
const TRtfWordToken RtfParToken{"par", 3, 3};
const TRtfWordToken RtfRowToken{"row", 3, 3};
const TRtfWordToken RtfCellToken{"cell", 4, 4};

// One- and two-letter words are answered straight from the index; longer ones are compared only
// with words of the same prefix. "Cell" selects the prefix "ce", whose range holds "cell" and
// "cellx", and the length 4 leaves only the first to compare.
std::int32_t LookupRtfControlWord(const TRtfWordToken& Token) {
  const std::int32_t n = Token.WordLen;
  if (n <= 0 || !Token.Text) return -1;
  const char* w = Token.Text;
  // The first two characters become array indexes below, so they must be letters. Later ones are
  // only compared and need no such check.
  for (std::int32_t i = 0; i < std::min<std::int32_t>(n, 2); ++i)
    if (!IsLetter(w[i])) return -1;
  const TTagStrs& tags = Tags();
  const int a = Lower(w[0]) - 'a';
  if (n == 1) return tags.oneLetter[a];
  const int b = Lower(w[1]) - 'a';
  const auto& p = tags.prefix[a][b];
  if (n == 2) return p.twoLetterId;
  if (p.firstId == -1 || p.lastId < p.firstId) return -1;
  for (std::int32_t id = p.firstId; id <= p.lastId; ++id) {
    // Besides saving comparisons, equal lengths keep the loop below from reading past the end of
    // the table word.
    if (tags.length[id] != n) continue;
    // The prefix has already matched the first two letters, so the comparison begins with the
    // third.
    const char* rest = RtfControlWords[id] + 2;
    std::int32_t i = 2;
    while (i < n && Lower(w[i]) == rest[i - 2]) ++i;
    if (i == n) return id;
  }
  return -1;
}

bool IsStarGroup(const char* P, const char* End) {
  return End - P >= 3 && P[0] == '{' && P[1] == '\\' && P[2] == '*';
}

char IsControlWordStart(const char* P, const char* End) {
  // The length test comes first so that P[1] is not read beyond End.
  if (End - P < 2 || P[0] != '\\' || !IsLetter(P[1])) return 0;
  return Lower(P[1]);
}

// Text points into the input, so the token is usable only while those bytes stay in place. "fs24 "
// gives WordLen 2 and End 5, the space included. Scanning stops at End even in the middle of a
// word, so the caller must have enough input loaded.
void ScanControlWord(const char* P, const char* End, TRtfWordToken& Token) {
  const char* q = P;
  while (q < End && IsLetter(*q)) ++q;
  Token.Text = P;
  Token.WordLen = static_cast<std::int32_t>(q - P);
  // A space right after the letters closes the word, so digits behind it are text: "b 12" has no
  // parameter.
  if (q < End && *q == ' ') {
    Token.End = Token.WordLen + 1;
    return;
  }
  const char* digits = q;
  if (q < End && *q == '-') ++q;
  while (q < End && IsDigit(*q)) ++q;
  // A lone minus sign is part of the word too; its parameter reads as 0.
  (void)digits;
  // Just one space belongs to the word; a second one is text. Any other character that ends the
  // word is left unread.
  if (q < End && *q == ' ') ++q;
  Token.End = static_cast<std::int32_t>(q - P);
}

// Computes the length from the scanned extent, minus a closing space. "fs24 " gives 5 - 2 = 3,
// less 1 for the space, which leaves the two digits. A minus sign is included in the length.
std::int32_t ControlWordParamLength(const TRtfWordToken& Token) {
  std::int32_t len = Token.End - Token.WordLen;
  if (len > 0 && Token.Text[Token.End - 1] == ' ') --len;
  return len;
}

// Parses the digits anew from the input on each call, so the bytes behind Token.Text must still be
// there. "li-720" gives -720. Too large a number is clamped without an exception: 9999999999 reads
// as 2147483647.
std::int32_t ControlWordParam(const TRtfWordToken& Token) {
  const std::int32_t len = ControlWordParamLength(Token);
  if (len <= 0) return 0;
  const char* p = Token.Text + Token.WordLen;
  const char* end = p + len;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::int64_t value = 0;
  for (; p < end && IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Stopping here keeps a long row of digits from overflowing the 64-bit value. 2147483648
    // itself passes, because with a minus sign it is the smallest 32-bit number.
    if (value > 2147483648LL) break;
  }
  if (negative) value = -value;
  // A number beyond 32 bits takes the nearest one that fits.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The length is tested rather than the value, which tells "b" (1, on) from "b0" (0, off).
std::int32_t ControlWordToggle(const TRtfWordToken& Token) {
  return ControlWordParamLength(Token) == 0 ? 1 : ControlWordParam(Token);
}

// Cursor moves past each pair used, so a caller can step over whatever stopped the scan and call
// again. From "4f 6b" the first call yields 0x4f and leaves Cursor at the space.
std::int32_t HexToBytes(const char*& Cursor, const char* End, std::uint8_t* Buffer, std::int32_t Count) {
  std::int32_t n = 0;
  while (n < Count && End - Cursor >= 2) {
    const int hi = HexValue(Cursor[0]);
    // Only a bad first character ends the run. With a bad second one, as in "4g", the byte becomes
    // 0x40 and both characters are consumed.
    if (hi < 0) break;
    const int lo = HexValue(Cursor[1]);
    // The second character of a pair is taken as a digit; a non-digit counts as 0.
    Buffer[n++] = static_cast<std::uint8_t>((hi << 4) | (lo < 0 ? 0 : lo));
    Cursor += 2;
  }
  return n;
}

// Stops at the first group of four bytes that does not begin with \' and returns how many bytes
// remain. Eight bytes \'41\'42 write 0x41 and 0x42 and return 0. Characters that are not hex
// digits count as 0, so a caller that minds must check them first, as the tokenizer does. Out
// needs room for Count / 4 bytes.
std::int32_t DecodeHexEscapes(const char* P, std::int32_t Count, std::uint8_t* Out) {
  while (Count >= 4 && P[0] == '\\' && P[1] == '\'') {
    const int hi = HexValue(P[2]), lo = HexValue(P[3]);
    *Out++ = static_cast<std::uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    P += 4;
    Count -= 4;
  }
  return Count;
}

// Out needs room for 2 * Count characters, and no terminating zero is written.
void BytesToHex(const std::uint8_t* Data, char* Out, std::int32_t Count) {
  static const char digits[] = "0123456789abcdef";
  for (std::int32_t i = 0; i < Count; ++i) {
    *Out++ = digits[Data[i] >> 4];
    *Out++ = digits[Data[i] & 15];
  }
}

// Out needs room for 4 * Count characters, again without a terminating zero; the byte 0xe9 becomes
// \'e9.
void BytesToHexEscapes(const std::uint8_t* Data, char* Out, std::int32_t Count) {
  static const char digits[] = "0123456789abcdef";
  for (std::int32_t i = 0; i < Count; ++i) {
    *Out++ = '\\';
    *Out++ = '\'';
    *Out++ = digits[Data[i] >> 4];
    *Out++ = digits[Data[i] & 15];
  }
}

// Returns 0 when Count is 0 or the first byte is of another class, so a caller looping over data
// must handle that byte itself to advance.
std::int32_t PlainRunLength(const std::uint8_t* Data, std::int32_t Count) {
  std::int32_t n = 0;
  while (n < Count && RtfCharClass[Data[n]] == 1) ++n;
  return n;
}

// The counterpart for bytes 128 to 255, with the same result of 0 when the run is empty.
std::int32_t HighRunLength(const std::uint8_t* Data, std::int32_t Count) {
  std::int32_t n = 0;
  while (n < Count && RtfCharClass[Data[n]] == 3) ++n;
  return n;
}

// The id -1 of an unknown word is not found as long as every listed word resolved when the index
// was built.
bool IsRtfDestinationWord(std::int32_t WordId) {
  const auto& v = Tags().destinations;
  return std::binary_search(v.begin(), v.end(), WordId);
}

bool IsRtfListLevelWord(std::int32_t WordId) {
  const auto& v = Tags().listLevels;
  return std::binary_search(v.begin(), v.end(), WordId);
}

// Name needs no terminating zero, since at most Len characters are read. For "fLine" the search
// tries fillColor, then fNoshadeHR, then fLine, and returns 508.
std::int32_t LookupRtfShapeProp(const char* Name, std::int32_t Len) {
  std::int32_t lo = 0, hi = static_cast<std::int32_t>(std::size(kShapeProps)) - 1;
  while (lo <= hi) {
    const std::int32_t mid = (lo + hi) / 2;
    const char* key = kShapeProps[mid].name;
    const auto keyLen = static_cast<std::int32_t>(std::strlen(key));
    int c = strncasecmp(key, Name, static_cast<size_t>(std::min(keyLen, Len)));
    // When the shorter string is a prefix of the longer, the shorter sorts first. "fLin" agrees
    // with "fLine" for four characters but compares as smaller, so a partial name ends in -1, as
    // does an empty one.
    if (c == 0) c = keyLen < Len ? -1 : keyLen > Len ? 1 : 0;
    if (c == 0) return kShapeProps[mid].number;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}
