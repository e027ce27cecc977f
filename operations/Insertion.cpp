// The insertion primitives: prepared content and plain text put into the
// document as insert steps of the open operation (see Insertion.h).
#include "operations/Insertion.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/utils/Locale.h"
#include "document/history/InsDel.h"
#include "document/history/StructSteps.h"
#include "document/layout/Layout.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/FieldMarks.h"
#include "platform/nls/CodePages.h"

TEditingServices& EditingServices() {
  static TEditingServices services;
  return services;
}

namespace {

void checkInsertPosition(const TDoc& doc, const TTextPos& pos, bool allowDocEnd) {
  if (allowDocEnd && pos.Par == doc.GetParCount() && pos.Offset == 0) return;
  if (pos.Par < 0 || pos.Par >= doc.GetParCount() || pos.Offset < 0 ||
      pos.Offset > doc.GetPar(pos.Par)->GetLastCaretOffset())
    throw EQuilloraError(FormatMessage("Invalid text position (paragraph %d, offset %d).", pos.Par, pos.Offset));
}

// The format in force at the insertion point: that of the character before
// it (of the first character at offset 0).
void formatAtInsertion(const TDoc& doc, const TTextPos& pos, TCharFormat& format) {
  // The records that stand before the place where the content goes in: a
  // paragraph without characters (the last one of a story, for instance)
  // takes its content before the format records it holds.
  const TPar* p = doc.GetPar(pos.Par);
  const std::int32_t at = pos.Offset > 0 && pos.Offset >= p->GetLength() ? p->Content.Size : p->OffsetToStreamPos(pos.Offset);
  format = DefaultCharFormat;
  for (TContentCursor k(p->Content); !k.AtEnd() && k.Pos() < at; k.Next())
    if (!k.AtText() && !k.IsCharRecord()) ApplyFormatRecord(format, k.Code(), k.Value());
}

// Makes the content end in the format in force at the insertion point, so
// that the text after it keeps its format: records for every field that the
// content (its final part, which continues a fresh paragraph, when it spans
// paragraphs) leaves at another value.
void closeContentFormat(TMemory& content, const TCharFormat& inForce) {
  std::int32_t finalStart = 0;
  bool spans = false;
  for (TPieceCursor k(content); !k.AtEnd();) {
    const bool pieceEnd = k.AtPieceEnd();
    k.Next();
    if (!pieceEnd) continue;
    spans = true;
    if (k.AtParFormat()) k.Next();
    finalStart = k.Pos();
  }
  TCharFormat f = spans ? DefaultCharFormat : inForce;
  for (TContentCursor k(content, finalStart); !k.AtEnd(); k.Next())
    if (!k.AtText()) ApplyFormatRecord(f, k.Code(), k.Value());
  for (int k = 0; k < CharFormatFieldCount; ++k)
    if (f.Field(k) != inForce.Field(k)) AppendContentRecord(content, static_cast<std::uint8_t>(k), inForce.Field(k));
}

void appendFormatDifferences(TMemory& content, const TCharFormat& from, const TCharFormat& to) {
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (to.Field(f) != from.Field(f)) AppendContentRecord(content, static_cast<std::uint8_t>(f), to.Field(f));
}

}  // namespace

namespace {

// The hyperlinks lying within one of the paragraphs First..Last, with their
// ranges, read from their marks in the text.
std::vector<std::pair<TField*, TFragment>> linksIn(const TDoc& doc, std::int32_t first, std::int32_t last) {
  std::vector<std::pair<TField*, TFragment>> links;
  std::vector<std::pair<TField*, TTextPos>> open;
  std::int32_t openPar = -1;
  ForEachFieldMark(doc, first, last, [&](std::int32_t par, std::uint8_t code, std::int32_t id, std::int32_t offset) {
    if (par != openPar) {
      open.clear();
      openPar = par;
    }
    auto* f = doc.Refs.GetAs<TField>(id);
    if (!f || f->Kind != FieldKindCode || f->FieldType != ftHyperlink) return;
    const TTextPos at{par, offset, 0, 0};
    if (code == ccFieldStart) {
      open.emplace_back(f, at);
      return;
    }
    for (const auto& [field, start] : open)
      if (field == f) links.emplace_back(f, TFragment{start, at});
  });
  return links;
}

// The displayed text of a link: the 8-bit text of its range.
std::u16string rangeText(TDoc& doc, const TFragment& range) {
  std::string text;
  GetFragmentText8(doc, range, text);
  std::u16string wide;
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace

TFieldMarksBracket::TFieldMarksBracket(TDoc& Doc, bool Owned) : doc_(Doc), owned_(Owned) {}

TFieldMarksBracket::~TFieldMarksBracket() {
  // An edit that failed inside the bracket: the operation's rollback puts the
  // lifted marks back, the bracket itself is forgotten.
  if (open_ && doc_.LiftedFieldMarks.size() == depth_) doc_.LiftedFieldMarks.pop_back();
}

void TFieldMarksBracket::Lift(const TTextPos& Start, const TTextPos& End, std::uint8_t Mode) {
  if (!owned_) return;
  doc_.LiftFieldMarks(Start, End, Mode);
  open_ = true;
  depth_ = doc_.LiftedFieldMarks.size();
}

void TFieldMarksBracket::Restore(const TTextPos& Old, const TTextPos& New) {
  if (!open_) return;
  open_ = false;
  doc_.RestoreFieldMarks(Old, New);
}

std::vector<TFollowedLink> CollectFollowedLinks(TDoc& Doc, const TTextPos& Start, const TTextPos& End) {
  std::vector<TFollowedLink> links;
  if (!Doc.Fields || Doc.Fields->Count == 0) return links;
  for (const auto& [field, range] : linksIn(Doc, Start.Par, End.Par)) {
    // Meets the range, lies in one paragraph and is not the range itself.
    if (CompareTextPos(range.EndPos, Start) < 0 || CompareTextPos(range.StartPos, End) > 0) continue;
    if (TextPosEqual(range.StartPos, Start) && TextPosEqual(range.EndPos, End)) continue;
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(field->Instruction, target, bookmark, tip);
    if (!bookmark.empty()) target += u"#" + bookmark;
    if (target.empty() || rangeText(Doc, range) != target) continue;
    links.push_back(TFollowedLink{field, target});
  }
  return links;
}

void FollowLinkTexts(TDoc& Doc, const std::vector<TFollowedLink>& Links, std::int32_t Par) {
  if (Links.empty() || Par < 0 || Par >= Doc.GetParCount()) return;
  const std::vector<std::pair<TField*, TFragment>> present = linksIn(Doc, Par, Par);
  for (auto it = Links.rbegin(); it != Links.rend(); ++it) {
    TField* f = it->Field;
    const auto found = std::find_if(present.begin(), present.end(), [f](const auto& p) { return p.first == f; });
    if (found == present.end()) continue;
    const std::u16string text = rangeText(Doc, found->second);
    if (text == it->Target) continue;
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
    if (tip == it->Target) tip = text;
    const std::size_t hash = text.find(u'#');
    std::u16string instruction;
    BuildHyperlinkInstruction(text.substr(0, hash), hash == std::u16string::npos ? u"" : text.substr(hash + 1), tip,
                              instruction);
    auto* step = new TChangeFieldPropsOperation(&Doc);
    step->Field = f;
    step->FieldType = ftHyperlink;
    step->Instruction = std::move(instruction);
    RunStep(Doc, step);
  }
}

void SetEditCaret(TDoc& Doc, const TTextPos& Pos) {
  TTextPos pos = Pos;
  pos.Line = 0;
  PlaceCaret(Doc, pos, PlaceCaretCollapse);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = pos;
  pa.Selection->Clear();
}

TTextPos InsertContentAt(TDoc& Doc, TMemory& Content, const TTextPos& Pos, std::uint32_t Flags, std::int32_t Story,
                         std::int32_t ParCount) {
  checkInsertPosition(Doc, Pos, false);
  TTextPos end = Pos;
  end.Line = 0;
  if (Content.Size == 0) return end;
  std::vector<TFollowedLink> links;
  if (ParCount == 0) links = CollectFollowedLinks(Doc, Pos, TTextPos{Pos.Par, Pos.Offset + 1, 0, 0});
  // The marks at the point that must not take the new text in (code fields
  // and note references starting there) leave the text and come back after
  // it; a bookmark starting there grows by the text.
  TFieldMarksBracket marks(Doc, !Doc.Flag(mfInsertMarksBracketed));
  marks.Lift(Pos, Pos, 1);
  if (!(Flags & ifContentClosed)) {
    TCharFormat inForce;
    formatAtInsertion(Doc, Pos, inForce);
    closeContentFormat(Content, inForce);
  }
  auto* step = new TInsDelOperation(&Doc, 0);
  step->Content.Assign(Content);
  step->StartPar = Pos.Par;
  step->StartOffset = Pos.Offset;
  step->ParCount = ParCount;
  step->Story = static_cast<std::uint8_t>(Story);
  step->OwnsObjects = (Flags & ifKeepObjectsOwned) ? 0 : 1;
  step->Redo();
  end.Par = step->EndPar;
  end.Offset = step->EndOffset;
  TPostActions& pa = Doc.GetPostActions();
  pa.Selection->Clear();
  Doc.AddSubOperation(step);  // frees the step while recording is suspended
  marks.Restore(end, end);
  TTextPos caret = end;
  TTextPos start = Pos;
  start.Line = 0;
  if ((Flags & ifSmartSpacing) && EditingServices().AdjustSpacesAt) {
    const TSpacesAdjusted e = EditingServices().AdjustSpacesAt(Doc, end);
    TSpacesAdjusted s;
    const bool nothingBetween = end.Par == Pos.Par && end.Offset <= Pos.Offset + e.RemovedBefore;
    if (!nothingBetween) s = EditingServices().AdjustSpacesAt(Doc, Pos);
    caret.Offset = end.Offset - e.RemovedBefore + e.Added;
    if (end.Par == Pos.Par) caret.Offset += s.Added - s.RemovedBefore - s.RemovedAfter;
    start.Offset = nothingBetween ? caret.Offset - e.Added : Pos.Offset + s.Added - s.RemovedBefore;
    end = caret;
    end.Offset -= e.Added;
  }
  pa.CaretPos = caret;
  Doc.Caret = caret;
  if (Flags & ifSelectInserted) pa.Selection->SetFragment(start.Par, start.Offset, end.Par, end.Offset);
  FollowLinkTexts(Doc, links, Pos.Par);
  // The notes are put in reference order when the marks are restored (by the
  // caller, when it brackets the insertion).
  return caret;
}

TTextPos InsertContentAt(TDoc& Doc, const TMemory& Content, const TTextPos& Pos, std::uint32_t Flags) {
  checkInsertPosition(Doc, Pos, false);
  TMemory content;
  content.Assign(Content);
  return InsertContentAt(Doc, content, Pos, Flags, Doc.GetStoryOfPar(Pos.Par), CountPieces(Content));
}

namespace {

// The special-character kind a plain-text character becomes; 0 for none.
std::uint8_t controlCharKind(std::uint32_t c) {
  switch (c) {
    case 9: return scTab;
    case 11: return scLineBreak;
    case 12: return scPageBreak;
    case 15: return scColumnBreak;
    case 16: return scNonBreakingHyphen;
    case 31: return scOptionalHyphen;
    case 150: return scEnDash;
    case 151: return scEmDash;
    case 160: return scNonBreakingSpace;
    default: return 0;
  }
}

// The byte of a UTF-16 character in a code page, when the code page holds it
// as one byte that converts back to the same character.
bool byteInCodePage(char16_t c, std::uint32_t codePage, std::uint8_t& byte) {
  if (c >= 32 && c < 127) {
    byte = static_cast<std::uint8_t>(c);
    return true;
  }
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  const WCHAR w = c;
  char bytes[4] = {};
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, 4, nullptr, &usedDefault);
  const auto b = static_cast<std::uint8_t>(bytes[0]);
  WCHAR back = 0;
  if (n == 1 && !usedDefault && b >= 32 && !IsDBCSLeadByteEx(codePage, b) &&
      MultiByteToWideChar(codePage, 0, bytes, 1, &back, 1) == 1 && back == w) {
    byte = b;
    return true;
  }
  return false;
}

bool fontCovers(std::int32_t font, char16_t c) {
  TFontManager* fm = GetFontManager();
  if (!fm->GetFont(font)) return false;
  const std::vector<std::uint32_t>& codes = fm->GetCharCodes(font);
  return std::binary_search(codes.begin(), codes.end(), static_cast<std::uint32_t>(c));
}

bool symbolFont(std::int32_t font) {
  const TRegFont* f = GetFontManager()->GetFont(font);
  return f && f->Charset == SYMBOL_CHARSET;
}

// Builds the prepared content of plain text (see InsertPlainText).
class TPlainTextBuilder {
 public:
  TPlainTextBuilder(TDoc& doc, const TTextPos& pos, const TCharFormat& running, bool inTable)
      : doc_(doc), pos_(pos), running_(running), inTable_(inTable), mainText_(doc.GetStoryOfPar(pos.Par) == StoryMain) {}

  TMemory Content;
  std::int32_t Chars = 0;
  std::int32_t Pars = 0;

  void Text(const TMemory& text, bool unicode) {
    const std::int32_t count = unicode ? text.Size / 2 : text.Size;
    auto at = [&](std::int32_t i) -> std::uint32_t {
      return unicode ? static_cast<std::uint32_t>(text.Data[2 * i] | text.Data[2 * i + 1] << 8) : text.Data[i];
    };
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint32_t c = at(i);
      if (c == '\r' || c == '\n') {
        if (i + 1 < count && at(i + 1) == (c == '\r' ? '\n' : '\r')) ++i;
        AppendContentRecord(Content, ccSpecialChar, scParagraphMark);
        parEnd();
        continue;
      }
      // Only the main text has sections.
      if (c == 12 && !inTable_ && mainText_ && i + 2 < count && at(i + 1) == 0 && at(i + 2) <= 3) {
        sectionBreak(static_cast<std::uint8_t>(at(i + 2)));
        i += 2;
        continue;
      }
      std::uint8_t kind = c < 256 ? controlCharKind(c) : 0;
      // UTF-16 text has its own special characters (the dashes, the wide
      // spaces, the soft hyphen), in the Latin-1 range too.
      if (unicode && !kind && c >= 32) {
        const std::uint8_t special = GetSpecialCharKind(static_cast<char16_t>(c));
        if (special != 255) kind = special;
      }
      if (kind) {
        if (inTable_ && (kind == scPageBreak || kind == scColumnBreak)) kind = scLineBreak;
        AppendContentRecord(Content, ccSpecialChar, kind);
        ++Chars;
      } else if (c < 32) {
        // other control characters are dropped
      } else if (!unicode) {
        Content.AppendByte(static_cast<std::uint8_t>(c));
        ++Chars;
      } else {
        wideChar(static_cast<char16_t>(c));
        ++Chars;
      }
    }
  }

 private:
  // After a paragraph end: a new paragraph's stream starts from the default format.
  void parEnd() {
    Content.AppendByte(PieceEnd);
    ++Chars;
    ++Pars;
    appendFormatDifferences(Content, DefaultCharFormat, running_);
  }

  void sectionBreak(std::uint8_t kind) {
    TSection* current = doc_.GetSectionOfPar(pos_.Par);
    auto* section = new TSection(&doc_);
    if (current) section->Assign(*current);
    section->SectFormat.BreakKind = kind;
    if (current && !sectionBreakMade_) {
      // The first new section takes over the headers and footers of the one it splits.
      section->HeadersFooters = current->HeadersFooters;
      auto* links = new TChangeSectHeadersOperation(&doc_);
      links->Section = current;
      links->Headers = {};
      RunStep(doc_, links);
    }
    sectionBreakMade_ = true;
    AppendContentRecord(Content, ccSectionBreak, doc_.Refs.Add(section));
    parEnd();
  }

  // A UTF-16 character: the byte of the running font's code page when that
  // holds it, else a UTF-16 record. Unless the running font has it, the
  // running font becomes a font that has it, in the same character set for a
  // byte (in the default one for a UTF-16 record). The bytes of a symbol
  // font are its glyphs: they need no check.
  void wideChar(char16_t c) {
    std::uint8_t byte = 0;
    bool asByte = byteInCodePage(c, CodePageOfFont(running_.Font), byte);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (!surrogate && !(asByte && symbolFont(running_.Font)) && !fontCovers(running_.Font, c)) {
      const std::int32_t charset =
          asByte ? static_cast<std::int32_t>(CodePageToCharset(CodePageOfFont(running_.Font))) : 1;
      const std::int32_t font = coveringFont(c, charset);
      if (font >= 0 && font != running_.Font) {
        running_.Font = font;
        AppendContentRecord(Content, cfFont, font);
        // The font found may have another code page.
        if (asByte) asByte = byteInCodePage(c, CodePageOfFont(font), byte);
      }
    }
    if (asByte) {
      Content.AppendByte(byte);
      return;
    }
    AppendContentRecord(Content, ccWideChar, c);
  }

  // One search per character, character set and text: when no font has the
  // character, the registry's font for an empty face name.
  std::int32_t coveringFont(char16_t c, std::int32_t charset) {
    const std::uint32_t key = static_cast<std::uint32_t>(c) | static_cast<std::uint32_t>(charset & 0xFF) << 16;
    auto found = fallback_.find(key);
    if (found == fallback_.end())
      found = fallback_.emplace(key, GetFontManager()->FindOrAddFont(FindFontForChar(doc_, c, running_), charset, false))
                  .first;
    return found->second;
  }

  TDoc& doc_;
  TTextPos pos_;
  TCharFormat running_;
  bool inTable_;
  bool mainText_;
  bool sectionBreakMade_ = false;
  std::unordered_map<std::uint32_t, std::int32_t> fallback_;
};

}  // namespace

TTextPos InsertPlainText(TDoc& Doc, const TMemory& Text, const TTextPos& Pos, std::uint32_t Flags,
                         const TCharFormat* Format) {
  checkInsertPosition(Doc, Pos, false);
  const bool inTable = IsParInTable(Doc, Pos.Par) && !(Flags & ifOutsideTable);
  TCharFormat inForce;
  formatAtInsertion(Doc, Pos, inForce);
  const TCharFormat running = Format ? *Format : inForce;
  TPlainTextBuilder b(Doc, Pos, running, inTable);
  appendFormatDifferences(b.Content, inForce, running);
  b.Text(Text, (Flags & ifUnicodeText) != 0);
  if (b.Chars == 0) {
    TTextPos at = Pos;
    at.Line = 0;
    return at;
  }
  // The content's own records end in the format in force.
  closeContentFormat(b.Content, inForce);
  return InsertContentAt(Doc, b.Content, Pos, (Flags & ~(ifUnicodeText | ifOutsideTable)) | ifContentClosed,
                         Doc.GetStoryOfPar(Pos.Par), b.Pars);
}

std::string FindFontForChar(TDoc& Doc, char16_t C, const TCharFormat& Format) {
  TFontManager* fm = GetFontManager();
  std::unordered_set<std::int32_t> tried;
  auto covers = [&](std::int32_t font) {
    if (font < 0 || !tried.insert(font).second) return false;
    return fontCovers(font, C);
  };
  auto nameOf = [&](std::int32_t font) {
    std::string name;
    GetRegFontFaceName(fm->GetFont(font), name);
    return name;
  };
  if (covers(Format.Font)) return nameOf(Format.Font);
  for (std::int32_t par = Doc.GetParCount() - 1; par >= 0; --par) {
    const TMemory& s = Doc.GetPar(par)->Content;
    for (TContentCursor k(s); !k.AtEnd(); k.Next())
      if (!k.AtText() && k.Code() == cfFont && covers(k.Value())) return nameOf(k.Value());
  }
  std::vector<std::string> names = {"Arial", "Times New Roman", "Arial Unicode MS", "Symbol"};
  for (std::int32_t i = 0; i < fm->FavoriteFonts.GetCount(); ++i) names.push_back(fm->FavoriteFonts.Get(i));
  for (std::int32_t i = 0; i < fm->Families.Count; ++i) names.push_back(fm->GetFamily(i)->Name);
  for (const std::string& name : names) {
    if (fm->IndexOfFamily(name) < 0) continue;
    const std::int32_t font = fm->FindOrAddFont(name, 1, false);
    if (covers(font)) return nameOf(font);
  }
  return {};
}

TTextPos ReplaceRangeWithContent(TDoc& Doc, const TTextPos& Start, const TTextPos& End, std::uint32_t Flags,
                                 std::int32_t ParCount, TMemory& Content) {
  TTextPos start = Start, end = End;
  start.Line = end.Line = 0;
  StepBackFromFinalMark(Doc, start, end, Flags);
  // One bracket around the deletion and the insertion: the marks of the
  // replaced text come back around the new text.
  TFieldMarksBracket marks(Doc, !Doc.Flag(mfReplaceBracketed));
  Doc.PushFlag(mfDeleteMarksBracketed);
  TTextPos caret = start;
  try {
    marks.Lift(start, end, 0);
    DeleteText(Doc, nullptr, start, end, Flags & ~ifSmartSpacing);
    Doc.PushFlag(mfInsertMarksBracketed);
    try {
      caret = InsertContentAt(Doc, Content, start, Flags, Doc.GetStoryOfPar(start.Par), ParCount);
    } catch (...) {
      Doc.PopFlag();
      throw;
    }
    Doc.PopFlag();
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  marks.Restore(start, caret);
  Doc.GetPostActions().Selection->Clear();
  return caret;
}

void ChangeMarkKind(TDoc& Doc, std::int32_t Par, std::int32_t Offset, std::uint8_t Kind) {
  auto* step = new TFastReplaceTextOperation2(&Doc);
  step->Par = Par;
  step->Offset = Offset;
  step->Char = Kind;
  RunStep(Doc, step);
}

void AddMoveParagraphsStep(TDoc& Doc, std::int32_t First, std::int32_t Last, bool LiftMarks, std::int32_t Dest) {
  auto* step = new TMoveParsOperation(&Doc);
  step->From = First;
  step->Count = Last - First + 1;
  step->To = Dest;
  step->FixFields = LiftMarks ? 1 : 0;
  RunStep(Doc, step);
}

void CopyRangeContent(TDoc& Doc, const TFragment& Range, TMemory& Content) {
  Content.SetSize(0);
  checkInsertPosition(Doc, Range.StartPos, false);
  checkInsertPosition(Doc, Range.EndPos, true);
  if (CompareTextPos(Range.StartPos, Range.EndPos) >= 0) return;
  TCharFormat start;
  Doc.GetRawCharFormatAt(Range.StartPos.Par, Range.StartPos.Offset, start);
  for (int f = 0; f < CharFormatFieldCount; ++f) AppendContentRecord(Content, static_cast<std::uint8_t>(f), start.Field(f));
  const std::int32_t lastPar = std::min(Range.EndPos.Par, Doc.GetParCount() - 1);
  for (std::int32_t par = Range.StartPos.Par; par <= lastPar; ++par) {
    const TPar* p = Doc.GetPar(par);
    const TMemory& s = p->Content;
    const std::int32_t from = par == Range.StartPos.Par ? p->OffsetToStreamPos(Range.StartPos.Offset) : 0;
    const std::int32_t to = par == Range.EndPos.Par ? (Range.EndPos.Offset == 0               ? 0
                                                    : Range.EndPos.Offset >= p->GetLength() ? s.Size
                                                                                            : p->OffsetToStreamPos(Range.EndPos.Offset))
                                                   : s.Size;
    for (TContentCursor k(s, from); !k.AtEnd() && k.Pos() < to; k.Next()) {
      if (k.AtText()) {
        Content.AppendString(k.Text().substr(0, static_cast<std::size_t>(to - k.Pos())));
        continue;
      }
      const TContentRecord r = k.Record();
      switch (r.Code) {
        case ccFieldStart:
        case ccFieldEnd:
        case ccPicture:
        case ccObject: break;  // the objects stay where they are
        case ccSectionBreak:
        case ccCellEnd:
        case ccRowEnd: AppendContentRecord(Content, ccSpecialChar, scParagraphMark); break;
        default: AppendContentRecord(Content, r.Code, r.GetValue()); break;
      }
    }
    if (par < Range.EndPos.Par) AppendPieceEnd(Content, &p->ParFormat());
  }
}

namespace {

// Where Pos lies after Range was replaced by the text from Range's start to NewEnd.
TTextPos shiftPos(const TTextPos& pos, const TFragment& range, const TTextPos& newEnd) {
  if (CompareTextPos(pos, range.StartPos) < 0) return pos;
  if (CompareTextPos(pos, range.EndPos) < 0) return newEnd;
  TTextPos moved = pos;
  if (pos.Par == range.EndPos.Par) {
    moved.Par = newEnd.Par;
    moved.Offset = newEnd.Offset + (pos.Offset - range.EndPos.Offset);
  } else {
    moved.Par = pos.Par + (newEnd.Par - range.EndPos.Par);
  }
  return moved;
}

}  // namespace

TFragment CopyRangeTo(TDoc& Doc, const TFragment& Range, const TTextPos& Pos, std::uint32_t Flags) {
  TFragment placed{Pos, Pos};
  if (CompareTextPos(Range.StartPos, Range.EndPos) >= 0) return placed;
  TMemory content;
  TTextPos at = Pos;
  if (Flags & crMove) {
    if (CompareTextPos(Pos, Range.StartPos) > 0 && CompareTextPos(Pos, Range.EndPos) < 0)
      throw EQuilloraError("A range cannot be moved into itself.");
    checkInsertPosition(Doc, Range.StartPos, false);
    checkInsertPosition(Doc, Range.EndPos, false);
    TCharFormat start;
    Doc.GetRawCharFormatAt(Range.StartPos.Par, Range.StartPos.Offset, start);
    Doc.SaveEdgeFormats(Range.StartPos, Range.EndPos);
    // The removed content, with the format of its start put first.
    auto* step = new TInsDelOperation(&Doc, 1);
    step->StartPar = Range.StartPos.Par;
    step->StartOffset = Range.StartPos.Offset;
    step->EndPar = Range.EndPos.Par;
    step->EndOffset = Range.EndPos.Offset;
    step->ParCount = Range.EndPos.Par - Range.StartPos.Par;
    step->Story = static_cast<std::uint8_t>(Doc.GetStoryOfPar(Range.StartPos.Par));
    // The moved objects are in the text before and after the move, in its
    // old or its new place: neither step owns them, and they stay listed.
    step->OwnsObjects = 0;
    step->FieldMarksKept = Doc.FieldMarksAtCut;
    Doc.FieldMarksAtCut = NoIndex;
    step->Redo();
    for (int f = 0; f < CharFormatFieldCount; ++f) AppendContentRecord(content, static_cast<std::uint8_t>(f), start.Field(f));
    content.Append(step->Content.Data, step->Content.Size);
    Doc.AddSubOperation(step);
    at = shiftPos(Pos, Range, Range.StartPos);
  } else {
    CopyRangeContent(Doc, Range, content);
  }
  placed.StartPos = at;
  placed.EndPos = InsertContentAt(Doc, content, at, (Flags & crMove) ? ifKeepObjectsOwned : 0,
                                  Doc.GetStoryOfPar(at.Par), CountPieces(content));
  return placed;
}

