#pragma once
// The toolbar combo boxes (zoom, style, outline level, font and font size):
// the box class, and their lists and texts from the active document or, while
// the Format Brush is the mouse tool, from the brush.
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/framework/controls/AdvComboBox.h"
#include "ui/shell/ToolbarComboLists.h"

class TCommandBarComboBox : public TAdvComboBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCommandBarComboBox(TComponent* AOwner);
  // Cleared whenever the program sets the text.
  std::uint8_t UserEdited = 0;
  // The command's place in the toolbar's id list (customization drags).
  std::int32_t ListIndex = -1;
  // The items as last filled: text and object of each, in list order.
  std::vector<TComboItem> Shown;
  // The preview beside the open list (style, font and font-size boxes).
  TComboBoxHint* Preview = nullptr;

  // Set by the toolbar: the mouse came onto the box (unless its list is
  // open), left it, and the list is about to open.
  std::function<void()> OnHoverStart, OnHoverEnd, OnListOpening;
  // A mouse press activates the box (inside an overflow pop-up, the pop-up
  // comes to the top).
  std::function<void()> OnMouseActivate;

  // Replaces the list; the objects go with the items.
  void SetList(const std::vector<TComboItem>& Items);

 protected:
  void Dispatch(TMessage& Message) override;
};

// What the preview hint of a box draws for the item under selection; filled
// by the toolbar manager.
using TComboPreviewPaint = std::function<void(TCommandBarComboBox& Box, TComboBoxHint& Hint, TCanvas& Canvas,
                                              std::int32_t Index)>;
TComboPreviewPaint& ToolbarComboPreview();

// Fills a box made for a toolbar (its Tag is the command id) outside
// customization mode, and attaches the preview hint where the box has one.
void FillToolbarComboBox(TCommandBarComboBox& Box);
// Shows the active document's value. The style box's list is checked
// against the document's styles and refilled when a style was added,
// removed or renamed; StylesChanged also closes its open list.
void RefreshToolbarComboBox(TCommandBarComboBox& Box, bool StylesChanged);

// The style box's list: the document's display names sorted, each with its
// style index.
class TDoc;
std::vector<TComboItem> StyleListItems(const TDoc& Doc);
// The font-size list of the options: points as text, half points as object.
std::vector<TComboItem> FontSizeItems();
