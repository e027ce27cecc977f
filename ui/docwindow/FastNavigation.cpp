// The fast-navigation window: ten slot buttons, digit keys and their hints.
#include "ui/docwindow/FastNavigation.h"

#include <cstdio>

#include "core/graphics/Graphics.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

constexpr TColor SlotInUse = static_cast<TColor>(RGB(176, 196, 222));
constexpr TColor SlotEmpty = static_cast<TColor>(RGB(255, 250, 205));

// The slot's document and its first marker's place, when the slot holds one.
TDoc* slotDocument(std::int32_t Slot) {
  // Until the SlotDocument hook is installed every slot reads as empty, so callers need only a
  // null check.
  return FastNavHooks().SlotDocument ? FastNavHooks().SlotDocument(Slot) : nullptr;
}

}  // namespace

// One shared table, built on the first call and returned by reference so that other code can fill
// it in. Entries may be unset; each use in this code tests the hook before calling it.
TFastNavHooks& FastNavHooks() {
  static TFastNavHooks hooks;
  return hooks;
}

std::string FastNavHint(const std::string& FileName, bool FullPaths, bool PrintLayout, std::int32_t Number) {
  std::string name = FileName;
  if (!FullPaths) {
    // Cuts after the last separator, so "C:\Docs\a.txt" becomes "a.txt"; the colon covers
    // "C:a.txt", which has no slash. A name without separators stays whole.
    const std::size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) name = name.substr(cut + 1);
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, PrintLayout ? " (page %d)" : " (paragraph %d)", static_cast<int>(Number));
  return name + buffer + "\r\rClick to remove this location from fast navigation.";
}

// ---- Buttons ----------------------------------------------------------------------

const TClassInfo& TFastNavButton::StaticClass() {
  static const TClassInfo info{"TFastNavButton", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TFastNavButton(o); },
                               {}};
  return info;
}

TFastNavButton::TFastNavButton(TComponent* AOwner) : TCustomControl(AOwner) {
  // sfOpaque fits Paint, which fills the whole rectangle itself.
  StyleFlags = static_cast<std::uint16_t>(StyleFlags | sfClickEvents | sfOpaque);
}

void TFastNavButton::Paint() {
  TCanvas& c = *Canvas;
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(InUse ? SlotInUse : SlotEmpty);
  c.FillRect(RECT{0, 0, Width, Height});
  c.Font->WriteName("Arial");
  // A negative height asks for character height rather than cell height: 16 points at 96 pixels
  // per inch gives -21.
  c.Font->WriteHeight(-MulDiv(16, ScreenPixelsPerInch(), 72));
  c.Font->WriteStyle(fsBold);
  c.Font->WriteColor(static_cast<TColor>(RGB(0, 0, 0)));
  // Yields a single character, so Slot must stay within 0 to 9.
  const std::string digit(1, static_cast<char>('0' + Slot));
  const SIZE size = c.MeasureText(digit);
  // Cleared only after the fill and the measuring, so the text draws no background box of its own.
  c.Brush->WriteStyle(bsClear);
  c.TextOut((Width - size.cx) / 2, (Height - size.cy) / 2, digit);
}

// ---- The window ---------------------------------------------------------------------

const TClassInfo& TFastNavForm::StaticClass() {
  static const TClassInfo info{"TFastNavForm", &TFormEx::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TFastNavForm(o); },
                               {}};
  return info;
}

TFastNavForm::TFastNavForm(TComponent* AOwner) : TFormEx(AOwner) {}

void TFastNavForm::Setup() {
  SetText("Fast Navigation");
  WriteBorderIcons(biSystemMenu | biHelp);
  WriteBorderStyle(bsDialog);
  SetHelpId(37800);
  P = ScaleUI(40);
  D = ScaleUI(10);
  // Ten buttons, nine gaps of D and a 2 * D margin at each side make 13 * D + 10 * P. With P = 40
  // and D = 10 that is 530, and the last button ends at 510.
  const std::int32_t width = 13 * D + 10 * P, height = 5 * P;
  WriteClientWidth(width);
  WriteClientHeight(height);
  Text = new TLabel(this);
  Text->WriteAutoSize(false);
  Text->SetParent(this);
  Text->SetBounds(2 * D, 2 * D, width - 4 * D, P * 24 / 10);
  Text->SetText(
      "Press a digit key or click a button below to mark the current document location as a destination for fast "
      "navigation. You could then navigate to that location by pressing Ctrl and the associated digit key (Ctrl+1, "
      "Ctrl+2, and so on).\r\rTo exclude a previously marked location from fast navigation, press the "
      "corresponding digit key or click a blue-colored button below.");
  for (std::int32_t i = 0; i < 10; ++i) {
    auto* b = new TFastNavButton(this);
    // The position in the row and the slot number are separate things; later code goes by b->Slot,
    // not by the index in Buttons.
    b->Slot = FastNavButtonSlot(i);
    b->Tag = -b->Slot;
    b->SetParent(this);
    b->SetBounds(2 * D + i * (D + P), height - P * 18 / 10, P, P);
    b->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
    Buttons[i] = b;
  }
  WritePosition(poScreenCenter);
}

// Brings colours and hints in line with the slots. It needs the buttons made by Setup, and skips
// entries that are still null.
void TFastNavForm::FillButtonHints() {
  const bool fullPaths = (Options.General.Flags & 0x08) != 0;
  for (std::int32_t i = 9; i >= 0; --i) {
    TFastNavButton* b = Buttons[i];
    if (!b) continue;
    TDoc* doc = slotDocument(b->Slot);
    const bool inUse = doc != nullptr;
    // Repaints only on a change of state, as the colour depends on nothing else.
    if (b->InUse != inUse) {
      b->InUse = inUse;
      b->Invalidate();
    }
    if (!doc) {
      b->WriteHint("");
      continue;
    }
    TField* marker = FastNavHooks().SlotFirstMarker ? FastNavHooks().SlotFirstMarker(b->Slot) : nullptr;
    // Stays 1 when the slot has a document but no marker can be found.
    std::int32_t number = 1;
    const bool printLayout = doc->ViewMode == vmPrintLayout;
    if (marker) {
      TFragment range;
      doc->GetFieldRange(marker, range);
      if (printLayout) {
        TTextPos at = range.StartPos;
        // The page has to be worked out from the layout, on a copy of the start position; page and
        // paragraph indexes count from zero, hence the + 1.
        LocatePos(*doc, at, false);
        number = at.Page + 1;
      } else {
        number = range.StartPos.Par + 1;
      }
    }
    b->WriteHint(FastNavHint(doc->FileName, fullPaths, printLayout, number));
  }
}

void TFastNavForm::ButtonClick(TObject* Sender) {
  if (const auto* b = dynamic_cast<TFastNavButton*>(Sender)) ToggleSlot(b->Slot);
}

// Clearing a used slot keeps the window open with refreshed buttons; marking an empty one closes
// it.
void TFastNavForm::ToggleSlot(std::int32_t Slot) {
  const TFastNavHooks& hooks = FastNavHooks();
  // Runs before the slot lookup, so the choice between clearing and marking sees the hook's
  // effect.
  if (hooks.DropStaleSelections) hooks.DropStaleSelections();
  if (slotDocument(Slot)) {
    if (hooks.ClearSlot) hooks.ClearSlot(Slot);
    FillButtonHints();
    Invalidate();
    return;
  }
  TDoc* doc = hooks.ActiveDoc ? hooks.ActiveDoc() : nullptr;
  if (doc) {
    doc->UndoNameOverride = unFastNavigation;
    std::int32_t slot = Slot;
    try {
      // The operation receives the address of a local, valid only during this call. The catch
      // falls through, so the undo name is still reset below.
      doc->PerformOperation(okFastNavigation, {&slot});
    } catch (const EOperationUnavailable&) {
      // Places cannot be marked yet: the window closes as after marking.
    }
    doc->UndoNameOverride = NoUndoNameOverride;
  }
  // Also reached when there is no active document.
  ModalResult = mrCancelResult;
}

void TFastNavForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_KEYDOWN) {
    TFormEx::Dispatch(Message);
    // The base class goes first, and a nonzero result means the key is already handled. Returning
    // below keeps the message from being dispatched twice.
    if (Message.Result != 0) return;
    const auto key = static_cast<std::uint32_t>(Message.WParam);
    // Only the digit row: the numeric keypad sends other codes.
    if (key == VK_ESCAPE) ModalResult = mrCancelResult;
    else if (key >= '0' && key <= '9') ToggleSlot(static_cast<std::int32_t>(key - '0'));
    return;
  }
  TFormEx::Dispatch(Message);
}

void ShowFastNavigation(TDoc*) {
  // Created without an owner, so it must be freed here on both the normal and the exception path.
  auto* form = new TFastNavForm(nullptr);
  try {
    form->Setup();
    form->FillButtonHints();
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}
