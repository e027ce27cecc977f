// Undo and Redo of the target document (see UndoCommands.h).
#include "ui/commands/UndoCommands.h"

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "ui/commands/CommandManager.h"

namespace {

// Disabled reasons: nothing to undo, nothing to redo.
constexpr std::uint8_t reasonNothingToUndo = 5;
constexpr std::uint8_t reasonNothingToRedo = 6;
// Sound events: "Undo last action", "Redo last action".
constexpr int soundUndo = 2540;
constexpr int soundRedo = 2560;

}  // namespace

void PlugUndoCommands(TCommandManager& Manager) {
  TCommandHandler undo;
  undo.IsEnabled = [](TCommandManager& m, TCommandId) {
    TDoc* doc = m.GetTargetDoc();
    if (doc && doc->CanUndo()) return true;
    m.SetDisabledReason(reasonNothingToUndo);
    return false;
  };
  undo.Execute = [](TCommandManager& m, TCommandId) {
    if (TDoc* doc = m.GetTargetDoc()) {
      doc->UndoStep(true);
      GetMessageBoxHost().PlaySoundEvent(soundUndo);
    }
  };
  Manager.Plug(CmdUndo, undo);
  TCommandHandler redo;
  redo.IsEnabled = [](TCommandManager& m, TCommandId) {
    TDoc* doc = m.GetTargetDoc();
    if (doc && doc->CanRedo()) return true;
    m.SetDisabledReason(reasonNothingToRedo);
    return false;
  };
  redo.Execute = [](TCommandManager& m, TCommandId) {
    if (TDoc* doc = m.GetTargetDoc()) {
      doc->RedoStep();
      GetMessageBoxHost().PlaySoundEvent(soundRedo);
    }
  };
  Manager.Plug(CmdRedo, redo);
}
