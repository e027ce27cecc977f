// Why a command is disabled: the texts of the reason numbers that enabled
// tests record (the program's text table), and ours after them: commands
// not built yet, a table not laid out, spelling as you type off, a
// horizontal scroll bar the page width does not need, no style chosen on the
// Styles page.
#include "core/texts/UITexts.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/ToolCommands.h"

std::string_view DisabledReasonText(std::uint8_t Reason) {
  if (Reason < ::DisabledReasons.size()) return ::DisabledReasons[Reason];
  if (Reason == NotAvailableReason) return "it is not available in this version yet";
  if (Reason == ReasonTableNotLaidOut) return "the table is not laid out yet";
  if (Reason == ReasonSpellAsYouTypeOff) return "Spellcheck-As-You-Type is off";
  if (Reason == ReasonPageFitsWindow) return "the whole width of the pages fits in the document window";
  if (Reason == ReasonNoProject) return "there is no active document project";
  if (Reason == ReasonNoStyleHighlighted) return "no style selected in the Control Board above";
  return {};
}
