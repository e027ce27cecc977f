/*
 * Turns a TWordFile, filled in by a test, into the bytes of a complete file held in a string.
 * BuildWordFile drives the work: BuildWordDocument lays out header, text and property pages, then
 * the tables are appended and their offsets patched into that header, and BuildCompound wraps the
 * finished streams in sectors. No layout is stored: PagesAt, WordExtraAt and the page builders
 * work it out from the TWordFile on each call, so their results agree only while its text and runs
 * stay unchanged. Lengths and positions given by a test go in unchecked, so a test can state false
 * ones.
 */
#pragma once
// Builds small Word documents for tests (and the load benchmark): a compound
// file of 4096-byte sectors whose streams are "WordDocument" (file header,
// text, one page of character and one of paragraph properties, extra bytes),
// the table stream (piece table, property page tables and whatever tables a
// test adds) and an optional "Data" stream. Either layout: Word 97 (two-byte
// property codes, a table stream of its own) or Word 6/95 (one-byte codes,
// tables in "WordDocument").
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wordtest {

// Appends the low 16 bits, low byte first, whatever the byte order of the host: 0x1234 becomes 34
// 12. Higher bits are dropped.
inline void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// Overwrites in place and never grows the string, so at + 1 must lie inside it; set32 needs at +
// 3.
inline void set16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void set32(std::string& s, std::size_t at, std::uint32_t v) {
  set16(s, at, v & 0xFFFF);
  set16(s, at + 2, v >> 16);
}
// A two-byte modifier with its operand bytes.
inline std::string sprm(std::uint16_t Code, const std::string& Operand) {
  // The operand is appended as it comes, so its length must already suit the code: sprm(0x2416,
  // u8s(1)) gives 16 24 01.
  std::string s;
  put16(s, Code);
  return s + Operand;
}
inline std::string u8s(std::uint32_t v) { return std::string(1, static_cast<char>(v)); }
inline std::string u16s(std::uint32_t v) {
  std::string s;
  put16(s, v);
  return s;
}
inline std::string u32s(std::uint32_t v) {
  std::string s;
  put32(s, v);
  return s;
}

// A compound file (version 4) holding the streams in its root storage.
inline std::string BuildCompound(const std::vector<std::pair<std::u16string, std::string>>& Streams) {
  constexpr std::uint32_t ss = 4096, end = 0xFFFFFFFE, fatMark = 0xFFFFFFFD, free = 0xFFFFFFFF;
  // Streams of 5000 and 100 bytes take 2 and 1 sectors. With one table sector and one directory
  // sector that makes 5, so fat begins fatMark, end, 3, end, end and the streams start at sectors
  // 2 and 4.
  std::vector<std::string> bodies;
  std::uint64_t streamSectors = 0;
  for (const auto& s : Streams) {
    std::string b = s.second;
    if (b.size() < 4096) b.resize(4096, '\0');  // no mini stream: every stream takes whole sectors
    streamSectors += (b.size() + ss - 1) / ss;
    bodies.push_back(std::move(b));
  }
  const std::uint64_t dirSectors = 1;
  // The allocation table has entries for its own sectors too, so it grows by one sector (1024
  // entries) at a time until it covers itself, the directory and the streams.
  std::uint64_t fatSectors = 1;
  while (fatSectors * (ss / 4) < fatSectors + dirSectors + streamSectors) ++fatSectors;
  std::vector<std::uint32_t> fat(fatSectors * (ss / 4), free);
  for (std::uint64_t i = 0; i < fatSectors; ++i) fat[i] = fatMark;
  const std::uint32_t dirAt = static_cast<std::uint32_t>(fatSectors);
  fat[dirAt] = end;
  std::vector<std::uint32_t> starts;
  std::uint32_t next = dirAt + 1;
  for (const std::string& b : bodies) {
    const std::uint32_t n = static_cast<std::uint32_t>((b.size() + ss - 1) / ss);
    starts.push_back(next);
    for (std::uint32_t k = 0; k < n; ++k) fat[next + k] = k + 1 < n ? next + k + 1 : end;
    next += n;
  }
  // The header fills a whole sector that the sector numbers do not count: sector n lies at (n + 1)
  // * 4096.
  std::string header(ss, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) header[i] = static_cast<char>(sig[i]);
  set16(header, 24, 0x3E);
  set16(header, 26, 4);
  set16(header, 28, 0xFFFE);
  set16(header, 30, 12);
  set16(header, 32, 6);
  set32(header, 40, static_cast<std::uint32_t>(dirSectors));
  set32(header, 44, static_cast<std::uint32_t>(fatSectors));
  set32(header, 48, dirAt);
  set32(header, 56, 4096);
  set32(header, 60, end);
  set32(header, 68, end);
  // The table's own sectors are 0 to fatSectors - 1, and the header has room to list 109. Unused
  // slots must read as free, since 0 is a real sector.
  for (int i = 0; i < 109; ++i) set32(header, 76 + 4 * i, i < static_cast<int>(fatSectors) ? i : free);
  std::string out = header;
  for (std::uint32_t v : fat) put32(out, v);
  std::string dir(ss, '\0');
  auto entry = [&](int Id, const std::u16string& Name, std::uint8_t Type, std::uint32_t Child, std::uint32_t Right,
                   std::uint32_t Start, std::uint64_t Size) {
    // An entry takes 128 bytes, so the single directory sector holds 32: the root and at most 31
    // streams.
    const std::size_t at = 128 * static_cast<std::size_t>(Id);
    for (std::size_t k = 0; k < Name.size(); ++k) set16(dir, at + 2 * k, Name[k]);
    // The name's length is in bytes and counts the closing zero: "Data" gives 10.
    set16(dir, at + 64, static_cast<std::uint32_t>(2 * (Name.size() + 1)));
    dir[at + 66] = static_cast<char>(Type);
    dir[at + 67] = 1;
    set32(dir, at + 68, free);
    set32(dir, at + 72, Right);
    set32(dir, at + 76, Child);
    set32(dir, at + 116, Start);
    set32(dir, at + 120, static_cast<std::uint32_t>(Size));
    set32(dir, at + 124, static_cast<std::uint32_t>(Size >> 32));
  };
  entry(0, u"Root Entry", 5, Streams.empty() ? free : 1, free, end, 0);
  // The streams form a chain, each entry's right sibling being the next one. A short stream is
  // entered with its padded size, because a size below 4096 would send the reader to the mini
  // stream, which this file does not have; the padding zeros thus belong to the stream.
  for (std::size_t i = 0; i < Streams.size(); ++i)
    entry(static_cast<int>(i + 1), Streams[i].first, 2, free, i + 1 < Streams.size() ? static_cast<std::uint32_t>(i + 2) : free,
          starts[i], Streams[i].second.size() < 4096 ? 4096 : Streams[i].second.size());
  // Left at zero, the links of an unused entry would point to entry 0, the root.
  for (std::size_t i = Streams.size() + 1; i < 32; ++i) {
    set32(dir, 128 * i + 68, free);
    set32(dir, 128 * i + 72, free);
    set32(dir, 128 * i + 76, free);
  }
  out += dir;
  for (std::string& b : bodies) {
    b.resize((b.size() + ss - 1) / ss * ss, '\0');
    out += b;
  }
  return out;
}

// FIB table numbers (the order of TWordTable in formats/word/WordFib.h).
enum : int {
  // These numbers index fcOld and fcNew in BuildWordFile by position, so a new one needs its place
  // in both arrays.
  tStshf, tPlcffndRef, tPlcffndTxt, tPlcfsed, tPlcfhdd, tPlcfbteChpx, tPlcfbtePapx, tSttbfffn, tPlcffldMom,
  tPlcffldHdr, tPlcffldFtn, tSttbfbkmk, tPlcfbkf, tPlcfbkl, tDop, tSttbfAssoc, tClx, tPlcfendRef, tPlcfendTxt,
  tPlcffldEdn, tPlcftxbxTxt, tPlcffldTxbx, tPlcfHdrtxbxTxt, tPlcffldHdrTxbx, tPlcspaMom, tPlcspaHdr, tDggInfo,
  tPlcfLst, tPlfLfo, tCount
};

// Positions count characters, and CpEnd is the first one after the run. A page stores the starts
// and one final end, so each run must begin where the one before it ends. Grpprl may have at most
// 255 bytes, as its length is stored in one byte.
struct TCharRun {
  std::uint32_t CpStart, CpEnd;
  std::string Grpprl;
};
// Runs must adjoin as character runs do. Istd is written in one byte for Word 6/95, so there it
// must stay below 256.
struct TParRun {
  std::uint32_t CpStart, CpEnd;
  std::uint16_t Istd;
  std::string Grpprl;
};
// Only the last piece's CpEnd is written; the others end where the next piece starts.
struct TPiece {
  std::uint32_t CpStart, CpEnd;
  std::uint32_t Fc;  // as stored: bit 30 set for 8-bit text at Fc / 2
  std::uint16_t Prm = 0;
};

// The header starts with the text at this offset of "WordDocument".
constexpr std::uint32_t TextAt = 1536;

// "WordDocument" is laid out as header up to TextAt, text, zeros up to a multiple of 512,
// character pages, paragraph pages, WordExtra.
struct TWordFile {
  bool Word97 = true;
  bool Complex = true;     // Word 6/95: a piece table (always one in Word 97)
  bool Encrypted = false;
  bool EightBit = false;   // Word 97: the text as one 8-bit piece
  int TableStream = 1;     // "1Table" or "0Table"; -1 none
  std::u16string Text;     // all stories, one after the other
  // All zero means that the whole text is the main story.
  std::array<std::int32_t, 7> Ccp{};  // main, footnotes, headers, annotations, endnotes, text boxes, header text boxes
  std::vector<TCharRun> CharRuns;
  std::vector<TParRun> ParRuns;
  std::vector<TPiece> Pieces;  // the default: one piece over all text
  std::string Prc;             // a CLX modifier list before the pieces (index 0)
  // Keyed by the table numbers above. A property page table given here is kept in place of the one
  // built from the runs.
  std::map<int, std::string> Tables;
  std::string WordExtra;  // bytes after the pages of "WordDocument"; at WordExtraAt()
  std::string Data;
  // Decides alone whether the stream is written; with Data empty it holds 4096 zeros.
  bool HasData = false;
  std::uint16_t Lid = 0x409;

  std::uint32_t TextBytes() const {
    return static_cast<std::uint32_t>(Text.size()) * ((Word97 && !EightBit) ? 2u : 1u);
  }
  std::uint32_t CharWidth() const { return (Word97 && !EightBit) ? 2u : 1u; }
  // Takes the text as one block from TextAt, whatever Pieces says: position 3 gives 1542 with
  // two-byte characters and 1539 with one-byte ones.
  std::uint32_t FcOf(std::uint32_t Cp) const { return TextAt + Cp * CharWidth(); }
  // Pages are referred to by number, so they must start at a multiple of 512: three two-byte
  // characters end at 1542 and the pages start at 2048.
  std::uint32_t PagesAt() const { return (TextAt + TextBytes() + 511) / 512 * 512; }
  std::uint32_t WordExtraAt() const;
};

// The pages of character and of paragraph properties: as many runs on a
// page as fit; Firsts gets the index of each page's first run.
inline std::vector<std::string> BuildCharPages(const TWordFile& F, std::vector<std::size_t>& Firsts) {
  std::vector<std::string> pages;
  std::size_t i = 0;
  while (i < F.CharRuns.size()) {
    std::string page(512, '\0');
    Firsts.push_back(i);
    // Positions and offsets fill the page from the front and modifier lists from the back, below
    // byte 511, which holds the run count.
    std::size_t n = 0, top = 511;
    std::vector<std::pair<std::size_t, std::size_t>> placed;  // run, offset
    while (i + n < F.CharRuns.size()) {
      const std::string& g = F.CharRuns[i + n].Grpprl;
      // A list starts at an even offset because half the offset is stored in one byte. Six bytes
      // and their length byte go to 511 - 7 = 504, stored as 252; the next list of that size goes
      // to 496. Should the subtraction wrap, the next line stops before the result is used.
      std::size_t newTop = g.empty() ? top : ((top - (g.size() + 1)) & ~std::size_t{1});
      if (!g.empty() && top < g.size() + 1) break;
      // With this run the front part needs n + 2 positions of four bytes and n + 1 offset bytes.
      if (4 * (n + 2) + (n + 1) > newTop || n == 255) break;
      placed.emplace_back(i + n, g.empty() ? 0 : newTop);
      top = newTop;
      ++n;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const TCharRun& r = F.CharRuns[i + k];
      set32(page, 4 * k, F.FcOf(r.CpStart));
      const std::size_t at = placed[k].second;
      // Offset 0 marks a run without modifiers, and its offset byte stays 0.
      if (at) {
        page[at] = static_cast<char>(r.Grpprl.size());
        page.replace(at + 1, r.Grpprl.size(), r.Grpprl);
        page[4 * (n + 1) + k] = static_cast<char>(at / 2);
      }
    }
    set32(page, 4 * n, F.FcOf(F.CharRuns[i + n - 1].CpEnd));
    page[511] = static_cast<char>(n);
    pages.push_back(page);
    i += n;
  }
  return pages;
}

// The length is counted in two-byte units, hence the padding. With a Grpprl of 3 bytes, Word 97
// gives a zero byte, the count 3 and 6 bytes of body; Word 6/95 gives the count 2 and 4 bytes.
inline std::string papxOf(const TWordFile& F, const TParRun& R) {
  std::string body = F.Word97 ? u16s(R.Istd) : u8s(R.Istd);
  body += R.Grpprl;
  if (body.size() & 1) body += '\0';
  return F.Word97 ? std::string(1, '\0') + u8s(static_cast<std::uint32_t>(body.size() / 2)) + body
                  : u8s(static_cast<std::uint32_t>(body.size() / 2)) + body;
}

inline std::vector<std::string> BuildParPages(const TWordFile& F, std::vector<std::size_t>& Firsts) {
  std::vector<std::string> pages;
  // Each run has one offset byte followed by 12 or 6 bytes that stay zero.
  const std::size_t bx = F.Word97 ? 13 : 7;
  std::size_t i = 0;
  while (i < F.ParRuns.size()) {
    std::string page(512, '\0');
    Firsts.push_back(i);
    std::size_t n = 0, top = 511;
    std::vector<std::size_t> offsets;
    while (i + n < F.ParRuns.size()) {
      const std::string papx = papxOf(F, F.ParRuns[i + n]);
      // A run that does not fit opens the next page, so each must fit an empty one: for Word 97
      // that allows a Grpprl of at most 484 bytes.
      if (top < papx.size()) break;
      const std::size_t newTop = (top - papx.size()) & ~std::size_t{1};
      if (4 * (n + 2) + bx * (n + 1) > newTop || n == 255) break;
      offsets.push_back(newTop);
      top = newTop;
      ++n;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const TParRun& r = F.ParRuns[i + k];
      set32(page, 4 * k, F.FcOf(r.CpStart));
      const std::string papx = papxOf(F, r);
      page.replace(offsets[k], papx.size(), papx);
      page[4 * (n + 1) + bx * k] = static_cast<char>(offsets[k] / 2);
    }
    set32(page, 4 * n, F.FcOf(F.ParRuns[i + n - 1].CpEnd));
    page[511] = static_cast<char>(n);
    pages.push_back(page);
    i += n;
  }
  return pages;
}

// Call it once text and runs are final, since either can move the result. Each kind counts as at
// least one page, as BuildWordDocument writes it: three two-byte characters without runs give 2048
// + 1024 = 3072.
inline std::uint32_t TWordFile::WordExtraAt() const {
  std::vector<std::size_t> a, b;
  const std::size_t chp = BuildCharPages(*this, a).size(), pap = BuildParPages(*this, b).size();
  return PagesAt() + static_cast<std::uint32_t>(512 * (std::max<std::size_t>(chp, 1) + std::max<std::size_t>(pap, 1)));
}

inline std::string BuildWordDocument(const TWordFile& F) {
  const bool w97 = F.Word97;
  std::string word(TextAt, '\0');
  set16(word, 0, w97 ? 0xA5EC : 0xA5DC);
  set16(word, 2, w97 ? 193 : 104);
  set16(word, 6, F.Lid);
  std::uint32_t flags = 0;
  if (F.Complex || w97) flags |= 0x0004;
  // Sets the header flag alone; the text is still written plain.
  if (F.Encrypted) flags |= 0x0100;
  // Has to agree with the stream name chosen in BuildWordFile.
  if (F.TableStream == 1) flags |= 0x0200;
  set16(word, 0x0A, flags);
  // With Complex off there is no piece table, and this field is then what tells where the text
  // starts.
  if (!w97) set32(word, 0x18, TextAt);
  // Both rows skip four bytes after the third count (0x3C to 0x44, 0x54 to 0x5C); that slot stays
  // zero.
  static const std::uint16_t ccpOld[7] = {0x34, 0x38, 0x3C, 0x44, 0x48, 0x4C, 0x50};
  static const std::uint16_t ccpNew[7] = {0x4C, 0x50, 0x54, 0x5C, 0x60, 0x64, 0x68};
  std::array<std::int32_t, 7> ccp = F.Ccp;
  if (ccp == std::array<std::int32_t, 7>{}) ccp[0] = static_cast<std::int32_t>(F.Text.size());
  for (int s = 0; s < 7; ++s) set32(word, w97 ? ccpNew[s] : ccpOld[s], static_cast<std::uint32_t>(ccp[s]));
  // The text.
  for (char16_t ch : F.Text) {
    if (F.CharWidth() == 2) put16(word, ch);
    else word += static_cast<char>(ch);
  }
  word.resize(F.PagesAt(), '\0');
  // The pages of character and paragraph properties (at least one page each).
  std::vector<std::size_t> firsts;
  std::vector<std::string> chp = BuildCharPages(F, firsts), pap = BuildParPages(F, firsts);
  // WordExtraAt and the page numbers in BuildWordFile count on this blank page.
  if (chp.empty()) chp.emplace_back(512, '\0');
  if (pap.empty()) pap.emplace_back(512, '\0');
  for (const std::string& p : chp) word += p;
  for (const std::string& p : pap) word += p;
  word += F.WordExtra;
  return word;
}

// The whole file.
inline std::string BuildWordFile(const TWordFile& F) {
  const bool w97 = F.Word97;
  std::string word = BuildWordDocument(F);
  std::string table;
  // For Word 6/95 this is "WordDocument" itself, so table offsets count from its start; for Word
  // 97 they count from the start of the table stream.
  std::string& tables = w97 ? table : word;
  if (!w97 && tables.size() % 2) tables += '\0';
  const std::uint32_t pagesAt = F.PagesAt();
  std::map<int, std::string> all = F.Tables;
  // The piece table.
  if (w97 || F.Complex) {
    std::vector<TPiece> pieces = F.Pieces;
    if (pieces.empty()) {
      TPiece p{0, static_cast<std::uint32_t>(F.Text.size()), TextAt, 0};
      // Bit 30 marks 8-bit text and the offset is stored doubled: 1536 becomes 0x40000C00.
      if (w97 && F.EightBit) p.Fc = (TextAt * 2) | 0x40000000u;
      pieces.push_back(p);
    }
    std::string plc;
    // All positions come first, one more than there are pieces, then eight bytes a piece: a single
    // piece takes 8 + 8 = 16 bytes.
    for (const TPiece& p : pieces) put32(plc, p.CpStart);
    put32(plc, pieces.back().CpEnd);
    for (const TPiece& p : pieces) {
      put16(plc, 0);
      put32(plc, p.Fc);
      put16(plc, p.Prm);
    }
    std::string clx;
    // Each part of the CLX opens with a tag byte. The modifier list has a two-byte length, the
    // piece table after it a four-byte one.
    if (!F.Prc.empty()) clx += u8s(1) + u16s(static_cast<std::uint32_t>(F.Prc.size())) + F.Prc;
    clx += u8s(2) + u32s(static_cast<std::uint32_t>(plc.size())) + plc;
    all[tClx] = clx;
  }
  // One entry a page: the first position of its first run, the page number.
  auto bte = [&](bool Chars) {
    std::vector<std::size_t> firsts;
    const std::vector<std::string> pages = Chars ? BuildCharPages(F, firsts) : BuildParPages(F, firsts);
    std::vector<std::size_t> other;
    const std::size_t charPages = std::max<std::size_t>(BuildCharPages(F, other).size(), 1);
    // Paragraph pages follow the character pages: with pagesAt 2048 and one character page they
    // start at number 5.
    const std::uint32_t first = pagesAt / 512 + (Chars ? 0 : static_cast<std::uint32_t>(charPages));
    std::string s;
    for (std::size_t k = 0; k < pages.size(); ++k)
      put32(s, Chars ? F.FcOf(F.CharRuns[firsts[k]].CpStart) : F.FcOf(F.ParRuns[firsts[k]].CpStart));
    put32(s, Chars ? F.FcOf(F.CharRuns.back().CpEnd) : F.FcOf(F.ParRuns.back().CpEnd));
    for (std::size_t k = 0; k < pages.size(); ++k) {
      if (w97) put32(s, first + static_cast<std::uint32_t>(k));
      else put16(s, first + static_cast<std::uint32_t>(k));
    }
    return s;
  };
  // The check for runs must stay, because bte reads the last run.
  if (!F.CharRuns.empty() && !all.count(tPlcfbteChpx)) all[tPlcfbteChpx] = bte(true);
  if (!F.ParRuns.empty() && !all.count(tPlcfbtePapx)) all[tPlcfbtePapx] = bte(false);
  static const std::uint16_t fcOld[tCount] = {0x60,  0x68,  0x70,  0x88,  0xB0,  0xB8,  0xC0,  0xD0,  0xD8,  0xE0,
                                              0xE8,  0x100, 0x108, 0x110, 0x150, 0x158, 0x160, 0x1D2, 0x1DA, 0x1E2,
                                              0x222, 0x22A, 0x232, 0x23A, 0,     0,     0,     0,     0};
  static const std::uint16_t fcNew[tCount] = {0xA2,  0xAA,  0xB2,  0xCA,  0xF2,  0xFA,  0x102, 0x112, 0x11A, 0x122,
                                              0x12A, 0x142, 0x14A, 0x152, 0x192, 0x19A, 0x1A2, 0x20A, 0x212, 0x21A,
                                              0x25A, 0x262, 0x26A, 0x272, 0x1DA, 0x1E2, 0x22A, 0x2E2, 0x2EA};
  for (const auto& [t, bytes] : all) {
    const std::uint16_t at = w97 ? fcNew[t] : fcOld[t];
    // The last five tables have no place in the Word 6/95 header and are left out there.
    if (at == 0) continue;
    if (tables.size() % 2) tables += '\0';
    // The offset must be taken before the bytes are appended.
    set32(word, at, static_cast<std::uint32_t>(tables.size()));
    set32(word, at + 4, static_cast<std::uint32_t>(bytes.size()));
    tables += bytes;
  }
  // This copies word, so every offset must be in the header by now.
  std::vector<std::pair<std::u16string, std::string>> streams{{u"WordDocument", word}};
  if (w97 && F.TableStream >= 0) streams.emplace_back(F.TableStream == 1 ? u"1Table" : u"0Table", table);
  if (F.HasData) streams.emplace_back(u"Data", F.Data);
  return BuildCompound(streams);
}

// A style of a style sheet.
struct TStyleDef {
  std::uint16_t Sti = 0x0FFE;  // 0 Normal, 0xFFE a user style
  std::uint8_t Kind = 1;       // 1 paragraph, 2 character
  std::uint16_t Base = 0x0FFF;
  std::uint16_t Next = 0;
  std::u16string Name;
  std::string Papx;  // paragraph modifiers (paragraph styles)
  std::string Chpx;  // character modifiers
};

// A style sheet; empty slots where Styles has none (Kind 0).
inline std::string BuildStyleSheet(bool Word97, const std::vector<TStyleDef>& Styles) {
  const std::uint32_t base = Word97 ? 10 : 8;
  std::string s;
  std::string stshi;
  put16(stshi, static_cast<std::uint32_t>(Styles.size()));
  put16(stshi, base);
  stshi.resize(18, '\0');
  put16(s, static_cast<std::uint32_t>(stshi.size()));
  s += stshi;
  for (const TStyleDef& d : Styles) {
    // An empty slot is a bare zero length, which keeps the indexes of later styles right.
    if (d.Kind == 0) {
      put16(s, 0);
      continue;
    }
    std::string std_;
    put16(std_, d.Sti);
    // Base and Next share their words with a four-bit value, so they must stay below 0x1000: Kind
    // 1 with Base 0x0FFF gives 0xFFF1. The low bits of the next word count the property lists that
    // follow, two for a paragraph style and one otherwise.
    put16(std_, d.Kind | d.Base << 4);
    put16(std_, (d.Kind == 1 ? 2 : 1) | d.Next << 4);
    std_.resize(base, '\0');
    if (Word97) {
      // The length counts characters without the closing zero.
      put16(std_, static_cast<std::uint32_t>(d.Name.size()));
      for (char16_t ch : d.Name) put16(std_, ch);
      put16(std_, 0);
    } else {
      std_ += u8s(static_cast<std::uint32_t>(d.Name.size()));
      for (char16_t ch : d.Name) std_ += static_cast<char>(ch);
      std_ += '\0';
    }
    if (d.Kind == 1) {
      if (std_.size() & 1) std_ += '\0';
      // The two leading zero bytes count in the length: a Papx of 3 bytes is stored as 5, and a
      // padding byte outside that length then brings Chpx to an even offset.
      const std::string papx = (Word97 ? u16s(0) : u16s(0)) + d.Papx;
      put16(std_, static_cast<std::uint32_t>(papx.size()));
      std_ += papx;
    }
    if (std_.size() & 1) std_ += '\0';
    put16(std_, static_cast<std::uint32_t>(d.Chpx.size()));
    std_ += d.Chpx;
    put16(s, static_cast<std::uint32_t>(std_.size()));
    s += std_;
  }
  return s;
}

}  // namespace wordtest
