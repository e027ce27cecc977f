// The list of standard control classes registered at start-up.
#include "platform/controls/ControlClasses.h"

#include "platform/controls/Buttons.h"
#include "platform/controls/CommonControls.h"
#include "platform/controls/ListBoxes.h"
#include "platform/controls/TextMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/themes/VisualStyles.h"
#include "platform/window/WindowDC.h"
#include "platform/window/WindowExtras.h"

// One registration call per class, in the class's own source file.
void RegisterEditClass();

ATOM RegisterControlClass(const WCHAR* Name, WNDPROC Proc, UINT Style, HCURSOR Cursor, HBRUSH Background) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.style = Style | CS_GLOBALCLASS;
  cls.lpfnWndProc = Proc;
  cls.cbWndExtra = sizeof(void*);
  cls.hCursor = Cursor;
  cls.hbrBackground = Background;
  cls.lpszClassName = Name;
  ATOM atom = RegisterSystemClass(cls);
  MarkProcWide(Proc);
  return atom;
}

void RegisterControlClasses() {
  RegisterEditClass();
  RegisterButtonClass();
  RegisterStaticClass();
  RegisterListBoxClass();
  RegisterComboBoxClass();
  RegisterScrollBarClass();
  RegisterTabControlClass();
  RegisterTrackBarClass();
  RegisterProgressClass();
  RegisterUpDownClass();
}

void EnsureControlDrawing() {
  // Cheap and idempotent; made again when something put other hooks in place.
  InstallGdiWindowDCs();
  TWindowDCHooks hooks = WindowDCHooks();
  if (hooks.DrawThemedScrollBar != &DrawThemedScrollBar) {
    hooks.DrawThemedScrollBar = &DrawThemedScrollBar;
    hooks.DrawThemedClientEdge = &DrawThemedClientEdge;
    SetWindowDCHooks(hooks);
  }
}
