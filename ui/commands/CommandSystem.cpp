// Start-up of the command system.
#include "ui/commands/CommandSystem.h"

#include "ui/commands/ClipboardCommands.h"
#include "ui/commands/ClipIndexCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/DocumentSetCommands.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/HelpCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/commands/ParagraphCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/SelectionCommands.h"
#include "ui/commands/TypingCommands.h"
#include "ui/commands/UndoCommands.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/EbookCommands.h"
#include "ui/commands/EbookForms.h"
#include "ui/commands/WebPageForm.h"
#include "ui/commands/ToolCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/commands/WindowCommands.h"
#include "ui/framework/controls/FrameworkHooks.h"

// Passes the command manager to one Plug function per command group, so that each group registers
// handlers under its own command ids, as PlugDocumentSetCommands does. It then installs the hot
// key hooks and the dialogs and forms. The last two assignments lead the other way: they let the
// framework and the hot key code call back into the command objects without holding them.
void InstallCommandSystem() {
  PlugParamCommands(CommandManager());
  PlugFileCommands(CommandManager());
  PlugDocumentSetCommands(CommandManager());
  PlugParagraphCommands(CommandManager());
  PlugFontCommands(CommandManager());
  PlugUndoCommands(CommandManager());
  PlugTypingCommands(CommandManager());
  PlugInsertionCommands(CommandManager());
  PlugSelectionCommands(CommandManager());
  PlugClipboardCommands(CommandManager());
  PlugObjectCommands(CommandManager());
  PlugToolCommands(CommandManager());
  PlugNavigationCommands(CommandManager());
  PlugClipIndexCommands(CommandManager());
  PlugViewCommands(CommandManager());
  PlugWindowCommands(CommandManager());
  PlugHelpCommands(CommandManager());
  PlugEbookCommands(CommandManager());
  InstallHotKeyHooks();
  InstallHotKeyDialogs();
  InstallEbookForms();
  InstallWebPageForm();
  // The lambda captures nothing and asks for the manager at each clipboard message, so no
  // reference to it is stored in the hook.
  FrameworkHooks().HandleClipboardMessage = [](TMessage& M) { CommandManager().HandleClipboardMessage(M); };
  // Names are looked up when the hot key code asks for one, not gathered here at start-up.
  HotKeyHooks().CommandName = [](TCommandId Id) { return CommandTexts().GetCommandName(Id, false, false, true); };
}
