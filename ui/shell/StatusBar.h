#pragma once
// TStatusBar: the strip at the bottom of the main window. It paints the
// panels whose texts the update pass builds (BuildStatusTexts), answers
// clicks on them, runs the zoom slider, and gives way to a message or a
// progress bar during long operations. The arithmetic is StatusPanels.
#include <array>
#include <cstdint>
#include <string>

#include "ui/framework/controls/GraphicControls.h"
#include "ui/shell/StatusBarHooks.h"
#include "ui/shell/StatusPanels.h"

class TDoc;
class THyperBox;
struct THintInfo;


class TStatusBar : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TStatusBar(TComponent* AOwner);

  std::int32_t TextInset = 6, TextTop = 3, Unit = 1;
  std::uint32_t Shown = DefaultStatusPanels;
  std::uint32_t Hidden = 0;
  std::array<std::string, StatusPanelCount> Texts;
  TPanelWidths Widths{};
  std::uint8_t HoveredPanel = NoStatusPanel, PressedPanel = NoStatusPanel;
  TSliderPart HoveredPart = spNone, PressedPart = spNone;
  bool MouseInside = false;
  bool Stepped = false;
  std::int32_t RepeatCount = 0, RepeatTime = 0, ThumbClickTime = 0;
  // The message that takes the bar over: 0 none, 1 progress, 2 message.
  std::uint8_t MessageKind = 0;
  std::string MessageText;
  TStatusProgress Progress;
  // The view mode the texts were last built for (255 none yet).
  std::uint8_t LastViewMode = 255;
  // The counts are those of the selection, or the sums of the documents
  // selected on the document bar; two or more documents are selected there.
  bool CountsOfSelection = false, CountsOfSelectedDocs = false, SeveralSelected = false;
  // What panels 4 and 6 draw, kept with the texts.
  TStatusIcons Icons;
  TSpellSnapshot Spelling;

  // The bar's height for its font.
  std::int32_t NeededHeight();
  void ArrangePanels();
  RECT GetPanelRect(int Panel);
  std::uint8_t PanelAt(POINT P);
  TSliderRects GetSliderRects();
  void SetMessage(std::uint8_t Kind, const std::string& Text);
  void SetProgress(std::int32_t Position);
  // The context panel: what the highlighting of the selected text's
  // instances found, with its links (made on first use; hidden without a message).
  THyperBox* ContextBox = nullptr;
  RECT ContextRect{0, 0, 0, 0};
  // Fills the panel texts from the active document and shows or hides the bar.
  void BuildStatusTexts();
  // A link of the context panel: 1 selects the instances, 2 the options
  // menu at the screen point, 3 help, 4 ends the highlighting.
  void ContextLinkClick(std::int32_t Id, POINT Screen);
  // Link 1 came under the mouse or left it: the instances' location preview
  // begins or ends.
  void ContextHotLinkChanged();
  // The document whose instances link 1 is previewing (nil: none).
  TDoc* PreviewingInstances = nullptr;
  // One step of a held zoom button (the main window's timer 100).
  void StepZoom();
  void Paint() override;
  // Draws the bar on the canvas's current surface.
  void Render();

 protected:
  ~TStatusBar() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void ApplyZoom(std::int32_t Zoom);
  void PanelClick(std::uint8_t Panel, POINT P);
  void PaintPanel(int Panel, const RECT& R);
  void UpdateHint(POINT P);
  // The hint of the panel under the mouse goes above the bar, at the
  // panel's left (the slider's button or thumb: theirs; the track: the mouse).
  void PlaceHint(THintInfo& Info);
  // The right click's pop-up over the panel at P.
  void ShowPanelPopup(POINT P);
  void UpdateContextPanel(TDoc* Doc);
};

TStatusBar* GetStatusBar();
TStatusBar* CreateStatusBar(TWinControl& Form);
