#pragma once
// Undo and Redo (commands 3840 and 3860): one step of the target
// document's history back or forward.
class TCommandManager;

constexpr int CmdUndo = 3840;
constexpr int CmdRedo = 3860;

void PlugUndoCommands(TCommandManager& Manager);
