/*
 * Plain text comes in and goes out here. ReadText takes units from the load context's buffer,
 * refilling it as it goes, and builds each paragraph twice in step: records and bytes in Content,
 * and one byte per character in the character text. WriteText checks the range, sets up a
 * TTextWriter and sends each paragraph through WriteTextPiece, which finds that writer in a
 * thread-local pointer and so works only while WriteText runs. The first line break of a file that
 * is read stays in the document, and a later write to a file uses it again. TextCharactersLost
 * examines a range without writing it.
 */
#include "files/PlainText.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/AutoList.h"
#include "document/model/ByteUnits.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "platform/nls/CodePages.h"

namespace {

// The special character of an input character below 256, or 0.
std::uint8_t specialOfInput(std::uint32_t c) {
  // CR and LF are missing here because ReadText handles them first. A control character that gives
  // 0 is dropped by ReadText, so a new case here is also what keeps such a character.
  switch (c) {
    case 9: return scTab;
    case 11: return scLineBreak;
    case 12: return scPageBreak;
    case 15: return scColumnBreak;
    case 16: return scNonBreakingHyphen;
    case 31: return scOptionalHyphen;
    case 0x96: return scEnDash;
    case 0x97: return scEmDash;
    case 0xA0: return scNonBreakingSpace;
    default: return 0;
  }
}

// The code page that 8-bit output converts wide characters to; the bytes 0x96 and 0x97 that
// WriteTextPiece writes for dashes belong to the same page.
constexpr std::uint32_t textCodePage = 1252;

// The character of one UTF-8 sequence at Bytes (N bytes there) and its
// length; a byte that starts no whole sequence reads as itself, alone.
char32_t decodeUtf8(const std::uint8_t* Bytes, std::int32_t N, std::int32_t& Length) {
  const std::uint8_t b = Bytes[0];
  Length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // A continuation byte met alone, a sequence cut off by the end of the buffer and a malformed one
  // all end here with length 1, so the caller moves on by one byte and never reads past N.
  if (Length == 1 || Length > N || !IsValidUtf8(std::string_view(reinterpret_cast<const char*>(Bytes), Length))) {
    Length = 1;
    return b;
  }
  // The shift leaves just the payload bits of the lead byte. For E2 80 93 the length is 3, the
  // mask 0x0F and the start value 2; the two following bytes add six bits each, which gives
  // 0x2013.
  char32_t c = b & (0x7F >> Length);
  for (std::int32_t i = 1; i < Length; ++i) c = c << 6 | (Bytes[i] & 0x3F);
  return c;
}

// The special character of a character of UTF-8 input: those whose 8-bit
// form the reader takes as one, else 0.
std::uint8_t specialOfUtf8(char32_t c) {
  switch (c) {
    case 0xA0: return scNonBreakingSpace;
    case 0x2013: return scEnDash;
    case 0x2014: return scEmDash;
    default: return 0;
  }
}

// The bytes of a font's code page for its characters above 127, so that text
// read as UTF-8 is kept as the 8-bit text the same file in that code page
// would give; bytes the reader treats as special characters are left out.
std::unordered_map<char16_t, std::uint8_t> bytesOfCodePage(std::int32_t Font) {
  std::unordered_map<char16_t, std::uint8_t> bytes;
  const auto& units = ByteUnitsOfFont(Font);
  // Units below 0x80 are skipped because ReadText looks up only characters from 0x80 up. When two
  // bytes stand for the same unit, emplace keeps the lower byte.
  for (int b = 0x80; b < 0x100; ++b)
    if (!specialOfInput(static_cast<std::uint32_t>(b)) && units[static_cast<std::size_t>(b)] >= 0x80)
      bytes.emplace(units[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b));
  return bytes;
}

// Where the writer's text goes: 8-bit bytes (memory), UTF-16 units (memory
// on request, files read as UTF-16) or UTF-8 (every other file).
enum class TTextOutput { Bytes, Utf16, Utf8 };

struct TTextWriter {
  TSaveContext& c;
  TTextOutput output;
  bool toFile;
  std::string lineBreak;
  // Set when WriteText takes the last character off the range's end; WriteTextPiece then still
  // writes the label of paragraph lastPar, although the piece stops short of its length.
  bool shortened = false;
  std::int32_t lastPar = 0;
  // UTF-8 output gathers a paragraph's characters, so that a surrogate pair
  // becomes one sequence.
  std::u16string pending;

  // Goes straight to the output and bypasses pending, so in UTF-8 output text must pass through
  // putWide or putAscii to stay in order.
  void put8(std::string_view s) { WriteBytes(c, s.data(), static_cast<std::int32_t>(s.size())); }
  // Characters in the output's form; in 8-bit output those of code page
  // 1252, any other as "?".
  void putWide(std::u16string_view s) {
    switch (output) {
      case TTextOutput::Utf16:
        for (char16_t u : s) WriteWord(c, static_cast<std::uint16_t>(u));
        break;
      case TTextOutput::Utf8: pending.append(s); break;
      case TTextOutput::Bytes:
        for (char16_t u : s) {
          bool lost = false;
          // Converting one unit at a time confines a loss to the unit concerned: its neighbours
          // keep their bytes and it alone becomes "?".
          const std::string b = WideToAnsi(std::u16string_view(&u, 1), textCodePage, &lost);
          put8(lost || b.empty() ? std::string("?") : b);
        }
        break;
    }
  }
  void putAscii(std::string_view s) {
    if (output == TTextOutput::Bytes) {
      put8(s);
      return;
    }
    std::u16string wide(s.begin(), s.end());
    putWide(wide);
  }
  void flush() {
    if (pending.empty()) return;
    put8(WideToUtf8(pending));
    pending.clear();
  }
};

// WriteTextPiece receives only the save context, so it finds its writer here. Null except during
// WriteText, which must set it before the first piece.
thread_local TTextWriter* currentWriter = nullptr;

}  // namespace

bool ReadText(TLoadContext& c) {
  TDoc& doc = *c.Doc;
  if (doc.NoTextContent) return true;
  try {
    // 2. The starting formats.
    TMemory prefix;
    TParFormat parFormat = c.DefaultParFormat;
    std::int32_t textFont = DefaultCharFormat.Font;
    if (c.Template && c.Template->Pars->Count > 0) {
      TCharFormat f{};
      c.Template->GetRawCharFormatAt(0, 0, f);
      // The template's face in the system's character set.
      if (const TRegFont* font = GetFontManager()->GetFont(f.Font)) {
        // A negative result means no font for that character set, and the template's own font
        // stays.
        const std::int32_t same = GetFontManager()->GetFontForCharset(font->FaceId, TFontManager::DefaultCharset());
        if (same >= 0) f.Font = same;
      }
      // The template's default language, when it has one, and the document takes it.
      const std::int32_t language = c.Template->DocCharFormat.Language;
      const bool hasLanguage = language != 0 && language != FormatUnset;
      if (hasLanguage) f.Language = language;
      doc.DocCharFormat.Language = language;
      // The prefix holds records only for fields that differ from the default format, so it stays
      // empty without a template. Each new paragraph starts with a copy of it.
      for (int i = 0; i < CharFormatFieldCount; ++i)
        if ((i != cfLanguage || hasLanguage) && f.Field(i) != DefaultCharFormat.Field(i))
          AppendContentRecord(prefix, static_cast<std::uint8_t>(i), f.Field(i));
      parFormat = c.Template->GetPar(0)->ParFormat();
      textFont = f.Font;
    }
    // 3.
    TPar* par = c.CurrentPar;
    // The first paragraph is the one already in CurrentPar, not a new one. The prefix adds nothing
    // to the character text, because format records are not characters.
    par->Content.Assign(prefix);
    par->EditCharText().SetSize(0);
    par->SetParFormat(parFormat);
    const bool wide = doc.UnicodeTextInput != 0;
    // Memory input is never taken as UTF-8: it is UTF-16 when UnicodeTextInput is set, else 8-bit.
    const bool utf8 = !wide && !c.Options->FromMemory && doc.TextEncoding == teUtf8;
    std::unordered_map<char16_t, std::uint8_t> codePageBytes;
    if (utf8) codePageBytes = bytesOfCodePage(textFont);
    const std::int32_t step = wide ? 2 : 1;
    // A UTF-16 file is read whole: a NUL unit is dropped, not taken as its end.
    const bool stopAtNul = !(wide && !c.Options->FromMemory);
    doc.TextLineBreak.clear();
    auto unitAt = [&](std::int32_t pos) -> std::uint32_t {
      // Low byte first: 13 20 reads as 0x2013. Two bytes must be present, hence the checks of Pos
      // + step against Limit before each call.
      return wide ? static_cast<std::uint32_t>(c.Buffer[pos] | c.Buffer[pos + 1] << 8) : c.Buffer[pos];
    };
    auto refill = [&] {
      // Keeping at least ReadAheadMin bytes ahead until the file is all read means that a UTF-8
      // sequence of up to four bytes is not split by the end of the buffer.
      if (!c.AllRead && c.Limit - c.Pos < ReadAheadMin && !FillReadBuffer(c)) throw ELoadAborted{};
    };
    for (;;) {
      refill();
      // An odd byte at the end of UTF-16 input is too short for a unit and is ignored.
      if (c.Pos + step > c.Limit) break;
      const std::uint32_t u = unitAt(c.Pos);
      if (u == 13 || u == 10) {
        // The mark closes the current paragraph and a new one opens at once, so text that ends
        // with a break leaves an empty last paragraph without a mark: "a", CR, LF gives "a" with
        // its mark, then an empty one.
        AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
        par->EditCharText().AppendByte(scParagraphMark);
        par = AllocPar(&doc, &doc.Refs);
        par->SetParFormat(parFormat);
        par->Content.Assign(prefix);
        doc.Pars->Add(par);
        c.Pos += step;
        // The first half of a CR LF pair may have been the last unit in the buffer; without this
        // refill the LF would count as a second break.
        refill();
        // CR LF and LF CR are one break; two equal ones are two (an empty line).
        std::string brk(1, static_cast<char>(u));
        if (c.Pos + step <= c.Limit) {
          const std::uint32_t next = unitAt(c.Pos);
          if ((next == 13 || next == 10) && next != u) {
            brk += static_cast<char>(next);
            c.Pos += step;
          }
        }
        // Only the first break counts, so a file with mixed breaks is written back with one kind.
        // After a memory load the field stays empty and WriteText falls back to CR LF.
        if (doc.TextLineBreak.empty() && !c.Options->FromMemory) doc.TextLineBreak = brk;
        UpdateReaderProgress(c);
        continue;
      }
      if (u == 0) {
        if (stopAtNul) break;
        c.Pos += step;
        continue;
      }
      // ASCII bytes mean the same in UTF-8 and in 8-bit text, so they fall through to the shared
      // code below.
      if (utf8 && u >= 0x80) {
        std::int32_t length = 1;
        const char32_t ch = decodeUtf8(c.Buffer + c.Pos, c.Limit - c.Pos, length);
        c.Pos += length;
        if (const std::uint8_t s = specialOfUtf8(ch)) {
          AppendContentRecord(par->Content, ccSpecialChar, s);
          par->EditCharText().AppendByte(s);
          continue;
        }
        // A character of the font's code page is kept as its byte, any other
        // as UTF-16 units.
        const auto known = ch < 0x10000 ? codePageBytes.find(static_cast<char16_t>(ch)) : codePageBytes.end();
        if (known != codePageBytes.end()) {
          par->Content.AppendByte(known->second);
          par->EditCharText().AppendByte(known->second);
          continue;
        }
        char16_t units[2] = {static_cast<char16_t>(ch), 0};
        std::int32_t count = 1;
        if (ch >= 0x10000) {
          // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give 0xD83D and its low ten
          // bits, 0x200, give 0xDE00.
          units[0] = static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
          units[1] = static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
          count = 2;
        }
        for (std::int32_t k = 0; k < count; ++k) {
          // The record carries the unit and the character text only a ctWideChar placeholder. A
          // surrogate pair takes two of each, so offsets count UTF-16 units.
          AppendContentRecord(par->Content, ccWideChar, units[k]);
          par->EditCharText().AppendByte(ctWideChar);
        }
        continue;
      }
      if (u < 256) {
        if (const std::uint8_t s = specialOfInput(u)) {
          AppendContentRecord(par->Content, ccSpecialChar, s);
          par->EditCharText().AppendByte(s);
          c.Pos += step;
          continue;
        }
        // Control characters with no special meaning are dropped from both the content and the
        // character text.
        if (u < 32) {
          c.Pos += step;
          continue;
        }
      }
      if (wide) {
        AppendContentRecord(par->Content, ccWideChar, static_cast<std::int32_t>(u));
        par->EditCharText().AppendByte(ctWideChar);
        c.Pos += step;
        continue;
      }
      // At least one byte is taken even when the count is 0, or the loop would stand still. The
      // byte at Pos has already passed the checks above, so it is ordinary text.
      std::int32_t n = std::max(1, CountPlainBytes(c.Buffer + c.Pos, c.Limit - c.Pos));
      if (utf8) {
        // Only the ASCII part of the run: the rest is decoded above.
        std::int32_t ascii = 0;
        while (ascii < n && c.Buffer[c.Pos + ascii] < 0x80) ++ascii;
        n = std::max(1, ascii);
      }
      par->Content.Append(c.Buffer + c.Pos, n);
      par->EditCharText().Append(c.Buffer + c.Pos, n);
      c.Pos += n;
    }
    // Hands the last paragraph, still without a mark, back to the driver; a read that throws
    // leaves CurrentPar as it was.
    c.CurrentPar = par;
    return true;
  } catch (const ELoadAborted&) {
    // A cancelled read goes on to the caller without a message from here.
    throw;
  } catch (const std::exception&) {
    if (!c.Options->FromMemory)
      ShowMessageBox(FormatMessage("Error opening document \"%s\".", c.Options->FileName), mkError, mbOKOnly);
    return false;
  }
}

void WriteTextPiece(std::int32_t ParIndex, std::int32_t From, std::int32_t To, TSaveContext& c) {
  TTextWriter& w = *currentWriter;
  TDoc& doc = *c.Doc;
  TPar* par = doc.GetPar(ParIndex);
  const std::int32_t len = par->GetLength();
  To = std::min(To, len);
  // An empty piece at offset 0 is let through because its label may still be due: a list paragraph
  // holding only its mark arrives as 0 to 0 once WriteText has shortened the range.
  if (From >= To && !(From == 0 && To == 0)) return;
  // 1. The list label, a bullet as the character it shows (files and copies).
  const bool labels = w.toFile || (c.Options.Flags & soCopy);
  // A label belongs to a whole paragraph, so a piece that starts or stops inside one gets none,
  // except in the shortened last paragraph.
  if (labels && From == 0 && (To == len || (ParIndex == w.lastPar && w.shortened))) {
    const std::u16string label = par->GetListLabelAsText();
    if (!label.empty()) {
      w.putWide(label);
      w.putAscii(" ");
    }
  }
  const std::uint8_t* text = reinterpret_cast<const std::uint8_t*>(par->CharText().Data);
  const bool oneLine = (c.Options.Flags & soOneLine) != 0;
  const bool bytes = w.output == TTextOutput::Bytes;
  // Index i here matches index i of the character text. It is built only when needed: 8-bit output
  // without wide characters does without it.
  std::u16string wideText;
  if (!bytes || std::any_of(text + From, text + To, [](std::uint8_t b) { return b == ctWideChar; }))
    wideText = par->GetWideTextUncached();
  // Fetched again so that the loop does not use a pointer taken before the call to
  // GetWideTextUncached.
  text = reinterpret_cast<const std::uint8_t*>(par->CharText().Data);
  auto wideAt = [&](std::int32_t i, std::int32_t n) {
    // Clamping the start gives an empty view where substr would throw for an index past the end.
    return std::u16string_view(wideText).substr(std::min(static_cast<std::size_t>(i), wideText.size()),
                                                static_cast<std::size_t>(n));
  };
  auto cellBreak = [&] {
    // The last cell of a row is the one whose next paragraph begins with ctRowEnd. It ends with a
    // line break and the others with a tab, so cells A and B come out as A, tab, B, line break.
    const bool rowEndNext = ParIndex + 1 < doc.GetParCount() && doc.GetPar(ParIndex + 1)->GetLength() > 0 &&
                            static_cast<std::uint8_t>(doc.GetPar(ParIndex + 1)->CharText().Data[0]) == ctRowEnd;
    return rowEndNext;
  };
  std::int32_t i = From;
  while (i < To) {
    const std::uint8_t b = text[i];
    // Values from 32 up are text, and a whole run goes out in one call; only lower values, the
    // codes, reach the switch.
    if (b >= 32) {
      std::int32_t n = 1;
      while (i + n < To && text[i + n] >= 32) ++n;
      if (bytes)
        w.put8(std::string_view(reinterpret_cast<const char*>(text + i), static_cast<std::size_t>(n)));
      else
        w.putWide(wideAt(i, n));
      i += n;
      continue;
    }
    switch (b) {
      case scParagraphMark:
      case ctSectionBreak:
      case scColumnBreak:
      case scLineBreak: w.putAscii(oneLine ? " " : w.lineBreak); break;
      case ctCellEnd: w.putAscii(oneLine ? " " : (cellBreak() ? w.lineBreak : "\t")); break;
      case scPageBreak: w.putAscii(oneLine ? " " : "\f"); break;
      case scTab: w.putAscii(oneLine ? " " : "\t"); break;
      // A UTF-8 file keeps the non-breaking space the reader takes from it.
      case scNonBreakingSpace: w.output == TTextOutput::Utf8 ? w.putWide(u"\u00A0") : w.putAscii(" "); break;
      case ctPicture:
      case ctObject:
      case scEnSpace:
      case scEmSpace:
      case scQuarterEmSpace: w.putAscii(" "); break;
      case scNonBreakingHyphen: w.putAscii("-"); break;
      case scEmDash:
        // In 8-bit output the dash goes out as the byte that specialOfInput turns back into a
        // dash.
        if (oneLine) w.putAscii("-");
        else if (bytes) WriteByte(c, 0x97);
        else w.putWide(u"\u2014");
        break;
      case scEnDash:
        if (oneLine) w.putAscii("-");
        else if (bytes) WriteByte(c, 0x96);
        else w.putWide(u"\u2013");
        break;
      case scOptionalHyphen:
        if (oneLine) w.putAscii("-");
        break;
      // The placeholder's real unit comes from the wide text, with "?" if that text is too short.
      case ctWideChar: w.putWide(static_cast<std::size_t>(i) < wideText.size() ? wideAt(i, 1) : u"?"); break;
      default: break;
    }
    ++i;
  }
  // No surrogate pair spans two paragraphs, so pending can be emptied after each piece.
  w.flush();
}

std::int32_t WriteText(bool Unicode, TSaveContext& c) {
  const bool toFile = c.Options.ToMemory == 0;
  const TTextOutput output = Unicode ? TTextOutput::Utf16 : toFile ? TTextOutput::Utf8 : TTextOutput::Bytes;
  TTextWriter w{c, output, toFile, "\r\n", false, 0, {}};
  // The previous writer is kept and put back at the end, so a WriteText call made during another
  // does not leave the outer one without its writer.
  TTextWriter* outer = currentWriter;
  currentWriter = &w;
  std::int32_t result = 0;
  try {
    TDoc& doc = *c.Doc;
    c.ParsWritten = 0;
    TTextPos start = c.Options.Range.StartPos;
    TTextPos end = c.Options.Range.EndPos;
    const std::int32_t count = doc.GetParCount();
    // The exception is caught below, so a bad range gives the caller result 2, not a throw.
    if (count == 0 || start.Par < 0 || end.Par >= count || CompareTextPos(start, end) > 0)
      throw EQuilloraError("The range to write lies outside the document.");
    bool finalBreak = false;
    if (w.toFile) {
      if (!doc.TextLineBreak.empty()) w.lineBreak = doc.TextLineBreak;
      const std::int32_t endLen = doc.GetPar(end.Par)->GetLength();
      // A file does not get the last paragraph's closing character as text. With "Hello" and its
      // mark the length is 6, so an end offset of 6 becomes 5 and no line break follows unless
      // finalBreak asks for one.
      if (end.Offset >= endLen && endLen > 0) {
        end.Offset = endLen - 1;
        w.shortened = true;
        // A file that ended with a line break gets it back.
        finalBreak = doc.TextFinalBreak && end.Par == doc.GetStoryLastPar(StoryMain) &&
                     static_cast<std::uint8_t>(doc.GetPar(end.Par)->CharText().Data[endLen - 1]) == scParagraphMark;
      }
      // The byte order mark goes out only when the range starts at the very beginning of the
      // document.
      if (Unicode && doc.TextEncoding == teUtf16Marked && start.Par == 0 && start.Offset == 0) WriteWord(c, 0xFEFF);
    }
    w.lastPar = end.Par;
    if (start.Par == end.Par) {
      WriteTextPiece(start.Par, start.Offset, end.Offset, c);
    } else {
      // The first paragraph runs from the start offset to its end, those between are written
      // whole, and the last stops at the end offset.
      WriteTextPiece(start.Par, start.Offset, doc.GetPar(start.Par)->GetLength(), c);
      ++c.ParsWritten;
      UpdateWriterProgress(c);
      for (std::int32_t p = start.Par + 1; p < end.Par; ++p) {
        WriteTextPiece(p, 0, doc.GetPar(p)->GetLength(), c);
        ++c.ParsWritten;
        UpdateWriterProgress(c);
      }
      WriteTextPiece(end.Par, 0, end.Offset, c);
    }
    if (finalBreak) w.putAscii(w.lineBreak);
    // WriteTextPiece has already flushed its own text, but the final break added after it may
    // still be pending.
    w.flush();
    // Inside the try block, so an exception while the last output is flushed also gives result 2.
    if (w.toFile) FlushOutput(c);
  } catch (...) {
    result = 2;
  }
  // Reached after success and failure alike; w ends with this function, so the pointer must not
  // keep its address.
  currentWriter = outer;
  return result;
}

std::u16string TextCharactersLost(TDoc& Doc, const TFragment& Range) {
  // UTF-8 holds every character but half of a surrogate pair, which a
  // damaged file can leave; UTF-16 holds that too.
  if (Doc.TextEncoding == teUtf16 || Doc.TextEncoding == teUtf16Marked) return {};
  std::u16string lost;
  for (std::int32_t p = std::max(0, Range.StartPos.Par); p <= Range.EndPos.Par && p < Doc.GetParCount(); ++p) {
    TPar* par = Doc.GetPar(p);
    const std::int32_t from = p == Range.StartPos.Par ? Range.StartPos.Offset : 0;
    const std::int32_t to = p == Range.EndPos.Par ? Range.EndPos.Offset : par->GetLength();
    const std::string_view text = par->CharText().View();
    // A surrogate can only stand behind a ctWideChar placeholder, so paragraphs without one skip
    // the building of their wide text.
    if (std::none_of(text.begin(), text.end(), [](char b) { return static_cast<std::uint8_t>(b) == ctWideChar; }))
      continue;
    const std::u16string wide = par->GetWideTextUncached();
    for (std::int32_t i = std::max(0, from); i < to && static_cast<std::size_t>(i) < wide.size(); ++i) {
      const auto at = static_cast<std::size_t>(i);
      const char16_t u = wide[at];
      const bool high = u >= 0xD800 && u < 0xDC00, low = u >= 0xDC00 && u < 0xE000;
      // A high half needs a low half right after it, and a low half a high one right before: D83D
      // DE00 is a pair, while D83D followed by "A" is lost.
      const bool paired = (high && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000) ||
                          (low && at > 0 && wide[at - 1] >= 0xD800 && wide[at - 1] < 0xDC00);
      if ((high || low) && !paired && lost.find(u) == std::u16string::npos) lost += u;
    }
  }
  return lost;
}
