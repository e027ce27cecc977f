#pragma once
// The pop-up string browser: a borderless, stay-on-top list over the main
// window from which the user picks one string with the mouse or the keys,
// typing the start of a string to find it. A list taller than three quarters
// of the screen gets two rows of navigation buttons (first page, page up,
// line up above; line down, page down, last page below) that repeat while
// held. The choice goes to a callback; the pop-up then frees itself. The top
// row and the selection are remembered for the next opening while their
// strings stay the same.
//
// Where everything goes is computed by LayoutStringBrowser apart from the
// window; the form only paints and handles input.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TBitmap;
class TDoc;

// The navigation buttons.
enum TBrowseButton : std::int32_t {
  bbFirstPage = 0,
  bbPageUp = 1,
  bbLineUp = 2,
  bbLineDown = 3,
  bbPageDown = 4,
  bbLastPage = 5,
  bbNone = 6
};

struct TStringBrowserLayout {
  bool Scrolling = false;
  std::int32_t VisibleRows = 0;
  std::int32_t Width = 0, Height = 0;
  RECT ListRect{};
  std::array<RECT, 6> ButtonRects{};
};
// Count strings of rows RowHeight high, the widest text TextWidth, on a
// screen of ScreenWidth x ScreenHeight.
TStringBrowserLayout LayoutStringBrowser(std::int32_t Count, std::int32_t RowHeight, std::int32_t TextWidth,
                                         std::int32_t ScreenWidth, std::int32_t ScreenHeight);
// The top row after a click of Button.
std::int32_t ScrollByButton(std::int32_t Button, std::int32_t TopRow, std::int32_t VisibleRows, std::int32_t Count);
// Where the pop-up's top-left corner goes for a requested point: kept in the
// work area, moved left at its right edge and to 0 when negative, opened
// above the point when it would pass the bottom and there is room there,
// else aligned to the bottom.
POINT PlaceStringBrowser(POINT At, SIZE Form, const RECT& WorkArea);

// The x of a position that asks for the pop-up centred over the main window.
constexpr std::int32_t CenterOverMainWindow = static_cast<std::int32_t>(0x80000000u);

class TBrowseStrListForm : public TPopupStayOnTopForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TBrowseStrListForm(TComponent* AOwner);

  std::vector<std::string> Strings;
  std::function<void(std::int32_t Index)> OnChoose;
  std::int32_t RowHeight = 0;
  TStringBrowserLayout Layout;
  std::int32_t TopRow = 0;
  std::int32_t Selection = 0;
  std::int32_t PressedButton = bbNone;
  std::int32_t RepeatCount = 0;
  std::string Typed;
  // Enabled glyphs in the upper half, disabled ones in the lower.
  std::unique_ptr<TBitmap> Glyphs;

  // Takes the strings and lays the pop-up out at a screen point.
  void Setup(std::vector<std::string> Items, POINT At);
  std::int32_t Count() const { return static_cast<std::int32_t>(Strings.size()); }
  bool ButtonEnabled(std::int32_t Button) const;

  // Input, in client coordinates (the window's messages come here).
  void MouseDown(std::int32_t X, std::int32_t Y);
  void MouseMove(std::int32_t X, std::int32_t Y);
  void MouseUp(std::int32_t X, std::int32_t Y);
  // One tick of the auto-repeat timer with the pointer at X, Y.
  void RepeatTick(std::int32_t X, std::int32_t Y);
  // A key (VK_*); true when the pop-up took it.
  bool KeyDown(WORD Key);
  // A typed character (incremental search).
  void TypeChar(char Ch);
  // Calls OnChoose with the selection and releases the pop-up.
  void Choose();
  // Closes and frees the pop-up (later, from the message loop).
  void Release();
  bool Released = false;

  void Paint() override;

 protected:
  ~TBrowseStrListForm() override;
  void Dispatch(TMessage& Message) override;

 private:
  void select(std::int32_t Row);
  void scrollTo(std::int32_t Top);
  void pressButton(std::int32_t Button);
  std::int32_t rowAt(std::int32_t X, std::int32_t Y) const;
  std::int32_t buttonAt(std::int32_t X, std::int32_t Y) const;
  void placeCaret();
  void loadGlyphs();
  void paintRow(std::int32_t Row);
  bool Focused = false;
};

// Shows the pop-up (not modal) with Strings; nothing for an empty list. At
// is a screen point; an x of CenterOverMainWindow centres it over the main
// window. OnChoose gets the index of the chosen string.
TBrowseStrListForm* ShowStringBrowser(const std::vector<std::string>& Strings, POINT At,
                                      std::function<void(std::int32_t Index)> OnChoose);
// The pop-up shown now (nil none); hiding transient pop-ups releases it.
TBrowseStrListForm* CurrentStringBrowser();
// Forgets the remembered top row and selection.
void ForgetStringBrowserPlace();

// The document's bookmarks in the pop-up, centred over the main window;
// choosing one goes there (command 4538).
void ShowBookmarkBrowser(TDoc& Doc);
