// The engine's shared objects that live from start-up to shutdown: the
// off-screen surface and caret bitmap, and the font, colour, kerning, style,
// tab and keyboard-layout managers.
#include "core/graphics/ServiceBitmap.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/text/Kerning.h"
#include "core/text/Languages.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "ui/shell/Startup.h"

void CreateSharedObjects() {
  CreateServiceBitmaps();
  GetFontManager();
  GetColorManager();
  GetKerningManager();
  GetStyleManager();
  GetTabManager();
  GetLayoutManager();
}

void FreeSharedObjects() {
  FreeServiceBitmaps();
  FreeLayoutManager();
  FreeLangManager();
}

