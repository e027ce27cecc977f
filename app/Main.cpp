// The program's entry: the display back end, then the start-up body.
#include <string>
#include <vector>

#include "app/PanelServices.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "operations/Insertion.h"
#include "operations/SpellcheckServices.h"
#include "operations/TextConversion.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/nls/CodePages.h"
#include "printing/DocPrint.h"
#include "printing/EnvelopeForm.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/ProofingServices.h"
#include "proofing/SpellcheckManager.h"
#include "ui/dialogs/document/DocumentDialogs.h"
#include "proofing/Spellchecker.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/format/FormatDialogs.h"
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"
#include "ui/dialogs/ContentDialogs.h"
#include "ui/dialogs/layouts/ChooseKeyLayout.h"
#include "ui/dialogs/password/PasswordDialogs.h"
#include "ui/dialogs/ViewInsertDialogs.h"
#include "ui/dialogs/SystemDialogs.h"
#include "ui/dialogs/tables/TableDialogs.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"

namespace {

// Spell checking in the document windows: the scans and the word being
// typed, the status bar's state, and the spelling pop-up.
void installSpelling() {
  SpellcheckServices().FindWordToCheck = [](TDoc& Doc, const TTextPos& Pos, TTextSpan& Word, std::int32_t& Lang) {
    TSpellWordSpan found;
    GetSpellcheckManager().FindWordToCheck(Doc, Pos, found, Lang);
    Word = found.Span;
  };
  StartupHooks().FreeSpellcheckGlobals = FreeSpellcheckGlobals;
  InstallBackgroundSpellcheck();
  SpellcheckHooks().RestartOpenDocuments = [] {
    if (TDocDispatcher* d = GetDocDispatcher())
      for (std::int32_t i = 0; i < d->Count(); ++i)
        if (d->Get(i)->SpellState != 1) RestartBackgroundSpellcheck(*d->Get(i));
  };
  CommandRunners().ResetSpellcheck = [] { GetSpellcheckManager().ResetSpellcheck(); };
  PassHooks().BackgroundSpellPass = [](TDoc* Doc) { BackgroundSpellStep(*Doc); };
  PassHooks().SpellcheckState = [](TDoc* Doc) { return Doc->SpellState; };
  DocFormHooks().CharacterTyped = [previous = DocFormHooks().CharacterTyped](TDoc* Doc, char16_t Char, bool Corrected) {
    if (Doc) SpellcheckCharacterTyped(*Doc, Char);
    if (previous) previous(Doc, Char, Corrected);
  };
  TSpellcheckQuery& query = SpellcheckQuery();
  query.CheckPendingWord = [](TDoc& Doc) { CheckPendingWord(Doc, true); };
  query.WordAtCaret = [](TDoc& Doc, TCheckedWord& Word) {
    TSpellcheckManager& manager = GetSpellcheckManager();
    manager.CheckWordAtCaret(Doc);
    const TMisspeltWordAtCaretPos& w = manager.WordAtCaret;
    if (w.Span.Span.Length <= 0) return false;
    // The checker's code page to the captions' UTF-8.
    auto utf8 = [&](const std::string& Text) { return w.Checker ? WideToUtf8(w.Checker->ToWide(Text)) : Text; };
    Word.Word = utf8(w.IsDoubled ? w.DoubledPair : w.Word);
    Word.Misspelled = w.IsMisspelt;
    Word.Doubled = w.IsDoubled;
    Word.NoSpellchecker = w.NoChecker;
    Word.Language = w.Lang;
    Word.Suggestions.clear();
    for (std::int32_t i = 0; i < w.Suggestions.Count; ++i) Word.Suggestions.push_back(utf8(w.Suggestions.Get(i)));
    Word.Par = w.Span.Span.Pos.Par;
    Word.Offset = w.Span.Span.Pos.Offset;
    Word.Length = w.Span.Span.Length;
    return true;
  };
  query.Replace = [](std::int32_t Suggestion) {
    const TMisspeltWordAtCaretPos& w = GetSpellcheckManager().WordAtCaret;
    TDoc* doc = GetActiveDoc();
    if (!doc || !w.Checker || Suggestion < 0 || Suggestion >= w.Suggestions.Count || w.Span.Span.Length <= 0) return;
    const std::u16string wide = w.Checker->ToWide(w.Suggestions.Get(Suggestion));
    TMemory text;
    text.SetSize(static_cast<std::int32_t>(wide.size() * 2));
    for (std::size_t i = 0; i < wide.size(); ++i) {
      static_cast<std::uint8_t*>(text.Data)[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
      static_cast<std::uint8_t*>(text.Data)[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
    }
    TTextPos start = w.Span.Span.Pos, end = start;
    end.Offset += w.Span.Span.Length;
    std::uint16_t flags = static_cast<std::uint16_t>(ifUnicodeText);
    doc->PerformOperation(okReplaceRange, {&start, &end, &text, &flags});
  };
}

}  // namespace

int main(int argc, char** argv) {
  RegisterGtkBackend();
  InstallPanelServices();
  InstallProofingServices();
  SpellcheckHooks().ProgramDriveRemoved = [] { return DriveRemoved; };
  installSpelling();
  InstallPasswordDialogs();
  InstallFormatDialogs();
  InstallViewAndInsertDialogs();
  InstallDocumentDialogs();
  InstallContentDialogs();
  InstallSystemDialogs();
  InstallTableDialogs();
  InstallHyphenationDialogs();
  InstallPrinting();
  InstallEnvelopes();
  ConvertTextServices().ChooseLayouts = ShowChooseKeyLayoutDialog;
  return RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
