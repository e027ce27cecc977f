#pragma once
// The help commands (ids 100000-102999): the help pages, the program's web
// pages, the update check and the About dialog. The help viewer and the
// dialogs come through CommandRunners(); the web addresses from the
// "WEBADDRESSES" table among the program's resources.
#include <map>
#include <string>

#include "ui/commands/CommandIds.h"

class TCommandManager;

void PlugHelpCommands(TCommandManager& Manager);

// The web address of a command ("" none), read from the resource table once.
std::map<TCommandId, std::string>& WebAddresses();
