#pragma once
// Services that the format readers share to bring what a file says into the
// model's conventions while it is read.
#include <array>
#include <cstdint>
#include <string>

class TStyleList;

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
