// The border buttons of the Table Properties dialog (see BorderButtons.h).
#include "ui/dialogs/tables/BorderButtons.h"

#include <algorithm>

#include "core/ui/Scaling.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/ToolbarImages.h"

// Builds a toolbar-style button with a scaled glyph box, whose picture is then chosen, and can be
// changed, by number.
TControl* CreateBorderButton(TComponent* Owner, TWinControl* Parent, std::int32_t Left, std::int32_t Top,
                             std::int32_t Side, const std::string& Hint, std::function<void()> Click) {
  auto* b = new TCommandBarButton(Owner);
  b->Hint = Hint;
  b->GlyphWidth = ScaleUI(20);
  b->GlyphHeight = ScaleUI(19);
  // Equal margins need an even remainder: a Side of 25 around a glyph of 20 leaves 5, so the width
  // becomes 26 with 3 on either side.
  const std::int32_t width = Side + ((Side - b->GlyphWidth) % 2 != 0 ? 1 : 0);
  b->SetBounds(Left, Top, width, Side);
  b->OnClick = [Click = std::move(Click)](TObject*) { Click(); };
  b->SetParent(Parent);
  return b;
}

void SetBorderButtonGlyph(TControl* Button, std::int32_t Number) {
  auto* b = dynamic_cast<TCommandBarButton*>(Button);
  if (!b) return;
  // A negative index from the lookup becomes image 0.
  b->ImageIndex = std::max(0, GetCommandImageIndex(FirstExtraToolbarImage + Number));
  b->Invalidate();
}
