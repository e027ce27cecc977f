// Connects the toolbars to the program: the command manager answers their
// buttons, the main window hosts the band, and the update pass asks the band
// to make, show, arrange and update its toolbars.
#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/history/Dispatcher.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/LayoutConstants.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"
#include "ui/shell/ToolbarHooks.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/Toolbars.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

bool layoutsLoaded = false;
// The stored layouts were read (only then are they written back: a run that
// never read them must not overwrite them with the defaults).
bool layoutsRead = false;


// Reads both layouts from the open "Internal" section.
void readLayouts(TSettingsStorage& Store) {
  RescaleLayoutConstants();
  TToolbarLayouts& layouts = ToolbarLayouts();
  layouts.Bands.Reset();
  layouts.Classic.Reset();
  layouts.Bands.Load(Store, "Toolbars");
  layouts.Classic.Load(Store, "ToolbarsClassic");
  layoutsRead = true;
}

// The stored layouts (when the settings load has not read them yet), the DPI
// rescale and the glyphs for the current layout, on the first need.
void prepareLayouts() {
  if (layoutsLoaded) return;
  layoutsLoaded = true;
  RescaleLayoutConstants();
  if (!layoutsRead) {
    TSettingsStorage& store = OptionsHolder().GetStorage();
    store.OpenSection("Internal");
    readLayouts(store);
  }
  TToolbarLayouts& layouts = ToolbarLayouts();
  layouts.Style = Options.View.ToolbarStyle == 1 ? 1 : 0;
  const TToolbarSettings& s = layouts.Current();
  LoadToolbarImages(s.CompactSpacing, s.ButtonSize);
}

// What the banners count in the active document's selection.
TBannerCounts bannerCounts() {
  TBannerCounts c;
  TDoc* doc = GetActiveDoc();
  if (!doc) return c;
  c.DocumentActive = true;
  bool fieldsKnown = false;
  if (FieldWorkers().CollectFieldsAtSelection) {
    try {
      FieldWorkers().CollectFieldsAtSelection(*doc, 255);
      fieldsKnown = true;
    } catch (const EOperationUnavailable&) {
      // Fields cannot be told apart yet: the banners show no counts of them.
    }
  }
  const auto count = [&](int Kind) {
    if (!fieldsKnown) return 0;
    const TList* list = doc->FieldLists[static_cast<std::size_t>(Kind)];
    return list ? list->Count : 0;
  };
  c.Hyperlinks = count(faHyperlinks);
  c.Footnotes = count(faFootnotes);
  c.Endnotes = count(faEndnotes);
  TList pictures, lines;
  FindObjectsInSelection(*doc, &pictures, nullptr, 1);
  FindObjectsInSelection(*doc, &lines, nullptr, 2);
  c.Pictures = pictures.Count;
  c.HorizontalLines = lines.Count;
  UpdateCurrentFormat(*doc);
  const std::int32_t list = doc->CurrentParFormat.List;
  if (list != 0 && list != FormatUnset)
    if (const TAutoList* l = doc->Refs.GetAs<TAutoList>(list)) c.MultiLevelList = l->SingleLevel == 0;
  return c;
}

// A top band is as high as its tallest toolbar, a side band as wide as the
// layout's side-band width.
void fitBand(TCommandBarBand& Band) {
  if (Band.Side) {
    const std::int32_t w = std::max(1, CurrentToolbarSettings().GetSideBandWidth());
    if (Band.Width != w) Band.SetBounds(Band.Left, Band.Top, w, Band.Height);
    return;
  }
  const std::int32_t h = std::max(1, Band.NeededHeight());
  if (Band.Height != h) Band.SetBounds(Band.Left, Band.Top, Band.Width, h);
}

// The band docks where the option "ToolbarAlign" says: 0 top, 1 left, 2 right.
void dockBand(TCommandBarBand& Band) {
  const std::uint8_t align = Options.View.ToolbarAlign;
  Band.Side = align == 1 || align == 2;
  Band.AtRight = align == 2;
  Band.WriteAlign(Band.Side ? (Band.AtRight ? alRight : alLeft) : alTop);
}

// After the option moved the band: docks it anew and rebuilds its toolbars.
void redockIfMoved(TCommandBarBand& Band) {
  const std::uint8_t align = Options.View.ToolbarAlign;
  const bool side = align == 1 || align == 2;
  if (Band.Side == side && Band.AtRight == (align == 2)) return;
  dockBand(Band);
  Band.CloseOverflowMenus();
  Band.RebuildToolbars();
  fitBand(Band);
  Band.Arrange(false);
}

}  // namespace

void InstallToolbars() {
  // The Hot Keys dialog shows each command's toolbar glyph, centred in its cell.
  HotKeyDialogHooks().DrawCommandGlyph = [](TCommandId Id, TCanvas& Canvas, const RECT& Cell) {
    const std::int32_t index = GetCommandImageIndex(Id);
    const std::int32_t g = ToolbarMetrics().Glyph;
    TBitmap& strip = ToolbarStripBitmap();
    if (index <= 0 || g <= 0 || strip.GetWidth() < (index + 1) * g) return false;
    const std::int32_t side = std::min({g, Cell.right - Cell.left, Cell.bottom - Cell.top});
    const std::int32_t x = Cell.left + (Cell.right - Cell.left - side) / 2;
    const std::int32_t y = Cell.top + (Cell.bottom - Cell.top - side) / 2;
    Canvas.CopyRect(RECT{x, y, x + side, y + side}, strip.GetCanvas(), RECT{index * g, 0, (index + 1) * g, g});
    return true;
  };
  // The layouts are read and written with the other settings.
  OptionsHooks().LoadToolbars = readLayouts;
  OptionsHooks().SaveToolbars = [](TSettingsStorage& Store) {
    if (!layoutsRead) return;
    ToolbarLayouts().Bands.Save(Store, "Toolbars");
    ToolbarLayouts().Classic.Save(Store, "ToolbarsClassic");
  };
  BannerCountsHook() = bannerCounts;
  // Document windows draw their icons on the toolbar background.
  DocFormHooks().IconBackground = [] { return static_cast<COLORREF>(ToolbarBackground().Color); };
  TCommandBarHooks& c = CommandBarHooks();
  c.IsEnabled = [](TCommandId Id) { return CommandManager().IsEnabled(Id); };
  c.GetCheckState = [](TCommandId Id) { return CommandManager().GetCheckState(Id); };
  c.Execute = [](TCommandId Id) { CommandManager().Execute(Id); };
  c.CommandName = [](TCommandId Id, bool WithHotKey) {
    return CommandTexts().GetCommandName(Id, WithHotKey, false, false);
  };
  c.CustomizationMode = [] { return CommandManager().ToolbarCustomizationMode; };
  c.StartingUp = [] { return StartingUp; };
  c.CommandTip = [](TCommandId Id) {
    std::int32_t help = 0;
    return CommandTexts().GetCommandTip(Id, help);
  };
  c.DropDownMenu = [](TCommandId Id, bool Arrow) -> TPopupMenu* {
    TToolbarManager* m = GetToolbarManager();
    if (!m) return nullptr;
    if (!Arrow && !IsMenuButtonId(Id)) return nullptr;
    return m->MenuFor(Id);
  };
  c.BrushChanges = [](TCommandId Id) {
    const TCommandHooks& h = CommandHooks();
    if (!h.State || h.State(TShellState::MouseTool) != 2) return false;
    const TCharFormat* chars = h.BrushCharFormat ? h.BrushCharFormat() : nullptr;
    const TParFormat* pars = h.BrushParFormat ? h.BrushParFormat() : nullptr;
    switch (Id) {
      case 212100: return chars && chars->Font != FormatUnset;
      case 212200: return chars && chars->Size != FormatUnset;
      case 209050: return !ParFormatClipboard.StyleName.empty();
      case 209150: return pars && pars->OutlineLevel != FormatUnset;
      default: return false;
    }
  };
  c.ComboBoxClick = [](TComboBox* Box) {
    if (TToolbarManager* m = GetToolbarManager()) m->ComboBoxClick(Box);
  };
  c.ComboBoxKeyPress = [](TComboBox* Box, char& Key) {
    if (TToolbarManager* m = GetToolbarManager()) m->ComboBoxKeyPress(Box, Key);
  };
  c.LastColor = [](TCommandId Id) -> TColor {
    const TToolbarManager* m = GetToolbarManager();
    if (!m) return Id == 704 ? 0x00FFFF : 0x0000FF;
    return static_cast<TColor>(Id == 704 ? m->LastHighlightColor : m->LastFontColor);
  };
  // The font commands apply the colour last chosen in the drop-downs.
  CommandRunners().LastToolbarColor = [](TCommandId Tool) -> std::int32_t {
    const TToolbarManager* m = GetToolbarManager();
    if (!m) return static_cast<std::int32_t>(Tool == 704 ? 0x00FFFF : 0x0000FF);
    return static_cast<std::int32_t>(Tool == 704 ? m->LastHighlightColor : m->LastFontColor);
  };
  TToolbarDropDownSources& d = ToolbarDropDownSources();
  d.InvalidateUI = [] {
    if (TMainForm* f = GetMainForm()) f->InvalidateUI();
  };
  if (!d.FocusDocument)
    d.FocusDocument = [] {
      if (TMainForm* f = GetMainForm(); f && f->Handle) ::SetFocus(f->Handle);
    };
  StartupHooks().CreateToolbarManager = CreateToolbarManager;
  StartupHooks().FreeToolbarManager = FreeToolbarManager;
  MainFormHooks().CreateBars = [](TForm& Form) {
    CreateToolbarManager();
    if (TToolbarManager* m = GetToolbarManager(); m && !m->GeneralMenu) m->CreateMenus(&Form);
    CreateCommandBarBand(Form);
  };
#ifdef QUILLORA_HAVE_SHELL_PASSES
  TPassHooks& h = PassHooks();
  h.MakeToolbars = [] {
    TCommandBarBand* band = GetCommandBarBand();
    if (!band || band->Toolbars[0]) return;
    prepareLayouts();
    dockBand(*band);
    band->MakeToolbars();
  };
  h.RebuildToolbars = [] {
    TCommandBarBand* band = GetCommandBarBand();
    if (!band || !band->Toolbars[0]) return;
    band->CloseOverflowMenus();
    band->RebuildToolbars();
    band->Arrange(false);
  };
  h.BandVisibleSet = [] {
    TCommandBarBand* band = GetCommandBarBand();
    return band ? band->VisibleSet : 0u;
  };
  h.SetBandVisibleSet = [](std::uint32_t Set, bool ScrollToLast) {
    TCommandBarBand* band = GetCommandBarBand();
    if (!band) return;
    band->VisibleSet = Set;
    if (ScrollToLast) band->FirstShown = ToolbarCount - 1;
    fitBand(*band);
  };
  h.ArrangeBand = [] {
    if (TCommandBarBand* band = GetCommandBarBand()) band->Arrange(false);
  };
  h.UpdateToolbars = [] {
    TCommandBarBand* band = GetCommandBarBand();
    if (!band || !band->Toolbars[0]) return;
    redockIfMoved(*band);
    band->UpdateAll();
  };
  h.ShowBand = [](bool Show) {
    TCommandBarBand* band = GetCommandBarBand();
    if (!band || band->Visible == Show) return;
    if (Show) band->Show();
    else band->Hide();
  };
  h.Band = [] {
    TBandFacts f;
    TCommandBarBand* band = GetCommandBarBand();
    if (!band) return f;
    f.Exists = true;
    f.Visible = band->Visible;
    f.Bounds = band->GetBoundsRect();
    f.Idle = band->IsIdle();
    return f;
  };
  h.SwitchedOffToolbars = [] {
    std::uint32_t set = 0;
    for (std::int32_t i : CurrentToolbarSettings().DisabledToolbars)
      if (i >= 0 && i < ToolbarCount) set |= 1u << i;
    return set;
  };
  h.CustomizeContextToolbars = [] { return CurrentToolbarSettings().CustomizeContextToolbars; };
#endif
}
