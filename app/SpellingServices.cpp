// Spell checking in the program: what the windows, the commands and the
// passes ask of the spellcheck manager.
#include "app/SpellingServices.h"

#include "core/settings/OptionsHolder.h"
#include "core/text/Languages.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "operations/SpellcheckServices.h"
#include "platform/nls/CodePages.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckSession.h"
#include "proofing/Spellchecker.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/ToolCommands.h"
#include "ui/dialogs/spelling/PowerTypeForm.h"
#include "ui/dialogs/spelling/PowerTypeList.h"
#include "ui/dialogs/spelling/SpellcheckForms.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/docwindow/SpellingPopup.h"
#include "ui/framework/forms/MessageDlg.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/StatusBarHooks.h"
#include "ui/shell/Startup.h"

namespace {

// The command manager's one-word flag (the pop-up's "Spellcheck Dialog").
constexpr std::uint32_t cmfSpellcheckOneWord = 0x10;

// Copies the manager's WordAtCaret into the form the commands read. Nothing is checked here, so
// CheckWordAtCaret must have run first, or the copy describes an earlier word. The checker turns
// its own encoding into UTF-16; without a checker the stored text is read as UTF-8.
void fillExaminedWord(TExaminedWord& Out) {
  const TMisspeltWordAtCaretPos& w = GetSpellcheckManager().WordAtCaret;
  Out.Par = w.Span.Span.Pos.Par;
  Out.Offset = w.Span.Span.Pos.Offset;
  Out.Length = w.Span.Span.Length;
  Out.Word = w.Checker ? w.Checker->ToWide(w.Word) : Utf8ToWide(w.Word);
  Out.DoubledWord = w.Checker ? w.Checker->ToWide(w.DoubledPair) : Utf8ToWide(w.DoubledPair);
  Out.Doubled = w.IsDoubled;
  Out.Language = w.Lang;
  Out.Misspelt = w.IsMisspelt;
  if (w.IsDoubled) {
    // The doubled word is the pair: from the first word's start.
    Out.Offset -= static_cast<std::int32_t>(w.DoubledPair.size() - w.Word.size());
    Out.Length = static_cast<std::int32_t>(w.DoubledPair.size());
  }
}

// Checks the word at the caret afresh, then copies the result out. With no word there (length 0 or
// less) it returns false and leaves Word as it was. Each call also renews the manager's
// WordAtCaret, which Ignore All, Replace and the dictionary items read later.
bool examine(TDoc& Doc, TExaminedWord& Word) {
  GetSpellcheckManager().CheckWordAtCaret(Doc);
  if (GetSpellcheckManager().WordAtCaret.Span.Span.Length <= 0) return false;
  fillExaminedWord(Word);
  return true;
}

void repaintActive() {
  if (TDoc* doc = GetActiveDoc()) RepaintSpellMarks(*doc);
}

// Replaces the word the pop-up was built for by suggestion Index.
void replaceBySuggestion(std::int32_t Index) {
  // A reference to the manager's own record, not a copy: the word replaced is the one examined
  // last, whatever the caret has done since.
  const TMisspeltWordAtCaretPos& w = GetSpellcheckManager().WordAtCaret;
  TDoc* doc = GetActiveDoc();
  // Suggestions are in the checker's encoding, so without a checker none can be converted. With
  // three suggestions the indexes 0 to 2 pass and 3 is refused.
  if (!doc || !w.Checker || Index < 0 || Index >= w.Suggestions.Count || w.Span.Span.Length <= 0) return;
  const TTextSpan& s = w.Span.Span;
  // ReplaceSpellcheckWord is given no position, so the word is selected first. A word at offset 10
  // of length 4 is selected from 10 to 14 in its paragraph.
  SetSelection(*doc, s.Pos.Par, s.Pos.Offset, s.Pos.Par, s.Pos.Offset + s.Length, 0);
  ReplaceSpellcheckWord(*doc, w.Checker->ToWide(w.Suggestions.Get(Index)), false);
}

// The editor of a user dictionary of the language's checker, opened with Word
// in its entry box.
void editUserDictionary(std::int32_t Lang, const std::u16string& Word, std::int32_t Index) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true);
  if (!checker) return;
  // The editor takes its first entry from this global, not from an argument. It is emptied after
  // the call so that a later opening does not begin with this word.
  StrLstEditInitialText = Word;
  checker->EditUserLexicon(Index);
  StrLstEditInitialText.clear();
}

void fillRunners() {
  TCommandRunners& r = CommandRunners();
  r.ResetSpellcheck = [] { GetSpellcheckManager().ResetSpellcheck(); };
  r.Spellcheck = [](TDoc& Doc) {
    TSpellcheckManager& m = GetSpellcheckManager();
    const bool oneWord = CommandManager().HasFlag(cmfSpellcheckOneWord);
    // Taken before the session runs, as the session may move the caret or change the selection.
    // The start of the first selected part counts before the caret.
    const TTextPos start = HasSelection(Doc) ? Doc.Selection->GetItem(0)->StartPos : Doc.Caret;
    RunSpellcheckSession(Doc, oneWord);
    // Change All in the one-word dialog asked for the whole document.
    if (oneWord && (m.Flags & smWholeDocumentRequested)) {
      // Cleared before the second run, so one request gives one pass over the whole document. The
      // caret then goes back to where the first run began, and the second run gets false for the
      // one-word argument.
      m.Flags &= ~smWholeDocumentRequested;
      PlaceCaret(Doc, start, PlaceCaretCollapse);
      RunSpellcheckSession(Doc, false);
    }
  };
  r.CheckWordAtCaret = examine;
  r.ExaminedWord = examine;
  r.IsOnMisspelledWord = [](TDoc& Doc) {
    TExaminedWord w;
    // Bound before examine runs but read after it: being a reference, it shows the fresh result.
    // The order of the && below matters for the same reason. A word whose language has no checker
    // counts here too.
    const TMisspeltWordAtCaretPos& at = GetSpellcheckManager().WordAtCaret;
    return examine(Doc, w) && (at.IsMisspelt || at.NoChecker);
  };
  // The language comes from the word examined last, not from the caller, so a word must have been
  // examined before this is used.
  r.IgnoreAll = [](const std::u16string& Word) { IgnoreAllWords(GetSpellcheckManager().WordAtCaret.Lang, Word); };
  r.ClearIgnoredWords = ClearIgnoredWords;
  r.HasCustomDictionary = HasUserDictionary;
  r.CreateCustomDictionary = CreateUserDictionary;
  r.AddWordToDictionary = [](std::int32_t Lang, const std::u16string& Word) { AddWordToUserDictionary(Lang, Word); };
  r.EditUserDictionary = [](std::int32_t Lang, const std::u16string& Word) { editUserDictionary(Lang, Word, 0); };
  r.HasChecker = [](std::int32_t Lang) { return GetSpellcheckManager().HasChecker(Lang); };
}

void fillQuery() {
  TSpellcheckQuery& query = SpellcheckQuery();
  query.CheckPendingWord = [](TDoc& Doc) { CheckPendingWord(Doc, true); };
  // Like examine, this renews WordAtCaret, but it fills the pop-up's record, whose texts are UTF-8
  // instead of UTF-16.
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
    // The manager's order is kept, because the pop-up hands back a bare index, which Replace and
    // AutoCorrect look up in the manager's list.
    for (std::int32_t i = 0; i < w.Suggestions.Count; ++i) Word.Suggestions.push_back(utf8(w.Suggestions.Get(i)));
    Word.Par = w.Span.Span.Pos.Par;
    Word.Offset = w.Span.Span.Pos.Offset;
    Word.Length = w.Span.Span.Length;
    return true;
  };
  query.Lexicons = ExaminedWordDictionaries;
  query.RecentLanguages = [] {
    std::vector<std::int32_t> out;
    const TLangManager* m = GetLangManager();
    for (std::int32_t i = 0; i < m->History.Count; ++i) out.push_back(m->HistoryItem(i));
    return out;
  };
  query.LanguageName = [](std::int32_t Lang) { return GetLangManager()->GetLanguageName(Lang); };
  query.AddWord = [](std::int32_t Lexicon) {
    AddWordToUserDictionary(GetSpellcheckManager().WordAtCaret.Lang, ExaminedWordText(), Lexicon);
  };
  query.EditLexicon = [](std::int32_t Lexicon) {
    editUserDictionary(GetSpellcheckManager().WordAtCaret.Lang, ExaminedWordText(), Lexicon);
  };
  query.Replace = replaceBySuggestion;
  query.AutoCorrect = [](std::int32_t Index) {
    const TMisspeltWordAtCaretPos& w = GetSpellcheckManager().WordAtCaret;
    // The pair is stored before the replacement edits the document, while the record still
    // describes the misspelt word. If the hook is empty or the index is out of range, no pair is
    // stored; the call below makes its own checks.
    if (w.Checker && Index >= 0 && Index < w.Suggestions.Count && SpellcheckHooks().AddAutocorrectPair)
      SpellcheckHooks().AddAutocorrectPair(w.Lang, w.Word, w.Checker->ToWide(w.Suggestions.Get(Index)));
    replaceBySuggestion(Index);
  };
}

// "Show next misspelling": the pop-up opens on the word found.
bool idleStep() {
  // The idle step runs before the form is tested, so it may do its work even when no pop-up can
  // open. The word is then examined again at the caret, which fills the record the pop-up's items
  // act on.
  TDoc* doc = GetActiveDoc();
  if (!doc || !SpellcheckIdleStep(*doc) || !doc->Form) return false;
  TCheckedWord word;
  if (!SpellcheckQuery().WordAtCaret || !SpellcheckQuery().WordAtCaret(*doc, word)) return false;
  ShowSpellingPopup(*doc->Form, word, POINT{0, 0}, doc->Caret);
  return true;
}

}  // namespace

// Most hooks set here look up the manager, the dispatcher or the active document when they are
// called, so no document need be open yet. The order matters for CharacterTyped, which is chained.
void InstallSpelling() {
  SpellcheckServices().FindWordToCheck = [](TDoc& Doc, const TTextPos& Pos, TTextSpan& Word, std::int32_t& Lang) {
    TSpellWordSpan found;
    GetSpellcheckManager().FindWordToCheck(Doc, Pos, found, Lang);
    Word = found.Span;
  };
  StartupHooks().FreeSpellcheckGlobals = FreeSpellcheckGlobals;
  InstallBackgroundSpellcheck();
  // Documents whose SpellState is 1 are left alone; the others start their check again. Without a
  // dispatcher nothing happens.
  SpellcheckHooks().RestartOpenDocuments = [] {
    if (TDocDispatcher* d = GetDocDispatcher())
      for (std::int32_t i = 0; i < d->Count(); ++i)
        if (d->Get(i)->SpellState != 1) RestartBackgroundSpellcheck(*d->Get(i));
  };
  SpellcheckHooks().RepaintSpellMarks = repaintActive;
  // While a message box is open the background check waits; marks stay drawn.
  MessageBoxSpellcheckHold() = [](bool Held) {
    TSpellcheckManager& m = GetSpellcheckManager();
    // Only this one bit changes; the manager's other flags, such as smWholeDocumentRequested, are
    // kept.
    m.Flags = Held ? (m.Flags | smPausedForMessage) : (m.Flags & ~smPausedForMessage);
  };
  OptionsHooks().ReloadLexicons = ReloadLexicons;
  // The pass must hand over a real document: this hook and the next one use the pointer without
  // testing it.
  PassHooks().BackgroundSpellPass = [](TDoc* Doc) { BackgroundSpellStep(*Doc); };
  PassHooks().SpellcheckState = [](TDoc* Doc) { return Doc->SpellState; };
  PassHooks().SpellcheckIdleStep = idleStep;
  // A document kept out of background checking shows no spelling state.
  StatusBarHooks().SpellExcluded = [](TDoc& Doc) { return Doc.NoBackgroundSpellcheck != 0; };
  // These two hooks share one flag in the pass state: the request raises it, and it counts as
  // pending until the flag is lowered.
  ToolCommandHooks().NextMisspellingPending = [] { return PassState().RecheckSpelling; };
  ToolCommandHooks().RequestNextMisspelling = [] { PassState().RecheckSpelling = true; };
  EditCommandHooks().CheckWordAtCaretLater = [](TDoc& Doc) { NotePendingWord(Doc, false); };
  // The earlier handler is captured before the hook is overwritten, and is called after the
  // spelling's own. It still runs when Doc is null, though the spelling part is skipped.
  // Installing twice would chain the spelling handler to itself and handle each character twice.
  DocFormHooks().CharacterTyped = [previous = DocFormHooks().CharacterTyped](TDoc* Doc, char16_t Char, bool Corrected) {
    if (Doc) SpellcheckCharacterTyped(*Doc, Char);
    if (previous) previous(Doc, Char, Corrected);
  };
  InstallSpellcheckDialogs();
  // After the spelling's own: the typed word is checked (and learned) before completion looks.
  InstallPowerTypePopup();
  InstallPowerTypeList();
  TSpellcheckSessionHooks& session = SpellcheckSessionHooks();
  // The chooser is looked up at the time of the call, so it may be installed later than this.
  // Without one the answer is false and Lang is unchanged.
  session.ChooseLanguage = [](std::int32_t& Lang) {
    auto& choose = CommandRunners().ChooseLanguage;
    return choose && choose(Lang, 0, "Language", 16000);
  };
  session.RunCommand = [](TDoc&, std::int32_t Command) { CommandManager().Execute(Command); };
  // "Spellchecking ..." with the paragraphs done in the status bar.
  session.Progress = [](std::int32_t Position, std::int32_t Total) {
    // One callback serves the start, the steps and the end. With 40 paragraphs, position 1 begins
    // the bar at 40 and sets it to 1, position 2 only sets it, and a total of 0 ends it. Each
    // status bar hook may be empty and is tested first.
    THistoryProgress& p = HistoryProgress();
    if (Total <= 0) {
      if (p.EndProgress) p.EndProgress();
      return;
    }
    if (Position <= 1 && p.BeginProgress) p.BeginProgress("Spellchecking ...", Total);
    if (p.SetProgress) p.SetProgress(Position);
  };
  fillRunners();
  fillQuery();
}
