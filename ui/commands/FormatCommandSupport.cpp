// The Format Brush state and common enabled rules of the formatting command
// families (see FormatCommandSupport.h).
#include "ui/commands/FormatCommandSupport.h"

#include "core/ui/MessageBox.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "operations/FormattingSteps.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"

// Reads and writes the formats of the brush through hooks where they are installed and through the
// program's own stores otherwise, and supplies the tests that formatting commands begin with. A
// test that refuses records its reason in the manager before it returns false.
bool FormatBrushIsTool() {
  const auto& hooks = CommandHooks();
  return hooks.State && hooks.State(TShellState::MouseTool) == MouseToolFormatBrush;
}

bool BrushAppliesTo(TCommandId Id) { return FormatBrushIsTool() && IsFormatBrushCommand(Id); }

TCharFormat GetBrushCharFormat() {
  const auto& hooks = CommandHooks();
  if (hooks.BrushCharFormat) {
    // An installed hook may answer null, which counts as a format with nothing set.
    const TCharFormat* f = hooks.BrushCharFormat();
    return f ? *f : UnsetCharFormat;
  }
  return BrushCharFormat();
}

void SetBrushCharFormat(const TCharFormat& Format) {
  // The setter asks ParamCommandHooks() and the getter CommandHooks(), so both hooks must lead to
  // the same format for a read to return what was written.
  if (ParamCommandHooks().SetBrushCharFormat) {
    ParamCommandHooks().SetBrushCharFormat(Format);
  } else {
    BrushCharFormat() = Format;
  }
}

TParFormat GetBrushParFormat() {
  const auto& hooks = CommandHooks();
  if (hooks.BrushParFormat) {
    const TParFormat* f = hooks.BrushParFormat();
    return f ? *f : UnsetParFormat;
  }
  return ParFormatClipboard.Valid ? ParFormatClipboard.ParFormat : UnsetParFormat;
}

// The style name already on the clipboard is handed back, so only the format changes.
void SetBrushParFormat(const TParFormat& Format) { SetParFormatClipboard(Format, ParFormatClipboard.StyleName); }

bool FormattingTargetReady(TCommandManager& Manager, TDoc*& Doc, bool RowEndsAllowed) {
  // Doc is written before the tests, so it is set even when the row-end rule refuses.
  Doc = Manager.GetTargetDoc();
  if (!Doc) {
    Manager.SetDisabledReason(ReasonNoDocument);
    return false;
  }
  if (!RowEndsAllowed && IsAtRowEnd(*Doc)) {
    Manager.SetDisabledReason(ReasonRowEndsOnly);
    return false;
  }
  return true;
}

bool NotWithBrush(TCommandManager& Manager) {
  if (!FormatBrushIsTool()) return true;
  Manager.SetDisabledReason(ReasonFormatBrushOn);
  return false;
}

void PlayCommandSound(int Event) { GetMessageBoxHost().PlaySoundEvent(Event); }

void InvalidateInterface() {
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}
