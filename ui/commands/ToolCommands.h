#pragma once
// The tool, settings and proofing commands of the file range (600-1270): the
// word count, the settings dialogs, factory settings, the mouse tools, the
// spelling pop-up items, AutoCorrect, word completion, hyphenation, the
// thesaurus, envelopes and the favourites. Their dialogs and the proofing
// engine are runners of CommandRunners(); what they need of the main window
// comes through ToolCommandHooks(), which the shell fills at start-up.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;

// The mouse tools of commands 700-706 (the tool is the id less 700).
constexpr std::int32_t MouseToolEasyHand = 1, MouseToolMagnifier = 3, MouseToolHighlight = 4,
                       MouseToolFontColor = 5, MouseToolPickFormat = 6;
constexpr TCommandId CmdMouseToolFirst = 700, CmdMouseToolLast = 706;
// The commands that apply the highlight and font colours, and the brushed format.
constexpr TCommandId CmdApplyHighlight = 12500, CmdApplyFontColor = 12520, CmdApplyBrushedFormat = 15550;

// Option bits these commands switch.
constexpr std::uint16_t SpellUnderlineFlag = 0x100;    // the "Spellcheck" flags: underline misspellings
constexpr std::int32_t PowerTypeOnFlag = 0x1000;       // Edit flags: word completion on
constexpr std::int32_t PowerTypeOffWithSpellFlag = 0x2000;  // ... switched off with spellchecking as you type

// Reason recorded for 828 while spellchecking as you type is off.
constexpr std::uint8_t ReasonSpellAsYouTypeOff = 108;

struct TToolCommandHooks {
  // Makes Tool the main window's current mouse tool (the tool is read back
  // through CommandHooks().State).
  std::function<void(std::int32_t Tool)> SetMouseTool;
  // Remembers the tool in the options: the print-preview value or the normal one.
  std::function<void(std::int32_t Tool, bool PrintPreview)> RememberMouseTool;
  // Sends the document window a mouse move at the cursor when the mouse is over
  // it and no drag runs, so that the cursor takes the tool's shape.
  std::function<void(TDoc& Doc)> RefreshCursor;
  std::function<void()> RepaintToolbars;
  // The Format Palette's list repaints too (its brush marks follow the brush).
  std::function<void()> RepaintFormatPalette;
  // The Format Brush holds nothing any more: forget the palette item it was loaded from.
  std::function<void()> ForgetBrushPaletteItem;
  std::function<void()> InvalidateUI;
  std::function<void()> UpdateUI;
  // Lays every document window out again.
  std::function<void()> RelayoutAll;
  // The main window's pending next-misspelling flag (845).
  std::function<bool()> NextMisspellingPending;
  std::function<void()> RequestNextMisspelling;
  // Closes the main window; true when it did close.
  std::function<bool()> CloseMainWindow;
  // Runs the program's own file with Arguments once it has ended.
  std::function<void(const std::vector<std::string>& Arguments)> RunAfterExit;
  // The settings file when settings are kept in an ini file (empty: not).
  std::function<std::string()> SettingsIniFile;
  // The program runs from a removable drive.
  std::function<bool()> OnRemovableDrive;
  // The current document project's file (empty when none is current).
  std::function<std::string()> CurrentProjectFile;
};
TToolCommandHooks& ToolCommandHooks();

void PlugToolCommands(TCommandManager& Manager);

// Presses a mouse-tool button (700-706): switches tools, or with the Format
// Brush held takes the highlight or font colour out of the brush.
void ToggleMouseTool(TCommandManager& Manager, TCommandId Id);
// After a selecting command: an active Format Brush, Highlight or Font color
// tool is applied to the target's new selection.
void ApplyMouseToolToSelection(TCommandManager& Manager);

// The arguments the program restarts with after "Factory settings".
std::vector<std::string> FactorySettingsArguments(const std::string& IniFile);
