#pragma once
// The message box: every question, warning, error and notice of the program
// goes through ShowMessageBox. Fifty-four of them are optional messages that
// the user can switch off; the program then acts on the answer the user gave
// when switching the message off.
//
// The dialog itself is a window of the framework; it reaches this module
// through TMessageBoxHost (RunMessageDialog, MessageDialogButtonClicked).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui/ModalResult.h"
#include "platform/window/GlobalMemory.h"
#include "platform/window/WinUser.h"

// Message kinds.
constexpr std::uint8_t mkWarning = 0;
constexpr std::uint8_t mkError = 1;
constexpr std::uint8_t mkInformation = 2;
constexpr std::uint8_t mkConfirmation = 3;
constexpr std::uint8_t mkPlain = 4;  // caption from the caller, no icon, no sound

// Button kinds: bit numbers of a 16-bit button set.
enum TMsgButtonKind : std::uint8_t {
  mbYes = 0,
  mbNo = 1,
  mbOK = 2,
  mbCancel = 3,
  mbAbort = 4,
  mbRetry = 5,
  mbIgnore = 6,
  mbAll = 7,
  mbNoToAll = 8,
  mbYesToAll = 9,
  mbHelp = 10,
};
constexpr std::uint8_t MsgButtonKindCount = 11;
using TMsgButtons = std::uint16_t;
constexpr TMsgButtons MsgButton(TMsgButtonKind Kind) { return static_cast<TMsgButtons>(1u << Kind); }
constexpr TMsgButtons mbYesNo = MsgButton(mbYes) | MsgButton(mbNo);
constexpr TMsgButtons mbYesNoCancel = mbYesNo | MsgButton(mbCancel);
constexpr TMsgButtons mbOKOnly = MsgButton(mbOK);

// The modal result of each button kind (Help gives 0).
extern const std::array<TModalResult, MsgButtonKindCount> MsgButtonResults;

// The sound event of each message kind below 4 is 1000 + kind.
constexpr int MessageSoundEventBase = 1000;

// The next message dialog. DefaultButton, SecondPassButton and Caption are set
// by a caller just before ShowMessageBox and go back to their initial values
// after the message; OptionalIndex is set by ShowOptionalMessage.
struct TMessageDlgInfo {
  std::string Text;                     // as shown: ampersands doubled
  std::uint8_t Kind = 0;                // message kind 0-4
  TMsgButtons Buttons = 0;
  std::uint8_t DefaultButton = 255;     // button kind; 255 = chosen by the dialog
  std::uint8_t SecondPassButton = 255;  // button kind laid out last; 255 = none
  std::string Caption;                  // empty = the caption of Kind
  std::uint8_t OptionalIndex = 255;     // 255 = not an optional message
};
extern TMessageDlgInfo MessageRequest;

// While set, ShowMessageBox shows nothing and returns mrCancel, and
// QueueMessage queues nothing.
extern bool MessagesSuppressed;

// ---------------------------------------------------------------------------
// Optional messages.

struct TOptionalMessage {
  std::string_view Text;
  TMsgButtons Buttons;
};
constexpr int OptionalMessageCount = 54;
// Entries 11, 17 and 47 are empty and never shown.
extern const std::array<TOptionalMessage, OptionalMessageCount> OptionalMessages;

// The optional message that asks before a file or a non-web link is opened.
constexpr std::uint8_t OptMsgOpenFile = 15;

// The remembered state: one byte per message. Bit 7 set: switched off, and
// bits 0-6 hold the button kind of the answer. Bit 7 clear: the message shows.
constexpr std::uint8_t OptMsgSwitchedOff = 0x80;
std::uint8_t GetOptionalMessageState(std::uint8_t Index);
void SetOptionalMessageState(std::uint8_t Index, std::uint8_t State);
// Switches every message on again.
void ClearOptionalMessageStates();

// The settings value that keeps the states, and its hex text: two lower-case
// digits per byte, high digit first. Reading accepts either case, appends "00"
// until there are at least 54 bytes, keeps at most 128 bytes and, for a text
// that is not hex, switches every message on.
constexpr const char* OptMsgsValueName = "OptMsgs";
std::string OptionalMessageStatesToHex();
void OptionalMessageStatesFromHex(std::string_view Hex);
// Load and save through the settings store: Read returns false when the value
// is absent (every message then shows).
void LoadOptionalMessageStates(const std::function<bool(const std::string& Name, std::string& Value)>& Read);
void SaveOptionalMessageStates(const std::function<void(const std::string& Name, const std::string& Value)>& Write);

// ---------------------------------------------------------------------------
// What the message box needs of the application, the options, the spelling
// checker and the dialog. The default host has no display: RunMessageDialog
// writes the text to the standard error stream and returns mrCancel.
class TMessageBoxHost {
 public:
  virtual ~TMessageBoxHost() = default;
  // The application is terminating: the program's dialog is not built.
  virtual bool IsTerminating() { return false; }
  virtual void ActivateLastPopup() {}
  virtual bool IsAppWindowVisible() { return true; }
  virtual void HideAppWindow() {}
  virtual void PlaySoundEvent(int /*Event*/) {}
  // Builds and runs the message dialog on MessageRequest and returns the modal
  // result; a button click reports itself through MessageDialogButtonClicked.
  // May throw: the plain message box then shows the text.
  virtual TModalResult RunMessageDialog();
  // The system's plain message box: OK only, caption the application title.
  virtual void ShowPlainMessageBox(const std::string& Text);
  // The spell-check flags word of the options; false while no options exist.
  virtual bool GetSpellcheckFlags(std::uint32_t& /*Flags*/) { return false; }
  virtual void SetSpellcheckFlags(std::uint32_t /*Flags*/) {}
  // The spellcheck manager's held flag: painting still treats
  // Spellcheck-As-You-Type as on while background checking is paused.
  virtual void SetSpellcheckHeld(bool /*Held*/) {}
  // After every message: mark the interface dirty and tell an operation in
  // progress that a message box was shown.
  virtual void AfterMessage() {}
  // The main window (nullptr while there is none): GetWorkArea measures its
  // monitor.
  virtual HWND MainWindow() { return nullptr; }
};
// Sets the host (null: the default host); returns the previous one. The host
// is not owned.
TMessageBoxHost* SetMessageBoxHost(TMessageBoxHost* Host);
TMessageBoxHost& GetMessageBoxHost();

// The Spellcheck-As-You-Type bit of the spell-check flags word.
constexpr std::uint32_t SpellAsYouTypeFlag = 0x80;

// ---------------------------------------------------------------------------
// Showing messages.

TModalResult ShowMessageBox(const std::string& Msg, std::uint8_t Kind, TMsgButtons Buttons);
TModalResult ShowOptionalMessage(const std::string& Msg, std::uint8_t Kind, std::uint8_t Index);
TModalResult ShowInformation(const std::string& Msg);
TModalResult ShowWarning(const std::string& Msg);
TModalResult ShowError(const std::string& Msg);

// Runs the message dialog for MessageRequest: a switched-off optional message
// returns its remembered answer without a window; a dialog closed with Esc or
// the close box (mrCancel) that has no Cancel button gives mrNo when it has a
// No button, else mrOk.
TModalResult ExecuteMessageDialog();
// The dialog reports a button click: with the check box ticked, a button that
// is not Cancel and not the Esc key remembers kind | 0x80 for the optional
// message of MessageRequest; an OK-only message then tells how to switch it on
// again.
void MessageDialogButtonClicked(std::uint8_t ButtonKind, bool CheckBoxTicked, bool PressedByEscape);

// The notice shown after an OK-only optional message was switched off.
extern const std::string_view OptionalMessageDisabledNotice;

// ---------------------------------------------------------------------------
// Deferred messages, for work that must not stop for a dialog where it runs.

struct TDeferredMessage {
  std::string Text;
  std::uint8_t Kind = 0;
  TMsgButtons Buttons = 0;
  std::uint8_t OptionalIndex = 255;
};
void QueueMessage(const std::string& Msg, std::uint8_t Kind, TMsgButtons Buttons, std::uint8_t OptionalIndex);
// The main window's queue, filled from above: once set, QueueMessage hands
// each message to it instead of keeping it here (null: kept here again).
void SetQueuedMessageSink(std::function<void(TDeferredMessage)> Sink);
std::size_t QueuedMessageCount();
// The main window's idle step: shows the first queued message (as an optional
// message when it has an index) and removes it. Shows nothing while a queued
// message is already up. Returns whether one was shown.
bool ShowNextQueuedMessage();
void ClearQueuedMessages();

// ---------------------------------------------------------------------------
// Small system routines of the same module.

// Plays the system beep of a message type (0x30 exclamation, 0x10 hand, 0x40
// asterisk, 0x20 question) only when the user's sound scheme has a sound for
// it; a question without a sound of its own takes the exclamation sound. A
// type that is none of these beeps directly.
void PlaySystemSound(std::uint32_t BeepType);

// The padded-border width of themed windows: 0, since the program draws the
// classic look and reports visual themes as unavailable.
std::int32_t GetThemedPaddedBorder();
// Value * Percent / 100, rounded to nearest.
std::int32_t PercentOf(std::int32_t Value, std::int32_t Percent);
// The machine's total physical memory in bytes; 2147483647 when it does not fit.
std::int32_t GetTotalPhysicalMemory();
void FillDWords(std::uint32_t* P, std::size_t Count, std::uint32_t Value);
// Sets Count values to 0x80000000, the marker of a field that is not set.
void FillUnset(std::uint32_t* P, std::size_t Count);
// Copies Count values and advances both pointers past them.
void MoveDWords(const std::uint32_t*& Src, std::uint32_t*& Dst, std::size_t Count);
// The work area (the screen without the desktop's panels) of the monitor
// that holds the main window; the primary monitor's while there is no main
// window.
void GetWorkArea(RECT& Rect);
// When the desktop's task bar hides itself, gives up one pixel on its edge,
// so that a window filling the screen leaves the bar's trigger line free
// (left: Left + 1, Width - 1; top: Top + 1, Height - 1; right: Width - 1;
// bottom: Height - 1). A bar that does not hide changes nothing (on Linux the
// desktop never says that its panels hide: see SHAppBarMessage).
void AdjustForAutoHideTaskbar(std::int32_t& Left, std::int32_t& Top, std::int32_t& Width, std::int32_t& Height);
// A new movable, zero-filled block of the same size holding a copy of the
// contents; nullptr for nullptr (and when no memory is left).
HGLOBAL DuplicateGlobalMemory(HGLOBAL Handle);
