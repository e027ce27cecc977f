// Run-time menu handlers: bookmark lists, languages, toolbar repaint, the Format Brush's style name.
#include "ui/commands/MenuHandlers.h"

#include "core/text/Languages.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "operations/Hyperlinks.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/ToolCommands.h"

// These handlers are the end points for choices made in run-time menus. Two of them look up the
// active document through CommandHooks() and do their document work there; the other two refresh
// toolbars through ToolCommandHooks() when the Format Brush or a palette has to show a new state.
// Hooks are tested before each call, so a missing shell part makes that step a no-op.
void GoToBookmarkFromMenu(std::int32_t Index) {
  TDoc* doc = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
  if (!doc) return;
  // The index refers to BookmarkNames, so the field index is refreshed before the range test.
  doc->UpdateFieldIndex();
  if (Index < 0 || Index >= doc->BookmarkNames.Count) return;
  const auto* bookmark = static_cast<const TField*>(doc->BookmarkNames.GetObject(Index));
  if (bookmark) GoToBookmark(*doc, bookmark->Instruction, false, nullptr);
}

void SetLanguageFromMenu(std::int32_t Language, bool MenuOfControl) {
  TDoc* doc = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
  if (doc) {
    // Starts from the unset format, so Language is the one attribute the operation carries.
    TCharFormat f = UnsetCharFormat;
    f.Language = Language;
    if (!MenuOfControl) doc->SetFlag(mfFormatWordAtCaret, true);
    doc->UndoNameOverride = unChangeLanguage;
    std::uint8_t flags = 0;
    try {
      doc->PerformOperation(okCharFormat, {doc->Selection, nullptr, &f, &flags});
    } catch (...) {
      // Flag and undo name are put back on failure too, or they would affect the next operation.
      doc->SetFlag(mfFormatWordAtCaret, false);
      doc->UndoNameOverride = NoUndoNameOverride;
      throw;
    }
    doc->SetFlag(mfFormatWordAtCaret, false);
    doc->UndoNameOverride = NoUndoNameOverride;
  }
  // The language joins the history even without an active document.
  if (TLangManager* langs = GetLangManager()) langs->AddToHistory(Language);
}

void RepaintToolbars() {
  if (ToolCommandHooks().RepaintToolbars) ToolCommandHooks().RepaintToolbars();
  if (ToolCommandHooks().RepaintFormatPalette) ToolCommandHooks().RepaintFormatPalette();
}

void DropBrushStyleName() {
  if (ParFormatClipboard.StyleName.empty()) return;
  if (IsCharFormatUnset(GetBrushCharFormat()) && IsParFormatUnset(GetBrushParFormat())) return;
  ParFormatClipboard.StyleName.clear();
  RepaintToolbars();
}
