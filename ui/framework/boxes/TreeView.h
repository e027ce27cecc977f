#pragma once
// TTreeViewEx: a light tree view. Its visible nodes become lines of
// hyper-box markup shown in an inner THyperBox, with an expander link before
// every node that has children, a selected node, two of the program's scroll
// bars, and a height that follows the content up to MaxHeight.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/boxes/HyperBox.h"

// A node; its children are freed with it.
class TTreeNodeEx : public TObject {
 public:
  TTreeNodeEx() = default;
  ~TTreeNodeEx() override;
  TTreeNodeEx(const TTreeNodeEx&) = delete;
  TTreeNodeEx& operator=(const TTreeNodeEx&) = delete;

  std::vector<TTreeNodeEx*> Items;  // the child nodes, owned
  TTreeNodeEx* ParentNode = nullptr;  // nullptr for the root's children
  std::string Text;
  bool Collapsed = false;
  std::int32_t Data = 0;  // the node's identity, unique in the tree, 0 or more

  // Adds Node as the last child (the parent of the root's children stays nullptr).
  TTreeNodeEx* Add(TTreeNodeEx* Node);
  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
  // Depth first, from the last child to the first, each child before its own children.
  TTreeNodeEx* FindByData(std::int32_t Key);
  void ExpandParents();
  void Clear();
  bool IsRoot = false;
};

class TTreeViewEx : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTreeViewEx(TComponent* AOwner);

  TScrollBarEx* HorzBar = nullptr;
  TScrollBarEx* VertBar = nullptr;
  TTreeNodeEx* Root = nullptr;
  std::int32_t Selected = -1;
  THyperBox* HyperBox = nullptr;
  std::int32_t* HorzOffsetVar = nullptr;
  std::int32_t* TopRowVar = nullptr;
  std::int32_t MaxHeight = 0;
  TNotifyEvent OnSelect;
  TNotifyEvent OnActivate;
  TNotifyEvent OnToggle;

  void Rebuild();
  // The markup Rebuild gives the hyper box.
  std::string BuildMarkup();
  std::int32_t VisibleIndexOf(std::int32_t Data);
  void MakeNodeVisible(std::int32_t Data);
  void ScrollChanged(TObject* Bar);
  void LinkClick(THyperBoxHLink* Link, POINT Point, bool DoubleClick);
  void PaintWindow(HDC DC) override;

 protected:
  ~TTreeViewEx() override;

 private:
  std::int32_t VisibleRowCount = 0;
  bool Rebuilding = false;
};

void RegisterBoxControls();
