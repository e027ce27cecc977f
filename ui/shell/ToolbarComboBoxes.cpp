// Filling and refreshing the toolbar combo boxes.
#include "ui/shell/ToolbarComboBoxes.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "platform/controls/ListBoxes.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ToolbarComboLists.h"

namespace {

void setItems(TComboBox& Box, const std::vector<TComboItem>& Items) {
  Box.Items->Clear();
  for (const auto& [text, object] : Items) Box.Items->Add(text);
}

// Selects the list's item of that text when there is one, else edits the text.
// A box the user is not typing in shows the start of a text too long for it
// (selecting an item leaves the caret at the end, which showed "u Sans").
void setText(TComboBox& Box, const std::string& Text) {
  const std::int32_t index = Text.empty() ? -1 : Box.Items->IndexOf(Text);
  bool changed = false;
  if (index >= 0) {
    changed = Box.GetItemIndex() != index;
    if (changed) Box.SetItemIndex(index);
  } else {
    if (Box.GetItemIndex() >= 0) Box.SetItemIndex(-1);
    changed = Box.GetText() != Text;
    if (changed) Box.SetText(Text);
  }
  if (changed && !Box.HasFocus && Box.IsEditableTarget()) SendMessageA(Box.GetHandle(), CB_SETEDITSEL, 0, 0);
}

TZoomView zoomView(const TDoc& Doc) {
  return Doc.ViewMode == vmDraft ? TZoomView::Draft
         : Doc.ViewMode == vmDraftWrapped ? TZoomView::WrappedDraft
                                          : TZoomView::PrintLayout;
}

}  // namespace

void FillToolbarComboBox(TComboBox& Box) {
  switch (Box.Tag) {
    case 209150:
      setItems(Box, OutlineLevelItems());
      break;
    case 212100:
      if (TFontManager* fonts = GetFontManager()) fonts->FillFontNameList(*Box.Items);
      break;
    case 212200:
      for (std::int32_t half : Options.General.FontSizes) Box.Items->Add(FontSizeText(half));
      break;
    default:
      break;
  }
}

void RefreshToolbarComboBox(TComboBox& Box) {
  if (Box.HasFocus || Box.GetDroppedDown()) return;
  TDoc* doc = GetActiveDoc();
  if (doc) UpdateCurrentFormat(*doc);
  switch (Box.Tag) {
    case 206100: {
      if (!doc) {
        setText(Box, "");
        break;
      }
      const std::vector<TComboItem> items = ZoomListItems(zoomView(*doc));
      if (Box.Items->GetCount() != static_cast<std::int32_t>(items.size())) setItems(Box, items);
      setText(Box, ZoomText(doc->Zoom));
      break;
    }
    case 209150: {
      const std::int32_t level = doc ? doc->CurrentParFormat.OutlineLevel : FormatUnset;
      std::int32_t index = -1;
      if (level >= 0 && level <= 8) index = level + 1;
      else if (level == 9) index = 0;
      if (Box.GetItemIndex() != index) Box.SetItemIndex(index);
      break;
    }
    case 212100: {
      std::string name;
      const std::int32_t font = doc ? doc->CurrentCharFormat.Font : FormatUnset;
      if (font != FormatUnset && GetFontManager())
        if (const TRegFont* f = GetFontManager()->GetFont(font)) name = f->Name;
      setText(Box, name);
      break;
    }
    case 212200: {
      const std::int32_t size = doc ? doc->CurrentCharFormat.Size : FormatUnset;
      setText(Box, size != FormatUnset && size > 0 ? FontSizeText(size) : std::string());
      break;
    }
    default:
      break;
  }
}
