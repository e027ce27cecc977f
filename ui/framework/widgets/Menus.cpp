// Menus: items and their system menus, measuring and drawing, dispatching,
// the pop-up list and pop-up placement.
#include "ui/framework/widgets/Menus.h"

#include <algorithm>
#include <utility>
#include <cstring>
#include <cwctype>

#include "core/graphics/Bitmap.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "formats/resources/ResourceData.h"
#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"
#include "platform/menu/MenuLoop.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/Control.h"
#include "ui/framework/controls/FormReader.h"
#include "ui/framework/controls/ImageList.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/forms/MethodThunk.h"

namespace {

// The shared identifiers: an entry is true while an item holds it. Entry 0
// goes to the first item made and stays taken for the run.
std::vector<bool>& commandPool() {
  static std::vector<bool> pool;
  return pool;
}

std::int32_t scaleDpi(std::int32_t N) { return ScaleByScreenDpi(N); }

// Selects a font like the menu font, bold for a default item, into Canvas.
void selectMenuFont(TCanvas* Canvas, bool Bold) {
  HFONT font = CreateMenuFont();
  Canvas->Font->AdoptHandle(font);
  if (Bold) Canvas->Font->WriteStyle(Canvas->Font->ReadStyle() | fsBold);
}

// The width of a single-line text with its access-key marks, as drawn.
std::int32_t captionWidth(TCanvas* Canvas, const std::u16string& Text) {
  std::u16string t = Text;
  // An empty text, or a lone access-key mark, would leave nothing to measure, so a space is added.
  // The mark itself takes no width: "&File" measures like "File".
  if (t.empty() || t == u"&") t += u' ';
  RECT r{0, 0, 0, 0};
  Canvas->EnsureSelected(csHandleValid | csFontValid);
  DrawTextW(Canvas->Handle, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return r.right - r.left;
}

// Measured the same way as the width; DrawItem uses it to centre the caption vertically.
std::int32_t captionHeight(TCanvas* Canvas, const std::u16string& Text) {
  std::u16string t = Text;
  if (t.empty() || t == u"&") t += u' ';
  RECT r{0, 0, 0, 0};
  Canvas->EnsureSelected(csHandleValid | csFontValid);
  DrawTextW(Canvas->Handle, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return r.bottom - r.top;
}

COLORREF eightTenths(COLORREF C) {
  // Multiplies before dividing to keep the precision of the integer channels: 255 becomes 204.
  return RGB(GetRValue(C) * 8 / 10, GetGValue(C) * 8 / 10, GetBValue(C) * 8 / 10);
}

// One "Marlett" glyph (a 12-point symbol font) centred in Box.
void drawMarlett(TCanvas* Canvas, char16_t Glyph, RECT Box, COLORREF Color) {
  LOGFONTA lf{};
  // Points to pixels: 12 points at 96 pixels per inch are 16. The minus sign asks for the
  // character height rather than the cell height.
  lf.lfHeight = -MulDiv(12, ScreenPixelsPerInch(), 72);
  lf.lfCharSet = SYMBOL_CHARSET;
  std::strcpy(lf.lfFaceName, "Marlett");
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = Canvas->Handle;
  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, Color);
  const char16_t text[2] = {Glyph, 0};
  DrawTextW(dc, reinterpret_cast<const WCHAR*>(text), 1, &Box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  // The old font goes back before the deletion, as a font must not be deleted while it is selected
  // in a device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

// The position of the first character of an item's caption, for the
// second pass of ProcessMenuChar.
char16_t firstCharOf(const std::u16string& Caption) {
  // Returns the character itself, skipping the access-key marks: "&Open" gives 'O'. A caption with
  // nothing else gives 0, which ProcessMenuChar treats as no match.
  for (char16_t c : Caption)
    if (c != u'&') return c;
  return 0;
}

// The item the running menu loop last selected, as WM_MENUSELECT told it.
struct TMenuSelection {
  HMENU Menu = nullptr;
  int Position = -1;
};
// One record for main and pop-up menus alike, written on WM_MENUSELECT and read by ProcessMenuChar
// when no item of the menu reports itself as highlighted.
TMenuSelection& lastSelection() {
  static TMenuSelection selection;
  return selection;
}

// Remembers the selected item of a WM_MENUSELECT: the item's id, or its
// position for an item that opens a sub-menu.
void rememberSelection(const TMessage& M) {
  TMenuSelection& last = lastSelection();
  last.Menu = reinterpret_cast<HMENU>(M.LParam);
  last.Position = -1;
  const UINT flags = HIWORD(M.WParam), item = LOWORD(M.WParam);
  // Flags of 0xFFFF, or no menu, mean that the menu was closed; the position then stays -1.
  if (!last.Menu || flags == 0xFFFF) return;
  if (flags & MF_POPUP) {
    last.Position = static_cast<int>(item);
    return;
  }
  const int count = GetMenuItemCount(last.Menu);
  // The message carries only 16 bits of the id, so each id is cut to the same width before
  // comparing. If none matches, the position stays -1.
  for (int i = 0; i < count; ++i)
    if ((GetMenuItemID(last.Menu, i) & 0xFFFF) == item) {
      last.Position = i;
      return;
    }
}

LRESULT makeAnswer(int Position, LRESULT Action) {
  // The reply to WM_MENUCHAR has the position in the low word and the action in the high word:
  // executing item 3 is 0x00020003.
  return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(Position), static_cast<WORD>(Action)));
}

bool sameCharIgnoringCase(char16_t A, char16_t B) {
  return std::towupper(static_cast<wint_t>(A)) == std::towupper(static_cast<wint_t>(B));
}

}  // namespace

// ---- identifiers -----------------------------------------------------------------

std::uint16_t AllocateMenuCommand() {
  // Takes the lowest free number and grows the pool only when there is none: with 0 to 3 taken and
  // 2 released, the next item gets 2. Since all menus share the pool, a command number identifies
  // one live item across them.
  auto& pool = commandPool();
  for (std::size_t i = 0; i < pool.size(); ++i)
    if (!pool[i]) {
      pool[i] = true;
      return static_cast<std::uint16_t>(i);
    }
  pool.push_back(true);
  return static_cast<std::uint16_t>(pool.size() - 1);
}

void ReleaseMenuCommand(std::uint16_t Command) {
  auto& pool = commandPool();
  if (Command != 0 && Command < pool.size()) pool[Command] = false;
}

// Each call makes a new font with the attributes of the system's default GUI font; it belongs to
// the caller.
HFONT CreateMenuFont() {
  LOGFONTA lf{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  return CreateFontIndirectA(&lf);
}

TImageList& ToolbarGlyphs() {
  static TImageList* strip = new TImageList(16, 16);
  // The hook is taken out before it is called, so it fills the strip once, and a call to
  // ToolbarGlyphs from inside the hook does not start it again.
  if (MenuHooks().FillToolbarGlyphs) std::exchange(MenuHooks().FillToolbarGlyphs, nullptr)(*strip);
  return *strip;
}

TMenuHooks& MenuHooks() {
  static TMenuHooks hooks;
  return hooks;
}

// ---- TMenuItem -------------------------------------------------------------------

const TClassInfo& TMenuItem::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TMenuItem", &TComponent::StaticClass(),
                 [](TComponent* Owner) -> TComponent* { return new TMenuItem(Owner); }, {}};
    i.Properties = {
        StringProperty<TMenuItem>("Caption", &TMenuItem::ReadCaption, &TMenuItem::WriteCaption),
        BoolProperty<TMenuItem>("Checked", &TMenuItem::ReadChecked, &TMenuItem::WriteChecked),
        BoolProperty<TMenuItem>("Enabled", &TMenuItem::ReadEnabled, &TMenuItem::WriteEnabled),
        BoolProperty<TMenuItem>("Default", &TMenuItem::ReadDefault, &TMenuItem::WriteDefault),
        BoolProperty<TMenuItem>("Visible", &TMenuItem::ReadVisible, &TMenuItem::WriteVisible),
        EnumProperty<TMenuItem, std::uint8_t>("Break", {"mbNone", "mbBreak", "mbBarBreak"}, &TMenuItem::ReadBreak,
                                              &TMenuItem::WriteBreak),
        EventProperty<TMenuItem, TNotifyEvent>("OnClick", &TMenuItem::OnClick),
    };
    return i;
  }();
  return info;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), Command(AllocateMenuCommand()) {}

TMenuItem::~TMenuItem() = default;

void TMenuItem::BeforeDestruction() {
  // Leaving the parent comes first: its system menu is refilled without this item while this
  // item's own handle is still valid.
  if (Parent) Parent->Remove(this);
  if (Handle) {
    // The system menu takes its sub-menus with it.
    ClearHandles();
    HMENU h = Handle;
    Handle = nullptr;
    DestroyMenu(h);
  }
  // Each sub-item is detached before it is freed, so that its own BeforeDestruction does not call
  // Remove on this list, and no change reaches this object through the captured pointer in
  // OnChange.
  while (!Items.empty()) {
    TMenuItem* item = Items.back();
    Items.pop_back();
    item->Parent = nullptr;
    item->OnChange = nullptr;
    item->Free();
  }
  // From here on the number can go to a new item.
  ReleaseMenuCommand(Command);
  TComponent::BeforeDestruction();
}

// Forgets the handles of all levels below without destroying them. DestroyMenu on the upper menu
// destroys them as well, and a sub-item still holding its handle would destroy it a second time.
void TMenuItem::ClearHandles() {
  for (TMenuItem* item : Items) {
    item->ClearHandles();
    item->Handle = nullptr;
  }
}

// The system menu is made on first use. The root item of a pop-up menu is owned by that menu,
// which is how it comes to be a pop-up; sub-menus are made here too, when RebuildHandle asks for
// them.
HMENU TMenuItem::GetHandle() {
  if (!Handle) {
    Handle = dynamic_cast<TPopupMenu*>(Owner) ? CreatePopupMenu() : CreateMenu();
    RebuildHandle();
  }
  return Handle;
}

void TMenuItem::RebuildHandle() {
  if (!Handle) return;
  // The sub-menus belong to the sub-items and stay.
  while (GetMenuItemCount(Handle) > 0) RemoveMenu(Handle, 0, MF_BYPOSITION);
  for (TMenuItem* item : Items) {
    // Hidden items get no entry, so positions in the system menu can differ from indexes in Items.
    if (!item->Visible) continue;
    std::u16string text = item->ShownCaption();
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
    // Every entry is owner-drawn, so its window is asked to measure and draw it. The text is still
    // handed over, and ComputeBarSignature reads it back from the bar.
    info.fType = MFT_OWNERDRAW;
    if (item->IsSeparator()) info.fType |= MFT_SEPARATOR;
    if (item->Break == mbBreak) info.fType |= MFT_MENUBREAK;
    else if (item->Break == mbBarBreak) info.fType |= MFT_MENUBARBREAK;
    if (!item->Enabled) info.fState |= MFS_GRAYED;
    if (item->Checked) info.fState |= MFS_CHECKED;
    if (item->Default) info.fState |= MFS_DEFAULT;
    info.wID = item->Command;
    // Builds the sub-menu on the way, level by level; an item without sub-items opens nothing.
    info.hSubMenu = item->GetCount() > 0 ? item->GetHandle() : nullptr;
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
    InsertMenuItemW(Handle, static_cast<UINT>(GetMenuItemCount(Handle)), TRUE, &info);
  }
  // The handle is the same as before, so the level above hears of a change but need not rebuild.
  MenuChanged(false);
}

std::u16string TMenuItem::ShownCaption() const { return WideCaption.empty() ? AnsiToWide(Caption) : WideCaption; }

// The constructor of TMenu sets Menu on its root item, so this picks out the direct children of a
// main menu's root.
bool TMenuItem::IsTopLevel() const { return Parent && Parent->Menu && dynamic_cast<TMainMenu*>(Parent->Menu); }

void TMenuItem::WriteCaption(const std::string& Value) {
  if (Caption == Value) return;
  Caption = Value;
  // The entry lives in the parent's system menu, so the change asks the parent to rebuild.
  MenuChanged(true);
}

void TMenuItem::WriteBreak(std::uint8_t Value) {
  if (Break == Value) return;
  Break = Value;
  MenuChanged(true);
}

void TMenuItem::WriteVisible(bool Value) {
  if (Visible == Value) return;
  Visible = Value;
  MenuChanged(true);
}

// Changes the mark in the existing entry, without a rebuild. Before the parent has a handle only
// the field is set, and RebuildHandle applies it later.
void TMenuItem::WriteChecked(bool Value) {
  Checked = Value;
  if (Parent && Parent->Handle) CheckMenuItem(Parent->Handle, Command, MF_BYCOMMAND | (Value ? MF_CHECKED : MF_UNCHECKED));
}

void TMenuItem::WriteEnabled(bool Value) {
  Enabled = Value;
  if (Parent && Parent->Handle) EnableMenuItem(Parent->Handle, Command, MF_BYCOMMAND | (Value ? MF_ENABLED : MF_GRAYED));
  // The state is already set in place; the report lets a main menu find out whether its bar needs
  // to be drawn again.
  MenuChanged(false);
}

void TMenuItem::WriteDefault(bool Value) {
  // At most one item of a parent stays the default. The siblings are changed without a report
  // each, because the rebuild requested below covers them all.
  if (Value && Parent)
    for (TMenuItem* sibling : Parent->Items)
      if (sibling != this) sibling->Default = false;
  Default = Value;
  MenuChanged(true);
}

// An item that already has a parent is refused, so it must be removed there first. The index is
// clamped: with three items, 10 appends and -1 puts the item in front.
void TMenuItem::Insert(std::int32_t Index, TMenuItem* Item) {
  if (!Item || Item->Parent) return;
  Index = std::clamp(Index, 0, GetCount());
  Items.insert(Items.begin() + Index, Item);
  Item->Parent = this;
  // Holds a plain pointer to this item; Delete and BeforeDestruction clear it when the two part.
  Item->OnChange = [this](TMenuItem*, bool Rebuild) { SubItemChanged(Rebuild); };
  if (Handle) RebuildHandle();
  // The first sub-item turns this item into one that opens a sub-menu, which is part of its entry
  // one level up, so that level must rebuild as well.
  MenuChanged(Items.size() == 1);
}

// Only detaches the item; freeing it is left to the caller. An index out of range is ignored.
void TMenuItem::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return;
  TMenuItem* item = Items[static_cast<std::size_t>(Index)];
  Items.erase(Items.begin() + Index);
  item->Parent = nullptr;
  item->OnChange = nullptr;
  if (Handle) RebuildHandle();
  // Losing the last sub-item means the entry one level up must no longer open a sub-menu.
  MenuChanged(Items.empty());
}

void TMenuItem::Remove(TMenuItem* Item) {
  const std::int32_t i = IndexOf(Item);
  if (i >= 0) Delete(i);
}

std::int32_t TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(Items.begin(), Items.end(), Item);
  return it == Items.end() ? -1 : static_cast<std::int32_t>(it - Items.begin());
}

void TMenuItem::MenuChanged(bool Rebuild) {
  if (OnChange) OnChange(this, Rebuild);
}

// A rebuild goes up one level only: this item refills its own system menu, and from there it
// travels on as a plain change until it reaches the root's handler in TMenu.
void TMenuItem::SubItemChanged(bool Rebuild) {
  // Rebuilding reports the change on by itself.
  if (Rebuild && Handle) RebuildHandle();
  else MenuChanged(false);
}

void TMenuItem::Click() {
  // The dispatchers rely on this check, since they call Click for an item whatever its state.
  if (Enabled && OnClick) OnClick(this);
}

void TMenuItem::ReadFromStream(TFormReader& Reader) {
  // The parent is set before the properties are read, so that a write such as Default already
  // finds its siblings.
  if (Reader.Parent) SetParentComponent(Reader.Parent);
  Reader.ReadData(this);
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  // Must come before Add, as Insert refuses an item that has a parent. If Value is neither a menu
  // nor an item, this one is left without a parent.
  if (Parent) Parent->Remove(this);
  if (auto* menu = dynamic_cast<TMenu*>(Value)) menu->Items->Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(Value)) item->Add(this);
}

TComponent* TMenuItem::GetParentComponent() const {
  // The root item stands for its menu, so top-level items name the menu as their parent, matching
  // what SetParentComponent accepts.
  if (Parent && Parent->Menu) return Parent->Menu;
  return Parent;
}

// ---- measuring and drawing -------------------------------------------------------

void MeasureMenuItem(TMenuItem* Item, TCanvas* Canvas, std::int32_t& Width, std::int32_t& Height, bool TopLevel) {
  if (Item->IsSeparator()) {
    Height = ScaleUI(8);
    // Negative on purpose or not, the width passed to the window manager is cut to 0 in
    // ownerDrawMenuItem.
    Width = -2;
  } else {
    const std::u16string caption = Item->ShownCaption();
    Height = GetSystemMetrics(SM_CYMENU);
    // Set before measuring because bold text is wider. It stays on the canvas, so callers select
    // the menu font again for each item.
    if (Item->Default) Canvas->Font->WriteStyle(Canvas->Font->ReadStyle() | fsBold);
    if (TopLevel && Item->ImageIndex < 0 && Item->GlyphIndex < 0) {
      // Balances the margin added below: with ScaleUI(7) equal to 7, a bar item without an image
      // is as wide as its caption.
      Width = -7;
    } else {
      // Room for the glyph column, then the text. At a scale of 1, an item of a sub-menu without
      // an image and with a caption of 60 pixels gets 16 + 2 + 15 + 60 + 7 = 100.
      Width = scaleDpi(Item->ImageIndex < 0 ? 16 : 24) + 2;
      if (!TopLevel) Width += ScaleUI(15);
    }
    if (TopLevel) {
      Width += captionWidth(Canvas, caption) + ScaleUI(7);
    } else {
      Height += 1;
      // A tab separates the caption from the short-cut text. The two are measured apart, with a
      // gap of 15 pixels, because DrawItem draws them at opposite sides.
      const std::size_t tab = caption.find(u'\t');
      if (tab != std::u16string::npos)
        Width += captionWidth(Canvas, caption.substr(0, tab)) + captionWidth(Canvas, caption.substr(tab + 1)) + 15;
      else
        Width += captionWidth(Canvas, caption);
      Width += ScaleUI(7);
    }
  }
  // Called last, so a handler sees the computed size and can replace it. Note the order: height
  // before width.
  if (Item->OnMeasureItem) Item->OnMeasureItem(Item, Canvas, Height, Width);
}

void TMenuItem::DrawItem(TCanvas* Canvas, RECT Rect, UINT State, bool TopLevel) {
  const TToolbarAppearance& look = ToolbarAppearance();
  // A bar item under the mouse reports ODS_HOTLIGHT and looks like a selected one.
  const bool selected = (State & (ODS_SELECTED | ODS_HOTLIGHT)) != 0;
  COLORREF back, text;
  if (selected && Enabled) {
    back = look.HighlightFrame;
    text = look.PressedGlyph;
  } else {
    back = look.Track;
    text = Enabled ? look.MenuText : look.DisabledMenuText;
  }
  // A checked item with an image or its own drawing has no check mark here, so a darker background
  // shows its state.
  if (Checked && (ImageIndex >= 0 || OnDrawItem) && !selected) {
    back = eightTenths(look.HighlightFrame);
    text = look.PressedGlyph;
  }
  Canvas->Brush->WriteColor(static_cast<TColor>(back));
  Canvas->Font->WriteColor(static_cast<TColor>(text));
  Canvas->FillRect(Rect);
  // A handler starts from the filled background with the colours set, and replaces all the drawing
  // below.
  if (OnDrawItem) {
    OnDrawItem(this, Canvas, Rect, (State & ODS_SELECTED) != 0);
    return;
  }
  const std::u16string caption = ShownCaption();
  const std::int32_t rectHeight = Rect.bottom - Rect.top;
  std::int32_t x0, y0 = Rect.top + 1, x1, y1 = Rect.top + 1 + rectHeight - 3;
  if (IsSeparator()) {
    x0 = Rect.left;
    x1 = Rect.left - 4;
  } else {
    x0 = Rect.left + ScaleUI(2);
    // The glyph column lies left of the caption. Without a caption it is sized from the item's
    // height instead of the menu height.
    x1 = caption.empty() ? x0 + rectHeight - 3 : x0 + GetSystemMetrics(SM_CYMENU) - 2;
    const bool glyph = ImageIndex >= 0 || GlyphIndex >= 0;
    if (glyph || Checked) {
      // A checked glyph sits one pixel further right and down, as if pressed.
      const std::int32_t shift = Checked ? 1 : 0;
      RECT column{x0, y0, x1, y1};
      if (ImageIndex >= 0) {
        TImageList& strip = ToolbarGlyphs();
        // An index beyond the strip draws no image, but its column is kept.
        if (ImageIndex < strip.Count()) {
          const std::int32_t cell = strip.Width;
          strip.Draw(Canvas, x0 + (x1 - x0 - cell) / 2 + shift, y0 + (y1 - y0 - cell) / 2 + shift, ImageIndex);
        }
      } else if (GlyphIndex < 0) {
        // Checked without any image: the symbol font's check mark takes the place of the glyph.
        OffsetRect(&column, 1, 1);
        drawMarlett(Canvas, u'a', column, text);
      } else {
        TBitmap glyphBitmap;
        DrawSharedGlyph(GlyphIndex, glyphBitmap, static_cast<TColor>(back));
        Canvas->Draw(x0 + (x1 - x0 - glyphBitmap.GetWidth()) / 2 + shift,
                     y0 + (y1 - y0 - glyphBitmap.GetHeight()) / 2 + shift, &glyphBitmap);
      }
      if (Checked) {
        --x1;
        --y1;
      }
    } else if (TopLevel) {
      // A bar item without a glyph has no column, so its caption starts near the left edge.
      x1 = x0;
    }
  }
  --x0;
  --y0;
  x1 += 2;
  y1 += 2;

  if (IsSeparator()) {
    RECT line = Rect;
    // Half of the ScaleUI(8) that MeasureMenuItem gives a separator, which puts the line in the
    // middle.
    line.top += ScaleUI(4);
    DrawEdge(Canvas->Handle, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  if (caption.empty()) return;
  RECT r = Rect;
  if (TopLevel) {
    // The classic look: a pressed bar item is sunken, a resting one sits a
    // pixel higher.
    if (selected) DrawEdge(Canvas->Handle, &r, BDR_SUNKENOUTER, BF_RECT);
    else OffsetRect(&r, 0, -1);
  }
  // The caption starts after the column. For an unchecked sub-menu item at left 0, with ScaleUI(2)
  // equal to 2 and a menu height of 20, x1 is 20, then 22, and the text begins at 26.
  r.left = x1 + 2 + (TopLevel ? 0 : 2);
  r.right -= 1;
  UINT format = DT_SINGLELINE | DT_LEFT;
  // ODS_NOACCEL asks for no underlined access keys. They are hidden only on the bar, and only when
  // the system is not set to show them always.
  if (Parent && Parent->Menu && dynamic_cast<TMainMenu*>(Parent->Menu) && (State & ODS_NOACCEL)) {
    BOOL cues = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    if (!cues) format |= DT_HIDEPREFIX;
  }
  if (Default) Canvas->Font->WriteStyle(Canvas->Font->ReadStyle() | fsBold);
  // The style may just have changed, and the calls below draw on the device context directly, so
  // the font must be selected into it first.
  Canvas->EnsureSelected(csHandleValid | csFontValid);
  HDC dc = Canvas->Handle;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, text);
  const std::int32_t h = captionHeight(Canvas, caption);
  // Centres the line: a text 16 pixels high in an item of 22 starts 3 pixels down.
  r.top += (r.bottom - r.top - h) / 2;
  r.bottom = r.top + h;
  const std::size_t tab = caption.find(u'\t');
  if (tab == std::u16string::npos) {
    DrawTextW(dc, reinterpret_cast<const WCHAR*>(caption.c_str()), static_cast<int>(caption.size()), &r, format);
  } else {
    const std::u16string before = caption.substr(0, tab), after = caption.substr(tab + 1);
    DrawTextW(dc, reinterpret_cast<const WCHAR*>(before.c_str()), static_cast<int>(before.size()), &r, format);
    // The short-cut text shares the line but is aligned to the right, ending 20 pixels before the
    // item's edge.
    RECT right = r;
    right.right = Rect.right - 20;
    DrawTextW(dc, reinterpret_cast<const WCHAR*>(after.c_str()), static_cast<int>(after.size()), &right,
              (format & ~DT_LEFT) | DT_RIGHT);
  }
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (!TopLevel && !Items.empty()) {
    // A square as wide as the item is high. ownerDrawMenuItem excludes the same square from
    // clipping afterwards, so the two must stay equal.
    RECT arrow{Rect.right - rectHeight, Rect.top, Rect.right, Rect.bottom};
    drawMarlett(Canvas, u'8', arrow, text);
  }
}

// ---- TMenu -----------------------------------------------------------------------

const TClassInfo& TMenu::StaticClass() {
  static const TClassInfo info{"TMenu", &TComponent::StaticClass(), nullptr, {}};
  return info;
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // The root is never shown as an entry; its sub-items are the top level. Being owned by this
  // menu, it lets GetHandle tell a pop-up from a bar.
  Items = new TMenuItem(this);
  Items->Menu = this;
  Items->OnChange = [this](TMenuItem*, bool Rebuild) {
    MenuChanged(Rebuild);
    // The type is tested when a change arrives, not now, because during this constructor the
    // object is not yet a TMainMenu.
    if (WindowHandle && dynamic_cast<TMainMenu*>(this)) SendMessageA(WindowHandle, cmMenuChanged, 0, 0);
  };
}

TMenu::~TMenu() = default;

void TMenu::BeforeDestruction() {
  // The root goes first, so that no change reaches a half-destroyed menu.
  Items->OnChange = nullptr;
  TMenuItem* root = Items;
  RemoveComponent(root);
  root->Free();
  // FindItem tests for this, so a late search finds nothing.
  Items = nullptr;
  TComponent::BeforeDestruction();
}

void TMenu::SetWindowHandle(HWND Window) {
  WindowHandle = Window;
  // Records the bar as it is now, so that later changes are compared with this state.
  BarSignature = ComputeBarSignature();
}

// Searches depth first and returns the first match. An item without a system menu does not match
// by handle, and the root is left out of a search by command, since it has no entry to choose.
TMenuItem* TMenu::FindItem(UINT_PTR Value, bool ByHandle) const {
  std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* Item) -> TMenuItem* {
    if (ByHandle ? reinterpret_cast<UINT_PTR>(Item->Handle) == Value && Item->Handle : Item->Command == Value &&
                                                                                        Item != Items)
      return Item;
    for (std::int32_t i = 0; i < Item->GetCount(); ++i)
      if (TMenuItem* found = find(Item->GetItem(i))) return found;
    return nullptr;
  };
  return Items ? find(Items) : nullptr;
}

bool TMenu::DispatchCommand(WORD Command) {
  TMenuItem* item = FindItem(Command, false);
  // The result tells whether the item belongs to this menu, not whether a handler ran: a disabled
  // item also gives true, which ends the search in TPopupList.
  if (!item) return false;
  item->Click();
  return true;
}

bool TMenu::DispatchPopup(HMENU Menu) {
  // An opening sub-menu counts as a click on its item, so OnClick can prepare the sub-items just
  // before they show. For a pop-up menu's root this leads to OnPopup.
  TMenuItem* item = FindItem(reinterpret_cast<UINT_PTR>(Menu), true);
  if (!item) return false;
  item->Click();
  return true;
}

void TMenu::AddSeparator() {
  TComponent* owner = App && App->MainForm ? static_cast<TComponent*>(App->MainForm) : this;
  auto* item = new TMenuItem(owner);
  // Set directly, as the item has no parent to inform yet; Add then brings the finished entry into
  // the menu.
  item->Caption = "-";
  Items->Add(item);
}

LRESULT TMenu::ProcessMenuChar(char16_t Char, HMENU Menu) {
  TMenuItem* parent = Menu == Items->Handle ? Items : FindItem(reinterpret_cast<UINT_PTR>(Menu), true);
  if (!parent) return 0;
  // Positions in the system menu count only the visible items.
  std::vector<TMenuItem*> shown;
  for (std::int32_t i = 0; i < parent->GetCount(); ++i)
    if (parent->GetItem(i)->Visible) shown.push_back(parent->GetItem(i));
  int highlighted = -1;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (GetMenuState(parent->Handle, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) highlighted = static_cast<int>(i);
  // When no entry reports a highlight, the last WM_MENUSELECT is used, provided it was about this
  // same menu.
  if (highlighted < 0 && lastSelection().Menu == Menu) highlighted = lastSelection().Position;

  // Gives -1 when nothing matches, so that the next pass can try. A single enabled match is
  // executed; several are only selected in turn.
  auto answer = [&](auto matches, bool FirstLetterPass) -> LRESULT {
    std::vector<int> enabled;
    bool disabledFirst = false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (!matches(shown[i])) continue;
      if (!shown[i]->Enabled) {
        if (enabled.empty()) disabledFirst = true;
        continue;
      }
      enabled.push_back(static_cast<int>(i));
    }
    // A disabled item met before any enabled one: its access key is ignored,
    // its first letter closes the menu.
    if (disabledFirst) return makeAnswer(0, FirstLetterPass ? MNC_CLOSE : MNC_IGNORE);
    if (enabled.empty()) return -1;
    if (enabled.size() == 1) return makeAnswer(enabled[0], MNC_EXECUTE);
    // Goes to the first match after the highlighted one, or back to the first: with matches at 1,
    // 4 and 6, position 4 leads to 6, and 6 leads to 1.
    int next = enabled[0];
    for (int p : enabled)
      if (p > highlighted) {
        next = p;
        break;
      }
    return makeAnswer(next, MNC_SELECT);
  };
  // Marked access keys win; first letters of captions count only when no item has the key as its
  // mark.
  LRESULT r = answer([&](TMenuItem* Item) { return IsAcceleratorChar(Char, Item->ShownCaption()); }, false);
  if (r != -1) return r;
  r = answer(
      [&](TMenuItem* Item) {
        const char16_t first = firstCharOf(Item->ShownCaption());
        return first != 0 && !Item->IsSeparator() && sameCharIgnoringCase(first, Char);
      },
      true);
  // 0 is MNC_IGNORE, the answer for a key that no item takes.
  return r == -1 ? 0 : r;
}

// Describes the bar as the window manager holds it, each entry as its text, marks for its state
// and a semicolon: a disabled and grayed "Edit" gives "Edit$#;". Entries are added whole and the
// length is kept within 512 characters. Without a window or a bar it is empty.
std::string TMenu::ComputeBarSignature() const {
  std::string signature;
  HMENU bar = WindowHandle ? GetMenu(WindowHandle) : nullptr;
  if (!bar) return signature;
  const int count = GetMenuItemCount(bar);
  for (int i = 0; i < count; ++i) {
    char16_t buffer[256] = {};
    GetMenuStringW(bar, static_cast<UINT>(i), buffer, 255, MF_BYPOSITION);
    std::string part = WideToAnsi(buffer);
    const UINT state = GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_DISABLED) part += '$';
    if (state & (MF_MENUBREAK | MF_MENUBARBREAK)) part += '@';
    if (state & MF_GRAYED) part += '#';
    part += ';';
    if (signature.size() + part.size() > 512) break;
    signature += part;
  }
  return signature;
}

void TMenu::ReadFromStream(TFormReader& Reader) { Reader.ReadData(this); }

namespace {

// WM_DRAWITEM and WM_MEASUREITEM of menu items: the first of Menus (from the
// last) that has the item draws or measures it. Window lends its context for
// measuring. False when no menu has the item.
bool ownerDrawMenuItem(const std::vector<TMenu*>& Menus, HWND Window, TMessage& M) {
  // The id alone is enough to find the menu, because all items draw their numbers from one pool.
  auto findMenu = [&](UINT Id, TMenuItem*& Item) -> TMenu* {
    for (auto it = Menus.rbegin(); it != Menus.rend(); ++it)
      if ((Item = (*it)->FindItem(Id, false))) return *it;
    return nullptr;
  };
  if (M.Msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
    TMenuItem* item = nullptr;
    TMenu* menu = d && d->CtlType == ODT_MENU ? findMenu(d->itemID, item) : nullptr;
    if (!menu) return false;
    // The device context belongs to the menu loop, so its state is saved and restored around our
    // drawing, and the canvas lets go of it before the restore.
    const int saved = SaveDC(d->hDC);
    {
      TCanvas canvas;
      canvas.SetHandle(d->hDC);
      selectMenuFont(&canvas, false);
      const bool topLevel = dynamic_cast<TMainMenu*>(menu) && item->Parent == menu->Items;
      item->DrawItem(&canvas, d->rcItem, d->itemState, topLevel);
      canvas.SetHandle(nullptr);
    }
    RestoreDC(d->hDC, saved);
    if (item->GetCount() > 0) {
      // The square at the right end holds our own arrow: the menu's own
      // arrow, drawn after this, must not paint over it.
      const RECT& r = d->rcItem;
      // Must follow RestoreDC, which would undo the clipping.
      ExcludeClipRect(d->hDC, r.right - (r.bottom - r.top), r.top, r.right, r.bottom);
    }
    M.Result = TRUE;
    return true;
  }
  auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
  TMenuItem* item = nullptr;
  TMenu* menu = m && m->CtlType == ODT_MENU ? findMenu(m->itemID, item) : nullptr;
  if (!menu) return false;
  // WM_MEASUREITEM brings no device context, so one is borrowed to measure the text.
  HDC dc = GetDC(Window);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    selectMenuFont(&canvas, false);
    std::int32_t w = 0, h = 0;
    const bool topLevel = dynamic_cast<TMainMenu*>(menu) && item->Parent == menu->Items;
    MeasureMenuItem(item, &canvas, w, h, topLevel);
    canvas.SetHandle(nullptr);
    m->itemWidth = static_cast<UINT>(std::max(w, 0));
    m->itemHeight = static_cast<UINT>(std::max(h, 0));
  }
  ReleaseDC(Window, dc);
  M.Result = TRUE;
  return true;
}

}  // namespace

// ---- TMainMenu -------------------------------------------------------------------

const TClassInfo& TMainMenu::StaticClass() {
  static const TClassInfo info{"TMainMenu", &TMenu::StaticClass(),
                               [](TComponent* Owner) -> TComponent* { return new TMainMenu(Owner); }, {}};
  return info;
}

TMainMenu::~TMainMenu() {
  if (BackgroundBrush) DeleteObject(BackgroundBrush);
}

// Redraws the bar only when its signature differs, so changes deep in a sub-menu cause no flicker
// there. The new signature is stored before drawing.
void TMainMenu::MenuChanged(bool) {
  if (!WindowHandle) return;
  const std::string signature = ComputeBarSignature();
  if (signature == BarSignature) return;
  BarSignature = signature;
  DrawMenuBar(WindowHandle);
}

void TMainMenu::SetWindowHandle(HWND Window) {
  TMenu::SetWindowHandle(Window);
  if (!Window) return;
  HBRUSH brush = CreateSolidBrush(ToolbarAppearance().Track);
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_BACKGROUND;
  info.hbrBack = brush;
  SetMenuInfo(GetHandle(), &info);
  // The old brush is deleted only after the menu has been given the new one; the destructor
  // deletes the last.
  if (BackgroundBrush) DeleteObject(BackgroundBrush);
  BackgroundBrush = brush;
}

// True means the message is answered. False leaves it to the form, also for WM_MENUSELECT, which
// is only noted here.
bool HandleMainMenuMessage(TMainMenu* Menu, TMessage& M) {
  if (!Menu) return false;
  switch (M.Msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM: return ownerDrawMenuItem({Menu}, Menu->WindowHandle, M);
    case WM_MENUSELECT:
      // Noted for the access keys; the form handles it as well.
      rememberSelection(M);
      return false;
    case WM_MENUCHAR: {
      HMENU menu = reinterpret_cast<HMENU>(M.LParam);
      // A key typed in a menu that is not part of this one, such as the window's system menu, is
      // left alone.
      if (menu != Menu->Items->Handle && !Menu->FindItem(reinterpret_cast<UINT_PTR>(menu), true)) return false;
      M.Result = Menu->ProcessMenuChar(static_cast<char16_t>(LOWORD(M.WParam)), menu);
      return true;
    }
    default: return false;
  }
}

// ---- TPopupMenu ------------------------------------------------------------------

const TClassInfo& TPopupMenu::StaticClass() {
  static const TClassInfo info{"TPopupMenu", &TMenu::StaticClass(),
                               [](TComponent* Owner) -> TComponent* { return new TPopupMenu(Owner); },
                               {EventProperty<TPopupMenu, TNotifyEvent>("OnPopup", &TPopupMenu::OnPopup)}};
  return info;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
  // WM_INITMENUPOPUP finds the root by its handle and clicks it, and this passes the click on to
  // OnPopup.
  Items->OnClick = [this](TObject*) {
    if (OnPopup) OnPopup(this);
  };
  WindowHandle = App ? App->Handle : nullptr;
  PopupList().Add(this);
}

void TPopupMenu::BeforeDestruction() {
  // Leaves the list while the items still exist, so that the list's window procedure does not
  // search a menu that is being taken apart.
  PopupList().Remove(this);
  TMenu::BeforeDestruction();
}

// Works out the size by columns; an item with a break closes the current column and starts the
// next. At a scale of 1, two items 80 and 100 wide and 21 high make a column of 112 and a height
// of 42, so the result is 122 x 48.
SIZE TPopupMenu::MeasurePopup() {
  HDC dc = GetDC(PopupList().Window);
  TCanvas canvas;
  canvas.SetHandle(dc);
  std::int32_t w = 0, h = 0, column = 0, columnHeight = 0;
  for (std::int32_t i = 0; i < Items->GetCount(); ++i) {
    TMenuItem* item = Items->GetItem(i);
    if (!item->Visible) continue;
    // Selected anew for each item, because measuring a default item leaves the font bold.
    selectMenuFont(&canvas, false);
    std::int32_t iw = 0, ih = 0;
    MeasureMenuItem(item, &canvas, iw, ih, false);
    if (item->Break == mbNone) {
      column = std::max(column, iw + ScaleUI(12));
      columnHeight += ih;
    } else {
      w += ScaleUI(6) + column;
      h = std::max(h, columnHeight + ScaleUI(6));
      column = iw;
      columnHeight = ih;
    }
  }
  w += ScaleUI(10) + column;
  h = std::max(h, columnHeight + ScaleUI(6));
  canvas.SetHandle(nullptr);
  ReleaseDC(PopupList().Window, dc);
  return SIZE{w, h};
}

POINT TPopupMenu::PopupPosition(int X, int Y, SIZE Size) const {
  RECT work;
  // The right edge is kept inside the work area: with its right end at 1920, a menu 200 wide asked
  // for at 1800 opens at 1720.
  GetWorkArea(work);
  // The work area is in screen coordinates already.
  X = std::min(X, static_cast<int>(work.right - Size.cx));
  if (DropControl) {
    const std::int32_t top = DropControl->ClientToScreenPoint(POINT{0, 0}).y;
    // A menu dropped from a control opens upwards when it would pass the bottom and there is room
    // above. With the control's top at 700 and a height of 300, Y becomes 400, so the menu ends
    // where the control begins.
    if (top > Size.cy && (Y + Size.cy > ScreenTop + ScreenHeight || Y + Size.cy > work.bottom)) Y = top - Size.cy;
  }
  return POINT{X, Y};
}

void TPopupMenu::Popup(int X, int Y) {
  // Comes before the count and the measuring, since the handler may fill the menu.
  // WM_INITMENUPOPUP can bring a second call as the menu opens, so a handler should rebuild its
  // items rather than only add to them.
  if (OnPopup) OnPopup(this);
  if (Items->GetCount() == 0) return;
  const POINT at = PopupPosition(X, Y, MeasurePopup());
  // Runs the menu loop and returns when the menu closes. The choice is not returned here but
  // arrives as WM_COMMAND at the list's window.
  TrackPopupMenuEx(GetHandle(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, PopupList().Window, nullptr);
}

// ---- TPopupList ------------------------------------------------------------------

TPopupList& PopupList() {
  static TPopupList list;
  return list;
}

namespace {

std::vector<TPopupMenu**>& popupSlots() {
  static std::vector<TPopupMenu**> slots;
  return slots;
}

}  // namespace

// Replaces the menu held in Slot and remembers the slot's address once. The variable itself must
// therefore live until the last FreeSlotPopups, which reads and clears it.
TPopupMenu* NewSlotPopup(TPopupMenu*& Slot) {
  if (TPopupMenu* previous = Slot) {
    // Cleared before freeing, so the slot does not point to a menu on its way out.
    Slot = nullptr;
    previous->Free();
  }
  std::vector<TPopupMenu**>& slots = popupSlots();
  if (std::find(slots.begin(), slots.end(), &Slot) == slots.end()) slots.push_back(&Slot);
  Slot = new TPopupMenu(nullptr);
  return Slot;
}

void FreeSlotPopups() {
  for (TPopupMenu** slot : popupSlots())
    if (TPopupMenu* popup = *slot) {
      *slot = nullptr;
      popup->Free();
    }
}

void TPopupList::Add(TPopupMenu* Menu) {
  // The first pop-up menu brings the shared hidden window into being, and Remove destroys it with
  // the last one.
  if (Menus.empty() && !Window) Window = CreateUtilityWindow([this](TMessage& M) { WndProc(M); });
  Menus.push_back(Menu);
}

void TPopupList::Remove(TPopupMenu* Menu) {
  Menus.erase(std::remove(Menus.begin(), Menus.end(), Menu), Menus.end());
  if (Menus.empty() && Window) {
    DestroyUtilityWindow(Window);
    Window = nullptr;
  }
}

void TPopupList::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
      const std::vector<TMenu*> menus(Menus.begin(), Menus.end());
      // A handled message returns here with its result set; only what no menu takes reaches
      // DefWindowProcW at the end.
      if (ownerDrawMenuItem(menus, Window, M)) return;
      break;
    }
    case WM_COMMAND:
      for (std::size_t i = 0; i < Menus.size(); ++i)
        if (Menus[i]->DispatchCommand(LOWORD(M.WParam))) return;
      break;
    case WM_INITMENUPOPUP:
      for (std::size_t i = 0; i < Menus.size(); ++i)
        if (Menus[i]->DispatchPopup(reinterpret_cast<HMENU>(M.WParam))) return;
      break;
    case WM_MENUCHAR: {
      HMENU menu = reinterpret_cast<HMENU>(M.LParam);
      for (TPopupMenu* p : Menus)
        if (menu == p->Items->Handle || p->FindItem(reinterpret_cast<UINT_PTR>(menu), true)) {
          M.Result = p->ProcessMenuChar(static_cast<char16_t>(LOWORD(M.WParam)), menu);
          return;
        }
      break;
    }
    case WM_MENUSELECT: rememberSelection(M); break;
    case WM_ENTERMENULOOP: InMenuLoop = true; break;
    case WM_EXITMENULOOP:
      for (auto it = Menus.rbegin(); it != Menus.rend(); ++it) {
        TPopupMenu* p = *it;
        if (!p->DropControl) continue;
        TControl* control = p->DropControl;
        // Cleared before the hook runs, so that it already finds the menu without a control.
        p->DropControl = nullptr;
        if (MenuHooks().DropMenuClosed) MenuHooks().DropMenuClosed(control);
      }
      // Reset after the hooks, which therefore still run with InMenuLoop set.
      InMenuLoop = false;
      break;
    default: break;
  }
  M.Result = DefWindowProcW(Window, M.Msg, M.WParam, M.LParam);
}

void RegisterMenuClasses() {
  // TMenu itself is not registered: it has no function to create one and serves only as the base
  // of the other two.
  for (const TClassInfo* info : {&TMenuItem::StaticClass(), &TMainMenu::StaticClass(), &TPopupMenu::StaticClass()})
    RegisterComponentClass(*info);
}
