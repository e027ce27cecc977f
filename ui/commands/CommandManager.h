#pragma once
// TCommandManager: runs commands (Execute, ExecuteWithParam), answers whether
// a command may run now (IsEnabled, with a reason when it may not) and whether
// it shows checked (GetCheckState), and keeps the target document commands
// act on. The executors and enabled tests of the command families plug in per
// id (Plug); an id of a family with nothing plugged in is disabled with the
// reason NotAvailableReason.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandManagerFlags.h"

class TDoc;
struct TMessage;
struct TDocSavingOptions;
struct TCommandParam;
class TCommandManager;

// Check states.
constexpr std::uint8_t csChecked = 0, csUnchecked = 1, csMixed = 2;

// The reasons of the program's text table (DisabledReasons), and ours after them.
constexpr std::uint8_t ReasonNoDocument = 0;
constexpr std::uint8_t ReasonNotPrintLayout = 3;
constexpr std::uint8_t ReasonRowEndsOnly = 8;
constexpr std::uint8_t ReasonFormatBrushOn = 23;
constexpr std::uint8_t NotAvailableReason = 105;
constexpr std::uint8_t ReasonTableNotLaidOut = 106;
constexpr std::uint8_t ReasonPageFitsWindow = 107;
constexpr std::uint8_t ReasonNoStyleHighlighted = 110;
constexpr int DisabledReasonCount = 111;
// The text of a reason; empty for a number beyond them.
std::string_view DisabledReasonText(std::uint8_t Reason);

// The wrappers callers put around a reason.
constexpr const char* UnavailableMessage = "This command is currently unavailable because %s.";
constexpr const char* UnavailableTipLine = "^p^pThis command is currently unavailable because %s.";

// What a command family plugs in for an id. Missing members: an executor that
// does nothing, an enabled test that answers true, the check-state table.
struct TCommandHandler {
  std::function<void(TCommandManager&, TCommandId)> Execute;
  std::function<void(TCommandManager&, TCommandId, const TCommandParam*)> ExecuteWithParam;
  std::function<bool(TCommandManager&, TCommandId)> IsEnabled;
  std::function<std::uint8_t(TCommandManager&, TCommandId)> CheckState;
};

// The 43 commands that act on the Format Brush while it is the mouse tool.
extern const std::array<TCommandId, 43> FormatBrushCommands;
bool IsFormatBrushCommand(TCommandId Id);

class TCommandManager {
 public:
  static constexpr int ReasonLevels = 11;

  TCommandManager();

  // Runs a command: hides the transient pop-ups, ends a location preview,
  // asks IsEnabled, hands the id to its executor and records user activity
  // (also when the command was disabled).
  void Execute(TCommandId Id);
  void ExecuteWithParam(TCommandId Id, const TCommandParam* Param);
  bool IsEnabled(TCommandId Id);
  std::uint8_t GetCheckState(TCommandId Id);
  // The reason recorded at level 0 by the last outermost IsEnabled, with
  // its "%d" or "%s" filled.
  std::string GetDisabledReasonText() const;
  // WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR become commands 3420, 3340,
  // 3360 and 3200 with the result 1; other messages are left alone.
  void HandleClipboardMessage(TMessage& Message);

  // Enabled tests call this when they answer false.
  void SetDisabledReason(std::uint8_t Reason);
  std::uint8_t DisabledReason(int Level = 0) const { return DisabledReasons[Level]; }
  std::int32_t EnabledTestLevel() const { return TestLevel; }

  // The flag word shared with the code below (CommandManagerFlags.h).
  std::uint32_t StateFlags() const { return CommandManagerFlags; }
  bool HasFlag(std::uint32_t Flag) const { return (CommandManagerFlags & Flag) != 0; }
  // Sets or clears bits; the portable-path bit is passed on to the path
  // encoder at once.
  void SetFlags(std::uint32_t Flags, bool On);
  // Marks a save started while a selection is copied or saved.
  void ApplySelectionSaveFlags(TDocSavingOptions& Options) const;

  // The target document: the pushed one, else the active document.
  TDoc* GetTargetDoc() const;
  void PushTargetDoc(TDoc* Doc);
  void PopTargetDoc();
  bool TargetStackEmpty() const { return Stack.empty(); }

  // Executors and tests of the families.
  void Plug(TCommandId First, TCommandId Last, const TCommandHandler& Handler);
  void Plug(TCommandId Id, const TCommandHandler& Handler) { Plug(Id, Id, Handler); }
  void Unplug(TCommandId First, TCommandId Last);
  bool IsPlugged(TCommandId Id) const { return Handlers.count(Id) != 0; }

  // While the Customize Toolbars dialog is open every command is disabled.
  bool ToolbarCustomizationMode = false;
  std::uint8_t PasteTableKind = 255;
  // The table-selection kind of content being copied (CommandTableSelectionKind).
  std::uint8_t& CopyTableKind = CommandTableSelectionKind;
  // The Favorites menu's shortcut files.
  std::vector<std::string> Favourites;

 private:
  bool IsPlainCommandEnabled(TCommandId Id);
  bool IsParamCommandEnabled(TCommandId Id);
  bool IsFamilyCommandEnabled(TCommandId Id);
  void RunCommonStepsBefore();
  const TCommandHandler* Find(TCommandId Id) const;

  std::array<std::uint8_t, ReasonLevels> DisabledReasons{};
  std::int32_t TestLevel = -1;
  TDoc* Pushed = nullptr;
  std::vector<TDoc*> Stack;
  std::unordered_map<TCommandId, TCommandHandler> Handlers;
};

// The one manager of the program.
TCommandManager& CommandManager();
