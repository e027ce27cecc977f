// The RTF writer's output primitives and the words of character and
// paragraph formatting, always written as the difference from what a reader
// of the output already has.
#include <array>
#include <charconv>
#include <cstring>

#include "core/containers/List.h"
#include "core/text/Units.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "files/rtf/RtfWords.h"
#include "files/rtf/RtfWriterState.h"
#include "platform/nls/CodePages.h"

namespace {

// Lengths of the words of the shared table, measured once.
const std::array<std::uint8_t, RtfControlWordCount>& wordLengths() {
  // Built on the first call and reused afterwards. Lengths are kept in one byte, so a word in the
  // table must stay below 256 characters.
  static const std::array<std::uint8_t, RtfControlWordCount> lengths = [] {
    std::array<std::uint8_t, RtfControlWordCount> l{};
    for (std::int32_t i = 0; i < RtfControlWordCount; ++i) l[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::strlen(RtfControlWords[i]));
    return l;
  }();
  return lengths;
}

constexpr char hexDigits[] = "0123456789abcdef";

// A field holding FormatUnset says nothing about the format, so the code below skips it and leaves
// the reader's setting alone.
bool hasValue(std::int32_t V) { return V != FormatUnset; }

// The kinds are sparse numbers. One without its own case gets rw_ulthldash, so the caller has a
// valid word index for whatever value comes in.
std::int32_t underlineWord(std::int32_t Kind) {
  switch (Kind) {
    case 0: return rw_ulnone;
    case 1: return rw_ul;
    case 2: return rw_ulw;
    case 3: return rw_uldb;
    case 4: return rw_uld;
    case 6: return rw_ulth;
    case 7: return rw_uldash;
    case 9: return rw_uldashd;
    case 10: return rw_uldashdd;
    case 11: return rw_ulwave;
    case 20: return rw_ulthd;
    case 23: return rw_ulthdash;
    case 25: return rw_ulthdashd;
    case 26: return rw_ulthdashdd;
    case 27: return rw_ulhwave;
    case 39: return rw_ulldash;
    case 43: return rw_ululdbwave;
    default: return rw_ulthldash;
  }
}

}  // namespace

TRtfWriter::TRtfWriter(TSaveContext& Context)
    : Ctx(Context), Doc(*Context.Doc), Range(Context.Options.Range), CurChar(DefaultCharFormat),
      CurPar(DefaultParFormat) {
  out.reserve(flushSize + 4096);
  // The number stored is the position in Ctx.Colours, so the colour table in the output must
  // follow that same order. If a colour occurs twice, emplace keeps the first position.
  for (std::size_t i = 0; i < Ctx.Colours.size(); ++i)
    colorIndexes.emplace(Ctx.Colours[i], static_cast<std::int32_t>(i));
  // Numbers start at 1, which leaves 0 free to mean "no list" in ListNumber. A list whose id is 0
  // is left out but still uses up its number: with such a list at index 1, the one at index 2 is
  // still number 3.
  for (std::int32_t i = 0; i < Ctx.UsedLists.Count; ++i) {
    const std::int32_t id = Doc.Refs.IdOf(Ctx.UsedLists.Get<TAutoList>(i));
    if (id) listNumbers.emplace(id, i + 1);
  }
}

void TRtfWriter::Flush() {
  if (out.empty()) return;
  WriteBytes(Ctx, out.data(), static_cast<std::int32_t>(out.size()));
  out.clear();
}

// A brace ends the control word before it, so no separating space is owed any more. The same holds
// for the closing brace.
void TRtfWriter::OpenGroup() {
  PutChar('{');
  SpacePending = false;
}

void TRtfWriter::CloseGroup() {
  PutChar('}');
  SpacePending = false;
}

// The \* mark lets a reader that does not know Word skip the whole group. The caller ends the
// group with CloseGroup.
void TRtfWriter::OpenStarGroup(std::int32_t Word) {
  Put("{\\*", 3);
  putWord(Word);
}

// Word is an unchecked index into RtfControlWords. The space that may have to end the word is not
// written here but noted in SpacePending, so it is spent only when plain text follows; a backslash
// or brace ends the word by itself.
void TRtfWriter::putWord(std::int32_t Word) {
  PutChar('\\');
  Put(RtfControlWords[Word], wordLengths()[static_cast<std::size_t>(Word)]);
  SpacePending = true;
}

// The longest value, -2147483648, takes 11 characters, so the buffer always suffices and the
// result needs no error check. SpacePending is left as it was.
void TRtfWriter::putNumber(std::int32_t Value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  Put(buf, static_cast<std::size_t>(r.ptr - buf));
}

void TRtfWriter::WriteControlWord(std::int32_t Word) { putWord(Word); }

// The number follows the word directly and the space stays pending. Without it, \fs24 followed by
// the text "5" would be read as \fs245.
void TRtfWriter::WriteControlWordParam(std::int32_t Word, std::int32_t Value) {
  putWord(Word);
  putNumber(Value);
}

// Switching on is the bare word and switching off adds a zero: \b for 1, \b0 for 0. Any other
// non-zero value also counts as on.
void TRtfWriter::WriteToggleWord(std::int32_t Word, std::int32_t Value) {
  putWord(Word);
  if (Value == 0) PutChar('0');
}

// Text goes out without escaping, so it must already be valid RTF. It is treated as ending in a
// control word, hence the pending space.
void TRtfWriter::WriteLiteralWord(std::string_view Text) {
  Put(Text);
  SpacePending = true;
}

// Splits the bytes by RtfCharClass: class 1 is copied in runs, class 2 gets a backslash, class 3
// is copied or hex-escaped in runs, and the rest go one by one. The pending space is needed before
// literal runs, not before escapes, since their backslash already ends the preceding word.
void TRtfWriter::writeText8(const std::uint8_t* p, std::int32_t n) {
  while (n > 0) {
    const std::uint8_t cls = RtfCharClass[*p];
    if (cls == 1) {
      const std::int32_t run = PlainRunLength(p, n);
      if (SpacePending) PutChar(' ');
      Put(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run));
      SpacePending = false;
      p += run;
      n -= run;
    } else if (cls == 2) {
      const char esc[2] = {'\\', static_cast<char>(*p)};
      Put(esc, 2);
      SpacePending = false;
      ++p;
      --n;
    } else if (cls == 3) {
      const std::int32_t run = HighRunLength(p, n);
      if (RawText) {
        if (SpacePending) PutChar(' ');
        Put(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run));
      } else {
        // An escape takes four characters per byte, so the buffer holds 64 bytes' worth. A run of
        // 150 bytes goes out as 64, 64 and 22.
        char buf[4 * 64];
        for (std::int32_t done = 0; done < run;) {
          const std::int32_t k = std::min<std::int32_t>(64, run - done);
          BytesToHexEscapes(p + done, buf, k);
          Put(buf, static_cast<std::size_t>(4 * k));
          done += k;
        }
      }
      SpacePending = false;
      p += run;
      n -= run;
    } else {
      if (RawText) {
        PutChar(static_cast<char>(*p));
      } else {
        // High half first, always two digits: a byte 0x0b arriving here becomes \'0b.
        const char esc[4] = {'\\', '\'', hexDigits[*p >> 4], hexDigits[*p & 15]};
        Put(esc, 4);
      }
      SpacePending = false;
      ++p;
      --n;
    }
  }
}

void TRtfWriter::WriteRtfText(std::string_view Text) {
  writeText8(reinterpret_cast<const std::uint8_t*>(Text.data()), static_cast<std::int32_t>(Text.size()));
}

void TRtfWriter::WriteRtfText(std::u16string_view Text) {
  for (char16_t ch : Text) {
    if (ch > 127) {
      Put("\\u", 2);
      putNumber(static_cast<std::int32_t>(ch));
      PutChar('?');
      SpacePending = false;
    } else if (ch == u'\t') {
      // The space here is part of the word and is swallowed by the reader, so the next text needs
      // no other separator.
      Put("\\tab ", 5);
      SpacePending = false;
    } else if (ch == u'\\' || ch == u'{' || ch == u'}') {
      const char esc[2] = {'\\', static_cast<char>(ch)};
      Put(esc, 2);
      SpacePending = false;
    } else {
      if (SpacePending) PutChar(' ');
      PutChar(static_cast<char>(ch));
      SpacePending = false;
    }
  }
}

void TRtfWriter::WriteInfoText(std::int32_t Word, std::string_view Text) {
  if (Text.empty()) return;
  OpenGroup();
  putWord(Word);
  WriteRtfText(Text);
  CloseGroup();
}

// Pure ASCII text reads the same in both forms, so it takes the plain path. Empty text writes
// nothing, not even an empty group.
void TRtfWriter::WriteInfoText(std::int32_t Word, std::u16string_view Text) {
  if (Text.empty()) return;
  bool wide = false;
  for (char16_t ch : Text) wide = wide || ch > 127;
  const std::string narrow = WideToAnsi(Text, 1252);
  if (!wide) {
    WriteInfoText(Word, std::string_view(narrow));
    return;
  }
  OpenGroup();
  putWord(rw_upr);
  WriteInfoText(Word, std::string_view(narrow));
  OpenStarGroup(rw_ud);
  OpenGroup();
  putWord(Word);
  WriteRtfText(Text);
  CloseGroup();
  CloseGroup();
  CloseGroup();
}

// Two digits per byte in blocks of 1024: 2500 bytes go out as 1024, 1024 and 452. No pending space
// is written first, so the caller must already have ended any preceding control word.
void TRtfWriter::WriteHex(const std::uint8_t* Data, std::size_t Count) {
  char buf[2 * 1024];
  for (std::size_t done = 0; done < Count;) {
    const std::size_t k = std::min<std::size_t>(1024, Count - done);
    BytesToHex(Data + done, buf, static_cast<std::int32_t>(k));
    Put(buf, 2 * k);
    done += k;
  }
  SpacePending = false;
}

// Readers ignore line ends in RTF but do take them as the end of a control word, so the pending
// space is dropped. With RawText nothing is written and a pending space stays pending.
void TRtfWriter::WriteLineBreak() {
  if (RawText) return;
  Put("\r\n", 2);
  SpacePending = false;
}

void TRtfWriter::WriteParagraphEnd() {
  if (RawText) {
    // A backslash before a carriage return means the same to a reader as \par.
    Put("\\\r", 2);
    SpacePending = false;
  } else {
    putWord(rw_par);
  }
}

// An unknown colour gives 0, the same number as the first entry of Ctx.Colours, so the caller
// cannot tell the two apart.
std::int32_t TRtfWriter::ColorIndex(std::int32_t Color) const {
  const auto it = colorIndexes.find(Color);
  return it == colorIndexes.end() ? 0 : it->second;
}

// Zero means the list has no number; WriteParFormatDiff then leaves out \ls.
std::int32_t TRtfWriter::ListNumber(std::int32_t ListId) const {
  const auto it = listNumbers.find(ListId);
  return it == listNumbers.end() ? 0 : it->second;
}

// Writes the words without comparing and without touching CurChar. The callers decide whether a
// field needs writing and keep the record of what the reader has.
void TRtfWriter::WriteCharFormatField(std::int32_t Field, std::int32_t Value) {
  switch (Field) {
    case cfFont: WriteControlWordParam(rw_f, Value); break;
    case cfSize: WriteControlWordParam(rw_fs, Value); break;
    case cfBold: WriteToggleWord(rw_b, Value); break;
    case cfItalic: WriteToggleWord(rw_i, Value); break;
    case cfStrike: WriteToggleWord(rw_strike, Value); break;
    case cfDoubleStrike: WriteControlWordParam(rw_striked, Value); break;
    case cfUnderline: WriteControlWord(underlineWord(Value)); break;
    case cfUnderlineColor: WriteControlWordParam(rw_ulc, ColorIndex(Value)); break;
    case cfCharStyle: break;
    case cfSmallCaps: WriteToggleWord(rw_scaps, Value); break;
    case cfAllCaps: WriteToggleWord(rw_caps, Value); break;
    case cfShadow: WriteToggleWord(rw_shad, Value); break;
    case cfOutline: WriteToggleWord(rw_outl, Value); break;
    case cfEmboss: WriteToggleWord(rw_embo, Value); break;
    case cfEngrave: WriteToggleWord(rw_impr, Value); break;
    case cfColor: WriteControlWordParam(rw_cf, ColorIndex(Value)); break;
    // Pattern and foreground are cleared first so that an earlier shading cannot mix with the new
    // background.
    case cfHighlight: {
      WriteControlWordParam(rw_chshdng, 0);
      WriteControlWordParam(rw_chcfpat, 0);
      // A highlight palette colour is written as a highlight (of its colour
      // index, as readers take it).
      const std::int32_t h = NearestHighlightColorIndex(Value, FormatUnset);
      // The lookup returns the nearest palette entry, so this comparison tells an exact palette
      // colour from a merely similar one. Others are written as background shading, which can hold
      // any colour in the table.
      if (HighlightPalette[h] == Value) {
        WriteControlWordParam(rw_chcbpat, 0);
        WriteControlWordParam(rw_highlight, ColorIndex(Value));
      } else {
        WriteControlWordParam(rw_chcbpat, ColorIndex(Value));
      }
      break;
    }
    case cfScript: WriteControlWord(Value == 1 ? rw_super : Value == 2 ? rw_sub : rw_nosupersub); break;
    case cfScale: WriteControlWordParam(rw_charscalex, Value); break;
    case cfSpacing:
      // \expnd counts quarter points and \expndtw twips, so 30 twips gives 6 and 30. The division
      // drops fractions (3 twips gives 0), and the second word carries the exact value.
      WriteControlWordParam(rw_expnd, 4 * Value / 20);
      WriteControlWordParam(rw_expndtw, Value);
      break;
    case cfRaise:
      if (Value < 0) WriteControlWordParam(rw_dn, -2 * Value);
      else WriteControlWordParam(rw_up, 2 * Value);
      break;
    case cfKerning: WriteControlWordParam(rw_kerning, Value); break;
    case cfLanguage: WriteControlWordParam(rw_lang, Value); break;
    default: break;
  }
}

// CurChar is updated along with each word written, so it keeps matching what the reader has.
// Fields below FirstField are neither written nor recorded, and unset ones keep their earlier
// value.
void TRtfWriter::WriteCharFormatChanges(const TCharFormat& Format, int FirstField) {
  for (int f = FirstField; f < CharFormatFieldCount; ++f) {
    const std::int32_t v = Format.Field(f);
    if (v == CurChar.Field(f) || !hasValue(v)) continue;
    WriteCharFormatField(f, v);
    CurChar.Field(f) = v;
  }
}

// Returns whether anything was written. It does not update CurPar; that is left to the caller.
bool TRtfWriter::WriteParFormat(const TParFormat& New, const TParFormat& Old) {
  if (ParFormatsEqual(New, Old)) return false;
  int fromOld = 0, fromDefault = 0;
  for (int f = 0; f < ParFormatFieldCount; ++f) {
    if (New.Field(f) != Old.Field(f)) ++fromOld;
    if (New.Field(f) != DefaultParFormat.Field(f)) ++fromDefault;
  }
  auto switchedOff = [&](int f) { return New.Field(f) == 0 && Old.Field(f) != 0; };
  // These changes force a reset. For instance, the difference writer has no word for leaving a
  // list or a table, and it can add tab stops but not remove those the reader already holds.
  const bool needsPard = (New.List == 0 && Old.List != 0) || switchedOff(pfKeepWithNext) ||
                         switchedOff(pfKeepTogether) || switchedOff(pfPageBreakBefore) ||
                         switchedOff(pfContextualSpacing) || switchedOff(pfInTable) ||
                         (New.OutlineLevel == 9 && Old.OutlineLevel != 9) ||
                         (Old.TabTable != -1 && New.TabTable != Old.TabTable);
  // Otherwise the shorter way wins, counted in fields: with 5 changes from Old but 2 from the
  // default, \pard is used. A tie goes to the plain difference.
  if (fromDefault >= fromOld && !needsPard) {
    WriteParFormatDiff(New, Old);
  } else {
    // After \pard the reader is back at the defaults, so the comparison must be against them and
    // no longer against Old.
    WriteControlWord(rw_pard);
    WriteParFormatDiff(New, DefaultParFormat);
  }
  return true;
}

void TRtfWriter::WriteParFormatDiff(const TParFormat& New, const TParFormat& Old, bool SkipStyleIndex) {
  auto differs = [&](int f) { return hasValue(New.Field(f)) && New.Field(f) != Old.Field(f); };
  if (differs(pfFirstIndent)) WriteControlWordParam(rw_fi, New.FirstIndent);
  if (differs(pfLeftIndent)) WriteControlWordParam(rw_li, New.LeftIndent);
  // \slmult tells how to read \sl, so a change in either writes both.
  if (differs(pfLineSpacing) || differs(pfLineMultiple)) {
    if (hasValue(New.LineSpacing)) WriteControlWordParam(rw_sl, New.LineSpacing);
    if (hasValue(New.LineMultiple)) WriteControlWordParam(rw_slmult, New.LineMultiple);
  }
  if (differs(pfRightIndent)) WriteControlWordParam(rw_ri, New.RightIndent);
  if (differs(pfAlignment)) {
    static constexpr std::int32_t words[4] = {rw_ql, rw_qc, rw_qr, rw_qj};
    const std::int32_t a = New.Alignment;
    // An alignment outside 0 to 3 is written as left.
    WriteControlWord(words[a >= 0 && a < 4 ? a : 0]);
  }
  if (differs(pfKeepWithNext)) WriteControlWord(New.KeepWithNext ? rw_keepn : rw_keepnoff);
  if (differs(pfKeepTogether)) WriteControlWord(New.KeepTogether ? rw_keep : rw_keepoff);
  if (differs(pfPageBreakBefore)) WriteControlWord(New.PageBreakBefore ? rw_pagebb : rw_pagebboff);
  if (differs(pfWidowControl)) {
    if (InStyleSheet) {
      WriteControlWord(New.WidowControl ? rw_widctlpar : rw_nowidctlpar);
    } else {
      WriteControlWord(rw_nowidctlpar);
      if (New.WidowControl) WriteControlWord(rw_widctlpar);
    }
  }
  // The word has the opposite sense to the field: NoHyphenation 1 gives \hyphpar0.
  if (differs(pfNoHyphenation)) WriteToggleWord(rw_hyphpar, New.NoHyphenation ? 0 : 1);
  auto spaceWords = [&](int f, std::int32_t word, std::int32_t autoWord) {
    if (!differs(f)) return;
    // -20 stands for automatic spacing. 280 twips is written along with it for readers that do not
    // know the auto word. Going from -20 to 120 gives \sb120\sbauto0; without the zero, the
    // automatic spacing would stay in force.
    if (New.Field(f) == -20) {
      WriteControlWordParam(word, 280);
      WriteControlWordParam(autoWord, 1);
    } else {
      WriteControlWordParam(word, New.Field(f));
      if (Old.Field(f) == -20) WriteControlWordParam(autoWord, 0);
    }
  };
  spaceWords(pfSpaceBefore, rw_sb, rw_sbauto);
  spaceWords(pfSpaceAfter, rw_sa, rw_saauto);
  if (differs(pfContextualSpacing)) WriteToggleWord(rw_contextualspace, New.ContextualSpacing);
  if (differs(pfStyleIndex) && !SkipStyleIndex) WriteControlWordParam(rw_s, New.StyleIndex);
  if (differs(pfOutlineLevel)) {
    // A heading style already implies its level, so the word is written only when the paragraph's
    // style is missing or is not a heading.
    const TStyle* style = hasValue(New.StyleIndex) && Doc.Styles ? Doc.Styles->GetStyle(New.StyleIndex) : nullptr;
    if (!style || !style->IsHeading()) WriteControlWordParam(rw_outlinelevel, New.OutlineLevel);
  }
  if (differs(pfTabTable)) {
    const TTabTable* tabs = New.TabTable != -1 ? GetTabManager()->GetTable(New.TabTable) : nullptr;
    for (std::int32_t i = 0; tabs && i < tabs->Count(); ++i) {
      std::int32_t pos = 0, align = 0, leader = 0;
      UnpackTabStop(tabs->GetStop(i), pos, align, leader);
      // Kind and leader words apply to the next stop, so they must precede its position. A bar tab
      // has its own position word, \tb, in place of \tx.
      if (InListTable) WriteControlWord(rw_jclisttab);
      if (align == taCenter) WriteControlWord(rw_tqc);
      else if (align == taRight) WriteControlWord(rw_tqr);
      else if (align == taDecimal) WriteControlWord(rw_tqdec);
      else if (align == 6) WriteControlWord(rw_jclisttab);
      if (leader == 1) WriteControlWord(rw_tldot);
      else if (leader == 2) WriteControlWord(rw_tlhyph);
      else if (leader == 3) WriteControlWord(rw_tlul);
      WriteControlWordParam(align == taBar ? rw_tb : rw_tx, pos);
    }
  }
  if (differs(pfList) && New.List != 0) {
    const std::int32_t number = ListNumber(New.List);
    if (number) WriteControlWordParam(rw_ls, number);
  }
  if (differs(pfListLevel)) WriteControlWordParam(rw_ilvl, New.ListLevel);
  // Membership is written only while tables themselves are being written; otherwise the paragraph
  // goes out as ordinary text.
  if (differs(pfInTable) && New.InTable && WriteTables) WriteControlWord(rw_intbl);
}

// Records what the reader has at this point, for a later ReapplyWriterFormats. The two stacks are
// pushed and popped together, so testing one for emptiness there covers both.
void TRtfWriter::SaveWriterFormats() {
  SavedChars.push_back(CurChar);
  SavedPars.push_back(CurPar);
}

// For use where the reader has fallen back to the saved formats, as it does when a group closes.
// Writes the differences that lead from there to CurChar and CurPar, which already hold the wanted
// state and stay unchanged. With nothing saved it does nothing.
void TRtfWriter::ReapplyWriterFormats() {
  if (SavedChars.empty()) return;
  const TCharFormat saved = SavedChars.back();
  const TParFormat savedPar = SavedPars.back();
  SavedChars.pop_back();
  SavedPars.pop_back();
  for (int f = CharFormatFieldCount - 1; f >= 0; --f)
    if (saved.Field(f) != CurChar.Field(f) && hasValue(CurChar.Field(f))) WriteCharFormatField(f, CurChar.Field(f));
  WriteParFormat(CurPar, savedPar);
}
