#pragma once
// Typing and text input: the workers through which typed and programmatic
// text enters a document at the caret or over the selection (prepared
// content, plain text, a replaced range), the deletion of a multiple
// selection before typing over it, and the preparation of the selection.
#include <cstdint>

#include "core/containers/Memory.h"
#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;

// Adjusts the selection before input: a single range that cuts into a table
// row gives up a covered cell's mark; several ranges, a range touching a
// note's closing mark or one cutting table rows otherwise collapse to the
// end of the first range.
void PrepareSelectionForTyping(TDoc& Doc);
// Worker of okInputContent: prepared content at the caret or over the first
// selected range.
void InputContent(TDoc& Doc, TMemory& Content, std::int32_t ParCount, std::uint32_t Flags);
// Worker of okInputText: plain text (8-bit, or UTF-16 with ifUnicodeText) at
// the caret or over the first selected range, in the typing format. In
// overtype mode a typed character replaces the one after the caret (never
// the paragraph mark); Enter at a paragraph's end starts the style's next
// style; Enter in an empty list item ends the list.
void InputText(TDoc& Doc, const TMemory& Text, std::uint32_t Flags);
// Worker of okReplaceRange: Start..End replaced by plain text in the format
// of the replaced text. A hyperlink whose exact text is replaced becomes
// plain text; during Find and Replace the replaced paragraphs keep their
// formats.
void ReplaceRangeText(TDoc& Doc, const TTextPos& Start, const TTextPos& End, std::uint32_t Flags,
                      const TMemory& Text);
// Worker of okDeleteForTyping: deletes every selected range (every cell of a
// selection of whole cells), leaving a hidden marker bookmark at each, and
// starts typing at several places.
void DeleteSelectionForTyping(TDoc& Doc);

// Sets the language and font of Format, the format new text is typed in:
// the clipboard's locale while its plain text is pasted, the system's or the
// document's default language when asked, else the language of the current
// format when it and the active keyboard layout are both Western (code page
// 1252), else the keyboard layout's language; a language forced for new text
// wins. When the language changes, the font becomes the same face in the
// language's character set.
void ChooseInputLanguage(TDoc& Doc, TCharFormat& Format);

// The language at the caret: that of the current character format; when the
// selection mixes languages, that of the first selected character.
std::int32_t GetCaretLanguage(const TDoc& Doc);

// Worker of okFastNavigation: the dispatcher's slot Slot (0-9) gets this
// document and a hidden bookmark around each selected range (or at the
// caret), named "__fastnav" and the smallest free number.
void SetFastNavigationMarks(TDoc& Doc, std::int32_t Slot);

// The prefix of the marker bookmarks of typing at several places.
constexpr char16_t MultiTypingMarkPrefix = 1;
