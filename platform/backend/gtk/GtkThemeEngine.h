#pragma once
// The visual styles' engine on GTK: each class, part and state of a control
// drawn as GTK's theme draws the matching CSS node (a button, a check, an
// entry, a scroll bar's slider) with gtk_render_*. This header includes no
// GTK header.
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/themes/ThemeEngine.h"

class TGtkThemeEngine : public TThemeEngine {
 public:
  TGtkThemeEngine();
  ~TGtkThemeEngine() override;
  TGtkThemeEngine(const TGtkThemeEngine&) = delete;
  TGtkThemeEngine& operator=(const TGtkThemeEngine&) = delete;

  std::string ThemeName() override;
  bool DrawPart(cairo_t* Cr, TThemeClass Class, int Part, int State, int Width, int Height) override;
  TThemeMargins ContentMargins(TThemeClass Class, int Part, int State) override;
  COLORREF TextColor(TThemeClass Class, int Part, int State) override;
  bool PartiallyTransparent(TThemeClass Class, int Part, int State) override;
  void Reset() override;

  struct TNodes;

 private:
  std::unique_ptr<TNodes> Nodes;  // style contexts by CSS selector path, made on first use
  std::map<std::tuple<int, int, int>, bool> Transparency;
};
