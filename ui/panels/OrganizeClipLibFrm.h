#pragma once
// "Clip Library Options": shows the clip library's folder (and opens it in
// the desktop's file manager) and switches the replacement of clip names as
// you type, at once.
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TEdit;

// Options.ClipLib.Flags: clip names are replaced as you type.
constexpr std::uint8_t ClipLibReplaceNames = 0x04;

class TOrganizeClipLibForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TOrganizeClipLibForm(TComponent* AOwner);
  void AfterLoad() override;

  TEdit* FldrEdt = nullptr;
  TCheckBox* RplcChkBx = nullptr;

  // Makes the folder when missing and opens it in the file manager.
  void ViewFldrBtnClick(TObject* Sender);
  void RplcChkBxClick(TObject* Sender);
};

// Opens a folder in the desktop's file manager, made first (with its parents)
// when missing; false with the error shown when it cannot be made or opened.
bool ViewFolder(const std::string& Folder);

// Runs "Clip Library Options", then has the clip library read again.
void ShowClipLibraryOptionsDialog();
