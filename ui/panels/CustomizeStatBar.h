#pragma once
// "Status Bar": which items the main window's status bar shows, one check
// box per item in bit order of the view option's panel set. Each click
// changes the status bar at once; Cancel puts the set back as it was.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TCheckListBox;

// The number of status bar items the dialog lists.
constexpr std::int32_t StatusBarItemCount = 19;

class TCustomizeStatusBar : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCustomizeStatusBar(TComponent* AOwner);
  void AfterLoad() override;

  TCheckListBox* ChkLstBx = nullptr;
  // The set as it was when the dialog opened.
  std::uint32_t SavedItems = 0;
  bool ControlsReady = false;

  void ChkLstBxClickCheck(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
};

// Runs "Status Bar" modally.
void ShowCustomizeStatusBarDialog();
