#pragma once
// TPar: one paragraph. Its content is one byte stream in which runs of 8-bit
// text (bytes 32 and up, in the code page of the font in force) alternate with
// 8-byte records (TContentRecord). Beside it the paragraph keeps its
// character text (one byte per character position) and, on demand, a UTF-16
// copy. Paragraphs come from a pool (AllocPar / ReleasePar), new ones cut
// from blocks of many; state that most paragraphs never need (spell check,
// list numbering, word lists, the UTF-16 copy, a merged cell's first
// paragraph) is kept in a side record made on first need.
//
// Stream layout of a record: byte 0 = 0, byte 1 = code, byte 2 unused,
// bytes 3-6 = value (little-endian int32), byte 7 = 1. A 0 byte therefore
// always starts a record, and a 1 just before a position ends one, so the
// stream can be walked both ways. Code outside this file and Par.cpp reads
// the stream through TContentCursor (ContentCursor.h).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "core/containers/SmallList.h"
#include "document/model/Formats.h"
#include "document/model/RefTable.h"
#include "document/model/SharedParFormat.h"

class TDoc;
class TPar;
struct TParWordLists;
class TLine;
class TAutoList;
class TField;
class TSection;

constexpr std::int32_t ContentRecordSize = 8;

// Record codes 0-22 set the TCharFormat field of the same number.
enum TContentCode : std::uint8_t {
  ccLastFormat = 22,
  ccSpecialChar = 23,  // value: special character code (low byte)
  ccWideChar = 24,     // value: UTF-16 code unit (low word)
  ccSectionBreak = 25, // value: id of the TSection the break closes; ends the paragraph
  ccCellEnd = 26,      // ends the paragraph
  ccRowEnd = 27,       // value: id of the row's TTableRow; ends the paragraph
  ccPicture = 28,      // value: id of the TDocObject
  ccObject = 29,       // value: id of the TDocObject
  ccFieldStart = 30,   // value: id of the TField
  ccFieldEnd = 31,     // value: id of the same TField
};

// Special characters (value of a code-23 record, and their character-text bytes).
enum TSpecialChar : std::uint8_t {
  scParagraphMark = 2,
  scColumnBreak = 6,
  scLineBreak = 7,
  scPageBreak = 8,
  scTab = 9,
  scNonBreakingSpace = 12,
  scNonBreakingHyphen = 13,
  scEmDash = 14,
  scEnDash = 15,
  scOptionalHyphen = 16,
  scNoteReference = 17,
  scEnSpace = 19,
  scEmSpace = 20,
  scQuarterEmSpace = 21,
};

// Character-text bytes of the records that are not special characters.
constexpr std::uint8_t ctSectionBreak = 3, ctCellEnd = 4, ctRowEnd = 5, ctPicture = 10, ctObject = 11,
                       ctWideChar = 18;

struct TContentRecord {
  std::uint8_t Start = 0;
  std::uint8_t Code = 0;
  std::uint8_t Spare = 0;
  std::uint8_t Value[4] = {0, 0, 0, 0};
  std::uint8_t End = 1;

  std::int32_t GetValue() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value[0]) | static_cast<std::uint32_t>(Value[1]) << 8 |
                                     static_cast<std::uint32_t>(Value[2]) << 16 |
                                     static_cast<std::uint32_t>(Value[3]) << 24);
  }
  void SetValue(std::int32_t V) {
    auto u = static_cast<std::uint32_t>(V);
    Value[0] = static_cast<std::uint8_t>(u);
    Value[1] = static_cast<std::uint8_t>(u >> 8);
    Value[2] = static_cast<std::uint8_t>(u >> 16);
    Value[3] = static_cast<std::uint8_t>(u >> 24);
  }
};
static_assert(sizeof(TContentRecord) == ContentRecordSize);

// The record at byte Pos of a stream (Pos + 8 <= Size).
inline TContentRecord ReadContentRecord(const std::uint8_t* Data, std::int32_t Pos) {
  TContentRecord r;
  std::memcpy(&r, Data + Pos, sizeof r);
  return r;
}
// True for the codes that occupy a character position (23-29).
inline bool IsCharCode(std::uint8_t Code) { return Code >= ccSpecialChar && Code <= ccObject; }
// The character-text byte of a record that occupies a character position.
std::uint8_t CharTextOfRecord(std::uint8_t Code, std::int32_t Value);

void AppendContentRecord(TMemory& Memory, std::uint8_t Code, std::int32_t Value);
// Returns the byte after the inserted record.
std::int32_t InsertContentRecord(TMemory& Memory, std::int32_t Pos, std::uint8_t Code, std::int32_t Value);
// Byte position of the end of the text run that starts at Pos (the next 0 byte or the end).
std::int32_t ContentRunEnd(const TMemory& Memory, std::int32_t Pos);
// Byte position of the item (text byte or record) before Pos, walking backwards.
std::int32_t ContentPrevItem(const TMemory& Memory, std::int32_t Pos);

// Flags bits of a paragraph.
constexpr std::uint16_t ParLaidOut = 0x01;
constexpr std::uint16_t ParNormalized = 0x02;
constexpr std::uint16_t ParIsLabel = 0x04;  // the paragraph is the rendered list label of another
constexpr std::uint16_t ParNeedsWide = 0x08;
constexpr std::uint16_t ParWideCurrent = 0x10;
constexpr std::uint16_t ParWordsCurrent = 0x20;
constexpr std::uint16_t ParRaised = 0x40;
constexpr std::uint16_t ParHasObject = 0x80;
constexpr std::uint16_t ParHasRule = 0x100;

// Field kinds and the field type that the stream cares about.
constexpr std::int32_t FieldKindCode = 0, FieldKindBookmark = 1, FieldKindNoteText = 2, FieldKindNoteReference = 3,
                       FieldKindNoteMark = 4;
constexpr std::int32_t FieldTypeIndexEntry = 4, FieldTypeSymbol = 57;

// One spell mark: a character range and its kind.
struct TSpellMark {
  std::int32_t From;
  std::int32_t To;
  std::int32_t Kind;
};
// The kind of mark that is not a spelling error.
constexpr std::int32_t SpellMarkOther = 0x800000;

// What a paragraph saves while layout tries a layout on trial. It owns the
// saved lines until RestoreState hands them back to the paragraph; a state
// never restored frees them.
struct TParSavedState {
  TParSavedState() = default;
  ~TParSavedState();
  TParSavedState(const TParSavedState&) = delete;
  TParSavedState& operator=(const TParSavedState&) = delete;
  // Frees the saved lines, if any.
  void ReleaseLines();

  TSmallList Lines;
  TMemory Content;
  TMemory CharText;
  std::uint16_t Flags = 0;
};

// What a paragraph's spell check found, valid only for the spellcheck
// generation Stamp. A paragraph makes it on its first check (TPar::EditSpell).
struct TParSpellState {
  std::int32_t Stamp = 0;
  std::int32_t CheckedFrom = 0;  // (0, 0): nothing checked yet
  std::int32_t CheckedTo = 0;
  // Text inside the checked range that an edit changed (or whose words'
  // results may depend on it): unchecked until checked again. (0, 0): none.
  std::int32_t StaleFrom = 0;
  std::int32_t StaleTo = 0;
  std::uint8_t HasErrorMarks = 0;
  std::uint8_t HasOtherMarks = 0;
  std::vector<TSpellMark> Marks;
  // What the language check measured: one value per spelling language in
  // each array (empty until the first language check).
  std::vector<std::int32_t> LanguageMarks1;
  std::vector<std::int32_t> LanguageMarks2;

  std::int32_t MarkCount() const { return static_cast<std::int32_t>(Marks.size()); }
};

// What the list numbering wrote on a paragraph. On a list paragraph: the
// level its label was numbered at, its number and a digest of what its label
// was last built from (0 none). On a label paragraph (ParIsLabel): the
// paragraph it labels, the number alignment (0 left, 1 centred, 2 right), how
// far its laid-out text was moved left (layout units) and, for a picture
// bullet, the picture's scale in percent. A paragraph makes it when the
// numbering first writes to it (TPar::EditListState).
struct TParListState {
  std::int64_t ListNumber = 0;
  std::uint64_t LabelKey = 0;
  std::int32_t ListEffectiveLevel = 0;
  std::int32_t LabelAlignment = 0;
  TPar* LabelOwner = nullptr;
  std::int32_t LabelShift = 0;
  std::int32_t LabelPictureScale = 100;
};

class TPar {
 public:
  TPar();
  ~TPar();
  TPar(const TPar&) = delete;
  TPar& operator=(const TPar&) = delete;

  TDoc* Doc = nullptr;
  // The owning document's table of referenced objects (fields, objects,
  // sections, lists); nil for a paragraph outside a document.
  TDocRefTable* Refs = nullptr;
  std::uint16_t Flags = 0;
  // Change stamps: every edit of the paragraph and every reuse from the
  // pool set them to 0. Nothing orders them, so 16 bits suffice.
  std::uint16_t EditStamp = 0;
  std::int32_t Index = 0;
  TSmallList Lines;  // of TLine, owned; empty until the first layout
  TMemory Content;
  TPar* LabelPar = nullptr;  // owned: the rendered list label
  // The space before and after (twips) that box formatting applied at the
  // last layout; -1 until it has (the format's own values apply then).
  std::int32_t LayoutSpaceBefore = -1;
  std::int32_t LayoutSpaceAfter = -1;

  // The paragraph format, one record shared by the paragraphs whose formats
  // are equal (SharedParFormat.h). EditParFormat is the one way to change it
  // in place: the paragraph gets a record of its own first. A reference from
  // ParFormat shows the record the paragraph held when it was taken: after
  // the paragraph's next EditParFormat, SetParFormat or ShareParFormat, read
  // ParFormat again.
  const TParFormat& ParFormat() const { return Format.Get(); }
  TParFormat& EditParFormat() {
    noteFormatChange();
    return Format.Edit();
  }
  void SetParFormat(const TParFormat& NewFormat) {
    noteFormatChange();
    Format.Set(NewFormat);
  }
  // Shares a format changed in place with the paragraphs of an equal one.
  void ShareParFormat() { Format.Share(); }

  // Length in character positions (also while the character text is given up).
  std::int32_t GetLength() const { return charText_.Size; }
  // The character text: one byte per character position, made from Content
  // (a text byte as it stands, a record by CharTextOfRecord). A paragraph far
  // from the view may give it up (DropCharText); reading it then makes it
  // again. A reference stays valid until the paragraph is paginated or edited.
  const TMemory& CharText() const {
    if (!HoldsCharText()) remakeCharText();
    return charText_;
  }
  // The same, for a caller that changes it alongside Content.
  TMemory& EditCharText() {
    if (!HoldsCharText()) remakeCharText();
    return charText_;
  }
  // The character-text byte at Offset (0 <= Offset < GetLength()), read from
  // Content through the cursor when the text was given up, without making it again.
  std::uint8_t CharAt(std::int32_t Offset) const;
  // Whether a character-text byte C is in the paragraph (read as CharAt reads).
  bool ContainsChar(std::uint8_t C) const;
  // Frees the character text and keeps the length.
  void DropCharText() { dropCharText(); }
  // The same for a reader that makes paragraph after paragraph: the text's
  // block goes to Spare when it is larger than Spare's own (freed then).
  void DropCharText(TMemory& Spare) { dropCharText(&Spare); }
  bool HoldsCharText() const { return charText_.Data != nullptr || charText_.Size == 0; }
  // The last offset a caret may take: before the mark (a paragraph mark, a
  // section break, a cell or row end), or after the last character of a
  // paragraph that ends its story without a mark.
  std::int32_t GetLastCaretOffset() const;
  // Makes the character text again from Content (after any change of Content).
  void RebuildCharText();
  // Drops redundant formatting records, puts field marks before formatting
  // changes at the same place, orders the formatting records of one place by
  // field and derives the flag bits again.
  void NormalizeContent();
  // The text as UTF-16, one unit per character position. BuildWideText and
  // GetWideText keep a copy (current while ParWideCurrent is set);
  // GetWideTextUncached reads that copy when it is current and otherwise
  // converts without keeping one, for a pass over every paragraph of a long
  // document that should not leave a copy behind on each.
  void BuildWideText();
  std::u16string GetWideText();
  std::u16string GetWideTextUncached();
  // Bytes held by the kept UTF-16 copy (0 when none is kept).
  std::int32_t WideTextBytes() const { return Rare ? Rare->WideText.Size : 0; }
  // In a merged table cell: the first paragraph of the cell that starts the
  // merge, as table layout found it (0 until it has).
  std::int32_t MergedCellValue() const { return Rare ? Rare->MergedCellValue : 0; }
  void SetMergedCellValue(std::int32_t Value) {
    if (Value != MergedCellValue()) EditRare().MergedCellValue = Value;
  }
  std::int32_t OffsetToStreamPos(std::int32_t Offset) const;
  // The section whose break (code 25) ends the paragraph, nil when it ends otherwise.
  TDocRefObject* GetSectionBreak() const;
  // Releases the lines. Without Rebuild the paragraph is also marked for
  // normalising again; with Rebuild it is normalised and laid out again for a
  // text width of Width twips (less its right indent).
  void RebuildLines(bool Rebuild, std::int32_t Width);
  // Lays the lines out again from line FromLine at Width layout units (the
  // lines from there on are released first); returns the line count.
  std::int32_t LayoutLines(std::int32_t FromLine, std::int32_t Width);
  std::int32_t GetLineCount() const { return Lines.Count; }
  TLine* GetLine(std::int32_t I) const { return Lines.Get<TLine>(I); }
  std::int32_t FindLine(std::int32_t Offset, std::int32_t LineHint, bool PreferPrevious) const;
  bool IsPaginated() const;
  // Some of its lines are on a page: a paragraph at the end of the pages laid
  // out so far may be placed only in part.
  bool HasPlacedLines() const;
  void SaveState(TParSavedState& Saved);
  void RestoreState(TParSavedState& Saved);
  // A new list (the caller's) of the offsets of the characters in a symbol
  // font, of code-24 characters and of the text inside SYMBOL fields.
  TList* GetSymbolCharOffsets();
  TAutoList* GetList() const;
  // A word character by the character tables, or an apostrophe in a language
  // that joins words with apostrophes (the language in force at Offset).
  bool IsWordChar(char16_t Char, std::int32_t Offset) const;
  // Builds the word lists unless they are current; then every record's Value
  // becomes the caller's paragraph number.
  void CollectWords(std::int32_t Value);
  bool HasListLabel() const;
  std::u16string GetListLabelText();
  // The label as text for other programs: a number as GetListLabelText gives
  // it (without what follows it), a bullet as the character it shows (a code
  // of a symbol font as its Unicode character, a picture bullet as U+2022);
  // empty without a label.
  std::u16string GetListLabelAsText();
  void ReleaseLines();

  // Renumbers the automatically numbered note references from the first
  // character of line FromLine on (the field marks and formatting records
  // just before it included). FootNumber and EndNumber hold the next number
  // of each kind and are carried by the caller across paragraphs; Section is
  // the paragraph's section (its note numbering styles). The note texts whose
  // mark changed are appended to ChangedNotes (when given) so that the
  // caller lays their paragraphs out again. True when any mark changed.
  bool UpdateNoteNumbers(std::int32_t FromLine, std::int32_t& FootNumber, std::int32_t& EndNumber,
                         const TSection& Section, TList* ChangedNotes = nullptr);
  // In a note's text: every note mark takes the mark text of the note's
  // reference when that is numbered automatically. True when any changed.
  bool UpdateNoteBodyMarks();
  // The note-text field that opens among the records at the paragraph's
  // start (the first paragraph of a note's text); nil elsewhere.
  const TField* NoteTextAtStart() const;

  // The spell-check state: an empty one (generation 0) until the first
  // check. EditSpell makes it; ForgetSpellCheck makes what it holds invalid
  // (generation 0) without freeing it.
  const TParSpellState& Spell() const { return Rare ? Rare->Spell : NoSpellState; }
  TParSpellState& EditSpell() { return EditRare().Spell; }
  void ForgetSpellCheck() {
    if (Rare) Rare->Spell.Stamp = 0;
  }
  // The list numbering's state: the defaults until the numbering writes.
  const TParListState& ListState() const { return Rare ? Rare->List : NoListState; }
  TParListState& EditListState() { return EditRare().List; }
  // The word lists of the word-frequency analysis (WordLists.h): nil until
  // CollectWords makes them.
  TParWordLists* GetWordLists() const { return Rare ? Rare->WordLists.get() : nullptr; }
  // Generation is the spellcheck manager's current generation: state kept
  // under another one is dropped first.
  void ResetSpellState(std::int32_t Generation);
  void MarkSpellChecked(std::int32_t From, std::int32_t To, std::int32_t Generation);
  void AddSpellMark(std::int32_t From, std::int32_t To, std::int32_t Kind, std::int32_t Generation);
  bool IsRangeSpellChecked(std::int32_t From, std::int32_t To, std::int32_t Generation) const;
  // Where the checked text that From lies in ends (From itself checked).
  std::int32_t SpellCheckedTo(std::int32_t From) const;
  // Removed characters at At were replaced by Inserted ones: the marks and
  // the checked range move with the text after the edit, marks over removed
  // text go, and [StaleFrom, StaleTo) of the new text loses its marks and
  // counts as unchecked. Kept only while the state is of a generation.
  void ShiftSpellState(std::int32_t At, std::int32_t Removed, std::int32_t Inserted, std::int32_t StaleFrom,
                       std::int32_t StaleTo);
  std::int32_t GetSpellMarkCount() const { return Spell().MarkCount(); }
  const TSpellMark& GetSpellMark(std::int32_t I) const { return Rare->Spell.Marks[static_cast<std::size_t>(I)]; }

 private:
  friend void ReleasePar(TPar* Par);
  // What most paragraphs never need, in one record made on first need.
  struct TRareState {
    TParSpellState Spell;
    TParListState List;
    std::unique_ptr<TParWordLists> WordLists;
    TMemory WideText;  // kept by BuildWideText
    std::int32_t MergedCellValue = 0;
    TRareState();
    ~TRareState();
  };
  static const TParSpellState NoSpellState;
  static const TParListState NoListState;
  std::unique_ptr<TRareState> Rare;
  TSharedParFormat Format;
  // Given up (DropCharText), its block is freed while Size keeps the length:
  // a null block with a size is the mark of text to be made again.
  mutable TMemory charText_;

  TRareState& EditRare();
  void remakeCharText() const;
  // The text is a cache of Content: giving it up changes nothing a reader sees.
  void dropCharText(TMemory* Spare = nullptr) const;
  friend class TParTextScope;
  // A format edit of a paragraph of a document: its repaint is not narrowed.
  void noteFormatChange();

  void MoveFieldMarks();
  void DropRedundantFormatting();
  void OrderFormattingRuns();
  void DeriveFlags();
  std::int32_t FieldKindOf(std::int32_t Id) const;
  std::int32_t FieldTypeOf(std::int32_t Id) const;
};

// A pass over the paragraphs of a long document (a count, a search, a save,
// a check) that leaves memory as it found it: the paragraphs whose character
// text was made again while the scope lives give it up again when it ends.
// Scopes nest; the innermost one collects. A reference to such a text is not
// kept past the scope (nor past DropMade).
class TParTextScope {
 public:
  TParTextScope();
  ~TParTextScope();
  TParTextScope(const TParTextScope&) = delete;
  TParTextScope& operator=(const TParTextScope&) = delete;
  // Gives up again what was made so far, for a pass that holds no text of a
  // paragraph it has left (paragraphs are never freed, only pooled, so the
  // ones collected stay valid objects).
  void DropMade();

 private:
  friend class TPar;
  TParTextScope* outer_;
  std::vector<const TPar*> made_;
};

TPar* AllocPar(TDoc* Doc, TDocRefTable* Refs = nullptr);
void ReleasePar(TPar* Par);
std::int32_t ParPoolCount();
std::int32_t ParPoolSlots();
// The code page in which a font's 8-bit text is converted: that of its
// character set for the Windows code pages 1250-1258, else 1252.
std::uint32_t CodePageOfFont(std::int32_t Font);
