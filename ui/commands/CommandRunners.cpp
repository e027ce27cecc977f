// The one table of replaceable command runners (see CommandRunners.h).
#include "ui/commands/CommandRunners.h"

#include "document/history/Dispatcher.h"
#include "ui/commands/CommandManager.h"

// Holds the single runner table, built empty on the first call, so start-up code can fill members
// regardless of static initialisation order.
TCommandRunners& CommandRunners() {
  static TCommandRunners runners;
  return runners;
}

// Kept out of the header so the RunnerReady template needs only a forward declaration of
// TCommandManager.
void SetNotAvailable(TCommandManager& Manager) { Manager.SetDisabledReason(NotAvailableReason); }

// Answering true neither sets nor clears a reason on Manager.
bool OperationReady(TCommandManager& Manager, std::uint8_t Kind) {
  if (IsOperationAvailable(Kind)) return true;
  SetNotAvailable(Manager);
  return false;
}
