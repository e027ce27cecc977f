#pragma once
// Small routines that menus, toolbars and dialogs built at run time hook
// into: going to a bookmark chosen from a menu's bookmark list, setting a
// language chosen from a menu, repainting the toolbars, and dropping the style name the Format Brush carries once a
// command changed what it holds.
#include <cstdint>

// Goes to the Index-th bookmark of the active document (in the order of its
// bookmark names), without selecting it; an index out of range does nothing.
void GoToBookmarkFromMenu(std::int32_t Index);

// The toolbar band repaints (the shell's part, ToolCommandHooks().RepaintToolbars),
// and the Format Palette's list with it when its page exists.
void RepaintToolbars();

// After a command changed the Format Brush: a style name it carries no
// longer describes what it holds, so it goes (unless the brush holds
// nothing at all), and the toolbars repaint.
void DropBrushStyleName();

// Applies Language to the active document's selection as one "change
// language" operation and moves it to the front of the recent languages.
// From a menu that was not popped up for a control (the spelling pop-up),
// a caret without a selection gives the language to the word around it.
void SetLanguageFromMenu(std::int32_t Language, bool MenuOfControl);
