/*
 * Measures caption and edit text through a canvas, spreads a font name down a tree of controls,
 * and climbs the owner chain to a form to look at its active control. The functions keep no state
 * between calls, but some of them write to the objects they work on: a canvas font, a hint, the
 * fonts of children.
 */
#include "ui/framework/controls/ControlHelpers.h"

#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

std::int32_t MeasureCaptionWidth(TCanvas* Canvas, TControl& Control, bool SingleLine) {
  if (!Canvas || !Control.Font) return 0;
  Canvas->Font->Assign(Control.Font.get());
  Canvas->EnsureSelected(csHandleValid | csFontValid);
  const std::u16string text = AnsiToWide(StripAccelerators(Control.GetText()));
  RECT r{0, 0, 0, 0};
  DrawTextW(Canvas->Handle, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()), &r,
            DT_CALCRECT | (SingleLine ? DT_SINGLELINE : 0));
  return r.right - r.left;
}

void SetHintIfClipped(TControl* Edit) {
  if (!Edit) return;
  std::string text = Edit->GetText();
  std::int32_t width = 0;
  if (App && App->MainForm && App->MainForm->Canvas) {
    width = App->MainForm->Canvas->MeasureTextWidth(text);
  } else {
    // No main window yet: the control's own font on the screen.
    TCanvas canvas;
    canvas.SetHandle(ScreenDC());
    canvas.Font->Assign(Edit->Font.get());
    width = canvas.MeasureTextWidth(text);
    canvas.SetHandle(nullptr);
  }
  // Text exactly as wide as the control counts as fitting, so 100 in a Width of 100 clears the
  // hint.
  Edit->Hint = width > Edit->Width ? text : std::string();
}

void SetControlFontName(TCustomControl* Control, const std::string& Name) {
  if (!Control) return;
  Control->Font->WriteName(Name);
  Control->Canvas->Font->WriteName(Name);
  for (std::int32_t i = Control->GetControlCount(); i-- > 0;) {
    TControl* child = Control->GetControl(i);
    if (!child || child->InheritsFrom("TScrollBarEx")) continue;
    child->Font->WriteName("Arial");
    // This has to follow the Arial assignment: the recursive call then overwrites it with Name.
    if (auto* custom = dynamic_cast<TCustomControl*>(child)) SetControlFontName(custom, Name);
  }
}

bool OwnerFormActiveControlIsHotKey(TControl* Control) {
  // The search starts at the owner and stops at the first form up the chain, whether or not that
  // form has an active control.
  for (TComponent* c = Control ? Control->Owner : nullptr; c; c = c->Owner)
    if (auto* form = dynamic_cast<TForm*>(c))
      return form->ActiveControl && form->ActiveControl->InheritsFrom("THotKey");
  return false;
}
