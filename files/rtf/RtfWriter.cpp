// The RTF writer: its modes, the order of the groups and the header (font,
// colour, style and list tables, generator, information, settings).
#include "files/rtf/RtfWriter.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/utils/DateTime.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/rtf/RtfWords.h"
#include "files/rtf/RtfWriterState.h"

namespace {

// Writes a document, or a range of it, as one outer RTF group. WriteRtf builds the writer and
// turns exceptions into a result code; Write fixes the picture and text modes, then emits the
// tables, information, settings and body in that order. The tables come first because the body
// refers to their entries by number: fonts by index, lists by override number, the note character
// styles by their distance from StyleCount. SpacePending is shared state: it tells whether a
// control word was written last and text needs a space before it, so code that puts raw characters
// has to set it by hand.
bool isSet(std::int32_t V) { return V != FormatUnset; }

// The short names of the formats a safe copy records.
const char* formatShortName(std::int32_t Format) {
  static const char* const names[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
  return names[Format >= 0 && Format < 6 ? Format : 6];
}

// Memory targets get room for the whole output at once.
void presizeTarget(TSaveContext& c) {
  TDoc& doc = *c.Doc;
  const TFragment& r = c.Options.Range;
  std::int64_t room = 0;
  for (std::int32_t p = std::max(0, r.StartPos.Par); p <= r.EndPos.Par && p < doc.GetParCount(); ++p) {
    const TMemory& text = doc.GetPar(p)->CharText();
    // 256 bytes a paragraph, and its text beside them: long paragraphs
    // would otherwise still grow the buffer step by step.
    room += 256 + text.Size;
    // The text bytes are scanned for the codes that stand for pictures and objects, whose hex data
    // takes far more room than one byte. A paragraph of 100 bytes with one picture counts 256 +
    // 100 + 65536 = 65892.
    for (std::int32_t i = 0; i < text.Size; ++i) {
      const std::uint8_t b = text.Data[i];
      if (b == ctPicture || b == ctObject) room += 65536;
    }
  }
  // A generous guess must not become a failure of its own.
  room = std::min<std::int64_t>(room, 256 << 20);
  // The room is only a head start, so running out of memory for it is swallowed and the writing
  // goes on with what the target has.
  try {
    if (room > c.Options.Target->Capacity) c.Options.Target->SetSize(static_cast<std::int32_t>(room));
  } catch (const std::bad_alloc&) {
  }
  // Only the capacity is wanted here. Size goes back to 0 so that the output begins at the start
  // of the buffer and not behind the reserved room.
  if (c.Options.Target->Size > 0) c.Options.Target->Size = 0;
}

}  // namespace

// Lets no exception out. The outer try covers the construction of the writer, when there is
// nothing to flush yet; the inner one covers the writing, after which the text gathered so far is
// flushed. A second failure during that flush is swallowed too, and the result is 2 either way.
std::int32_t WriteRtf(TSaveContext& Context) {
  try {
    TRtfWriter w(Context);
    try {
      w.Write();
      return 0;
    } catch (...) {
      // What was written stays written.
      try {
        w.Flush();
      } catch (...) {
      }
      return 2;
    }
  } catch (...) {
    return 2;
  }
}

// The range is checked before the first byte is written, so a bad range leaves no partial output.
// An empty range, with start and end equal, passes; a start behind the end, or an end paragraph at
// or past the paragraph count, throws.
void TRtfWriter::Write() {
  const std::int32_t count = Doc.GetParCount();
  if (count == 0 || Range.StartPos.Par < 0 || Range.EndPos.Par >= count || CompareTextPos(Range.StartPos, Range.EndPos) > 0)
    throw EQuilloraError("The range to write lies outside the document.");
  const bool toFile = Ctx.Options.ToMemory == 0;
  const bool compact = (Options.LoadSave.Flags & 0x0001) != 0;
  const bool encrypted = Ctx.Options.Format == dfEncrypted;
  // The modes must be settled before any table is written, because the font, list and picture code
  // reads them. Raw 8-bit text needs more than native pictures do: the target must be a file and
  // the document must have no Far East font.
  NativePictures = compact || encrypted || Doc.SavingSafeCopy;
  RawText = toFile && !Ctx.HasFarEastFont && (compact || encrypted || Doc.SavingSafeCopy);
  // Taken once and kept, since the style sheet and the body both derive the numbers of the
  // character styles from it. Without styles it is 0, and the body then uses 1 and 2 for the note
  // references.
  StyleCount = Doc.Styles ? Doc.Styles->Count() : 0;
  if (!toFile) presizeTarget(Ctx);

  OpenGroup();
  Put("\\rtf1\\ansi");
  // The header was put as plain characters, so the pending space after its last control word has
  // to be noted by hand.
  SpacePending = true;
  WriteControlWordParam(rw_deflang, Doc.DocCharFormat.Language);
  if (Doc.NewTextLanguage != 0) WriteControlWordParam(rw_deflangcoding, Doc.NewTextLanguage);
  WriteFontTable();
  WriteColorTable();
  WriteStyleSheet();
  WriteListTables();
  WriteStarGroup(rw_generator, std::string_view(RtfGeneratorText));
  WriteInfo();
  WriteDocSettings();
  WriteBody();
  CloseGroup();
  Flush();
  if (toFile) FlushOutput(Ctx);
}

// The font number is the index in UsedFonts, not a running count, because the body writes the same
// index after its font word. With only fonts 0 and 3 in use the table holds 0 and 3 and leaves a
// gap. Raw text is switched off for the names and set back at the end.
void TRtfWriter::WriteFontTable() {
  const bool raw = RawText;
  RawText = false;
  TFontManager* fm = GetFontManager();
  OpenGroup();
  WriteControlWord(rw_fonttbl);
  std::string name;
  for (std::size_t i = 0; i < Ctx.UsedFonts.size(); ++i) {
    if (!Ctx.UsedFonts[i]) continue;
    const TRegFont* font = fm->GetFont(static_cast<std::int32_t>(i));
    if (!font) continue;
    std::int32_t charset = font->Charset;
    // Charset 1 is the default charset and says nothing definite, so a font bound to a family
    // takes the charset of that family instead.
    if (charset == 1 && font->Bound && fm->GetFamily(font->Family)) charset = fm->GetFamily(font->Family)->Charset;
    OpenGroup();
    WriteControlWordParam(rw_f, static_cast<std::int32_t>(i));
    WriteControlWordParam(rw_fcharset, charset);
    GetRegFontFaceName(font, name);
    // This space ends the control word and is swallowed by the reader. Clearing the flag keeps a
    // second space from becoming part of the name; the same pair of lines appears wherever text
    // follows a control word directly.
    PutChar(' ');
    SpacePending = false;
    WriteRtfText(name);
    PutChar(';');
    CloseGroup();
  }
  CloseGroup();
  RawText = raw;
}

// The lone semicolon after the table word is entry 0, the automatic colour, which is why the loop
// begins at 1 and positions here match the indexes in Colours. Red is in the lowest byte:
// 0x00804020 gives red 32, green 64, blue 128.
void TRtfWriter::WriteColorTable() {
  Put("{\\colortbl;");
  for (std::size_t i = 1; i < Ctx.Colours.size(); ++i) {
    const std::uint32_t c = static_cast<std::uint32_t>(Ctx.Colours[i]);
    WriteControlWordParam(rw_red, static_cast<std::int32_t>(c & 0xFF));
    WriteControlWordParam(rw_green, static_cast<std::int32_t>((c >> 8) & 0xFF));
    WriteControlWordParam(rw_blue, static_cast<std::int32_t>((c >> 16) & 0xFF));
    PutChar(';');
    SpacePending = false;
  }
  CloseGroup();
}

void TRtfWriter::WriteStyleSheet() {
  // A document without styles gets no style sheet: a reader makes a Normal
  // style of any style sheet, so an empty one would add a style.
  if (!Doc.Styles || StyleCount == 0) return;
  InStyleSheet = true;
  OpenGroup();
  WriteControlWord(rw_stylesheet);
  // The base against which the resolved formatting is reduced. Font and size are left unset in it,
  // so that they are not dropped for being equal to a default.
  TCharFormat charBase = DefaultCharFormat;
  charBase.Font = FormatUnset;
  charBase.Size = FormatUnset;
  charBase.Language = 0;
  const TParFormat parBase = PardParFormat;
  for (std::int32_t i = 0; i < StyleCount; ++i) {
    const TStyle* s = Doc.Styles->GetStyle(i);
    OpenGroup();
    // Style 0 gets no number, as RTF takes a style sheet entry without one for style 0. The others
    // use their index, which sbasedon and snext refer to as well.
    if (i > 0) WriteControlWordParam(rw_s, i);
    // The modifiers are in the low byte and the key in the next one. A value of 0x7104 has
    // modifier 4 and key 0x71 = 113, so it is written as ctrl and fn2. Keys 112 to 135 become fn1
    // to fn24; a backslash or brace is escaped, because bare it would change the group structure.
    if (s->HotKey != 0) {
      const std::int32_t mods = s->HotKey & 0xFF;
      const std::int32_t key = (s->HotKey >> 8) & 0xFF;
      OpenStarGroup(rw_keycode);
      PutChar(' ');
      SpacePending = false;
      if (mods & 1) WriteControlWord(rw_shift);
      if (mods & 4) WriteControlWord(rw_ctrl);
      if (mods & 2) WriteControlWord(rw_alt);
      PutChar(' ');
      SpacePending = false;
      if (key >= 112 && key <= 135) {
        WriteControlWordParam(rw_fn, key - 111);
      } else if (key == '\\' || key == '{' || key == '}') {
        const char esc[2] = {'\\', static_cast<char>(key)};
        Put(esc, 2);
      } else {
        PutChar(static_cast<char>(key));
      }
      CloseGroup();
    }
    if (s->BasedOn >= 0) WriteControlWordParam(rw_sbasedon, s->BasedOn);
    if (s->NextStyle >= 0) WriteControlWordParam(rw_snext, s->NextStyle);
    // What other programs see: the resolved formatting.
    TCharFormat cf;
    TParFormat pf;
    ResolveStyleFormat(*s, &cf, &pf, 0);
    SubtractCharFormat(cf, charBase);
    SubtractParFormat(pf, parBase);
    // Dropped only from the formatting for other programs; the overrides group below still carries
    // the level when the style itself sets one.
    if (pf.OutlineLevel == 9 || s->IsHeading()) pf.OutlineLevel = FormatUnset;
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (isSet(cf.Field(f))) WriteCharFormatField(f, cf.Field(f));
    WriteParFormatDiff(pf, UnsetParFormat, true);
    // What this program reads back: the style's own formatting.
    OpenStarGroup(rw_stloverrides);
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (isSet(s->CharFormat.Field(f))) WriteCharFormatField(f, s->CharFormat.Field(f));
    WriteParFormatDiff(s->ParFormat, UnsetParFormat, true);
    CloseGroup();
    PutChar(' ');
    std::string name = s->Name;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    if (s->HasLowerCaseRtfName())
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    WriteRtfText(name);
    PutChar(';');
    CloseGroup();
  }
  // Paragraph styles take the numbers 0 to StyleCount - 1, so the character styles follow them.
  // With 12 styles the default character style is 12, the footnote reference 13 and the endnote
  // reference 14. WriteFieldStart and CloseField compute the same numbers and must be changed
  // together with these.
  const std::string n = std::to_string(StyleCount);
  Put("{\\*\\cs" + n + "\\additive Default Paragraph Font;}");
  auto noteStyle = [&](std::int32_t number, const TCharFormat& format, const char* name) {
    Put("{\\*\\cs" + std::to_string(number) + "\\additive\\sbasedon" + n);
    SpacePending = true;
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (isSet(format.Field(f))) WriteCharFormatField(f, format.Field(f));
    PutChar(' ');
    Put(name);
    PutChar(';');
    CloseGroup();
  };
  noteStyle(StyleCount + 1, Doc.FootnoteRefFormat, "Footnote Reference");
  noteStyle(StyleCount + 2, Doc.EndnoteRefFormat, "Endnote Reference");
  CloseGroup();
  InStyleSheet = false;
}

// Writes the list table and then the override table, both in the order of UsedLists, so that
// position alone ties them together. The third list (i = 2) gets the list id 65538 in both tables
// and the override number 3.
void TRtfWriter::WriteListTables() {
  if (Ctx.UsedLists.Count == 0) return;
  InListTable = true;
  OpenStarGroup(rw_listtable);
  // Picture bullets, referred to by their position in this list.
  std::vector<std::int32_t> pictures;
  for (std::int32_t i = 0; i < Ctx.UsedLists.Count; ++i) {
    const TAutoList* list = Ctx.UsedLists.Get<TAutoList>(i);
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      const std::int32_t id = list->LevelDefs[static_cast<std::size_t>(l)].PictureBullet;
      // A picture used by several levels is stored once. An id that no longer leads to an object
      // is left out, and WriteListLevel then finds no position for it and writes no picture word.
      if (id && Doc.Refs.GetAs<TDocObject>(id) && std::find(pictures.begin(), pictures.end(), id) == pictures.end())
        pictures.push_back(id);
    }
  }
  if (!pictures.empty()) {
    const bool native = NativePictures;
    // Bullets keep PNG or JPEG data even in interchange mode. The previous mode must come back
    // afterwards, or the pictures of the body would be written in the wrong kind.
    NativePictures = true;
    OpenStarGroup(rw_listpicture);
    for (std::int32_t id : pictures) {
      OpenStarGroup(rw_shppict);
      WritePicture(Doc.Refs.GetAs<TDocObject>(id));
      CloseGroup();
    }
    CloseGroup();
    NativePictures = native;
  }
  for (std::int32_t i = 0; i < Ctx.UsedLists.Count; ++i) {
    const TAutoList* list = Ctx.UsedLists.Get<TAutoList>(i);
    OpenGroup();
    WriteControlWord(rw_list);
    if (list->SingleLevel) WriteControlWord(rw_listsimple);
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l)
      WriteListLevel(list->LevelDefs[static_cast<std::size_t>(l)], pictures);
    WriteControlWordParam(rw_listid, i + 1 + 65535);
    CloseGroup();
  }
  CloseGroup();
  OpenStarGroup(rw_listoverridetable);
  for (std::int32_t i = 0; i < Ctx.UsedLists.Count; ++i) {
    OpenGroup();
    WriteControlWord(rw_listoverride);
    WriteControlWordParam(rw_listid, i + 1 + 65535);
    WriteControlWordParam(rw_listoverridecount, 0);
    WriteControlWordParam(rw_ls, i + 1);
    CloseGroup();
  }
  CloseGroup();
  InListTable = false;
}

// Pictures must be the same vector, in the same order, as the one written to the picture group,
// since a bullet is referred to by its position there. Raw text is off while the level text and
// the number positions are written, as both contain bytes that are counts or positions and not
// characters.
void TRtfWriter::WriteListLevel(const TListLevel& Level, const std::vector<std::int32_t>& Pictures) {
  OpenGroup();
  WriteControlWord(rw_listlevel);
  WriteControlWordParam(rw_levelstartat, Level.StartAt);
  WriteControlWordParam(rw_levelnfc, Level.NumberStyle);
  if (Level.PictureBullet) {
    const auto it = std::find(Pictures.begin(), Pictures.end(), Level.PictureBullet);
    if (it != Pictures.end()) WriteControlWordParam(rw_levelpicture, static_cast<std::int32_t>(it - Pictures.begin()));
  }
  WriteControlWordParam(rw_leveljc, Level.LabelAlignment);
  const bool raw = RawText;
  RawText = false;
  // The level text: its length, then its characters.
  OpenGroup();
  WriteControlWord(rw_leveltext);
  PutChar(' ');
  SpacePending = false;
  // The length is a single byte, hence the cap at 255. A level text made of the placeholder for
  // level 0 and a dot gives the length 2, then the byte 0, then the dot.
  const std::string length(1, static_cast<char>(std::min<std::size_t>(Level.LevelText.size(), 255)));
  WriteRtfText(length);
  for (char16_t ch : Level.LevelText) {
    if (ch < 32) {
      WriteRtfText(std::string(1, static_cast<char>(ch)));
    } else if (ch == u'\\' || ch == u'{' || ch == u'}') {
      const char esc[2] = {'\\', static_cast<char>(ch)};
      Put(esc, 2);
    } else if (ch < 128) {
      PutChar(static_cast<char>(ch));
    } else {
      // The space ends the control word, and the question mark is the substitute for readers that
      // don't know Unicode.
      Put("\\u" + std::to_string(static_cast<std::int32_t>(ch)) + " ?");
    }
    SpacePending = false;
  }
  PutChar(';');
  CloseGroup();
  OpenGroup();
  WriteControlWord(rw_levelnumbers);
  PutChar(' ');
  SpacePending = false;
  std::string numbers;
  for (char16_t ch : BuildLevelNumbers(Level.LevelText)) numbers += static_cast<char>(ch & 0xFF);
  WriteRtfText(numbers);
  PutChar(';');
  CloseGroup();
  RawText = raw;
  WriteControlWordParam(rw_levelfollow, Level.Follow);
  if (Level.NoRestart) WriteControlWord(rw_levelnorestart);
  if (Level.Legal) WriteControlWord(rw_levellegal);
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (isSet(Level.LabelCharFormat.Field(f))) WriteCharFormatField(f, Level.LabelCharFormat.Field(f));
  TParFormat pf = Level.LevelParFormat;
  // Fields that the level leaves unset are filled with the defaults first, so the comparison that
  // follows has no difference to write for them.
  FillUnsetParFormat(pf, DefaultParFormat);
  WriteParFormatDiff(pf, DefaultParFormat);
  CloseGroup();
}

// The milliseconds are decoded but not written, as the RTF date group goes no finer than seconds.
// Callers leave out dates that are 0.
void TRtfWriter::WriteDateGroup(std::int32_t Word, double Date) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDateTime(Date, year, month, day, hour, minute, second, msec);
  OpenGroup();
  WriteControlWord(Word);
  WriteControlWordParam(rw_yr, year);
  WriteControlWordParam(rw_mo, month);
  WriteControlWordParam(rw_dy, day);
  WriteControlWordParam(rw_hr, hour);
  WriteControlWordParam(rw_min, minute);
  WriteControlWordParam(rw_sec, second);
  CloseGroup();
}

void TRtfWriter::WriteInfo() {
  const TDocProps& p = Doc.Props;
  const bool copy = (Ctx.Options.Flags & soCopy) != 0;
  OpenGroup();
  WriteControlWord(rw_info);
  if (Doc.SavingSafeCopy) {
    WriteStarGroup(rw_autosavedorigname, std::string_view(Ctx.Options.DocumentName));
    WriteStarGroup(rw_autosavedorigfmt, std::string_view(formatShortName(Doc.Format)));
  }
  // The last editor is written only when it differs from the author; likewise the revision time
  // below only when it differs from the creation time.
  if (p.LastModifiedBy != p.Author) WriteInfoText(rw_operator, std::u16string_view(p.LastModifiedBy));
  if (p.Created != 0) WriteDateGroup(rw_creatim, p.Created);
  if (p.LastModified != 0 && p.LastModified != p.Created) WriteDateGroup(rw_revtim, p.LastModified);
  if (p.LastPrinted != 0) WriteDateGroup(rw_printim, p.LastPrinted);
  WriteInfoText(rw_title, std::u16string_view(p.Title));
  WriteInfoText(rw_subject, std::u16string_view(p.Subject));
  WriteInfoText(rw_author, std::u16string_view(p.Author));
  WriteInfoText(rw_keywords, std::u16string_view(p.Keywords));
  WriteInfoText(rw_doccomm, std::u16string_view(p.Comments));
  if (Doc.SavingSafeCopy && Doc.IsClippyBank) WriteControlWord(rw_clippybank);
  const bool saveCaret = (Options.LoadSave.Flags & 0x0008) != 0;
  // The caret goes into safe copies and clippy banks regardless of the option; other output has it
  // only when the option is set and this is no copy. Position 0 is not written, so a missing word
  // means the start.
  if (Doc.SavingSafeCopy || Doc.IsClippyBank || (saveCaret && !copy)) {
    if (Doc.Caret.Par > 0) WriteControlWordParam(rw_dskparnr, Doc.Caret.Par);
    if (Doc.Caret.Offset > 0) WriteControlWordParam(rw_dskcharnr, Doc.Caret.Offset);
  }
  if (Doc.WritingTarget != 0 && (!copy || Doc.SavingSafeCopy || Doc.CreatingBackup || Doc.IsClippyBank)) {
    WriteControlWordParam(rw_wrttargtype, Doc.WritingTargetType);
    WriteControlWordParam(rw_wrttarg, Doc.WritingTarget);
    WriteControlWordParam(rw_wrttargrelto, Doc.WritingTargetRelTo);
  }
  if (Ctx.Options.CopyingSelection || Ctx.Options.SavingSelection)
    WriteControlWordParam(rw_tblseltype, Ctx.Options.TableSelectionKind);
  CloseGroup();
}

void TRtfWriter::WriteDocSettings() {
  std::int32_t zoom = Doc.Zoom, kind = Doc.ZoomMode;
  // During print preview Zoom and ZoomMode belong to the preview, so the values saved on entering
  // it are written instead.
  if (Doc.PrintPreview) {
    zoom = Doc.SavedZoom[0];
    kind = Doc.SavedZoom[1];
  }
  if (zoom != 100) WriteControlWordParam(rw_viewscale, zoom);
  if (kind == zmPageWidth) WriteControlWordParam(rw_viewzk, 2);
  else if (kind == zmTextWidth) WriteControlWordParam(rw_viewzk, 3);
  else if (kind == zmWholePage || kind == zmTwoPages) WriteControlWordParam(rw_viewzk, 1);
  if (Doc.DefaultTabWidth != 720) WriteControlWordParam(rw_deftab, Doc.DefaultTabWidth);
  WriteControlWord(rw_htmautsp);
  WriteControlWord(rw_useltbaln);
  WriteControlWord(rw_alntblind);
  // The document-wide note settings are taken from the first section. Without sections both note
  // parts are skipped and the remaining settings are still written.
  const TSection* first = Doc.Sections && Doc.Sections->Count > 0 ? Doc.Sections->Get<TSection>(0) : nullptr;
  // Pairs a numbering style with the word at the same position, so the six words must be passed in
  // the order of the styles array. A style not listed there writes nothing.
  auto numbering = [&](std::int32_t style, const std::int32_t (&words)[6]) {
    static constexpr std::int32_t styles[6] = {nnArabic, nnUpperRoman, nnLowerRoman, nnUpperLetter, nnLowerLetter,
                                               nnSymbols};
    for (int k = 0; k < 6; ++k)
      if (style == styles[k]) WriteControlWord(words[k]);
  };
  if (first) {
    const TNoteSettings& fn = first->FootnoteSettings;
    if (fn.Position == npBottomOfPage) WriteControlWord(rw_ftnbj);
    else if (fn.Position == 2) WriteControlWord(rw_ftntj);
    numbering(fn.NumberingStyle, {rw_ftnnar, rw_ftnnruc, rw_ftnnrlc, rw_ftnnauc, rw_ftnnalc, rw_ftnnchi});
    if (fn.StartNumber != 1) WriteControlWordParam(rw_ftnstart, fn.StartNumber);
    if (fn.Restart == nrEachSection) WriteControlWord(rw_ftnrestart);
    else if (fn.Restart == nrEachPage) WriteControlWord(rw_ftnrstpg);
  }
  const THyphenationSettings& h = Doc.Hyphenation;
  if (h.Auto) WriteControlWordParam(rw_hyphauto, 1);
  if (!h.Capitals) WriteControlWordParam(rw_hyphcaps, 0);
  if (h.Zone != 360) WriteControlWordParam(rw_hyphhotz, h.Zone);
  if (h.ConsecutiveLimit != 0) WriteControlWordParam(rw_hyphconsec, h.ConsecutiveLimit);
  if (first) {
    const TNoteSettings& en = first->EndnoteSettings;
    if (en.Position == npEndOfSection) WriteControlWord(rw_aendnotes);
    else if (en.Position == npEndOfDocument) WriteControlWord(rw_aenddoc);
    numbering(en.NumberingStyle, {rw_aftnnar, rw_aftnnruc, rw_aftnnrlc, rw_aftnnauc, rw_aftnnalc, rw_aftnnchi});
    if (en.StartNumber != 1) WriteControlWordParam(rw_aftnstart, en.StartNumber);
    if (en.Restart == nrEachSection) WriteControlWord(rw_aftnrestart);
  }
}
