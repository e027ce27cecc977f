#pragma once
// TListManager: the Control Board's "Lists" page. The active document's
// lists as a column of previews captioned "List n", filtered by kind; the
// highlighted list is what the page's commands (9331-9335) act on, and a
// double click (9330) selects the list's paragraphs. Hovering an item shows
// its paragraphs through the location preview. The refresher keeps the page
// in step with the document.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/history/ChangeStamp.h"
#include "ui/dialogs/lists/ListPreviewDrawing.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ProgramLists.h"

class TAutoList;
class TComboBox;
class TCompoundFragment;
class TDoc;
class TForm;
class TLabel;
struct TListPreviewItem;

// The Lists page's filter: 0-2 only lists of that kind, 3 all.
constexpr std::int32_t lfBulleted = 0, lfNumbered = 1, lfOutline = 2, lfAll = 3;
bool ListPassesFilter(const TAutoList& List, std::int32_t Filter);

// A list as the page found it: used by a paragraph directly, through a
// paragraph's style, and the first style that uses it (-1 none).
struct TPageList {
  TAutoList* List = nullptr;
  bool Direct = false, ThroughStyle = false;
  std::int32_t FirstStyle = -1;
};
// The lists of Doc that pass Filter, in the order of their first paragraph,
// then the lists only styles use.
std::vector<TPageList> CollectPageLists(TDoc& Doc, std::int32_t Filter);
// The paragraphs of List in the main text and notes (a cell end mark left
// out when not every paragraph of its cell is in the list) into Fragments;
// true when there are any.
bool CollectListParagraphs(TDoc& Doc, const TAutoList& List, TCompoundFragment& Fragments);

class TListManListBox : public TNonFlickListBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TNonFlickListBox::TNonFlickListBox;

 protected:
  // The mouse leaving ends the hover preview.
  void Dispatch(TMessage& Message) override;
};

class TListManager : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TListManager(TComponent* AOwner);

  TLabel* ShowLabel = nullptr;
  TComboBox* FilterBox = nullptr;
  TListManListBox* ListBox = nullptr;
  // What the page shows: the document's lists and a copy of each for drawing.
  TDoc* ShownDoc = nullptr;
  std::vector<TPageList> Lists;
  std::vector<std::unique_ptr<TAutoList>> Copies;
  std::vector<TListPreviewMetrics> PreviewMetrics;
  bool Ready = false, FilterLoaded = false, ResizePending = false;
  // How often the items were rebuilt.
  std::int32_t Rebuilds = 0;
  // The lists last collected from the document, with the document and the
  // filter they were collected for: the refresher walks the paragraphs again
  // only when the document changed or the filter did.
  std::vector<TPageList> Collected;
  TDocStamp CollectedFrom;
  std::int32_t CollectedFilter = -1;
  std::int32_t Collections = 0;

  // The highlighted list (nil none).
  TAutoList* HighlightedList() const;
  void UpdateLayout(std::int32_t AWidth, std::int32_t AHeight);
  void UpdateColors();
  void DrawItem(std::int32_t Index, RECT R, std::uint16_t State);
  // Selects the highlighted list's paragraphs in the document (command 9330).
  void SelectList();
  void FilterChange();
  void HoverAt(std::int32_t Y);
  // The full-size preview: the item at a screen point whose miniature does
  // not show the whole list, and its painting into the preview window.
  bool PreviewItemAt(POINT Mouse, TListPreviewItem& Item);
  void PaintFullPreview(TForm& Window, std::int32_t Index);
  void Paint() override;

 protected:
  ~TListManager() override;
  // The height of an item's caption "List n".
  std::int32_t CaptionHeight();
  void Dispatch(TMessage& Message) override;
};

// Brings the page up to date with the active document.
void RefreshListPage(TListManager& Page);
// The page (nil until made).
TListManager* ListPage();
// Fills the runners HighlightedList and SelectHighlightedList and the list
// numbering's stale-page hook.
void InstallListPage();
