#pragma once
// The large previews: a document's pages in a borderless window filling the
// screen, scrolled by its two scroll bars, keys and the wheel, and a picture in a window of its
// own at a zoom that fits the screen. Both run modally and close on a click
// or Esc.
#include <cstdint>
#include <string>

#include "ui/framework/forms/Form.h"

class TDoc;
class TGraphic;
class TPaintBox;
class TScrollBar95;
class TScrollBox;

class TDocPreviewForm : public TForm {
 public:
  TDocPreviewForm(TComponent* AOwner, TDoc& Doc);
  TDoc& Doc;
  // Along the right and the bottom; the corner between them is left blank.
  TScrollBar95* VertBar;
  TScrollBar95* HorzBar;
  // The pages are shown in the client area less the two bars.
  std::int32_t ViewWidth() const;
  std::int32_t ViewHeight() const;
  // The scroll position and its limits (the document's extent less the view).
  std::int32_t ScrollX = 0, ScrollY = 0;
  std::int32_t MaxScrollX() const;
  std::int32_t MaxScrollY() const;
  // Places the bars and lays the pages out for the view.
  void ArrangeForView();
  // The keys of the window: Esc closes; Home, End, PgUp, PgDn and the arrows scroll.
  void HandleKey(std::uint32_t Key);
  void Scroll(std::int32_t X, std::int32_t Y);
  void PaintWindow(HDC DC) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// Sizeable, the picture fills the window at a zoom that fits the screen;
// otherwise the window is borderless and maximised and the picture, at its
// natural size, sits in a scroll box that scrolls by keys and the wheel.
class TImagePreviewForm : public TForm {
 public:
  TImagePreviewForm(TComponent* AOwner, TGraphic& Graphic, bool Sizeable = true);
  TGraphic& Graphic;
  const bool Sizeable;
  // The scroll box and the picture in it (the variant without a frame only).
  TScrollBox* Scroller = nullptr;
  TPaintBox* Image = nullptr;
  // The keys of the variant without a frame: Home and PgUp to the top, End
  // and PgDn to the bottom, the arrows by the scroll box's increment.
  void HandleKey(std::uint32_t Key);
  // The zoom in percent the picture is shown at in the client area.
  std::int32_t Zoom() const;
  // Sizes the window so that the picture fits Available (screen pixels),
  // keeping its proportions; "Preview (zoom: %d%%)" becomes the caption.
  void FitInto(std::int32_t AvailableWidth, std::int32_t AvailableHeight);
  void UpdateCaption();
  // After a resize the window takes the picture's proportions again: the
  // side whose length changed decides, the client is at least 120 wide, and
  // the top-left corner stays.
  void KeepProportions();
  // While an edge of the frame is dragged (Edge a WMSZ_ value): Frame, in
  // screen coordinates, becomes the picture's proportions, scaled by the
  // dragged side (a corner by the larger ratio), the client at least 120
  // wide and the frame within the largest tracking size; the dragged edges
  // move, the opposite ones stay.
  void KeepProportionsWhileSizing(WPARAM Edge, RECT& Frame);
  void PaintWindow(HDC DC) override;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  std::int32_t lastWidth = 0, lastHeight = 0;
  bool adjusting = false;
};

// Shows Doc (kept by the caller) until the window is closed.
void ShowDocPreview(TDoc& Doc);
// Shows Graphic (kept by the caller) until the window is closed; FileName
// names the file it came from.
void ShowImagePreview(TGraphic& Graphic, const std::string& FileName, bool Sizeable = true);
