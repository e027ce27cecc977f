// The Control Board: its geometry, its page table and the frame that hosts
// the pages (see ControlBrd.h).
#include "ui/panels/ControlBrd.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "operations/LocationPreview.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/panels/BoardPages.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/ClipLibPanel.h"
#include "ui/shell/CommandBar.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/HighlightFrame.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainMenus.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

// showPage executes this command when a page other than formatPalettePage comes up while the main
// form's mouse tool is still mouseToolFormatPicker, so the picker does not stay active without its
// page.
constexpr TCommandId cmNormalMouseTool = 700;
constexpr std::int32_t mouseToolFormatPicker = 6;
constexpr std::int32_t formatPalettePage = 8;
constexpr std::int32_t helpContextBoard = 222100;
constexpr TCommandId glyphSettings = FirstExtraToolbarImage + 25, glyphHelp = FirstExtraToolbarImage + 33,
                     glyphClose = FirstExtraToolbarImage + 26;

// Set by the constructor and cleared by the destructor. It stays null until updateControlBoard
// first shows the board, so the hooks below test it before use.
TControlBoard* board = nullptr;

TViewOptions& view() { return Options.View; }

// A set bit in DisabledControlBoardPages turns a page off: with mask 4 (binary 100), page 2 is off
// and pages 0, 1 and 3 are on. Page must not be negative, since it is used as a shift count;
// showPage checks the range first.
bool pageOn(std::int32_t Page) {
  // Numbers beyond the set's 16 bits count as on.
  return Page > 15 || (view().DisabledControlBoardPages & (1u << Page)) == 0;
}

TColor lineColor() { return static_cast<TColor>(ToolbarAppearance().HighlightFrame); }

std::int32_t screenHalf() { return ToolbarScreenWidth() / 2; }
// Room for seven buttons, the eight gaps around them and two pixels more: with 24-pixel buttons
// and a spacing of 4 that is 168 + 32 + 2 = 202. ControlBoardWidthEx counts from this width, not
// from zero.
std::int32_t naturalWidth() { return NaturalBoardWidth(ToolbarMetrics().Button, ToolbarMetrics().Spacing); }
std::int32_t boardWidth() { return BoardWidthFor(ToolbarScreenWidth(), naturalWidth(), view().ControlBoardWidthEx); }

void focusActiveDocument() {
  TDoc* doc = GetActiveDoc();
  if (doc && doc->Form && doc->Form->CanFocus()) doc->Form->SetFocus();
}

}  // namespace

// ---- geometry ----------------------------------------------------------------

std::int32_t NaturalBoardWidth(std::int32_t Button, std::int32_t Spacing) { return 7 * Button + 8 * Spacing + 2; }

// The half-screen limit also applies to the natural width. On a 1920-pixel screen with a natural
// width of 202, an extra of 100 gives 302, while an extra of 900 is cut to 960. A negative extra
// counts as 0.
std::int32_t BoardWidthFor(std::int32_t ScreenWidth, std::int32_t Natural, std::int32_t Extra) {
  // Summed in 64 bits so that a huge stored extra cannot overflow before the limit is applied.
  const std::int64_t wanted = static_cast<std::int64_t>(Natural) + std::max<std::int32_t>(0, Extra);
  return static_cast<std::int32_t>(std::min<std::int64_t>(ScreenWidth / 2, wanted));
}

// Finds how many buttons fit in a row, then spreads them evenly over the rows needed. With W 200,
// buttons of 24, spacing 4 and 10 pages: the step is 28, 194 / 28 gives 6 per row, 10 buttons need
// 2 rows, and each row then takes 5 instead of 6 and 4.
TSelectorRows ComputeSelectorRows(std::int32_t W, std::int32_t Button, std::int32_t Spacing, std::int32_t Count) {
  TSelectorRows r;
  // At least 1, because the next lines divide by it and both metrics could be zero.
  const std::int32_t step = std::max(1, Button + Spacing);
  // However narrow the board, a row holds one button.
  r.PerRow = std::max(1, (W - 2 - Spacing) / step);
  // Both divisions round up. With no buttons they are skipped, and Rows and InRow keep the
  // defaults of TSelectorRows.
  if (Count > 0) {
    r.Rows = (Count + r.PerRow - 1) / r.PerRow;
    r.InRow = (Count + r.Rows - 1) / r.Rows;
  }
  // The width at which the selector wraps after InRow buttons, not after PerRow: 5 * 28 + 4 + 2 =
  // 146 in the example above. UpdateAppearance hands it to BuildButtons.
  r.WrapWidth = r.InRow * step + Spacing + 2;
  return r;
}

// Translates a page index to its number in ControlBoardPageNumbers; ControlBoardPageOf goes the
// other way. Both answer 255 for no match.
std::uint8_t ControlBoardStoredTab(std::int32_t Page) {
  return Page >= 0 && Page < BoardPageCount ? ControlBoardPageNumbers[static_cast<std::size_t>(Page)] : 255;
}

std::uint8_t ControlBoardPageOf(std::int32_t Stored) {
  // Searched from the end, so if two pages shared a number, the higher index would win.
  for (std::int32_t i = BoardPageCount - 1; i >= 0; --i)
    if (ControlBoardPageNumbers[static_cast<std::size_t>(i)] == Stored) return static_cast<std::uint8_t>(i);
  return 255;
}

// Indexed by page, so the order of the rows must follow the page numbers. No row has more than
// seven commands, which is what NaturalBoardWidth leaves room for; FillPageCommandBar builds them
// as a single row at that width.
const std::array<std::vector<TCommandId>, BoardPageCount>& ControlBoardPageCommands() {
  static const std::array<std::vector<TCommandId>, BoardPageCount> rows = {{
      {6582, 6583, 6570, 6571, 6575, 6580, 6581},
      {4537, 4532, 4533, 4536, 4534, 4535, 4530},
      {5301, 5305, 5310, 5303, 5315, 5316, 5320},
      {15670, 15664, 15662, 15663, 15661},
      {9600, 9601, 9610, 9609, 9625, 9615, 9620},
      {9332, 9333, 9334, 9335, 9331, 9330},
      {17000, 17001, 17002, 17005},
      {5350, 5351, 5352, 5353, 5354, 5355},
      {15800, 706, 15810, 15820, 15835, 15830, 15825},
      {5200, 5210, 5212, 5205, 5213, 5250, 5215},
  }};
  return rows;
}

// ---- the page table ------------------------------------------------------------

std::array<TBoardPageEntry, BoardPageCount>& ControlBoardPages() {
  // A function-local static, so the table is constructed by the first call, whoever makes it.
  static std::array<TBoardPageEntry, BoardPageCount> pages;
  return pages;
}

// A page counts as available once its entry has a maker. This also serves as the range check, so
// callers may pass a stored number that is outside the table.
bool BoardPageAvailable(std::int32_t Page) {
  return Page >= 0 && Page < BoardPageCount && static_cast<bool>(ControlBoardPages()[static_cast<std::size_t>(Page)].Make);
}

TControlBoard* GetControlBoard() { return board; }

// The target is stored on the page's parent, its host panel, because that is where the PanelWheel
// hook looks. The page must therefore have its parent already; without one the call has no effect.
// A target that names its own WheelControl is replaced by it, one level deep.
void SetPageWheelTarget(TControl& Page, TControl* Target) {
  if (Target && Target->WheelControl) Target = Target->WheelControl;
  if (Page.Parent) Page.Parent->WheelControl = Target;
}

// Null while there is no board, for a number out of range, and until CreatePage has made the page
// on its first showing.
TControl* ControlBoardPage(std::int32_t Page) {
  return board && Page >= 0 && Page < BoardPageCount ? board->Pages[static_cast<std::size_t>(Page)] : nullptr;
}

// ---- the board -------------------------------------------------------------------

const TClassInfo& TControlBoard::StaticClass() {
  static const TClassInfo info{"TControlBoard", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TControlBoard::TControlBoard(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  TPopupMenu* menu = GetMainPopupMenu("CBOARD");
  PopupMenu = menu;
  Caption = new TNonDlgLabel(this);
  Caption->SetParent(this);
  Caption->SetText("Control Board");
  Caption->Font->WriteStyle(fsBold);
  Caption->Font->WriteSize(10);
  Caption->SetPos(ScaleUI(5), ScaleUI(4));
  Caption->PopupMenu = menu;

  const std::int32_t side = ScaleByScreenDpi(12);
  auto headerButton = [&](TCommandId Glyph, const std::string& Hint) {
    auto* b = new TScaledGlyphButton(this, Glyph);
    b->SetParent(this);
    b->SetBounds(0, 0, side, side);
    b->GlyphWidth = b->GlyphHeight = side;
    b->Hint = Hint;
    return b;
  };
  SettingsButton = headerButton(glyphSettings, "Control Board settings");
  SettingsButton->PopupMenu = menu;
  SettingsButton->OnClick = [this](TObject* s) { ButtonClick(s); };
  HelpButton = headerButton(glyphHelp, CommandTexts().GetCommandName(100000, false, false, true));
  HelpButton->PopupMenu = menu;
  HelpButton->OnClick = [this](TObject* s) { ButtonClick(s); };
  CloseButton = headerButton(glyphClose, "Close Control Board");
  CloseButton->Tag = BoardCommand;
  CloseButton->OnClick = [](TObject* s) { MenuItemClick(CommandManager(), s); };

  Selector = new TCommandBar(this);
  Selector->SetParent(this);
  Selector->PopupMenu = menu;
  PageBar = new TCommandBar(this);
  PageBar->SetParent(this);
  board = this;
  // Runs before the separators and hosts exist, which is why UpdateAppearance tests both for null.
  // The hosts get their colour in the loop below, the separators at the next UpdateAppearance.
  UpdateAppearance();
  for (TBevel*& line : Separators) {
    line = new TBevel(this);
    line->Shape = bsTopLine;
    line->SetParent(this);
    line->SetBounds(-1, 0, Width + 2, 1);
  }
  // One hidden host for each page. The page itself is made inside it later, when it is first
  // shown, so switching pages means switching which host is visible.
  for (TPanel*& host : Hosts) {
    host = new TPanel(this);
    host->SetBevelOuter(bvNone);
    host->SetBevelInner(bvNone);
    host->SetText("");
    host->Visible = false;
    host->SetParent(this);
    host->SetColor(panelColor());
  }
  // The edge's double click passes the board itself to MenuItemClick, so the board carries the
  // same tag as the close button.
  Tag = BoardCommand;
}

TControlBoard::~TControlBoard() {
  // Compared first so that destroying one board does not clear the pointer to another.
  if (board == this) board = nullptr;
}

// A stored value beyond the table, such as 255, passes pageOn but fails BoardPageAvailable, so it
// too ends in the search below. The result is -1 when no page can be shown.
std::int32_t TControlBoard::PageToShow() {
  const std::int32_t stored = view().ControlBoardTab;
  if (pageOn(stored) && BoardPageAvailable(stored)) return stored;
  // The stored page is off or not available: the first that is on and
  // available, the stored value kept.
  for (std::int32_t p = 0; p < BoardPageCount; ++p)
    if (pageOn(p) && BoardPageAvailable(p)) return p;
  return -1;
}

void TControlBoard::ButtonClick(TObject* Sender) {
  if (Sender == SettingsButton) {
    if (PopupMenu) {
      const POINT at = SettingsButton->ClientToScreenPoint(POINT{0, SettingsButton->Height});
      PopupMenu->Popup(at.x, at.y);
    }
    return;
  }
  if (Sender == HelpButton) {
    if (FrameworkHooks().ShowHelpContext) FrameworkHooks().ShowHelpContext(helpContextBoard);
    return;
  }
  auto* c = dynamic_cast<TComponent*>(Sender);
  if (!c) return;
  // The low byte of the tag gives the page: 214 is page 0 and 217 is page 3. A lower value turns
  // negative and showPage ignores it.
  ShowPage(static_cast<std::int32_t>((c->Tag & 255) - 214));
  focusActiveDocument();
}

void TControlBoard::ShowPage(std::int32_t Page) { showPage(Page, true); }

// Store tells a choice to be remembered from a page that merely stands in for the stored one.
// Pages that are out of range, switched off or without a maker leave everything as it was.
void TControlBoard::showPage(std::int32_t Page, bool Store) {
  if (Page < 0 || Page >= BoardPageCount || !pageOn(Page) || !BoardPageAvailable(Page)) return;
  // Already on screen: only the option may need writing. The host's visibility is tested as well,
  // since Shown alone does not prove that the page is up.
  if (Hosts[static_cast<std::size_t>(Page)]->Visible && Shown == Page) {
    if (Store) view().ControlBoardTab = static_cast<std::uint8_t>(Page);
    return;
  }
  if (Store) view().ControlBoardTab = static_cast<std::uint8_t>(Page);
  // Must be set before FillPageCommandBar and Refresh, which both work from Shown; Refresh also
  // makes the page if this is its first showing.
  Shown = Page;
  TMainForm* main = GetMainForm();
  if (Page != formatPalettePage && main && main->MouseTool == mouseToolFormatPicker)
    CommandManager().Execute(cmNormalMouseTool);
  FillPageCommandBar();
  for (std::int32_t p = 0; p < BoardPageCount; ++p) Hosts[static_cast<std::size_t>(p)]->WriteVisible(p == Page);
  Refresh();
  // A location preview in the active document does not outlast a switch of pages.
  if (TDoc* doc = GetActiveDoc()) EndLocationPreview(*doc);
}

void TControlBoard::FillPageCommandBar() {
  std::vector<TCommandId> ids;
  if (Shown >= 0)
    for (TCommandId id : ControlBoardPageCommands()[static_cast<std::size_t>(Shown)]) {
      // A zero id would end the row early.
      if (id == 0) break;
      ids.push_back(id);
    }
  // The natural width, not the current one, so the page bar keeps its size when the board is
  // widened. With no page shown the bar is built empty.
  const std::int32_t w = naturalWidth();
  PageBar->ExtendedTips = CurrentToolbarSettings().AdvancedTooltips;
  PageBar->BuildButtons(ids, 0, 0, 0, 1, w);
  PageBar->SetBounds(PageBar->Left, PageBar->Top, w - 2, PageBar->Height);
}

void TControlBoard::UpdateLayout() {
  // LayingOut makes a nested call return at once, should setting bounds below lead back here.
  if (LayingOut || Width <= 0 || Height <= 0 || !App || App->Terminated) return;
  LayingOut = true;
  // Keeps the width the user dragged to as an excess over the natural width: 260 with a natural
  // 202 stores 58. It has to precede UpdateAppearance, which computes the board's width from this
  // option and would otherwise lay the selector out for the old one.
  view().ControlBoardWidthEx = std::max(0, Width - naturalWidth());
  UpdateAppearance();
  Separators[0]->SetBounds(-1, 0, Width + 2, 1);
  const std::int32_t m = ScaleByScreenDpi(4);
  CloseButton->SetPos(Width - CloseButton->Width - m, m);
  HelpButton->SetPos(CloseButton->Left - m - HelpButton->Width, m);
  SettingsButton->SetPos(HelpButton->Left - m - SettingsButton->Width, m);
  // Placed after UpdateAppearance because the selector's height depends on how many rows its
  // buttons took. The hosts start below this line.
  Separators[1]->SetBounds(-1, Selector->Top + Selector->Height + 2, Width + 2, 1);
  const TToolbarMetrics& tm = ToolbarMetrics();
  const std::int32_t h = tm.Button + 2 * tm.Spacing + 2;
  const std::int32_t top = Separators[1]->Top + 1 + 2;
  // All hosts are sized, hidden ones included, so a page shown later already fits. With a height
  // of 600 and h = 34, the hosts end at 562, the last separator is at 564 and the page bar starts
  // at 566.
  for (std::int32_t p = BoardPageCount - 1; p >= 0; --p)
    Hosts[static_cast<std::size_t>(p)]->SetBounds(5, top, std::max(0, Width - 3 - 5),
                                                  std::max(0, Height - h - 4 - top));
  PageBar->SetPos(PageBar->Left, Height - h);
  Separators[2]->SetBounds(-1, PageBar->Top - 2, Width + 2, 1);
  LayingOut = false;
  const std::int32_t page = PageToShow();
  // The page to show has changed, or there is none. Everything is hidden and Shown reset first,
  // since showPage returns without doing anything for -1.
  if (page != Shown) {
    for (TPanel* host : Hosts) host->WriteVisible(false);
    Shown = -1;
  }
  showPage(page, page == view().ControlBoardTab);
  Invalidate();
}

// Restyles the board and rebuilds the selector from the current metrics and options. It is called
// from the constructor, from UpdateLayout and on toolbar changes, so it must cope with hosts,
// separators and pages that are not made yet.
void TControlBoard::UpdateAppearance() {
  const TToolbarMetrics& tm = ToolbarMetrics();
  const std::int32_t B = tm.Button, S = tm.Spacing;
  // 1.
  const std::int32_t W = boardWidth();
  // 2.
  SetColor(panelColor());
  Caption->SetColor(panelColor());
  Caption->Font->WriteColor(textColor());
  // 3.
  const bool tips = CurrentToolbarSettings().AdvancedTooltips;
  Selector->ExtendedTips = tips;
  PageBar->ExtendedTips = tips;
  // 4.
  Selector->SetPos(0, ScaleUI(22) + S);
  // 5.
  std::vector<TCommandId> ids;
  for (std::int32_t p = 0; p < BoardPageCount; ++p)
    if (pageOn(p)) ids.push_back(FirstPageCommand + p);
  const TSelectorRows rows = ComputeSelectorRows(W, B, S, static_cast<std::int32_t>(ids.size()));
  Selector->BuildButtons(ids, 0, 0, 0, UnlimitedRows, rows.WrapWidth);
  // 6.
  for (TPanel* host : Hosts)
    if (host) host->SetColor(panelColor());
  // BuildButtons wrapped the rows at the narrower WrapWidth; the bar is now widened to the board
  // so that the rows can be centred in it.
  const std::int32_t selectorWidth = std::max(0, W - 2);
  Selector->SetBounds(Selector->Left, Selector->Top, selectorWidth, Selector->Height);
  // 7. Each row centred; pages without a maker stay disabled.
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> extents;
  // Collects the left and right end of each row, keyed by the buttons' Top. This needs its own
  // loop: the next one moves the buttons, which would falsify the extents.
  for (TControl* c : Selector->Items) {
    auto it = extents.find(c->Top);
    if (it == extents.end()) extents[c->Top] = {c->Left, c->Left + c->Width};
    else it->second = {std::min(it->second.first, c->Left), std::max(it->second.second, c->Left + c->Width)};
  }
  for (TControl* c : Selector->Items) {
    const auto& e = extents[c->Top];
    c->OnClick = [this](TObject* s) { ButtonClick(s); };
    // For a row from 4 to 140 in a selector 198 wide the shift is (198 - 144) / 2 = 27, which
    // leaves 31 pixels on either side.
    const std::int32_t shift = (selectorWidth - (e.second + e.first)) / 2;
    c->SetPos(c->Left + shift, c->Top);
    if (auto* b = dynamic_cast<TCommandBarButton*>(c)) b->HomeLeft = c->Left;
    const std::int32_t page = static_cast<std::int32_t>(c->Tag - FirstPageCommand);
    if (!BoardPageAvailable(page)) {
      c->Enabled = false;
      std::string reason(DisabledReasonText(NotAvailableReason));
      std::string line = UnavailableMessage;
      // The message must contain "%s": without it find returns npos and replace throws
      // std::out_of_range.
      line.replace(line.find("%s"), 2, reason);
      c->Hint = CommandTexts().GetCommandName(c->Tag, false, false, true) + "\n" + line;
    }
  }
  // 8.
  EdgeResize.ResizeEnabled = true;
  EdgeResize.MinWidth = naturalWidth();
  // Never below MinWidth, even where half the screen is narrower than the natural width.
  EdgeResize.MaxWidth = std::max(naturalWidth(), screenHalf());
  EdgeResize.OnEdgeDblClick = [this](TObject*) { MenuItemClick(CommandManager(), this); };
  // 9.
  for (TBevel* line : Separators)
    if (line) line->SetColor(lineColor());
  // 10.
  for (std::int32_t p = 0; p < BoardPageCount; ++p) {
    const auto& entry = ControlBoardPages()[static_cast<std::size_t>(p)];
    if (Pages[static_cast<std::size_t>(p)] && entry.Appearance) entry.Appearance(*Pages[static_cast<std::size_t>(p)]);
  }
}

// Brings the shown page up to date: marks its selector button, makes the page if needed, runs its
// own refresh and updates the page bar. With no page shown, only the selector buttons are touched.
void TControlBoard::Refresh() {
  if (Height < 1) return;
  // 1.
  for (TControl* c : Selector->Items)
    if (auto* b = dynamic_cast<TCommandBarButton*>(c)) {
      const std::uint8_t state = c->Tag == FirstPageCommand + Shown ? 1 : 0;
      if (b->State != state) b->SetState(state);
    }
  if (Shown < 0) return;
  // 2.
  CreatePage();
  // 3.
  const auto& entry = ControlBoardPages()[static_cast<std::size_t>(Shown)];
  if (TControl* page = Pages[static_cast<std::size_t>(Shown)]; page && entry.Refresh) entry.Refresh(*page);
  // 4.
  PageBar->UpdateButtons();
}

// Makes the shown page once. If the maker returns null the slot stays empty, so the next Refresh
// tries again.
void TControlBoard::CreatePage() {
  if (Shown < 0 || Pages[static_cast<std::size_t>(Shown)]) return;
  const auto& entry = ControlBoardPages()[static_cast<std::size_t>(Shown)];
  if (!entry.Make) return;
  TControl* page = entry.Make(this);
  if (!page) return;
  TPanel* host = Hosts[static_cast<std::size_t>(Shown)];
  // Entered before the page gets its parent and set-up, so ControlBoardPage already finds it while
  // those run.
  Pages[static_cast<std::size_t>(Shown)] = page;
  page->SetParent(host);
  page->WriteAlign(alClient);
  // Has to follow SetParent, as the target is kept on the parent. Without a target the wheel goes
  // to the host panel.
  SetPageWheelTarget(*page, entry.WheelTarget ? entry.WheelTarget(*page) : nullptr);
  // Keys the page's controls do not use go to the hot keys.
  std::function<void(TWinControl*)> passKeys = [&](TWinControl* w) {
    w->PassKeysToHotKeys = true;
    for (TWinControl* child : w->WinControls) passKeys(child);
  };
  // Covers the controls that exist now; any that SetUp adds afterwards are not marked by this
  // pass.
  if (auto* w = dynamic_cast<TWinControl*>(page)) passKeys(w);
  if (entry.SetUp) entry.SetUp(*page);
}

void TControlBoard::RepaintPage() {
  // The clip library page draws its current clip again (display options).
  if (TClipLibPanel* clips = ClipLibPage()) clips->RequestPreview();
  // Comes after the clip preview request, which is therefore made even while the board is hidden.
  if (!view().ControlBoard || Shown < 0) return;
  if (TControl* page = Pages[static_cast<std::size_t>(Shown)]) page->Invalidate();
}

// Delete pressed on the board moves the focus to the active document and is used up there, so
// Dispatch does not pass it on. Without a document the key takes its normal course.
bool TControlBoard::HandleDeleteKey(std::uint32_t Key) {
  if (Key != VK_DELETE || !GetActiveDoc()) return false;
  focusActiveDocument();
  return true;
}

void TControlBoard::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
  if (PersonalizeHighlight() & hlControlBoard) DrawHighlightFrame(*this, ClientToScreenPoint(POINT{0, 0}), *Canvas);
}

void TControlBoard::Dispatch(TMessage& M) {
  if (M.Msg == WM_KEYDOWN && HandleDeleteKey(static_cast<std::uint32_t>(M.WParam))) {
    M.Result = 0;
    return;
  }
  TCustomControl::Dispatch(M);
  // Follows the base class's handling of the message, because UpdateLayout works from Width and
  // Height.
  if (M.Msg == WM_SIZE) UpdateLayout();
}

// ---- connections -------------------------------------------------------------------

namespace {

// Shows (making it on first need) or hides the board.
void updateControlBoard(bool Shown) {
  TMainForm* main = GetMainForm();
  if (!main) return;
  if (!Shown) {
    if (board && board->Visible) {
      // Mouse capture is released before hiding, so that a hidden board does not go on receiving
      // the mouse.
      if (board->GetMouseCapture()) board->SetMouseCapture(false);
      board->Hide();
      if (board->Parent) board->Parent->Realign();
    }
    return;
  }
  if (!board) {
    auto* b = new TControlBoard(main);
    b->WriteAlign(view().ControlBoardAlign == 4 ? alRight : alLeft);
    // At least 1 high, since both UpdateLayout and Refresh do nothing for a board without height.
    b->SetBounds(0, 0, boardWidth(), std::max(1, main->GetClientHeight()));
    // Starts hidden so that a new board goes through the same steps below as one shown again:
    // align, show, realign the parent, lay out.
    b->Visible = false;
    b->SetParent(main);
    main->ControlBoard = b;
  }
  if (!board->Visible) {
    board->WriteAlign(view().ControlBoardAlign == 4 ? alRight : alLeft);
    board->Show();
    if (board->Parent) board->Parent->Realign();
    board->UpdateLayout();
  }
  board->Refresh();
}

// New button metrics change the natural width, so the board's own width is set again last, from
// the stored excess.
void toolbarLayoutChanged() {
  if (!board) return;
  board->UpdateAppearance();
  board->FillPageCommandBar();
  board->SetBounds(board->Left, board->Top, boardWidth(), board->Height);
}

}  // namespace

void InstallControlBoard() {
  RegisterBoardPages();
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassHooks().UpdateControlBoard = updateControlBoard;
#endif
  ToolbarLayoutHooks().RefreshControlBoard = toolbarLayoutChanged;
  TCommandRunners& r = CommandRunners();
  r.ControlBoardRelayout = [] {
    if (board) board->UpdateLayout();
  };
  r.ControlBoardShowPage = [](std::int32_t Page) {
    // Before the board exists the page is just remembered, for PageToShow to pick up when the
    // board is first laid out.
    if (board) board->ShowPage(Page);
    else if (BoardPageAvailable(Page)) view().ControlBoardTab = static_cast<std::uint8_t>(Page);
  };
  r.ControlBoardRepaintPage = [] {
    if (board) board->RepaintPage();
  };
  ObjectCommandHooks().ControlBoardVisible = [] { return board && board->Visible; };
  ObjectCommandHooks().ShowControlBoardPage = [](std::int32_t Page) {
    if (board) board->ShowPage(Page);
  };
  // The wheel over the board scrolls its current page.
  DocFormHooks().PanelWheel = [](POINT Screen, WPARAM WParam, LPARAM LParam) {
    // False means the wheel was not used here: no visible board, no page, or a pointer outside the
    // board's window. The right and bottom edges are exclusive, as usual for a RECT.
    if (!board || !board->Visible || board->ShownPage() < 0 || !board->Handle) return false;
    RECT r{};
    ::GetWindowRect(board->Handle, &r);
    if (Screen.x < r.left || Screen.x >= r.right || Screen.y < r.top || Screen.y >= r.bottom) return false;
    // The page's wheel target scrolls itself (a list box by its own handling).
    TPanel* host = board->Hosts[static_cast<std::size_t>(board->ShownPage())];
    TControl* target = host->WheelControl ? host->WheelControl : host;
    target->PerformMessage(WM_MOUSEWHEEL, WParam, LParam);
    return true;
  };
  OptionsHooks().RepaintControlBoardPage = [] {
    if (board) board->RepaintPage();
  };
}
