#pragma once
// The magnifier of the character maps: a borderless pop-up above the
// selected cell that shows its character large. It never takes the
// activation; presses on it go to the map below, and a quick second click
// on the enlarged character is the map's double click.
#include <cstdint>
#include <string>

#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/Form.h"

class TCharMapGrid;
class TSymbolLargePreviewForm;

// The magnifier's face: the character in the large font on the highlight
// colour, and the presses that belong to the map.
class TSymbolLargeView : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSymbolLargeView(TSymbolLargePreviewForm* AForm);
  TSymbolLargePreviewForm* Form;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  // The hint: a favourite's font and code ("" for the main map).
  std::string HintText() const;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  // A point of the magnifier as the map sees it.
  POINT mapPoint(int X, int Y) const;
  // The central cell-sized area, where a quick second click inserts.
  bool inCentre(int X, int Y) const;
};

class TSymbolLargePreviewForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSymbolLargePreviewForm(TComponent* AOwner);
  // The map whose selection is shown (not owned).
  TCharMapGrid* Map = nullptr;
  TSymbolLargeView* View = nullptr;
  // Shows the map's selection over the screen rectangle Cell, or hides.
  void Place(TCharMapGrid* AMap, const RECT* Cell);

 protected:
  void Dispatch(TMessage& Message) override;
};
