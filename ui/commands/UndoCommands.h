#pragma once
// Undo and Redo (commands 3840 and 3860) and Undo all, Redo all (3880,
// 3900): the target document's history back or forward, as edit commands.
class TCommandManager;

constexpr int CmdUndo = 3840;
constexpr int CmdRedo = 3860;
constexpr int CmdUndoAll = 3880;
constexpr int CmdRedoAll = 3900;

void PlugUndoCommands(TCommandManager& Manager);
