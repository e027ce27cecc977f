// The command runners of the formatting dialogs (see FormatDialogs.h).
#include "ui/dialogs/format/FormatDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/format/ParFormat.h"
#include "ui/dialogs/format/StrEdit.h"
#include "core/text/FontManager.h"
#include "ui/shell/ShellMessages.h"

void InstallFormatDialogs() {
  TCommandRunners& runners = CommandRunners();
  runners.ShowStrEditDialog = [](std::string& Text, const std::string& Caption, std::int32_t MaxLength,
                                 const std::function<bool(std::string&)>& Check) {
    return ShowStrEditDialog(Text, Caption, MaxLength, Check);
  };
  runners.FontFormatDialog = ShowFontFormatDialog;
  runners.ParagraphFormatDialog = ShowParFormatDialog;
  // The font name checks of the dialogs ask through the program's message box.
  TFontManager& fonts = *GetFontManager();
  fonts.ShowInformation = ShellShowInformation;
  fonts.AskOptional = ShellAskOptional;
}
