#include "operations/Editing.h"

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"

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
  for (std::int32_t i = 0; i < content.Size;) {
    const std::uint8_t b = content.Data[i];
    if (b == 0) {
      i += ContentRecordSize;
    } else if (b == PieceEnd) {
      spans = true;
      ++i;
      if (i < content.Size && content.Data[i] == PieceFormat) i += 1 + static_cast<std::int32_t>(sizeof(TParFormat));
      finalStart = i;
    } else {
      ++i;
    }
  }
  TCharFormat f = spans ? DefaultCharFormat : inForce;
  for (std::int32_t i = finalStart; i < content.Size;) {
    if (content.Data[i] != 0) {
      ++i;
      continue;
    }
    if (i + ContentRecordSize > content.Size) break;
    const TContentRecord r = ReadContentRecord(content.Data, i);
    if (r.Code <= ccLastFormat) f.Field(r.Code) = r.GetValue();
    i += ContentRecordSize;
  }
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

TTextPos InsertPlainText(TDoc& Doc, const TMemory& Text, const TTextPos& Pos, std::uint32_t Flags) {
  checkPosition(Doc, Pos, false);
  TMemory content;
  const TParFormat& format = Doc.GetPar(Pos.Par)->ParFormat;
  // A new paragraph's stream starts from the default format: the text after
  // each break (and the tail of the split paragraph) is given the format in
  // force at the insertion point again.
  TCharFormat inForce;
  formatAtInsertion(Doc, Pos, inForce);
  bool first = true;
  for (std::int32_t i = 0; i < Text.Size; ++i) {
    const std::uint8_t b = Text.Data[i];
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < Text.Size && Text.Data[i + 1] == '\n') ++i;
      AppendContentRecord(content, ccSpecialChar, scParagraphMark);
      content.AppendByte(PieceEnd);
      if (first) {
        // The first piece always carries the format of its paragraph.
        content.AppendByte(PieceFormat);
        content.Append(&format, sizeof(TParFormat));
        first = false;
      }
      for (int f = 0; f < CharFormatFieldCount; ++f)
        if (inForce.Field(f) != DefaultCharFormat.Field(f))
          AppendContentRecord(content, static_cast<std::uint8_t>(f), inForce.Field(f));
    } else if (b == '\t') {
      AppendContentRecord(content, ccSpecialChar, scTab);
    } else if (b >= 32) {
      content.AppendByte(b);
    }
  }
  return InsertContent(Doc, content, Pos, Flags);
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

void InputText(TDoc& Doc, const TMemory& Text, std::uint16_t /*Flags*/) {
  TTextPos at = Doc.Caret;
  if (!Doc.Selection->IsEmpty()) {
    TFragment bounds;
    Doc.Selection->GetBounds(bounds);
    DeleteText(Doc, Doc.Selection, nullptr, nullptr, 0);
    at = bounds.StartPos;
  }
  setCaret(Doc, InsertPlainText(Doc, Text, at, 0));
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
