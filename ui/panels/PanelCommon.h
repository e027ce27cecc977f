#pragma once
// What the Control Board's pages and the dialogs of this folder share: the
// pages' colours, the option bit that turns hover previews on, the commands
// several pages send, the requests they make of the main window and the
// document window, and the text conversions between the model and the
// controls.
#include <cstdint>
#include <string>

#include "core/graphics/Graphics.h"
#include "core/utils/Locale.h"
#include "document/model/Doc.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandIds.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/shell/MainForm.h"

// Options.View bit: a pointer resting on an item previews it in the document.
inline constexpr std::uint32_t hoverPreviews = 0x200;
inline constexpr TCommandId cmLeaveHeaderFooter = 7200;
inline constexpr TCommandId cmExpandAll = 6590;
// A place that covers no text (an empty bookmark, an index entry), widened
// for its preview to the characters around it: back one character unless it
// starts its paragraph or, once laid out, its line; on one unless it ends
// its paragraph.
void WidenEmptyPreviewRange(const TDoc& Doc, TFragment& Range);

// The pointer shown over a link.
inline constexpr std::int32_t handCursor = 20;
inline constexpr TColor clGrayText = static_cast<TColor>(0x80000011);

inline TColor panelColor() { return static_cast<TColor>(ToolbarAppearance().Face); }
inline TColor textColor() { return static_cast<TColor>(ToolbarAppearance().MenuText); }

// The main window runs an update pass soon.
inline void invalidateUI() {
  if (TMainForm* main = GetMainForm()) main->InvalidateUI();
}

// The main window runs its update pass now if one is due.
inline void updateUIWhenMarked() {
  if (TMainForm* main = GetMainForm(); main && main->UIDirty) main->UpdateUI();
}

// The keyboard goes back to the document's window.
inline void focusDocument(TDoc& Doc) {
  if (Doc.Form && Doc.Form->CanFocus()) Doc.Form->SetFocus();
}

// The document the commands act on, none while no document is open.
inline TDoc* activeDoc() { return CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr; }

inline std::u16string wide(const std::string& S) {
  std::u16string out;
  Utf8ToWide(S, out);
  return out;
}

inline std::string utf8(const std::u16string& S) {
  std::string out;
  WideToUtf8(S, out);
  return out;
}
