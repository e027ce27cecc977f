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

struct TCommandRunners {
  // Tool, settings and proofing commands.

  // Typing, deletion, clipboard, insertion, selection and text commands.
  // "Paste Special": the clipboard format to paste (remembered for next time).
  std::function<bool(std::int32_t& Format)> ShowPasteSpecialDialog;
  // "Date & Time" for Language (in and out); the chosen format becomes the
  // language's last chosen format index in the date and time options.
  std::function<bool(std::int32_t& Language)> ShowDateTimeDialog;
  // The modeless "Symbols & Characters" window: made once, then shown or brought to the front.
  std::function<void()> ShowSymbolsWindow;
  // "Horizontal Line" over the line's shape properties (RTF shape-property
  // groups) with the greatest width it may take (twips).
  std::function<bool(std::string& Properties, std::int32_t MaxWidth)> ShowHorizontalLineDialog;
  // "Field": the chosen field type and its instruction.
  std::function<bool(std::uint8_t& FieldType, std::u16string& Instruction)> ShowFieldDialog;
  // The Find / Replace window on page 0 (Find) or 1 (Replace); a search
  // command of that window (0 find next, 1 replace next, 2 the last again,
  // 3 replace all following).
  std::function<void(std::int32_t Page)> ShowFindReplace;
  std::function<void(std::int32_t Kind)> RunFindReplaceCommand;
  // Address books: whether one exists (else one is offered: false), the
  // editor choosing addresses (each a text of lines), the manager.
  std::function<bool()> EnsureAddressBooks;
  std::function<bool(std::vector<std::u16string>& Addresses)> ShowEditAddressBookDialog;
  std::function<void()> ShowManageAddressBooks;
  // "Save Selection As" (the table-selection kind set on the manager) and
  // saving the selected pictures ("Saving pictures...").
  std::function<void(TDoc& Doc)> SaveSelectionAs;
  std::function<void(TDoc& Doc)> SavePicturesAs;
  // Evaluates the selected arithmetic expression; the result goes to the clipboard with a message.
  std::function<void(TDoc& Doc)> CalculateExpression;
  // The two keyboard layouts text is converted between.
  std::function<bool(std::int32_t& From, std::int32_t& To)> ChooseKeyboardLayouts;

  // Navigation, bookmark, hyperlink, field and note commands; clips, index
  // and locked selections.

  // View commands.

  // Paragraph, list and style commands.

  // Font and language commands.

  // Picture, section, page-number and Format Palette commands; tables.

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
