#include "files/PlainText.h"

#include <algorithm>
#include <exception>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "platform/nls/CodePages.h"

namespace {

// The special character of an input character below 256, or 0.
std::uint8_t specialOfInput(std::uint32_t c) {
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

constexpr std::uint32_t textCodePage = 1252;

struct TTextWriter {
  TSaveContext& c;
  bool unicode;
  bool toFile;
  std::string lineBreak;
  bool shortened = false;
  std::int32_t lastPar = 0;

  void put8(std::string_view s) { WriteBytes(c, s.data(), static_cast<std::int32_t>(s.size())); }
  void putUnits(std::u16string_view s) {
    for (char16_t u : s) WriteWord(c, static_cast<std::uint16_t>(u));
  }
  void putAscii(std::string_view s) {
    if (unicode)
      for (char ch : s) WriteWord(c, static_cast<std::uint8_t>(ch));
    else
      put8(s);
  }
};

thread_local TTextWriter* currentWriter = nullptr;

}  // namespace

bool ReadText(TLoadContext& c) {
  TDoc& doc = *c.Doc;
  if (doc.NoTextContent) return true;
  try {
    // 2. The starting formats.
    TMemory prefix;
    TParFormat parFormat = c.DefaultParFormat;
    if (c.Template && c.Template->Pars->Count > 0) {
      TCharFormat f{};
      c.Template->GetRawCharFormatAt(0, 0, f);
      // The template's face in the system's character set.
      if (const TRegFont* font = GetFontManager()->GetFont(f.Font)) {
        const std::int32_t same = GetFontManager()->GetFontForCharset(font->FaceId, TFontManager::DefaultCharset());
        if (same >= 0) f.Font = same;
      }
      // The template's default language, when it has one, and the document takes it.
      const std::int32_t language = c.Template->DocCharFormat.Language;
      const bool hasLanguage = language != 0 && language != FormatUnset;
      if (hasLanguage) f.Language = language;
      doc.DocCharFormat.Language = language;
      for (int i = 0; i < CharFormatFieldCount; ++i)
        if ((i != cfLanguage || hasLanguage) && f.Field(i) != DefaultCharFormat.Field(i))
          AppendContentRecord(prefix, static_cast<std::uint8_t>(i), f.Field(i));
      parFormat = c.Template->GetPar(0)->ParFormat();
    }
    // 3.
    TPar* par = c.CurrentPar;
    par->Content.Assign(prefix);
    par->CharText.SetSize(0);
    par->SetParFormat(parFormat);
    const bool wide = doc.UnicodeTextInput != 0;
    const std::int32_t step = wide ? 2 : 1;
    // A UTF-16 file is read whole: a NUL unit is dropped, not taken as its end.
    const bool stopAtNul = !(wide && !c.Options->FromMemory);
    doc.TextLineBreak.clear();
    auto unitAt = [&](std::int32_t pos) -> std::uint32_t {
      return wide ? static_cast<std::uint32_t>(c.Buffer[pos] | c.Buffer[pos + 1] << 8) : c.Buffer[pos];
    };
    auto refill = [&] {
      if (!c.AllRead && c.Limit - c.Pos < ReadAheadMin && !FillReadBuffer(c)) throw ELoadAborted{};
    };
    for (;;) {
      refill();
      if (c.Pos + step > c.Limit) break;
      const std::uint32_t u = unitAt(c.Pos);
      if (u == 13 || u == 10) {
        AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
        par->CharText.AppendByte(scParagraphMark);
        par = AllocPar(&doc, &doc.Refs);
        par->SetParFormat(parFormat);
        par->Content.Assign(prefix);
        doc.Pars->Add(par);
        c.Pos += step;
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
        if (doc.TextLineBreak.empty() && !c.Options->FromMemory) doc.TextLineBreak = brk;
        UpdateReaderProgress(c);
        continue;
      }
      if (u == 0) {
        if (stopAtNul) break;
        c.Pos += step;
        continue;
      }
      if (u < 256) {
        if (const std::uint8_t s = specialOfInput(u)) {
          AppendContentRecord(par->Content, ccSpecialChar, s);
          par->CharText.AppendByte(s);
          c.Pos += step;
          continue;
        }
        if (u < 32) {
          c.Pos += step;
          continue;
        }
      }
      if (wide) {
        AppendContentRecord(par->Content, ccWideChar, static_cast<std::int32_t>(u));
        par->CharText.AppendByte(ctWideChar);
        c.Pos += step;
        continue;
      }
      const std::int32_t n = std::max(1, CountPlainBytes(c.Buffer + c.Pos, c.Limit - c.Pos));
      par->Content.Append(c.Buffer + c.Pos, n);
      par->CharText.Append(c.Buffer + c.Pos, n);
      c.Pos += n;
    }
    c.CurrentPar = par;
    return true;
  } catch (const ELoadAborted&) {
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
  if (From >= To && !(From == 0 && To == 0)) return;
  // 1. The list label (files only).
  if (w.toFile && From == 0 && (To == len || (ParIndex == w.lastPar && w.shortened))) {
    if (const TAutoList* list = par->GetList()) {
      if (list->GetLevel(par->ParFormat().ListLevel)) {
        std::u16string label = list->IsBulletLevel(par->ParFormat().ListLevel) ? std::u16string(1, u'*')
                                                                               : par->GetListLabelText();
        while (!label.empty() && (label.back() == u' ' || label.back() == u'\t')) label.pop_back();
        if (!label.empty()) {
          if (w.unicode)
            w.putUnits(label);
          else
            w.put8(WideToAnsi(label, textCodePage));
          w.putAscii(" ");
        }
      }
    }
  }
  const std::uint8_t* text = reinterpret_cast<const std::uint8_t*>(par->CharText.Data);
  const bool oneLine = (c.Options.Flags & soOneLine) != 0;
  std::u16string wideText;
  if (w.unicode || std::any_of(text + From, text + To, [](std::uint8_t b) { return b == ctWideChar; }))
    wideText = par->GetWideText();
  text = reinterpret_cast<const std::uint8_t*>(par->CharText.Data);
  auto cellBreak = [&] {
    const bool rowEndNext = ParIndex + 1 < doc.GetParCount() && doc.GetPar(ParIndex + 1)->GetLength() > 0 &&
                            static_cast<std::uint8_t>(doc.GetPar(ParIndex + 1)->CharText.Data[0]) == ctRowEnd;
    return rowEndNext;
  };
  std::int32_t i = From;
  while (i < To) {
    const std::uint8_t b = text[i];
    if (b >= 32) {
      std::int32_t n = 1;
      while (i + n < To && text[i + n] >= 32) ++n;
      if (w.unicode)
        w.putUnits(std::u16string_view(wideText).substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n)));
      else
        w.put8(std::string_view(reinterpret_cast<const char*>(text + i), static_cast<std::size_t>(n)));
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
      case ctPicture:
      case ctObject:
      case scNonBreakingSpace:
      case scEnSpace:
      case scEmSpace:
      case scQuarterEmSpace: w.putAscii(" "); break;
      case scNonBreakingHyphen: w.putAscii("-"); break;
      case scEmDash:
        if (oneLine) w.putAscii("-");
        else if (w.unicode) WriteWord(c, 0x2014);
        else WriteByte(c, 0x97);
        break;
      case scEnDash:
        if (oneLine) w.putAscii("-");
        else if (w.unicode) WriteWord(c, 0x2013);
        else WriteByte(c, 0x96);
        break;
      case scOptionalHyphen:
        if (oneLine) w.putAscii("-");
        break;
      case ctWideChar: {
        const char16_t u = static_cast<std::size_t>(i) < wideText.size() ? wideText[static_cast<std::size_t>(i)] : u'?';
        if (w.unicode) {
          WriteWord(c, u);
        } else {
          // A character the code page has is written in it; the others as "?".
          bool lost = false;
          const std::string s = WideToAnsi(std::u16string_view(&u, 1), textCodePage, &lost);
          w.put8(lost || s.empty() ? std::string("?") : s);
        }
        break;
      }
      default: break;
    }
    ++i;
  }
}

std::int32_t WriteText(bool Unicode, TSaveContext& c) {
  TTextWriter w{c, Unicode, c.Options.ToMemory == 0, "\r\n"};
  TTextWriter* outer = currentWriter;
  currentWriter = &w;
  std::int32_t result = 0;
  try {
    TDoc& doc = *c.Doc;
    c.ParsWritten = 0;
    TTextPos start = c.Options.Range.StartPos;
    TTextPos end = c.Options.Range.EndPos;
    const std::int32_t count = doc.GetParCount();
    if (count == 0 || start.Par < 0 || end.Par >= count || CompareTextPos(start, end) > 0)
      throw EQuilloraError("The range to write lies outside the document.");
    bool finalBreak = false;
    if (w.toFile) {
      if (!doc.TextLineBreak.empty()) w.lineBreak = doc.TextLineBreak;
      const std::int32_t endLen = doc.GetPar(end.Par)->GetLength();
      if (end.Offset >= endLen && endLen > 0) {
        end.Offset = endLen - 1;
        w.shortened = true;
        // A file that ended with a line break gets it back.
        finalBreak = doc.TextFinalBreak && end.Par == doc.GetStoryLastPar(StoryMain) &&
                     static_cast<std::uint8_t>(doc.GetPar(end.Par)->CharText.Data[endLen - 1]) == scParagraphMark;
      }
      if (Unicode && doc.TextEncoding == 2 && start.Par == 0 && start.Offset == 0) WriteWord(c, 0xFEFF);
    }
    w.lastPar = end.Par;
    if (start.Par == end.Par) {
      WriteTextPiece(start.Par, start.Offset, end.Offset, c);
    } else {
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
    if (w.toFile) FlushOutput(c);
  } catch (...) {
    result = 2;
  }
  currentWriter = outer;
  return result;
}

std::u16string TextCharactersLost(TDoc& Doc, const TFragment& Range) {
  std::u16string lost;
  for (std::int32_t p = Range.StartPos.Par; p <= Range.EndPos.Par && p < Doc.GetParCount(); ++p) {
    TPar* par = Doc.GetPar(p);
    const std::int32_t from = p == Range.StartPos.Par ? Range.StartPos.Offset : 0;
    const std::int32_t to = p == Range.EndPos.Par ? Range.EndPos.Offset : par->GetLength();
    bool any = false;
    for (std::int32_t i = from; i < to && !any; ++i) any = static_cast<std::uint8_t>(par->CharText.Data[i]) == ctWideChar;
    if (!any) continue;
    const std::u16string wide = par->GetWideText();
    for (std::int32_t i = from; i < to && static_cast<std::size_t>(i) < wide.size(); ++i) {
      if (static_cast<std::uint8_t>(par->CharText.Data[i]) != ctWideChar) continue;
      bool usedDefault = false;
      WideToAnsi(std::u16string_view(&wide[static_cast<std::size_t>(i)], 1), textCodePage, &usedDefault);
      if (usedDefault && lost.find(wide[static_cast<std::size_t>(i)]) == std::u16string::npos) lost += wide[static_cast<std::size_t>(i)];
    }
  }
  return lost;
}
