#include "ui/framework/controls/ControlHelpers.h"

#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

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
    if (auto* custom = dynamic_cast<TCustomControl*>(child)) SetControlFontName(custom, Name);
  }
}

bool OwnerFormActiveControlIsHotKey(TControl* Control) {
  for (TComponent* c = Control ? Control->Owner : nullptr; c; c = c->Owner)
    if (auto* form = dynamic_cast<TForm*>(c))
      return form->ActiveControl && form->ActiveControl->InheritsFrom("THotKey");
  return false;
}
