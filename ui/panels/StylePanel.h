#pragma once
// TStylePanel: the Control Board's "Styles" page. The active document's
// styles as a list of samples (each name in its style's font, size limited
// to 4..14 points) or as a tree by based-on style, with optional pop-up
// descriptions. The highlighted style is what the page's commands act on; a
// double click applies it to the selection. Each document keeps its own
// highlighted style, first visible row and expanded tree nodes.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/history/ChangeStamp.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ProgramLists.h"

class TCheckBox;
class TServiceBitmap;
class TDoc;
struct TCharFormat;
struct TParFormat;
class TLabel;
class TRadioButton;
class TStyle;
class TStyleList;
class TTreeNodeEx;
class TTreeViewEx;

class TStylePanelListBox : public TNonFlickListBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TNonFlickListBox::TNonFlickListBox;
};

class TStylePanel : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TStylePanel(TComponent* AOwner);

  TLabel* Title = nullptr;
  TRadioButton* TreeButton = nullptr;
  TRadioButton* ListButton = nullptr;
  TStylePanelListBox* List = nullptr;
  TTreeViewEx* Tree = nullptr;
  TCheckBox* Descriptions = nullptr;

  // What the page shows: the document, its styles as they were, and the
  // rows (display name, style index) in sorted order.
  TDoc* ShownDoc = nullptr;
  std::vector<const TStyle*> ShownStyles;
  std::vector<std::string> ShownKeys;
  std::vector<std::pair<std::string, std::int32_t>> Rows;
  // Cleared while the refresher rebuilds the controls.
  bool Active = true;
  // How often the controls were rebuilt.
  std::int32_t Rebuilds = 0;
  // How often InstanceCount walked the document.
  std::int32_t Counts = 0;

  // The style highlighted (an index into the shown document's styles, -1 none).
  std::int32_t HighlightedStyle();
  // The number of paragraphs of a style (SelectStyleParagraphs counting),
  // counted again only when the document changed or another style is asked.
  std::int32_t InstanceCount(TDoc& Doc, std::int32_t Style);
  void UpdateColors();
  void Layout();
  void DrawItem(std::int32_t Index, RECT R, std::uint16_t State);
  // The pop-up description of a style ("" when descriptions are off).
  std::string DescriptionOf(std::int32_t Style);
  void Paint() override;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void viewClick(bool ListView);
  void listClick();
  void treeSelect();
  void treeToggle();
  void activate();
  // The style a drag in the tree would be dropped on (-1: no drop there).
  std::int32_t dropTarget();
  std::int32_t DraggedStyle = -1;
  // The last count: the document as counted, the header or footer then
  // edited, the style and the number found.
  TDocStamp countedIn_;
  const TObject* countedHeaderFooter_ = nullptr;
  std::int32_t countedStyle_ = -1, counted_ = 0;
  // The surface a row's sample is drawn on before it is copied in.
  std::unique_ptr<TServiceBitmap> sampleSurface;
};

// The rows of the list: the display names sorted without regard to case,
// each with its index in the style list.
std::vector<std::pair<std::string, std::int32_t>> SortedStyleRows(const TStyleList& Styles);
// Fills Root with one node per style under the style it is based on (styles
// based on none under the root), a node's data its style index and expanded
// when Expanded holds its canonical name.
void BuildStyleTree(const TStyleList& Styles, const std::vector<std::pair<std::string, std::int32_t>>& Rows,
                    const std::vector<std::string>& Expanded, TTreeNodeEx& Root);
// The sample's size in half-points: the style's, within 8 and 28.
std::int32_t StyleSampleHalfPoints(std::int32_t HalfPoints);
// Selects (or only counts) the paragraphs of style Style in the main text
// and notes, or in the header or footer being edited; the number found.
std::int32_t SelectStyleParagraphs(TDoc& Doc, std::int32_t Style, bool CountOnly);
// Makes Style based on NewBase as one undoable step; false (nothing done)
// when NewBase is Style itself or one of the styles based on it.
bool ReparentStyle(TDoc& Doc, std::int32_t Style, std::int32_t NewBase);
// The page's commands 9600 (new style), 9601 (modify the highlighted style)
// and 9625 (import styles) through the style dialogs; each change is one
// undoable step. Highlighted: the style 9601 modifies.
void RunStylePageCommand(TDoc& Doc, std::int32_t Command, std::int32_t Highlighted);
// Deletes style Index after the dialogs' questions, as one undoable step.
void DeleteStyleOfPage(TDoc& Doc, std::int32_t Index);
// Deletes the styles at Indexes without questions, as one undoable step.
void DeleteStylesQuietly(TDoc& Doc, std::vector<std::int32_t> Indexes);
// The set fields of Char and Par become style Index's own, as one undoable
// step (the styles based on it change with it).
void MergeIntoStyle(TDoc& Doc, std::int32_t Index, const TCharFormat& Char, const TParFormat& Par);
// The first name "Style 1", "Style 2", ... that no style of Styles has as
// its name or display name (without regard to case).
std::string FirstFreeStyleName(const TStyleList& Styles);

// The page's per-document state.
// Paints Style's sample within R of Surface: Text in the style's character
// format (4 to 14 points), indents and list label, as one line whose page
// margin stands 10 pixels in (less when the text would start beyond 80 % of
// the row); the list comes from Source, the document of the style.
void PaintStyleSample(TDoc& Source, const TStyle& Style, const std::string& Text, TServiceBitmap& Surface,
                      const RECT& R);

struct TStylePageState {
  std::int32_t TopIndex = 0;           // first visible row; ~t: t, moved to show the highlight
  std::vector<std::string> Expanded;   // canonical names of the expanded tree nodes
};
TStylePageState& StylePageState(const TDoc& Doc);
// The style highlighted on the page for a document (canonical name, "" none).
// The document forgets it when its text or caret changes, so that the page
// then follows the caret's paragraph.
std::string StyleHighlightOf(const TDoc& Doc);
void SetStyleHighlight(TDoc& Doc, const std::string& Name);

void RefreshStylePage(TStylePanel& Page);
// The Styles page (nil until made).
TStylePanel* StylePage();
