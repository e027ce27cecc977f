#pragma once
// TClipLibPanel: the "Clip Library" page of the side pane. A folder tree of
// the clip library, the clips of the selected folder (names with the
// desktop's icons, or thumbnails in "Images" and "Symbols"), a preview of
// the selected clip, and dragging a clip into a document. The selected clip
// is always the clip-library setting "RecentClip", which the clip commands
// act on. The page's arithmetic is in ClipLibLayout.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/WinControl.h"
#include "ui/shell/ClipLibLayout.h"
#include "ui/shell/ClipLibrary.h"

class TLabel;
class TCheckBox;
class TPanel;
class TPaintBox;
class TScrollBox;
class TTreeViewEx;
class TCommandBarButton;

// "Insert clip": inserts the highlighted clip into the active document.
constexpr std::int32_t CmdInsertClip = 5200;

// The clip list: owner-drawn, Delete runs "Delete clip", double click "Insert clip".
class TClipListBox : public TListBoxEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TClipListBox(TComponent* AOwner);

 protected:
  void Dispatch(TMessage& Message) override;
};

// What the page asks of the windows above it.
struct TClipLibPanelHooks {
  // Runs a command of the command manager (5200 insert clip, 5205 delete clip).
  std::function<void(std::int32_t Command)> RunCommand;
  // Shows Picture in the image preview window (Sizeable: a picture clip's window).
  std::function<void(TBitmap& Picture, bool Sizeable)> ShowImagePreview;
  // Starts the drag of a clip (the drag source of the clip library by default).
  std::function<void(const std::string& ClipPath)> DragClip;
  // Plays a sound event.
  std::function<void(std::int32_t Event)> PlaySound;
};
TClipLibPanelHooks& ClipLibPanelHooks();

class TClipLibPanel : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TClipLibPanel(TComponent* AOwner);

  TLabel* FoldersLabel = nullptr;
  TTreeViewEx* Tree = nullptr;
  TLabel* ClipsLabel = nullptr;
  TCheckBox* ThumbnailsBox = nullptr;
  TClipListBox* List = nullptr;
  TPanel* PreviewPanel = nullptr;
  TCheckBox* ShowPreviewBox = nullptr;
  TCommandBarButton* PreviewButton = nullptr;
  TScrollBox* PreviewScroller = nullptr;
  TPaintBox* PreviewImage = nullptr;

  // Places the children for a page of that size.
  void Layout(std::int32_t AWidth, std::int32_t AHeight);
  // The folder of the selected tree node (nil without a library).
  TClipLibFolder* GetSelectedFolder();
  // Rebuilds the tree from the library, its root selected.
  void BuildFolderTree();
  // Fills the list from the selected folder.
  void FillClipList();
  // After a change of the list's selection: "RecentClip" follows it.
  void SelectionChanged();
  // Redraws the preview (the idle pass calls it when it was asked for).
  void UpdatePreview();
  // The labels, tree, list and preview panel take the program's panel colours.
  void ApplyColors();
  // Marks the preview for redrawing at the next idle pass.
  void RequestPreview();

  // The "Preview" button and a double click on the preview.
  void PreviewClick();

  // What the page shows, for its callers and tests.
  bool InThumbnailMode() const { return ThumbnailMode; }
  const std::string& ShownClip() const { return PreviewPath; }
  bool PreviewHoldsPicture() const { return PreviewHasPicture; }
  // The clip paths of the list, in order (empty for an empty folder).
  const std::vector<std::string>& ClipPaths() const { return Paths; }
  const TClipLibLayout& CurrentLayout() const { return Planned; }
  // The preview's picture as drawn last (window size less 4).
  TBitmap& PreviewPicture() { return Preview; }
  // The folder selected in the tree becomes the one the list shows (the
  // tree's selection set from outside).
  void TakeSelectedFolder();
  // The hint the list shows for the item at a list point ("" none).
  std::string ListHintAt(POINT P);
  // While the page is busy (the board rescans the library and rebuilds the
  // page) its own handlers leave the tree, the list and "RecentClip" alone.
  void SetBusy(bool On) { Updating = On; }
  bool IsBusy() const { return Updating; }
  // The list shows the folder of the tree's selection from now on (the
  // tree's selection set from outside, the list filled by the caller).
  void RememberShownFolder();
  // The "Preview" button shows while the list holds clips.
  void UpdateButtons();
  // Set once the board has brought the page up to date: from then on the page
  // keeps the library scanned, which its other users need not do again.
  bool Shown = false;

  void Paint() override;

 protected:
  ~TClipLibPanel() override;
  void Dispatch(TMessage& Message) override;

 private:
  void TreeSelect(TObject* Sender);
  void ThumbnailsClick(TObject* Sender);
  void ShowPreviewClick(TObject* Sender);
  void ListClick(TObject* Sender);
  void ListMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ListMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DrawClipItem(std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void PaintPreview(TObject* Sender);
  void UpdateInterface();
  bool RenderPreview(const std::string& Path, bool ForWindow, TBitmap& Out);
  void ShowNone(TBitmap& Out, std::int32_t W, std::int32_t H);
  HICON IconOf(const std::string& Path);
  std::string NameOf(std::int32_t Index) const;
  TClipLibFolder* FolderOfNode(std::int32_t Data) const;

  std::unique_ptr<TClipIconCache<HICON>> Icons;
  std::vector<TClipLibFolder*> TreeFolders;  // node data = index
  std::vector<std::string> Paths;            // the list's clips
  TClipLibLayout Planned;
  bool ThumbnailMode = false;
  std::string PreviewPath;
  bool PreviewHasPicture = false;
  bool PreviewDrawn = false;
  TBitmap Preview;
  POINT DownPoint{-100, -100};
  std::string ShownFolder;
  bool Updating = false;
  std::int32_t PanelWidth = -1;
};

// The Clip Library page of the side pane (nil while none exists).
TClipLibPanel*& ClipLibPage();
