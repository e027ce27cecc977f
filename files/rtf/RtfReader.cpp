// The RTF reader's group parser: groups and their saved state, text and
// special characters, Unicode characters, paragraph ends and the hand-over of
// destination groups to their readers.
#include "files/rtf/RtfReader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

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

TRtfReader::TRtfReader(TLoadContext& Context) : c(Context), doc(*Context.Doc), Tokens(Context) {}

TRtfReader::~TRtfReader() {
  for (TAutoList* list : ListTable) delete list;
  if (Row && !(doc.TableRows->Count > 0 && doc.TableRows->LastItem() == Row)) delete Row;
  if (c.CurrentPar == Scratch) c.CurrentPar = doc.GetPar(doc.Pars->Count - 1);
  if (Scratch) ReleasePar(Scratch);
}

void TRtfReader::Run() {
  // 1. An encrypted document's RTF follows its 42-byte header.
  if (c.Options && c.Options->Format == dfEncrypted) Tokens.SkipHeader(42);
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
  if (Tokens.Peek().Is(TRtfTokenKind::GroupStart)) {
    if (Tokens.Next().Star)
      ParseStarGroup();
    else
      ParseRtfGroup(false);
  } else {
    ParseGroupContents(false);
  }
  // Tab stops of a last paragraph that no paragraph end closed.
  FlushParagraphTabs();
  // A section whose only headers and footers are those of its first page
  // (a file that gives them without \titlepg) shows them there, as other
  // programs do.
  // The links a section shows: its own, else those of the sections before it.
  std::array<TField*, HeaderFooterCount> hf{};
  for (std::int32_t i = 0; i < doc.Sections->Count; ++i) {
    TSection* section = doc.Sections->Get<TSection>(i);
    for (std::size_t k = 0; k < hf.size(); ++k)
      if (section->HeadersFooters[k]) hf[k] = section->HeadersFooters[k];
    const bool first = hf[hfFirstHeader] || hf[hfFirstFooter];
    const bool others = hf[hfEvenHeader] || hf[hfOddHeader] || hf[hfEvenFooter] || hf[hfOddFooter];
    if (first && !others) section->PageParams.TitlePage = 1;
  }
  settleBuffer(c.CurrentPar->Content, SpareContent);
  c.CurrentPar->DropCharText(SpareText);
  CloseOpenFields(c);
}

bool ReadRtf(TLoadContext& Context) {
  try {
    TRtfReader reader(Context);
    reader.Run();
    return true;
  } catch (const ELoadAborted&) {
    ReleaseStoryLists(Context);
    throw;
  } catch (const EAbort&) {
    ReleaseStoryLists(Context);
    throw;
  } catch (const std::exception&) {
    ReleaseStoryLists(Context);
    if (!Context.Options || !Context.Options->FromMemory)
      ShowMessageBox(FormatMessage("Error opening document \"%s\".", Context.Options ? Context.Options->FileName : ""),
                     mkError, mbOKOnly);
    return false;
  }
}

TPar* TRtfReader::CurrentPar() const { return c.CurrentPar; }
bool TRtfReader::KeepsNoText() const { return (Flags & rfSkipText) || (Scratch && c.CurrentPar == Scratch); }
const TParFormat& TRtfReader::CurrentParFormat() const { return c.CurrentPar->ParFormat(); }
TParFormat& TRtfReader::EditCurrentParFormat() const { return c.CurrentPar->EditParFormat(); }

// ---- groups --------------------------------------------------------------------------------

namespace {

// Destinations of newer writers that are only ever written as "{\*\word ...}":
// tables of names, settings and data that no reader shows as text.
bool isHiddenDestination(std::string_view Word) {
  static constexpr std::string_view words[] = {
      "atndate",        "atnparent",       "blipuid",     "colorschememapping", "datastore",  "defchp",
      "defpap",         "docvar",          "factoidname", "ffdeftext",          "ffentrymcr", "ffexitmcr",
      "ffformat",       "ffhelptext",      "ffl",         "ffname",             "ffstattext", "fldtype",
      "fname",          "formfield",       "hlinkbase",   "latentstyles",       "lsdlockedexcept",
      "mhtmltag",       "mmathPr",         "oldcprops",   "oldpprops",          "oldsprops",  "oldtprops",
      "panose",         "passwordhash",    "pgdsctbl",    "protusertbl",        "rsidtbl",    "themedata",
      "userprops",      "wgrffmtfilter",   "xmlattrname", "xmlattrvalue",       "xmlclose",   "xmlnstbl",
      "xmlopen",
  };
  return std::find(std::begin(words), std::end(words), Word) != std::end(words);
}

}  // namespace

void TRtfReader::ParseRtfGroup(bool SaveState) {
  const TRtfToken& first = Tokens.Peek();
  if (first.Kind == TRtfTokenKind::Word && first.WordId >= 0 && IsRtfDestinationWord(first.WordId)) {
    const TRtfToken word = Tokens.Next();
    DispatchRtfDestination(word.WordId, word.Word);
    return;
  }
  if (first.Kind == TRtfTokenKind::Word && first.WordId < 0) {
    const std::string_view w(first.Word.Text, static_cast<std::size_t>(first.Word.WordLen));
    if (w == "nonesttables" || isHiddenDestination(w)) {
      // The stand-in for readers without nested tables: nested cells are
      // read. A destination that writers always hide behind "\*" stays
      // hidden when a damaged file has lost the mark.
      Tokens.SkipGroup();
      return;
    }
    if (w == "shptxt") {
      Tokens.Next();
      ReadTextBox();
      return;
    }
    if (w == "shprslt") {
      // A shape's result repeats the shape for readers without shapes; its
      // drawing objects' text was read with the shape.
      Tokens.Next();
      const std::uint16_t before = Flags & rfShapeResult;
      Flags |= rfShapeResult;
      SaveRtfState();
      ParseGroupContents(true);
      Flags = static_cast<std::uint16_t>((Flags & ~rfShapeResult) | before);
      return;
    }
  }
  if (SaveState) SaveRtfState();
  ParseGroupContents(SaveState);
}

void TRtfReader::ParseGroupContents(bool Saved) {
  TRtfToken t;
  for (;;) {
    Tokens.Next(t);
    if (t.Kind == TRtfTokenKind::Text) {
      if (t.Count == 1) {
        const std::uint8_t b = t.Bytes[0];
        if (const std::uint8_t s = specialOfByte(b)) {
          // In a double-byte code page 150, 151 and 160 are lead bytes.
          if (!(Flags & rfSkipText)) {
            if (b != 9 && !(Flags & rfMac) && IsDoubleByte(CurrentCodePage()))
              AppendDoubleByteText(&b, 1);
            else
              AppendSpecialChar(s);
          }
          continue;
        }
      }
      if (!(Flags & rfSkipText)) AppendPlainRun(t.Bytes, t.Count);
      continue;
    }
    if (t.Kind == TRtfTokenKind::Word) {
      if (t.WordId >= 0)
        ApplyWord(t.Word, t.WordId);
      else
        ApplyUnknownWord(t.Word);
      continue;
    }
    if (t.Kind == TRtfTokenKind::GroupEnd || t.Kind == TRtfTokenKind::End) break;
    if (t.Kind == TRtfTokenKind::GroupStart) {
      if (t.Star)
        ParseStarGroup();
      else
        ParseRtfGroup(true);
      continue;
    }
    if (t.Kind == TRtfTokenKind::HexBytes) {
      if (!(Flags & rfSkipText)) AppendText(t.Bytes, t.Count);
      continue;
    }
    // A control symbol.
    const std::uint8_t s = t.Symbol;
    if (s == '\n' || s == '\r') {
      ParagraphEnd(rw_par);
    } else if (s == '-' || s == '_' || s == '~') {
      if (!(Flags & rfSkipText))
        AppendSpecialChar(s == '-' ? scOptionalHyphen : s == '_' ? scNonBreakingHyphen : scNonBreakingSpace);
    } else if (s == '\\' || s == '{' || s == '}') {
      if (!(Flags & rfSkipText)) AppendText(&s, 1);
    }
  }
  if (Saved) RestoreRtfState();
  UpdateReaderProgress(c);
}

void TRtfReader::ParseNestedGroup(const TRtfToken& Start) {
  if (Start.Star) {
    ParseStarGroup();
    return;
  }
  const TRtfToken& first = Tokens.Peek();
  if (first.Kind == TRtfTokenKind::Word && first.WordId >= 0 && IsRtfDestinationWord(first.WordId)) {
    const TRtfToken word = Tokens.Next();
    DispatchRtfDestination(word.WordId, word.Word);
    return;
  }
  Tokens.SkipGroup();
}

namespace {

// Whether a token is text of spaces only.
bool isSpaces(const TRtfToken& t) {
  if (t.Kind != TRtfTokenKind::Text) return false;
  for (std::int32_t i = 0; i < t.Count; ++i)
    if (t.Bytes[i] != ' ') return false;
  return true;
}

}  // namespace

void TRtfReader::ParseStarGroup() {
  while (isSpaces(Tokens.Peek())) Tokens.Next();
  if (Tokens.Peek().Is(TRtfTokenKind::Word)) {
    const TRtfToken word = Tokens.Next();
    const std::string_view name(word.Word.Text, static_cast<std::size_t>(word.Word.WordLen));
    if (word.WordId < 0 && name == "shptxt") {
      ReadTextBox();
      return;
    }
    if (word.WordId < 0 && name == "nesttableprops") ParagraphEnd(rw_par);  // a row of a table inside a cell ends
    DispatchRtfDestination(word.WordId >= 0 && IsRtfDestinationWord(word.WordId) ? word.WordId : -1, word.Word);
    return;
  }
  Tokens.SkipGroup();
}

void TRtfReader::DispatchRtfDestination(std::int32_t WordId, const TRtfWordToken& Token) {
  (void)Token;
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
    case rw_do: ReadDrawingObject(); return;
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
  Tokens.SkipGroup();
}

// ---- group text ------------------------------------------------------------------------------

namespace {

// The character a control word stands for inside a group's text.
struct TGroupTextChar {
  std::int32_t WordId;
  char16_t Wide;
  std::uint8_t Byte;  // its code page 1252 form
};

const TGroupTextChar* groupTextChar(std::int32_t WordId) {
  static const TGroupTextChar chars[] = {
      {rw_bullet, u'\u2022', 149},    {rw_lquote, u'\u2018', 145}, {rw_rquote, u'\u2019', 146},
      {rw_ldblquote, u'\u201C', 147}, {rw_rdblquote, u'\u201D', 148}, {rw_endash, u'\u2013', 150},
      {rw_emdash, u'\u2014', 151},
  };
  for (const TGroupTextChar& c : chars)
    if (c.WordId == WordId) return &c;
  return nullptr;
}

// Words that end a paragraph, a cell, a row or a section: they end it even
// inside a group's text.
bool endsParagraph(std::int32_t WordId) {
  return WordId == rw_par || WordId == rw_cell || WordId == rw_row || WordId == rw_sect;
}

}  // namespace

void TRtfReader::ReadRtfGroupText(std::string* Text, std::u16string* Wide, char StopChar) {
  // Bytes wait until a character of another kind, a word or the end: the two
  // bytes of a double-byte character may come in two runs.
  std::string bytes;
  auto flush = [&] {
    if (bytes.empty()) return;
    *Wide += AnsiToWide(bytes, CurrentCodePage());
    bytes.clear();
  };
  auto addBytes = [&](const std::uint8_t* b, std::int32_t n) {
    if (n <= 0) return;
    const std::string_view s(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
    if (Wide) bytes.append(s);
    if (Text) Text->append(s);
  };
  auto addChar = [&](char16_t ch, std::uint8_t byte) {
    if (Wide) {
      flush();
      *Wide += ch;
    }
    if (Text) *Text += static_cast<char>(byte);
  };
  auto read = [&] {
    for (;;) {
      const TRtfToken& next = Tokens.Peek();
      if (next.Kind == TRtfTokenKind::End || next.Kind == TRtfTokenKind::GroupEnd) return;
      const TRtfToken t = Tokens.Next();
      switch (t.Kind) {
        case TRtfTokenKind::Text: {
          if (t.Bytes[0] < 32) continue;  // a tab
          if (StopChar) {
            const auto* stop = static_cast<const std::uint8_t*>(
                std::memchr(t.Bytes, static_cast<std::uint8_t>(StopChar), static_cast<std::size_t>(t.Count)));
            if (stop) {
              const auto n = static_cast<std::int32_t>(stop - t.Bytes) + 1;
              addBytes(t.Bytes, n);
              Tokens.UnreadText(t, t.Count - n);
              return;
            }
          }
          addBytes(t.Bytes, t.Count);
          continue;
        }
        case TRtfTokenKind::HexBytes: addBytes(t.Bytes, t.Count); continue;
        case TRtfTokenKind::Symbol:
          if (t.Symbol == '\\' || t.Symbol == '{' || t.Symbol == '}') addChar(t.Symbol, t.Symbol);
          continue;
        case TRtfTokenKind::Word:
          if (t.WordId == rw_u) {
            const auto ch = static_cast<char16_t>(static_cast<std::uint16_t>(t.Param()));
            std::string narrow = WideToAnsi(std::u16string_view(&ch, 1), CurrentCodePage());
            addChar(ch, narrow.empty() ? '?' : static_cast<std::uint8_t>(narrow[0]));
            Tokens.SkipFallback(Uc);
          } else if (t.WordId == rw_tab && (Flags & rfInstruction)) {
            addChar(u'\t', '\t');
          } else if (const TGroupTextChar* special = groupTextChar(t.WordId)) {
            // A character word belongs to the group's text (a list label's
            // bullet), never to the paragraph being read.
            addChar(special->Wide, special->Byte);
          } else if (t.WordId >= 0 && t.WordId != rw_chftn) {
            if (Wide) flush();
            if (endsParagraph(t.WordId)) {
              HandleRtfControlWord(t.Word, t.WordId, CharFmt, nullptr);
              continue;
            }
            // Formatting words still apply; what would write a character
            // into the paragraph (a tab, a break) is held back, and a note
            // mark above is not applied at all.
            const std::uint16_t skipping = Flags & rfSkipText;
            Flags |= rfSkipText;
            HandleRtfControlWord(t.Word, t.WordId, CharFmt, nullptr);
            Flags = static_cast<std::uint16_t>((Flags & ~rfSkipText) | skipping);
          }
          continue;
        case TRtfTokenKind::GroupStart: {
          if (t.Star) {
            Tokens.SkipGroup();
            continue;
          }
          if (Flags & rfInstruction) {
            const TRtfToken& first = Tokens.Peek();
            if (first.IsWord(rw_field)) {
              Tokens.Next();
              if (Wide) flush();
              ReadField();
              continue;
            }
            if (first.Kind == TRtfTokenKind::Word && first.WordId >= 0 && IsRtfDestinationWord(first.WordId)) {
              Tokens.SkipGroup();
              continue;
            }
          }
          if (Wide) flush();
          SaveRtfState();
          ReadWholeGroupText(Text, Wide);
          RestoreRtfState();
          continue;
        }
        default: return;
      }
    }
  };
  read();
  if (Wide) flush();
}

void TRtfReader::ReadWholeGroupText(std::string* Text, std::u16string* Wide) {
  ReadRtfGroupText(Text, Wide, 0);
  if (Tokens.Peek().Is(TRtfTokenKind::GroupEnd)) Tokens.Next();
}

// ---- state -----------------------------------------------------------------------------------

void TRtfReader::SaveRtfState() {
  FlushParagraphTabs();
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
  // Most groups change no paragraph format: the paragraph then keeps the
  // record it shares.
  if (!ParFormatsEqual(CurrentParFormat(), saved.ParFormat))
    EditCurrentParFormat() = saved.ParFormat;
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

void TRtfReader::FlushParagraphTabs() {
  if (PendingTabs.Count() > 0) FlushPendingTabs(EditCurrentParFormat());
}

// ---- storing -----------------------------------------------------------------------------------

void TRtfReader::AppendRecord(std::uint8_t Code, std::int32_t Value) {
  AppendContentRecord(c.CurrentPar->Content, Code, Value);
}

void TRtfReader::AppendSpecialChar(std::uint8_t Kind) {
  TPar* par = c.CurrentPar;
  AppendContentRecord(par->Content, ccSpecialChar, Kind);
  par->EditCharText().AppendByte(Kind);
}

void TRtfReader::AppendPlainRun(const std::uint8_t* Bytes, std::int32_t Count) {
  if (Flags & rfMac) {
    AppendText(Bytes, Count);
    return;
  }
  const std::uint32_t cp = CurrentCodePage();
  if (IsDoubleByte(cp)) {
    AppendDoubleByteText(Bytes, Count);
    return;
  }
  if (IsTranscodedPage(cp)) {
    AppendTranscodedText(Bytes, Count, cp);
    return;
  }
  TPar* par = c.CurrentPar;
  par->Content.Append(Bytes, Count);
  par->EditCharText().Append(Bytes, Count);
}

void TRtfReader::ApplyUnknownWord(const TRtfWordToken& Word) {
  const std::string_view w(Word.Text, static_cast<std::size_t>(Word.WordLen));
  // The code page of fonts without a character set of their own: ansicpg N,
  // pc (437) and pca (850).
  std::uint32_t cp = 0;
  if (w == "ansicpg") {
    const std::int32_t n = ControlWordParam(Word);
    if ((n >= 1250 && n <= 1258) || n == 874 || IsDoubleByte(static_cast<std::uint32_t>(n))) cp = static_cast<std::uint32_t>(n);
  } else if (w == "pc") {
    cp = 437;
  } else if (w == "pca") {
    cp = 850;
  } else if (w == "nestcell") {
    // The model has one level of tables: each row of a table inside a cell
    // stays one line of the outer cell, its cells apart by tabs. After the
    // row's last cell come the row's properties ({\*\nesttableprops}),
    // which end the line.
    const TRtfToken& next = Tokens.Peek();
    if (!(Flags & rfSkipText) && !(next.Kind == TRtfTokenKind::GroupStart && next.Star)) AppendSpecialChar(scTab);
  }
  if (cp) HeaderCodePage = cp;
}

void TRtfReader::AppendTranscodedText(const std::uint8_t* Bytes, std::int32_t Count, std::uint32_t CodePage) {
  // Each character is stored as a byte of the font's own code page (1252)
  // when it has one there, else as a 16-bit character.
  const std::u16string wide =
      AnsiToWide(std::string_view(reinterpret_cast<const char*>(Bytes), static_cast<std::size_t>(Count)), CodePage);
  for (const char16_t ch : wide) {
    if (ch < 0x80) {
      AppendWideChar(ch);
      continue;
    }
    bool lost = false;
    const std::string narrow = WideToAnsi(std::u16string_view(&ch, 1), 1252, &lost);
    const auto b = narrow.size() == 1 && !lost ? static_cast<std::uint8_t>(narrow[0]) : std::uint8_t{0};
    if (b >= 0x80 && isTextByte(b)) {
      c.CurrentPar->Content.AppendByte(b);
      c.CurrentPar->EditCharText().AppendByte(b);
    } else if (const std::uint8_t special = b ? specialOfByte(b) : 0) {
      AppendSpecialChar(special);
    } else {
      AppendWideChar(ch);
    }
  }
}

void TRtfReader::AppendWideChar(char16_t Ch) {
  TPar* par = c.CurrentPar;
  if (Ch < 0x80) {
    if (isTextByte(static_cast<std::uint8_t>(Ch))) {
      par->Content.AppendByte(static_cast<std::uint8_t>(Ch));
      par->EditCharText().AppendByte(static_cast<std::uint8_t>(Ch));
    } else if (Ch == 9) {
      AppendSpecialChar(scTab);
    }
    return;
  }
  AppendRecord(ccWideChar, Ch);
  par->EditCharText().AppendByte(ctWideChar);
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
  if (!(Flags & rfMac)) {
    const std::uint32_t cp = CurrentCodePage();
    if (IsDoubleByte(cp)) {
      AppendDoubleByteText(Bytes, Count);
      return;
    }
    if (IsTranscodedPage(cp)) {
      AppendTranscodedText(Bytes, Count, cp);
      return;
    }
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
      par->EditCharText().Append(src + i, j - i);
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
  if (TranscodedFonts.count(Font)) {
    cp = HeaderCodePage;
  } else if (font && font->Charset != SYMBOL_CHARSET) {
    cp = CharsetToCodePage(static_cast<std::uint8_t>(font->Charset));
    if (!cp) cp = 1252;
  }
  CodePageFont = Font;
  CodePageOfLastFont = cp;
  return cp;
}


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
  Tokens.SkipFallback(Uc);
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
    c.CurrentPar->EditCharText().AppendByte(ctWideChar);
    return;
  }
  auto storeByte = [&] {
    if (isTextByte(byte)) {
      c.CurrentPar->Content.AppendByte(byte);
      c.CurrentPar->EditCharText().AppendByte(byte);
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
  FlushParagraphTabs();
  if (ending == Scratch) {
    // Nothing of a list table reaches the text.
    Scratch->Content.SetSize(0);
    Scratch->EditCharText().SetSize(0);
    return;
  }
  settleBuffer(ending->Content, SpareContent);
  // Its text is made again from the content when it is first read (laid
  // out, checked, searched): a long document's text, held from the load
  // until layout gave it up, left as many holes among the contents.
  ending->DropCharText(SpareText);
  // Its format is final: it joins the paragraphs of an equal one, and the
  // next paragraph starts from the same record.
  ending->ShareParFormat();
  TPar* par = AllocPar(&doc, &doc.Refs);
  lendBuffer(par->Content, SpareContent);
  lendBuffer(par->EditCharText(), SpareText);
  par->SetParFormat(ending->ParFormat());
  doc.Pars->Add(par);
  for (int f = CharFormatFieldCount - 1; f >= 0; --f)
    if (CharFmt.Field(f) != DefaultCharFormat.Field(f))
      AppendContentRecord(par->Content, static_cast<std::uint8_t>(f), CharFmt.Field(f));
  c.CurrentPar = par;
}

void TRtfReader::ReadHexData(std::vector<std::uint8_t>& Data) {
  int pending = -1;  // the first digit of a pair cut by a line break
  for (;;) {
    const TRtfToken t = Tokens.Next();
    switch (t.Kind) {
      case TRtfTokenKind::End:
      case TRtfTokenKind::GroupEnd: return;
      case TRtfTokenKind::GroupStart: Tokens.SkipGroup(); continue;
      case TRtfTokenKind::Text: break;
      default: continue;
    }
    const std::uint8_t* p = t.Bytes;
    for (std::int32_t i = 0; i < t.Count;) {
      if (!isHexDigit(p[i])) {
        ++i;
        continue;
      }
      if (pending >= 0) {
        Data.push_back(static_cast<std::uint8_t>(pending << 4 | hexValue(p[i])));
        pending = -1;
        ++i;
        continue;
      }
      // Whole pairs of digits at once.
      std::int32_t n = 0;
      while (i + n < t.Count && isHexDigit(p[i + n])) ++n;
      const std::int32_t pairs = n / 2;
      if (Data.size() + static_cast<std::size_t>(pairs) > maxBinaryData)
        throw EFormatError("The RTF data holds a picture that is too large.");
      if (pairs > 0) {
        const std::size_t old = Data.size();
        Data.resize(old + static_cast<std::size_t>(pairs));
        const char* cursor = reinterpret_cast<const char*>(p + i);
        HexToBytes(cursor, cursor + pairs * 2, Data.data() + old, pairs);
        i += pairs * 2;
      }
      if (n % 2) {
        pending = hexValue(p[i]);
        ++i;
      }
    }
  }
}
