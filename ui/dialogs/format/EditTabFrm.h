#pragma once
// The "Tabs" dialog: the tab stops of one paragraph format (a private copy
// of its shared tab table, handed back to the tab manager on OK) and, from
// the Tabs command, the document's default tab distance.
#include <cstdint>
#include <functional>

#include "ui/dialogs/format/TabStopList.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TLabel;
class TListBox;
class TRadioButton;
class TTabManager;
class TUpDownEdit;

// What the dialog reads and writes back on OK.
struct TTabSettings {
  std::int32_t DefaultTab = 720;  // twips
  std::int32_t TabTable = -1;     // index in the tab manager; -1 no stops of its own
  std::int32_t Spare = 0;         // passed through unchanged
};

// Options: the default distance is not shown (paragraph dialog, styles).
constexpr std::int32_t tdoNoDefaultTab = 1;

class TEditTabsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditTabsForm(TComponent* AOwner);
  void AfterLoad() override;

  TListBox* TabStopLstBx = nullptr;
  TButton *AddTabStopBtn = nullptr, *EditTabStopBtn = nullptr, *DelTabStopBtn = nullptr;
  TRadioButton* AlignBtns[5] = {};   // left, center, right, decimal, bar
  TRadioButton* LeaderBtns[4] = {};  // none, dots, hyphens, underline
  TLabel* DefTabStopLbl = nullptr;
  TUpDownEdit* DefTabStopUpDnEdt = nullptr;

  TTabSettings Settings;
  TTabStopList Table;
  TTabManager* Manager = nullptr;
  // Asks for a position (the "Tab position" prompt); tests replace it.
  std::function<bool(std::int32_t& Packed)> AskPosition;

  void Setup(const TTabSettings& ASettings, TTabManager& AManager, std::int32_t SelectIndex, std::int32_t Options);
  // The selected stop's row, -1 when the table is empty.
  std::int32_t Selected();
  void FillList();
  void RefreshRadios();
  void TabStopLstBxClick(TObject* Sender);
  void ControlChange(TObject* Sender);
  void AddTabStopBtnClick(TObject* Sender);
  void EditTabStopBtnClick(TObject* Sender);
  void DelTabStopBtnClick(TObject* Sender);
  // OK takes the default distance and finds or adds the table.
  void DlgButtonClick(TObject* Sender) override;

 private:
  bool refreshing = false;
  void selectPosition(std::int32_t Position);
};

// Runs the dialog; on OK all of Settings is written back. SelectIndex is the
// stop to select first (FormatUnset: the first).
bool ShowTabsDialog(TTabSettings& Settings, TTabManager& Manager, std::int32_t SelectIndex, std::int32_t Options);
