/*
 * Finds which field mark touches the caret and overlays the input language or format brush on
 * Doc.TypingFormat. The brush and the language come from optional DocServices handlers; where one
 * is not installed, its step is skipped.
 */
#include "document/model/CaretFormats.h"

#include <algorithm>

#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"

int FieldMarkBesideCaret(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  if (Par < 0 || Par >= Doc.GetParCount()) return bmNone;
  // Just after the character before the caret.
  TContentCursor k(Doc.GetPar(Par)->Content);
  // A paragraph with fewer characters than Offset has no such place, so the answer is bmNone.
  if (k.SkipChars(Offset) < Offset) return bmNone;
  bool first = true;
  for (; k.AtRecord(); k.Next()) {
    const std::uint8_t code = k.Code();
    // Format records are passed over without clearing first, so a field start behind them still
    // counts.
    if (code <= ccLastFormat) continue;
    if (code == ccFieldStart) return first ? bmFieldStart : bmNone;
    if (code != ccFieldEnd) return bmNone;
    // After a field end, a following field start no longer counts; the scan goes on only for
    // further field ends.
    first = false;
    const auto* f = Doc.Refs.GetAs<TField>(k.Value());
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
        // Unset fields of the picked format leave the typing format's own values in place.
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
