#pragma once
// The colours of the program's toolbar appearance, which its own scroll bars,
// tree views, menus and hyperlink boxes paint with. The framework starts them
// in the classic system colours; the shell sets them from the chosen toolbar
// style.
#include "platform/WinTypes.h"

struct TToolbarAppearance {
  COLORREF Face = 0;            // buttons at rest
  COLORREF Track = 0;           // the track of a scroll bar: a variant of Face
  COLORREF Pressed = 0;         // a pressed button's fill
  COLORREF HighlightFrame = 0;  // frame of a hot or pressed button
  COLORREF Glyph = 0;
  COLORREF PressedGlyph = 0;
  COLORREF TreeAncestor = 0;    // tree views: the lines to an item's ancestors
  COLORREF Link = 0;
  COLORREF ActiveLink = 0;
  COLORREF MenuText = 0;
  COLORREF DisabledMenuText = 0;
  bool Dark = false;            // no channel of Face above 80
};

// The one record, in the classic colours until the shell changes it.
TToolbarAppearance& ToolbarAppearance();
// The classic colours from the current system colours.
TToolbarAppearance ClassicToolbarAppearance();
