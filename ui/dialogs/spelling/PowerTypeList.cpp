// The word-completion list editor (see PowerTypeList.h).
#include "ui/dialogs/spelling/PowerTypeList.h"

#include <memory>
#include <string>

#include "core/Exceptions.h"
#include "core/containers/StringList.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Languages.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/PowerTypePanel.h"
#include "ui/commands/ToolCommands.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/shell/DocDispatcher.h"

namespace {

// The checker whose list the editor shows (nil while it is closed).
TSpellchecker* listChecker = nullptr;
// Typed words and phrases are up to 63 characters long.
constexpr std::size_t maxTypedText = 63;

// The panel's checker: the list's, else the caret language's.
TSpellchecker* panelChecker() {
  // While the editor is open its checker comes first, so the panel changes the list being edited
  // even if the caret stands in text of another language.
  if (listChecker) return listChecker;
  TDoc* doc = GetActiveDoc();
  // The caret's paragraph is checked before its language is read; without a document or a valid
  // paragraph there is no checker, and the hooks then report off and change nothing.
  if (!doc || doc->Caret.Par >= doc->GetParCount()) return nullptr;
  return GetSpellcheckManager().GetChecker(GetLanguageAt(*doc, doc->Caret.Par, doc->Caret.Offset), true);
}

}  // namespace

bool EditPowerTypeList(std::int32_t Lang) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true);
  if (!checker) return false;
  checker->WaitForPowerTypeCache();
  // What the panel changes at once, put back on Cancel.
  constexpr std::int32_t panelFlags = PowerTypeOnFlag | PowerTypeExcludeEncryptedFlag;
  // Only the panel's two bits are saved, so that Cancel leaves the other edit flags alone.
  const std::int32_t savedFlags = Options.Edit.Flags & panelFlags;
  const bool savedCollects = checker->PowerTypeCollectsWords;
  // SetCollectsWords marks the definition as modified, so the mark is saved together with the
  // setting it belongs to.
  const bool savedModified = checker->DefinitionModified;
  const std::int32_t savedLength = Options.Edit.PowerType_SuggAddedLength;
  // The dialog edits this copy; the checker's own words stay untouched until OK.
  TStringList words;
  words.Assign(checker->CompletionWords);
  std::unique_ptr<TPowerTypePanel> panel;
  // Set before the dialog builds the panel, whose hooks find their checker through it.
  listChecker = checker;
  bool ok = false;
  try {
    ok = ShowStrLstEditDialog(
        words, nullptr, FormatMessage("Zovuv Avaz - %s", GetLangManager()->GetLanguageName(checker->Language)),
        [&](TStrLstEditForm& Form) {
          Form.EntryEdt->WriteMaxLength(maxTypedText);
          // The panel is owned here, not by the callback, because the validation on OK needs it
          // later.
          panel.reset(BuildPowerTypePanel(Form, Form.LstBx));
        },
        [&](TStrLstEditForm&) { return !panel || ValidatePowerTypePanel(*panel); },
        [](const std::string& Text) { return !Text.empty() && Text.size() <= maxTypedText; }, false, 20010,
        checker->Language, "Typed &words and phrases:");
  } catch (...) {
    // Left set, it would tie the panel's hooks to this checker after the editor has gone.
    listChecker = nullptr;
    throw;
  }
  listChecker = nullptr;
  if (ok) {
    // The options already took effect while the dialog was open, so on OK only the words remain to
    // be stored.
    checker->ReplaceCompletionWords(words);
    return true;
  }
  // Clears the panel's bits and puts back the saved ones: a bit switched on in the panel goes off
  // again if it was off at the start.
  Options.Edit.Flags = (Options.Edit.Flags & ~panelFlags) | savedFlags;
  checker->PowerTypeCollectsWords = savedCollects;
  checker->DefinitionModified = savedModified;
  Options.Edit.PowerType_SuggAddedLength = savedLength;
  return false;
}

void InstallPowerTypeList() {
  PowerTypePanelHooks().CollectsWords = [] {
    TSpellchecker* c = panelChecker();
    return c && c->PowerTypeCollectsWords;
  };
  PowerTypePanelHooks().SetCollectsWords = [](bool On) {
    if (TSpellchecker* c = panelChecker()) {
      // Takes effect on the checker at once; EditPowerTypeList undoes it on Cancel.
      c->PowerTypeCollectsWords = On;
      c->DefinitionModified = true;
    }
  };
  CommandRunners().EditPowerTypeList = EditPowerTypeList;
}
