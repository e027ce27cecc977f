// The colour palette control, its pop-up, its combo box and the palette editor.
#include "ui/shell/ColorPalette.h"

#include <algorithm>
#include <cstdint>

#include "core/graphics/Bitmap.h"
#include "core/text/Colors.h"
#include "core/ui/Scaling.h"
#include "platform/controls/ListBoxes.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/App.h"

namespace {

// Shows a palette as a grid of buttons, in a pop-up or dropped from a combo box, and lets the user
// edit it in a dialog. LayoutColorPal computes all rectangles without touching a window, and
// TColorPal::Rebuild turns them into buttons whose Tag holds the colour. A click sets CurrentColor
// and calls OnColorSelected, by which the combo box hides its pop-up and reports the change. Entry
// 0 of a palette is a marker that is not shown, so an empty options palette gets one first and
// added colours land behind it.
std::vector<std::uint32_t>& optionsPalette() {
  std::vector<std::uint32_t>& p = Options.Colors.Palette;
  if (p.empty()) p.push_back(AutoColorMarker);
  return p;
}

// The system colour dialog on Color; true with the chosen colour on OK.
bool pickColor(std::uint32_t& Color) {
  // Color is both the dialog's starting value and the result; after Cancel it still has the value
  // it came with.
  auto* dialog = new TColorDialog(nullptr);
  dialog->Color = static_cast<TColor>(Color);
  const bool ok = dialog->Execute();
  if (ok) Color = static_cast<std::uint32_t>(dialog->Color);
  dialog->Free();
  return ok;
}

std::string colorName(std::uint32_t Color) { return TColorManager::GetColorName(static_cast<std::int32_t>(Color)); }

// A face-coloured picture with a shadow frame and, inside it, a swatch.
TBitmap* swatchGlyph(std::int32_t W, std::int32_t H, const RECT& Frame, const RECT* Swatch, std::uint32_t Fill) {
  // The bitmap belongs to the caller, who deletes it once it is assigned to a button. The size is
  // kept at 1 or more for very small cells.
  auto* b = new TBitmap();
  b->SetPixelFormat(pf24bit);
  b->SetSize(std::max(1, W), std::max(1, H));
  TCanvas* c = b->GetCanvas();
  c->Brush->WriteColor(clBtnFace);
  c->FillRect(RECT{0, 0, W, H});
  c->Brush->WriteColor(clBtnShadow);
  c->FrameRect(Frame);
  if (Swatch) {
    c->Brush->WriteColor(static_cast<TColor>(Fill));
    c->FillRect(*Swatch);
  }
  return b;
}

TSpeedButton* makeButton(TColorPal* Pal, const RECT& R) {
  // The palette is both owner and parent of the button; Rebuild frees these buttons itself
  // whenever it lays the palette out again.
  auto* b = new TSpeedButton(Pal);
  b->SetFlat(true);
  b->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
  b->SetParent(Pal);
  return b;
}

}  // namespace

// ---- layout -------------------------------------------------------------------------

bool NeedsCustomColor(const TColorPalInput& In) {
  const std::uint32_t c = In.CurrentColor;
  if (c == NoColorMarker) return false;
  // The search starts behind the marker at entry 0, and a palette with no more than that entry has
  // no colours to match.
  if (In.Palette && In.Palette->size() > 1 && std::find(In.Palette->begin() + 1, In.Palette->end(), c) != In.Palette->end())
    return false;
  if (In.ShowSpecial1 && c == In.SpecialColors[0]) return false;
  // The second special item counts only together with the first, just as LayoutColorPal gives it
  // no row of its own without the first.
  if (In.ShowSpecial1 && In.ShowSpecial2 && c == In.SpecialColors[1]) return false;
  return true;
}

TColorPalLayout LayoutColorPal(const TColorPalInput& In) {
  TColorPalLayout L;
  std::vector<std::uint32_t> work;
  if (In.Palette && In.Palette->size() > 1) work.assign(In.Palette->begin() + 1, In.Palette->end());
  L.Custom = NeedsCustomColor(In);
  const std::int32_t d = In.CellSize;
  const std::int32_t s = (In.ShowSpecial1 ? 1 : 0) + (In.ShowSpecial1 && In.ShowSpecial2 ? 1 : 0);
  // Rounds up to full rows of eight: 40 colours take 5 rows, 41 take 6.
  const auto rows = static_cast<std::int32_t>((work.size() + 7) / 8);
  const std::int32_t c = L.Custom ? 1 : 0;
  // Eight cells and a margin of 7 on either side: cells of 21 give a width of 182.
  L.Width = 8 * d + 14;
  // With cells of 21, 40 colours and neither special items nor a custom colour, this is 21 * 6 +
  // 18 = 144: margin 7, five rows of 105, the button row of 25 and margin 7. A custom colour adds
  // one row and two thirds of a cell for the separator, 35 here, making 179.
  L.Height = s * (d + 4) + c * (2 * d / 3) + d * (rows + c + 1) + 18;
  // Added only after the rows were counted, since the custom colour has a line of its own below
  // the grid. It is always the last cell, which AddCustomColorClick relies on.
  if (L.Custom) work.push_back(In.CurrentColor);
  for (std::int32_t i = 0; i < s; ++i) {
    const std::int32_t top = (d + 4) * i + 7;
    L.Specials.push_back(RECT{7, top, 7 + 8 * d, top + d + 4});
  }
  const std::int32_t gridTop = 7 + s * (d + 4);
  for (std::size_t k = 0; k < work.size(); ++k) {
    const auto i = static_cast<std::int32_t>(k);
    std::int32_t x = 7 + (i % 8) * d, y = gridTop + (i / 8) * d;
    if (L.Custom && k + 1 == work.size()) {
      const std::int32_t w = In.LabelWidth + 14;
      // The cell is put in the first grid column clear of the label: a label of 66 needs 80 with
      // its margins, which rounds up to four cells of 21, so x is 91.
      x = 7 + (w + d - 1) / d * d;
      y = gridTop + ((i - 1) / 8 + 1) * d + d / 2;
      // With no palette colours the formula above would still skip one row, because (0 - 1) / 8 is
      // 0 in integer division; the cell belongs straight below the special items.
      if (i == 0) y = gridTop + d / 2;
    }
    L.Cells.push_back({RECT{x, y, x + d, y + d}, work[k]});
  }
  const std::int32_t half = (L.Width - 14) / 2;
  // Measured up from the bottom edge, so the two buttons keep their place whatever stands above
  // them.
  const std::int32_t bottom = L.Height - (d + 4) - 7;
  L.MoreColors = RECT{7, bottom, 7 + half, bottom + d + 4};
  L.Customize = RECT{7 + half, bottom, 7 + 2 * half, bottom + d + 4};
  if (L.Custom) {
    const RECT& cell = L.Cells.back().Bounds;
    // The separator lies in the half-cell gap between the grid and the custom cell: with 40
    // colours and cells of 21 the grid ends at 112, the line is at 116 and the cell begins at 122.
    const std::int32_t sepTop = cell.top - d / 4 - 1;
    L.Separator = RECT{7, sepTop, L.Width - 7, sepTop + 2};
    L.Label = POINT{14, cell.top + (d - In.LabelHeight) / 2};
    L.AddButton = RECT{cell.left + d, cell.top, cell.left + 2 * d, cell.top + d};
  }
  return L;
}

std::string ColorCellHint(std::uint32_t Color, TCommandId CommandId) {
  std::string name = colorName(Color);
  // Only these two commands take a colour as a hot key parameter here; for others the hint is the
  // plain name.
  if (CommandId != 704 && CommandId != 705) return name;
  int index = 0;
  // The hot key is searched by the colour's signed decimal text, so a shortcut has to be stored
  // with the same spelling to be found. A result of 0 means there is none.
  const THotKeyCode key =
      HotKeyManager().FindParamHotKey(CommandId == 704 ? 3 : 2, std::to_string(static_cast<std::int32_t>(Color)), index);
  if (key == 0) return name;
  return name + " (" + THotKeyManager::HotKeyToText(key) + ")";
}

// ---- TColorPal ----------------------------------------------------------------------

const TClassInfo& TColorPal::StaticClass() {
  static const TClassInfo info{"TColorPal", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

// Makes just the controls that live as long as the palette. The colour buttons come with the first
// Rebuild, so an owner has to call it before there is anything to choose.
TColorPal::TColorPal(TComponent* AOwner) : TCustomControl(AOwner) {
  CustomSeparator = new TBevel(this);
  CustomSeparator->Shape = bsBox;
  CustomSeparator->Style = bsLowered;
  CustomSeparator->SetParent(this);
  CustomLabel = new TLabel(this);
  CustomLabel->SetText("Custom color:");
  CustomLabel->SetParent(this);
  AddCustomButton = new TSpeedButton(this);
  AddCustomButton->SetFlat(true);
  AddCustomButton->Hint = "Permanently add the custom color to the color palette for later use";
  {
    // A small black upward triangle on white, drawn transparent.
    auto* g = AddCustomButton->ButtonGlyph->Glyph.get();
    g->SetPixelFormat(pf24bit);
    g->SetSize(7, 9);
    TCanvas* c = g->GetCanvas();
    c->Brush->WriteColor(clWhite);
    c->FillRect(RECT{0, 0, 7, 9});
    // Row 3 gets one pixel at x = 3, and each row below is one wider on both sides, up to the full
    // seven in row 6.
    for (std::int32_t y = 3; y <= 6; ++y)
      for (std::int32_t x = 3 - (y - 3); x <= 3 + (y - 3); ++x) c->WritePixel(x, y, clBlack);
  }
  AddCustomButton->OnClick = [this](TObject*) { AddCustomColorClick(); };
  AddCustomButton->SetParent(this);
}

TColorPal::~TColorPal() = default;

void TColorPal::Paint() {
  TCanvas* c = Canvas.get();
  c->Brush->WriteColor(clBtnFace);
  c->FillRect(RECT{0, 0, Width, Height});
  c->Brush->WriteColor(static_cast<TColor>(GetSysColor(COLOR_3DDKSHADOW)));
  c->FrameRect(RECT{0, 0, Width, Height});
  // Depends on the focus, which is why Dispatch repaints the control whenever the focus comes or
  // goes.
  if (IsFocused()) c->DrawFocusRect(RECT{2, 2, Width - 2, Height - 2});
}

void TColorPal::KeyDown(WORD& Key, TShiftState Shift) {
  const WORD k = Key;
  // Only the arrow keys are handled here; the base class gets the others unchanged.
  if (k != VK_LEFT && k != VK_RIGHT && k != VK_UP && k != VK_DOWN) {
    TCustomControl::KeyDown(Key, Shift);
    return;
  }
  Key = 0;
  // The items a key can choose, in reading order.
  std::vector<TSpeedButton*> items;
  // An item that is not shown has no button and is passed over.
  for (PalSpecialItem& s : SpecialItems)
    if (s.Button) items.push_back(s.Button);
  items.insert(items.end(), ColorButtons.begin(), ColorButtons.end());
  if (items.empty()) return;
  // Where an item is found from: the centre of its first cell's width (a wide
  // special item counts from its left end, above the first column).
  auto centre = [](const TSpeedButton* b) {
    return POINT{b->Left + std::min(b->Width, b->Height) / 2, b->Top + b->Height / 2};
  };
  TSpeedButton* from = nullptr;
  for (TSpeedButton* b : items)
    if (static_cast<std::uint32_t>(b->Tag) == CurrentColor) from = b;
  // If the current colour has no button, the first arrow key chooses the first item.
  TSpeedButton* to = from ? nullptr : items.front();
  if (from) {
    // The nearest item whose centre lies that way: along the key's axis
    // first, then across it.
    const POINT f = centre(from);
    std::int64_t best = INT64_MAX;
    for (TSpeedButton* b : items) {
      const POINT c = centre(b);
      const std::int64_t dx = c.x - f.x, dy = c.y - f.y;
      const bool horizontal = k == VK_LEFT || k == VK_RIGHT;
      const std::int64_t along = k == VK_LEFT ? -dx : k == VK_RIGHT ? dx : k == VK_UP ? -dy : dy;
      const std::int64_t across = horizontal ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
      // Leaves out the starting item and whatever lies level with it or behind it.
      if (b == from || along <= 0) continue;
      // Left and right stay in the row; up and down take the nearest column.
      if (horizontal && across > from->Height / 2) continue;
      // The weight makes one pixel of sideways offset count for more than any distance below 4096
      // along the axis. For Down with cells of 21, the cell below scores 21 and its neighbour 21 *
      // 4096 + 21, so the column is kept.
      const std::int64_t score = across * 4096 + along;
      if (score < best) {
        best = score;
        to = b;
      }
    }
  }
  // Goes the same way as a click, so each arrow key press also reports the colour through
  // OnColorSelected. If nothing lies that way, the choice stays.
  if (to) ColorClick(to);
}

void TColorPal::Dispatch(TMessage& M) {
  switch (M.Msg) {
    // Asks for the arrow keys, which a dialog would otherwise use to move the focus between its
    // controls.
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(M);
      Invalidate();
      return;
    default: TCustomControl::Dispatch(M);
  }
}

// Lays out the palette anew from the present colours and makes its buttons again. It has to run
// after a change of the palette, the special items or CommandId; a new CurrentColor from a click
// needs only UpdateDownStates.
void TColorPal::Rebuild() {
  // Without a palette of its own the control works directly on the one in the options, so added
  // colours are stored there.
  std::vector<std::uint32_t>& palette = Palette ? *Palette : optionsPalette();
  TColorPalInput in;
  in.Palette = &palette;
  in.SpecialColors = {SpecialItems[0].Color, SpecialItems[1].Color};
  in.ShowSpecial1 = ShowSpecial1 != 0;
  in.ShowSpecial2 = ShowSpecial2 != 0;
  in.CurrentColor = CurrentColor;
  in.CellSize = ScaleUI(21);
  in.LabelWidth = CustomLabel->Width;
  in.LabelHeight = CustomLabel->Height;
  Layout = LayoutColorPal(in);
  const TColorPalLayout& L = Layout;
  const std::int32_t d = in.CellSize;
  SetBounds(Left, Top, L.Width, L.Height);

  for (PalSpecialItem& s : SpecialItems)
    if (s.Button) {
      s.Button->Free();
      s.Button = nullptr;
    }
  for (TSpeedButton* b : ColorButtons) b->Free();
  // Emptied together with the buttons, since KeyDown and UpdateDownStates walk this list.
  ColorButtons.clear();
  if (MoreColorsButton) MoreColorsButton->Free();
  if (CustomizeButton) CustomizeButton->Free();

  // Runs over the rows laid out, not over SpecialItems, so an item that is not shown keeps a null
  // button.
  for (std::size_t i = 0; i < L.Specials.size(); ++i) {
    PalSpecialItem& s = SpecialItems[i];
    TSpeedButton* b = makeButton(this, L.Specials[i]);
    s.Button = b;
    // The tag carries the colour as a signed number, and ColorClick turns it back without loss.
    b->Tag = static_cast<std::int32_t>(s.Color);
    b->NoTextOffset = true;
    b->OnClick = [this](TObject* Sender) { ColorClick(Sender); };
    if (i == 0 && (CommandId == 704 || CommandId == 705)) {
      const std::string hint = ColorCellHint(s.Color, CommandId);
      // Cuts the key out of the full hint, since this button shows its caption anyway: from "Red
      // (Ctrl+R)" with a name of 3, six characters from position 5 leave "Ctrl+R".
      if (hint != colorName(s.Color)) b->Hint = hint.substr(colorName(s.Color).size() + 2, hint.size() - colorName(s.Color).size() - 3);
    }
    const std::int32_t w = b->Width - 4, h = b->Height - 4;
    const RECT swatch{5, 4, 5 + d - 8, 4 + d - 8};
    TBitmap* g = swatchGlyph(w, h, RECT{1, 1, w - 1, h - 1}, s.SwatchColor == NoSwatchMarker ? nullptr : &swatch,
                             s.SwatchColor);
    TCanvas* c = g->GetCanvas();
    if (s.SwatchColor != NoSwatchMarker) {
      c->Brush->WriteColor(clBtnShadow);
      // With cells of 21 this is a frame of 15 by 15, one pixel outside the swatch of 13 by 13.
      c->FrameRect(RECT{4, 3, 4 + d - 6, 3 + d - 6});
      c->Brush->WriteColor(static_cast<TColor>(s.SwatchColor));
      c->FillRect(swatch);
    }
    c->Font->WriteName("Arial");
    // A clear brush lets the caption be written without a filled box behind it.
    c->Brush->WriteStyle(bsClear);
    const SIZE t = c->MeasureText(s.Caption);
    c->TextOut((w - t.cx - 14) / 2, (h - t.cy) / 2, s.Caption);
    b->ButtonGlyph->Glyph->Assign(g);
    // The loop still owns the picture after Assign, so it is deleted for each button.
    delete g;
  }
  for (const TColorPalCell& cell : L.Cells) {
    TSpeedButton* b = makeButton(this, cell.Bounds);
    b->Tag = static_cast<std::int32_t>(cell.Color);
    b->NoTextOffset = true;
    b->Hint = ColorCellHint(cell.Color, CommandId);
    b->OnClick = [this](TObject* Sender) { ColorClick(Sender); };
    // The glyph is two pixels smaller than the cell: for 21 it is 19 wide, with a fill of 13
    // inside the frame.
    const std::int32_t w = d - 2;
    const RECT fill{3, 3, w - 3, w - 3};
    TBitmap* g = swatchGlyph(w, w, RECT{2, 2, w - 2, w - 2}, &fill, cell.Color);
    b->ButtonGlyph->Glyph->Assign(g);
    delete g;
    ColorButtons.push_back(b);
  }
  MoreColorsButton = makeButton(this, L.MoreColors);
  MoreColorsButton->SetText("More Colors...");
  MoreColorsButton->Font->WriteName("Arial");
  MoreColorsButton->OnClick = [this](TObject*) { MoreColorsClick(); };
  CustomizeButton = makeButton(this, L.Customize);
  CustomizeButton->SetText("Customize...");
  CustomizeButton->Font->WriteName("Arial");
  CustomizeButton->OnClick = [this](TObject*) { CustomizeClick(); };

  // These three controls are not made anew but only shown, hidden and moved, so AddCustomButton
  // outlives the Rebuild that its own click sets off.
  CustomSeparator->WriteVisible(L.Custom);
  CustomLabel->WriteVisible(L.Custom);
  AddCustomButton->WriteVisible(L.Custom);
  if (L.Custom) {
    CustomSeparator->SetBounds(L.Separator.left, L.Separator.top, L.Separator.right - L.Separator.left, 2);
    CustomLabel->SetBounds(L.Label.x, L.Label.y, CustomLabel->Width, CustomLabel->Height);
    AddCustomButton->SetBounds(L.AddButton.left, L.AddButton.top, d, d);
  }
  // New buttons start out raised, so the one for the current colour is pressed down here.
  UpdateDownStates();
  // Comes last, when the final size is set; TColorPalForm answers by taking on that size.
  if (OnLayoutChanged) OnLayoutChanged(this);
}

void TColorPal::UpdateDownStates() {
  // Compares by colour, so a colour that occurs twice shows both of its buttons pressed.
  for (std::size_t i = 0; i < SpecialItems.size(); ++i)
    if (SpecialItems[i].Button) SpecialItems[i].Button->SetDown(SpecialItems[i].Color == CurrentColor);
  for (TSpeedButton* b : ColorButtons) b->SetDown(static_cast<std::uint32_t>(b->Tag) == CurrentColor);
}

void TColorPal::ColorClick(TObject* Sender) {
  // Set before the event, because listeners read the choice from CurrentColor.
  CurrentColor = static_cast<std::uint32_t>(static_cast<TComponent*>(Sender)->Tag);
  UpdateDownStates();
  if (OnColorSelected) OnColorSelected(this);
}

void TColorPal::AddCustomColorClick() {
  // Without a custom colour the last cell would be an ordinary palette colour, and adding it would
  // only double it.
  if (!Layout.Custom || Layout.Cells.empty()) return;
  std::vector<std::uint32_t>& palette = Palette ? *Palette : optionsPalette();
  palette.push_back(Layout.Cells.back().Color);
  // The colour is now found in the palette, so the custom line disappears and the colour shows up
  // as the last cell of the grid.
  Rebuild();
  if (OnPaletteChanged) OnPaletteChanged(this);
}

void TColorPal::MoreColorsClick() {
  // The dialog opens on the colour last confirmed in it, not on the current one.
  auto color = static_cast<std::uint32_t>(Options.Colors.MoreCols);
  if (!pickColor(color)) {
    // Sent after Cancel as well, as the pop-up uses it to hand back the focus that the dialog
    // took.
    if (OnDialogDone) OnDialogDone(this);
    return;
  }
  Options.Colors.MoreCols = static_cast<std::int32_t>(color);
  if (OnDialogDone) OnDialogDone(this);
  CurrentColor = color;
  // A full rebuild is needed here, since the chosen colour may not be in the palette and then
  // needs the custom line.
  Rebuild();
  if (OnColorSelected) OnColorSelected(this);
}

void TColorPal::CustomizeClick() {
  // The answer is not looked at: after Cancel the palette is as it was, yet the events below still
  // go out. A listener must not take OnPaletteChanged as proof of a change.
  CustomizeColorPalette(Palette ? *Palette : optionsPalette());
  Rebuild();
  if (OnDialogDone) OnDialogDone(this);
  if (OnPaletteChanged) OnPaletteChanged(this);
}

// ---- TColorPalForm ------------------------------------------------------------------

const TClassInfo& TColorPalForm::StaticClass() {
  static const TClassInfo info{"TColorPalForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TColorPalForm::TColorPalForm(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsNone;
  FormStyle = fsStayOnTop;
  ShowNoActivate = true;
  Pal = new TColorPal(this);
  Pal->SetParent(this);
  // The form takes these two events for itself and leaves OnColorSelected to its user, such as the
  // combo box.
  Pal->OnDialogDone = [this](TObject*) { PalDone(); };
  Pal->OnLayoutChanged = [this](TObject*) { PalResize(); };
}

void TColorPalForm::PalResize() { SetBounds(Left, Top, Pal->Width, Pal->Height); }

void TColorPalForm::PalDone() {
  // Without a control, or before it has a window, the focus stays where the dialog left it.
  if (FocusControl && FocusControl->Handle) ::SetFocus(FocusControl->Handle);
}

void TColorPalForm::ShowAt(std::int32_t X, std::int32_t Y) {
  SetBounds(X, Y, Pal->Width, Pal->Height);
  Show();
  // Keys reach the pop-up (Escape hides it) and losing the focus hides it.
  if (Handle) ::SetFocus(Handle);
}

// Handles messages in a loop of its own, so the caller goes on only once the pop-up is hidden or
// the program ends. Without an App it returns at once.
void TColorPalForm::RunUntilHidden() {
  while (Visible && App && !App->Terminated) App->HandleMessage();
}

void TColorPalForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_MOUSEACTIVATE:
      // A click on the pop-up is still delivered but does not activate it, so the window below
      // stays the active one.
      M.Result = MA_NOACTIVATE;
      return;
    case WM_NCACTIVATE:
      // The default handling is told the window is active, whatever the real state.
      M.WParam = 1;
      break;
    case WM_KEYDOWN:
      if (M.WParam == VK_ESCAPE) {
        Hide();
        M.Result = 1;
        return;
      }
      break;
    case WM_KILLFOCUS:
      // The base class deals with the loss of focus first, while the form is still visible; only
      // then is it hidden.
      TForm::Dispatch(M);
      Hide();
      return;
    default:
      break;
  }
  TForm::Dispatch(M);
}

// ---- TColorPalComboBox --------------------------------------------------------------

const TClassInfo& TColorPalComboBox::StaticClass() {
  static const TClassInfo info{
      "TColorPalComboBox",
      &TComboBox::StaticClass(),
      [](TComponent* Owner) -> TComponent* { return new TColorPalComboBox(Owner); },
      {IntProperty("CurrentColor", &TColorPalComboBox::ReadCurrentColor, &TColorPalComboBox::WriteCurrentColor),
       BoolProperty("NoneItem", &TColorPalComboBox::ReadNoneItem, &TColorPalComboBox::WriteNoneItem)}};
  return info;
}

void RegisterColorPalComboBox() { RegisterComponentClass(TColorPalComboBox::StaticClass()); }

std::uint32_t TColorPalComboBox::ReadCurrentColor() const { return Pal->CurrentColor; }

// Sets the colour from code, so OnChange is not called. The grid is not laid out again either,
// because DropDown does that before each showing.
void TColorPalComboBox::WriteCurrentColor(std::uint32_t Color) {
  Pal->CurrentColor = Color;
  Pal->UpdateDownStates();
  Invalidate();
}

bool TColorPalComboBox::ReadNoneItem() const {
  // There is no flag of its own for this: the property is read back from the special item, so a
  // change to that item's caption or colour turns it off.
  return Pal->ShowSpecial1 && Pal->SpecialItems[0].Color == NoColorMarker && Pal->SpecialItems[0].Caption == "(None)";
}

void TColorPalComboBox::WriteNoneItem(bool On) {
  PalSpecialItem& item = Pal->SpecialItems[0];
  if (On) {
    item.Color = NoColorMarker;
    item.SwatchColor = static_cast<std::uint32_t>(clWindow);
    item.Caption = "(None)";
    Pal->ShowSpecial1 = 1;
  } else if (ReadNoneItem()) {
    item.Color = AutoColorMarker;
    item.SwatchColor = NoSwatchMarker;
    item.Caption.clear();
  }
  Invalidate();
}

TColorPalComboBox::TColorPalComboBox(TComponent* AOwner) : TComboBox(AOwner) {
  Style = csOwnerDrawFixed;
  // Made without an owner, so the destructor has to free it; Pal belongs to the form and goes with
  // it.
  PopupForm = new TColorPalForm(nullptr);
  // If the owner is no window control the cast gives null, and the form then hands the focus to
  // nobody.
  PopupForm->FocusControl = dynamic_cast<TWinControl*>(AOwner);
  Pal = PopupForm->Pal;
  Pal->OnColorSelected = [this](TObject*) { PalColorSelected(); };
}

TColorPalComboBox::~TColorPalComboBox() { PopupForm->Free(); }

void TColorPalComboBox::PalColorSelected() {
  // The pop-up is hidden before OnChange, so a handler that opens a window does not find it in the
  // way.
  PopupForm->Hide();
  Invalidate();
  if (OnChange) OnChange(this);
}

void TColorPalComboBox::DropDown() {
  const POINT at = ClientToScreenPoint(POINT{0, 0});
  // Must come before ShowAt, which takes the form's size from the palette as just laid out.
  Pal->Rebuild();
  PopupForm->ShowAt(at.x, at.y + Height);
  // Cancels the combo box's own list, whose place the pop-up takes. The message is posted and not
  // sent, so it is handled after this call has returned.
  if (Handle) PostMessageW(Handle, WM_CANCELMODE, 0, 0);
}

TColorBoxLook ColorBoxLook(std::uint32_t Current, const std::array<PalSpecialItem, 2>& Specials, const RECT& Item) {
  TColorBoxLook look;
  // No colour and no special item for it: the look stays empty, and DrawItem leaves the field
  // blank.
  if (Current == NoColorMarker && Current != Specials[0].Color) return look;
  const std::int32_t side = Item.bottom - Item.top - 2;
  const PalSpecialItem* special = nullptr;
  if (Current == Specials[0].Color) special = &Specials[0];
  else if (Current == Specials[1].Color) special = &Specials[1];
  // A special item gets a square swatch with room for its caption, an ordinary colour fills the
  // field. In an item of 100 by 18 the square runs from 1 to 17, the wide swatch from 1 to 98.
  look.SwatchRect = RECT{Item.left + 1, Item.top + 1, special ? Item.left + 1 + side : Item.right - 2, Item.top + 1 + side};
  look.Swatch = Current != NoSwatchMarker;
  look.Fill = special ? special->SwatchColor : Current;
  if (special) look.Caption = special->Caption;
  return look;
}

void TColorPalComboBox::Dispatch(TMessage& Message) {
  if (Message.Msg != cnDrawItem) {
    TComboBox::Dispatch(Message);
    return;
  }
  auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
  // The canvas borrows the message's device context for this one drawing, and the handle is taken
  // back below because the context is not the control's to keep.
  Canvas->SetHandle(d->hDC);
  Canvas->Font->Assign(Font.get());
  Canvas->Brush->Assign(Brush.get());
  // The index is -1 since the field shows CurrentColor and not an entry of the list.
  DrawItem(-1, d->rcItem, static_cast<TOwnerDrawState>(LOWORD(d->itemState)));
  Canvas->SetHandle(nullptr);
  Message.Result = 1;
}

void TColorPalComboBox::DrawItem(std::int32_t, RECT Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas.get();
  c->Brush->WriteColor(clWindow);
  c->FillRect(Rect);
  const TColorBoxLook look = ColorBoxLook(Pal->CurrentColor, Pal->SpecialItems, Rect);
  // An empty look has a rectangle without width and ends the drawing after the background.
  if (look.SwatchRect.right > look.SwatchRect.left) {
    if (look.Swatch) {
      c->Brush->WriteColor(static_cast<TColor>(look.Fill));
      c->FillRect(RECT{look.SwatchRect.left + 1, look.SwatchRect.top + 1, look.SwatchRect.right - 1,
                       look.SwatchRect.bottom - 1});
      c->Brush->WriteColor(clBtnShadow);
      c->FrameRect(look.SwatchRect);
    }
    if (!look.Caption.empty()) {
      c->Brush->WriteStyle(bsClear);
      c->Font->WriteColor(clWindowText);
      const SIZE t = c->MeasureText(look.Caption);
      c->TextOut(look.SwatchRect.right + 7, Rect.top + (Rect.bottom - Rect.top - t.cy) / 2, look.Caption);
    }
  }
  // While the pop-up is open it holds the focus, so the field is marked then too.
  if ((State & odFocused) || PopupForm->Visible) c->DrawFocusRect(Rect);
}

// ---- the palette editor -------------------------------------------------------------

TColorPalEditList::TColorPalEditList(const std::vector<std::uint32_t>& Palette) {
  // The marker at entry 0 is left out of the editor, so it can be neither moved nor deleted;
  // ToPalette puts it back in front.
  if (Palette.size() > 1) Colors.assign(Palette.begin() + 1, Palette.end());
  // Selected is -1 exactly when there is nothing to select, a rule Delete keeps up as well.
  Selected = Colors.empty() ? -1 : 0;
}

std::vector<std::uint32_t> TColorPalEditList::ToPalette() const {
  std::vector<std::uint32_t> p{AutoColorMarker};
  p.insert(p.end(), Colors.begin(), Colors.end());
  return p;
}

void TColorPalEditList::New(std::uint32_t Color) {
  const auto at = std::find(Colors.begin(), Colors.end(), Color);
  if (at != Colors.end()) {
    // A colour already in the list is selected instead of being added a second time.
    Selected = static_cast<std::int32_t>(at - Colors.begin());
    return;
  }
  Colors.push_back(Color);
  Selected = static_cast<std::int32_t>(Colors.size()) - 1;
}

void TColorPalEditList::Change(std::uint32_t Color) {
  if (CanChange()) Colors[static_cast<std::size_t>(Selected)] = Color;
}

void TColorPalEditList::Delete() {
  if (!CanChange()) return;
  const auto count = static_cast<std::int32_t>(Colors.size());
  // Worked out while the old count still holds. Of five colours, deleting number 4 selects 3, and
  // deleting number 2 keeps 2, where the next colour has moved up; deleting the only one gives -1.
  const std::int32_t next = count == 1 ? -1 : Selected == count - 1 ? Selected - 1 : Selected;
  Colors.erase(Colors.begin() + Selected);
  Selected = next;
}

void TColorPalEditList::MoveUp() {
  if (!CanMoveUp()) return;
  std::swap(Colors[static_cast<std::size_t>(Selected)], Colors[static_cast<std::size_t>(Selected - 1)]);
  // The selection follows the moved colour, so repeated presses carry the same one further.
  --Selected;
}

void TColorPalEditList::MoveDown() {
  if (!CanMoveDown()) return;
  std::swap(Colors[static_cast<std::size_t>(Selected)], Colors[static_cast<std::size_t>(Selected + 1)]);
  ++Selected;
}

void TColorPalEditList::RestoreDefault() {
  Colors.assign(DefaultColorPalette.begin(), DefaultColorPalette.end());
  Selected = 0;
}

bool CustomizeColorPalette(std::vector<std::uint32_t>& Palette) {
  // Editing works on this copy, so Palette stays untouched until OK.
  TColorPalEditList list(Palette);
  auto* form = new TForm(nullptr);
  form->BorderStyle = bsDialog;
  form->BorderIcons = biSystemMenu;
  form->Position = poScreenCenter;
  form->SetText("Customize Colors");
  form->WriteClientWidth(ScaleUI(272));
  form->WriteClientHeight(ScaleUI(250));
  auto* label = new TLabel(form);
  label->SetText("&Colors:");
  label->SetBounds(ScaleUI(8), ScaleUI(8), ScaleUI(161), ScaleUI(16));
  label->SetParent(form);
  auto* box = new TListBox(form);
  box->Style = lbOwnerDrawFixed;
  box->ItemHeight = ScaleUI(18);
  box->IntegralHeight = true;
  box->SetBounds(ScaleUI(8), ScaleUI(27), ScaleUI(161), ScaleUI(184));
  box->SetParent(form);
  // Takes unscaled positions and scales them itself, so callers must not pass scaled values.
  const auto button = [&](const std::string& Caption, std::int32_t X, std::int32_t Y, std::int32_t W) {
    auto* b = new TButton(form);
    b->SetText(Caption);
    b->SetBounds(ScaleUI(X), ScaleUI(Y), ScaleUI(W), ScaleUI(22));
    b->SetParent(form);
    return b;
  };
  TButton* newBtn = button("&New...", 178, 27, 87);
  TButton* editBtn = button("C&hange...", 178, 54, 87);
  TButton* delBtn = button("&Delete", 178, 81, 87);
  TButton* upBtn = button("Up", 178, 115, 21);
  TButton* downBtn = button("Down", 178, 139, 21);
  TButton* restoreBtn = button("&Restore Default", 178, 173, 87);
  TButton* ok = button("OK", 110, 220, 75);
  ok->Default = true;
  ok->ModalResult = mrOk;
  TButton* cancel = button("Cancel", 190, 220, 75);
  cancel->Cancel = true;
  cancel->ModalResult = mrCancel;
  for (TButton* b : {upBtn, downBtn}) {
    b->Font->WriteName("Symbol");
    b->Font->WriteStyle(fsBold);
  }
  upBtn->SetText(std::string(1, static_cast<char>(0xAD)));
  downBtn->SetText(std::string(1, static_cast<char>(0xAF)));

  // Copies the state of list into the controls. Each handler below changes list and then calls
  // this, so the box and the buttons do not drift apart from it.
  const auto refresh = [&] {
    box->Items->Clear();
    for (std::uint32_t c : list.Colors) box->Items->Add(colorName(c));
    box->WriteItemIndex(list.Selected);
    editBtn->WriteEnabled(list.CanChange());
    delBtn->WriteEnabled(list.CanChange());
    upBtn->WriteEnabled(list.CanMoveUp());
    downBtn->WriteEnabled(list.CanMoveDown());
  };
  box->OnDrawItem = [&](TWinControl*, std::int32_t Index, RECT R, TOwnerDrawState State) {
    TCanvas* c = box->Canvas.get();
    c->Brush->WriteColor((State & odSelected) ? clHighlight : clWindow);
    c->FillRect(R);
    // The background is already painted by now, so a row without a colour is still cleared.
    if (Index < 0 || Index >= static_cast<std::int32_t>(list.Colors.size())) return;
    const std::int32_t h = R.bottom - R.top;
    const RECT sw{R.left + 1, R.top + 1, R.left + h - 1, R.bottom - 1};
    c->Brush->WriteColor(static_cast<TColor>(list.Colors[static_cast<std::size_t>(Index)]));
    c->FillRect(sw);
    c->Brush->WriteColor(clBlack);
    c->FrameRect(sw);
    c->Brush->WriteStyle(bsClear);
    const std::string text = colorName(list.Colors[static_cast<std::size_t>(Index)]);
    c->TextOut(R.left + h + 7, R.top + (h - c->MeasureText(text).cy) / 2, text);
  };
  box->OnClick = [&](TObject*) {
    // The one place where the choice goes from the box to list; the refresh then adjusts which
    // buttons are enabled.
    list.Selected = box->ReadItemIndex();
    refresh();
  };
  const auto change = [&](TObject*) {
    // Also serves the double click, which the disabled button does not hold back when nothing can
    // be changed.
    if (!list.CanChange()) return;
    std::uint32_t c = list.Colors[static_cast<std::size_t>(list.Selected)];
    if (pickColor(c)) list.Change(c);
    refresh();
  };
  box->OnDblClick = change;
  editBtn->OnClick = change;
  newBtn->OnClick = [&](TObject*) {
    std::uint32_t c = 0;
    if (pickColor(c)) list.New(c);
    refresh();
  };
  delBtn->OnClick = [&](TObject*) {
    list.Delete();
    refresh();
  };
  upBtn->OnClick = [&](TObject*) {
    list.MoveUp();
    refresh();
  };
  downBtn->OnClick = [&](TObject*) {
    list.MoveDown();
    refresh();
  };
  restoreBtn->OnClick = [&](TObject*) {
    list.RestoreDefault();
    refresh();
  };
  // Fills the box before the dialog opens, as nothing has been put into it so far.
  refresh();
  const bool confirmed = form->RunModal() == mrOk;
  // The handlers refer to list and other locals, so the form has to go before this function
  // returns; the answer is saved first.
  form->Free();
  if (confirmed) Palette = list.ToPalette();
  return confirmed;
}
