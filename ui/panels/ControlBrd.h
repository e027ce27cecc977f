#pragma once
// TControlBoard: the side pane of the main window. A caption row with
// settings, help and close buttons, a page selector (one button per page that
// is switched on), ten hidden hosts of which the current page's shows, and the
// current page's command bar at the bottom. The pages come from one table
// (ControlBoardPages): each entry makes its page on first show, refreshes it
// from the active document on every interface update (comparing first,
// rebuilding only on a difference), names the control the mouse wheel over it
// scrolls and follows the interface colours. An entry left empty keeps its
// selector button disabled and its page never becomes current.
// InstallControlBoard connects the board to the main window, the update pass,
// the view commands and the toolbar layout.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/commands/CommandIds.h"
#include "ui/framework/controls/GraphicControls.h"

class TBevel;
class TCommandBar;
class TCommandBarButton;
class TNonDlgLabel;
class TPanel;

constexpr std::int32_t BoardPageCount = 10;
// The board's own command (show and hide) and the first page command: page P
// is 150230 + P.
constexpr TCommandId BoardCommand = 6500;
constexpr TCommandId FirstPageCommand = 150230;

// ---- geometry ----------------------------------------------------------------

// The natural width: seven buttons, eight gaps and two pixels. It is the
// board's minimum width and the width of the page command bar.
std::int32_t NaturalBoardWidth(std::int32_t Button, std::int32_t Spacing);
// The board's width for a stored extra width: natural plus extra, at most
// half the screen (summed in 64 bits: a huge stored extra cannot wrap).
std::int32_t BoardWidthFor(std::int32_t ScreenWidth, std::int32_t Natural, std::int32_t Extra);

// How the page selector's buttons fall into rows for a board of width W:
// as many rows as needed, the buttons spread evenly over them (at least one
// button per row however narrow the board).
struct TSelectorRows {
  std::int32_t PerRow = 0;     // the most buttons a row can hold
  std::int32_t Rows = 0;       // rows needed
  std::int32_t InRow = 0;      // buttons in a full row once balanced
  std::int32_t WrapWidth = 0;  // the width the selector wraps at
};
TSelectorRows ComputeSelectorRows(std::int32_t W, std::int32_t Button, std::int32_t Spacing, std::int32_t Count);

// The stored number of a page (the settings' numbering) and back; 255 when
// no page has that stored number.
std::uint8_t ControlBoardStoredTab(std::int32_t Page);
std::uint8_t ControlBoardPageOf(std::int32_t Stored);

// The commands of each page's command bar, left to right.
const std::array<std::vector<TCommandId>, BoardPageCount>& ControlBoardPageCommands();

// ---- the page table ------------------------------------------------------------

struct TBoardPageEntry {
  // Makes the page with the board as owner; empty: the page is not available.
  std::function<TControl*(TComponent* Owner)> Make;
  // Brings the made page up to date with the active document.
  std::function<void(TControl& Page)> Refresh;
  // The control the wheel scrolls over the page (nil: none).
  std::function<TControl*(TControl& Page)> WheelTarget;
  // After a change of colours or sizes.
  std::function<void(TControl& Page)> Appearance;
  // Right after the page is made and placed (flags the first refresh needs).
  std::function<void(TControl& Page)> SetUp;
};
std::array<TBoardPageEntry, BoardPageCount>& ControlBoardPages();
bool BoardPageAvailable(std::int32_t Page);

// ---- the board -------------------------------------------------------------------

class TControlBoard : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TControlBoard(TComponent* AOwner);

  TNonDlgLabel* Caption = nullptr;
  TCommandBarButton* SettingsButton = nullptr;
  TCommandBarButton* HelpButton = nullptr;
  TCommandBarButton* CloseButton = nullptr;
  TCommandBar* Selector = nullptr;
  TCommandBar* PageBar = nullptr;
  std::array<TBevel*, 3> Separators{};
  std::array<TPanel*, BoardPageCount> Hosts{};
  // The pages made so far (nil until first shown).
  std::array<TControl*, BoardPageCount> Pages{};

  // The page shown (-1 none): the stored current page, or, while that one is
  // not available, the first available page that is on.
  std::int32_t ShownPage() const { return Shown; }
  // The page that is shown for the stored settings (-1 none).
  static std::int32_t PageToShow();

  void ButtonClick(TObject* Sender);
  // Makes Page current (it must be on and available) and shows it.
  void ShowPage(std::int32_t Page);
  void FillPageCommandBar();
  void UpdateLayout();
  void UpdateAppearance();
  // Brings the selector's pressed button, the current page and the page
  // command bar's states up to date.
  void Refresh();
  void CreatePage();
  // Repaints the list of the current page after display options changed.
  void RepaintPage();
  // A Delete key no control took goes to the document window (true: taken).
  bool HandleDeleteKey(std::uint32_t Key);

  void Paint() override;

 protected:
  ~TControlBoard() override;
  void Dispatch(TMessage& Message) override;

 private:
  void showPage(std::int32_t Page, bool Store);
  std::int32_t Shown = -1;
  bool LayingOut = false;
};

// The control the wheel over Page's host scrolls: Target, or the control
// Target itself hands the wheel to (a list's scroll bar).
void SetPageWheelTarget(TControl& Page, TControl* Target);

// The board once made (nil before).
TControlBoard* GetControlBoard();
// The page P when it was made (nil before).
TControl* ControlBoardPage(std::int32_t Page);

// Fills the hooks of the main window, the update pass, the commands and the
// toolbar layout that reach the board.
void InstallControlBoard();
