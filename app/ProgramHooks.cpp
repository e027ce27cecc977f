// The program's own wiring of the layers above the shell (see ProgramHooks.h).
#include "app/ProgramHooks.h"

#include "app/PanelServices.h"
#include "app/ProgramSeams.h"
#include "app/SpellcheckerDownloads.h"
#include "app/SpellingServices.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "operations/Insertion.h"
#include "operations/SpellcheckServices.h"
#include "operations/TextConversion.h"
#include "platform/nls/CodePages.h"
#include "printing/DocPrint.h"
#include "printing/EnvelopeForm.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/OverusedWords.h"
#include "proofing/ProofingServices.h"
#include "proofing/SpellcheckManager.h"
#include "ui/dialogs/document/DocumentDialogs.h"
#include "proofing/Spellchecker.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/format/FormatDialogs.h"
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"
#include "ui/dialogs/ContentDialogs.h"
#include "ui/dialogs/autocorrect/AutocorrectDialogs.h"
#include "ui/dialogs/overused/OverusedWordsForm.h"
#include "ui/dialogs/layouts/ChooseKeyLayout.h"
#include "ui/dialogs/password/PasswordDialogs.h"
#include "ui/dialogs/ViewInsertDialogs.h"
#include "ui/dialogs/SystemDialogs.h"
#include "ui/dialogs/fields/FieldDialogs.h"
#include "ui/dialogs/styles/StyleDialogs.h"
#include "ui/dialogs/lists/ListDialogs.h"
#include "ui/dialogs/tables/TableDialogs.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"

void InstallProgram() {
  InstallPanelServices();
  InstallProofingServices();
  SpellcheckHooks().ProgramDriveRemoved = [] { return DriveRemoved; };
  InstallSpelling();
  InstallSpellcheckerDownloads();
  // AutoCorrect: its options (made at start-up, freed at shutdown), the
  // typing and range operations, the command and the dialogs.
  InstallAutocorrectOptions();
  InstallAutocorrectWorkers();
  StartupHooks().CreateAutoCorrect = CreateAutocorrectManager;
  StartupHooks().FreeAutoCorrect = FreeAutocorrectManager;
  InstallAutocorrectDialogs();
  // The overused-words data: its groups for the word helpers, the English data
  // loaded when the program has been idle for a while.
  InstallOverusedWordsData();
  PassHooks().PrepareLanguageData = [] { GetOverusedWordsData(9); };
  InstallOverusedWordsWindow();
  InstallPasswordDialogs();
  InstallFormatDialogs();
  InstallViewAndInsertDialogs();
  InstallDocumentDialogs();
  InstallContentDialogs();
  InstallSystemDialogs();
  InstallTableDialogs();
  InstallStyleDialogs();
  InstallFieldDialogs();
  InstallListDialogs();
  InstallHyphenationDialogs();
  InstallPrinting();
  InstallEnvelopes();
  ConvertTextServices().ChooseLayouts = ShowChooseKeyLayoutDialog;
  InstallProgramSeams();
}
