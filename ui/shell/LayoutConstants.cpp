// The start-up rescale of the pixel constants given for 96 pixels per inch.
#include "ui/shell/LayoutConstants.h"

#include "core/graphics/Bitmap.h"
#include "document/layout/Box.h"
#include "document/model/DocObjects.h"
#include "ui/docwindow/HitTest.h"
#include "ui/docwindow/RulerEditing.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/DocBarLayout.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Startup.h"
#include "ui/shell/Toolbars.h"

// Runs the rescale of each module in turn, with no guard of its own against a second call;
// RescaleLayoutConstants adds that guard.
void ScaleLayoutConstantsToScreen() {
  RescaleToolbarLayoutConstants();
  RescaleDocBarMetrics();
  ScaleRulerConstants();
  RescaleControlMargins();
  THyperBox::RescaleLayoutSizes();
  RescaleClipThumbnailSize();
  // The hook is optional: when it is not set, the panel constants are passed over.
  if (StartupHooks().ScalePanelConstants) StartupHooks().ScalePanelConstants();
  RescaleObjectHandleHalf();
  RescaleTableHandleSize();
  RescaleEdgeMarkerSize();
  TMainForm::RescaleMinTrackSize();
}

void RescaleLayoutConstants() {
  static bool done = false;
  if (done) return;
  // Set before the screen is looked at, so the decision is made once, even when 96 scales to 96
  // and nothing is done.
  done = true;
  if (ScaleByScreenDpi(96) != 96) ScaleLayoutConstantsToScreen();
}
