#pragma once
// The parameter of a parameterised command (ids 200000-217999), as
// ExecuteWithParam hands it to the executor. The caller owns it; each id
// reads only its own fields:
//   200600 Text the file name, Folder the Favorites subfolder ("" the folder itself)
//   202500 Text the hyperlink target
//   206100 Value the percent, Mode the zoom mode (0 fixed percent, 1-4 presets)
//   206200 ZoomIn, Anchor (the window point kept in place, when HasAnchor), Value the step in percent
//   212100 Text the font name
//   212200 Value the size in half points
//   212300, 212400, 212500 Value the colour or kind, -1 unset
//   204000 Mode 2, Value the source and Target the target keyboard layout
//   204500 Folder the folder the Open Picture dialog opens in ("" where it was)
//   209050 Text the style name
//   209150 Value the outline level (0-8 headings, 9 body text)
//   215100 Value the cells' shading colour
#include <cstdint>
#include <string>

#include "document/model/Doc.h"

struct TCommandParam {
  std::string Text;
  std::string Folder;
  std::int32_t Value = 0;
  std::int32_t Target = 0;
  std::uint8_t Mode = 0;
  bool ZoomIn = false;
  bool HasAnchor = false;
  TDocPoint Anchor;
};

#include <functional>
#include <vector>

class TCommandManager;

// What the parameterised commands ask of the shell above.
struct TParamCommandHooks {
  // The document window arranges its controls and view area again.
  std::function<void(TDoc&)> ArrangeDocWindow;
  // The document window zooms one step in or out (Ctrl: 10 %) keeping the
  // centre of its view in place, as the magnifying glass does at a point.
  std::function<void(TDoc&, bool ZoomIn)> ZoomAtViewCentre;
  // The other document of side-by-side viewing with synchronized scrolling
  // that zooms along with Doc (nil when none).
  std::function<TDoc*(TDoc&)> ZoomPartner;
  // Replaces the Format Brush's character format.
  std::function<void(const TCharFormat&)> SetBrushCharFormat;
  // The Open Picture dialog, in Folder (empty: where it was last, else the
  // user's pictures folder); the files chosen. False when cancelled.
  std::function<bool(const std::string& Folder, std::vector<std::string>& Files)> ChoosePictures;
};
TParamCommandHooks& ParamCommandHooks();

// Marks side-by-side off while the partner document zooms along.
class TZoomPartnerGuard {
 public:
  TZoomPartnerGuard();
  ~TZoomPartnerGuard();
  TZoomPartnerGuard(const TZoomPartnerGuard&) = delete;
  TZoomPartnerGuard& operator=(const TZoomPartnerGuard&) = delete;

 private:
  std::function<TDoc*(TDoc&)> Saved;
};

// Plugs the parameterised commands built so far (zoom, zoom step, font
// family, style, outline level, pictures, cell shading, favourites,
// hyperlinks) into the manager.
void PlugParamCommands(TCommandManager& Manager);
