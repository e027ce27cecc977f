// The program's entry: the display back end, then the start-up body.
#include <string>
#include <vector>

#include "app/PanelServices.h"
#include "operations/SpellcheckServices.h"
#include "operations/TextConversion.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "printing/DocPrint.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/ProofingServices.h"
#include "proofing/SpellcheckManager.h"
#include "ui/dialogs/format/FormatDialogs.h"
#include "ui/dialogs/layouts/ChooseKeyLayout.h"
#include "ui/dialogs/password/PasswordDialogs.h"
#include "ui/dialogs/ViewInsertDialogs.h"
#include "ui/dialogs/SystemDialogs.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"

int main(int argc, char** argv) {
  RegisterGtkBackend();
  InstallPanelServices();
  InstallProofingServices();
  SpellcheckHooks().ProgramDriveRemoved = [] { return DriveRemoved; };
  SpellcheckServices().FindWordToCheck = [](TDoc& Doc, const TTextPos& Pos, TTextSpan& Word, std::int32_t& Lang) {
    TSpellWordSpan found;
    GetSpellcheckManager().FindWordToCheck(Doc, Pos, found, Lang);
    Word = found.Span;
  };
  StartupHooks().FreeSpellcheckGlobals = FreeSpellcheckGlobals;
  InstallBackgroundSpellcheck();
  PassHooks().BackgroundSpellPass = [](TDoc* Doc) { BackgroundSpellStep(*Doc); };
  PassHooks().SpellcheckState = [](TDoc* Doc) { return Doc->SpellState; };
  DocFormHooks().CharacterTyped = [previous = DocFormHooks().CharacterTyped](TDoc* Doc, char16_t Char, bool Corrected) {
    if (Doc) SpellcheckCharacterTyped(*Doc, Char);
    if (previous) previous(Doc, Char, Corrected);
  };
  InstallPasswordDialogs();
  InstallFormatDialogs();
  InstallViewAndInsertDialogs();
  InstallSystemDialogs();
  InstallPrinting();
  ConvertTextServices().ChooseLayouts = ShowChooseKeyLayoutDialog;
  return RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
