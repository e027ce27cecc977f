#pragma once
// The RTF reader's token source: the only code that reads the input bytes.
// It owns the read position and the refills of the load driver's buffer, and
// turns the bytes into tokens: group starts and ends, control words (with
// "\bin" data stepped over), control symbols, runs of text and runs of hex
// escapes. It also skips a whole group, the fallback text of a Unicode
// character, and every group nested deeper than MaxRtfDepth.
#include <cstdint>

#include "files/LoadDriver.h"
#include "files/rtf/RtfWords.h"

// Groups nested deeper than this are skipped by the tokenizer: the reader
// never sees them, which bounds the depth of its recursion.
constexpr std::int32_t MaxRtfDepth = 240;
// The most input bytes of hex escapes decoded into one token.
constexpr std::int32_t RtfHexStep = 4096;

// What a byte starts: ordinary text (all but control bytes, the backslash,
// both braces, 150, 151 and 160), a dropped control byte (all but the tab),
// a text byte of its own (tab, 150, 151, 160), a brace or a backslash.
enum : std::uint8_t { RtfPlainByte, RtfDroppedByte, RtfSingleByte, RtfOpenByte, RtfCloseByte, RtfBackslashByte };
struct TRtfByteClasses {
  std::uint8_t Class[256];
  constexpr TRtfByteClasses() : Class() {
    for (int b = 0; b < 256; ++b) {
      std::uint8_t k = RtfPlainByte;
      if (b == 9 || b == 150 || b == 151 || b == 160)
        k = RtfSingleByte;
      else if (b < 32)
        k = RtfDroppedByte;
      else if (b == '{')
        k = RtfOpenByte;
      else if (b == '}')
        k = RtfCloseByte;
      else if (b == '\\')
        k = RtfBackslashByte;
      Class[b] = k;
    }
  }
};
inline constexpr TRtfByteClasses RtfByteClasses;

enum class TRtfTokenKind : std::uint8_t {
  GroupStart,  // "{"; Star when the group opens with "{\*"
  GroupEnd,    // "}"
  Word,        // a control word: WordId (-1 unknown) and Word (its parameter on demand)
  Symbol,      // a backslash and one other character (0 when the input ends after the backslash)
  Text,        // text bytes: a run of ordinary bytes, or one byte of 9, 150, 151 or 160
  HexBytes,    // the bytes of a run of "\'hh" escapes
  End,         // the end of the input
};

// A token. Only the members of its kind are set.
struct TRtfToken {
  TRtfTokenKind Kind = TRtfTokenKind::End;
  bool Star;             // GroupStart
  std::uint8_t Symbol;   // Symbol
  std::int32_t WordId;   // Word
  TRtfWordToken Word;    // Word
  // Text and HexBytes: the bytes, valid until the next Next(), Peek() or skip.
  const std::uint8_t* Bytes;
  std::int32_t Count;

  bool Is(TRtfTokenKind K) const { return Kind == K; }
  bool IsWord(std::int32_t Id) const { return Kind == TRtfTokenKind::Word && WordId == Id; }
  // The parameter of a word (read from the input, so only before the next token).
  std::int32_t Param() const { return ControlWordParam(Word); }
  std::int32_t Toggle() const { return ControlWordToggle(Word); }
};

class TRtfTokenizer {
 public:
  explicit TRtfTokenizer(TLoadContext& Context) : c(Context) {}
  TRtfTokenizer(const TRtfTokenizer&) = delete;
  TRtfTokenizer& operator=(const TRtfTokenizer&) = delete;

  // The next token; it is consumed.
  TRtfToken Next() {
    TRtfToken t;
    Next(t);
    return t;
  }
  // The same into a token of the caller's (the body's loop).
  void Next(TRtfToken& T) {
    if (HasPeeked) {
      HasPeeked = false;
      T = Peeked;
      return;
    }
    Scan(T);
  }
  // The next token, left unread (one token of look-ahead).
  const TRtfToken& Peek() {
    if (!HasPeeked) {
      // Where the token starts, for a skip that must read it again.
      Refill();
      PeekedStart = c.Pos;
      PeekedDepth = OpenGroups;
      PeekedRefills = Refills;
      Scan(Peeked);
      HasPeeked = true;
    }
    return Peeked;
  }
  // Gives back the last Count bytes of the Text token Next() just returned.
  void UnreadText(const TRtfToken& Token, std::int32_t Count);
  // Skips the rest of the group the reader is in, its closing brace included.
  void SkipGroup();
  // Skips the fallback of a Unicode character: Count characters, where an
  // escape counts one, a control word or a nested group none, and a closing
  // brace ends it early (left unread).
  void SkipFallback(std::int32_t Count);
  // Steps over the first bytes of the input (the header of an encrypted document).
  void SkipHeader(std::int32_t Bytes);
  // Groups open at the read position (those the tokenizer skipped not counted).
  std::int32_t Depth() const { return OpenGroups; }

 private:
  // Text and group braces inline; the rest (and refills) out of line.
  void Scan(TRtfToken& T) {
    const std::int32_t pos = c.Pos, limit = c.Limit;
    if (limit - pos >= ReadAheadMin) {
      const std::uint8_t* p = c.Buffer + pos;
      const std::uint8_t k = RtfByteClasses.Class[*p];
      if (k == RtfPlainByte) {
        const std::uint8_t* e = c.Buffer + limit;
        const std::uint8_t* q = p + 1;
        while (q < e && RtfByteClasses.Class[*q] == RtfPlainByte) ++q;
        const auto n = static_cast<std::int32_t>(q - p);
        c.Pos = pos + n;
        T.Kind = TRtfTokenKind::Text;
        T.Bytes = p;
        T.Count = n;
        return;
      }
      if (k == RtfCloseByte) {
        if (OpenGroups > 0) --OpenGroups;
        c.Pos = pos + 1;
        T.Kind = TRtfTokenKind::GroupEnd;
        return;
      }
    }
    ScanOther(T);
  }
  void ScanOther(TRtfToken& T);
  void Refill() {
    if (!c.AllRead && c.Limit - c.Pos < ReadAheadMin) RefillBuffer();
  }
  void RefillBuffer();
  // Steps over N bytes, refilling as it goes.
  void SkipBytes(std::int64_t N);
  // Skips raw bytes until Nesting closing braces more than opening ones are read.
  void SkipRaw(std::int64_t Nesting);
  // The read position goes back to the start of a peeked token when no refill came since.
  bool Unpeek();

  TLoadContext& c;
  std::int32_t OpenGroups = 0;
  std::uint8_t Decoded[RtfHexStep / 4];  // the bytes of one hex token
  TRtfToken Peeked;
  bool HasPeeked = false;
  std::int32_t PeekedStart = 0, PeekedDepth = 0;
  std::uint32_t Refills = 0, PeekedRefills = 0;
};
