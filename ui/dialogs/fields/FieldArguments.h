#pragma once
// What the Field dialog turns into a field's argument text (everything after
// the field word) and reads back from one: the rows of insertable fields
// with their formatting options, the builder of the argument text, the
// loader of an edited field's options, the date-picture expansion and the
// short description of a note. No window here: the dialog calls it.
#include <cstdint>
#include <string>
#include <vector>

class TStyleList;

// Formatting options of a row (the FormatKind of InsertableFields).
constexpr std::uint8_t ffNoCase = 0x01, ffNumber = 0x02, ffDate = 0x04, ffTime = 0x08, ffStyle = 0x10,
                       ffSearch = 0x20, ffBookmark = 0x40;
constexpr std::uint8_t FieldCodePageRef = 37, FieldCodeNoteRef = 72, FieldCodeStyleRef = 10, FieldCodePage = 33;
// The item of the number list that writes nothing ("Use Default Numbering").
constexpr std::int32_t DefaultNumberingItem = 5;

// The dialog's choices for one field.
struct TFieldChoice {
  std::int32_t Row = 0;           // index in InsertableFields
  std::int32_t Case = 0;          // 0 original, 1-4 Upper, Lower, FirstCap, Caps
  std::int32_t NumberFormat = 0;  // 0-4 the five formats, 5 default numbering
  std::u16string Picture;         // the date or time picture, expanded
  std::u16string Style;           // display name; empty: the field's own
  bool FromBottom = false;
  std::u16string Bookmark;        // empty: the field's own
  bool Hyperlink = false, RelativePosition = false;  // page references
  std::u16string NoteBookmark;    // empty: the field's own
  bool NoteFormatted = true, NoteHyperlink = false;  // note references
};

// The field code and options of a row.
std::uint8_t FieldRowCode(std::int32_t Row);
std::uint8_t FieldRowOptions(std::int32_t Row);
// The row's title: its own, else the field kind's name.
std::string FieldRowTitle(std::int32_t Row);
// Whether the row offers "Use Default Numbering".
bool RowHasDefaultNumbering(std::int32_t Row);

// The argument text of one field from the choices; OldText (the field's
// argument text before, empty for a new field) gives what no choice names.
std::u16string BuildFieldArgument(const TFieldChoice& Choice, std::u16string_view OldText);

// The row a field of Code with argument text Text was made from; -1 when no
// row has that code.
std::int32_t FieldRowOf(std::uint8_t Code, std::u16string_view Text);
// The choices read back from the texts of edited fields (the first text
// decides the switches; a name is taken only when every text names it).
void LoadFieldChoice(const TStyleList* Styles, std::int32_t Row, const std::vector<std::u16string>& Texts,
                     TFieldChoice& Choice);

// A date or time picture with the locale shorthands outside single quotes
// expanded ("ddddd", "dddddd", "ttttt", "/" and ":"; "tt" within them as
// "am/pm").
std::u16string ExpandDatePicture(std::u16string_view Picture);

// The line of a note in the note lists: its first paragraph's text (a
// leading symbol field's character dropped, else "[mark]" before a custom
// mark), trimmed, cut at 24 characters with "...", and " (page %d)" unless
// Page is 0.
std::u16string DescribeNote(std::u16string_view Text, bool StartsWithSymbol, std::u16string_view CustomMark,
                            std::int32_t Page);
