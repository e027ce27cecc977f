#pragma once
// The small "Character map" button of the AutoCorrect dialogs: the toolbar's
// character-map glyph, framed; a click opens the symbol chooser.
#include <string>

class TCommandBarButton;
class TWinControl;

// A new button on Parent (placed by the caller).
TCommandBarButton* MakeCharMapButton(TWinControl* Parent);
// The font the chooser offers: "Arial Unicode MS" when installed, else "Arial".
std::string SymbolChooserFont();
