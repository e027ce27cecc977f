// The command runners of the document dialogs (see DocumentDialogs.h).
#include "ui/dialogs/document/DocumentDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/datetime/DtTmForm.h"
#include "ui/dialogs/document/DocPropFrm.h"
#include "ui/dialogs/document/Footnotes.h"
#include "ui/dialogs/document/PageFrmt.h"
#include "ui/dialogs/document/WritingTarget.h"
#include "ui/dialogs/language/ChooseLang.h"
#include "ui/shell/StatusBarHooks.h"

// Plugs the document dialogs into the shared command runner table and the status bar hooks, so
// commands can open them through those entries. It has to run before such an entry is used. Most
// entries take the dialog function directly; small lambdas adapt the rest.
void InstallDocumentDialogs() {
  TCommandRunners& runners = CommandRunners();
  runners.ShowPageSettingsDialog = ShowPageSettingsDialog;
  runners.ShowNoteOptionsDialog = RunNoteOptionsDialog;
  runners.ShowSectionNotesDialog = RunSectionNotesDialog;
  // Stores the tab through the reference the function returns.
  runners.SetPageSettingsTab = [](std::int32_t Tab) { PageSettingsTabIndex() = Tab; };
  runners.ShowDateTimeDialog = ShowDateTimeDialog;
  runners.ChooseLanguage = ShowChooseLangDialog;
  // The runner's signature includes the document, but the dialog needs only the properties.
  runners.ShowDocPropertiesDialog = [](TDoc&, TDocProps& Props) { return ShowDocPropertiesDialog(Props); };
  StatusBarHooks().WritingTargetDialog = [](TDoc& Doc) { ShowWritingTargetDialog(Doc); };
}
