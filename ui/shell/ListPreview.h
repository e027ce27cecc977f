#pragma once
// Full-size previews for narrow lists. A control that shows items too small
// to read registers as a host: asked where the mouse is, it answers whether
// an item is there, where a small "Full preview" button goes and how large
// the item is at full size. The idle pass shows that button beside the item;
// a click on it opens a borderless window that the host paints at full
// size, which goes away on a click, a key or losing the focus.
#include <cstdint>
#include <functional>

#include "ui/framework/forms/Form.h"

class TCommandBarButton;

// An item under the mouse, as its host describes it.
struct TListPreviewItem {
  POINT Button{0, 0};         // screen position of the preview button
  std::int32_t Data = 0;      // handed back to the host's painting
  SIZE Extent{0, 0};          // the item's full size
  std::int32_t ItemOffset = 0;  // how far the item's top lies above the button
};

struct TListPreviewHost {
  TControl* Control = nullptr;
  // Whether an item lies at the screen point; fills the item when it does.
  std::function<bool(POINT Mouse, TListPreviewItem& Item)> Hit;
  // Paints the item at full size on the preview window's canvas.
  std::function<void(TForm& Window, const TListPreviewItem& Item)> Paint;
};

void AddListPreviewHost(const TListPreviewHost& Host);
void RemoveListPreviewHost(TControl* Control);

// The preview window's screen rectangle for an item: from its button, one
// pixel out and up by the item's offset, its full size plus the frame;
// moved left or up to stay inside the work area, never past its left or top.
RECT PlaceListPreview(const TListPreviewItem& Item, const RECT& WorkArea);

// The small window with the preview button.
class TFullListPreviewButtonForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFullListPreviewButtonForm(TComponent* AOwner);
  TCommandBarButton* Button = nullptr;
  // The host of the item shown (no control: none).
  TListPreviewHost Host;
  TListPreviewItem Item;
  void OpenPreview(TObject* Sender);
  void Paint() override;

 protected:
  ~TFullListPreviewButtonForm() override;
  void Dispatch(TMessage& Message) override;
};

// The preview window (at most one).
class TFullListPreviewForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  TFullListPreviewForm(TComponent* AOwner, const TListPreviewHost& Host, const TListPreviewItem& Item);
  TListPreviewHost Host;
  TListPreviewItem Item;
  void Paint() override;

 protected:
  ~TFullListPreviewForm() override;
  void Dispatch(TMessage& Message) override;
};

TFullListPreviewButtonForm* GetListPreviewButton();
TFullListPreviewForm* GetListPreviewWindow();
// The host and item under the screen point Mouse; false when there is none.
bool FindListPreviewItem(POINT Mouse, TListPreviewHost& Host, TListPreviewItem& Item);
// One step of the idle pass: the button follows the item under the mouse.
void TrackListPreview();
