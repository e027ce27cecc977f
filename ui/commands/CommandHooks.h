#pragma once
// What the command manager asks of the application shell above it (the
// document dispatcher, the main window, the options, the bars): the shell
// fills this record when it starts. Until then there is no active document,
// no pop-up to hide, the normal mouse tool, and every shown-or-on state reads
// as off.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/commands/CommandIds.h"

class TDoc;
struct TCharFormat;
struct TParFormat;

// Numeric states of the shell that check marks compare with.
enum class TShellState {
  MouseTool,          // 0-6, the tools of commands 700-706
  BrowseKind,         // 0-12, the browse object of commands 4230-4242
  ToolbarVisibility,  // 0 hidden, 1 shown, 2 hidden automatically
  ToolbarAlign,       // 0 top, 1 left, 2 right
  ToolbarStyle,       // 0 bands, 1 classic
  ScrollBars,         // bit 1 horizontal, bit 2 vertical
  DocBarPosition,     // 0 embedded, 1 top, 2 bottom, 3 left, 4 right
  DocMapLevels,       // heading levels the document map shows (8 all)
  DocMapTextStep,     // 0 largest .. 4 smallest
};

struct TCommandHooks {
  // The document dispatcher's active document (nil when none).
  std::function<TDoc*()> ActiveDoc;
  // Hides the clip-name pop-up list and the word-completion pop-up.
  std::function<void()> HideTransientPopups;
  // Ends a location preview a panel's hover started on the document.
  std::function<void(TDoc*)> EndLocationPreview;
  // Collects the fields, hyperlinks and notes at the selection (code 255:
  // all) so that enabled tests ask cheaply.
  std::function<void(TDoc*)> CollectFieldsAtSelection;
  // The Format Brush's picked formats (nil while it holds none).
  std::function<const TCharFormat*()> BrushCharFormat;
  std::function<const TParFormat*()> BrushParFormat;
  std::function<std::int32_t(TShellState)> State;
  // True when the thing command Id shows or switches is on (options, bars,
  // Control Board pages, the Didora Vozo, side by side ...). For the pairs
  // that share one option (4534/4535, 5315/5316, 90402/90403) it is asked
  // for the first id.
  std::function<bool(TCommandId)> IsOn;
  // The style selected on the Control Board's Styles page.
  std::function<std::string()> SelectedStyleName;
};
TCommandHooks& CommandHooks();
