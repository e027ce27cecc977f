#pragma once
// The replaceable runners of the command families: the dialogs, windows and
// engines a command opens that later parts of the program bring (the
// formatting and insertion dialogs, the Control Board, find and go-to,
// printing, proofing, options and customization). Each family keeps its
// enabled rules and calls through its member here; while a member is empty
// (or the operation kind a command runs has no worker) the command is
// disabled with NotAvailableReason, "it is not available in this version
// yet". The part that brings a dialog only fills its runner at start-up, and
// tests fill them with stand-ins.
//
// Members are grouped by command family; a runner answers true when it ran
// (false: the user cancelled, nothing changed).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;
class TDocObject;
class TDocObjFormatParams;
struct TInsertTableChoice;
struct TFormatRowsRequest;

struct TCommandRunners {
  // Tool, settings and proofing commands.

  // Typing, deletion, clipboard, insertion, selection and text commands.

  // Navigation, bookmark, hyperlink, field and note commands; clips, index
  // and locked selections.

  // View commands.

  // Paragraph, list and style commands.

  // Font and language commands.

  // Picture, section, page-number and Format Palette commands; tables.

  // The "Picture" dialog on the pictures (the caret's first) and a copy of
  // the format parameters of each, which it changes.
  std::function<bool(TDoc& Doc, const std::vector<TDocObject*>& Pictures, std::vector<TDocObjFormatParams*>& Params)>
      PictureFormatDialog;
  // The "Horizontal Line" dialog on a line's parameters; Width is the
  // greatest width the line may take (twips).
  std::function<bool(TDocObjFormatParams& Params, std::int32_t Width)> HorizontalLineDialog;
  // "Apply Document Template" and "Columns" on the target document (each
  // applies its own result).
  std::function<bool(TDoc& Doc)> ApplyTemplateDialog;
  std::function<bool(TDoc& Doc)> ColumnsDialog;
  // "Page Numbering Format": true on OK when the style or the start changed.
  std::function<bool(std::int32_t& Style, std::int32_t& Start)> PageNumberingFormatDialog;
  // The Format Palette: its item count, whether it differs from the default
  // one, and the item highlighted on its Control Board page (-1 none).
  std::function<std::int32_t()> FormatPaletteCount;
  std::function<bool()> FormatPaletteChanged;
  std::function<std::int32_t()> FormatPaletteHighlighted;
  // Adds an item of default formatting; edits the highlighted item (15811
  // font, 15812 paragraph, 15813 name, 15814 hot key); deletes it or
  // restores the default palette (each asks first); applies an item to the
  // target document's selection; loads an item into the Format Brush.
  std::function<void()> FormatPaletteAdd;
  std::function<void(TCommandId Id)> FormatPaletteEdit;
  std::function<void()> FormatPaletteDelete;
  std::function<void()> FormatPaletteRestore;
  std::function<void(std::int32_t Item)> FormatPaletteApply;
  std::function<void(std::int32_t Item)> LoadFormatBrushFromPalette;
  // Selects, as a multiple selection, all text formatted like the selection
  // (the font, the paragraph format or both).
  std::function<void(TDoc& Doc, bool Font, bool Paragraph)> SelectSimilarFormatting;
  // "Insert Table" / "Convert Text to Table" on Choice (see TableCommands.h).
  std::function<bool(TInsertTableChoice& Choice)> InsertTableDialog;
  // "Insert Cells" (ShiftDown in and out), "Split Cells", "Delete Cells"
  // (ShiftLeft in and out), "Convert Table to Text" (the separator: 2
  // paragraph ends, 9 tabs, 44 commas, else that character; 0 an empty
  // "Other" field).
  std::function<bool(bool& ShiftDown)> InsertCellsDialog;
  std::function<bool(std::int32_t& Columns, std::int32_t& Rows)> SplitCellsDialog;
  std::function<bool(bool& ShiftLeft)> DeleteCellsDialog;
  std::function<bool(std::int32_t& Separator)> TableToTextDialog;
  // "Table Properties" on copies of the touched rows' records (Request's
  // NewRows), which it changes.
  std::function<bool(TDoc& Doc, TFormatRowsRequest& Request)> TablePropertiesDialog;

  // Window and help commands.
};

TCommandRunners& CommandRunners();

// True when Runner is filled; otherwise records NotAvailableReason on the
// manager and answers false. For enabled tests.
template <class Signature>
bool RunnerReady(TCommandManager& Manager, const std::function<Signature>& Runner);

// True when operation kind Kind has a worker; otherwise records
// NotAvailableReason and answers false.
bool OperationReady(TCommandManager& Manager, std::uint8_t Kind);

// Records NotAvailableReason on Manager (the body of RunnerReady).
void SetNotAvailable(TCommandManager& Manager);

template <class Signature>
bool RunnerReady(TCommandManager& Manager, const std::function<Signature>& Runner) {
  if (Runner) return true;
  SetNotAvailable(Manager);
  return false;
}
