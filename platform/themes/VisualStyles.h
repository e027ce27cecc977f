#pragma once
// Visual styles: controls drawn in the desktop's theme. The entry points keep
// the shape of the visual-styles interface the controls use (theme data
// opened by class name, parts and states by their published numbers); the
// drawing comes from the back end's theme engine (ThemeEngine.h), which the
// GTK back end supplies. Without one (the headless back end), no theme opens
// and IsThemeActive answers false, so every control takes its classic path.
#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/window/DragDrop.h"
#include "platform/window/ImageLists.h"
#include "platform/window/WinUser.h"

struct HTHEME__;
using HTHEME = HTHEME__*;

// Theme classes: "BUTTON", "EDIT", "STATUS", "TOOLBAR", "WINDOW",
// "SCROLLBAR", "COMBOBOX", "TAB", "TRACKBAR", "SPIN", "PROGRESS" (letter
// case does not matter; a list separated by ';' opens the first class
// known).

// BUTTON parts and states.
constexpr int BP_PUSHBUTTON = 1, BP_RADIOBUTTON = 2, BP_CHECKBOX = 3, BP_GROUPBOX = 4;
constexpr int PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5;
constexpr int RBS_UNCHECKEDNORMAL = 1, RBS_UNCHECKEDHOT = 2, RBS_UNCHECKEDPRESSED = 3, RBS_UNCHECKEDDISABLED = 4,
              RBS_CHECKEDNORMAL = 5, RBS_CHECKEDHOT = 6, RBS_CHECKEDPRESSED = 7, RBS_CHECKEDDISABLED = 8;
constexpr int CBS_UNCHECKEDNORMAL = 1, CBS_UNCHECKEDHOT = 2, CBS_UNCHECKEDPRESSED = 3, CBS_UNCHECKEDDISABLED = 4,
              CBS_CHECKEDNORMAL = 5, CBS_CHECKEDHOT = 6, CBS_CHECKEDPRESSED = 7, CBS_CHECKEDDISABLED = 8,
              CBS_MIXEDNORMAL = 9, CBS_MIXEDHOT = 10, CBS_MIXEDPRESSED = 11, CBS_MIXEDDISABLED = 12;
constexpr int GBS_NORMAL = 1, GBS_DISABLED = 2;
// EDIT.
constexpr int EP_EDITTEXT = 1;
constexpr int ETS_NORMAL = 1, ETS_HOT = 2, ETS_SELECTED = 3, ETS_DISABLED = 4, ETS_FOCUSED = 5, ETS_READONLY = 6;
// STATUS (part 0: the bar's background).
constexpr int SP_PANE = 1, SP_GRIPPERPANE = 2, SP_GRIPPER = 3;
// TOOLBAR (part 0: the bar's background).
constexpr int TP_BUTTON = 1, TP_SEPARATOR = 5, TP_SEPARATORVERT = 6;
constexpr int TS_NORMAL = 1, TS_HOT = 2, TS_PRESSED = 3, TS_DISABLED = 4, TS_CHECKED = 5, TS_HOTCHECKED = 6;
// SCROLLBAR.
constexpr int SBP_ARROWBTN = 1, SBP_THUMBBTNHORZ = 2, SBP_THUMBBTNVERT = 3, SBP_LOWERTRACKHORZ = 4,
              SBP_UPPERTRACKHORZ = 5, SBP_LOWERTRACKVERT = 6, SBP_UPPERTRACKVERT = 7, SBP_SIZEBOX = 10;
// Arrow buttons: up 1-4, down 5-8, left 9-12, right 13-16 (normal, hot,
// pressed, disabled each); thumbs and tracks: the SCRBS_ states.
constexpr int ABS_UPNORMAL = 1, ABS_DOWNNORMAL = 5, ABS_LEFTNORMAL = 9, ABS_RIGHTNORMAL = 13;
constexpr int SCRBS_NORMAL = 1, SCRBS_HOT = 2, SCRBS_PRESSED = 3, SCRBS_DISABLED = 4;
// WINDOW (part 0: a dialog's background).
// COMBOBOX: the drop-down button.
constexpr int CP_DROPDOWNBUTTON = 1;
constexpr int CBXS_NORMAL = 1, CBXS_HOT = 2, CBXS_PRESSED = 3, CBXS_DISABLED = 4;
// TAB: a tab and the pane under the tabs.
constexpr int TABP_TABITEM = 1, TABP_PANE = 9;
constexpr int TIS_NORMAL = 1, TIS_HOT = 2, TIS_SELECTED = 3, TIS_DISABLED = 4, TIS_FOCUSED = 5;
// TRACKBAR: the channel and the thumb (pointing down or right, or plain).
constexpr int TKP_TRACK = 1, TKP_TRACKVERT = 2, TKP_THUMB = 3, TKP_THUMBBOTTOM = 4, TKP_THUMBVERT = 6,
              TKP_THUMBRIGHT = 8;
constexpr int TRS_NORMAL = 1;
constexpr int TUS_NORMAL = 1, TUS_HOT = 2, TUS_PRESSED = 3, TUS_FOCUSED = 4, TUS_DISABLED = 5;
// SPIN: the up-down arrows.
constexpr int SPNP_UP = 1, SPNP_DOWN = 2, SPNP_UPHORZ = 3, SPNP_DOWNHORZ = 4;
constexpr int UPS_NORMAL = 1, UPS_HOT = 2, UPS_PRESSED = 3, UPS_DISABLED = 4;
// PROGRESS: the bar and its filled part.
constexpr int PP_BAR = 1, PP_BARVERT = 2, PP_FILL = 5, PP_FILLVERT = 6;

// GetThemeColor's properties.
constexpr int TMT_TEXTCOLOR = 3803;

// DrawThemeText's second flag word: the text greyed.
constexpr DWORD DTT_GRAYED = 0x1;

// SetThemeAppProperties: what of the program may be themed.
constexpr DWORD STAP_ALLOW_NONCLIENT = 0x1;
constexpr DWORD STAP_ALLOW_CONTROLS = 0x2;
constexpr DWORD STAP_ALLOW_WEBCONTENT = 0x4;

// True when the back end (made now when there is none yet) has a theme
// engine: the visual styles "load".
bool VisualStylesAvailable();
// The desktop uses a theme and the program lets its controls be themed.
BOOL IsThemeActive();
// The program's choice (all three bits by default): without
// STAP_ALLOW_CONTROLS, IsThemeActive answers false and no theme opens.
void SetThemeAppProperties(DWORD Flags);
DWORD GetThemeAppProperties();

// A theme of one class (Window is not needed), or nullptr when none is
// active or the class is unknown.
HTHEME OpenThemeData(HWND Window, const char16_t* ClassList);
HRESULT CloseThemeData(HTHEME Theme);
// Draws the part's background and frame into Rect (logical units), only
// inside Clip when given.
HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, const RECT* Rect, const RECT* Clip);
// Text (Count -1: up to its 0) with the DrawText flags Flags in the theme's
// text colour for the part and state (captions of checks, radios and group
// boxes, which lie on the parent's background, in the program's text
// colours), in the font selected into the DC; DTT_GRAYED in Flags2 greys it.
HRESULT DrawThemeText(HTHEME Theme, HDC DC, int Part, int State, const char16_t* Text, int Count, DWORD Flags, DWORD Flags2,
                      const RECT* Rect);
// The inside of a part drawn in Bounds: Bounds less its frame and padding.
HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC DC, int Part, int State, const RECT* Bounds, RECT* Content);
// An image list's image drawn in Rect's top left corner, faded when the
// state is a disabled one.
HRESULT DrawThemeIcon(HTHEME Theme, HDC DC, int Part, int State, const RECT* Rect, HIMAGELIST Images, int Index);
// A colour of the part in the state (TMT_TEXTCOLOR).
HRESULT GetThemeColor(HTHEME Theme, int Part, int State, int Property, COLORREF* Color);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int Part, int State);
// Has the parent of Child paint its background (WM_ERASEBKGND) into DC,
// which draws for Child, inside Rect (Child's client coordinates) or all of
// it.
HRESULT DrawThemeParentBackground(HWND Child, HDC DC, const RECT* Rect);

// The theme the layer's own controls draw with, kept open until the theme
// or the program's choice changes; nullptr while none is active.
HTHEME ControlTheme(const char16_t* ClassName);

// A scroll bar laid out as Geometry, drawn in the theme: arrow buttons,
// track and thumb (none when the bar cannot scroll). False, with nothing
// drawn, while no theme is active.
struct TScrollBarGeometry;
bool DrawThemedScrollBar(HDC DC, const TScrollBarGeometry& Geometry, bool Enabled);
// The sunken edge of a child window with WS_EX_CLIENTEDGE, drawn as the
// theme draws an edit's border in the ring between Outer and Outer deflated
// by Edge pixels. False, with nothing drawn, while no theme is active.
bool DrawThemedClientEdge(HDC DC, const RECT& Outer, int Edge, HWND Window);

// The back end's engine was told of a new desktop theme: open themes draw in
// it, every top-level window hears WM_THEMECHANGED and every window is
// painted again. Called by the back end.
void DesktopThemeChanged();
