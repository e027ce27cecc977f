#pragma once
// "Customize Toolbars": a window that stays beside the maximized main window
// while the toolbars of the band are being customized. It switches toolbars
// on and off, sets the button size, spacing, banners, tips, command rows,
// icon brightness and background colour of the current toolbar style, and
// offers the commands that can be dragged onto the toolbar being customized.
// Every change is live; Cancel (or closing the window) puts back both
// styles' layouts and the document bar's place as they were at opening.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "ui/commands/CommandIds.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/shell/ToolWindows.h"
#include "ui/shell/Toolbars.h"

class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TCommandBar;
class TGUIColorPalComboBox;
class TLabel;
class TRadioButton;
class TTrackBar;
class TUpDownEdit;

// The commands offered for dragging onto toolbar Index (empty for the custom
// toolbars and the document bar).
const std::vector<TCommandId>& ToolbarCommandCategory(std::int32_t Index);
// The default commands of the toolbar being customized: the classic list for
// the classic style's toolbar, else the toolbar's default list.
void GetDefaultToolbarCommands(std::vector<TCommandId>& List);

// The name a toolbar has in the window's lists (line breaks as blanks).
std::string ToolbarListName(std::int32_t Index, bool Classic);
// The toolbars the enabled-toolbars list holds, in order.
std::vector<std::int32_t> ListedToolbars(bool Classic, bool ContextToolbars);
// A row's check state: 0 unchecked, 1 checked, 2 checked and greyed.
std::int32_t ToolbarRowState(const TToolbarSettings& Layout, const TViewOptions& View, std::int32_t Index);
// A row checked or unchecked: the toolbar leaves or joins the hidden list,
// or the document bar is embedded, sent back to its place at opening, or
// switched off.
void SetToolbarRowChecked(TToolbarSettings& Layout, TViewOptions& View, std::int32_t Index, bool Checked,
                          std::uint8_t DocBarAlignAtOpening);
// The commands the strip offers for toolbar Index from Category: those not
// on the toolbar, with a glyph (the combo boxes always), then a separator
// and a row break.
std::vector<TCommandId> AvailableToolbarCommands(const TToolbarSettings& Layout, std::int32_t Index,
                                                 std::int32_t Category,
                                                 const std::function<bool(TCommandId)>& HasGlyph);
// A new width of toolbar Index dragged by its border (0: back to the
// default). At a side the band's width changes; at the top the toolbar's,
// stored as nothing when it is the default width.
void SetDraggedToolbarWidth(TToolbarSettings& Layout, std::int32_t Index, std::int32_t Width, bool Side);
// A combo box of toolbar Index dragged to Width (0: back to its default
// width). At the top a toolbar too narrow for its commands is widened.
void SetDraggedComboWidth(TToolbarSettings& Layout, std::int32_t Index, TCommandId Id, std::int32_t Width, bool Side);

// What the width limits of the band's toolbars are taken from.
struct TBandResizeLimits {
  bool Side = false;  // the band stands at the left or right
  std::int32_t ScreenWidth = 0;
  std::int32_t MainClientWidth = 0;
  // The least width of the widest toolbar the band shows.
  std::int32_t WidestShown = 0;
};
// How a toolbar's red border is dragged: only the toolbar being customized
// has one (at the top neither the Help toolbar nor the document bar). Side
// alLeft drags the right edge, alRight the left edge. At the top the width
// runs from what the toolbar's commands need (LeastWidth) to the screen's
// width; at a side the band's width runs from the widest shown toolbar to
// a third of the main window.
struct TToolbarResize {
  bool Enabled = false;
  TAlign Side = alLeft;
  std::int32_t MinWidth = 0, MaxWidth = 0;
};
TToolbarResize ToolbarResizeRule(const TBandResizeLimits& Limits, std::int32_t Index, std::int32_t Customized,
                                 bool OpensLeft, std::int32_t LeastWidth);

class TCustomizeToolbarsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCustomizeToolbarsForm(TComponent* AOwner);
  void AfterLoad() override;

  TRadioButton* BandsRdBtn = nullptr;
  TRadioButton* ClassicRdBtn = nullptr;
  TCheckListBox* ToolbarsChkLstBx = nullptr;
  TCheckBox* ContextChkBx = nullptr;
  TComboBox* SizeCmbBx = nullptr;
  TCheckBox* CompactChkBx = nullptr;
  TCheckBox* BannersChkBx = nullptr;
  TCheckBox* TipsChkBx = nullptr;
  TLabel* RowsLbl = nullptr;
  TUpDownEdit* RowsEdt = nullptr;
  TTrackBar* BrightnessTrkBr = nullptr;
  TGUIColorPalComboBox* ColorCmbBx = nullptr;
  TLabel* CategoryLbl = nullptr;
  TComboBox* CategoryCmbBx = nullptr;
  TLabel* AvailableLbl = nullptr;
  TLabel* ResizeLbl = nullptr;
  TLabel* ReorderLbl = nullptr;
  TLabel* RemoveLbl = nullptr;
  TLabel* GrabLbl = nullptr;
  TButton* RestoreBtn = nullptr;
  TCommandBar* Strip = nullptr;

  // What Cancel puts back.
  TToolbarSettings SavedBands{0}, SavedClassic{1};
  std::uint8_t SavedStyle = 0, SavedDocBar = 1, SavedDocBarAlign = 2;
  std::uint8_t SavedWindowState = 0;
  // The floating tool windows hidden while the window is open.
  THiddenToolWindows HiddenToolWindows;
  bool OkPressed = false;
  // Noted by the toolbars' reports, handled at idle time.
  std::int32_t NotedToolbar = -1;
  bool BandChanged = false;
  bool ComboWidthChanged = false;
  // The rows' toolbar ids as the list shows them.
  std::vector<std::int32_t> RowIds;

  void Refresh();
  void ControlChange(TObject* Sender);
  void RestoreDefaultClick();
  // The toolbars' reports.
  void ToolbarWidthDragged(std::int32_t Width);
  void ComboWidthDragged(TCommandId Id, std::int32_t Width);
  // A combo box of the toolbar being customized becomes resizable by its
  // right edge.
  void SetUpComboBox(TControl& Box);
  void IdleSync();
  void DlgButtonClick(TObject* Sender) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  // Ends customization: unless OK was pressed the copies are put back;
  // with Windows the toolbars and the main window follow.
  void FinishCustomization(bool Windows);

 protected:
  ~TCustomizeToolbarsForm() override;

 private:
  void fillList();
  void setUpBand();
  void afterChange(bool RefreshToo);
  bool refreshing_ = false;
  bool finished_ = false;
};

// The one open window (nil when none).
TCustomizeToolbarsForm* CustomizeToolbarsWindow();
// Commands 645 and 646: opens the window (or brings it forward).
void ShowCustomizeToolbars();
void InstallCustomizeToolbars();
