// The command runners of the formatting dialogs (see FormatDialogs.h).
#include "ui/dialogs/format/FormatDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/format/StrEdit.h"

void InstallFormatDialogs() {
  TCommandRunners& runners = CommandRunners();
  runners.ShowStrEditDialog = [](std::string& Text, const std::string& Caption, std::int32_t MaxLength,
                                 const std::function<bool(std::string&)>& Check) {
    return ShowStrEditDialog(Text, Caption, MaxLength, Check);
  };
}
