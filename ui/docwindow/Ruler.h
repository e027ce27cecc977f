#pragma once
// TRuler: the horizontal or the vertical ruler of a document window. It keeps
// a snapshot of what it shows (TRulerState); UpdateFromDoc takes a new one
// from the document and draws again only when the two differ.
#include <cstdint>

#include "ui/docwindow/RulerScale.h"
#include "ui/framework/controls/GraphicControls.h"

class TDocForm;

// Everything a ruler shows, compared field by field.
struct TRulerState {
  std::uint8_t ViewMode = 0;
  std::int32_t Zoom = 100;
  std::int32_t PixelsPerInch = 96;
  std::uint8_t Unit = 1;
  // The caret's page in window pixels and its margins in twips (the outside
  // margin on the left on mirrored even pages).
  std::int32_t PageLeft = 0, PageTop = 0, PageRight = 0, PageBottom = 0;
  std::int32_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  std::int32_t TextWidth = 0;
  // The caret paragraph's indents (twips).
  std::int32_t LeftIndent = 0, FirstIndent = 0, RightIndent = 0;
  bool operator==(const TRulerState&) const = default;
};

// The ruler's strips in ruler pixels along its length.
struct TRulerGeometry {
  std::int32_t PageStart = 0, PageEnd = 0;
  std::int32_t TextStart = 0, TextEnd = 0;
  bool Margins = true;  // the margin areas are drawn in their colour
};
// The strips of a snapshot; the horizontal ruler in draft view shows no margins.
TRulerGeometry ComputeRulerGeometry(const TRulerState& S, bool Vertical, std::int32_t ZoomedPpi);

class TRuler : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TRuler(TComponent* AOwner);

  bool Vertical = false;
  bool Rendered = false;
  TRulerState Shown;
  TDocForm* Form = nullptr;
  // The ruler's thickness at the screen's pixels per inch.
  static std::int32_t Thickness();

  // Takes a snapshot from the document; repaints when it changed.
  void UpdateFromDoc();
  TRulerState TakeSnapshot() const;
  void Paint() override;

 protected:
  ~TRuler() override;
  void Dispatch(TMessage& Message) override;
};
