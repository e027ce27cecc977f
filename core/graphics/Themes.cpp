#include "core/graphics/Themes.h"

const char* const ThemeClassNames[5] = {"button", "edit", "status", "toolbar", "window"};

namespace {
// No visual-styles library exists under the platform layer.
bool LoadThemeLibrary() { return false; }
// Visual styles are never active.
bool IsThemeActive() { return false; }
}  // namespace

TThemeServices::TThemeServices() {
  LibraryLoaded = LoadThemeLibrary();
  Comctl6 = false;  // the layer's common controls are the classic ones
  RefreshThemeState();
}

TThemeServices::~TThemeServices() { CloseThemes(); }

void TThemeServices::RefreshThemeState() {
  if (ThemesAvailable) CloseThemes();
  ThemesAvailable = LibraryLoaded && IsThemeActive();
}

void TThemeServices::ThemeChanged() {
  RefreshThemeState();
  DoThemeChange();
}

bool TThemeServices::ThemesEnabled() {
  return LibraryLoaded && ThemesAvailable && Comctl6 && ThemeHandle(0) != nullptr;
}

HTHEME TThemeServices::ThemeHandle(std::int32_t index) {
  if (index < 0 || index >= 5) return nullptr;
  return ThemesAvailable ? Themes[index] : nullptr;
}

void TThemeServices::CloseThemes() {
  for (auto& t : Themes) t = nullptr;
}

// Drawing is only called after ThemesEnabled answered true, which never
// happens here; the calls draw nothing.
void TThemeServices::PaintElement(HDC, const TThemePartState&, const RECT&, const RECT*) {}
void TThemeServices::PaintText(HDC, const TThemePartState&, const std::u16string&, const RECT&, DWORD, DWORD) {}
RECT TThemeServices::ElementContentRect(HDC, const TThemePartState&, const RECT& r) { return r; }
void TThemeServices::PaintParentBackground(void*, HDC, const TThemePartState*, bool, const RECT*) {}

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

TThemePartState TThemeServices::ToolbarPartState(std::int32_t e) {
  TThemePartState d;
  d.ThemeClass = 3;
  if (e >= 1 && e <= 4) d.Part = 1, d.State = e;
  else d.Part = 0, d.State = e + 1;
  return d;
}

TThemeServices* ThemeServices() {
  static TThemeServices* t = new TThemeServices();
  return t;
}
