// "Customize Toolbars" (see CustomizeToolbars.h).
#include "ui/dialogs/options/CustomizeToolbars.h"

#include <algorithm>
#include <array>

#include "core/Exceptions.h"
#include "core/texts/UITexts.h"
#include "core/ui/Scaling.h"
#include "core/ui/MessageBox.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeys.h"
#include "ui/dialogs/options/GUIColor.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarComboBoxes.h"
#include "ui/shell/ToolbarCustomization.h"
#include "ui/shell/ToolbarImages.h"

#include "ui/shell/passes/PassHooks.h"


namespace {

// Runs the modeless window in which the user edits the toolbar settings while the real toolbars
// follow on screen. Refresh copies the settings of the current style into the controls,
// ControlChange writes a changed control back, and afterChange applies the layout. The toolbars
// answer through session callbacks, most of which only set a flag or note a toolbar that IdleSync
// deals with later. The free functions hold the rules for rows, offered commands and widths. Each
// way out passes through FinishCustomization, which detaches the callbacks and, unless OK was
// pressed, puts back the settings saved in AfterLoad.
TCustomizeToolbarsForm* openWindow = nullptr;

// The combo-box commands: offered even without a glyph.
constexpr std::array<TCommandId, 5> ComboCommands = {206100, 209050, 209150, 212100, 212200};

// The categories that are not simply the toolbar's default list.
const std::vector<TCommandId>* ownCategory(std::int32_t Index) {
  // The tables are built on the first call and live as long as the program, so the returned
  // pointers stay valid. Their order is the order in which AvailableToolbarCommands offers the
  // commands.
  static const std::vector<TCommandId> file = {
      100, 105, 1000, 1001, 1002, 1006, 1004, 643, 120,   1260, 1270, 125, 15500, 180,  200, 205, 231, 230, 202, 203, 235,
      220, 225, 233,  122,  123,  240,  260,  265, 12310, 290,  280,  300, 305,   320, 325, 140, 160, 1311, 1312, 360};
  static const std::vector<TCommandId> edit = {
      3840, 3860, 3880, 3900, 3340, 3420, 3360, 3380, 3400, 3640, 3641, 3645, 3647, 3646, 3648, 4500, 3820,
      4510, 4511, 5065, 5066, 5067, 5068, 5069, 5070, 3200, 3220, 3280, 3240, 3260, 3300, 3320, 3740, 3760,
      3785, 3780, 3800, 3805, 3810, 8050, 3500, 3745, 3680, 5250, 4040, 3980, 4000, 4020, 4025, 4030, 3920,
      3925, 3930, 3931, 3936, 3935, 3720, 3960, 3940, 6400, 3440, 3445, 3480, 3460, 3485};
  static const std::vector<TCommandId> font = {
      212100, 12060, 212200, 12080, 12260, 12280, 12300, 12120, 12140, 12160, 12161, 12162, 12163, 12164,
      12167, 12165, 12166,  12168, 12169, 12150, 12170, 12171, 704,   705,   702,   12180, 12200, 12380,
      12400,  12215, 12210, 12285, 12360, 12340, 12240, 12220, 12020, 12040, 3510,  3511,  12320, 12000};
  static const std::vector<TCommandId> paragraph = {
      209050, 9060, 9310, 9080, 9081, 9082, 9083, 9320, 9321, 9322, 9120, 9100, 9170,   9140,
      9160,   9235, 9240, 9243, 9246, 9250, 9251, 9255, 9256, 9180, 9200, 9220, 9300,   9270,
      9271,   9272, 9273, 9274, 9280, 9315, 209150, 9020, 9040, 3510, 3511, 9260, 9000};
  static const std::vector<TCommandId> insert = {
      3580, 3000, 3001, 3002, 3003, 3007, 3025, 3026, 3027, 3008, 3009, 3010, 3011, 3012, 3014, 3015, 3016,
      3017, 3018, 3019, 3020, 3021, 3022, 3080, 3081, 3082, 3083, 3540, 3560, 3520, 3620, 3600, 3590, 15600,
      5050, 5051, 5052, 4540, 4531, 4538, 15900, 4600, 5300, 5303, 5295, 3630, 5000, 15750, 5100};
  static const std::vector<TCommandId> view = {
      206100, 6160, 6172, 6173, 6170, 6171, 6174, 6195,  6196,  703,   6200,  8100,  8102,  8101,  8110,  4220,
      6000,   8120, 7000, 6071, 6070, 6072, 6500, 7200,  6060,  6065,  6020,  6080,  6081,  6100,  6140,  701,
      90400,  90000, 90020, 90040, 90060, 90080, 90100, 90105, 90106, 90107, 90108, 90109, 90110, 90111, 90112, 90113};
  static const std::vector<TCommandId> tools = {800, 845, 816, 12440, 12445, 870, 875, 850, 860, 863, 864, 600, 880,
                                                890, 1200, 4120, 650, 660, 620, 645, 642, 644, 641, 640, 647};
  static const std::vector<TCommandId> hyperlink = {4541, 4545, 4550, 4555, 4560, 4561, 4565};
  static const std::vector<TCommandId> contents = {4601, 4620, 4630, 4640, 4645, 4650, 4655};
  static const std::vector<TCommandId> index = {5330, 5331, 5332, 5333, 5334, 5335};
  static const std::vector<TCommandId> project = {1311, 1312, 1313, 1314, 1315, 1316};
  static const std::vector<TCommandId> table = {16000, 15950, 16100, 16170, 16180, 16110, 16111,
                                                15940, 16150, 16156, 16155, 16190, 16112, 16160};
  static const std::vector<TCommandId> help = {100000, 100070, 101210, 101120, 101121, 101125,
                                               101122, 101123, 101124, 101220, 640};
  // An index without a table of its own gives null, which ToolbarCommandCategory takes as the sign
  // to try the toolbar's default list.
  switch (Index) {
    case 0: return &file;
    case 1: return &edit;
    case 2: return &font;
    case 3: return &paragraph;
    case 4: return &insert;
    case 5: return &view;
    case 6: return &tools;
    case 11: return &hyperlink;
    case 12: return &contents;
    case 13: return &index;
    case 14: return &project;
    case 19: return &table;
    case 28: return &help;
    default: return nullptr;
  }
}

bool isComboCommand(TCommandId Id) { return std::find(ComboCommands.begin(), ComboCommands.end(), Id) != ComboCommands.end(); }

bool classicStyle() { return Options.View.ToolbarStyle == 1; }

// The toolbar settings the window changes: those of the current style.
TToolbarSettings& current() {
  // The style is kept both in Options.View and in ToolbarLayouts(). Copying it here before the
  // settings are fetched keeps the two in step. A reference obtained earlier still means the old
  // style's settings after a switch, so call this again then.
  ToolbarLayouts().Style = classicStyle() ? 1 : 0;
  return CurrentToolbarSettings();
}

// Index 0 counts as no glyph, just like a negative one.
bool hasGlyph(TCommandId Id) { return GetCommandImageIndex(Id) > 0; }

}  // namespace

// A table from ownCategory wins. Otherwise 10, 15 to 18 and 20 to 27 use the default list of the
// toolbar with that index, so 16 gives DefaultToolbarCommands(16). Any other index, such as 8 or
// -1, gives the shared empty list and not an error.
const std::vector<TCommandId>& ToolbarCommandCategory(std::int32_t Index) {
  static const std::vector<TCommandId> none;
  if (const std::vector<TCommandId>* own = ownCategory(Index)) return *own;
  if (Index == 10 || (Index >= 15 && Index <= 18) || (Index >= 20 && Index <= 27)) return DefaultToolbarCommands(Index);
  return none;
}

// Works on the toolbar named by the customizing session, not on a parameter. The list is emptied
// first, so with no toolbar chosen (index -1) the caller gets an empty list.
void GetDefaultToolbarCommands(std::vector<TCommandId>& List) {
  List.clear();
  const std::int32_t index = ToolbarCustomizeSession().ToolbarIndex;
  // Tested before the range check below, because in the classic style this index stands for the
  // classic command list and not for an entry of the default toolbars.
  if (classicStyle() && index == ClassicToolbar) {
    List = ClassicToolbarCommands();
    return;
  }
  if (index < 0 || index >= ToolbarCount) return;
  for (TCommandId id : DefaultToolbarCommands(index)) {
    // An id of 0 ends a default list; whatever follows it is not part of the toolbar.
    if (id == 0) break;
    List.push_back(id);
  }
}

std::string ToolbarListName(std::int32_t Index, bool Classic) {
  if (Classic && Index == ClassicToolbar) return "Classic toolbars";
  if (Index < 0 || Index >= ToolbarCount) return std::string();
  std::string name(ToolbarNames[static_cast<std::size_t>(Index)]);
  // A name can hold a carriage return as a line break; a list row has one line, so it becomes a
  // space.
  std::replace(name.begin(), name.end(), '\r', ' ');
  return name;
}

// The order of the result is the order of the rows, and fillList keeps it as RowIds to translate a
// row into a toolbar. Without the context toolbars the band style has 12 rows: 0 to 9, then help
// and the document bar.
std::vector<std::int32_t> ListedToolbars(bool Classic, bool ContextToolbars) {
  if (Classic) return {ClassicToolbar, DocumentBarToolbar};
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i <= 9; ++i) ids.push_back(i);
  if (ContextToolbars)
    for (std::int32_t i = FirstContextToolbar; i <= LastContextToolbar; ++i) ids.push_back(i);
  ids.push_back(HelpToolbar);
  ids.push_back(DocumentBarToolbar);
  return ids;
}

// The result is a check state: 0 unchecked, 1 checked, and 2 for the classic toolbar, which cannot
// be switched off; ControlChange reads any nonzero state as checked. The document bar has its
// state in the view options, and counts as checked only when it is on and its alignment is 0.
std::int32_t ToolbarRowState(const TToolbarSettings& Layout, const TViewOptions& View, std::int32_t Index) {
  if (Index == DocumentBarToolbar) return View.DocBar && View.DocBarAlign == 0 ? 1 : 0;
  if (Layout.Style == 1 && Index == ClassicToolbar) return 2;
  return Layout.IsDisabled(Index) ? 0 : 1;
}

// ControlChange calls this for every row, not just the clicked one, so repeating a state must
// change nothing. That is why Customized is set only when a toolbar really goes from hidden to
// shown or back. Changes to the document bar never set it.
void SetToolbarRowChecked(TToolbarSettings& Layout, TViewOptions& View, std::int32_t Index, bool Checked,
                          std::uint8_t DocBarAlignAtOpening) {
  auto& hidden = Layout.DisabledToolbars;
  // Read before the erase below, after which the toolbar would look shown in every case.
  const bool wasHidden = Layout.IsDisabled(Index);
  // Removing the index in all cases and adding it again only when unchecked keeps it in the list
  // at most once.
  hidden.erase(std::remove(hidden.begin(), hidden.end(), Index), hidden.end());
  // The classic toolbar takes this branch even when unchecked, so it can never enter the hidden
  // list.
  if (Checked || (Layout.Style == 1 && Index == ClassicToolbar)) {
    if (Index == DocumentBarToolbar) {
      View.DocBar = 1;
      View.DocBarAlign = 0;
    } else if (wasHidden) {
      Layout.Customized = true;
    }
    return;
  }
  if (Index == DocumentBarToolbar) {
    // Unchecking returns the bar to the place it had when the window opened. With alignment 2 at
    // opening, checking sets 0 and unchecking sets 2 again while the bar stays on. Only a bar that
    // was already at 0 is switched off.
    if (DocBarAlignAtOpening != 0) View.DocBarAlign = DocBarAlignAtOpening;
    else View.DocBar = 0;
    return;
  }
  hidden.push_back(Index);
  if (!wasHidden) Layout.Customized = true;
}

// Offers what the toolbar lacks: commands already on it and commands without a glyph are left out,
// in the category's order. If 4541 is on the toolbar and the others have glyphs, category 11 gives
// 4545 to 4565 and then the two special entries. An empty HasGlyph switches the glyph test off.
std::vector<TCommandId> AvailableToolbarCommands(const TToolbarSettings& Layout, std::int32_t Index,
                                                 std::int32_t Category,
                                                 const std::function<bool(TCommandId)>& HasGlyph) {
  std::vector<TCommandId> out;
  const std::vector<TCommandId>& on = Layout.CommandsOf(Index);
  for (TCommandId id : ToolbarCommandCategory(Category)) {
    if (id == 0) break;
    if (std::find(on.begin(), on.end(), id) != on.end()) continue;
    if (!isComboCommand(id) && HasGlyph && !HasGlyph(id)) continue;
    out.push_back(id);
  }
  // The separator and the row break are added without looking at the toolbar, since both may be
  // used more than once.
  out.push_back(ToolbarSeparatorId);
  out.push_back(ToolbarRowBreakId);
  return out;
}

// A band at the side has one width shared by its toolbars, so there Index is only checked for its
// range. Otherwise the width belongs to the one toolbar. A double-click on the border arrives as
// width 0.
void SetDraggedToolbarWidth(TToolbarSettings& Layout, std::int32_t Index, std::int32_t Width, bool Side) {
  if (Index < 0 || Index >= ToolbarCount) return;
  if (Side) {
    // Dragging back to the same width returns early and does not mark the settings as customized.
    if (Width == Layout.SideBandWidth) return;
    Layout.SideBandWidth = std::max(0, Width);
  } else {
    // A stored 0 means the default width. With a default of 180, both 180 and 0 are stored as 0,
    // and 200 is stored as 200. The toolbar thus keeps following the default when that changes.
    Layout.ToolbarWidths[static_cast<std::size_t>(Index)] =
        Width <= 0 || Width == Layout.DefaultToolbarWidth(Index) ? 0 : Width;
  }
  Layout.Customized = true;
}

void SetDraggedComboWidth(TToolbarSettings& Layout, std::int32_t Index, TCommandId Id, std::int32_t Width, bool Side) {
  if (Index < 0 || Index >= ToolbarCount) return;
  // Stored before the least width is asked for below, so that the question is put to settings that
  // already hold the new box width. A width of 0 or less is stored as 0.
  Layout.SetComboBoxWidth(Index, Id, std::max(0, Width));
  if (!Side) {
    std::int32_t& stored = Layout.ToolbarWidths[static_cast<std::size_t>(Index)];
    // Widens the toolbar only if it has become too narrow. With 0 stored, a default of 150 and a
    // least width of 170, 170 is stored; with a least width of 140 the 0 stays and the toolbar
    // keeps its default.
    const std::int32_t width = stored > 0 ? stored : Layout.DefaultToolbarWidth(Index);
    const std::int32_t least = Layout.GetToolbarMinWidth(Index);
    if (width < least) stored = least;
  }
  Layout.Customized = true;
}

// Decides whether and how far a toolbar's border can be dragged, without touching a control. Only
// the toolbar being customized qualifies, so Customized -1 rules out all of them. Help and the
// document bar qualify only in a side band, where the drag sets the width of the whole band.
TToolbarResize ToolbarResizeRule(const TBandResizeLimits& Limits, std::int32_t Index, std::int32_t Customized,
                                 bool OpensLeft, std::int32_t LeastWidth) {
  TToolbarResize r;
  if (Customized < 0 || Index != Customized) return r;
  if (!Limits.Side && (Index == HelpToolbar || Index == DocumentBarToolbar)) return r;
  r.Enabled = true;
  // The value names the side that stays put: alLeft means the right edge is dragged. A toolbar
  // that opens to the left is therefore dragged at its left edge.
  r.Side = OpensLeft ? alRight : alLeft;
  if (Limits.Side) {
    // The side band must hold its widest shown toolbar, not just the dragged one, and may take a
    // third of the main window: with a client width of 1500 the limit is 500.
    r.MinWidth = Limits.WidestShown;
    r.MaxWidth = Limits.MainClientWidth / 3;
  } else {
    r.MinWidth = LeastWidth;
    r.MaxWidth = Limits.ScreenWidth;
  }
  return r;
}

// ---- the window -------------------------------------------------------------------

const TClassInfo& TCustomizeToolbarsForm::StaticClass() {
  static const TClassInfo info{"TCustomizeToolbarsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

// The two handlers are registered by name here, before the controls are known; those of the list
// and the colour box are attached in AfterLoad, once the controls have been found.
TCustomizeToolbarsForm::TCustomizeToolbarsForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("RestoreBtnClick", TNotifyEvent([this](TObject*) { RestoreDefaultClick(); }));
  // F1 runs what the hot keys assign to it (the help of the window's topic).
  KeyPreview = true;
  // The window goes with its close; what it changed is settled first.
  OnClose = [this](TObject*, TCloseAction& Action) {
    // Runs while the window still exists. It sets finished_, so the second call from the
    // destructor returns at once and cannot undo what OK accepted.
    FinishCustomization(true);
    Action = caFree;
  };
}

TCustomizeToolbarsForm::~TCustomizeToolbarsForm() {
  // Freed without closing (the program ends): the settings are put back,
  // the windows, which may be going too, are left alone.
  FinishCustomization(false);
  // Without this, ShowCustomizeToolbars would try to show the destroyed window instead of making a
  // new one.
  if (openWindow == this) openWindow = nullptr;
}

// F1 is turned into the hot key manager's own shift bits and handed over. Key is then set to 0, so
// F1 goes no further even if nothing is assigned to it. Other keys get the usual dialog handling.
void TCustomizeToolbarsForm::KeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_F1) {
    std::uint8_t shift = 0;
    if (Shift & ssShift) shift |= hkShift;
    if (Shift & ssCtrl) shift |= hkCtrl;
    if (Shift & ssAlt) shift |= hkAlt;
    THotKeyManager& keys = HotKeyManager();
    keys.HandleKey(shift, VK_F1);
    Key = 0;
    return;
  }
  TStdDlgForm::KeyDown(Key, Shift);
}

// Finds the controls that the other methods use without testing for null, then takes the snapshot
// for Cancel before anything can be edited. Refresh must not run before this has finished, since
// it also needs the strip created at the end.
void TCustomizeToolbarsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  BandsRdBtn = FindComponentAs<TRadioButton>("BandsRdBtn");
  ClassicRdBtn = FindComponentAs<TRadioButton>("ClassicRdBtn");
  ToolbarsChkLstBx = FindComponentAs<TCheckListBox>("ToolbarsChkLstBx");
  ContextChkBx = FindComponentAs<TCheckBox>("ContextChkBx");
  SizeCmbBx = FindComponentAs<TComboBox>("SizeCmbBx");
  CompactChkBx = FindComponentAs<TCheckBox>("CompactChkBx");
  BannersChkBx = FindComponentAs<TCheckBox>("BannersChkBx");
  TipsChkBx = FindComponentAs<TCheckBox>("TipsChkBx");
  RowsLbl = FindComponentAs<TLabel>("RowsLbl");
  RowsEdt = FindComponentAs<TUpDownEdit>("RowsEdt");
  BrightnessTrkBr = FindComponentAs<TTrackBar>("BrightnessTrkBr");
  ColorCmbBx = FindComponentAs<TGUIColorPalComboBox>("ColorCmbBx");
  CategoryLbl = FindComponentAs<TLabel>("CategoryLbl");
  CategoryCmbBx = FindComponentAs<TComboBox>("CategoryCmbBx");
  AvailableLbl = FindComponentAs<TLabel>("AvailableLbl");
  ResizeLbl = FindComponentAs<TLabel>("ResizeLbl");
  ReorderLbl = FindComponentAs<TLabel>("ReorderLbl");
  RemoveLbl = FindComponentAs<TLabel>("RemoveLbl");
  GrabLbl = FindComponentAs<TLabel>("GrabLbl");
  RestoreBtn = FindComponentAs<TButton>("RestoreBtn");
  // The range 0 to 4 is the one to which ControlChange limits the icon brightness.
  BrightnessTrkBr->SetParams(0, 0, 4);
  ToolbarsChkLstBx->OnClickCheck = [this](TObject* s) { ControlChange(s); };
  ColorCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };

  // What Cancel puts back.
  SavedBands = ToolbarLayouts().Bands;
  SavedClassic = ToolbarLayouts().Classic;
  SavedStyle = Options.View.ToolbarStyle;
  SavedDocBar = Options.View.DocBar;
  SavedDocBarAlign = Options.View.DocBarAlign;

  // Setting the category's selection in code could otherwise reach ControlChange and apply a
  // layout while the window is still being built.
  refreshing_ = true;
  for (std::int32_t i = 0; i < ToolbarCount - 1; ++i) {
    if (i >= ClassicToolbar && i < FirstContextToolbar) continue;
    // Skipped indices make the row differ from the toolbar index, so the index itself travels as
    // the row's object, a number cast to a pointer. It must never be followed or freed as an
    // object; Refresh casts it back.
    CategoryCmbBx->Items->AddObject(ToolbarListName(i, false), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(i)));
  }
  CategoryCmbBx->SetItemIndex(0);
  refreshing_ = false;

  // The strip of available commands, below the category.
  Strip = new TCommandBar(this);
  Strip->SetParent(this);
  const std::int32_t stripTop = AvailableLbl->Top + AvailableLbl->Height + 4;
  // The strip reaches down to ScaleUI(44) above the bottom of the window, but is never lower than
  // one button plus 4. With a client height of 500, a scaled 44 and a top of 300, it is 156 high.
  Strip->SetBounds(AvailableLbl->Left, stripTop, GetClientWidth() - 2 * AvailableLbl->Left,
                   std::max(ToolbarMetrics().Button + 4, GetClientHeight() - ScaleUI(44) - stripTop));
  ToolbarCustomizeSession().Palette = Strip;
}

// Rebuilds the rows only if the toolbars or their check states differ from what is shown, so an
// ordinary Refresh leaves selection and scrolling alone. Refresh reads the selection afterwards to
// learn which toolbar is being customized.
void TCustomizeToolbarsForm::fillList() {
  const TToolbarSettings& s = current();
  const std::vector<std::int32_t> ids = ListedToolbars(classicStyle(), s.CustomizeContextToolbars);
  TCheckListBox* list = ToolbarsChkLstBx;
  // The states are compared only if the ids already match, which also ensures that no row beyond
  // the list's end is asked for.
  bool same = ids == RowIds;
  for (std::size_t r = 0; same && r < ids.size(); ++r)
    same = list->GetChecked(static_cast<std::int32_t>(r)) == ToolbarRowState(s, Options.View, ids[r]);
  if (same) return;
  // Selection and scroll position have to be read before Clear. The selection is remembered as a
  // toolbar id, because rows move: help is row 10 without the context toolbars and further down
  // with them.
  const std::int32_t oldIndex = list->ReadItemIndex();
  const std::int32_t oldId = oldIndex >= 0 && oldIndex < static_cast<std::int32_t>(RowIds.size())
                                 ? RowIds[static_cast<std::size_t>(oldIndex)]
                                 : -1;
  const std::int32_t top = list->GetTopIndex();
  list->Items->BeginUpdate();
  list->Items->Clear();
  for (std::int32_t id : ids) list->Items->Add(ToolbarListName(id, classicStyle()));
  list->Items->EndUpdate();
  for (std::size_t r = 0; r < ids.size(); ++r)
    list->SetChecked(static_cast<std::int32_t>(r), ToolbarRowState(s, Options.View, ids[r]));
  // Replaced only now, since oldId was looked up in the old rows.
  RowIds = ids;
  // The selected toolbar stays selected; else the old row, else the first
  // checked one, else the first.
  std::int32_t select = -1;
  if (oldId >= 0) {
    const auto it = std::find(ids.begin(), ids.end(), oldId);
    if (it != ids.end()) select = static_cast<std::int32_t>(it - ids.begin());
  }
  if (select < 0 && oldIndex >= 0 && oldIndex < static_cast<std::int32_t>(ids.size())) select = oldIndex;
  for (std::size_t r = 0; select < 0 && r < ids.size(); ++r)
    if (list->GetChecked(static_cast<std::int32_t>(r))) select = static_cast<std::int32_t>(r);
  if (select < 0 && !ids.empty()) select = 0;
  list->WriteItemIndex(select);
  if (top >= 0 && top < static_cast<std::int32_t>(ids.size())) list->SetTopIndex(top);
}

// Gives the dragging handlers to the toolbar being customized and its combo boxes, and switches
// dragging off for the others. It reads the toolbar from the session, so ToolbarIndex must be set
// first. Once finished_ is set it only switches off.
void TCustomizeToolbarsForm::setUpBand() {
  TCommandBarBand* band = GetCommandBarBand();
  if (!band) return;
  // The combo boxes of a toolbar, also those of its pop-up.
  const auto eachComboBox = [](TCommandBar& Bar, const std::function<void(TControl&)>& Do) {
    // A toolbar without a pop-up puts a null in the second place, which the test below skips.
    for (TCommandBar* part : {&Bar, Bar.OverflowForm ? Bar.OverflowForm->Bar : nullptr})
      if (part)
        for (TControl* item : part->Items)
          if (dynamic_cast<TCommandBarComboBox*>(item)) Do(*item);
  };
  const auto switchOff = [](TControl& Control) {
    Control.EdgeResize.ResizeEnabled = false;
    // The handlers hold a pointer to this window, so switching off the dragging alone would not be
    // enough once the window is freed.
    Control.EdgeResize.OnResized = nullptr;
    Control.EdgeResize.OnEdgeDblClick = nullptr;
  };
  if (finished_) {
    // Customizing is over: no border is dragged any more, and no handler
    // is left pointing at this window.
    for (TCommandBar* bar : band->Toolbars) {
      if (!bar) continue;
      switchOff(*bar);
      eachComboBox(*bar, switchOff);
      bar->Invalidate();
    }
    return;
  }
  const std::int32_t customized = ToolbarCustomizeSession().ToolbarIndex;
  TBandResizeLimits limits;
  limits.Side = band->Side;
  limits.ScreenWidth = ToolbarScreenWidth();
  limits.MainClientWidth = GetMainForm() ? GetMainForm()->GetClientWidth() : limits.ScreenWidth;
  const TToolbarSettings& s = current();
  // VisibleSet has one bit per toolbar: a value of 5 means toolbars 0 and 2. If those need 120 and
  // 180, WidestShown becomes 180.
  for (std::int32_t i = 0; i < ToolbarCount; ++i)
    if (band->VisibleSet >> i & 1u) limits.WidestShown = std::max(limits.WidestShown, s.GetToolbarMinWidth(i));
  const auto sizeText = [](std::int32_t Value, std::string& Text) { Text = FormatMessage("%d pixels", Value); };
  for (TCommandBar* bar : band->Toolbars) {
    if (!bar) continue;
    const auto index = static_cast<std::int32_t>(bar->Tag);
    // A band at the right side of the window grows to the left, so its toolbars are treated like
    // those that open to the left.
    const TToolbarResize rule =
        ToolbarResizeRule(limits, index, customized, bar->OpensLeft || (band->Side && band->AtRight),
                          s.GetToolbarMinWidth(index));
    TEdgeResize& r = bar->EdgeResize;
    r.ResizeEnabled = rule.Enabled;
    if (rule.Enabled) {
      r.ResizeSide = rule.Side;
      r.ZoneWidth = 3;
      r.ThinLine = true;
      r.ShowSize = true;
      r.MinWidth = rule.MinWidth;
      r.MaxWidth = rule.MaxWidth;
      // The line runs over the band; beside a side band the size follows
      // the mouse, under the band it stands below the line.
      const POINT top = band->ClientToScreenPoint(POINT{0, 0});
      r.LineTop = top.y;
      r.LineBottom = top.y + band->Height;
      r.SizeAtCursor = band->Side;
      r.OnGetSizeText = sizeText;
      r.OnResized = [this](TObject*, std::int32_t& Width) { ToolbarWidthDragged(Width); };
      // Width 0 asks for the default width, see SetDraggedToolbarWidth.
      r.OnEdgeDblClick = [this](TObject*) { ToolbarWidthDragged(0); };
    }
    // The combo boxes of the toolbar being customized (the toolbar sets up
    // the boxes it makes later itself).
    if (index == customized) eachComboBox(*bar, [this](TControl& Box) { SetUpComboBox(Box); });
    else eachComboBox(*bar, switchOff);
    bar->Invalidate();
  }
}

// Called by setUpBand for the boxes that exist and through the session for boxes made later. The
// test of finished_ keeps a late call from attaching handlers to a window that is closing.
void TCustomizeToolbarsForm::SetUpComboBox(TControl& Box) {
  if (finished_) return;
  // Resized at the right edge, from twice a scroll bar's width to a quarter
  // of the screen.
  TEdgeResize& c = Box.EdgeResize;
  c.ResizeEnabled = true;
  c.ResizeSide = alLeft;
  c.ZoneWidth = 3;
  c.ThinLine = true;
  c.ShowSize = true;
  // With a scroll bar 17 pixels wide and a screen of 1920, a box can be dragged from 34 to 480
  // pixels.
  c.MinWidth = 2 * GetSystemMetrics(SM_CXVSCROLL);
  c.MaxWidth = ToolbarScreenWidth() / 4;
  c.LineTop = c.LineBottom = 0;
  c.OnGetSizeText = [](std::int32_t Value, std::string& Text) { Text = FormatMessage("%d pixels", Value); };
  // The handlers keep the command id and not the box, because the toolbars, and their boxes with
  // them, are rebuilt after a drag.
  const auto id = static_cast<TCommandId>(Box.Tag);
  c.OnResized = [this, id](TObject*, std::int32_t& Width) { ComboWidthDragged(id, Width); };
  c.OnEdgeDblClick = [this, id](TObject*) { ComboWidthDragged(id, 0); };
}

// Brings the window in line with the settings. The order matters: the list is filled before its
// selected row is read, and the session gets the toolbar before setUpBand uses it. While
// refreshing_ is set, ControlChange ignores the events that these writes cause.
void TCustomizeToolbarsForm::Refresh() {
  refreshing_ = true;
  TToolbarSettings& s = current();
  // 1.
  BandsRdBtn->WriteChecked(!classicStyle());
  ClassicRdBtn->WriteChecked(classicStyle());
  // 2, 3.
  fillList();
  // 4.
  const std::int32_t row = ToolbarsChkLstBx->ReadItemIndex();
  // Stays -1 if no row is selected or the selected toolbar is unchecked; a hidden toolbar cannot
  // be customized.
  std::int32_t customized = -1;
  if (row >= 0 && row < static_cast<std::int32_t>(RowIds.size()) && ToolbarsChkLstBx->GetChecked(row))
    customized = RowIds[static_cast<std::size_t>(row)];
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  session.ToolbarIndex = customized;
  // 7.
  setUpBand();
  // 5.
  const bool editing = customized >= 0 && customized != DocumentBarToolbar;
  ResizeLbl->WriteVisible((customized >= 0 && customized != HelpToolbar) || GetToolbarAlign() != 0);
  ReorderLbl->WriteVisible(editing);
  RemoveLbl->WriteVisible(editing);
  GrabLbl->WriteVisible(editing);
  // 6.
  if (editing) {
    // Toolbars from ClassicToolbar to 9 can take commands from any category, so the category box
    // is shown for them. Any other toolbar is offered only the category with its own index.
    const bool custom = customized >= ClassicToolbar && customized <= 9;
    CategoryLbl->WriteVisible(custom);
    CategoryCmbBx->WriteVisible(custom);
    std::int32_t category = customized;
    if (custom) {
      const std::int32_t i = CategoryCmbBx->GetItemIndex();
      // Reads back the toolbar index stored in AfterLoad; with nothing selected, category 0 is
      // used.
      category = i >= 0 ? static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(CategoryCmbBx->Items->GetObject(i))) : 0;
    }
    Strip->BuildButtons(AvailableToolbarCommands(s, customized, category, hasGlyph), 0, bfPalette, 0, NoBarRowLimit,
                        Strip->Width);
    AvailableLbl->Show();
    Strip->Show();
  } else {
    CategoryLbl->Hide();
    CategoryCmbBx->Hide();
    AvailableLbl->Hide();
    Strip->Hide();
  }
  // 8.
  ContextChkBx->WriteChecked(s.CustomizeContextToolbars);
  ContextChkBx->WriteEnabled(!classicStyle());
  SizeCmbBx->SetItemIndex(std::min<std::int32_t>(s.ButtonSize, 2));
  CompactChkBx->WriteChecked(s.CompactSpacing);
  BannersChkBx->WriteChecked(s.Banners);
  TipsChkBx->WriteChecked(s.AdvancedTooltips);
  const bool top = GetToolbarAlign() == 0;
  RowsLbl->WriteVisible(top);
  RowsEdt->WriteVisible(top);
  RowsEdt->WriteValue(s.CommandRows);
  BrightnessTrkBr->WritePosition(s.IconBrightness);
  ColorCmbBx->Invalidate();
  RestoreBtn->WriteEnabled(s.Customized);
  refreshing_ = false;
}

// Applies a changed setting to the real toolbars. RefreshToo is for changes that also affect this
// window's controls. Both ways reach setUpBand, since the borders must be set up again after the
// layout has been applied.
void TCustomizeToolbarsForm::afterChange(bool RefreshToo) {
  RestoreBtn->WriteEnabled(current().Customized);
  ApplyToolbarLayout();
  if (RefreshToo) Refresh();
  else setUpBand();
}

void TCustomizeToolbarsForm::ControlChange(TObject* Sender) {
  // Events raised by Refresh or AfterLoad are not the user's and must not be written back.
  if (refreshing_) return;
  TToolbarSettings& s = current();
  bool refresh = false;
  if (Sender == BandsRdBtn || Sender == ClassicRdBtn) {
    const std::uint8_t style = Sender == ClassicRdBtn ? 1 : 0;
    // The radio button that loses its mark may report too; only the one now checked sets the
    // style.
    if ((Sender == BandsRdBtn && !BandsRdBtn->ReadChecked()) || (Sender == ClassicRdBtn && !ClassicRdBtn->ReadChecked()))
      return;
    // From here on s still refers to the old style's settings; afterChange fetches the new ones
    // through current().
    Options.View.ToolbarStyle = style;
    ToolbarLayouts().Style = style;
    refresh = true;
  } else if (Sender == ToolbarsChkLstBx) {
    for (std::size_t r = 0; r < RowIds.size(); ++r)
      SetToolbarRowChecked(s, Options.View, RowIds[r], ToolbarsChkLstBx->GetChecked(static_cast<std::int32_t>(r)) != 0,
                           SavedDocBarAlign);
    const std::int32_t row = ToolbarsChkLstBx->ReadItemIndex();
    if (TCommandBarBand* band = GetCommandBarBand(); band && row >= 0 && row < static_cast<std::int32_t>(RowIds.size())) {
      const std::int32_t id = RowIds[static_cast<std::size_t>(row)];
      // An id beyond the band's toolbars has no bar to bring forward.
      TCommandBar* bar = id < ToolbarCount ? band->Toolbars[static_cast<std::size_t>(id)] : nullptr;
      // The toolbar belongs to the shown set but is scrolled out of the band, so the band is made
      // to start with it.
      if (bar && !bar->Visible && (band->VisibleSet >> id & 1u)) {
        band->FirstShown = id;
        band->Arrange(true);
      }
    }
    refresh = true;
  } else if (Sender == ContextChkBx) {
    s.CustomizeContextToolbars = ContextChkBx->ReadChecked();
    s.Customized = true;
    refresh = true;
  } else if (Sender == SizeCmbBx) {
    // No selection (-1) becomes 0.
    s.ButtonSize = static_cast<std::uint8_t>(std::clamp(SizeCmbBx->GetItemIndex(), 0, 2));
    s.Customized = true;
    refresh = true;
  } else if (Sender == CompactChkBx) {
    s.CompactSpacing = CompactChkBx->ReadChecked();
    s.Customized = true;
    // A side band of its own width is kept wide enough for every toolbar.
    if (s.SideBandWidth > 0 && GetToolbarAlign() != 0)
      for (std::int32_t i = 0; i < ToolbarCount; ++i)
        if (!s.IsDisabled(i)) s.SideBandWidth = std::max(s.SideBandWidth, s.GetToolbarMinWidth(i));
    refresh = true;
  } else if (Sender == BannersChkBx) {
    s.Banners = BannersChkBx->ReadChecked();
    s.Customized = true;
  } else if (Sender == TipsChkBx) {
    s.AdvancedTooltips = TipsChkBx->ReadChecked();
    s.Customized = true;
  } else if (Sender == RowsEdt) {
    // A number that is still being typed is not applied; DlgButtonClick reports it if it is still
    // invalid on OK.
    if (!RowsEdt->IsValid()) return;
    s.CommandRows = static_cast<std::uint8_t>(std::clamp(RowsEdt->ReadValue(), 1, 5));
    s.Customized = true;
  } else if (Sender == BrightnessTrkBr) {
    s.IconBrightness = static_cast<std::uint8_t>(std::clamp(BrightnessTrkBr->ReadPosition(), 0, 4));
    s.Customized = true;
    // No Refresh follows this change, so the strip has to be told to draw its icons again.
    Strip->Invalidate();
  } else if (Sender == CategoryCmbBx) {
    // Changes no setting; the Refresh is needed to fill the strip with the new category.
    refresh = true;
  } else if (ColorCmbBx && Sender == ColorCmbBx->PopupForm->Pal) {
    // The picker has applied the layout itself.
    setUpBand();
    ColorCmbBx->Invalidate();
    Strip->Invalidate();
    RestoreBtn->WriteEnabled(s.Customized);
    return;
  } else {
    return;
  }
  afterChange(refresh);
}

// Resets only the settings of the current style; the other style keeps its changes. The document
// bar returns to its state at opening. The window stays open, so Cancel can still bring back the
// customized settings.
void TCustomizeToolbarsForm::RestoreDefaultClick() {
  if (refreshing_) return;
  if (ShowMessageBox("Do you want to restore the original toolbar settings of Quillora?", mkConfirmation, mbYesNo) !=
      mrYes)
    return;
  current().Reset();
  Options.View.DocBar = SavedDocBar;
  Options.View.DocBarAlign = SavedDocBarAlign;
  afterChange(true);
}

void TCustomizeToolbarsForm::ToolbarWidthDragged(std::int32_t Width) {
  const std::int32_t index = ToolbarCustomizeSession().ToolbarIndex;
  // No toolbar is being customized, or the window is already finishing.
  if (index < 0 || finished_) return;
  SetDraggedToolbarWidth(current(), index, Width, GetToolbarAlign() != 0);
  ApplyToolbarLayout();
  setUpBand();
  RestoreBtn->WriteEnabled(current().Customized);
  // A toolbar scrolled out of the band comes forward.
  if (TCommandBarBand* band = GetCommandBarBand(); band && index < ToolbarCount) {
    TCommandBar* bar = band->Toolbars[static_cast<std::size_t>(index)];
    if (bar && !bar->Visible && (band->VisibleSet >> index & 1u)) {
      band->FirstShown = index;
      band->Arrange(true);
      if (TMainForm* main = GetMainForm()) main->InvalidateUI();
    }
  }
}

// Stores the width at once but leaves the visible toolbars as they are; IdleSync applies the
// layout when it finds the flag.
void TCustomizeToolbarsForm::ComboWidthDragged(TCommandId Id, std::int32_t Width) {
  const std::int32_t index = ToolbarCustomizeSession().ToolbarIndex;
  if (index < 0 || finished_) return;
  SetDraggedComboWidth(current(), index, Id, Width, GetToolbarAlign() != 0);
  RestoreBtn->WriteEnabled(current().Customized);
  // The box is still in its mouse handling: the toolbars are rebuilt at idle.
  ComboWidthChanged = true;
}

// Does the work that the callbacks put off, once the toolbars are no longer in the middle of
// handling the mouse or a rebuild. Each mark is cleared before its work starts, so one set again
// meanwhile is kept for the next call.
void TCustomizeToolbarsForm::IdleSync() {
  if (NotedToolbar >= 0) {
    const std::int32_t noted = NotedToolbar;
    NotedToolbar = -1;
    const auto it = std::find(RowIds.begin(), RowIds.end(), noted);
    // A toolbar that has no row, or is already selected, needs nothing. Otherwise the change is
    // passed on as if the user had clicked the row.
    if (it != RowIds.end() && ToolbarsChkLstBx->ReadItemIndex() != it - RowIds.begin()) {
      ToolbarsChkLstBx->WriteItemIndex(static_cast<std::int32_t>(it - RowIds.begin()));
      ControlChange(ToolbarsChkLstBx);
    }
  }
  if (BandChanged) {
    BandChanged = false;
    setUpBand();
  }
  if (ComboWidthChanged) {
    ComboWidthChanged = false;
    ApplyToolbarLayout();
    Refresh();
  }
}

// A sender that is not a dialog button counts as OK. The method only records the choice; settings
// are kept or put back in FinishCustomization, which Close reaches through OnClose.
void TCustomizeToolbarsForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  const bool ok = !button || button->Kind == dbOK;
  if (ok) {
    // The row count is hidden when the toolbars are not at the top, and a value the user cannot
    // see must not block OK.
    if (RowsEdt->ReadVisible() && !RowsEdt->IsValid()) {
      RowsEdt->ReportInvalid();
      return;
    }
    OkPressed = true;
  }
  Close();
}

// Ends customizing exactly once, from OnClose or from the destructor. Windows is false in the
// destructor, where only state is settled and neither the layout nor the main window is touched.
void TCustomizeToolbarsForm::FinishCustomization(bool Windows) {
  if (finished_) return;
  // Set first, because setUpBand below then switches the borders off instead of setting them up.
  finished_ = true;
  CommandManager().ToolbarCustomizationMode = false;
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  session.ToolbarIndex = -1;
  session.Palette = nullptr;
  // These callbacks and the idle hook below hold a pointer to the form, so none may outlive it.
  session.LayoutChanged = nullptr;
  session.ToolbarChosen = nullptr;
  session.SetUpComboBox = nullptr;

  PassHooks().SyncCustomizeToolbars = nullptr;
  setUpBand();

  if (!OkPressed) {
    ToolbarLayouts().Bands = SavedBands;
    ToolbarLayouts().Classic = SavedClassic;
    Options.View.ToolbarStyle = SavedStyle;
    Options.View.DocBar = SavedDocBar;
    Options.View.DocBarAlign = SavedDocBarAlign;
  }
  // Follows the style option after a possible restore, so both records agree again.
  ToolbarLayouts().Style = Options.View.ToolbarStyle == 1 ? 1 : 0;
  if (!Windows) return;
  ApplyToolbarLayout();
  // Applying the layout may have put other toolbars on the band, so dragging is switched off on
  // those as well.
  setUpBand();
  if (TMainForm* main = GetMainForm()) {
    main->SetWindowState(SavedWindowState);
    main->InvalidateUI();
  }
  ShowFloatingToolWindows(HiddenToolWindows);
}

// Null while no such window exists.
TCustomizeToolbarsForm* CustomizeToolbarsWindow() { return openWindow; }

// Keeps to a single window: a second call only shows the open one. The session and the idle hook
// are connected after the form is created and before the toolbars are laid out for customizing.
void ShowCustomizeToolbars() {
  if (openWindow) {
    openWindow->Show();
    return;
  }
  TMainForm* main = GetMainForm();
  // The form has no owner; it is freed by caFree when it closes.
  auto* form = CreateForm<TCustomizeToolbarsForm>(nullptr);
  openWindow = form;
  form->HiddenToolWindows = HideFloatingToolWindows();
  if (main) {
    // The state must be saved before it is changed, since FinishCustomization gives it back to the
    // main window.
    form->SavedWindowState = main->WindowState;
    main->SetWindowState(2);
  }
  CommandManager().ToolbarCustomizationMode = true;
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  // Only sets flags, because the toolbars may still be at work when they report; IdleSync then
  // sets up the borders and applies the layout.
  session.LayoutChanged = [form] {
    form->BandChanged = true;
    form->ComboWidthChanged = true;
  };
  session.ToolbarChosen = [form](std::int32_t Index) { form->NotedToolbar = Index; };
  session.SetUpComboBox = [form](TControl& Box) { form->SetUpComboBox(Box); };

  PassHooks().SyncCustomizeToolbars = [form] { form->IdleSync(); };

  // Fills the controls before the window is placed and shown, so it does not appear empty.
  form->Refresh();
  // Centred on the work area, its bottom 50 pixels above the work area's.
  RECT work{0, 0, 1024, 768};
  // If the call fails, work keeps the 1024 by 768 set above and the window still gets a usable
  // place.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // With a work area of 1920 by 1040 from 0, 0 and a window of 700 by 600, the left edge is (1920
  // - 700) / 2 = 610 and the top 1040 - 50 - 600 = 390.
  form->SetBounds(work.left + (work.right - work.left - form->Width) / 2, work.bottom - 50 - form->Height, form->Width,
                  form->Height);
  form->Show();
  ApplyToolbarLayout();
  // Repeated because the layout has just been applied in customization mode, and the borders and
  // combo boxes now on the band need their handlers.
  form->Refresh();
}

// Registers the special controls before the command that opens the window is connected, so they
// are known by the time the form is created.
void InstallCustomizeToolbars() {
  RegisterProgramLists();
  RegisterGUIColorPalComboBox();
  CommandRunners().ShowCustomizeToolbars = ShowCustomizeToolbars;
}
