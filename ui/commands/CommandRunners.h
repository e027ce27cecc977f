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
  // The Zoom dialog, applying the chosen zoom to the active document.
  std::function<bool()> ShowZoomDialog;
  // The Spotlight Settings dialog over the "Spotlight" option.
  std::function<bool()> ShowSpotlightDialog;
  // The Control Board, when it exists: lays itself out again, shows a page
  // (0-9), repaints its current page.
  std::function<void()> ControlBoardRelayout;
  std::function<void(std::int32_t Page)> ControlBoardShowPage;
  std::function<void()> ControlBoardRepaintPage;
  // The document map: the number of headings it lists for the target
  // document (-1 while it shows no document); its items expanded or
  // collapsed and laid out again; rebuilt after a change of levels, laid out
  // after a change of text size.
  std::function<std::int32_t()> DocMapHeadingCount;
  std::function<void(bool Expand)> DocMapExpandAll;
  std::function<void()> DocMapRebuild;
  std::function<void()> DocMapUpdateLayout;
  // The selected headings: deleted (with their body text), turned into body
  // text, selected in the document (with their body text), copied as an
  // outline; the levels a shift by Delta gives (false: out of range) and then
  // applied.
  std::function<void(bool WithBody)> DocMapDeleteHeadings;
  std::function<void()> DocMapConvertToBodyText;
  std::function<void(bool WithBody)> DocMapSelectHeadings;
  std::function<void()> DocMapCopyOutline;
  std::function<bool(std::int32_t Delta)> DocMapCanShiftLevels;
  std::function<void()> DocMapApplyLevels;
  // The current hyperlink box's Expand All and Collapse All (6590, 6591).
  std::function<void(TCommandId Id)> HyperlinkBoxCommand;

  // Paragraph, list and style commands.

  // Font and language commands.

  // Picture, section, page-number and Format Palette commands; tables.

  // Window and help commands.
  // The list of open documents (Excluded left out) in a modal dialog with
  // that caption; the chosen one, nil when cancelled.
  std::function<TDoc*(const std::string& Caption, TDoc* Excluded, std::int32_t HelpContext)> ShowDocumentListDialog;
  // The help start page; the help page of a context id.
  std::function<void()> ShowHelpContents;
  std::function<void(std::int32_t Context)> ShowHelpContext;
  // Opens a web address.
  std::function<void(const std::string& Address)> OpenWebPage;
  // The "Check for Updates" dialog, shown only while the internet library is there.
  std::function<bool()> UpdateCheckAvailable;
  std::function<void()> RunUpdateCheckDialog;
  // The About dialog, modal.
  std::function<void()> ShowAboutDialog;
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
