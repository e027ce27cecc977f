#pragma once
// Visual themes: whether controls draw in the desktop's theme, and the
// drawing of theme elements (a class, a part and a state) when they do. The
// platform's visual styles are there when the display's back end draws the
// desktop's theme; without them, or with the classic look chosen, nothing is
// themed and every caller takes its classic drawing path.
#include <cstdint>
#include <functional>
#include <string>

#include "core/containers/Object.h"
#include "platform/gdi/Gdi.h"
#include "platform/themes/VisualStyles.h"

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

  // Told once after each theme change, with this object as the sender.
  std::function<void(TObject*)> OnThemeChange;

  // Fires OnThemeChange.
  virtual void DoThemeChange() {
    if (OnThemeChange) OnThemeChange(this);
  }
  void RefreshThemeState();
  void ThemeChanged();
  bool ThemesEnabled();
  HTHEME ThemeHandle(std::int32_t Index);
  void CloseThemes();
  void PaintElement(HDC DC, const TThemePartState& Details, const RECT& Rect, const RECT* ClipRect);
  void PaintText(HDC DC, const TThemePartState& Details, const std::u16string& Text, const RECT& Rect, DWORD Flags,
                 DWORD Flags2);
  void PaintIcon(HDC DC, const TThemePartState& Details, const RECT& Rect, HIMAGELIST ImageList, std::int32_t Index);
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
