#pragma once
// The insertion primitives: prepared content (a paragraph stream extended
// over several paragraphs: byte 29 ends a paragraph, 30 and a TParFormat
// after it give that paragraph's format) inserted as one insert-and-delete
// step of the open operation, plain text turned into prepared content, and
// the small step recorders of paste, tables and lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;
class TField;

// The field-mark bracket of one edit: lifts the marks the edit would disturb
// and restores them after it, unless the caller brackets the edit itself
// (Owned false). A bracket left open by a failed edit is dropped.
class TFieldMarksBracket {
 public:
  TFieldMarksBracket(TDoc& Doc, bool Owned);
  ~TFieldMarksBracket();
  TFieldMarksBracket(const TFieldMarksBracket&) = delete;
  TFieldMarksBracket& operator=(const TFieldMarksBracket&) = delete;
  void Lift(const TTextPos& Start, const TTextPos& End, std::uint8_t Mode);
  void Restore(const TTextPos& Old, const TTextPos& New);
  bool Owned() const { return owned_; }

 private:
  TDoc& doc_;
  bool owned_;
  bool open_ = false;
  std::size_t depth_ = 0;
};

// A hyperlink whose text is its own address, so that an edit of the text
// changes the address with it.
struct TFollowedLink {
  TField* Field = nullptr;
  std::u16string Target;  // the address, with "#" and the bookmark when it names one
};
// The hyperlinks meeting Start..End within one paragraph (not exactly that
// range) whose displayed text equals their address.
std::vector<TFollowedLink> CollectFollowedLinks(TDoc& Doc, const TTextPos& Start, const TTextPos& End);
// After the edit, each collected link still in paragraph Par (where the edit
// left them) whose text changed gets the text as its new address (split at
// its first "#" into address and bookmark) as a step; a screen tip that was
// the old address becomes the new text.
void FollowLinkTexts(TDoc& Doc, const std::vector<TFollowedLink>& Links, std::int32_t Par);

// Flags of the insertion primitives (and of the typing kinds that pass them on).
constexpr std::uint32_t ifContentClosed = 0x0001;     // the content already returns to the insertion format
constexpr std::uint32_t ifSelectInserted = 0x0002;    // select the inserted text afterwards
constexpr std::uint32_t ifKeepObjectsOwned = 0x0004;  // the objects the content refers to stay owned elsewhere
constexpr std::uint32_t ifSmartSpacing = 0x0020;      // adjust the spaces at both ends
constexpr std::uint32_t ifMayTakeFinalMark = 0x0080;  // a replaced range may take the story's last mark
constexpr std::uint32_t ifUnicodeText = 0x0800;       // plain text is UTF-16 (little-endian code units)
constexpr std::uint32_t ifOutsideTable = 0x4000;      // the paragraph counts as outside a table
// CopyRangeTo: move the range instead of copying it.
constexpr std::uint32_t crMove = 0x2000;

// Inserts prepared content at Pos (in Story) inside the open operation and
// returns the position after it; ParCount is the number of paragraph ends in
// it. Unless ifContentClosed, the content is closed with records that return
// to the format in force at Pos, so the text after it keeps its format. The
// post-actions caret goes after the content (ifSelectInserted: the inserted
// text is selected).
TTextPos InsertContentAt(TDoc& Doc, TMemory& Content, const TTextPos& Pos, std::uint32_t Flags, std::int32_t Story,
                         std::int32_t ParCount);
// The same with the story of Pos and the paragraph ends counted.
TTextPos InsertContentAt(TDoc& Doc, const TMemory& Content, const TTextPos& Pos, std::uint32_t Flags);
// Inserts plain text at Pos inside the open operation: 8-bit text, or UTF-16
// with ifUnicodeText. A carriage return or a line feed (a CR LF or LF CR pair
// once) ends a paragraph; tab, 11 (line break), 12 (page break), 15 (column
// break), 16 (non-breaking hyphen), 31 (optional hyphen), 150 and 151 (en and
// em dash) and 160 (no-break space) become special characters, as do the
// UTF-16 dashes and spaces the document stores so; in the main text outside
// a table the bytes 12, 0, k (k a break kind 0-3) are a section break of
// kind k; other control characters are dropped. In a table page and column
// breaks become line breaks. UTF-16 characters the running font's code page
// lacks are stored as wide characters in a font that has them. The text takes
// Format when given (the typing kinds pass the typing format), else the
// format in force at Pos. Returns the position after it (Pos when nothing
// was inserted).
TTextPos InsertPlainText(TDoc& Doc, const TMemory& Text, const TTextPos& Pos, std::uint32_t Flags,
                         const TCharFormat* Format = nullptr);
// The face name of a font that has a glyph for C: the font of Format, the
// fonts the document's text names (last paragraph first), the common faces,
// the favourite fonts, then every installed family; empty when none has it.
std::string FindFontForChar(TDoc& Doc, char16_t C, const TCharFormat& Format);
// Deletes Start..End and inserts prepared content in its place, one bracket;
// the new content takes the place (and after it the format) of the old text.
TTextPos ReplaceRangeWithContent(TDoc& Doc, const TTextPos& Start, const TTextPos& End, std::uint32_t Flags,
                                 std::int32_t ParCount, TMemory& Content);
// Turns the mark character at Par, Offset into Kind (2, 6, 7, 8: special
// characters; 4: a cell end) as a step.
void ChangeMarkKind(TDoc& Doc, std::int32_t Par, std::int32_t Offset, std::uint8_t Kind);
// Moves paragraphs First..Last before Dest as a step.
void AddMoveParagraphsStep(TDoc& Doc, std::int32_t First, std::int32_t Last, bool LiftMarks, std::int32_t Dest);

// The content of Range (inside its story) as prepared content that starts with
// the format in force at the range's start. Fields, pictures and objects are
// left out (their results and text stay); a section break becomes a paragraph mark.
void CopyRangeContent(TDoc& Doc, const TFragment& Range, TMemory& Content);
// Copies Range to Pos (or moves it there with crMove) inside the open
// operation and returns where the text lies afterwards. A copy leaves fields,
// pictures and objects out as CopyRangeContent does; a move keeps them. Pos
// may not lie inside a moved range.
TFragment CopyRangeTo(TDoc& Doc, const TFragment& Range, const TTextPos& Pos, std::uint32_t Flags);
// Places the caret (and the post-actions caret) at Pos without a selection.
void SetEditCaret(TDoc& Doc, const TTextPos& Pos);
