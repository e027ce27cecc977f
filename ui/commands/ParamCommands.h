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
#include <cstdint>
#include <string>

#include "document/model/Doc.h"

struct TCommandParam {
  std::string Text;
  std::string Folder;
  std::int32_t Value = 0;
  std::uint8_t Mode = 0;
  bool ZoomIn = false;
  bool HasAnchor = false;
  TDocPoint Anchor;
};

class TCommandManager;
// Plugs the parameterised commands built so far (zoom, zoom step, font
// family, favourites, hyperlinks) into the manager.
void PlugParamCommands(TCommandManager& Manager);
