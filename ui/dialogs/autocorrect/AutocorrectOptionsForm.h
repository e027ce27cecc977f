#pragma once
// "AutoCorrect Options: <language>": the global AutoCorrect switches, the
// language's quote style and replacement pairs, its smart spacing rules and
// switches. The dialog edits the options in place; Cancel puts back the
// copies it took at the start.
#include <cstdint>
#include <string>

#include "core/text/ProofingHooks.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TControl;
class TCommandBarButton;
class TCheckBox;
class TEditW;
class TListBox;
class TRadioButton;

class TAutocorrectOptionsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;

  TAutocorrectLangOptions* Lang = nullptr;
  bool Syncing = false, ListClicking = false;
  // The check boxes of the global flags, by bit.
  TCheckBox* FlagBoxes[16] = {};
  TCheckBox* RplcQuotesChkBx = nullptr;
  TRadioButton* QuoteRadios[4] = {};
  TEditW *RplcEdt = nullptr, *WithEdt = nullptr;
  TListBox* RplcLstBx = nullptr;
  TCommandBarButton* CharMapBtn = nullptr;
  TButton *AddBtn = nullptr, *RplcBtn = nullptr, *DelBtn = nullptr, *RulesBtn = nullptr, *MoreOptBtn = nullptr,
          *OrdinalBtn = nullptr, *CapSentExceptBtn = nullptr, *OtherExBtn = nullptr, *FileExtsBtn = nullptr;

  // The switches' captions kept on one line in the font in use: a column of
  // switches widens to its longest caption, the controls at its right move
  // along and the dialog grows by as much (its list and With box widen, the
  // buttons at its right move). At load; again after the font changed.
  void FitCaptions();
  // A caption's width in its control's font.
  std::int32_t CaptionWidth(TControl& Control);

  void Setup(TAutocorrectLangOptions& Options, const std::u16string& PresetKey);
  void FillList();
  void Sync();
  std::string Key() const;  // the Replace box, 8-bit

 private:
  void flagsFromBoxes();
  void listClick();
  // A letter typed in the list selects the next pair whose key starts with it
  // (the list keeps no texts of its own to search).
  void listKeyPress(char& Key);
  void add();
  void replace();
  void remove();
  void load();
  void save();
  void restoreDefault();
  // The string lists: capitalisation and other exceptions, ordinals, file extensions.
  void editCapSentExceptions();
  void editOtherExceptions();
  void editOrdinals();
  void editFileExtensions();
  // The symbol chooser: the chosen character replaces the With box's selection.
  void chooseCharacter();
  // A pair of the list: the key at the left, the replacement from half the
  // width, its superscript part smaller and higher.
  void drawPair(std::int32_t Index, RECT R, std::uint16_t State);
};

void ShowAutocorrectOptionsDialog(std::int32_t Lang, const std::u16string& PresetKey);
