// The clip library options dialog (see OrganizeClipLibFrm.h).
#include "ui/panels/OrganizeClipLibFrm.h"

#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "platform/shell/Shell.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/ControlHelpers.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"

const TClassInfo& TOrganizeClipLibForm::StaticClass() {
  static const TClassInfo info{"TOrganizeClipLibForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TOrganizeClipLibForm::TOrganizeClipLibForm(TComponent* AOwner) : TFormEx(AOwner) {
  // Handlers are registered by name, and each lambda captures this, so they must not be called
  // after the form is gone.
  RegisterMethod("ViewFldrBtnClick", TNotifyEvent([this](TObject* s) { ViewFldrBtnClick(s); }));
  RegisterMethod("RplcChkBxClick", TNotifyEvent([this](TObject* s) { RplcChkBxClick(s); }));
}

void TOrganizeClipLibForm::AfterLoad() {
  TFormEx::AfterLoad();
  // Looked up by name once the base class has finished loading. Both controls are used without a
  // null test, so the form must contain them under these names.
  FldrEdt = FindComponentAs<TEdit>("FldrEdt");
  RplcChkBx = FindComponentAs<TCheckBox>("RplcChkBx");
  FldrEdt->SetText(Options.ClipLib.Folder);
  SetHintIfClipped(FldrEdt);
  // Set before the handler can see it: opening changes nothing.
  RplcChkBx->WriteChecked((Options.ClipLib.Flags & ClipLibReplaceNames) != 0);
}

void TOrganizeClipLibForm::ViewFldrBtnClick(TObject*) { ViewFolder(Options.ClipLib.Folder); }

void TOrganizeClipLibForm::RplcChkBxClick(TObject*) {
  // Takes effect at once, with no OK step, and touches one bit: flags 0x07 become 0x03 when
  // cleared.
  if (RplcChkBx->ReadChecked()) Options.ClipLib.Flags |= ClipLibReplaceNames;
  else Options.ClipLib.Flags &= static_cast<std::uint8_t>(~ClipLibReplaceNames);
}

bool ViewFolder(const std::string& Folder) {
  // An unset folder fails silently; the other failures show an error.
  if (Folder.empty()) return false;
  if (!FolderExists(Folder) && !ForceFolders(Folder)) {
    ShowError("The folder \"" + Folder + "\" could not be created.");
    return false;
  }
  // ShellExecute reports success by a value above 32; anything up to 32 is an error code.
  if (ShellExecuteA(nullptr, "open", Folder.c_str(), nullptr, nullptr, 1) <= 32) {
    ShowError("The folder \"" + Folder + "\" could not be opened.");
    return false;
  }
  return true;
}

void ShowClipLibraryOptionsDialog() {
  auto* form = CreateForm<TOrganizeClipLibForm>(nullptr);
  try {
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  // Runs after a normal close, not after an exception, and is skipped when no runner is installed.
  if (CommandRunners().RefreshClipLibrary) CommandRunners().RefreshClipLibrary();
}
