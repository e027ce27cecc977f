// The hyphenation dialogs installed as the options command's runner and as
// the manual hyphenation pass's dialog.
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"

#include <algorithm>

#include "operations/Hyphenation.h"
#include "ui/commands/CommandRunners.h"

void InstallHyphenationDialogs() {
  CommandRunners().ShowHyphenationOptionsDialog = ShowHyphenationOptionsDialog;
  // The pass gives the letters that fit on the line; the dialog, those after them.
  HyphenationHooks().ShowManualHyphenationDialog =
      [](const std::u16string& Word, std::int32_t Language, const std::vector<std::int32_t>& Positions,
         std::int32_t MaxPosition, std::int32_t LineStart, std::int32_t& Chosen) {
        const auto length = static_cast<std::int32_t>(Word.size());
        return ShowManualHyphenationDialog(Word, Language, Positions, LineStart,
                                           std::max(0, length - MaxPosition), Chosen);
      };
}
