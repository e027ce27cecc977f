#pragma once
// The "Overused Words" window: a floating tool window, on top of the main
// window, from which the user looks for repetitions, lists the frequencies of
// the active document's words and phrases and finds overlong sentences. There
// is one, made on first use and hidden when closed. Its options live in
// Options.OverusedWords; the lists it edits (ignored pairs, the user's groups
// and unwanted words) in the language data of proofing/OverusedWords.h.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "proofing/OverusedReport.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"

class TBevel;
class TButton;
class TCheckBox;
class TDoc;
class TListBox;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TTabSheet;
class TUpDownEdit;
class TStrLstEditForm;
struct TMessage;

// The option buttons above the frequency list: their glyph ids and hints.
struct TOverusedOptionButton {
  std::int32_t Tag;
  const char* Hint;
};
extern const std::array<TOverusedOptionButton, 6> OverusedOptionButtons;

// The list editors' lines: a group needs two or more words (the ignored
// pairs exactly two), without an empty word or a comma at the end.
bool ValidateGroupLine(std::int32_t ListTag, const std::string& Line);
// Every line trimmed, the blanks around its commas and its empty words
// dropped; a line left with fewer than two words is deleted.
void TidyGroupLines(TStrings& Lines);
// The label shortened from its end with "..." until Fits says it fits
// (nothing left: "...").
std::string ShortenedLabel(const std::string& Label, const std::function<bool(const std::string&)>& Fits);

class TOverusedWordsForm : public TFloatingNonModalForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TOverusedWordsForm(TComponent* AOwner);
  void AfterLoad() override;

  // What a push button keeps free at each side of its caption.
  static constexpr std::int32_t OccurrenceCaptionInset = 4;
  // The occurrence buttons widened to their captions in the font in use
  // (at load; again after a button's font changed).
  void FitOccurrenceButtons();
  // The option buttons of the Frequencies page in their row above the list,
  // ending at its right edge and clear of the "Words & phrases:" label at
  // its left: a label wider than the room left closes the gaps between the
  // buttons (at load; again after the label's font changed).
  void PlaceOptionButtons();

  TPageControl* PgCtrl = nullptr;
  TTabSheet *TooCloseTabSheet = nullptr, *StatsTabSheet = nullptr, *SentTabSheet = nullptr;
  TCheckBox *InflectChkBx = nullptr, *HomophoneChkBx = nullptr;
  TButton *InflectBtn = nullptr, *HomophoneBtn = nullptr;
  TUpDownEdit* MinDistUpDnEdt = nullptr;
  TButton *PrevBtn = nullptr, *NextBtn = nullptr, *IgnoreBtn = nullptr, *IgnoredBtn = nullptr;
  TListBox* WordLstBx = nullptr;
  TPopupMenu* WordLstBxPopupMenu = nullptr;
  TPanel* AbortedPanel = nullptr;
  TButton *ResumeBtn = nullptr, *PrevOccurBtn = nullptr, *NextOccurBtn = nullptr, *SelAllBtn = nullptr;
  TButton *UnwantedBtn = nullptr, *AddToUnwantedBtn = nullptr, *RmvFromUnwantedBtn = nullptr;
  TUpDownEdit* SentSizeEdt = nullptr;
  TButton *SentPrevBtn = nullptr, *SentNextBtn = nullptr;
  std::array<TSpeedButton*, 6> OptionButtons{};

  bool ControlsReady = false;
  TButton* EditedListButton = nullptr;
  TOverusedReport Report;

  // The document the window works on (the command manager's target).
  TDoc* ActiveDoc() const;
  void UpdateControls();
  void RefreshFrequencies(bool SortOnly);
  std::int32_t GetCurrentLanguage();
  // The selected item's label as the list shows it.
  std::int32_t SelectedItem() const;

  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void PgCtrlChange(TObject* Sender);
  void InflectChkBxClick(TObject* Sender);
  void HomophoneChkBxClick(TObject* Sender);
  void WordlistBtnClick(TObject* Sender);
  void UnwantedBtnClick(TObject* Sender);
  void FindWordBtnClick(TObject* Sender);
  void FindSentBtnClick(TObject* Sender);
  void FindWordBtn2Click(TObject* Sender);
  void SelAllBtnClick(TObject* Sender);
  void IgnoreBtnClick(TObject* Sender);
  void AddRmvUnwantedBtnClick(TObject* Sender);
  void ResumeBtnClick(TObject* Sender);
  void CloseBtnClick(TObject* Sender);
  void WordLstBxClick(TObject* Sender);
  void SendToClipboardMenuItemClick(TObject* Sender);
  void OptionButtonClick(TObject* Sender);
  void WordLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void WordLstBxHintShow(TMessage& Message);
  // Lets the frequency rebuild handle pending messages with Escape registered.
  void RestoreKeyHandling();

 private:
  void makeOptionButtons();
  // The width of a control's caption on one line (its widest line).
  std::int32_t captionWidth(TControl& Control);
  void fitRepetitionOptions();
  void addListEditorNote(TStrLstEditForm& Editor);
  void refillList(const std::string& Remembered, std::int32_t Row);
  bool labelFits(const std::string& Label, std::int32_t CountWidth, std::int32_t Width);
};

// Makes the window when it is not there (it is not shown).
TOverusedWordsForm& CreateOverusedWordsWindow();
// The window when it was made, else nullptr.
TOverusedWordsForm* OverusedWordsWindow();
// Command 890: the window shown and brought to the front.
void ShowOverusedWordsWindow();
// The browse commands: Page 0 the next (previous) repetition, 1 the next
// (previous) overlong sentence.
void StepOverusedWords(std::int32_t Page, bool Backward);
// Fills the command runners, the settings writer's window position and the
// hooks of the overused-words tools.
void InstallOverusedWordsWindow();
