#pragma once
// The Spellcheck dialog of the interactive spell check (one word at a time:
// change it, change it everywhere, leave it, ignore it everywhere, add it or
// its replacement to a user dictionary) and the small dialog that asks in
// which capitalisation a word goes into a user dictionary.
#include <cstdint>
#include <string>

#include "proofing/SpellcheckSession.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TComboBox;
class TEditW;
class TLabel;
class TListBox;
class TRadioButton;
class TStringList;

class TSpellcheckForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSpellcheckForm(TComponent* AOwner);
  ~TSpellcheckForm() override;
  void AfterLoad() override;
  TLabel* MisspeltWordLbl = nullptr;
  TEditW* MisspeltWordEdt = nullptr;
  TEditW* RplcWithEdt = nullptr;
  TListBox* SuggestLstBx = nullptr;
  TButton *ChangeBtn = nullptr, *ChangeAllBtn = nullptr, *IgnoreBtn = nullptr, *IgnoreAllBtn = nullptr,
          *AddToLexBtn = nullptr, *AddReplacementToLexBtn = nullptr, *EditLexBtn = nullptr, *CancelBtn = nullptr;
  TComboBox* LexCmbBx = nullptr;

  // Shows the word of Request; the answer is one of sdCancel, sdChange
  // (Request.Replacement set) and sdLeave.
  int Ask(TSpellcheckDialogRequest& Request);
  // The action of a button (also of a double click in the list).
  void ButtonClick(TObject* Sender);

 private:
  TSpellcheckDialogRequest* request = nullptr;
  int action = sdLeave;
  bool hasSuggestions = false;
  std::string replacement() const;
  void updateHints();
  void fillLexicons();
  // A user dictionary exists, or the user made one.
  bool userDictionary();
};

// The Spellcheck dialog for one word (made on first use, kept for the run).
int ShowSpellcheckDialog(TSpellcheckDialogRequest& Request);
// The capitalisation of a word about to be added to a user dictionary; false
// when the user cancels.
bool AdjustWordCase(std::string& Word, std::int32_t Lang);

class TAdjustWordCaseFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAdjustWordCaseFrm(TComponent* AOwner);
  void AfterLoad() override;
  TRadioButton *RadBtn1 = nullptr, *RadBtn2 = nullptr, *RadBtn3 = nullptr;
  TLabel *L1 = nullptr, *L2 = nullptr, *L3 = nullptr;
  void PatternClick(TObject* Sender);
  void PatternDblClick(TObject* Sender);
};

// A line a user dictionary can hold as a word (not empty, no comment, no
// line break or TAB).
bool IsDictionaryLine(const std::string& Text);
// The word-list editor over a user dictionary's words; true on OK.
bool EditDictionaryWords(TStringList& Words, const std::string& Caption, const std::string& Label, std::int32_t Lang);

// Fills the proofing hooks of the dialogs.
void InstallSpellcheckDialogs();
