#pragma once
// When a toolbar's overflow pop-up opens and closes: the toolbar's 50 ms
// timer asks this with what it sees of the mouse, the menus and the program;
// it opens after the mouse has rested inside the toolbar for 500 ms and
// closes 200 ms after the mouse left the toolbar, its pop-up and its banner.
#include <cstdint>

struct TOverflowView {
  bool Usable = true;  // the toolbar is visible, the main window enabled, the program active
  bool Customizing = false;  // customization mode is on
  bool BeingCustomized = false;  // this is the toolbar being customized
  bool OverToolbar = false;
  bool OverToolbarInside = false;  // over the toolbar shrunk by the spacing on every side
  bool OverPopup = false;
  bool OverBanner = false;
  bool OwnMenuActive = false;  // a menu or combo box of this toolbar is active
  bool OtherMenuActive = false;  // another toolbar's menu or combo box is active
  bool CaptureHeld = false;
  bool FocusInPopup = false;
  bool DocumentTracking = false;  // the active document window tracks a mouse drag
};

enum class TOverflowAction : std::uint8_t { None, Open, Close };

class TOverflowTimer {
 public:
  bool Open = false;
  std::uint32_t EnterTick = 0;
  std::uint32_t LeaveTick = 0;

  // One check at Now (tick count); the caller opens or closes the pop-up as
  // told (Open follows).
  TOverflowAction Check(std::uint32_t Now, const TOverflowView& View);
  void Opened() { Open = true, EnterTick = 0, LeaveTick = 0; }
  void Closed() { Open = false, EnterTick = 0, LeaveTick = 0; }
};
