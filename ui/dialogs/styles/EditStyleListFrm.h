#pragma once
// The style list editor ("Style"): the paragraph styles of the active
// document as a tree of bases or a flat list, with New, Modify, Delete,
// Import and re-parenting by dragging one style onto another. It works on a
// copy of the document's list; OK or Apply hands the copy (and for Apply the
// style to apply) to one format-styles step.
#include <cstdint>
#include <set>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TFormatStyleListInfo;
class THotKeyEditor;
class TLabel;
class TRadioButton;
class TStyleList;
class TStyleListWork;
class TTreeViewEx;

// The "Internal" flags bit that shows the styles as a flat list.
constexpr std::int32_t StyleListFlatFlag = 0x8000;

class TEditStyleListForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditStyleListForm(TComponent* AOwner);
  void AfterLoad() override;
  void Setup(TStyleListWork& AWork, THotKeyEditor& AKeys);
  // Rebuilds the tree or list from the working styles, the highlighted one
  // selected, and the description and buttons after it.
  void BuildView();
  void DlgButtonClick(TObject* Sender) override;

  TTreeViewEx* Tree = nullptr;
  TLabel* DescStrLbl = nullptr;
  TRadioButton* TreeBtn = nullptr;
  TRadioButton* ListBtn = nullptr;
  TButton* EditBtn = nullptr;
  TButton* DelBtn = nullptr;
  // Canonical names of the styles whose nodes are expanded.
  std::set<std::string> Expanded;

  // Whether the style at Source may be dropped on Target (both indexes).
  bool CanDrop(std::int32_t Source, std::int32_t Target) const;
  // Drops Source on Target: Target becomes its base.
  bool Drop(std::int32_t Source, std::int32_t Target);

  void ViewBtnClick(TObject* Sender);
  void NewBtnClick(TObject* Sender);
  void EditBtnClick(TObject* Sender);
  void DelStyleBtnClick(TObject* Sender);
  void ImportBtnClick(TObject* Sender);

 private:
  TStyleListWork* Work = nullptr;
  THotKeyEditor* Keys = nullptr;
  std::int32_t DragSource = -1;
  bool Building = false;
  void modify(std::int32_t Index, std::int32_t Flags);
  void treeSelect();
  void treeToggle();
  void treeDragMove(std::int32_t& Cursor);
  void treeDragEnd();
};

// Runs the editor on a copy of Styles (the document's list): on true Info
// holds what the format-styles step installs (no new list when nothing
// changed) and the style to apply (-1 none). On false the document's list
// definitions are as they were.
bool ShowEditStyleListDialog(TFormatStyleListInfo& Info, TStyleList& Styles);
