// The Spellcheck dialog and the capitalisation dialog of added words.
#include "ui/dialogs/spelling/SpellcheckForms.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core/Exceptions.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"

namespace {

// Asks the user about a word found in a spell check and about the capitalisation of a word on its
// way into a user dictionary. ShowSpellcheckDialog keeps one form for the run and calls Ask, which
// fills the controls from the request and runs the form modally. The buttons meet in ButtonClick,
// which stores an action and ends the modal loop; Ask then hands that action back. The request
// pointer is set for the length of an Ask, and handlers that need it test it first. AdjustWordCase
// makes a fresh form per call. InstallSpellcheckDialogs connects these functions to the proofing
// hooks.
std::string languageName(std::int32_t Lang) { return GetLangManager()->GetLanguageName(Lang); }

// Drops folder and extension, so "lexicons/Names.dic" appears as "Names" in the dictionary box.
std::string stem(const std::string& Path) { return std::filesystem::path(Path).stem().string(); }

// Set by ShowSpellcheckDialog on first use and set back to null by the form's destructor, so a
// non-null value means the form still exists.
TSpellcheckForm* spellcheckForm = nullptr;

// Centred across the main window and at its bottom, above the status bar
// when that shows, so that the text being checked stays in view above it.
void placeAtMainWindowBottom(TForm& Form) {
  TForm* main = App ? App->MainForm : nullptr;
  // Without a main window there is nothing to align to, and the form keeps the position it already
  // has.
  if (!main || !main->GetHandle()) return;
  RECT window{};
  GetWindowRect(main->GetHandle(), &window);
  // Measured in client coordinates, as the status bar heights taken off below are. The window
  // rectangle above is in screen coordinates and serves for the horizontal centring.
  POINT bottom{0, main->GetClientHeight()};
  for (std::int32_t i = 0; i < main->GetControlCount(); ++i) {
    const TControl* c = main->GetControl(i);
    if (c->ReadVisible() && c->ReadAlign() == alBottom && std::string_view(c->ClassName()) == "TStatusBar")
      bottom.y -= c->Height;
  }
  // The conversion comes after the subtraction, because SetBounds below needs a screen position.
  ClientToScreen(main->GetHandle(), &bottom);
  Form.WritePosition(poDesigned);
  // With a main window from 100 to 1300 and a form 500 wide, the left edge is (100 + 1300 - 500) /
  // 2 = 450, which leaves 350 pixels free on both sides. The form's lower edge lands on bottom.y.
  Form.SetBounds((window.left + window.right - Form.Width) / 2, bottom.y - Form.Height, Form.Width, Form.Height);
}

}  // namespace

// ---- TSpellcheckForm ---------------------------------------------------------------------------

const TClassInfo& TSpellcheckForm::StaticClass() {
  // Built on the first call and shared afterwards. Calling the parent's StaticClass in the
  // initialiser makes sure that the parent's record exists first.
  static const TClassInfo info{"TSpellcheckForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TSpellcheckForm::TSpellcheckForm(TComponent* AOwner) : TFormEx(AOwner) {
  // The handlers capture the form and read its control pointers when they run, so they can be
  // registered here although AfterLoad fills in those pointers later.
  RegisterMethod("ButtonClick", TNotifyEvent([this](TObject* s) { ButtonClick(s); }));
  RegisterMethod("EditChange", TNotifyEvent([this](TObject*) { updateHints(); }));
  RegisterMethod("SuggestLstBxClick", TNotifyEvent([this](TObject*) {
                   const std::int32_t i = SuggestLstBx->ReadItemIndex();
                   // An empty result shows the row "(no suggestions)", which is no word;
                   // hasSuggestions keeps it from being copied into the replacement box.
                   if (!hasSuggestions || i < 0 || i >= SuggestLstBx->Items->GetCount()) return;
                   RplcWithEdt->SetTextW(Utf8ToWide(SuggestLstBx->Items->Get(i)));
                   updateHints();
                 }));
  RegisterMethod("SuggestLstBxDblClick", TNotifyEvent([this](TObject*) {
                   // Passes ChangeBtn as the sender, because ButtonClick picks the action by
                   // comparing the sender with the button pointers.
                   if (hasSuggestions) ButtonClick(ChangeBtn);
                 }));
}

// The form is kept for the run; freed with the application's forms, it is
// made again when next asked for.
TSpellcheckForm::~TSpellcheckForm() {
  if (spellcheckForm == this) spellcheckForm = nullptr;
}

// Looks the controls up by name once the base class has loaded the form. The other methods use
// these pointers without a null test, so a component renamed in the form has to be renamed here
// too.
void TSpellcheckForm::AfterLoad() {
  TFormEx::AfterLoad();
  MisspeltWordLbl = FindComponentAs<TLabel>("MisspeltWordLbl");
  MisspeltWordEdt = FindComponentAs<TEditW>("MisspeltWordEdt");
  RplcWithEdt = FindComponentAs<TEditW>("RplcWithEdt");
  SuggestLstBx = FindComponentAs<TListBox>("SuggestLstBx");
  ChangeBtn = FindComponentAs<TButton>("ChangeBtn");
  ChangeAllBtn = FindComponentAs<TButton>("ChangeAllBtn");
  IgnoreBtn = FindComponentAs<TButton>("IgnoreBtn");
  IgnoreAllBtn = FindComponentAs<TButton>("IgnoreAllBtn");
  AddToLexBtn = FindComponentAs<TButton>("AddToLexBtn");
  AddReplacementToLexBtn = FindComponentAs<TButton>("AddReplacementToLexBtn");
  LexCmbBx = FindComponentAs<TComboBox>("LexCmbBx");
  EditLexBtn = FindComponentAs<TButton>("EditLexBtn");
  CancelBtn = FindComponentAs<TButton>("CancelBtn");
}

// Turns the text of the replacement box back into the checker's own encoding, the reverse of what
// Ask does when it fills the box. The result is empty when no request is running or the request
// has no checker.
std::string TSpellcheckForm::replacement() const {
  return request && request->Checker ? request->Checker->FromWide(RplcWithEdt->GetTextW()) : std::string();
}

// Lists the dictionaries in the order of EditableLexicons. The item index of the box is passed on
// as the dictionary's index when words are added or a dictionary is edited, so the items must not
// be sorted or filtered.
void TSpellcheckForm::fillLexicons() {
  TSpellchecker* c = request->Checker;
  LexCmbBx->Clear();
  const bool has = c && c->EditableLexicons.Count > 0;
  if (has) {
    for (std::int32_t i = 0; i < c->EditableLexicons.Count; ++i) LexCmbBx->Items->Add(stem(c->EditableLexicons.Get(i)));
    // A remembered index can be out of range by now: with two dictionaries, 5 becomes 1 and -1
    // becomes 0. The count is at least one here, which std::clamp needs for its bounds to be in
    // order.
    LexCmbBx->SetItemIndex(std::clamp(c->SelectedUserLexicon, 0, c->EditableLexicons.Count - 1));
  }
  LexCmbBx->WriteEnabled(has);
  // Without a dictionary, Edit offers to make one (as Add does).
  EditLexBtn->WriteEnabled(c != nullptr);
}

// Rebuilds the hints from what the two boxes hold at this moment, so it has to run after a change
// to either of them or to the list of dictionaries. Outside Ask there is no request and it does
// nothing.
void TSpellcheckForm::updateHints() {
  if (!request || !request->Checker) return;
  const std::string word = WideToUtf8(MisspeltWordEdt->GetTextW());
  const std::string repl = WideToUtf8(RplcWithEdt->GetTextW());
  ChangeBtn->Hint = FormatMessage("Replace current document occurrence of \"%s\" with \"%s\"", word, repl);
  ChangeAllBtn->Hint = FormatMessage("Replace all document occurrences of \"%s\" with \"%s\"", word, repl);
  IgnoreBtn->Hint = FormatMessage("Ignore current document occurrence of \"%s\"", word);
  IgnoreAllBtn->Hint = FormatMessage("Ignore all document occurrences of \"%s\"", word);
  // Without a selected dictionary the two Add buttons get an empty hint, since there is no current
  // dictionary for the text to speak of.
  const bool lexicon = LexCmbBx->GetItemIndex() >= 0;
  AddToLexBtn->Hint = lexicon ? FormatMessage("Add document word \"%s\" to current user dictionary", word) : "";
  AddReplacementToLexBtn->Hint =
      lexicon && !repl.empty()
          ? FormatMessage("Suggested replacement \"%s\"\ris added to the current user dictionary\rand substitutes for "
                          "the document word",
                          repl)
          : "";
}

// Gives true when a dictionary is there to add to, if need be after asking the user and making
// one. False means no checker, a refusal, or no dictionary in the list after the attempt.
bool TSpellcheckForm::userDictionary() {
  TSpellchecker* c = request->Checker;
  if (!c) return false;
  if (c->EditableLexicons.Count > 0) return true;
  const std::string q = FormatMessage(
      "No custom dictionary is currently available for this language (%s). Would you like to create one?",
      languageName(c->Language));
  if (ShowMessageBox(q, mkConfirmation, mbYesNo) != mrYes) return false;
  c->AddLexicon(MakeUserLexiconName(), 2);
  // The new dictionary is taken to be the last in the list. It has to be selected before
  // fillLexicons, which shows the item that SelectedUserLexicon names.
  c->SelectedUserLexicon = c->EditableLexicons.Count - 1;
  fillLexicons();
  return c->EditableLexicons.Count > 0;
}

void TSpellcheckForm::ButtonClick(TObject* Sender) {
  if (!request) return;
  TSpellchecker* c = request->Checker;
  // Stores the action for Ask and sets a non-zero ModalResult, which ends the modal loop. A branch
  // that does not call this leaves the dialog open, for instance when a word could not be added.
  auto close = [&](int Action) {
    action = Action;
    ModalResult = Action == sdCancel ? mrCancelResult : 1;
  };
  if (Sender == ChangeBtn) {
    close(sdChange);
  } else if (Sender == ChangeAllBtn) {
    // The replacing happens here, while the dialog is still up; a false result ends the dialog as
    // a cancel.
    if (SpellcheckChangeAll(*request, replacement()))
      close(sdChange);
    else
      close(sdCancel);
  } else if (Sender == IgnoreBtn) {
    close(sdLeave);
  } else if (Sender == IgnoreAllBtn) {
    if (c) c->IgnoreAll(request->Word);
    close(sdLeave);
  } else if (Sender == AddToLexBtn) {
    // The order of the conditions matters. userDictionary rejects a null checker before c is used,
    // and it may make a dictionary and refill the box, so the index has to be read after it.
    if (userDictionary() && c->AddWord(request->Word, std::max(0, LexCmbBx->GetItemIndex()))) close(sdLeave);
  } else if (Sender == AddReplacementToLexBtn) {
    const std::string r = replacement();
    // An empty replacement cannot be added; the user is sent back to the box and the dialog stays
    // open.
    if (r.empty()) {
      RplcWithEdt->SetFocus();
      ShowInformation("Please specify the word you want added to the dictionary.");
    } else if (userDictionary() && c->AddWord(r, std::max(0, LexCmbBx->GetItemIndex()))) {
      close(sdChange);
    }
  } else if (Sender == EditLexBtn) {
    // The editor opens with the word in its entry box; the dialog stays.
    if (userDictionary()) {
      // StrLstEditInitialText is shared with the list editor, so it is set just before the editor
      // runs and cleared after it, or a later editor would find this word in it.
      StrLstEditInitialText = MisspeltWordEdt->GetTextW();
      c->EditUserLexicon(std::max(0, LexCmbBx->GetItemIndex()));
      StrLstEditInitialText.clear();
    }
  } else if (Sender == CancelBtn) {
    close(sdCancel);
  }
}

// Runs the dialog for one word. Both returns set request back to null, which turns the handlers
// off until the next call.
int TSpellcheckForm::Ask(TSpellcheckDialogRequest& Request) {
  request = &Request;
  // The default for a dialog that is closed without one of the buttons.
  action = sdCancel;
  TSpellchecker* c = Request.Checker;
  // The strings of the request are in the checker's encoding; without a checker they are read as
  // UTF-8.
  auto wide = [&](const std::string& S) { return c ? c->ToWide(S) : Utf8ToWide(S); };
  SetText(FormatMessage("Spellcheck - %s", languageName(c ? c->Language : Request.Lang)));
  MisspeltWordLbl->SetText(Request.Doubled ? "&Doubled words:" : "&Missing from the dictionary:");
  MisspeltWordEdt->SetTextW(wide(Request.Word));
  RplcWithEdt->SetTextW(wide(Request.Replacement));
  RplcWithEdt->SelectAll();
  SuggestLstBx->Items->Clear();
  std::int32_t selected = -1;
  if (Request.Suggestions)
    for (std::int32_t i = 0; i < Request.Suggestions->Count; ++i) {
      const std::string s = Request.Suggestions->Get(i);
      // Compared before conversion, while both strings are in the same encoding; the first match
      // wins. For "their", "there" and the replacement "there" this gives 1. Without a match it
      // stays -1, and the first row is selected below.
      if (s == Request.Replacement && selected < 0) selected = i;
      SuggestLstBx->Items->Add(WideToUtf8(wide(s)));
    }
  SetFontCharsetForLocale(*SuggestLstBx->Font, static_cast<LCID>(c ? c->Language : Request.Lang));
  // Has to be read before the "(no suggestions)" row is added, or that row would count as a
  // suggestion.
  hasSuggestions = SuggestLstBx->Items->GetCount() > 0;
  if (!hasSuggestions) SuggestLstBx->Items->Add("(no suggestions)");
  SuggestLstBx->WriteEnabled(hasSuggestions);
  if (hasSuggestions) SuggestLstBx->WriteItemIndex(std::max(0, selected));
  IgnoreBtn->WriteEnabled(!Request.OneWord);
  fillLexicons();
  updateHints();
  ActiveControl = RplcWithEdt;
  // The long hints of the buttons get time to be read while the dialog is up.
  struct THintPauses {
    std::int32_t Show = 0, Switch = 0;
    std::uint32_t Hide = 0;
    // Stores the delays and lengthens them: a show delay of 500 becomes 1500 and a hide delay of
    // 2500 becomes 10000.
    THintPauses() {
      if (!App) return;
      Show = App->HintShowDelay, Switch = App->HintSwitchDelay, Hide = App->HintHideDelay;
      App->HintShowDelay = Show * 3;
      App->HintSwitchDelay = Switch * 3;
      App->HintHideDelay = Hide * 4;
    }
    // Puts the stored delays back, also when RunModal throws. Without this the factors would
    // multiply again with the next word.
    ~THintPauses() {
      if (!App) return;
      App->HintShowDelay = Show, App->HintSwitchDelay = Switch, App->HintHideDelay = Hide;
    }
  };
  // The inner function limits the life of the longer delays to the modal loop, so they are back to
  // normal before the answer is handled.
  const auto result = [&] {
    THintPauses slower;
    return RunModal();
  }();
  // The chosen dictionary is remembered after a cancel too, and fillLexicons selects it for the
  // next word.
  if (c && c->EditableLexicons.Count > 0 && LexCmbBx->GetItemIndex() >= 0) c->SelectedUserLexicon = LexCmbBx->GetItemIndex();
  if (result == mrCancelResult || action == sdCancel) {
    request = nullptr;
    return sdCancel;
  }
  // replacement() reads the checker through request, so it must be called before request is
  // cleared.
  if (action == sdChange) Request.Replacement = replacement();
  request = nullptr;
  return action;
}

// The form is placed at the moment it is made and not again, so if the user moves it, later words
// do not bring it back to the bottom of the main window.
int ShowSpellcheckDialog(TSpellcheckDialogRequest& Request) {
  if (!spellcheckForm) {
    spellcheckForm = CreateForm<TSpellcheckForm>(nullptr);
    placeAtMainWindowBottom(*spellcheckForm);
  }
  return spellcheckForm->Ask(Request);
}

// ---- TAdjustWordCaseFrm -----------------------------------------------------------------------

const TClassInfo& TAdjustWordCaseFrm::StaticClass() {
  static const TClassInfo info{"TAdjustWordCaseFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TAdjustWordCaseFrm::TAdjustWordCaseFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("PatternClick", TNotifyEvent([this](TObject* s) { PatternClick(s); }));
  RegisterMethod("PatternDblClick", TNotifyEvent([this](TObject* s) { PatternDblClick(s); }));
}

void TAdjustWordCaseFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  RadBtn1 = FindComponentAs<TRadioButton>("RadBtn1");
  RadBtn2 = FindComponentAs<TRadioButton>("RadBtn2");
  RadBtn3 = FindComponentAs<TRadioButton>("RadBtn3");
  L1 = FindComponentAs<TLabel>("L1");
  L2 = FindComponentAs<TLabel>("L2");
  L3 = FindComponentAs<TLabel>("L3");
}

// A click on a sample label acts as a click on the radio button beside it; a sender other than the
// three labels is ignored.
void TAdjustWordCaseFrm::PatternClick(TObject* Sender) {
  TRadioButton* r = Sender == L1 ? RadBtn1 : Sender == L2 ? RadBtn2 : Sender == L3 ? RadBtn3 : nullptr;
  if (!r) return;
  r->WriteChecked(true);
  r->SetFocus();
}

// Selects and accepts in one go. The value 1 is the result AdjustWordCase takes as OK, and it is
// set for a sender that is not a label as well.
void TAdjustWordCaseFrm::PatternDblClick(TObject* Sender) {
  PatternClick(Sender);
  ModalResult = 1;
}

// Returns true with Word untouched when there is nothing to choose, and false with Word untouched
// on cancel. On OK, Word becomes one of the prepared forms, still in the encoding they came in.
bool AdjustWordCase(std::string& Word, std::int32_t Lang) {
  TWordCaseForms forms;
  if (!WordCaseNeedsChoice(Word, Lang, forms)) return true;
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, false);
  // Used for display. Without a checker for the language the text goes to the labels as it is.
  auto utf8 = [&](const std::string& S) { return checker ? WideToUtf8(checker->ToWide(S)) : S; };
  auto* form = CreateForm<TAdjustWordCaseFrm>(nullptr);
  bool ok = false;
  try {
    (forms.AllUpper ? form->RadBtn3 : form->RadBtn2)->WriteChecked(true);
    for (TLabel* pattern : {form->L1, form->L2, form->L3})
      SetFontCharsetForLocale(*pattern->Font, static_cast<LCID>(Lang));
    // The first line of a label is the form its button stores. For "word", L1 lists word, Word and
    // WORD, L2 lists Word and WORD, and L3 just WORD.
    form->L3->SetText(utf8(forms.Upper));
    form->L2->SetText(utf8(forms.Capitalised) + "\r" + utf8(forms.Upper));
    form->L1->SetText(utf8(forms.Lower) + "\r" + utf8(forms.Capitalised) + "\r" + utf8(forms.Upper));
    if (form->RunModal() == 1) {
      ok = true;
      Word = form->RadBtn1->ReadChecked() ? forms.Lower : form->RadBtn2->ReadChecked() ? forms.Capitalised : forms.Upper;
    }
  } catch (...) {
    // The form was made without an owner, so it has to be freed by hand on this path as on the
    // normal one.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

bool IsDictionaryLine(const std::string& Text) {
  // A user dictionary is a file of lines where "#" and ";" start comments.
  if (Text.empty() || Text.front() == '#' || Text.front() == ';') return false;
  // Comment signs matter in the first position alone: "a#b" passes and "#ab" does not. A line
  // break inside the text would split one entry into two lines of the file.
  return std::none_of(Text.begin(), Text.end(), [](char C) { return C == '\t' || C == '\r' || C == '\n' || C == 0; });
}

bool EditDictionaryWords(TStringList& Words, const std::string& Caption, const std::string& Label, std::int32_t Lang) {
  return ShowStrLstEditDialog(Words, nullptr, Caption, nullptr, nullptr, IsDictionaryLine, false, 0, Lang, Label);
}

// The proofing code reaches the dialogs through these three hooks, so this has to run before a
// spell check that is to ask the user.
void InstallSpellcheckDialogs() {
  SpellcheckSessionHooks().AskWord = ShowSpellcheckDialog;
  SpellcheckHooks().AdjustWordCase = AdjustWordCase;
  SpellcheckHooks().EditWordList = EditDictionaryWords;
}
