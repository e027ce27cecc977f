#pragma once
// Helpers of the caret formats (UpdateCaretFormats in Selection.cpp): what
// stands beside the caret in the content stream, and the format brush.
#include <cstdint>

class TDoc;

// What follows the character before offset Offset of paragraph Par (the
// paragraph's start for offset 0) in its content stream:
// bmFieldEnd when the field-end marks there include one of a code field, a
// note reference or a note mark; bmFieldStart when the next record there is a
// field start; bmNone otherwise.
constexpr int bmNone = 0, bmFieldEnd = 1, bmFieldStart = 2;
int FieldMarkBesideCaret(const TDoc& Doc, std::int32_t Par, std::int32_t Offset);

// The main window's format-brush mode applied to TypingFormat: 2 the picked
// format's set fields (then the input language), 4 the highlighter colour,
// 5 the font-colour brush's colour.
void ApplyFormatBrushToTyping(TDoc& Doc);

// TypingFormat adjusted to the input language (when the keyboard service is there).
void ApplyInputLanguageToTyping(TDoc& Doc);
