#pragma once
// Visual themes. The platform layer draws every control in the classic look
// and has no visual-styles library, so themes are reported unavailable and
// every caller takes its classic drawing path; the element numbering is kept
// for callers that compute it.
#include <cstdint>
#include <string>

#include "core/containers/Object.h"
#include "platform/gdi/Gdi.h"

using HTHEME = void*;

struct TThemePartState {
  std::int32_t ThemeClass = 0;  // 0 "button", 1 "edit", 2 "status", 3 "toolbar", 4 "window"
  std::int32_t Part = 0;
  std::int32_t State = 0;
};

class TThemeServices : public TObject {
 public:
  TThemeServices();
  ~TThemeServices() override;
  TThemeServices(const TThemeServices&) = delete;
  TThemeServices& operator=(const TThemeServices&) = delete;

  bool Comctl6 = false;
  bool ThemesAvailable = false;
  bool LibraryLoaded = false;
  HTHEME Themes[5] = {};

  // Runs once the handles are open again after a theme change.
  virtual void DoThemeChange() {}
  void RefreshThemeState();
  void ThemeChanged();
  bool ThemesEnabled();
  HTHEME ThemeHandle(std::int32_t Index);
  void CloseThemes();
  void PaintElement(HDC DC, const TThemePartState& Details, const RECT& Rect, const RECT* ClipRect);
  void PaintText(HDC DC, const TThemePartState& Details, const std::u16string& Text, const RECT& Rect, DWORD Flags,
                 DWORD Flags2);
  RECT ElementContentRect(HDC DC, const TThemePartState& Details, const RECT& BoundingRect);
  void PaintParentBackground(void* Window, HDC DC, const TThemePartState* Details, bool OnlyIfTransparent,
                             const RECT* Rect);
  static TThemePartState ButtonPartState(std::int32_t Element);
  static TThemePartState ToolbarPartState(std::int32_t Element);
};

// Class names of the theme classes, by index.
extern const char* const ThemeClassNames[5];

// The one instance, made on first use.
TThemeServices* ThemeServices();
