#pragma once
// The object commands (ids 15000-17999): pictures and horizontal lines,
// document templates, applying the Format Brush, columns, sections and
// section breaks, page numbers, the Format Palette, similar and compared
// formatting, and the table commands (TableCommands.h). Every command first
// adds editing time to the target document and ends overtyping over several
// ranges, and last marks the interface for the next update. What the
// commands need of the shell above (the Control Board, the document windows,
// the toolbars) comes through ObjectCommandHooks(); the dialogs they open are
// runners of CommandRunners().
#include <cstdint>
#include <functional>
#include <string>

#include "document/model/TextPos.h"
#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;
class TSection;

// Object command ids named outside this family.
constexpr TCommandId cmApplyFormatBrush = 15550;
constexpr TCommandId cmCompareFormatting = 17005;

struct TObjectCommandHooks {
  // The main window marks menus, toolbars and rulers for the next update
  // (unset: the document services' InvalidateUI).
  std::function<void()> InvalidateUI;
  // Adds the time since the document's last edit to its editing time.
  std::function<void(TDoc& Doc)> AccumulateEditingTime;
  // Drops down the menu of a toolbar button (15640, 15940, 15950, 16170).
  std::function<void(TCommandId Button)> DropDownToolbarMenu;
  // The Control Board: whether it is shown, showing one of its pages (3
  // Sections), whether the Sections page is the current page and the
  // section highlighted on it (an index into the document's sections, -1
  // none).
  std::function<bool()> ControlBoardVisible;
  std::function<void(std::int32_t Page)> ShowControlBoardPage;
  std::function<bool()> SectionsPageCurrent;
  std::function<std::int32_t(TDoc& Doc)> HighlightedSection;
  // The document notes the section the Sections page is to show.
  std::function<void(TDoc& Doc, TSection* Section)> NoteSection;
  // Leaves header and footer editing (the main window's flag for it set meanwhile).
  std::function<void(TDoc& Doc)> LeaveHeaderFooterEditing;
  // Scrolls the caret into view; focuses the document window.
  std::function<void(TDoc& Doc)> ScrollCaretIntoView;
  std::function<void(TDoc& Doc)> FocusDocWindow;
  // The Format Brush, Highlight or Font color tool, when it is the mouse
  // tool, is applied to the new selection.
  std::function<void(TDoc& Doc)> ApplyMouseToolToSelection;
  // All document windows are laid out again (unset: the options' RelayoutAll).
  std::function<void()> RelayoutAll;
  // The default table document: opens FileName (Exists) or makes a new
  // document of that name when none is open, and activates it; nil when
  // that failed.
  std::function<TDoc*(const std::string& FileName, bool Exists)> OpenDefaultTableDocument;
};
TObjectCommandHooks& ObjectCommandHooks();

// Plugs the executors and enabled tests of 15000-17999 into the manager.
void PlugObjectCommands(TCommandManager& Manager);
// The end of every object command: the interface is marked for the next update.
void InvalidateCommandUI();

// The compare-formatting state of a document: 0 none, 1 nothing stored, 2
// one fragment stored, 3 two stored; Stored holds them.
struct TCompareFormatting {
  std::uint8_t State = 0;
  TFragment Stored[2]{};
};
const TCompareFormatting& GetCompareFormatting(const TDoc& Doc);
// The same for the Reveal formatting page's OK, Cancel and Apply links.
TCompareFormatting& EditCompareFormatting(const TDoc& Doc);
