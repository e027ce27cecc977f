#pragma once
// Services that the format readers share to bring what a file says into the
// model's conventions while it is read.
#include <array>
#include <cstdint>
#include <string>

class TDoc;
class TField;
class TPar;
class TStyleList;
struct TLoadContext;

// Replaces a French, German or Spanish field switch word (any case) by its
// English form; other words stay as they are.
void NormalizeFieldSwitchWord(std::u16string& Word);
// The default language for 0, Id + 1024 for 1-255, any other Id unchanged.
std::int32_t LanguageFromPrimary(std::int32_t Id);
// "/" becomes "\", then a doubled "\\" becomes one.
void NormalizePathSeparators(std::string& Path);

// The readers' table-cell record.
using TImportedCellFormat = std::array<std::int32_t, 36>;
void ResetImportedCellFormat(TImportedCellFormat& Record);

// A style based on itself is based on nothing; a style whose based-on chain
// runs into its own descendants is based on style 0; then every boolean
// property set to 129 ("the opposite of the inherited value") is resolved.
void ResolveStyleInheritance(TStyleList& Styles);

// The index of the last style whose file number is Number; 0 when none has it.
std::int32_t StyleIndexByNumber(const TStyleList& Styles, std::int32_t Number);
// Every style's next-style value, read as a file number, becomes a style
// index, and each style's paragraph format names its own index.
void ResolveNextStyles(TStyleList& Styles);

// Makes a code field from an instruction read from a file and opens it at the
// end of the current paragraph. Type 255 looks the type up by the
// instruction's first word. Nil when no field is made (empty instruction,
// unknown word, an index entry or contents table that is kept out).
TField* StartImportedField(TLoadContext& Context, std::u16string_view Instruction, std::uint8_t Type,
                           bool SkipIndexAndToc);
TField* AddImportedField(TLoadContext& Context, std::u16string Instruction, std::uint8_t Code,
                         bool SkipIndexAndToc);
// Whether the field's start mark is among the marks and format changes that
// open the current paragraph.
bool StartsWithFieldStart(const TLoadContext& Context, const TField* Field);
// Ends every field still open at the end of the current paragraph, the last
// opened first, and puts the document's field list in order.
void CloseOpenFields(TLoadContext& Context);
// Puts the document's field list in the order of the fields' start positions
// (fields that start at one place keep their order).
void SortFieldsByStart(TDoc& Doc);
// Adds Value to the list numbers of the document list whose id is ListId (the
// last such list); false when the document has none.
bool AddParagraphToList(TDoc& Doc, std::int32_t ListId, std::int32_t Value);

// Text of a text box or shape whose fill the model does not keep stands on
// the page without it: from byte From of Par's content on, every colour that
// would not show on a white page (white or near-white text of a dark box)
// becomes the automatic colour, unless a highlight stands behind that text.
void ShowTextOfDroppedFill(TPar& Par, std::int32_t From = 0);
