// The "Character map" buttons of the AutoCorrect dialogs.
#include "ui/dialogs/autocorrect/CharMapButton.h"

#include <algorithm>

#include "core/text/FontManager.h"
#include "core/ui/Scaling.h"
#include "ui/framework/controls/Control.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/ToolbarImages.h"

// Builds the map button, owned by and placed on Parent, leaving bounds and click handler to the
// caller, and names the symbol chooser's font, which is "Arial" also when there is no font
// manager.
TCommandBarButton* MakeCharMapButton(TWinControl* Parent) {
  auto* button = new TCommandBarButton(Parent);
  button->SetParent(Parent);
  button->Hint = "Character map";
  button->Framed = true;
  button->ImageIndex = std::max(0, GetCommandImageIndex(FirstExtraToolbarImage + 18));
  button->GlyphWidth = button->GlyphHeight = ScaleUI(16);
  return button;
}

std::string SymbolChooserFont() {
  const TFontManager* fm = GetFontManager();
  return fm && fm->IndexOfFamily("Arial Unicode MS") >= 0 ? "Arial Unicode MS" : "Arial";
}
