// Start-up of the command system.
#include "ui/commands/CommandSystem.h"

#include "ui/commands/ClipIndexCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ToolCommands.h"
#include "ui/framework/controls/FrameworkHooks.h"

void InstallCommandSystem() {
  PlugParamCommands(CommandManager());
  PlugFileCommands(CommandManager());
  PlugToolCommands(CommandManager());
  PlugNavigationCommands(CommandManager());
  PlugClipIndexCommands(CommandManager());
  InstallHotKeyHooks();
  FrameworkHooks().HandleClipboardMessage = [](TMessage& M) { CommandManager().HandleClipboardMessage(M); };
  HotKeyHooks().CommandName = [](TCommandId Id) { return CommandTexts().GetCommandName(Id, false, false, true); };
}
