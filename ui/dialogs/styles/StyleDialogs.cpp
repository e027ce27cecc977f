// The command runners of the style dialogs (see StyleDialogs.h).
#include "ui/dialogs/styles/StyleDialogs.h"

#include "document/history/FormatSteps.h"
#include "document/model/Styles.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeys.h"
#include "ui/dialogs/styles/ApplyDocTemplateFrm.h"
#include "ui/dialogs/styles/EditStyleFrm.h"
#include "ui/dialogs/styles/EditStyleListFrm.h"
#include "ui/dialogs/styles/ImportStylesFrm.h"
#include "ui/dialogs/styles/StyleListWork.h"

void InstallStyleDialogs() {
  // Style descriptions name their hot keys as the menus do.
  StyleServices().HotKeyToText = [](std::int32_t Key) {
    return THotKeyManager::HotKeyToText(static_cast<THotKeyCode>(Key));
  };
  TCommandRunners& runners = CommandRunners();
  runners.EditStyleList = ShowEditStyleListDialog;
  // The Styles page hands a copy of a style of the working list, which keeps
  // its index in that list.
  runners.EditStyleDialog = [](TStyle& Style, TStyleList& Styles, std::int32_t Flags) {
    return ShowEditStyleDialog(Style, Styles, Style.ParFormat.StyleIndex, Flags);
  };
  runners.DeleteStyle = [](TFormatStyleListInfo& Info, std::int32_t Index) {
    TStyleListWork work(Info);
    return work.DeleteStyle(Index, false);
  };
  runners.DeleteStyleQuietly = [](TFormatStyleListInfo& Info, std::int32_t Index) {
    TStyleListWork work(Info);
    return work.DeleteStyle(Index, true);
  };
  runners.ImportStylesIntoList = [](TFormatStyleListInfo& Info) {
    TStyleListWork work(Info);
    return ImportStylesIntoList(work);
  };
  runners.ApplyTemplateDialog = ShowApplyTemplateDialog;
}
