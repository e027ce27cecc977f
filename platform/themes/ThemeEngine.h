#pragma once
// What a back end gives the visual styles (VisualStyles.h): the desktop's
// theme drawing its controls. The GTK back end answers with GTK's theme
// engine; the headless back end has none, so every control draws classically.
#include <cairo.h>

#include <string>

#include "platform/gdi/GdiTypes.h"

// The classes of controls a theme draws (OpenThemeData's class names).
enum class TThemeClass { Button, Edit, Status, Toolbar, Window, ScrollBar, ComboBox, Tab, TrackBar, Spin, Progress };

// The room a part's frame and padding take on each side.
struct TThemeMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TThemeEngine {
 public:
  virtual ~TThemeEngine() = default;
  // The desktop theme's name ("Adwaita"), with its variant when it has one.
  virtual std::string ThemeName() = 0;
  // Draws the part in the state onto Cr, which is Width x Height pixels with
  // its origin at the part's top left. False when the theme has nothing to
  // draw for that part.
  virtual bool DrawPart(cairo_t* Cr, TThemeClass Class, int Part, int State, int Width, int Height) = 0;
  virtual TThemeMargins ContentMargins(TThemeClass Class, int Part, int State) = 0;
  // The text colour of the part in the state.
  virtual COLORREF TextColor(TThemeClass Class, int Part, int State) = 0;
  // Whether the part leaves some of its rectangle to what lies beneath.
  virtual bool PartiallyTransparent(TThemeClass Class, int Part, int State) = 0;
  // Forgets what it has worked out of the theme (the theme changed).
  virtual void Reset() = 0;
};
