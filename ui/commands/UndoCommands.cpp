// Undo and Redo of the target document (see UndoCommands.h).
#include "ui/commands/UndoCommands.h"

#include "document/model/Doc.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EditCommands.h"

namespace {

bool canUndo(TCommandManager& m, TDoc* doc, TCommandId) {
  // A missing document counts as nothing to undo, and the reason is recorded for the disabled
  // command.
  if (doc && doc->CanUndo()) return true;
  m.SetDisabledReason(ReasonNothingToUndo);
  return false;
}

bool canRedo(TCommandManager& m, TDoc* doc, TCommandId) {
  if (doc && doc->CanRedo()) return true;
  m.SetDisabledReason(ReasonNothingToRedo);
  return false;
}

}  // namespace

void PlugUndoCommands(TCommandManager& Manager) {
  TEditCommand undo;
  undo.KeepsOvertype = true;
  // Execute dereferences doc without a test of its own and relies on canUndo having refused a null
  // document.
  undo.IsEnabled = canUndo;
  undo.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) {
    // One record serves both commands, so the id decides between a single step and the whole
    // history.
    if (id == CmdUndoAll) {
      doc->UndoAll();
    } else {
      doc->UndoStep(true);
    }
    PlayEditSound(SoundUndo);
  };
  PlugEditCommand(Manager, CmdUndo, undo);
  PlugEditCommand(Manager, CmdUndoAll, undo);
  TEditCommand redo;
  redo.KeepsOvertype = true;
  // As with undo, canRedo keeps a null document from reaching Execute.
  redo.IsEnabled = canRedo;
  redo.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) {
    if (id == CmdRedoAll) {
      doc->RedoAll();
    } else {
      doc->RedoStep();
    }
    PlayEditSound(SoundRedo);
  };
  PlugEditCommand(Manager, CmdRedo, redo);
  PlugEditCommand(Manager, CmdRedoAll, redo);
}
