// The command runners of the formatting dialogs (see FormatDialogs.h).
#include "ui/dialogs/format/FormatDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/format/EditTabFrm.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/format/FormatPalette.h"
#include "core/settings/OptionsHolder.h"
#include "ui/dialogs/format/ParFormat.h"
#include "ui/dialogs/format/StrEdit.h"
#include "core/text/FontManager.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/Startup.h"

void InstallFormatDialogs() {
  TCommandRunners& runners = CommandRunners();
  runners.ShowStrEditDialog = [](std::string& Text, const std::string& Caption, std::int32_t MaxLength,
                                 const std::function<bool(std::string&)>& Check) {
    return ShowStrEditDialog(Text, Caption, MaxLength, Check);
  };
  runners.FontFormatDialog = ShowFontFormatDialog;
  runners.ParagraphFormatDialog = ShowParFormatDialog;
  runners.TabsDialog = [](std::int32_t& DefaultTab, std::int32_t& TabTable, std::int32_t SelectIndex,
                          std::int32_t Options) {
    TTabSettings settings;
    settings.DefaultTab = DefaultTab;
    settings.TabTable = TabTable;
    if (!ShowTabsDialog(settings, ProgramTabManager(), SelectIndex, Options)) return false;
    DefaultTab = settings.DefaultTab;
    TabTable = settings.TabTable;
    return true;
  };
  // The Format Palette's data: its item count, whether it is the built-in
  // one, and its settings value (written when it exists, or made first).
  runners.FormatPaletteCount = [] { return GetFormatPalette().Count(); };
  runners.FormatPaletteChanged = [] { return GetFormatPalette().Customised; };
  OptionsHooks().SaveFormatPalette = [](TSettingsStorage& Store, bool Create) {
    if (TFormatPalette* palette = Create ? &GetFormatPalette() : FormatPaletteIfMade()) palette->Save(Store);
  };
  StartupHooks().FreeFormatPalette = FreeFormatPalette;
  // The font name checks of the dialogs ask through the program's message box.
  TFontManager& fonts = *GetFontManager();
  fonts.ShowInformation = ShellShowInformation;
  fonts.AskOptional = ShellAskOptional;
}
