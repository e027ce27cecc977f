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

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;

struct TCommandRunners {
  // Tool, settings and proofing commands.

  // Typing, deletion, clipboard, insertion, selection and text commands.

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
