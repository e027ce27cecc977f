#pragma once
// Text conversion that keeps every character in its place: the five case
// changes, re-typing text under another keyboard layout (for text typed with
// the wrong layout active) and moving text into the fonts of another
// character set. Each fragment is rebuilt as prepared content and replaces
// itself, so a conversion undoes like any other edit.
#include <cstdint>

class TDoc;
class TCompoundFragment;
struct TFragment;

// Conversion modes of okConvertText (its undo name is 28 + the mode).
enum TConvertMode : std::uint8_t {
  cmKeyboardLayout = 0, cmUpperCase = 1, cmLowerCase = 2, cmInvertCase = 3, cmSentenceCase = 4, cmHeadingCase = 5,
  cmFontCharset = 6
};

// Which layouts a keyboard-layout conversion converts between.
struct TConvertLayoutParam {
  std::uint8_t SubMode = 0;  // 0: active -> the one before it; 1: ask (from the typing language); 2: the two given
  std::int32_t SourceIndex = 0;  // SubMode 2: indices in the layout manager's list
  std::int32_t TargetIndex = 0;
};

// Flags: bit 1 puts the selection back as it was.
constexpr std::uint16_t ctRestoreSelection = 0x0002;

// Worker of okConvertText. Range given: only it, else every fragment (nil:
// the selection). Param: a TConvertLayoutParam (mode 0, nil = SubMode 0) or
// an int32 (mode 6: a negative value is a code page, else a language id).
void ConvertText(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const void* Param,
                 std::uint16_t Flags, std::uint8_t Mode);

// What the conversion asks of the interface: the "Convert Between Keyboard
// Layouts" dialog, shown with the proposed pair (indices in the layout
// manager's list) for the user to change; false when cancelled. Without it,
// SubMode 1 converts nothing.
struct TConvertTextServices {
  bool (*ChooseLayouts)(std::int32_t& SourceIndex, std::int32_t& TargetIndex) = nullptr;
};
TConvertTextServices& ConvertTextServices();

// Installs the worker of okConvertText. Its arguments: fragments (nil: the
// selection), range or nil, the mode (uint8), Param or nil, Flags (uint16;
// missing: ctRestoreSelection, as the commands pass it).
void RegisterTextConversionWorkers();
