#pragma once
// Menus as components: TMenuItem (one item and its sub-items), TMenu with
// TMainMenu (a window's bar) and TPopupMenu (context and drop-down menus),
// and the pop-up list whose hidden window receives the messages of every
// pop-up. Every item is drawn by the program: the toolbar appearance's
// colours, a glyph column (a cell of the toolbar glyph strip, a shared
// glyph or a check mark), bold default items, right-aligned short-cut texts
// and its own sub-menu arrows. An item's Command is its system identifier,
// taken from one list shared by all menus; its Tag holds the program's
// command.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/Graphics.h"
#include "platform/menu/Menu.h"
#include "platform/menu/MenuTracker.h"
#include "platform/window/MenuBar.h"
#include "ui/framework/controls/Control.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/widgets/MenuShortCut.h"

class TControl;
class TImageList;
class TMenu;
class TMenuItem;

using TMenuChangeEvent = std::function<void(TMenuItem* Sender, bool Rebuild)>;
using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* Canvas, RECT Rect, bool Selected)>;
using TMenuMeasureItemEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, std::int32_t& Height, std::int32_t& Width)>;

// Break values of an item.
constexpr std::uint8_t mbNone = 0, mbBreak = 1, mbBarBreak = 2;

class TMenuItem : public TComponent {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TMenuItem(TComponent* AOwner);

  std::string Caption;   // "-" makes a separator; "&" marks the access key
  HMENU Handle = nullptr;  // the sub-menu, made on demand
  bool Checked = false;
  bool Enabled = true;
  bool Default = false;
  bool Visible = true;
  std::uint8_t Break = mbNone;
  std::uint16_t Command = 0;
  TMenuItem* Parent = nullptr;
  TMenu* Menu = nullptr;  // set on the root item of a menu only
  TMenuChangeEvent OnChange;
  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;
  std::u16string WideCaption;  // shown instead of Caption when not empty
  std::int32_t ImageIndex = -1;  // cell of the toolbar glyph strip
  std::int32_t GlyphIndex = -1;  // glyph of the shared glyph strip

  HMENU GetHandle();
  // Fills the sub-menu afresh from the visible sub-items.
  void RebuildHandle();

  void WriteCaption(const std::string& Value);
  std::string ReadCaption() const { return Caption; }
  void WriteChecked(bool Value);
  bool ReadChecked() const { return Checked; }
  void WriteEnabled(bool Value);
  bool ReadEnabled() const { return Enabled; }
  void WriteDefault(bool Value);
  bool ReadDefault() const { return Default; }
  void WriteVisible(bool Value);
  bool ReadVisible() const { return Visible; }
  void WriteBreak(std::uint8_t Value);
  std::uint8_t ReadBreak() const { return Break; }

  void Insert(std::int32_t Index, TMenuItem* Item);
  void Delete(std::int32_t Index);
  void Add(TMenuItem* Item) { Insert(GetCount(), Item); }
  void Remove(TMenuItem* Item);
  std::int32_t IndexOf(const TMenuItem* Item) const;
  std::int32_t GetCount() const { return static_cast<std::int32_t>(Items.size()); }
  TMenuItem* GetItem(std::int32_t Index) const { return Items[static_cast<std::size_t>(Index)]; }

  // Reports a change to whatever the item is linked to (its parent or menu).
  void MenuChanged(bool Rebuild);
  virtual void Click();

  // The caption shown: WideCaption, else Caption.
  std::u16string ShownCaption() const;
  bool IsSeparator() const { return Caption == "-"; }
  bool IsTopLevel() const;
  // Draws the item on Canvas (colours already chosen by state, or chosen
  // here) within Rect; State holds the ODS_* bits.
  void DrawItem(TCanvas* Canvas, RECT Rect, UINT State, bool TopLevel);

  // Form definitions.
  void ReadFromStream(TFormReader& Reader) override;
  void SetParentComponent(TComponent* Value) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }

 protected:
  ~TMenuItem() override;
  void BeforeDestruction() override;

 private:
  std::vector<TMenuItem*> Items;
  void SubItemChanged(bool Rebuild);
  void ClearHandles();
};

// The size of an item as the menu shows it: Canvas holds the menu font.
void MeasureMenuItem(TMenuItem* Item, TCanvas* Canvas, std::int32_t& Width, std::int32_t& Height, bool TopLevel);
// A new font like the system's menu font; the caller frees it.
HFONT CreateMenuFont();

class TMenu : public TComponent {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TMenu(TComponent* AOwner);

  HWND WindowHandle = nullptr;  // whose bar it is; for a pop-up the list's window
  std::string BarSignature;
  TMenuItem* Items = nullptr;  // the root, owned

  virtual void MenuChanged(bool /*Rebuild*/) {}
  virtual HMENU GetHandle() { return Items->GetHandle(); }
  virtual void SetWindowHandle(HWND Window);
  // Depth first from the root: the item with that Command, or (ByHandle)
  // that sub-menu handle; nullptr when none.
  TMenuItem* FindItem(UINT_PTR Value, bool ByHandle) const;
  // A chosen command or an opened sub-menu: clicks the item; true when found.
  virtual bool DispatchCommand(WORD Command);
  virtual bool DispatchPopup(HMENU Menu);
  // Appends a separator, owned by the main form.
  void AddSeparator();
  // The answer to WM_MENUCHAR for a typed character in the open sub-menu
  // Menu (the item with that handle, or the root): the action (0 ignore,
  // 1 close, 2 execute, 3 select) in the high word, the position in the low.
  LRESULT ProcessMenuChar(char16_t Char, HMENU Menu);
  // The texts and states of the window's bar, as one string.
  std::string ComputeBarSignature() const;

  void ReadFromStream(TFormReader& Reader) override;

 protected:
  ~TMenu() override;
  void BeforeDestruction() override;
};

class TMainMenu : public TMenu {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
  // Redraws the bar when its signature changed.
  void MenuChanged(bool Rebuild) override;
  void SetWindowHandle(HWND Window) override;

 protected:
  ~TMainMenu() override;

 private:
  HBRUSH BackgroundBrush = nullptr;
};

class TPopupMenu : public TMenu {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPopupMenu(TComponent* AOwner);
  TNotifyEvent OnPopup;
  TControl* DropControl = nullptr;  // the control the menu drops from
  // The control whose right click or context-menu key showed the menu.
  TControl* PopupComponent = nullptr;
  // Shows the menu with its top left at a screen point, moved to fit.
  virtual void Popup(int X, int Y);
  // Where Popup puts a menu of Size at (X, Y): kept inside the work area at
  // the right, and above DropControl when it would run off the bottom.
  POINT PopupPosition(int X, int Y, SIZE Size) const;
  // The size of the menu as Popup measures it.
  SIZE MeasurePopup();

 protected:
  void BeforeDestruction() override;
};

// The hidden window that owns every pop-up menu and the list of pop-ups.
class TPopupList {
 public:
  std::vector<TPopupMenu*> Menus;
  HWND Window = nullptr;
  bool InMenuLoop = false;
  void Add(TPopupMenu* Menu);
  void Remove(TPopupMenu* Menu);
  // The window's messages (WM_DRAWITEM, WM_MEASUREITEM, WM_COMMAND,
  // WM_INITMENUPOPUP, WM_MENUCHAR, WM_ENTERMENULOOP, WM_EXITMENULOOP).
  void WndProc(TMessage& Message);
};
TPopupList& PopupList();

// A pop-up built afresh each time it is shown (a context menu): the one Slot
// holds is freed first and the new one, owned by no component, is put in
// Slot. It outlives its menu loop, since the command chosen arrives after
// it, and goes with the next one of its slot or with the framework
// (DoneControlsModule frees it and clears Slot). Slot lives as long as the
// program (a static).
TPopupMenu* NewSlotPopup(TPopupMenu*& Slot);
// Frees the pop-ups of every slot and clears the slots.
void FreeSlotPopups();

// The owner-draw and character messages of a form's bar: true when Menu
// took the message.
bool HandleMainMenuMessage(TMainMenu* Menu, TMessage& Message);

// The toolbar glyph strip menus draw ImageIndex from: square cells, empty
// until the shell loads it. The shell may leave the filling to the first use
// (MenuHooks().FillToolbarGlyphs), since only menus that show glyphs need it.
TImageList& ToolbarGlyphs();

// What a menu needs of the toolbars above the framework: a drop-down
// button's repaint and the command bar's memory of its open menu, called
// when the menu loop ends for a pop-up dropped from a control.
struct TMenuHooks {
  std::function<void(TControl* DropControl)> DropMenuClosed;
  // Fills the glyph strip at its next use; cleared once called.
  std::function<void(TImageList& Strip)> FillToolbarGlyphs;
};
TMenuHooks& MenuHooks();

// The shared list of item identifiers.
std::uint16_t AllocateMenuCommand();
void ReleaseMenuCommand(std::uint16_t Command);

// Registers the menu classes for form definitions.
void RegisterMenuClasses();
