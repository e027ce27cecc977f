// The RTF token source: byte classes, the scan of one token, and the skips
// of binary data, whole groups and Unicode fallbacks.
#include "files/rtf/RtfTokenizer.h"

#include <algorithm>

#include "core/Exceptions.h"

namespace {

inline bool isLetterByte(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isHexByte(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether a word the program does not know is "bin" (any letter case).
bool isBinWord(const TRtfWordToken& Word) {
  if (Word.WordLen != 3) return false;
  const char* w = Word.Text;
  // Setting bit 0x20 turns an upper-case ASCII letter into its lower-case form, so "BIN" and "bin"
  // both match.
  return (w[0] | 0x20) == 'b' && (w[1] | 0x20) == 'i' && (w[2] | 0x20) == 'n';
}

}  // namespace

void TRtfTokenizer::RefillBuffer() {
  if (!FillReadBuffer(c)) throw ELoadAborted{};
  // The count lets Unpeek() tell that a saved position belongs to an earlier filling of the
  // buffer.
  ++Refills;
}

void TRtfTokenizer::SkipBytes(std::int64_t N) {
  while (N > 0) {
    Refill();
    const std::int64_t step = std::min<std::int64_t>(N, c.Limit - c.Pos);
    // The input ended before N bytes were found, for example after a \bin whose count is larger
    // than what follows.
    if (step <= 0) return;
    c.Pos += static_cast<std::int32_t>(step);
    N -= step;
  }
}

void TRtfTokenizer::ScanOther(TRtfToken& T) {
  // The buffer and the position are kept in locals: stores into the token
  // (bytes) could otherwise alias them.
  for (;;) {
    Refill();
    const std::uint8_t* const buffer = c.Buffer;
    const std::int32_t limit = c.Limit;
    std::int32_t pos = c.Pos;
    if (pos >= limit) {
      T.Kind = TRtfTokenKind::End;
      return;
    }
    const std::uint8_t* p = buffer + pos;
    switch (RtfByteClasses.Class[*p]) {
      case RtfPlainByte: {
        const std::uint8_t* e = buffer + limit;
        // The run also ends at the buffer limit, so one stretch of text may arrive as several Text
        // tokens.
        const std::uint8_t* q = p + 1;
        while (q < e && RtfByteClasses.Class[*q] == RtfPlainByte) ++q;
        const auto n = static_cast<std::int32_t>(q - p);
        c.Pos = pos + n;
        T.Kind = TRtfTokenKind::Text;
        T.Bytes = p;
        T.Count = n;
        return;
      }
      case RtfDroppedByte:
        do ++pos;
        while (pos < limit && RtfByteClasses.Class[buffer[pos]] == RtfDroppedByte);
        c.Pos = pos;
        continue;
      case RtfSingleByte:
        c.Pos = pos + 1;
        T.Kind = TRtfTokenKind::Text;
        T.Bytes = p;
        T.Count = 1;
        return;
      case RtfOpenByte: {
        // OpenGroups stays unchanged here because SkipRaw(1) also consumes the matching closing
        // brace. The reader sees neither end of the group.
        if (OpenGroups >= MaxRtfDepth) {
          c.Pos = pos + 1;
          SkipRaw(1);
          continue;
        }
        ++OpenGroups;
        const bool star = limit - pos >= 3 && p[1] == '\\' && p[2] == '*';
        c.Pos = pos + (star ? 3 : 1);
        T.Kind = TRtfTokenKind::GroupStart;
        T.Star = star;
        return;
      }
      case RtfCloseByte:
        // A surplus closing brace still yields a GroupEnd token, but the count never drops below
        // zero.
        if (OpenGroups > 0) --OpenGroups;
        c.Pos = pos + 1;
        T.Kind = TRtfTokenKind::GroupEnd;
        return;
      default: break;
    }
    // A backslash.
    const std::uint8_t next = limit - pos >= 2 ? p[1] : 0;
    if (isLetterByte(next)) {
      ScanControlWord(reinterpret_cast<const char*>(p + 1), reinterpret_cast<const char*>(buffer + limit), T.Word);
      // Word.End is counted from the first letter, so the backslash adds one.
      c.Pos = pos + 1 + T.Word.End;
      T.Kind = TRtfTokenKind::Word;
      T.WordId = LookupRtfControlWord(T.Word);
      if (T.WordId < 0 && isBinWord(T.Word)) {
        // Binary data: exactly N bytes after the word, whatever they hold.
        const std::int32_t n = ControlWordParam(T.Word);
        // The parameter is read before this call, since skipping may refill the buffer that
        // Word.Text points into.
        if (n > 0) SkipBytes(n);
      }
      return;
    }
    if (next == '\'' && limit - pos >= 4 && isHexByte(p[2]) && isHexByte(p[3])) {
      // A run of hex escapes, at most RtfHexStep input bytes.
      const std::int32_t avail = std::min(limit - pos, RtfHexStep);
      // Two escapes such as \'e9\'e8 give n = 8 and Count = 2. The cap of 4096 input bytes yields
      // at most 1024 decoded bytes, the size of Decoded.
      std::int32_t n = 4;
      while (n + 4 <= avail && p[n] == '\\' && p[n + 1] == '\'' && isHexByte(p[n + 2]) && isHexByte(p[n + 3])) n += 4;
      const std::int32_t used = n - DecodeHexEscapes(reinterpret_cast<const char*>(p), n, Decoded);
      c.Pos = pos + used;
      T.Kind = TRtfTokenKind::HexBytes;
      T.Bytes = Decoded;
      T.Count = used / 4;
      return;
    }
    c.Pos = pos + (limit - pos >= 2 ? 2 : 1);
    T.Kind = TRtfTokenKind::Symbol;
    T.Symbol = next;
    return;
  }
}

// Counts braces without producing tokens and leaves OpenGroups to the caller. With Nesting 1,
// "a{b}c}" takes the count to 2, 1 and 0, and reading resumes after the last brace. Input that
// ends first simply ends the skip.
void TRtfTokenizer::SkipRaw(std::int64_t Nesting) {
  for (;;) {
    Refill();
    if (c.Pos >= c.Limit) return;
    const std::uint8_t* p = c.Buffer + c.Pos;
    const std::uint8_t* e = c.Buffer + c.Limit;
    bool binary = false;
    // Until all input is read, the scan stops when fewer than ReadAheadMin bytes remain. That is
    // the same limit Refill() tests, so the outer loop loads more and goes on.
    while (p < e && (c.AllRead || e - p >= ReadAheadMin)) {
      const std::uint8_t b = *p;
      if (b == '\\') {
        // Binary data may contain any bytes, braces included, so it has to be stepped over by
        // length. The letter test keeps longer words that merely begin with "bin" out.
        if (e - p >= 4 && (p[1] | 0x20) == 'b' && (p[2] | 0x20) == 'i' && (p[3] | 0x20) == 'n' &&
            (e - p == 4 || !isLetterByte(p[4]))) {
          binary = true;
          break;
        }
        // Stepping over the escaped character too keeps \{ and \} out of the brace count.
        p += e - p >= 2 ? 2 : 1;
        continue;
      }
      if (b == '{') {
        ++Nesting;
      } else if (b == '}' && --Nesting == 0) {
        c.Pos = static_cast<std::int32_t>(p + 1 - c.Buffer);
        return;
      }
      ++p;
    }
    c.Pos = static_cast<std::int32_t>(p - c.Buffer);
    if (binary) {
      TRtfWordToken word;
      ScanControlWord(reinterpret_cast<const char*>(p + 1), reinterpret_cast<const char*>(e), word);
      c.Pos += 1 + word.End;
      const std::int32_t n = ControlWordParam(word);
      if (n > 0) SkipBytes(n);
    }
  }
}

bool TRtfTokenizer::Unpeek() {
  if (!HasPeeked) return true;
  HasPeeked = false;
  // PeekedStart is an offset into the buffer as it was then. After a refill it means nothing, so
  // the position stays behind the peeked token.
  if (PeekedRefills != Refills) return false;
  c.Pos = PeekedStart;
  // Scanning a peeked brace has already changed the depth, so it goes back together with the
  // position.
  OpenGroups = PeekedDepth;
  return true;
}

void TRtfTokenizer::SkipGroup() {
  std::int64_t nesting = 1;
  if (HasPeeked) {
    // The peeked token is already counted in the nesting.
    HasPeeked = false;
    if (Peeked.Kind == TRtfTokenKind::GroupEnd || Peeked.Kind == TRtfTokenKind::End) return;
    // The peeked brace opened an inner group, so two closing braces are due. From depth 3 the peek
    // made it 4, and subtracting 2 below leaves 2, one less than before the peek.
    if (Peeked.Kind == TRtfTokenKind::GroupStart) nesting = 2;
  }
  SkipRaw(nesting);
  OpenGroups = std::max<std::int32_t>(0, OpenGroups - static_cast<std::int32_t>(nesting));
}

void TRtfTokenizer::SkipFallback(std::int32_t Count) {
  Unpeek();
  // The loop has no step of its own: k grows only for input that counts as a character.
  for (std::int32_t k = 0; k < Count;) {
    Refill();
    if (c.Pos >= c.Limit) break;
    const std::uint8_t* p = c.Buffer + c.Pos;
    const std::uint8_t b = *p;
    if (b == '}') break;
    if (b == '{') {
      ++c.Pos;
      // The nested group is consumed whole, so OpenGroups needs no change.
      SkipRaw(1);
      continue;
    }
    if (b == '\\') {
      const std::uint8_t next = c.Limit - c.Pos >= 2 ? p[1] : 0;
      if (isLetterByte(next)) {
        TRtfWordToken word;
        ScanControlWord(reinterpret_cast<const char*>(p + 1), reinterpret_cast<const char*>(c.Buffer + c.Limit),
                        word);
        c.Pos += 1 + word.End;
        if (LookupRtfControlWord(word) < 0 && isBinWord(word)) {
          const std::int32_t n = ControlWordParam(word);
          if (n > 0) SkipBytes(n);
        }
        continue;
      }
      // \'hh takes four bytes and other symbols two, cut to what is left of the input.
      c.Pos += std::min(next == '\'' ? 4 : 2, c.Limit - c.Pos);
      ++k;
      continue;
    }
    ++c.Pos;
    // Control bytes, such as line breaks in the source, are passed over without counting.
    if (b >= 32) ++k;
  }
}

void TRtfTokenizer::UnreadText(const TRtfToken& Token, std::int32_t Count) {
  // With a token peeked, the read position is already beyond the text, so nothing can be given
  // back.
  if (HasPeeked || Token.Kind != TRtfTokenKind::Text || Count <= 0 || Count > Token.Count) return;
  // Token.Bytes must still point into the current buffer. Giving back 3 bytes of a 10-byte run
  // puts the position at its eighth byte.
  c.Pos = static_cast<std::int32_t>(Token.Bytes + Token.Count - Count - c.Buffer);
}

void TRtfTokenizer::SkipHeader(std::int32_t Bytes) {
  Unpeek();
  // The position only moves forward, so nothing happens when reading is already past the header.
  if (c.Pos < Bytes) c.Pos = std::min(Bytes, c.Limit);
}
