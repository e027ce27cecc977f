#pragma once
// The "Find / Replace" window: a floating, stay-on-top tool window over the
// find module (ui/panels/find). It holds the two search boxes with their
// histories, the options, the search scope of the active document, and runs
// Find Next, Replace, Find & Select All and Replace All. The program makes
// it once at start-up (CreateFindReplaceForm) and frees it at shutdown.
//
// The search commands live in FindSearch.cpp, the highlighting of the
// selected text's instances in FindInstances.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/model/TextPos.h"
#include "ui/framework/forms/FormBases.h"

class TDoc;
class TButton;
class TCheckBox;
class TComboBox;
class TComboBoxW;
class TCommandBar;
class TCompoundFragment;
class TGroupBox;
class TLabel;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRadioButton;
class TSpeedButton;
class TTabSheet;
struct TFindReplaceState;

// LastCommand values.
constexpr std::uint8_t flcFindNext = 0, flcReplace = 1, flcReplaceAll = 3, flcNone = 4;

// The most fragments Find & Select All selects.
constexpr std::int32_t MaxSelectedFinds = 32767;
// How often one search may restart at the other end of the document.
constexpr std::int32_t MaxSearchRestarts = 16;

class TFindReplaceForm : public TFloatingNonModalForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFindReplaceForm(TComponent* AOwner);
  void AfterLoad() override;

  TPageControl* PageControl = nullptr;
  TTabSheet* FindSheet = nullptr;
  TTabSheet* ReplaceSheet = nullptr;
  TPanel* Panel = nullptr;
  TLabel* FindLbl = nullptr;
  TComboBoxW* FindCmbBx = nullptr;
  TCheckBox* FindFmtChkBx = nullptr;
  TLabel* ReplaceLbl = nullptr;
  TComboBoxW* ReplaceCmbBx = nullptr;
  TCheckBox* RplcFmtChkBx = nullptr;
  TButton* FindNextBtn = nullptr;
  TButton* FindAllBtn = nullptr;
  TButton* RplcBtn = nullptr;
  TButton* RplcAllBtn = nullptr;
  TButton* MoreLessSpdBtn = nullptr;
  TButton* CloseBtn = nullptr;
  TGroupBox* OptPanel = nullptr;
  TCheckBox* WholeWordsChkBx = nullptr;
  TCheckBox* MatchChkBx = nullptr;
  TCheckBox* WildcardChkBx = nullptr;
  TLabel* DirectionLbl = nullptr;
  TComboBox* DirectionCmbBx = nullptr;
  TLabel* SearchScopeLbl = nullptr;
  TLabel* SearchScopeLbl2 = nullptr;
  TRadioButton* SelRadBtn = nullptr;
  TRadioButton* WholeDocRadBtn = nullptr;
  // The special-symbol buttons and their menu, made on the first layout.
  TSpeedButton* FindSymBtn = nullptr;
  TSpeedButton* ReplaceSymBtn = nullptr;
  TPopupMenu* SymbolMenu = nullptr;
  // The format buttons under each box (font, paragraph, style, language),
  // made on the first layout that shows them; their hints tell the format.
  TCommandBar* FindFmtBar = nullptr;
  TCommandBar* RplcFmtBar = nullptr;

  // 0 Find, 1 Replace.
  std::int32_t ActivePage = 0;
  // The option panel and the Format boxes are shown (stored as "Size").
  std::uint8_t MoreOptions = 0;
  std::uint8_t LastCommand = flcNone;
  bool FindDone = false, ReplaceDone = false;
  // How often the current search restarted at the other end.
  std::int32_t WrapCount = 0;
  // A search runs (messages are processed meanwhile): the buttons do nothing.
  bool Busy = false;
  // Cleared while UpdateLayout runs: option changes are ignored meanwhile.
  bool LayoutReady = true;
  // The scope choice (selection / whole document) is shown.
  bool ScopeChoiceShown = false;
  // The window was laid out once (sizes are computed on the first showing).
  bool LaidOut = false;

  // Shows the window on page 0 (Find) or 1 (Replace), with the selection or
  // the word at the caret in the Find box when the option asks for it.
  void ShowFindReplace(std::int32_t Page);
  // The search commands by kind: 0 Find Next, 1 Replace, 2 the last again,
  // 3 Replace All; before a first run of its kind it opens the window.
  void RunCommand(std::int32_t Kind);

  void UpdateLayout(bool Resize);
  void UpdateScopeLabel();
  // The hints of one format bar's four buttons (Replace: the bar of the
  // Replace box), in button order.
  static std::vector<std::string> FormatHints(bool Replace);
  // Frees the format bars (the toolbar sizes changed); the next layout makes
  // them again.
  void FreeFormatBars();
  // Puts Text at the top of a box's history (see the .cpp for the rules).
  void AddToHistory(TComboBoxW* Combo, const std::u16string& Text);
  // Cuts both histories to max(1, Keep) entries.
  void TruncateHistories(std::int32_t Keep);
  // The settings of the window: applied after loading, read before saving.
  void ApplySettings(const TFindReplaceState& State);
  void ReadSettings(TFindReplaceState& State);

  // Compiles the Find box (Validate) and the Replace box (ValidateReplace);
  // false after telling the user what is wrong.
  bool Validate();
  bool ValidateReplace();
  void FindNext();
  void ReplaceNext();
  void FindAll(bool Replace);
  // Searches once more from the selection, as Find Next does, without the
  // window's messages; false when the Find box holds no valid search.
  bool FindAgain(TDoc& Doc, bool Backward);
  // Adds the instances of Text in paragraph Par to the document's
  // highlighted instances.
  void FindInstancesStep(TDoc& Doc, const std::u16string& Text, std::int32_t Par);

  // The scope mode the next search takes (see FindSearch.cpp).
  std::uint8_t GetScopeMode(TDoc& Doc);
  void SetupScope(TDoc& Doc);
  // Whether the selection is offered as scope (the scope choice is shown).
  bool SelectionOffersScopeChoice(TDoc& Doc);
  // Asks whether to go on at the other end; false: the search ends.
  bool AskWrap(TDoc& Doc);

  // Whether the document's selection is the item the last find selected.
  bool SelectionFromFind(TDoc& Doc);
  void MarkSelectionFromFind(TDoc& Doc, bool Value);

  // Event handlers.
  void PageControlChange(TObject* Sender);
  void FindNextBtnClick(TObject* Sender);
  void FindAllBtnClick(TObject* Sender);
  void RplcBtnClick(TObject* Sender);
  void RplcAllBtnClick(TObject* Sender);
  void MoreLessSpdBtnClick(TObject* Sender);
  void CloseBtnClick(TObject* Sender);
  void OptionClick(TObject* Sender);
  void FmtChkBxClick(TObject* Sender);
  void ScopeRadBtnClick(TObject* Sender);
  void BoxChange(TObject* Sender);
  void SymBtnClick(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

  // The texts of the boxes.
  std::u16string FindText();
  std::u16string ReplaceText();

 protected:
  void BeforeDestruction() override;

 private:
  // The document and selection the last find selected (see SelectionFromFind).
  TDoc* foundDoc_ = nullptr;
  TFragment found_{};
  std::int32_t foundSerial_ = 0;
  // Where the first pass of a Replace All began (a restarted pass stops there).
  TCompoundFragment* passStop_ = nullptr;
  // The box the special-symbol menu was opened for.
  TComboBoxW* symbolBox_ = nullptr;

  friend struct TSearchRun;
  // Find Next in Doc once the Find box compiled.
  void findNextIn(TDoc& Doc);
  void insertSymbol(char16_t Letter);
  void makeSymbolButtons();
  void placeFormatBars(bool ShowFind, bool ShowReplace);
  void searchFinished(TDoc& Doc, bool WasActive);
};

// The one window (nil until made).
extern TFindReplaceForm* FindReplaceForm;
// Made by the start-up after the main window; freed by the shutdown.
void CreateFindReplaceForm();
void FreeFindReplaceForm();

// Fills the command runners, the options holder's hooks and the idle
// highlighting's hook that the window answers.
void InstallFindWindowServices();
// Fills the runners of the format buttons (12001, 12002, 9001, 9002, 9301,
// 9302, 12441, 12442): each opens its dialog on the window's Find or Replace
// format and refreshes the window (FindCriteria.cpp).
void InstallFindCriteria();
