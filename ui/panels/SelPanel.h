#pragma once
// TSelPanel: the Control Board's "Selection" page. One numbered row per
// fragment of the active document's locked selection (while locked fragments
// exist, several rows can be highlighted) or else of its selection, each row
// the beginning of the fragment's text: its first paragraph only, at most 100
// characters, with placeholders for what has no text of its own, cut to the
// row's width with "...". A double click moves the caret to the row's
// fragment; hovering previews its place while hover previews are on.
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/TextPos.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/GraphicControls.h"

class TDoc;
class TNonDlgLabel;
class TSelPanel;

class TSelListBox : public TListBoxEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  TSelListBox(TComponent* AOwner, TSelPanel* Page);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  TSelPanel* Page = nullptr;
  void hover(std::int32_t Y);
};

class TSelPanel : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSelPanel(TComponent* AOwner);

  // The text of each row.
  std::vector<std::u16string> Texts;
  TNonDlgLabel* Caption = nullptr;
  TSelListBox* List = nullptr;
  bool Ready = false;
  bool Empty = false;
  // How often the rows were rebuilt (a refresh with nothing changed keeps them).
  std::int32_t Rebuilds = 0;

  void UpdateColors();
  void Layout(std::int32_t W, std::int32_t H);
  void DrawItem(std::int32_t Index, RECT R, std::uint16_t State);
  void ListDblClick();
  // The fragments the rows stand for, in row order.
  std::vector<TFragment> SourceFragments(TDoc& Doc, bool ForPreview);
  // The fragments of the highlighted rows.
  std::vector<TFragment> SelectedFragments();
  void Paint() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// A row's text cut to Available pixels: trimmed; when it does not fit,
// characters are dropped from its end and "..." appended. Width measures a
// text.
std::u16string FitSelectionRowText(std::u16string Text, std::int32_t Available,
                                   const std::function<std::int32_t(const std::u16string&)>& Width);
// The fragment a row shows: cut to its first paragraph and to 100 characters.
TFragment SelectionRowFragment(TDoc& Doc, const TFragment& Fragment);

// The page's refresher (the board runs it on every interface update).
void RefreshSelectionPage(TSelPanel& Page);
// The Selection page (nil until made).
TSelPanel* SelectionPage();
