#pragma once
// Speed buttons: windowless buttons with one glyph and a caption, flat or
// framed, in exclusive "down" groups among their parent's buttons. Their
// glyph images live in shared image lists, one per glyph size.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ImageList.h"

// An image list of one glyph size whose slots are reused when freed.
class TGlyphList : public TImageList {
 public:
  TGlyphList(std::int32_t AWidth, std::int32_t AHeight) : TImageList(AWidth, AHeight) {}
  std::vector<bool> Used;  // one entry per slot
  std::int32_t AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(std::int32_t Index);
  std::int32_t UsedCount() const;
};

// The lists of every glyph size.
class TGlyphCache : public TObject {
 public:
  std::vector<std::unique_ptr<TGlyphList>> Lists;
  TGlyphList* GetList(std::int32_t Width, std::int32_t Height);
  // Frees a list that holds no image any more.
  void ReturnList(TGlyphList* List);
};
TGlyphCache& GlyphCache();

// The button states: up, disabled, down (held), exclusive (stays down).
enum TButtonState : std::uint8_t { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };
// Glyph placement.
enum TButtonLayout : std::uint8_t { blGlyphLeft = 0, blGlyphRight = 1, blGlyphTop = 2, blGlyphBottom = 3 };

class TButtonGlyph : public TObject {
 public:
  TButtonGlyph();
  ~TButtonGlyph() override;
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  std::unique_ptr<TBitmap> Glyph;
  TGlyphList* GlyphList = nullptr;
  std::array<std::int32_t, 4> Indexes{-1, -1, -1, -1};
  TColor TransparentColor = 0x00008080;  // olive
  TNotifyEvent OnChange;

  std::int32_t CreateGlyphImage(TButtonState State);
  void GlyphChanged(TObject* Sender);
  // Frees every image made and gives the list back.
  void Invalidate();
  void DrawGlyph(TCanvas* Canvas, POINT At, TButtonState State, bool Transparent);
  void DrawCaption(TCanvas* Canvas, const std::string& Caption, RECT Rect, TButtonState State);
  // The caption's bounds and the glyph's position in Client.
  void CalcLayout(TCanvas* Canvas, const RECT& Client, POINT Offset, const std::string& Caption, TButtonLayout Layout,
                  std::int32_t Margin, std::int32_t Spacing, POINT& GlyphPos, RECT& TextBounds);
  void Draw(TCanvas* Canvas, const RECT& Client, POINT Offset, const std::string& Caption, TButtonLayout Layout,
            std::int32_t Margin, std::int32_t Spacing, TButtonState State, bool Transparent);
};

class TSpeedButton : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSpeedButton(TComponent* AOwner);

  std::unique_ptr<TButtonGlyph> ButtonGlyph;
  bool Down = false;
  TButtonLayout Layout = blGlyphLeft;
  std::int32_t Margin = -1;
  bool Flat = false;
  TButtonState State = bsUp;
  bool DraggingButton = false;  // the left button went down on it
  bool MouseInControl = false;
  bool AllowToggle = false;
  bool Independent = false;
  bool NoTextOffset = false;
  static constexpr std::int32_t Spacing = 4;

  void Paint() override;
  void SetDown(bool Value);
  void SetFlat(bool Value);
  void SetLayout(TButtonLayout Value);
  // A small downward triangle as the glyph, placed right of the caption.
  void MakeDropArrowGlyph();

 protected:
  ~TSpeedButton() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void UpdateHover();
};

// The 8 x 8 checkerboard of button face and highlight behind a button that
// stays down; made on first use, freed by FreeButtonPattern.
TBitmap* ButtonPattern();
void FreeButtonPattern();
