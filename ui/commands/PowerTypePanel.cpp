// The Zovuv Avaz options panel of the word-list dialog.
#include "ui/commands/PowerTypePanel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ToolCommands.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/widgets/ValidationEdits.h"

// Builds and drives the word-completion options inside an existing dialog: the controls are placed
// around the dialog's own, filled from Options and the hooks, and only then given their handlers.
// From there each click or valid length edit writes straight to Options or through a hook, and
// UpdateEnabling recomputes which controls are usable. The Building flag is shared by all handlers
// and mutes them while code, not the user, changes a control. The hooks live in one static object
// and may be left unfilled, so each is tested before it is called. ValidatePowerTypePanel is the
// last step, when the dialog is accepted.
TPowerTypePanelHooks& PowerTypePanelHooks() {
  static TPowerTypePanelHooks hooks;
  return hooks;
}

namespace {

constexpr std::uint8_t optMsgPowerTypeNeedsSpellcheck = 39;
// The same limits bound the edit and clamp the stored value, so the edit never starts outside its
// own range.
constexpr std::int32_t MinAddedLength = 1, MaxAddedLength = 20;

bool powerTypeOn() { return (Options.Edit.Flags & PowerTypeOnFlag) != 0; }

// Touches just the bits in Flag; the other options packed into Edit.Flags keep their values.
void setEditFlag(std::int32_t Flag, bool On) {
  Options.Edit.Flags = On ? (Options.Edit.Flags | Flag) : (Options.Edit.Flags & ~Flag);
}

void call(const std::function<void()>& F) {
  if (F) F();
}

TCheckBox* newCheckBox(TForm& Dialog, const char* Caption, std::int32_t Left, std::int32_t Top,
                       std::int32_t Width, bool Bold) {
  auto* box = new TCheckBox(&Dialog);
  box->SetText(Caption);
  box->SetBounds(Left, Top, Width, ScaleUI(17));
  box->SetParent(&Dialog);
  if (Bold && box->Font) box->Font->WriteStyle(fsBold);
  return box;
}

// A label sized to its lines (a caption may hold a line break).
TLabel* newLabel(TForm& Dialog, const std::string& Caption, std::int32_t Left, std::int32_t Top) {
  auto* label = new TLabel(&Dialog);
  label->WriteAutoSize(false);
  label->SetText(Caption);
  label->SetParent(&Dialog);
  std::int32_t width = 0, height = 0;
  if (TControlCanvas* canvas = Dialog.GetCanvas(); canvas && label->Font) {
    canvas->Font->Assign(label->Font.get());
    std::size_t from = 0;
    // The test is <= so that an empty caption, or one ending in a line break, still counts its
    // last empty line. For "a\nb" (size 3) the lines start at 0 and 2, and from = 4 ends the loop.
    while (from <= Caption.size()) {
      const std::size_t end = std::min(Caption.find('\n', from), Caption.size());
      const std::string line = StripAccelerators(Caption.substr(from, end - from));
      // An empty line is measured as a space so that it still adds a line's height.
      const SIZE size = canvas->MeasureText(line.empty() ? " " : line);
      width = std::max<std::int32_t>(width, size.cx);
      height += size.cy;
      from = end + 1;
    }
  }
  // Without a canvas or font nothing was measured, and the minimum of 13 scaled units keeps the
  // label from having no height.
  label->SetBounds(Left, Top, width + ScaleUI(2), std::max<std::int32_t>(height, ScaleUI(13)));
  return label;
}

}  // namespace

// Reads the boxes, not Options, so it must run after any change to EnableBox or CollectBox.
// Without a CollectsWords hook CollectBox stays unchecked and disabled, which keeps ExcludeBox
// disabled too.
void TPowerTypePanel::UpdateEnabling() {
  const bool on = EnableBox->ReadChecked();
  const bool hasChecker = static_cast<bool>(PowerTypePanelHooks().CollectsWords);
  CollectBox->WriteEnabled(on && hasChecker);
  LengthEdit->WriteEnabled(on);
  ExcludeBox->WriteEnabled(on && CollectBox->ReadChecked());
}

// Switching on while spellchecking as you type is off asks first. Any answer but yes takes the
// check mark back, and the code below then stores the box's final state, so the flag and the box
// agree in both cases.
void TPowerTypePanel::EnableBoxClick(TObject*) {
  if (Building) return;
  if (EnableBox->ReadChecked() && !(Options.Spellcheck.Flags2 & SpellAsYouTypeFlag)) {
    const std::string question =
        "The Quillora Zovuv Avaz feature needs Spellcheck-As-You-Type (Tools | Options > Spellcheck) to be "
        "active.\r\rDo you want to enable Spellcheck-As-You-Type?";
    if (ShowOptionalMessage(question, mkConfirmation, optMsgPowerTypeNeedsSpellcheck) == mrYes) {
      Options.Spellcheck.Flags2 = static_cast<std::uint16_t>(Options.Spellcheck.Flags2 | SpellAsYouTypeFlag);
      call(CommandRunners().ResetSpellcheck);
      call(ToolCommandHooks().RelayoutAll);
      call(ToolCommandHooks().InvalidateUI);
    } else {
      // Building is raised around WriteChecked so that a click event raised by the change would
      // not enter this handler again.
      Building = true;
      EnableBox->WriteChecked(false);
      Building = false;
    }
  }
  setEditFlag(PowerTypeOnFlag, EnableBox->ReadChecked());
  UpdateEnabling();
}

void TPowerTypePanel::CollectBoxClick(TObject*) {
  if (Building) return;
  if (PowerTypePanelHooks().SetCollectsWords) PowerTypePanelHooks().SetCollectsWords(CollectBox->ReadChecked());
  UpdateEnabling();
}

void TPowerTypePanel::ExcludeBoxClick(TObject*) {
  if (!Building) setEditFlag(PowerTypeExcludeEncryptedFlag, ExcludeBox->ReadChecked());
}

// Text that is not a valid number in range is ignored while typing, so the option keeps its last
// valid value until ValidatePowerTypePanel reports the problem.
void TPowerTypePanel::LengthChanged(TObject*) {
  if (!Building && LengthEdit->IsValid()) Options.Edit.PowerType_SuggAddedLength = LengthEdit->ReadValue();
}

TPowerTypePanel* BuildPowerTypePanel(TForm& Dialog, TControl* List) {
  // Sizes are read from the dialog's window, which the new controls need anyway;
  // no scroll bar may come and go while controls stand beyond its bottom, nor
  // after: the dialog grows to hold them all.
  Dialog.GetHandle();
  Dialog.SetAutoScroll(false);
  auto* panel = new TPowerTypePanel;
  panel->Building = true;
  const std::int32_t margin = List ? List->Left : ScaleUI(8);
  const std::int32_t width = Dialog.GetClientWidth() - 2 * margin;

  // The enabling box goes on top and everything already there moves below it.
  const std::int32_t top = ScaleUI(8), shift = ScaleUI(17) + ScaleUI(8);
  // The list is taken before any panel control is created, so both moves below shift the dialog's
  // own controls and leave the new ones where they are put.
  std::vector<TControl*> existing(Dialog.Controls.begin(), Dialog.Controls.end());
  existing.insert(existing.end(), Dialog.WinControls.begin(), Dialog.WinControls.end());
  for (TControl* c : existing) c->SetPos(c->Left, c->Top + shift);
  Dialog.SetClientSize(Dialog.GetClientWidth(), Dialog.GetClientHeight() + shift);
  panel->EnableBox = newCheckBox(Dialog, "E&nable Zovuv Avaz", margin, top, width, true);
  panel->EnableBox->WriteTabOrder(0);

  // The rest below the list; what lay below it moves down by as much.
  const std::int32_t listBottom = List ? List->Top + List->Height : Dialog.GetClientHeight();
  std::int32_t y = listBottom + ScaleUI(7);
  const std::int32_t start = y;
  panel->CollectBox = newCheckBox(Dialog, "&Collect words for Zovuv Avaz", margin, y, width, true);
  y += ScaleUI(21);
  panel->ExcludeBox = newCheckBox(Dialog, "Exclude &password-protected documents", margin + ScaleUI(20), y,
                                  width - ScaleUI(20), false);
  y += ScaleUI(25);
  panel->LongerLbl = newLabel(Dialog, "Suggestions must be &longer\nthan the typed word by at least", margin, y);
  const std::int32_t labelRight = panel->LongerLbl->Left + panel->LongerLbl->Width + ScaleUI(6);
  panel->LengthEdit = new TUpDownEdit(&Dialog);
  panel->LengthEdit->WriteMin(MinAddedLength);
  panel->LengthEdit->WriteMax(MaxAddedLength);
  panel->LengthEdit->WriteNrOfDigitsAfterSeparator(0);
  panel->LengthEdit->WriteIncrement(1);
  panel->LengthEdit->SetBounds(labelRight, y + ScaleUI(4), ScaleUI(40), ScaleUI(21));
  panel->LengthEdit->SetParent(&Dialog);
  panel->LengthEdit->AttachUpDown();
  panel->LongerLbl->WriteFocusControl(panel->LengthEdit);
  const TControl* arrows = panel->LengthEdit->UpDown;
  const std::int32_t editRight = arrows ? arrows->Left + arrows->Width : panel->LengthEdit->Left + panel->LengthEdit->Width;
  panel->CharactersLbl = newLabel(Dialog, "character(s)", editRight + ScaleUI(6), y + ScaleUI(7));
  // The edit ends 4 + 21 = 25 scaled units below y, so 29 leaves room for it even when the label
  // is shorter. With that minimum the rows add up to 21 + 25 + 29 + 6 = 81 units of growth.
  y += std::max<std::int32_t>(panel->LongerLbl->Height, ScaleUI(29)) + ScaleUI(6);
  const std::int32_t grow = y - start;
  for (TControl* c : existing)
    if (c != List && c->Top >= listBottom) c->SetPos(c->Left, c->Top + grow);
  Dialog.SetClientSize(Dialog.GetClientWidth(), Dialog.GetClientHeight() + grow);

  // The current settings, then the handlers.
  panel->EnableBox->WriteChecked(powerTypeOn());
  const auto& hooks = PowerTypePanelHooks();
  panel->CollectBox->WriteChecked(hooks.CollectsWords && hooks.CollectsWords());
  panel->ExcludeBox->WriteChecked((Options.Edit.Flags & PowerTypeExcludeEncryptedFlag) != 0);
  // A stored 0 shows as 1 and a stored 50 as 20. The handler is not attached yet, so Options keeps
  // the stored number until the user edits the length.
  panel->LengthEdit->WriteValue(
      std::clamp(Options.Edit.PowerType_SuggAddedLength, MinAddedLength, MaxAddedLength));
  // The handlers hold a bare pointer to the panel, so the caller must keep it alive as long as
  // these controls can raise events.
  panel->EnableBox->OnClick = [panel](TObject* s) { panel->EnableBoxClick(s); };
  panel->CollectBox->OnClick = [panel](TObject* s) { panel->CollectBoxClick(s); };
  panel->ExcludeBox->OnClick = [panel](TObject* s) { panel->ExcludeBoxClick(s); };
  panel->LengthEdit->OnValueChanged = [panel](TObject* s) { panel->LengthChanged(s); };
  panel->Building = false;
  panel->UpdateEnabling();
  return panel;
}

bool ValidatePowerTypePanel(TPowerTypePanel& Panel) {
  if (Panel.LengthEdit->IsValid()) return true;
  Panel.LengthEdit->ReportInvalid();
  return false;
}
