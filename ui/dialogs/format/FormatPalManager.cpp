// The Control Board's Format Palette page (see FormatPalManager.h).
#include "ui/dialogs/format/FormatPalManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "platform/nls/CodePages.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeyEditor.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuHandlers.h"
#include "ui/commands/ToolCommands.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/format/FormatPalette.h"
#include "ui/dialogs/format/ParFormat.h"
#include "ui/dialogs/format/StrEdit.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/ToolbarManager.h"
#include "platform/gdi/Gdi.h"

namespace {

// Runs the Control Board's palette page and the commands, hot keys and drop-down menu that act on
// the palette. An action changes the TFormatPalette returned by GetFormatPalette, then sets one of
// two file-level flags and asks the main form for an interface update. RefreshFormatPalettePage
// later consumes the flags and either refills or repaints the list. The row to highlight travels
// separately, in the page's SelectAfterRefill, so it has to be set before that refresh. The
// actions reach the page through thePage and test it for null, because the runners can be called
// while no page exists.
constexpr std::int32_t popupDescriptions = 0x400;
constexpr TCommandId cmApplyBrush = 15550, cmNormalTool = 700, cmBrushTool = 702, cmApplyItem = 15835,
                     cmLoadItem = 15830;
constexpr std::int32_t helpFont = 9100, helpParagraph = 10100;
constexpr std::uint8_t symbolCharset = 2;

// paletteChanged asks for a refill of the list, paletteRepaint just for a redraw. A refill covers
// a redraw too, so RefreshFormatPalettePage clears both flags when the first is set.
bool paletteChanged = false, paletteRepaint = false;

constexpr std::int32_t menuItemHeight = 28;
// Set by the page's constructor and cleared when that page receives WM_DESTROY; null in between,
// so test it before use.
TFormatPalManager* thePage = nullptr;

TColor panelColor() { return static_cast<TColor>(ToolbarAppearance().Face); }
TColor textColor() { return static_cast<TColor>(ToolbarAppearance().MenuText); }
TColor optionsSchemeColor(int Index) { return static_cast<TColor>(Options.Colors.Scheme.GetColor(Index)); }

void invalidateUI() {
  if (TMainForm* main = GetMainForm()) main->InvalidateUI();
}

void focusDocument() {
  if (TDoc* doc = GetActiveDoc(); doc && doc->Form && doc->Form->CanFocus()) doc->Form->SetFocus();
}

// Answers false while the State hook is not installed, so callers then behave as if the brush were
// off.
bool brushOn() {
  const auto& h = CommandHooks();
  return h.State && h.State(TShellState::MouseTool) == MouseToolFormatBrush;
}

// The brush's two stores take the item's formats.
void loadBrush(const TStyle& Item) {
  SetBrushCharFormat(Item.CharFormat);
  SetFontFormatCopied(true);
  SetParFormatClipboard(Item.ParFormat, std::string());
}

// Styles A and B change places; references between styles follow them.
void exchangeStyles(TStyleList& Styles, std::int32_t A, std::int32_t B) {
  // Just the two list entries are exchanged here; the styles themselves are not copied, so TStyle
  // pointers still refer to the same style afterwards, at its new position.
  TListItem a = Styles.Styles.GetItem(A);
  Styles.Styles.PutItem(A, Styles.Styles.GetItem(B));
  Styles.Styles.PutItem(B, a);
  // Maps an old position to the new one. With A = 2 and B = 3, a BasedOn of 2 becomes 3, 3 becomes
  // 2, and 5 stays 5. Without this, styles based on a moved one would point at its neighbour.
  auto swapped = [&](std::int32_t I) { return I == A ? B : I == B ? A : I; };
  for (std::int32_t i = 0; i < Styles.Count(); ++i) {
    TStyle* s = Styles.GetStyle(i);
    s->BasedOn = swapped(s->BasedOn);
    s->NextStyle = swapped(s->NextStyle);
  }
  // Comes after the exchange, since the two styles now stand at positions other than the ones they
  // were numbered for.
  Styles.RenumberStyles();
}

}  // namespace

void MarkFormatPaletteChanged() {
  paletteChanged = true;
  invalidateUI();
}

void MarkFormatPaletteRepaint() {
  paletteRepaint = true;
  invalidateUI();
}

// ---- actions -------------------------------------------------------------------------

void AddPaletteItem() {
  // AddItem appends, so the returned row is the last one. The list itself still lacks that row
  // until the refresh, which is why the row is parked in SelectAfterRefill instead of being
  // highlighted here.
  const std::int32_t row = GetFormatPalette().AddItem();
  if (thePage) thePage->SelectAfterRefill = row;
  MarkFormatPaletteChanged();
}

// Each case lets its dialog work on a copy and writes the copy back only when the dialog is
// confirmed, so a cancelled edit leaves the item and Customised alone. An Item of -1, which
// Highlighted gives when no row is chosen, finds no style and ends the call.
void EditPaletteItem(std::int32_t Item, std::int32_t Command) {
  TFormatPalette& palette = GetFormatPalette();
  TStyle* item = palette.Item(Item);
  if (!item) return;
  bool ok = false;
  switch (Command) {
    case 15811: {
      TCharFormat format = item->CharFormat;
      ok = ShowFontFormatDialog(format, 1, helpFont);
      if (ok) item->CharFormat = format;
      break;
    }
    case 15812: {
      TParFormat format = item->ParFormat;
      // The paragraph dialog needs a page to work with: the defaults serve when the palette
      // document has no sections, otherwise the last section's page replaces them.
      TPageParams page{};
      InitPageParams(page);
      if (palette.Doc && palette.Doc->Sections && palette.Doc->Sections->Count > 0)
        page = palette.Doc->Sections->Get<TSection>(palette.Doc->Sections->Count - 1)->PageParams;
      ok = ShowParFormatDialog(format, page, pfoUndefined, helpParagraph);
      if (ok) item->ParFormat = format;
      break;
    }
    case 15813: {
      std::string name = item->Name;
      // The check returns true to accept the name. Item is passed along so that the item's own
      // present name does not count as a duplicate: confirming the dialog without a change is
      // accepted.
      ok = ShowStrEditDialog(name, "Format Name", 0, [&](std::string& Name) {
        std::string message;
        if (!palette.NameProblem(Item, Name, message)) return true;
        ShowInformation(message);
        return false;
      });
      if (ok) item->Name = name;
      break;
    }
    case 15814: {
      THotKeyCode key = static_cast<THotKeyCode>(item->HotKey);
      ok = RunHotKeyDialog(key, "Format Palette item (" + item->Name + ")", false);
      if (ok) item->HotKey = static_cast<std::int32_t>(key);
      break;
    }
    default: return;
  }
  if (!ok) return;
  palette.Customised = true;
  // The number of rows is the same after an edit, so a repaint is enough and the list keeps its
  // position.
  MarkFormatPaletteRepaint();
}

void DeletePaletteItem(std::int32_t Item) {
  TFormatPalette& palette = GetFormatPalette();
  if (!palette.Item(Item)) return;
  if (ShowMessageBox("Are you sure that you want to delete the highlighted format?", mkConfirmation, mbYesNo) != mrYes)
    return;
  palette.DeleteItem(Item);
  // The highlight stays on the same row, which now holds the following item. Deleting row 4 of
  // five leaves four items, so min(4, 3) moves it to row 3. Deleting the sole item gives -1, which
  // RefreshList does not use because the count is then 0.
  if (thePage) thePage->SelectAfterRefill = std::min(Item, palette.Count() - 1);
  MarkFormatPaletteChanged();
}

void RestoreDefaultPalette() {
  if (ShowMessageBox("Are you sure that you want to restore the default Format Palette?", mkConfirmation, mbYesNo) !=
      mrYes)
    return;
  // Replaces the whole palette document, so TStyle pointers taken from the palette before this
  // call are no longer valid.
  GetFormatPalette().LoadDefaults();
  if (thePage) thePage->SelectAfterRefill = 0;
  MarkFormatPaletteChanged();
}

void ApplyPaletteItem(std::int32_t Item) {
  const TStyle* item = GetFormatPalette().Item(Item);
  if (!item) return;
  // The brush's stores are filled before the command runs; whatever they held before is replaced
  // by the item's formats.
  loadBrush(*item);
  // The from-palette flag is put back whatever the brush's command does.
  TCommandManager& m = CommandManager();
  m.SetFlags(cmfApplyingPaletteItem, true);
  try {
    m.Execute(cmApplyBrush);
  } catch (...) {
    m.SetFlags(cmfApplyingPaletteItem, false);
    throw;
  }
  m.SetFlags(cmfApplyingPaletteItem, false);
  focusDocument();
}

void LoadFormatBrushFromPaletteItem(std::int32_t Item) {
  const TStyle* item = GetFormatPalette().Item(Item);
  if (!item) return;
  // Works as a switch: with the brush already on, the call returns to the normal tool and loads
  // nothing, whichever item was asked for.
  if (brushOn()) {
    CommandManager().Execute(cmNormalTool);
    return;
  }
  // The tool is changed first and the stores are filled afterwards, so the item's formats stand
  // even if the command touches the stores.
  CommandManager().Execute(cmBrushTool);
  loadBrush(*item);
  MarkFormatPaletteRepaint();
  RepaintToolbars();
  focusDocument();
}

// ---- TFormatPalListBox -------------------------------------------------------------

const TClassInfo& TFormatPalListBox::StaticClass() {
  static const TClassInfo info{"TFormatPalListBox", &TListBoxEx::StaticClass(), nullptr, {}};
  return info;
}

TFormatPalListBox::TFormatPalListBox(TComponent* AOwner, TFormatPalManager* APage) : TListBoxEx(AOwner), Page(APage) {}

void TFormatPalListBox::Dispatch(TMessage& M) {
  if (M.Msg == cmHintShow) {
    // A pending interface update first: the rows must match the palette.
    if (TMainForm* main = GetMainForm(); main && main->UIDirty) main->UpdateUI();
    auto* info = reinterpret_cast<THintInfo*>(M.LParam);
    // With top row 3, a row height of 28 and the cursor at y = 60, 60 / 28 is 2 and the row is 5.
    // The lower bound of 1 prevents a division by zero. A point below the last item gives a row
    // outside the palette, for which RowHint returns an empty text.
    const std::int32_t row = info ? GetTopIndex() + info->CursorPos.y / std::max(1, ReadItemHeight()) : -1;
    const std::string hint = Page ? Page->RowHint(row) : std::string();
    // Result 1 goes with no hint text and 0 with a filled THintInfo.
    if (!info || hint.empty()) {
      M.Result = 1;
      return;
    }
    info->HintStr = Utf8ToWide(hint);
    // Half as wide again as the list: a list 200 pixels wide allows a hint of 300.
    info->HintMaxWidth = Width * 3 / 2;
    M.Result = 0;
    return;
  }
  TListBoxEx::Dispatch(M);
}

// ---- TFormatPalManager -------------------------------------------------------------

const TClassInfo& TFormatPalManager::StaticClass() {
  static const TClassInfo info{"TFormatPalManager", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

// Builds the child controls and wires their events, but leaves the list empty and the children
// unplaced: rows come from RefreshList and positions from Layout.
TFormatPalManager::TFormatPalManager(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Font->WriteName("Arial");
  Caption = new TNonDlgLabel(this);
  Caption->SetParent(this);
  Caption->SetText("Formats:");
  Caption->Font->WriteStyle(fsBold);
  List = new TFormatPalListBox(this, this);
  List->Style = lbOwnerDrawFixed;
  List->IntegralHeight = true;
  List->SetParent(this);
  List->WriteItemHeight(ScaleUI(28));
  List->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); };
  List->OnClick = [this](TObject*) { ListClick(); };
  List->OnDblClick = [this](TObject*) { ListDblClick(); };
  Descriptions = new TCheckBox(this);
  Descriptions->SetParent(this);
  Descriptions->SetText("Popup descriptions");
  // The option bit is written at once, and RowHint reads it at each hint, so no other state has to
  // follow the check box.
  Descriptions->OnClick = [this](TObject*) {
    if (Descriptions->ReadChecked()) Options.Internal.Flags |= popupDescriptions;
    else Options.Internal.Flags &= ~popupDescriptions;
    Layout();
    List->Invalidate();
  };
  // Makes a square button whose click moves the highlighted item by Delta. At a scale of 1 the
  // glyph is 16 pixels and the button 22; Layout later changes the position and keeps this size.
  auto button = [&](TCommandId Glyph, const std::string& Hint, std::int32_t Delta) {
    auto* b = new TScaledGlyphButton(this, Glyph);
    b->SetParent(this);
    const std::int32_t side = ScaleUI(16);
    b->SetBounds(0, 0, side + ScaleUI(6), side + ScaleUI(6));
    b->GlyphWidth = b->GlyphHeight = side;
    b->Hint = Hint;
    b->Tag = Delta;
    b->OnClick = [this, Delta](TObject*) { MoveItem(Delta); };
    return b;
  };
  UpButton = button(FirstExtraToolbarImage + 27, "Move highlighted format up", -1);
  DownButton = button(FirstExtraToolbarImage + 28, "Move highlighted format down", 1);
  // Called for its side effect: the palette is loaded now if nothing has asked for it yet.
  GetFormatPalette();
  thePage = this;
  UpdateColors();
}

TFormatPalManager::~TFormatPalManager() = default;

// Brings the row count, highlight and scroll state in line with the palette. The list strings stay
// empty because DrawItem takes names and formats from the palette; only their number matters.
void TFormatPalManager::RefreshList() {
  const std::int32_t count = GetFormatPalette().Count();
  // Read before Clear, which loses the scroll position. If the top row was 6 and four items
  // remain, min(6, 3) scrolls to row 3.
  const std::int32_t top = List->GetTopIndex();
  if (List->Items->GetCount() != count) {
    List->Items->BeginUpdate();
    List->Items->Clear();
    for (std::int32_t i = 0; i < count; ++i) List->Items->Add("");
    List->Items->EndUpdate();
    List->SetTopIndex(std::min(top, std::max(0, count - 1)));
  }
  // The clamp keeps an outdated SelectAfterRefill inside the list; an empty palette gets no
  // highlight, as clamp needs an upper bound that is not below the lower one.
  if (count > 0) List->WriteItemIndex(std::clamp(SelectAfterRefill, 0, count - 1));
  // Ten rows of 28 pixels make 280, so a list 284 high or less sets the flag, and DrawItem then
  // shortens its rows by a scroll bar's width.
  NeedsScrollBar = count * List->ReadItemHeight() >= List->Height - 4;
  List->Invalidate();
}

void TFormatPalManager::UpdateColors() {
  SetColor(panelColor());
  Caption->SetColor(panelColor());
  Caption->Font->WriteColor(textColor());
  Descriptions->SetColor(panelColor());
  Descriptions->Font->WriteColor(textColor());
  // The list uses the page background of the options' scheme rather than the panel colour,
  // matching the fill that drawRow puts behind each row.
  List->SetColor(optionsSchemeColor(scPageBackground));
}

// Places the controls from the page's current size: the space for the bottom line is reserved
// first and the list gets the rest. At a scale of 1, a height of 400 and buttons of 22 put
// listBottom at 400 - 4 - 22 - 4 = 370.
void TFormatPalManager::Layout() {
  const std::int32_t m = ScaleUI(2);
  Caption->SetPos(m, 0);
  const std::int32_t check = GetCheckBoxHeight();
  const std::int32_t buttonH = UpButton->Height, buttonW = UpButton->Width;
  const std::int32_t listBottom = Height - ScaleUI(4) - buttonH - ScaleUI(4);
  List->SetBounds(m, check, std::max(0, Width - 2 * m), std::max(0, listBottom - check));
  // Uses the list's actual bounds instead of listBottom, since a list with IntegralHeight may
  // settle on a height of whole rows.
  const std::int32_t checkTop = List->Top + List->Height + ScaleUI(6);
  // With a width of 200, buttons of 22 and a margin of 2, the up button starts at 152 and the down
  // button at 176, leaving 2 pixels between them and at the edge.
  const std::int32_t upLeft = Width - 2 * (buttonW + m);
  // On a narrow page the box ends before the buttons rather than covering them.
  const std::int32_t checkWidth =
      std::min(Canvas->MeasureTextWidth(Descriptions->GetText()) + 2 * check, upLeft - m - m);
  Descriptions->SetBounds(m, checkTop, std::max(0, checkWidth), check);
  // Centres the buttons on the check box line. The difference is negative when the buttons are
  // taller: (17 - 22) / 2 gives -2, so they start 2 pixels higher.
  const std::int32_t buttonTop = checkTop + (check - buttonH) / 2;
  UpButton->SetBounds(upLeft, buttonTop, buttonW, buttonH);
  DownButton->SetBounds(Width - buttonW - m, buttonTop, buttonW, buttonH);
}

// The list may lag behind the palette until the next refresh, so a row the palette no longer has
// counts as none and gives -1.
std::int32_t TFormatPalManager::Highlighted() {
  const std::int32_t row = List->ReadItemIndex();
  return row >= 0 && row < GetFormatPalette().Count() ? row : -1;
}

std::string TFormatPalManager::RowHint(std::int32_t Row) {
  if (!(Options.Internal.Flags & popupDescriptions)) return {};
  const TStyle* item = GetFormatPalette().Item(Row);
  if (!item) return {};
  std::string text;
  item->GetDescription(true, text);
  // The cast matters: toupper is undefined for negative values other than EOF, which a plain char
  // may hold for non-ASCII bytes.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (item->HotKey) text += " (" + THotKeyManager::HotKeyToText(static_cast<THotKeyCode>(item->HotKey)) + ")";
  return text;
}

void TFormatPalManager::DrawItem(std::int32_t Index, RECT R, std::uint16_t State) {
  TFormatPalette& palette = GetFormatPalette();
  // A row left over from before a deletion has no item and is not drawn.
  if (!palette.Item(Index)) return;
  const bool brush = brushOn();
  // While the brush is on, the highlight frame is held back and the mark shows which items match
  // the brush's contents.
  const bool selected = (State & odSelected) != 0 && !brush;
  const bool marked = brush && palette.IsInFormatBrush(Index);
  if (NeedsScrollBar) R.right -= GetSystemMetrics(SM_CXVSCROLL);
  // The row is drawn off screen, then copied in.
  const RECT row{0, 0, std::max<std::int32_t>(1, R.right - R.left), std::max<std::int32_t>(1, R.bottom - R.top)};
  drawRow(Index, row, marked, selected);
  BitBlt(List->Canvas->DeviceContext(), R.left, R.top, row.right, row.bottom, RowSurface->DC, 0, 0, SRCCOPY);
}

void TFormatPalManager::drawRow(std::int32_t Index, const RECT& Row, bool Marked, bool Selected) {
  if (!RowSurface) RowSurface = std::make_unique<TServiceBitmap>();
  // The bitmap is kept between rows and allocated again only when the row size changes or it has
  // no bits yet.
  if (RowSurface->Width != Row.right || RowSurface->Height != Row.bottom || !RowSurface->Bits) {
    RowSurface->Width = Row.right;
    RowSurface->Height = Row.bottom;
    RowSurface->AllocateBits();
  }
  // Clears the full row, including the outermost ring, which DrawItem leaves untouched for a
  // selected row with inset 1. Without it, a red ring from a brush mark drawn earlier in this
  // shared bitmap would show through.
  RowSurface->FillRect(Row, static_cast<std::int32_t>(optionsSchemeColor(scPageBackground)));
  std::int32_t width = 0;
  GetFormatPalette().DrawItem(Index, RowSurface.get(), width, 1, false, Marked, Selected, Row);
}

void TFormatPalManager::ListClick() {
  if (!brushOn()) {
    // Nothing is loaded, but the move buttons depend on the highlighted row, and the page's
    // refresh sets their enabled state.
    invalidateUI();
    return;
  }
  if (const TStyle* item = GetFormatPalette().Item(Highlighted())) {
    loadBrush(*item);
    MarkFormatPaletteRepaint();
    RepaintToolbars();
    focusDocument();
  }
}

void TFormatPalManager::ListDblClick() {
  if (Highlighted() < 0) {
    focusDocument();
    return;
  }
  // A single click already loads the item while the brush is on. Running the load command here
  // would reach the switch in LoadFormatBrushFromPaletteItem and turn the brush off.
  if (brushOn()) return;
  TDoc* doc = GetActiveDoc();
  CommandManager().Execute(doc && HasSelection(*doc) ? cmApplyItem : cmLoadItem);
}

void TFormatPalManager::MoveItem(std::int32_t Delta) {
  TFormatPalette& palette = GetFormatPalette();
  const std::int32_t row = Highlighted(), target = row + Delta;
  if (row < 0 || target < 0 || target >= palette.Count()) return;
  // Rows are one less than style positions. Moving row 2 up exchanges styles 3 and 2.
  exchangeStyles(*palette.Doc->Styles, row + 1, target + 1);
  palette.Customised = true;
  SelectAfterRefill = target;
  // The count has not changed, so this just moves the highlight to the item's new row and
  // repaints. The interface update that follows lets the move buttons adapt, for example at the
  // first row.
  RefreshList();
  invalidateUI();
  if (List->CanFocus()) List->SetFocus();
}

void TFormatPalManager::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
}

void TFormatPalManager::Dispatch(TMessage& M) {
  // The comparison keeps a page that is going away from clearing the pointer to another page made
  // after it.
  if (M.Msg == WM_DESTROY && thePage == this) thePage = nullptr;
  TCustomControl::Dispatch(M);
  // Runs after the inherited handling because Layout works from the control's Width and Height.
  if (M.Msg == WM_SIZE) Layout();
}

// Consumes the pending flags, then sets the move buttons on every call, because the highlight can
// change without either flag. With five rows, up is enabled for rows 1 to 4 and down for 0 to 3;
// with no highlight both are disabled.
void RefreshFormatPalettePage(TFormatPalManager& Page) {
  if (paletteChanged) {
    paletteChanged = paletteRepaint = false;
    Page.RefreshList();
    Page.Descriptions->WriteChecked((Options.Internal.Flags & popupDescriptions) != 0);
  } else if (paletteRepaint) {
    paletteRepaint = false;
    Page.List->Invalidate();
  }
  const std::int32_t row = Page.List->ReadItemIndex();
  Page.UpButton->WriteEnabled(row > 0);
  Page.DownButton->WriteEnabled(row >= 0 && row < Page.List->Items->GetCount() - 1);
}

TFormatPalManager* FormatPalettePage() { return thePage; }

TControl* MakeFormatPalettePage(TComponent* Owner) {
  auto* page = new TFormatPalManager(Owner);
  // A new page has an empty list, so the change flag is set to have the first refresh fill it and
  // set the check box.
  MarkFormatPaletteChanged();
  return page;
}

void FillFormatBrushMenu(TMenuItem* Root) {
  TFormatPalette& palette = GetFormatPalette();
  for (std::int32_t i = 0; i < palette.Count(); ++i) {
    auto* item = new TMenuItem(Root->Owner ? Root->Owner : Root);
    item->Caption = palette.Item(i)->Name;
    // Minus the palette document's style index.
    item->Tag = -(i + 1);
    // A null surface makes DrawItem measure without painting. The handlers capture the index, not
    // the TStyle pointer, and look the item up again, so they hold no pointer that a palette
    // change could leave dangling.
    item->OnMeasureItem = [i](TObject*, TCanvas*, std::int32_t& Height, std::int32_t& Width) {
      std::int32_t measured = 0;
      GetFormatPalette().DrawItem(i, nullptr, measured, 1, true, false, false, RECT{});
      Width = std::clamp(measured, ScaleUI(50), ScaleUI(300));
      Height = ScaleUI(menuItemHeight);
    };
    item->OnDrawItem = [i](TObject*, TCanvas* Canvas, RECT R, bool Selected) {
      TFormatPalette& p = GetFormatPalette();
      const RECT row{0, 0, std::max<std::int32_t>(1, R.right - R.left), std::max<std::int32_t>(1, R.bottom - R.top)};
      TServiceBitmap surface;
      surface.Width = row.right;
      surface.Height = row.bottom;
      surface.AllocateBits();
      surface.FillRect(row, static_cast<std::int32_t>(optionsSchemeColor(scPageBackground)));
      std::int32_t width = 0;
      // The menu passes Selected even with the brush on; where both apply, DrawItem gives the
      // brush mark priority.
      p.DrawItem(i, &surface, width, 1, true, brushOn() && p.IsInFormatBrush(i), Selected, row);
      BitBlt(Canvas->DeviceContext(), R.left, R.top, row.right, row.bottom, surface.DC, 0, 0, SRCCOPY);
    };
    item->OnClick = [](TObject* Sender) {
      // Reverses the Tag: item 3 was stored as -4, and 4 - 1 gives 3 again.
      const std::int32_t index = -static_cast<TMenuItem*>(Sender)->Tag - 1;
      TDoc* doc = CommandManager().GetTargetDoc();
      // With the brush on, the click goes to the load function even if text is selected, and that
      // function then just turns the brush off.
      if (!brushOn() && doc && HasSelection(*doc)) ApplyPaletteItem(index);
      else LoadFormatBrushFromPaletteItem(index);
    };
    Root->Add(item);
  }
}

void InstallFormatPalettePage() {
  TCommandRunners& r = CommandRunners();
  // The -1 returned without a page is also what an empty highlight gives; the palette's Item
  // answers null for it, so the actions do nothing.
  r.FormatPaletteHighlighted = [] { return thePage ? thePage->Highlighted() : -1; };
  r.FormatPaletteAdd = AddPaletteItem;
  r.FormatPaletteEdit = [](TCommandId Id) {
    if (thePage) EditPaletteItem(thePage->Highlighted(), Id);
  };
  r.FormatPaletteDelete = [] {
    if (thePage) DeletePaletteItem(thePage->Highlighted());
  };
  r.FormatPaletteRestore = RestoreDefaultPalette;
  r.FormatPaletteApply = ApplyPaletteItem;
  r.LoadFormatBrushFromPalette = LoadFormatBrushFromPaletteItem;
  // The list repaints with the toolbars: its brush marks follow the brush.
  ToolCommandHooks().RepaintFormatPalette = [] {
    if (thePage && thePage->List) thePage->List->Invalidate();
  };
  // The items' hot keys: with a selection and the brush off the item is
  // applied, else it goes into the brush.
  HotKeyHooks().IsPaletteHotKey = [](THotKeyCode Key) {
    return GetFormatPalette().IndexOfHotKey(static_cast<std::int32_t>(Key)) >= 0;
  };
  HotKeyHooks().ApplyPaletteHotKey = [](THotKeyCode Key) {
    const std::int32_t item = GetFormatPalette().IndexOfHotKey(static_cast<std::int32_t>(Key));
    // False tells the caller that the key belongs to no palette item; true means the key was used,
    // either to apply the item or to load or switch off the brush.
    if (item < 0) return false;
    TDoc* doc = GetActiveDoc();
    if (doc && HasSelection(*doc) && !brushOn()) ApplyPaletteItem(item);
    else LoadFormatBrushFromPaletteItem(item);
    return true;
  };
  THotKeyEditorHooks& editor = HotKeyEditorHooks();
  editor.PaletteItemOfHotKey = [](THotKeyCode Key) {
    // An unused key gives index -1, for which Item returns null, so the name comes back empty.
    const TStyle* item = GetFormatPalette().Item(GetFormatPalette().IndexOfHotKey(static_cast<std::int32_t>(Key)));
    return item ? item->Name : std::string();
  };
  editor.RemovePaletteHotKey = [](THotKeyCode Key) {
    TFormatPalette& palette = GetFormatPalette();
    if (TStyle* item = palette.Item(palette.IndexOfHotKey(static_cast<std::int32_t>(Key)))) {
      item->HotKey = 0;
      // Customised has to be set here, since Save writes the items out only when it is true.
      palette.Customised = true;
      MarkFormatPaletteRepaint();
    }
  };
  // Takes one entry per item in row order, with 0 for items that have no key, so that
  // RestorePaletteHotKeys can match keys to items by position alone.
  editor.SavePaletteHotKeys = [] {
    std::vector<THotKeyCode> keys;
    TFormatPalette& palette = GetFormatPalette();
    for (std::int32_t i = 0; i < palette.Count(); ++i) keys.push_back(static_cast<THotKeyCode>(palette.Item(i)->HotKey));
    return keys;
  };
  editor.RestorePaletteHotKeys = [](const std::vector<THotKeyCode>& Keys) {
    TFormatPalette& palette = GetFormatPalette();
    // Keys are matched by row, so a saved list of another length cannot be assigned and is
    // ignored.
    if (static_cast<std::int32_t>(Keys.size()) != palette.Count()) return;
    for (std::int32_t i = 0; i < palette.Count(); ++i)
      palette.Item(i)->HotKey = static_cast<std::int32_t>(Keys[static_cast<std::size_t>(i)]);
    MarkFormatPaletteRepaint();
  };
  HotKeyDialogHooks().PaletteItems = [] {
    std::vector<std::pair<std::string, THotKeyCode>> items;
    TFormatPalette& palette = GetFormatPalette();
    for (std::int32_t i = 0; i < palette.Count(); ++i)
      if (const TStyle* item = palette.Item(i); item->HotKey)
        items.emplace_back(item->Name, static_cast<THotKeyCode>(item->HotKey));
    return items;
  };
  ToolbarDropDownSources().FillFormatBrush = FillFormatBrushMenu;
  // "Pick new format from document": the clicked text's character format
  // becomes a new item.
  DocFormHooks().AddFormatToPalette = [](TDoc*, const TCharFormat& Format) {
    TFormatPalette& palette = GetFormatPalette();
    const std::int32_t row = palette.AddItem();
    if (TStyle* item = palette.Item(row)) item->CharFormat = Format;
    if (thePage) thePage->SelectAfterRefill = row;
    MarkFormatPaletteChanged();
  };
}
