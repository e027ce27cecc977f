// The engine's shared objects that live from start-up to shutdown: the
// off-screen surface and caret bitmap, and the font, colour, kerning, style,
// tab and keyboard-layout managers; the open documents follow a change of
// the installed fonts.
#include "core/graphics/ServiceBitmap.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/text/Kerning.h"
#include "core/text/Languages.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Startup.h"

void CreateSharedObjects() {
  CreateServiceBitmaps();
  // Fonts installed or removed while the program runs: every open document
  // is laid out again with the fonts there are now.
  // The manager lives for the process, the program may start more than once in it.
  static bool relayoutOnRefresh = false;
  if (!relayoutOnRefresh) {
    relayoutOnRefresh = true;
    GetFontManager()->AfterRefresh.push_back([] {
      if (TDocDispatcher* d = GetDocDispatcher())
        for (std::int32_t i = 0; i < d->Count(); ++i) RelayoutDocument(*d->Get(i));
    });
  }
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

