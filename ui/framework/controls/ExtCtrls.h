#pragma once
// Lightweight controls of the forms: a surface its owner paints, a picture
// (stretched with halftone resampling, centred or at its own size) or a
// system icon, frames
// and separator lines, and a container panel with bevels and a caption.
#include <cstdint>
#include <memory>

#include "core/graphics/Picture.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/StdCtrls.h"

class TPaintBox : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;
  void Paint() override;
};

class TImage : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TImage(TComponent* AOwner);

  std::unique_ptr<TPicture> Picture;
  bool AutoSize = false;
  bool Stretch = false;
  bool Center = false;
  bool Transparent = false;
  bool Drawing = false;
  // A system icon shown at its own size in place of the picture (not owned).
  HICON IconHandle = nullptr;

  // Where the picture goes in the control.
  RECT DestRect() const;
  void Paint() override;
  void PictureChanged(TObject* Sender);
  void SetAutoSize(bool Value);
  void SetCenter(bool Value);
  void SetStretch(bool Value);
  void SetTransparent(bool Value);
  void SetPicture(TPicture* Value) { Picture->Assign(Value); }
  void SetIconHandle(HICON Value);

 protected:
  ~TImage() override;
};

enum TBevelStyle : std::uint8_t { bsLowered = 0, bsRaised = 1 };
enum TBevelShape : std::uint8_t { bsBox = 0, bsFrame = 1, bsTopLine = 2, bsRect = 3 };

class TBevel : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TBevel(TComponent* AOwner);
  TBevelStyle Style = bsLowered;
  TBevelShape Shape = bsBox;
  void Paint() override;
};

enum TPanelBevel : std::uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };
// The panel's border: 0 none, 1 single (the values of TFormBorderStyle's bsNone and bsSingle).
using TBorderStyle = std::uint8_t;
constexpr TBorderStyle PanelBorderSingle = 1;

class TPanel : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPanel(TComponent* AOwner);

  TPanelBevel BevelInner = bvNone;
  TPanelBevel BevelOuter = bvRaised;
  std::int32_t BevelWidth = 1;
  std::int32_t BorderWidth = 0;
  TBorderStyle BorderStyle = 0;
  TAlignment Alignment = taCenterJustify;

  void FillWindowParams(TCreateParams& Params) override;
  void AlignChildren(TControl* Control, RECT& Rect) override;
  void Paint() override;
  void SetBevelInner(TPanelBevel Value);
  void SetBevelOuter(TPanelBevel Value);
  void SetBevelWidth(std::int32_t Value);
  void SetBorderWidth(std::int32_t Value);
  void SetBorderStyle(TBorderStyle Value);
  void SetAlignment(TAlignment Value);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void Changed();
};

void RegisterExtControls();
