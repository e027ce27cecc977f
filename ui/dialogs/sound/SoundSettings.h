#pragma once
// The "Sounds" dialog: the sound scheme, each event switched on or off, a
// custom wave file per event, and Play. It edits the sound manager's live
// settings, so that Play and the list's marks show a change at once; Cancel
// puts back the copy taken when it opened and reloads the scheme.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/framework/forms/FormBases.h"
#include "ui/shell/sound/Sounds.h"

class TButton;
class TCheckBox;
class TEdit;
class TListBox;

// The mark a list row shows: the shared glyph, -1 for none.
std::int32_t SoundEventMark(const TSoundSettings& Settings, const TSoundScheme* Scheme, std::int32_t Event);

class TSoundSettingsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSoundSettingsForm(TComponent* AOwner);
  void AfterLoad() override;

  TEdit* SchemeEdt = nullptr;
  TButton* RmvBtn = nullptr;
  TListBox* EventLstBx = nullptr;
  TEdit* CustSndEdt = nullptr;
  TButton* CustSndBrowseBtn = nullptr;
  TButton* CustSndClearBtn = nullptr;
  TButton* PlayBtn = nullptr;
  TCheckBox* EnableChkBx = nullptr;
  TButton* EnableAllBtn = nullptr;
  TButton* DisableAllBtn = nullptr;
  TSoundSettings SavedSettings;
  bool ControlsReady = false;

  // The event of the selected row (0 none).
  std::int32_t SelectedEvent() const;
  void UpdateSchemeBox();
  void UpdateEventControls();
  // The scheme file chosen (Browse) or removed, then the refresh.
  void SetSchemeFile(const std::string& FileName);
  void SetCustomSound(const std::string& FileName);

  void BrowseBtnClick(TObject* Sender);
  void RmvBtnClick(TObject* Sender);
  void EventLstBxClick(TObject* Sender);
  void CustSndBrowseBtnClick(TObject* Sender);
  void CustSndClearBtnClick(TObject* Sender);
  void PlayBtnClick(TObject* Sender);
  void EnableControlClick(TObject* Sender);
  void EventLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void DlgButtonClick(TObject* Sender) override;

 private:
  void refresh();
};

// Runs the dialog (command 641) when the sound manager exists.
void ShowSoundSettingsDialog();
