#pragma once
// The square toolbar-style buttons under the border preview of the Table
// Properties dialog, showing one of the extra toolbar glyphs.
#include <cstdint>
#include <functional>
#include <string>

class TComponent;
class TControl;
class TWinControl;

// A button of Side x Side pixels (one wider when that keeps the glyph
// centred) at Left, Top in Parent.
TControl* CreateBorderButton(TComponent* Owner, TWinControl* Parent, std::int32_t Left, std::int32_t Top,
                             std::int32_t Side, const std::string& Hint, std::function<void()> Click);
// Shows the extra toolbar glyph Number (1000000000 + Number).
void SetBorderButtonGlyph(TControl* Button, std::int32_t Number);
