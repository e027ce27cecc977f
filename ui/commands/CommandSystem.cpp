// Start-up of the command system.
#include "ui/commands/CommandSystem.h"

#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/HelpCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/commands/WindowCommands.h"
#include "ui/framework/controls/FrameworkHooks.h"

void InstallCommandSystem() {
  PlugParamCommands(CommandManager());
  PlugFileCommands(CommandManager());
  PlugViewCommands(CommandManager());
  PlugWindowCommands(CommandManager());
  PlugHelpCommands(CommandManager());
  InstallHotKeyHooks();
  FrameworkHooks().HandleClipboardMessage = [](TMessage& M) { CommandManager().HandleClipboardMessage(M); };
  HotKeyHooks().CommandName = [](TCommandId Id) { return CommandTexts().GetCommandName(Id, false, false, true); };
}
