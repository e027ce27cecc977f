#pragma once
// Command identifiers: every action a menu item, toolbar button, hot key,
// panel or dialog button can start has one. The range of an id selects the
// family whose executor and enabled test serve it.
#include <cstdint>

using TCommandId = std::int32_t;

// No command (separators and submenu headers carry it).
constexpr TCommandId NoCommand = 0;

// The plain families.
enum class TCommandFamily {
  None, File, Edit, View, Paragraph, Font, Object, Window, Help, ToolbarItem, Param
};
TCommandFamily FamilyOf(TCommandId Id);

// The parameterised families (the id's thousands, in steps of 3000).
constexpr TCommandId ParamCommandsFirst = 200000;
constexpr TCommandId ParamCommandsEnd = 218000;
enum class TParamFamily { None, File, Edit, View, Paragraph, Font, Object };
TParamFamily ParamFamilyOf(TCommandId Id);

// Toolbar items that are only placed on toolbars.
constexpr TCommandId cmToolbarSeparator = 150100;
constexpr TCommandId cmToolbarRowBreak = 150101;

// Commands the command manager itself names.
constexpr TCommandId cmClear = 3200;
constexpr TCommandId cmCopy = 3340;
constexpr TCommandId cmPaste = 3360;
constexpr TCommandId cmCut = 3420;
constexpr TCommandId cmParamZoom = 206100;
constexpr TCommandId cmParamZoomStep = 206200;
constexpr TCommandId cmParamFontSize = 212200;
constexpr TCommandId cmParamFontFamily = 212100;
constexpr TCommandId cmParamStyle = 209050;
constexpr TCommandId cmParamOutlineLevel = 209150;

// The mouse tools (the main window's current tool; commands 700-706).
constexpr std::int32_t MouseToolNormal = 0, MouseToolFormatBrush = 2;
