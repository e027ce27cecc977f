#include "operations/Editing.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/text/Units.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "platform/nls/CodePages.h"

namespace {

void checkPosition(const TDoc& doc, const TTextPos& pos, bool allowDocEnd) {
  if (allowDocEnd && pos.Par == doc.GetParCount() && pos.Offset == 0) return;
  if (pos.Par < 0 || pos.Par >= doc.GetParCount() || pos.Offset < 0 ||
      pos.Offset >= doc.GetPar(pos.Par)->GetLength())
    throw EQuilloraError(FormatMessage("Invalid text position (paragraph %d, offset %d).", pos.Par, pos.Offset));
}

// The format in force at the insertion point: that of the character before
// it (of the first character at offset 0).
void formatAtInsertion(const TDoc& doc, const TTextPos& pos, TCharFormat& format) {
  doc.GetRawCharFormatAt(pos.Par, pos.Offset > 0 ? pos.Offset - 1 : 0, format);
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

void setCaret(TDoc& doc, const TTextPos& pos) {
  PlaceCaret(doc, pos, PlaceCaretCollapse);
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = pos;
  pa.Selection->Clear();
}

void inputTextWorker(TDoc& doc, TOperationArgs& args) {
  const auto* text = static_cast<const TMemory*>(args.Arg(0));
  if (!text) throw EQuilloraError("No text to insert.");
  InputText(doc, *text, args.Word(1));
}

void deleteTextWorker(TDoc& doc, TOperationArgs& args) {
  DeleteText(doc, static_cast<const TCompoundFragment*>(args.Arg(0)), static_cast<const TTextPos*>(args.Arg(1)),
             static_cast<const TFragment*>(args.Arg(2)), args.Word(3));
}

}  // namespace

TTextPos InsertContent(TDoc& Doc, const TMemory& Content, const TTextPos& Pos, std::uint32_t Flags) {
  checkPosition(Doc, Pos, false);
  TTextPos end = Pos;
  if (Content.Size == 0) return end;
  auto* step = new TInsDelOperation(&Doc, 0);
  step->Content.Assign(Content);
  TCharFormat inForce;
  formatAtInsertion(Doc, Pos, inForce);
  closeContentFormat(step->Content, inForce);
  step->StartPar = Pos.Par;
  step->StartOffset = Pos.Offset;
  step->ParCount = CountPieces(Content);
  step->Story = static_cast<std::uint8_t>(Doc.GetStoryOfPar(Pos.Par));
  step->OwnsObjects = (Flags & ifKeepObjectsOwned) ? 0 : 1;
  step->Redo();
  end.Par = step->EndPar;
  end.Offset = step->EndOffset;
  Doc.AddSubOperation(step);  // frees the step while recording is suspended
  return end;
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

// Appends one UTF-16 character: as a byte of the font's code page when it has
// it (and it is one byte there), else as a wide character.
void appendWideChar(TMemory& content, char16_t c, std::uint32_t codePage) {
  if (c >= 32 && c < 127) {
    content.AppendByte(static_cast<std::uint8_t>(c));
    return;
  }
  if (c >= 0xD800 && c <= 0xDFFF) {
    AppendContentRecord(content, ccWideChar, c);
    return;
  }
  const WCHAR w = c;
  char bytes[4] = {};
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &w, 1, bytes, 4, nullptr, &usedDefault);
  const auto b = static_cast<std::uint8_t>(bytes[0]);
  WCHAR back = 0;
  if (n == 1 && !usedDefault && b >= 32 && !IsDBCSLeadByteEx(codePage, b) &&
      MultiByteToWideChar(codePage, 0, bytes, 1, &back, 1) == 1 && back == w) {
    content.AppendByte(b);
  } else {
    AppendContentRecord(content, ccWideChar, c);
  }
}

}  // namespace

TTextPos InsertPlainText(TDoc& Doc, const TMemory& Text, const TTextPos& Pos, std::uint32_t Flags,
                         const TCharFormat* Format) {
  checkPosition(Doc, Pos, false);
  TMemory content;
  const TParFormat& format = Doc.GetPar(Pos.Par)->ParFormat;
  const bool inTable = format.InTable != 0 && format.InTable != FormatUnset;
  // A new paragraph's stream starts from the default format: the text after
  // each break (and the tail of the split paragraph) is given the running
  // format again.
  TCharFormat inForce;
  formatAtInsertion(Doc, Pos, inForce);
  const TCharFormat running = Format ? *Format : inForce;
  if (Format)
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (running.Field(f) != inForce.Field(f)) AppendContentRecord(content, static_cast<std::uint8_t>(f), running.Field(f));
  const std::uint32_t codePage = CodePageOfFont(running.Font);
  const bool unicode = (Flags & ifUnicodeText) != 0;
  const std::int32_t count = unicode ? Text.Size / 2 : Text.Size;
  auto at = [&](std::int32_t i) -> std::uint32_t {
    return unicode ? static_cast<std::uint32_t>(Text.Data[2 * i] | Text.Data[2 * i + 1] << 8) : Text.Data[i];
  };
  bool first = true;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t c = at(i);
    if (c == '\r' || c == '\n') {
      if (i + 1 < count && at(i + 1) == (c == '\r' ? '\n' : '\r')) ++i;
      AppendContentRecord(content, ccSpecialChar, scParagraphMark);
      // The first piece always carries the format of its paragraph.
      AppendPieceEnd(content, first ? &format : nullptr);
      first = false;
      for (int f = 0; f < CharFormatFieldCount; ++f)
        if (running.Field(f) != DefaultCharFormat.Field(f))
          AppendContentRecord(content, static_cast<std::uint8_t>(f), running.Field(f));
      continue;
    }
    std::uint8_t kind = c < 256 ? controlCharKind(c) : 0;
    if (unicode && !kind && c >= 256) {
      const std::uint8_t special = GetSpecialCharKind(static_cast<char16_t>(c));
      if (special != 255) kind = special;
    }
    if (kind) {
      // In a table, page and column breaks become line breaks.
      if (inTable && (kind == scPageBreak || kind == scColumnBreak)) kind = scLineBreak;
      AppendContentRecord(content, ccSpecialChar, kind);
    } else if (c < 32) {
      // other control characters are dropped
    } else if (unicode) {
      appendWideChar(content, static_cast<char16_t>(c), codePage);
    } else {
      content.AppendByte(static_cast<std::uint8_t>(c));
    }
  }
  // The content's own records end in the format in force (InsertContent closes it).
  return InsertContent(Doc, content, Pos, Flags & ~ifUnicodeText);
}

void CopyRangeContent(TDoc& Doc, const TFragment& Range, TMemory& Content) {
  Content.SetSize(0);
  checkPosition(Doc, Range.StartPos, false);
  checkPosition(Doc, Range.EndPos, true);
  if (CompareTextPos(Range.StartPos, Range.EndPos) >= 0) return;
  TCharFormat start;
  Doc.GetRawCharFormatAt(Range.StartPos.Par, Range.StartPos.Offset, start);
  for (int f = 0; f < CharFormatFieldCount; ++f) AppendContentRecord(Content, static_cast<std::uint8_t>(f), start.Field(f));
  const std::int32_t lastPar = std::min(Range.EndPos.Par, Doc.GetParCount() - 1);
  for (std::int32_t par = Range.StartPos.Par; par <= lastPar; ++par) {
    const TPar* p = Doc.GetPar(par);
    const TMemory& s = p->Content;
    const std::int32_t from = par == Range.StartPos.Par ? p->OffsetToStreamPos(Range.StartPos.Offset) : 0;
    const std::int32_t to = par == Range.EndPos.Par ? (Range.EndPos.Offset == 0 ? 0 : p->OffsetToStreamPos(Range.EndPos.Offset))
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
    if (par < Range.EndPos.Par) AppendPieceEnd(Content, &p->ParFormat);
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
    checkPosition(Doc, Range.StartPos, false);
    checkPosition(Doc, Range.EndPos, false);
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
  placed.EndPos = InsertContent(Doc, content, at, 0);
  return placed;
}

void DeleteRange(TDoc& Doc, const TFragment& Range, std::uint32_t Flags) {
  if (IsFragmentEmpty(Range)) return;
  checkPosition(Doc, Range.StartPos, false);
  checkPosition(Doc, Range.EndPos, true);
  if (CompareTextPos(Range.StartPos, Range.EndPos) > 0) throw EQuilloraError("Invalid text range.");
  const bool toDocEnd = Range.EndPos.Par == Doc.GetParCount();
  if (toDocEnd && (Range.StartPos.Offset != 0 || Range.StartPos.Par == 0))
    throw EQuilloraError("Only whole paragraphs can be removed at the end of a document.");
  auto* step = new TInsDelOperation(&Doc, 1);
  step->StartPar = Range.StartPos.Par;
  step->StartOffset = Range.StartPos.Offset;
  step->EndPar = Range.EndPos.Par;
  step->EndOffset = Range.EndPos.Offset;
  step->ParCount = Range.EndPos.Par - Range.StartPos.Par;
  step->Story = static_cast<std::uint8_t>(Doc.GetStoryOfPar(Range.StartPos.Par));
  step->OwnsObjects = (Flags & ifKeepObjectsOwned) ? 0 : 1;
  step->FieldMarksKept = Doc.FieldMarksAtCut;
  Doc.FieldMarksAtCut = NoIndex;
  step->Redo();
  Doc.AddSubOperation(step);
}

void InputText(TDoc& Doc, const TMemory& Text, std::uint16_t Flags) {
  TTextPos at = Doc.Caret;
  if (!Doc.Selection->IsEmpty()) {
    TFragment bounds;
    Doc.Selection->GetBounds(bounds);
    DeleteText(Doc, Doc.Selection, nullptr, nullptr, 0);
    at = bounds.StartPos;
  }
  setCaret(Doc, InsertPlainText(Doc, Text, at, Flags & ifUnicodeText));
}

void DeleteText(TDoc& Doc, const TCompoundFragment* Fragments, const TTextPos* Caret, const TFragment* Range,
                std::uint16_t /*Flags*/) {
  TTextPos caret = Doc.Caret;
  if (Range) {
    DeleteRange(Doc, *Range, 0);
    caret = Range->StartPos;
  } else if (Fragments) {
    // A private copy: the fragments may be the selection, which the refresh replaces.
    TCompoundFragment* copy = AllocCompoundFragment();
    copy->Assign(*Fragments);
    copy->Normalize();
    for (std::int32_t i = copy->GetCount() - 1; i >= 0; --i) DeleteRange(Doc, *copy->GetItem(i), 0);
    caret = copy->GetItem(0)->StartPos;
    ReleaseCompoundFragment(copy);
  }
  if (Caret) caret = *Caret;
  caret.Line = 0;
  setCaret(Doc, caret);
}

void RegisterEditingWorkers() {
  SetOperationWorker(okInputText, inputTextWorker);
  SetOperationWorker(okDeleteText, deleteTextWorker);
}
