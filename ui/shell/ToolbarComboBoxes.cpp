// The toolbar combo boxes: their lists, their texts from the active document
// or the Format Brush, and the preview hints beside the open lists.
#include "ui/shell/ToolbarComboBoxes.h"

#include <algorithm>

#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "platform/controls/ListBoxes.h"
#include "ui/framework/controls/Messages.h"
#include "ui/commands/CommandHooks.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Toolbars.h"

// ---- TCommandBarComboBox ------------------------------------------------------------------------

const TClassInfo& TCommandBarComboBox::StaticClass() {
  // The property list is the parent's, unchanged, so this class adds no properties of its own. The
  // factory lets the component system create a box from the class info, given only an owner.
  static const TClassInfo info{"TCommandBarComboBox", &TAdvComboBox::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TCommandBarComboBox(o); },
                               TAdvComboBox::StaticClass().Properties};
  return info;
}

TCommandBarComboBox::TCommandBarComboBox(TComponent* AOwner) : TAdvComboBox(AOwner) {}

// Replaces both the visible list and Shown, keeping the order given, so that position i means the
// same item in either. The preview and refresh code look items up in Shown by list position and
// depend on this.
void TCommandBarComboBox::SetList(const std::vector<TComboItem>& Items) {
  this->Items->Clear();
  for (const auto& [text, object] : Items) {
    const std::int32_t i = this->Items->Add(text);
    // The object slot carries the plain number, widened to pointer size. It is not an address: it
    // must not be dereferenced and there is nothing to free.
    this->Items->PutObject(i, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(object)));
  }
  Shown = Items;
}

// At most one hook runs per message, and the base class then gets the message in every case. The
// hook comes first, so OnListOpening can still change the items before the list appears. The
// notification code sits in the high word of WParam.
void TCommandBarComboBox::Dispatch(TMessage& M) {
  if (M.Msg == cmMouseEnter && OnHoverStart && !GetDroppedDown()) OnHoverStart();
  else if (M.Msg == cmMouseLeave && OnHoverEnd) OnHoverEnd();
  else if (M.Msg == cnCommand && HIWORD(M.WParam) == CBN_DROPDOWN && OnListOpening) OnListOpening();
  else if (M.Msg == WM_MOUSEACTIVATE && OnMouseActivate) OnMouseActivate();
  TAdvComboBox::Dispatch(M);
}

// The one paint function shared by the previews, created at first use so that no start-up order
// matters. It is empty until assigned. The hints look it up at each paint, so it may be installed
// after the boxes are filled.
TComboPreviewPaint& ToolbarComboPreview() {
  static TComboPreviewPaint paint;
  return paint;
}

namespace {

// Selects the list's item of that text when there is one, else edits the text.
// A box the user is not typing in shows the start of a text too long for it
// (selecting an item leaves the caret at the end, which showed "u Sans").
void setText(TCommandBarComboBox& Box, const std::string& Text) {
  Box.UserEdited = 0;
  // An empty text is not searched for; it takes the branch below, which deselects and clears.
  const std::int32_t index = Text.empty() ? -1 : Box.Items->IndexOf(Text);
  bool changed = false;
  if (index >= 0) {
    changed = Box.GetItemIndex() != index;
    if (changed) Box.SetItemIndex(index);
  } else {
    // Deselecting may itself change the edit text, so the text is compared only afterwards.
    if (Box.GetItemIndex() >= 0) Box.SetItemIndex(-1);
    changed = Box.GetText() != Text;
    if (changed) Box.SetText(Text);
  }
  if (changed && !Box.HasFocus && Box.IsEditableTarget()) SendMessageA(Box.GetHandle(), CB_SETEDITSEL, 0, 0);
}

// Any view mode other than the two drafts counts as print layout and so gets the longest zoom
// list.
TZoomView zoomView(const TDoc& Doc) {
  return Doc.ViewMode == vmDraft ? TZoomView::Draft
         : Doc.ViewMode == vmDraftWrapped ? TZoomView::WrappedDraft
                                          : TZoomView::PrintLayout;
}

// False while no State hook is set, so the boxes then follow the document.
bool brushActive() {
  return CommandHooks().State && CommandHooks().State(TShellState::MouseTool) == 2;
}

// Null when the hook is missing or has no format to give; callers must check.
const TCharFormat* brushCharFormat() {
  return CommandHooks().BrushCharFormat ? CommandHooks().BrushCharFormat() : nullptr;
}

// A character field of the selection, or of the brush while it is the tool;
// FormatUnset when mixed, unset or at a table row end.
std::int32_t charField(TDoc* Doc, std::int32_t TCharFormat::*Field) {
  // The brush is asked before the document, so its value shows even without one. A brush with no
  // format gives FormatUnset and does not fall back to the selection.
  if (brushActive()) {
    const TCharFormat* f = brushCharFormat();
    return f ? f->*Field : FormatUnset;
  }
  if (!Doc || IsAtRowEnd(*Doc)) return FormatUnset;
  return Doc->CurrentCharFormat.*Field;
}

// Needs a document even for the brush, whose style name is shown only if this document has a style
// of that name. An empty result makes setText clear the box.
std::string styleText(TDoc* Doc) {
  if (!Doc || !Doc->Styles) return {};
  if (brushActive()) {
    const std::string& name = ParFormatClipboard.StyleName;
    return !name.empty() && Doc->Styles->IndexOfDisplayName(name) >= 0 ? name : std::string();
  }
  if (IsAtRowEnd(*Doc)) return {};
  const TStyle* style = Doc->Styles->GetStyle(Doc->CurrentParFormat.StyleIndex);
  return style ? style->DisplayName : std::string();
}

// The position in the result is the style index; sorting here would break StyleListItems and
// StyleListNeedsRefill, which take it as such.
std::vector<std::string> styleNames(const TDoc& Doc) {
  std::vector<std::string> names;
  if (!Doc.Styles) return names;
  names.reserve(static_cast<std::size_t>(Doc.Styles->Count()));
  for (std::int32_t i = 0; i < Doc.Styles->Count(); ++i) names.push_back(Doc.Styles->GetStyle(i)->DisplayName);
  return names;
}

// The callback keeps a reference to Box, so the hint must not outlive the box.
void attachPreview(TCommandBarComboBox& Box, std::int32_t Width, std::int32_t Height) {
  Box.Preview = new TComboBoxHint(&Box, Width, Height,
                                  [&Box](TObject* Sender, TCanvas* Canvas, std::int32_t Index, RECT) {
                                    auto* hint = dynamic_cast<TComboBoxHint*>(Sender);
                                    if (hint && Canvas && Index >= 0 && ToolbarComboPreview())
                                      ToolbarComboPreview()(Box, *hint, *Canvas, Index);
                                  });
}

}  // namespace

// Sorting changes the order but each item keeps its style index: styles "Title" (0) and "Body" (1)
// give ("Body", 1), ("Title", 0). Stable sorting leaves names that compare equal in style order.
std::vector<TComboItem> StyleListItems(const TDoc& Doc) {
  std::vector<TComboItem> items;
  const std::vector<std::string> names = styleNames(Doc);
  for (std::size_t i = 0; i < names.size(); ++i) items.emplace_back(names[i], static_cast<std::int32_t>(i));
  std::stable_sort(items.begin(), items.end(),
                   [](const TComboItem& A, const TComboItem& B) { return LocaleCompareText(A.first, B.first) < 0; });
  return items;
}

// Keeps the order of the options; a stored 21 becomes ("10.5", 21).
std::vector<TComboItem> FontSizeItems() {
  std::vector<TComboItem> items;
  for (std::int32_t half : Options.General.FontSizes) items.emplace_back(FontSizeText(half), half);
  return items;
}

// The zoom box (206100) has no case here because its list depends on the view;
// RefreshToolbarComboBox fills it.
void FillToolbarComboBox(TCommandBarComboBox& Box) {
  switch (Box.Tag) {
    case 209050:
      if (TDoc* doc = GetActiveDoc()) Box.SetList(StyleListItems(*doc));
      attachPreview(Box, 200, ToolbarLayoutConstants().ComboPreviewHeights[1]);
      break;
    case 209150:
      Box.SetList(OutlineLevelItems());
      break;
    case 212100:
      if (TFontManager* fonts = GetFontManager()) {
        // The font manager writes into Items directly, bypassing SetList, so Shown is rebuilt by
        // hand. The object here is the list position, not the font's index in the manager.
        fonts->FillFontNameList(*Box.Items);
        Box.Shown.clear();
        for (std::int32_t i = 0; i < Box.Items->GetCount(); ++i) Box.Shown.emplace_back(Box.Items->Get(i), i);
      }
      attachPreview(Box, 230, ToolbarLayoutConstants().ComboPreviewHeights[3]);
      break;
    case 212200: {
      const std::vector<TComboItem> sizes = FontSizeItems();
      Box.SetList(sizes);
      // The hint is as tall as the rows it stands beside, up to 25, plus the top and bottom
      // border: 16 sizes at 13 pixels with a 1-pixel border give 210.
      const std::int32_t rows = std::min<std::int32_t>(25, static_cast<std::int32_t>(sizes.size()));
      attachPreview(Box, 120, rows * Box.ReadItemHeight() + 2 * GetSystemMetrics(SM_CYBORDER));
      break;
    }
    default:
      break;
  }
}

void RefreshToolbarComboBox(TCommandBarComboBox& Box, bool StylesChanged) {
  const bool dropped = Box.GetDroppedDown();
  // A box in use is left alone, so that typing or choosing is not overwritten. The exception is an
  // open style list whose styles changed: it is closed and refreshed even if the box has the
  // focus.
  if (Box.Tag == 209050 && StylesChanged && dropped) Box.SetDroppedDown(false);
  else if (Box.HasFocus || dropped) return;
  TDoc* doc = GetActiveDoc();
  // Must come before the cases below, which read the document's current character and paragraph
  // formats.
  if (doc) UpdateCurrentFormat(*doc);
  switch (Box.Tag) {
    case 206100: {
      if (!doc) {
        setText(Box, "");
        break;
      }
      const std::vector<TComboItem> items = ZoomListItems(zoomView(*doc));
      // Comparing counts is enough to notice a change of view: print layout has 13 items, draft 10
      // and wrapped draft 9. Two views with equal counts would need a real comparison.
      if (Box.Items->GetCount() != static_cast<std::int32_t>(items.size())) Box.SetList(items);
      setText(Box, ZoomText(doc->Zoom));
      break;
    }
    case 209050: {
      // Only when the main window reports changed styles (another document,
      // or an operation on the style list); a rename keeps the count.
      if (!StylesChanged) {
      } else if (!doc) {
        if (!Box.Shown.empty()) Box.SetList({});
      } else if (StyleListNeedsRefill(Box.Shown, styleNames(*doc))) {
        Box.SetList(StyleListItems(*doc));
        // After a refill the old position may belong to another style. Clearing it keeps setText
        // from taking an equal index for an unchanged selection.
        Box.SetItemIndex(-1);
      }
      setText(Box, styleText(doc));
      break;
    }
    case 209150: {
      const std::int32_t level = doc ? doc->CurrentParFormat.OutlineLevel : FormatUnset;
      std::int32_t index = -1;
      // The level is matched against the objects, not the positions: "Body text" is at position 0
      // with object 9, and level 0 is at position 1. No document or an unset level leaves -1,
      // which deselects.
      for (std::size_t i = 0; level != FormatUnset && i < Box.Shown.size(); ++i)
        if (Box.Shown[i].second == level) index = static_cast<std::int32_t>(i);
      if (Box.GetItemIndex() != index) Box.SetItemIndex(index);
      break;
    }
    case 212100: {
      std::string name;
      const std::int32_t font = charField(doc, &TCharFormat::Font);
      if (font != FormatUnset && GetFontManager())
        if (const TRegFont* f = GetFontManager()->GetFont(font)) name = f->Name;
      setText(Box, name);
      break;
    }
    case 212200: {
      const std::int32_t size = charField(doc, &TCharFormat::Size);
      // A size missing from the list, such as 23, is still shown, as the text "11.5".
      setText(Box, size != FormatUnset && size > 0 ? FontSizeText(size) : std::string());
      break;
    }
    default:
      break;
  }
}
