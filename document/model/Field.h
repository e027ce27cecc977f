#pragma once
// Fields, bookmarks, notes and the header/footer brackets: one kind of object,
// TField, referenced by a start mark (code 30) and an end mark (code 31) in
// the content stream. A code field keeps its instruction as text: a keyword,
// arguments (quoted when they hold spaces) and switches beginning with a
// backslash. This module parses and builds the instructions of every field
// kind the program edits, formats field numbers and note marks.
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/StringList.h"
#include "document/model/Par.h"
#include "document/model/RefTable.h"
#include "document/model/TextPos.h"

class TDateTimeFormatInfo;
class TDoc;
class TSection;
class TStyleList;

// Field kinds (FieldKindCode ... FieldKindNoteMark come with the paragraph).
constexpr std::int32_t FieldKindHeaderFooter = 5, FieldKindLockedRange = 6;

// Field types of the Word 97 binary format that the program knows by name.
constexpr std::uint8_t ftStyleRef = 10, ftToc = 13, ftTitle = 15, ftSubject = 16, ftAuthor = 17, ftKeywords = 18,
                       ftComments = 19, ftLastSavedBy = 20, ftCreateDate = 21, ftSaveDate = 22, ftPrintDate = 23,
                       ftNumPages = 26, ftNumWords = 27, ftNumChars = 28, ftFileName = 29, ftDate = 31,
                       ftTime = 32, ftPage = 33, ftPageRef = 37, ftSymbol = 57, ftSection = 65,
                       ftSectionPages = 66, ftFileSize = 69, ftNoteRef = 72, ftHyperlink = 88, ftListNum = 90,
                       ftIndexEntry = 4, ftIndex = 8, ftRef = 3;
constexpr std::uint8_t ftIncludePicture = 67, ftPrivate = 77;

// The field word of each field code (the field type numbers above); "?" for
// the codes that have none. Readers and field insertion map between words and
// codes through it.
constexpr int FieldCodeCount = 92;
extern const char* const LocalFieldCodeStr[FieldCodeCount];

// A set of field types (types 0-95).
using TFieldTypeSet = std::bitset<96>;
// The types whose result the program computes (page numbers, dates, document
// properties, counts, note and page references): 10, 15-23, 26-29, 31-33, 37,
// 65, 66, 69, 72.
const TFieldTypeSet& AutomaticFieldTypes();
// Updates the fields of the given types in Range with operation recording
// suspended, through the field-update worker. Until that worker is installed
// the page-dependent results (PAGE, NUMPAGES, SECTION, SECTIONPAGES) are
// computed for the page that FieldPageNumber names. Returns the types of the
// fields in Range whose result was left as it was (empty when all were
// updated). (document/model/PageFields.cpp)
TFieldTypeSet UpdateFieldsUnrecorded(TDoc& Doc, const TFragment& Range, const TFieldTypeSet& Types);
// The result of a page-dependent field (PAGE, NUMPAGES, SECTION,
// SECTIONPAGES) for the page being laid out or painted, else for the page of
// the field's end; false for a type computed elsewhere.
bool PageFieldResult(TDoc& Doc, const TField& Field, std::u16string& Text);
// The page-dependent fields of a header or footer range computed for one
// page, without recording; the caret and the field page state are kept.
// Returns the types left as they were, as UpdateFieldsUnrecorded does.
TFieldTypeSet UpdateHeaderFooterFields(TDoc& Doc, std::int32_t PageIndex, const TFragment& Range);

// NoteFlags bits.
constexpr std::uint8_t nfAutoNumbered = 0x01;
constexpr std::uint8_t nfPrivateBookmark = 0x02;
constexpr std::uint8_t nfFastNavigation = 0x08;  // a marker of a fast-navigation slot

class TField : public TDocRefObject {
 public:
  TField() = default;
  explicit TField(std::uint8_t Kind) : Kind(Kind) {}
  ~TField() override = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  std::uint8_t Kind = FieldKindCode;
  TFragment Range;
  TField* Parent = nullptr;
  TField* ParentAtEnd = nullptr;
  // Listed by the field index (its start mark is in the text); kept by the index.
  bool Indexed = false;
  // Values of the field operations.
  std::int32_t StateValue1 = 0;
  std::int32_t StateValue2 = 0;
  std::u16string StateText;
  std::uint8_t FieldType = 0;
  std::u16string Instruction;  // the instruction (code fields) or the name (bookmarks)
  // A code field's result as it was set aside; an update while saved texts are
  // put back (mfRestoringFieldTexts) shows it instead of computing one.
  std::optional<std::u16string> SavedResult;
  std::uint8_t IsEndnote = 0;
  TField* Reference = nullptr;  // note text: its note reference
  std::int32_t NoteNumber = 0;  // note reference: its current number
  TField* NoteText = nullptr;   // note reference: its note text
  std::uint8_t NoteFlags = 0;
  std::string MarkText;  // 8-bit: the text shown as the note mark

  std::int32_t RefFieldKind() const override { return Kind; }
  std::int32_t RefFieldType() const override { return FieldType; }
  bool IsPrivateBookmark() const { return Kind == FieldKindBookmark && (NoteFlags & nfPrivateBookmark); }
};

// The bookmark of a name (the name index first, then the field list with the
// case ignored); nil when there is none.
TField* FindBookmark(TDoc& Doc, const std::u16string& Name);

// Bookmarks that the engine makes itself begin with an underscore.
bool IsPrivateBookmarkName(std::u16string_view Name);

struct TGenerateTOC_Options {
  std::uint8_t PageNum = 1;
  std::uint8_t RightAlign = 0;
  std::uint8_t TabLeader = 0;  // 0-based
  std::int32_t Levels = 3;     // 1-9
  std::uint8_t ShowTitle = 0;
  std::u16string Title;
  std::string Template;
};

struct TXEOptions {
  std::u16string Text;  // subentries separated by colons
  std::u16string SeeAlso;
  std::string Bookmark;
  std::uint8_t Bold = 0;
  std::uint8_t Italic = 0;
};

struct TIndexOptions {
  std::int32_t ColumnCount = 0;  // 0-4
  std::uint8_t RunIn = 0;
  std::uint8_t TabPageNumbers = 0;
  std::uint8_t TabLeader = 1;
  std::int32_t Language = 0;
  std::uint8_t Headings = 0;
};

// What fields need of subsystems that come later (the options record).
struct TFieldServices {
  // The footnote symbol string of the options (8-bit). Unset: the built-in
  // note symbols ("*", dagger, double dagger, section sign).
  std::string (*FootnoteSymbols)() = nullptr;
  // The program's default language. Unset: 1033.
  std::int32_t (*DefaultLanguage)() = nullptr;
  // The date and time formats of the options. Unset: the built-in defaults.
  TDateTimeFormatInfo* (*DateTimeFormats)() = nullptr;
  // Replaces the result text of a field in the document (the field code).
  void (*SetFieldResultText)(TDoc& Doc, TField& Field, const std::u16string& Text) = nullptr;
};
TFieldServices& FieldServices();

// The words of an instruction without its keyword, quotes removed.
std::vector<std::u16string> SplitFieldInstruction(std::u16string_view Instruction);
void EscapeFieldArgument(std::u16string_view Text, std::u16string& Result);

void ParseHyperlinkInstruction(std::u16string_view Instruction, std::u16string& Target, std::u16string& Bookmark,
                               std::u16string& Tip);
void BuildHyperlinkInstruction(std::u16string_view Target, std::u16string_view Bookmark, std::u16string_view Tip,
                               std::u16string& Instruction);
void ParseTocInstruction(std::u16string_view Instruction, TGenerateTOC_Options& Options);
void BuildTocInstruction(const TGenerateTOC_Options& Options, std::u16string& Instruction);
void ParseXEInstruction(std::u16string_view Instruction, TXEOptions& Options);
void ParseIndexInstruction(std::u16string_view Instruction, TIndexOptions& Options);
std::int32_t GetNumberFormatSwitch(std::u16string_view Instruction, std::int32_t Default);
void GetDatePicture(std::u16string_view Instruction, std::u16string& Picture);
std::int32_t ParseSymbolInstruction(std::u16string_view Instruction, std::u16string& FontName);
void BuildSymbolInstruction(std::int32_t Code, std::u16string_view FontName, std::u16string& Instruction);
// Returns whether \l is present.
bool ParseStyleRefInstruction(const TStyleList& Styles, std::u16string_view Instruction, std::int32_t& StyleIndex,
                              bool& ParNumber, std::string& StyleName);
void ParseRefInstruction(std::u16string_view Instruction, bool& Hyperlink, bool& Position, std::u16string& Bookmark);
void ParseNoteRefInstruction(std::u16string_view Instruction, bool& FormatAsMark, bool& Hyperlink,
                             std::u16string& Bookmark);

void FormatPageNumber(std::int32_t Number, std::int32_t Style, std::string& Text);
void FormatNoteNumber(std::int32_t Number, std::int32_t Style, std::string& Text);
void GetFieldDisplayName(const TField& Field, std::u16string& Name);
// The display name of a field type, nil for a type without one.
const char* GetFieldTypeName(std::int32_t FieldType);
void GetFieldNumberText(const TField& Field, std::int32_t Number, std::int32_t DefaultStyle, std::u16string& Text);
void ApplyFieldCaseSwitch(const TField& Field, std::u16string_view Text, std::u16string& Result);
// The text of a date or time field for Date (days since 30 December 1899;
// 0 gives an empty text): the field's \@ picture, else the language's first
// date picture (its first time picture for a TIME field), then the case switch.
void GetFieldDateText(const TField& Field, std::int32_t Language, std::u16string& Text, double Date);
// The note reference that a NOTEREF field points to: the one at the start of
// its bookmark, else the one at the bookmark's last character; nil when the
// bookmark does not exist.
TField* FindReferencedNote(const TField& Field, TDoc& Doc);
// After paragraphs FirstPar..LastPar moved: every field mark in them gives its
// field's start or end position again, and the document's field list is put
// back in the order of the start marks.
void RelocateFieldMarks(TDoc& Doc, std::int32_t FirstPar, std::int32_t LastPar);
bool FieldHasHyperlinkSwitch(const TField& Field);
// Sets NoteNumber and MarkText of a note reference; true when the mark changed.
bool UpdateNoteMarkText(TField& Field, const TSection& Section, std::int32_t Number);
// Sorting order of two index entry texts of a list of UTF-16 texts.
int CompareIndexTexts(const TWideStringList& List, std::int32_t I, std::int32_t J);
int CompareIndexTexts(std::u16string_view A, std::u16string_view B);
