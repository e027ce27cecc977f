#include "document/model/CaretFormats.h"

#include <algorithm>

#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"

int FieldMarkBesideCaret(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  if (Par < 0 || Par >= Doc.GetParCount()) return bmNone;
  const TMemory& c = Doc.GetPar(Par)->Content;
  std::int32_t pos = 0, chars = 0;
  // Just after the character before the caret.
  while (pos < c.Size && chars < Offset) {
    if (c.Data[pos] != 0) {
      const std::int32_t end = ContentRunEnd(c, pos);
      const std::int32_t take = std::min(end - pos, Offset - chars);
      pos += take;
      chars += take;
      continue;
    }
    if (pos + ContentRecordSize > c.Size) return bmNone;
    const std::uint8_t code = ReadContentRecord(c.Data, pos).Code;
    pos += ContentRecordSize;
    if (code >= ccSpecialChar && code <= ccObject) ++chars;
  }
  if (chars < Offset) return bmNone;
  bool first = true;
  while (pos + ContentRecordSize <= c.Size && c.Data[pos] == 0) {
    const TContentRecord r = ReadContentRecord(c.Data, pos);
    pos += ContentRecordSize;
    if (r.Code <= ccLastFormat) continue;
    if (r.Code == ccFieldStart) return first ? bmFieldStart : bmNone;
    if (r.Code != ccFieldEnd) return bmNone;
    first = false;
    const auto* f = Doc.Refs.GetAs<TField>(r.GetValue());
    if (f && (f->Kind == FieldKindCode || f->Kind == FieldKindNoteReference || f->Kind == FieldKindNoteMark))
      return bmFieldEnd;
  }
  return bmNone;
}

void ApplyInputLanguageToTyping(TDoc& Doc) {
  if (auto apply = DocServices().ApplyInputLanguage) apply(&Doc, Doc.TypingFormat);
}

void ApplyFormatBrushToTyping(TDoc& Doc) {
  const TDocServices& s = DocServices();
  switch (s.FormatBrushMode ? s.FormatBrushMode() : 0) {
    case 2:
      if (const TCharFormat* picked = s.PickedFormat ? s.PickedFormat() : nullptr) {
        for (int i = 0; i < CharFormatFieldCount; ++i)
          if (picked->Field(i) != FormatUnset) Doc.TypingFormat.Field(i) = picked->Field(i);
        ApplyInputLanguageToTyping(Doc);
      }
      break;
    case 4:
      if (s.HighlighterColor) Doc.TypingFormat.Highlight = s.HighlighterColor();
      break;
    case 5:
      if (s.FontBrushColor) Doc.TypingFormat.Color = s.FontBrushColor();
      break;
    default: break;
  }
}
