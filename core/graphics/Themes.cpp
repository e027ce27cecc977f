// Visual themes: the platform's visual styles (platform/themes/), present
// when the display's back end draws the desktop's theme, asked by the
// framework's controls whether and how to draw themed.
#include "core/graphics/Themes.h"

#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/utils/Utils.h"
#include "platform/controls/ControlClasses.h"
#include "platform/themes/VisualStyles.h"

// The position is the ThemeClass value that ThemeHandle looks up, so the order must match the 0
// set in ButtonPartState and the 3 in ToolbarPartState.
const char* const ThemeClassNames[5] = {"button", "edit", "status", "toolbar", "window"};

namespace {
bool LoadThemeLibrary() { return VisualStylesAvailable(); }

// The program's choice: "VisualStyles" in the "Appearance" section, on
// unless the user chose the classic look. The platform's own controls follow
// the same choice.
bool ProgramAllowsThemes() {
  TSettingsStorage& s = OptionsHolder().GetStorage();
  s.OpenSection("Appearance");
  return s.ReadBool("VisualStyles", true);
}
}  // namespace

TThemeServices::TThemeServices() {
  // RefreshThemeState reads LibraryLoaded, so this must be set before the call at the end.
  LibraryLoaded = LoadThemeLibrary();
  // True from 0x60000 up, that is, with 6 or more in the high word.
  Comctl6 = GetCommCtlVersion() > 0x5FFFF;
  // The windows' own scroll bars and edges ask the controls' drawing too.
  if (LibraryLoaded) EnsureControlDrawing();
  RefreshThemeState();
}

TThemeServices::~TThemeServices() { CloseThemes(); }

void TThemeServices::RefreshThemeState() {
  // Handles belong to the theme they were opened under; ThemeHandle opens new ones on demand.
  if (ThemesAvailable) CloseThemes();
  if (LibraryLoaded) {
    // Only the controls bit changes: flags of 7 become 5 when themes are not allowed and stay 7
    // when they are.
    const DWORD others = GetThemeAppProperties() & ~STAP_ALLOW_CONTROLS;
    SetThemeAppProperties(ProgramAllowsThemes() ? others | STAP_ALLOW_CONTROLS : others);
  }
  ThemesAvailable = LibraryLoaded && IsThemeActive();
}

void TThemeServices::ThemeChanged() {
  // The state is renewed first, so a listener that asks ThemesEnabled or ThemeHandle gets the new
  // answer.
  RefreshThemeState();
  DoThemeChange();
}

bool TThemeServices::ThemesEnabled() {
  // The last test really opens the "button" class, as a probe that the theme can deliver data.
  return LibraryLoaded && ThemesAvailable && Comctl6 && ThemeHandle(0) != nullptr;
}

// Opens each class on first use and keeps the handle. A failed open is not remembered, so the next
// call tries again. The handles stay owned by this object: callers must not close them or keep
// them past RefreshThemeState or CloseThemes.
HTHEME TThemeServices::ThemeHandle(std::int32_t index) {
  if (index < 0 || index >= 5 || !ThemesAvailable) return nullptr;
  if (!Themes[index]) {
    const std::string name = ThemeClassNames[index];
    // Widening character by character is enough because the class names are plain ASCII.
    const std::u16string wide(name.begin(), name.end());
    Themes[index] = OpenThemeData(nullptr, wide.c_str());
  }
  return Themes[index];
}

void TThemeServices::CloseThemes() {
  for (auto& t : Themes) {
    if (t) CloseThemeData(t);
    t = nullptr;
  }
}

// Draws nothing when the class has no handle, so callers need ThemesEnabled to choose their
// classic path.
void TThemeServices::PaintElement(HDC DC, const TThemePartState& D, const RECT& Rect, const RECT* ClipRect) {
  if (HTHEME t = ThemeHandle(D.ThemeClass)) DrawThemeBackground(t, DC, D.Part, D.State, &Rect, ClipRect);
}

void TThemeServices::PaintText(HDC DC, const TThemePartState& D, const std::u16string& Text, const RECT& Rect,
                               DWORD Flags, DWORD Flags2) {
  if (HTHEME t = ThemeHandle(D.ThemeClass))
    DrawThemeText(t, DC, D.Part, D.State, Text.c_str(), static_cast<int>(Text.size()), Flags, Flags2, &Rect);
}

void TThemeServices::PaintIcon(HDC DC, const TThemePartState& D, const RECT& Rect, HIMAGELIST ImageList,
                               std::int32_t Index) {
  if (HTHEME t = ThemeHandle(D.ThemeClass)) DrawThemeIcon(t, DC, D.Part, D.State, &Rect, ImageList, Index);
}

RECT TThemeServices::ElementContentRect(HDC DC, const TThemePartState& D, const RECT& BoundingRect) {
  // Without a theme the caller gets the whole bounding rectangle back.
  RECT content = BoundingRect;
  if (HTHEME t = ThemeHandle(D.ThemeClass))
    GetThemeBackgroundContentRect(t, DC, D.Part, D.State, &BoundingRect, &content);
  return content;
}

void TThemeServices::PaintParentBackground(void* Window, HDC DC, const TThemePartState* D, bool OnlyIfTransparent,
                                           const RECT* Rect) {
  // An opaque element would cover the parent's background anyway, so painting it is skipped. With
  // D null the test is left out and the parent is painted.
  if (OnlyIfTransparent && D) {
    HTHEME t = ThemeHandle(D->ThemeClass);
    if (!t || !IsThemeBackgroundPartiallyTransparent(t, D->Part, D->State)) return;
  }
  DrawThemeParentBackground(static_cast<HWND>(Window), DC, Rect);
}

// Element numbers run on through the parts, and each part's states restart at 1: element 8 is part
// 2, state 3; 17 is part 3, state 4; 23 is part 4, state 2. Values outside 1 to 23 fall to part 0
// with state e + 1.
TThemePartState TThemeServices::ButtonPartState(std::int32_t e) {
  TThemePartState d;
  d.ThemeClass = 0;
  if (e >= 1 && e <= 5) d.Part = 1, d.State = e;
  else if (e >= 6 && e <= 13) d.Part = 2, d.State = e - 6 + 1;
  else if (e >= 14 && e <= 21) d.Part = 3, d.State = e - 14 + 1;
  else if (e >= 22 && e <= 23) d.Part = 4, d.State = e - 22 + 1;
  else d.Part = 0, d.State = e + 1;
  return d;
}

// Element 3 is part 1, state 3; 0 is part 0, state 1; 5 is part 0, state 6.
TThemePartState TThemeServices::ToolbarPartState(std::int32_t e) {
  TThemePartState d;
  d.ThemeClass = 3;
  if (e >= 1 && e <= 4) d.Part = 1, d.State = e;
  else d.Part = 0, d.State = e + 1;
  return d;
}

TThemeServices* ThemeServices() {
  // The instance is created once and not deleted here, so its address stays valid up to the end of
  // the program.
  static TThemeServices* t = new TThemeServices();
  return t;
}
