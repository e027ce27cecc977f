// The RTF reader's tokenizer and group parser: input and refills, groups and
// their saved state, text and special characters, Unicode characters, paragraph
// ends and the hand-over of destination groups to their readers.
#include "files/rtf/RtfReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/LoadDriver.h"
#include "files/rtf/RtfReaderState.h"
#include "platform/nls/CodePages.h"

namespace {


// The special character of a text byte, 0 for an ordinary byte.
inline std::uint8_t specialOfByte(std::uint8_t b) {
  switch (b) {
    case 9: return scTab;
    case 150: return scEnDash;
    case 151: return scEmDash;
    case 160: return scNonBreakingSpace;
    default: return 0;
  }
}
constexpr bool isTextByte(std::uint8_t b) { return b >= 32 && b != 150 && b != 151 && b != 160; }

// Bytes of ordinary text runs: all but 0-31, the backslash, both braces, 150, 151 and 160.
struct TPlainBytes {
  bool plain[256];
  constexpr TPlainBytes() : plain() {
    for (int b = 0; b < 256; ++b) plain[b] = isTextByte(static_cast<std::uint8_t>(b)) && b != '\\' && b != '{' && b != '}';
  }
};
constexpr TPlainBytes plainBytes;

// The length of the run of ordinary bytes at Data (at most Count).
inline std::int32_t plainRun(const std::uint8_t* Data, std::int32_t Count) {
  std::int32_t n = 0;
  while (n < Count && plainBytes.plain[Data[n]]) ++n;
  return n;
}

// The most bytes of hex escapes decoded in one step.
constexpr std::int32_t hexStep = 4096;
// Picture and object data beyond this is refused.
constexpr std::size_t maxBinaryData = 1u << 30;

// A finished paragraph's buffer takes a block of its exact size; its large
// block is kept as the spare for the next paragraph.
void settleBuffer(TMemory& m, TMemory& spare) {
  if (m.Capacity - m.Size < 64) return;
  std::uint8_t* exact = nullptr;
  if (m.Size > 0) {
    exact = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(m.Size)));
    if (!exact) return;
    std::memcpy(exact, m.Data, static_cast<std::size_t>(m.Size));
  }
  if (!spare.Data || spare.Capacity < m.Capacity) {
    std::free(spare.Data);
    spare.Data = m.Data;
    spare.Capacity = m.Capacity;
  } else {
    std::free(m.Data);
  }
  spare.Size = 0;
  m.Data = exact;
  m.Capacity = m.Size;
}

// An empty buffer of a new paragraph takes the spare block.
void lendBuffer(TMemory& m, TMemory& spare) {
  if (m.Size != 0 || !spare.Data || m.Capacity >= spare.Capacity) return;
  std::free(m.Data);
  m.Data = spare.Data;
  m.Capacity = spare.Capacity;
  spare.Data = nullptr;
  spare.Capacity = 0;
}

}  // namespace

// ---- the level record of list readers ------------------------------------------------------

void TRtfLevel::ApplyTo(TListLevel& Level) const {
  if (StartAt != FormatUnset) Level.StartAt = StartAt;
  if (NumberStyle != FormatUnset) Level.NumberStyle = NumberStyle;
  if (Alignment != FormatUnset) Level.LabelAlignment = Alignment;
  if (Follow != FormatUnset) Level.Follow = static_cast<std::uint8_t>(Follow);
  if (NoRestart != FormatUnset) Level.NoRestart = static_cast<std::uint8_t>(NoRestart != 0);
  if (Legal != FormatUnset) Level.Legal = static_cast<std::uint8_t>(Legal != 0);
  if (HasText && !Text.empty()) Level.LevelText = Text;
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (CharFormat.Field(f) != FormatUnset) Level.LabelCharFormat.Field(f) = CharFormat.Field(f);
  for (int f = 0; f < ParFormatFieldCount; ++f)
    if (ParFormat.Field(f) != FormatUnset) Level.LevelParFormat.Field(f) = ParFormat.Field(f);
  if (PictureBullet) Level.PictureBullet = PictureBullet;
  if (PendingPicture != FormatUnset) {
    Level.PendingPicture = 1;
    Level.PendingPictureNumber = PendingPicture;
  }
}

// ---- construction ------------------------------------------------------------------------

TRtfReader::TRtfReader(TLoadContext& Context) : c(Context), doc(*Context.Doc) {}

TRtfReader::~TRtfReader() {
  for (TAutoList* list : ListTable) delete list;
  if (Row && !(doc.TableRows->Count > 0 && doc.TableRows->LastItem() == Row)) delete Row;
  if (c.CurrentPar == Scratch) c.CurrentPar = doc.GetPar(doc.Pars->Count - 1);
  if (Scratch) ReleasePar(Scratch);
}

void TRtfReader::Run() {
  // 1. An encrypted document's RTF follows its 42-byte header.
  if (c.Options && c.Options->Format == dfEncrypted && c.Pos < 42) c.Pos = std::min(42, c.Limit);
  // 2. Lists of the file's list table are numbered from 1.
  ListTable.push_back(new TAutoList());
  // 3.
  CharFmt = DefaultCharFormat;
  Stack.reserve(64);
  Stack.push_back({CharFmt, DefaultParFormat, 1, false});
  NewTableRow();
  ResetImportedCellFormat(Cell);
  Cell[tcCount] = 1;
  TDocFontInfo initial;
  initial.RtfNumber = 2147483647;
  initial.Font = DefaultCharFormat.Font;
  initial.Name = "Times New Roman";
  initial.Charset = TFontManager::DefaultCharset();
  Fonts.push_back(initial);
  DefaultFont = initial.Font;
  Colors.clear();
  // Bookmarks the document has already.
  for (std::int32_t i = 0; i < doc.BookmarkNames.Count; ++i) Bookmarks.insert(Utf8ToWide(doc.BookmarkNames.Ref(i)));
  if (doc.Sections->Count > 0) doc.Sections->Get<TSection>(0)->NoEndnotesHere = 1;
  // 4.
  ParseRtfGroup(false);
  // Tab stops of a last paragraph that no paragraph end closed.
  FlushPendingTabs(CurrentParFormat());
  settleBuffer(c.CurrentPar->Content, SpareContent);
  settleBuffer(c.CurrentPar->CharText, SpareText);
  CloseOpenFields(c);
}

namespace {

// The paragraphs of notes, headers and footers read so far: a failed read
// never hands them to the document.
void releaseStories(TLoadContext& Context) {
  for (TList& story : Context.StoryLists) {
    for (std::int32_t i = 0; i < story.Count; ++i) ReleasePar(story.Get<TPar>(i));
    story.Count = 0;
  }
}

}  // namespace

bool ReadRtf(TLoadContext& Context) {
  try {
    TRtfReader reader(Context);
    reader.Run();
    return true;
  } catch (const ELoadAborted&) {
    releaseStories(Context);
    throw;
  } catch (const EAbort&) {
    releaseStories(Context);
    throw;
  } catch (const std::exception&) {
    releaseStories(Context);
    if (!Context.Options || !Context.Options->FromMemory)
      ShowMessageBox(FormatMessage("Error opening document \"%s\".", Context.Options ? Context.Options->FileName : ""),
                     mkError, mbOKOnly);
    return false;
  }
}

// ---- input ---------------------------------------------------------------------------------

void TRtfReader::RefillBuffer() {
  if (!FillReadBuffer(c)) throw ELoadAborted{};
}

std::int32_t TRtfReader::ScanWord(std::int32_t K, TRtfWordToken& Token) {
  ScanControlWord(Here() + K, InputEnd(), Token);
  return LookupRtfControlWord(Token);
}

void TRtfReader::SkipBytes(std::int64_t N) {
  while (N > 0) {
    Refill();
    const std::int64_t step = std::min<std::int64_t>(N, c.Limit - c.Pos);
    if (step <= 0) return;
    c.Pos += static_cast<std::int32_t>(step);
    N -= step;
  }
}

bool TRtfReader::SkipBinary(const TRtfWordToken& Token) {
  if (Token.WordLen != 3) return false;
  const char* w = Token.Text;
  if ((w[0] | 0x20) != 'b' || (w[1] | 0x20) != 'i' || (w[2] | 0x20) != 'n') return false;
  // Binary data: exactly N bytes after the word, whatever they hold.
  const std::int32_t n = ControlWordParam(Token);
  if (n > 0) SkipBytes(n);
  return true;
}

TPar* TRtfReader::CurrentPar() const { return c.CurrentPar; }
TParFormat& TRtfReader::CurrentParFormat() const { return c.CurrentPar->ParFormat; }

// ---- groups --------------------------------------------------------------------------------

void TRtfReader::ParseRtfGroup(bool SaveState) {
  TRtfDepth depth(*this);
  Refill();
  if (At() == '{') {
    if (!depth.Ok()) {
      SkipGroupAt();
      return;
    }
    if (At(1) == '\\' && isLetter(At(2))) {
      TRtfWordToken token;
      const std::int32_t id = ScanWord(2, token);
      if (id >= 0 && IsRtfDestinationWord(id)) {
        c.Pos += 2 + token.End;
        DispatchRtfDestination(id, token);
        return;
      }
      if (SaveState) SaveRtfState();
      c.Pos += 2 + token.End;
      if (id >= 0)
        ApplyWord(token, id);
      else
        SkipBinary(token);
      ParseGroupContents(SaveState);
      return;
    }
    if (IsStarGroup(Here(), InputEnd())) {
      ParseStarGroup();
      return;
    }
    ++c.Pos;
    if (SaveState) SaveRtfState();
    ParseGroupContents(SaveState);
    return;
  }
  // The top level of input that does not start with a brace.
  ParseGroupContents(false);
}

void TRtfReader::ParseGroupContents(bool Saved) {
  for (;;) {
    Refill();
    if (AtEnd()) break;
    const std::uint8_t b = At();
    if (b == '}') {
      ++c.Pos;
      break;
    }
    if (b == '{') {
      if (IsStarGroup(Here(), InputEnd()))
        ParseStarGroup();
      else
        ParseRtfGroup(true);
      continue;
    }
    if (b == '\\') {
      const std::uint8_t next = At(1);
      if (isLetter(next)) {
        TRtfWordToken token;
        const std::int32_t id = ScanWord(1, token);
        c.Pos += 1 + token.End;
        if (id >= 0)
          ApplyWord(token, id);
        else
          SkipBinary(token);
        continue;
      }
      if (next == '\n' || next == '\r') {
        c.Pos += 2;
        ParagraphEnd(rw_par);
        continue;
      }
      if (next == '\'') {
        // A run of hex escapes (each with two hex digits).
        std::int32_t n = 0;
        const std::int32_t avail = std::min(c.Limit - c.Pos, hexStep);
        while (n + 4 <= avail && At(n) == '\\' && At(n + 1) == '\'' && isHexDigit(At(n + 2)) &&
               isHexDigit(At(n + 3)))
          n += 4;
        if (n == 0) {
          c.Pos += 2;  // a broken escape: the backslash and the quote are dropped
          continue;
        }
        Decoded.resize(static_cast<std::size_t>(n / 4));
        const std::int32_t left = DecodeHexEscapes(Here(), n, Decoded.data());
        const std::int32_t used = n - left;
        c.Pos += used;
        if (!(Flags & rfSkipText)) AppendText(Decoded.data(), used / 4);
        continue;
      }
      if (next == '-' || next == '_' || next == '~') {
        c.Pos += 2;
        if (!(Flags & rfSkipText))
          AppendSpecialChar(next == '-' ? scOptionalHyphen : next == '_' ? scNonBreakingHyphen : scNonBreakingSpace);
        continue;
      }
      if (next == '\\' || next == '{' || next == '}') {
        c.Pos += 2;
        if (!(Flags & rfSkipText)) AppendText(&next, 1);
        continue;
      }
      c.Pos += c.Limit - c.Pos >= 2 ? 2 : 1;
      continue;
    }
    if (const std::uint8_t s = specialOfByte(b)) {
      // In a double-byte code page 150, 151 and 160 are lead bytes.
      if (!(Flags & rfSkipText)) {
        if (b != 9 && !(Flags & rfMac) && IsDoubleByte(CurrentCodePage()))
          AppendDoubleByteText(&b, 1);
        else
          AppendSpecialChar(s);
      }
      ++c.Pos;
      continue;
    }
    if (b < 32) {
      ++c.Pos;
      continue;
    }
    const std::int32_t n = std::max<std::int32_t>(1, plainRun(c.Buffer + c.Pos, c.Limit - c.Pos));
    if (!(Flags & rfSkipText)) AppendPlainRun(c.Buffer + c.Pos, n);
    c.Pos += n;
  }
  if (Saved) RestoreRtfState();
  UpdateReaderProgress(c);
}

void TRtfReader::ParseNestedGroupAt() {
  if (IsStarGroup(Here(), InputEnd())) {
    ParseStarGroup();
    return;
  }
  if (At(1) == '\\' && isLetter(At(2))) {
    TRtfWordToken token;
    const std::int32_t id = ScanWord(2, token);
    if (id >= 0 && IsRtfDestinationWord(id)) {
      c.Pos += 2 + token.End;
      DispatchRtfDestination(id, token);
      return;
    }
  }
  SkipGroupAt();
}

void TRtfReader::ParseStarGroup() {
  c.Pos += 3;
  for (;;) {
    Refill();
    const std::uint8_t b = At();
    if (AtEnd() || (b != ' ' && b != '\r' && b != '\n')) break;
    ++c.Pos;
  }
  if (At() == '\\' && isLetter(At(1))) {
    TRtfWordToken token;
    const std::int32_t id = ScanWord(1, token);
    c.Pos += 1 + token.End;
    DispatchRtfDestination(id >= 0 && IsRtfDestinationWord(id) ? id : -1, token);
    return;
  }
  SkipRtfGroup();
}

void TRtfReader::SkipGroupAt() {
  ++c.Pos;
  SkipRtfGroup();
}

void TRtfReader::SkipRtfGroup() {
  std::int64_t nesting = 1;
  for (;;) {
    Refill();
    if (AtEnd()) return;
    const std::uint8_t* p = c.Buffer + c.Pos;
    const std::uint8_t* e = c.Buffer + c.Limit;
    bool binary = false;
    while (p < e && (c.AllRead || e - p >= ReadAheadMin)) {
      const std::uint8_t b = *p;
      if (b == '\\') {
        if (e - p >= 4 && (p[1] | 0x20) == 'b' && (p[2] | 0x20) == 'i' && (p[3] | 0x20) == 'n' &&
            (e - p == 4 || !isLetter(p[4]))) {
          binary = true;
          break;
        }
        p += e - p >= 2 ? 2 : 1;
        continue;
      }
      if (b == '{') {
        ++nesting;
      } else if (b == '}' && --nesting == 0) {
        c.Pos = static_cast<std::int32_t>(p + 1 - c.Buffer);
        return;
      }
      ++p;
    }
    c.Pos = static_cast<std::int32_t>(p - c.Buffer);
    if (binary) {
      TRtfWordToken token;
      ScanWord(1, token);
      c.Pos += 1 + token.End;
      SkipBinary(token);
    }
  }
}

void TRtfReader::DispatchRtfDestination(std::int32_t WordId, const TRtfWordToken& Token) {
  (void)Token;
  TRtfDepth depth(*this);
  if (!depth.Ok()) {
    SkipRtfGroup();
    return;
  }
  switch (WordId) {
    // The shared tables.
    case rw_fonttbl: ReadFontTable(); return;
    case rw_colortbl: ReadColorTable(); return;
    case rw_stylesheet: ReadStyleSheet(); return;
    case rw_listtable: ReadListTable(); return;
    case rw_list: ReadList(); return;
    case rw_listlevel: ReadListLevel(); return;
    case rw_leveltext:
      if (LevelTarget) {
        ReadLevelText(*LevelTarget);
        return;
      }
      break;
    case rw_listpicture: ReadListPicture(); return;
    case rw_listoverride: ReadListOverride(); return;
    case rw_lfolevel: ReadOverrideLevel(); return;
    case rw_pn: ReadParagraphNumbering(); return;
    case rw_pntxta: ReadNumberingText(true); return;
    case rw_pntxtb: ReadNumberingText(false); return;
    // Content.
    case rw_field: ReadField(); return;
    case rw_fldinst: ReadFieldInstruction(); return;
    case rw_bkmkstart: ReadBookmarkStart(); return;
    case rw_bkmkend: ReadBookmarkEnd(); return;
    case rw_xe: ReadIndexEntry(); return;
    case rw_footnote: ReadNote(); return;
    case rw_headerl: ReadHeaderFooter(hfEvenHeader); return;
    case rw_header:
    case rw_headerr: ReadHeaderFooter(hfOddHeader); return;
    case rw_footerl: ReadHeaderFooter(hfEvenFooter); return;
    case rw_footer:
    case rw_footerr: ReadHeaderFooter(hfOddFooter); return;
    case rw_headerf: ReadHeaderFooter(hfFirstHeader); return;
    case rw_footerf: ReadHeaderFooter(hfFirstFooter); return;
    case rw_ftnsep: ReadNoteSeparator(false); return;
    case rw_aftnsep: ReadNoteSeparator(true); return;
    case rw_pict: ReadPicture(); return;
    case rw_picprop: ReadPictureProperties(); return;
    case rw_jpegdata: ReadJpegData(); return;
    case rw_object: ReadObject(); return;
    case rw_objclass: ReadObjectText(false); return;
    case rw_objname: ReadObjectText(true); return;
    case rw_objdata: ReadObjectData(); return;
    case rw_result: ReadObjectResult(); return;
    case rw_shpinst: ReadShapeText(); return;
    case rw_upr: ReadUnicodePair(); return;
    case rw_ud: ReadUnicodeDestination(); return;
    case rw_title:
    case rw_subject:
    case rw_author:
    case rw_operator:
    case rw_keywords:
    case rw_doccomm: ReadInfoText(WordId); return;
    case rw_creatim:
    case rw_revtim:
    case rw_printim: ReadInfoDate(WordId); return;
    case rw_autosavedorigname: ReadOriginalName(); return;
    case rw_autosavedorigfmt: ReadOriginalFormat(); return;
    // Groups read in place.
    case rw_fldrslt:
      SaveRtfState();
      ParseGroupContents(true);
      return;
    case rw_info:
    case rw_listoverridetable:
    case rw_shppict: ParseGroupContents(false); return;
    default: break;
  }
  SkipRtfGroup();
}

// ---- group text ------------------------------------------------------------------------------

void TRtfReader::ReadRtfGroupText(std::string* Text, std::u16string* Wide, char StopChar) {
  auto addBytes = [&](const std::uint8_t* b, std::int32_t n) {
    if (n <= 0) return;
    const std::string_view s(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
    if (Wide) *Wide += AnsiToWide(s, CurrentCodePage());
    if (Text) Text->append(s);
  };
  auto addChar = [&](char16_t ch, std::uint8_t byte) {
    if (Wide) *Wide += ch;
    if (Text) *Text += static_cast<char>(byte);
  };
  for (;;) {
    Refill();
    if (AtEnd()) return;
    const std::uint8_t b = At();
    if (b == '}') return;
    if (b < 32) {
      ++c.Pos;
      continue;
    }
    if (b == '{') {
      if (IsStarGroup(Here(), InputEnd())) {
        SkipGroupAt();
        continue;
      }
      if ((Flags & rfInstruction) && At(1) == '\\' && isLetter(At(2))) {
        TRtfWordToken token;
        const std::int32_t id = ScanWord(2, token);
        if (id == rw_field) {
          c.Pos += 2 + token.End;
          TRtfDepth depth(*this);
          if (depth.Ok())
            ReadField();
          else
            SkipRtfGroup();
          continue;
        }
        if (id >= 0 && IsRtfDestinationWord(id)) {
          SkipGroupAt();
          continue;
        }
      }
      TRtfDepth depth(*this);
      if (!depth.Ok()) {
        SkipGroupAt();
        continue;
      }
      ++c.Pos;
      SaveRtfState();
      ReadRtfGroupText(Text, Wide, 0);
      if (At() == '}') ++c.Pos;
      RestoreRtfState();
      continue;
    }
    if (b == '\\') {
      const std::uint8_t next = At(1);
      if (isLetter(next)) {
        TRtfWordToken token;
        const std::int32_t id = ScanWord(1, token);
        c.Pos += 1 + token.End;
        if (id == rw_u) {
          const auto ch = static_cast<char16_t>(static_cast<std::uint16_t>(ControlWordParam(token)));
          std::string narrow = WideToAnsi(std::u16string_view(&ch, 1), CurrentCodePage());
          addChar(ch, narrow.empty() ? '?' : static_cast<std::uint8_t>(narrow[0]));
          // The fallback that follows.
          for (std::int32_t k = 0; k < Uc;) {
            Refill();
            const std::uint8_t f = At();
            if (AtEnd() || f == '}' || f == '{') break;
            if (f == '\\') {
              if (isLetter(At(1))) break;
              c.Pos += At(1) == '\'' ? std::min(4, c.Limit - c.Pos) : std::min(2, c.Limit - c.Pos);
              ++k;
              continue;
            }
            ++c.Pos;
            if (f >= 32) ++k;
          }
        } else if (id == rw_tab && (Flags & rfInstruction)) {
          addChar(u'\t', '\t');
        } else if (id >= 0) {
          HandleRtfControlWord(token, id, CharFmt, CurrentParFormat());
        } else {
          SkipBinary(token);
        }
        continue;
      }
      if (next == '\'') {
        std::int32_t n = 0;
        const std::int32_t avail = std::min(c.Limit - c.Pos, hexStep);
        while (n + 4 <= avail && At(n) == '\\' && At(n + 1) == '\'' && isHexDigit(At(n + 2)) &&
               isHexDigit(At(n + 3)))
          n += 4;
        if (n == 0) {
          c.Pos += 2;
          continue;
        }
        Decoded.resize(static_cast<std::size_t>(n / 4));
        const std::int32_t used = n - DecodeHexEscapes(Here(), n, Decoded.data());
        c.Pos += used;
        addBytes(Decoded.data(), used / 4);
        continue;
      }
      if (next == '\\' || next == '{' || next == '}') {
        addChar(next, next);
        c.Pos += 2;
        continue;
      }
      c.Pos += c.Limit - c.Pos >= 2 ? 2 : 1;
      continue;
    }
    std::int32_t n = 0;
    const std::int32_t avail = c.Limit - c.Pos;
    const std::uint8_t* p = c.Buffer + c.Pos;
    while (n < avail && p[n] >= 32 && p[n] != '\\' && p[n] != '{' && p[n] != '}') {
      ++n;
      if (StopChar && p[n - 1] == static_cast<std::uint8_t>(StopChar)) {
        addBytes(p, n);
        c.Pos += n;
        return;
      }
    }
    addBytes(p, n);
    c.Pos += n;
  }
}

// ---- state -----------------------------------------------------------------------------------

void TRtfReader::SaveRtfState() {
  FlushPendingTabs(CurrentParFormat());
  Stack.push_back({CharFmt, CurrentParFormat(), Uc, (Flags & rfSkipText) != 0});
}

void TRtfReader::RestoreRtfState() {
  if (Stack.empty()) return;
  const TRtfGroupState saved = Stack.back();
  Stack.pop_back();
  for (int f = CharFormatFieldCount - 1; f >= 0; --f) {
    if (saved.CharFormat.Field(f) == CharFmt.Field(f)) continue;
    CharFmt.Field(f) = saved.CharFormat.Field(f);
    AppendRecord(static_cast<std::uint8_t>(f), CharFmt.Field(f));
  }
  CurrentParFormat() = saved.ParFormat;
  Uc = saved.Uc;
  if (saved.Skip)
    Flags |= rfSkipText;
  else
    Flags &= static_cast<std::uint16_t>(~rfSkipText);
}

void TRtfReader::FlushPendingTabs(TParFormat& Format) {
  if (PendingTabs.Count() == 0) return;
  PendingTabs.Sort();
  Format.TabTable = GetTabManager()->FindOrAddTable(PendingTabs);
  PendingTabs.Stops.Clear();
}

// ---- storing -----------------------------------------------------------------------------------

void TRtfReader::AppendRecord(std::uint8_t Code, std::int32_t Value) {
  AppendContentRecord(c.CurrentPar->Content, Code, Value);
}

void TRtfReader::AppendSpecialChar(std::uint8_t Kind) {
  TPar* par = c.CurrentPar;
  AppendContentRecord(par->Content, ccSpecialChar, Kind);
  par->CharText.AppendByte(Kind);
}

void TRtfReader::AppendPlainRun(const std::uint8_t* Bytes, std::int32_t Count) {
  if (Flags & rfMac) {
    AppendText(Bytes, Count);
    return;
  }
  if (IsDoubleByte(CurrentCodePage())) {
    AppendDoubleByteText(Bytes, Count);
    return;
  }
  TPar* par = c.CurrentPar;
  par->Content.Append(Bytes, Count);
  par->CharText.Append(Bytes, Count);
}

bool TRtfReader::IsDoubleByte(std::uint32_t CodePage) {
  return CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950;
}

void TRtfReader::AppendWideChar(char16_t Ch) {
  TPar* par = c.CurrentPar;
  if (Ch < 0x80) {
    if (isTextByte(static_cast<std::uint8_t>(Ch))) {
      par->Content.AppendByte(static_cast<std::uint8_t>(Ch));
      par->CharText.AppendByte(static_cast<std::uint8_t>(Ch));
    } else if (Ch == 9) {
      AppendSpecialChar(scTab);
    }
    return;
  }
  AppendRecord(ccWideChar, Ch);
  par->CharText.AppendByte(ctWideChar);
}

void TRtfReader::AppendDoubleByteText(const std::uint8_t* Bytes, std::int32_t Count) {
  const std::uint32_t cp = CurrentCodePage();
  if (LeadCodePage != cp || LeadPar != c.CurrentPar) LeadByte = -1;
  for (std::int32_t i = 0; i < Count; ++i) {
    const std::uint8_t b = Bytes[i];
    if (LeadByte >= 0) {
      const char pair[2] = {static_cast<char>(LeadByte), static_cast<char>(b)};
      LeadByte = -1;
      const std::u16string w = AnsiToWide(std::string_view(pair, 2), cp);
      AppendWideChar(w.empty() ? u'?' : w[0]);
      continue;
    }
    if (b >= 0x80 && IsDBCSLeadByteEx(cp, b)) {
      LeadByte = b;
      LeadCodePage = cp;
      LeadPar = c.CurrentPar;
      continue;
    }
    if (b < 0x80) {
      AppendWideChar(b);
      continue;
    }
    const char single = static_cast<char>(b);
    const std::u16string w = AnsiToWide(std::string_view(&single, 1), cp);
    AppendWideChar(w.empty() ? u'?' : w[0]);
  }
}

void TRtfReader::AppendText(const std::uint8_t* Bytes, std::int32_t Count) {
  if (!(Flags & rfMac) && IsDoubleByte(CurrentCodePage())) {
    AppendDoubleByteText(Bytes, Count);
    return;
  }
  const std::uint8_t* src = Bytes;
  if (Flags & rfMac) {
    MacText.resize(static_cast<std::size_t>(Count));
    MacRomanToAnsi(Bytes, MacText.data(), Count);
    src = MacText.data();
  }
  TPar* par = c.CurrentPar;
  std::int32_t i = 0;
  while (i < Count) {
    if (isTextByte(src[i])) {
      std::int32_t j = i + 1;
      while (j < Count && isTextByte(src[j])) ++j;
      par->Content.Append(src + i, j - i);
      par->CharText.Append(src + i, j - i);
      i = j;
      continue;
    }
    if (const std::uint8_t s = specialOfByte(src[i])) AppendSpecialChar(s);
    ++i;
  }
}

std::uint32_t TRtfReader::CodePageOfFontNumber(std::int32_t Font) const {
  // Registered fonts never change: the last answer is kept.
  if (Font == CodePageFont) return CodePageOfLastFont;
  const TRegFont* font = GetFontManager()->GetFont(Font);
  UINT cp = 1252;
  if (font && font->Charset != SYMBOL_CHARSET) {
    cp = CharsetToCodePage(static_cast<std::uint8_t>(font->Charset));
    if (!cp) cp = 1252;
  }
  CodePageFont = Font;
  CodePageOfLastFont = cp;
  return cp;
}

std::uint32_t TRtfReader::CurrentCodePage() const { return CodePageOfFontNumber(CharFmt.Font); }

void TRtfReader::ReadUnicodeChar(std::int32_t Value) {
  const auto ch = static_cast<char16_t>(static_cast<std::uint16_t>(Value));
  // 1-2. The character's code page and its byte there. Surrogates (the two
  // halves of a pair) have none and stay 16-bit characters.
  UINT cp = NoCodePage;
  std::uint8_t byte = '?';
  if (ch < 0x80) {
    cp = 1252;
    byte = static_cast<std::uint8_t>(ch);
  } else if (ch < 0xD800 || ch > 0xDFFF) {
    cp = CodePageOfChar(ch, NoCodePage);
    if (cp != NoCodePage) {
      // A character the code page cannot hold after all (the table names
      // 1252 for a few it lacks) stays a 16-bit character.
      bool lost = false;
      const std::string s = WideToAnsi(std::u16string_view(&ch, 1), cp, &lost);
      if (s.size() == 1 && !lost)
        byte = static_cast<std::uint8_t>(s[0]);
      else
        cp = NoCodePage;
    }
  }
  // 3. The fallback.
  for (std::int32_t k = 0; k < Uc;) {
    Refill();
    if (AtEnd()) break;
    const std::uint8_t b = At();
    if (b == '}') break;
    if (b == '{') {
      SkipGroupAt();
      continue;
    }
    if (b == '\\') {
      const std::uint8_t next = At(1);
      if (isLetter(next)) {
        TRtfWordToken token;
        ScanWord(1, token);
        c.Pos += 1 + token.End;
        SkipBinary(token);
        continue;
      }
      c.Pos += std::min(next == '\'' ? 4 : 2, c.Limit - c.Pos);
      ++k;
      continue;
    }
    ++c.Pos;
    if (b >= 32) ++k;
  }
  // 4.
  if (Flags & rfSkipText) return;
  if (cp == NoCodePage) {
    const std::uint8_t kind = GetSpecialCharKind(ch);
    switch (kind) {
      case 9: case 12: case 13: case 14: case 15: case 19: case 20: case 21:
        AppendSpecialChar(kind);
        return;
      default: break;
    }
    AppendRecord(ccWideChar, ch);
    c.CurrentPar->CharText.AppendByte(ctWideChar);
    return;
  }
  auto storeByte = [&] {
    if (isTextByte(byte)) {
      c.CurrentPar->Content.AppendByte(byte);
      c.CurrentPar->CharText.AppendByte(byte);
    } else if (const std::uint8_t s = specialOfByte(byte)) {
      AppendSpecialChar(s);
    }
  };
  if (!(Flags & rfStyle) && cp != CurrentCodePage()) {
    TFontManager* fm = GetFontManager();
    const TRegFont* font = fm->GetFont(CharFmt.Font);
    if (font) {
      const std::int32_t other = fm->GetFontForCharset(font->FaceId, CodePageToCharset(cp));
      if (other >= 0 && other != CharFmt.Font) {
        const std::int32_t previous = CharFmt.Font;
        CharFmt.Font = other;
        AppendRecord(cfFont, other);
        storeByte();
        CharFmt.Font = previous;
        AppendRecord(cfFont, previous);
        return;
      }
    }
  }
  storeByte();
}

void TRtfReader::EndParagraph() {
  TPar* ending = c.CurrentPar;
  FlushPendingTabs(ending->ParFormat);
  if (ending == Scratch) {
    // Nothing of a list table reaches the text.
    Scratch->Content.SetSize(0);
    Scratch->CharText.SetSize(0);
    return;
  }
  settleBuffer(ending->Content, SpareContent);
  settleBuffer(ending->CharText, SpareText);
  TPar* par = AllocPar(&doc, &doc.Refs);
  lendBuffer(par->Content, SpareContent);
  lendBuffer(par->CharText, SpareText);
  par->ParFormat = ending->ParFormat;
  doc.Pars->Add(par);
  for (int f = CharFormatFieldCount - 1; f >= 0; --f)
    if (CharFmt.Field(f) != DefaultCharFormat.Field(f))
      AppendContentRecord(par->Content, static_cast<std::uint8_t>(f), CharFmt.Field(f));
  c.CurrentPar = par;
}

void TRtfReader::ReadHexData(std::vector<std::uint8_t>& Data) {
  int pending = -1;  // the first digit of a pair cut by a line break
  for (;;) {
    Refill();
    if (AtEnd()) return;
    const std::uint8_t b = At();
    if (isHexDigit(b)) {
      if (pending >= 0) {
        Data.push_back(static_cast<std::uint8_t>(pending << 4 | hexValue(b)));
        pending = -1;
        ++c.Pos;
        continue;
      }
      // Whole pairs of digits at once.
      std::int32_t n = 0;
      const std::int32_t avail = c.Limit - c.Pos;
      while (n < avail && isHexDigit(At(n))) ++n;
      const std::int32_t pairs = n / 2;
      if (Data.size() + static_cast<std::size_t>(pairs) > maxBinaryData)
        throw EFormatError("The RTF data holds a picture that is too large.");
      if (pairs > 0) {
        const std::size_t old = Data.size();
        Data.resize(old + static_cast<std::size_t>(pairs));
        const char* cursor = Here();
        HexToBytes(cursor, Here() + pairs * 2, Data.data() + old, pairs);
        c.Pos += pairs * 2;
      }
      if (n % 2) {
        pending = hexValue(At());
        ++c.Pos;
      }
      continue;
    }
    if (b == '}') {
      ++c.Pos;
      return;
    }
    if (b == '{') {
      SkipGroupAt();
      continue;
    }
    if (b == '\\') {
      if (isLetter(At(1))) {
        TRtfWordToken token;
        ScanWord(1, token);
        c.Pos += 1 + token.End;
        SkipBinary(token);
        continue;
      }
      c.Pos += std::min(2, c.Limit - c.Pos);
      continue;
    }
    ++c.Pos;
  }
}
