// The Clip Library page: its controls, the folder tree and clip list, the
// drawing of clips, the preview and the drag of a clip.
#include "ui/shell/ClipLibPanel.h"

#include <algorithm>
#include <filesystem>

#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/ModeFlags.h"
#include "operations/FieldResults.h"
#include "ui/shell/ClipLibLayout.h"
#include "ui/shell/FileNames.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/FileIcons.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/ScrollingWinControl.h"
#include "ui/shell/ClipLibDrag.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocPreviewer.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// Shows the library's folders as a tree, lists the clips of the selected folder and previews the
// selected clip. Choosing a folder runs TreeSelect, which refills Paths and the list and ends in
// SelectionChanged; that stores the clip in Options.ClipLib.RecentClip and asks for a preview.
// RequestPreview only raises a flag, and UpdatePreview draws when it is called later. Commands,
// sounds and the image window are reached through ClipLibPanelHooks, tested before use. Updating
// is set while the code itself changes controls, so that their handlers return early.
constexpr std::int32_t cmdDeleteClip = 5205;
constexpr std::int32_t edDragDrop = 0x1;
// Bits of Options.ClipLib.Flags. The same byte holds the clip-name pop-up's bit 0x4, so each bit
// is set and cleared without touching the others.
constexpr std::uint8_t clThumbnails = 0x1, clShowPreview = 0x2;
constexpr std::int32_t sndDragStart = 10000;
constexpr TColor clGrayText = static_cast<TColor>(0x80000011);
const char* const NoClips = "(No clips in this folder)";
const char* const NoPreview = "(None)";

// Only the last extension goes: "a.b.rtf" becomes "a.b".
std::string withoutExtension(const std::string& Path) { return std::filesystem::path(Path).stem().string(); }

// Decided by the extension alone; the file isn't opened, so a picture that can't be read shows up
// only when RenderPreview loads it.
bool isPictureFile(const std::string& Path) { return GetPictureFormatFromExtension(Path) != NoPictureFormat; }

TColor panelColor() { return static_cast<TColor>(ToolbarAppearance().Face); }
TColor panelTextColor() { return static_cast<TColor>(ToolbarAppearance().MenuText); }

// Sides below 1 are raised to 1, so the bitmap has at least one pixel to paint.
void fill(TBitmap& B, std::int32_t W, std::int32_t H, TColor Color) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(std::max(W, 1), std::max(H, 1));
  TCanvas* c = B.GetCanvas();
  c->Brush->WriteColor(Color);
  c->FillRect(RECT{0, 0, std::max(W, 1), std::max(H, 1)});
}

// The bounds of what is not Background on the surface's W x H top-left part.
RECT contentBounds(const TServiceBitmap& S, std::int32_t W, std::int32_t H, std::uint32_t Background) {
  // Starts inside out so that the first differing pixel sets all four sides. A lone pixel at (5,
  // 7) gives {5, 7, 6, 8}: right and bottom lie one past the content.
  RECT r{W, H, 0, 0};
  for (std::int32_t y = 0; y < H; ++y) {
    // Rows are S.Width pixels apart even when W is smaller. The comparison below ignores the top
    // byte of each pixel, so Background must have its top byte clear.
    const std::uint32_t* row = S.Bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(S.Width);
    for (std::int32_t x = 0; x < W; ++x)
      if ((row[x] & 0xFFFFFF) != Background) {
        r.left = std::min(r.left, x);
        r.right = std::max(r.right, x + 1);
        r.top = std::min(r.top, y);
        r.bottom = std::max(r.bottom, y + 1);
      }
  }
  // Nothing found leaves right at 0, which is turned into an empty rectangle that callers can
  // test.
  if (r.right <= r.left) r = RECT{0, 0, 0, 0};
  return r;
}

// The width of a caption in Font.
std::int32_t captionWidth(TFont& Font, const std::string& Text) {
  // A 1 x 1 bitmap provides a canvas to measure on, so no control needs to be painting.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  scratch.GetCanvas()->WriteFont(&Font);
  return scratch.GetCanvas()->MeasureTextWidth(Text);
}

}  // namespace

TClipLibPanelHooks& ClipLibPanelHooks() {
  static TClipLibPanelHooks hooks;
  return hooks;
}

// Returns a reference so that the constructor and destructor can set it. It is null while no page
// exists, which callers must test.
TClipLibPanel*& ClipLibPage() {
  static TClipLibPanel* page = nullptr;
  return page;
}

// ---- TClipListBox ----

const TClassInfo& TClipListBox::StaticClass() {
  static const TClassInfo info{"TClipListBox", &TListBoxEx::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TClipListBox(o); }, {}};
  return info;
}

TClipListBox::TClipListBox(TComponent* AOwner) : TListBoxEx(AOwner) {
  Style = lbOwnerDrawFixed;
  Tag = CmdInsertClip;
}

void TClipListBox::Dispatch(TMessage& M) {
  // Delete is used up here even when no command hook is set, so the list's own key handling
  // doesn't see it.
  if (M.Msg == WM_KEYDOWN && M.WParam == VK_DELETE) {
    if (ClipLibPanelHooks().RunCommand) ClipLibPanelHooks().RunCommand(cmdDeleteClip);
    M.Result = 0;
    return;
  }
  TListBoxEx::Dispatch(M);
}

// ---- TClipLibPanel ----

const TClassInfo& TClipLibPanel::StaticClass() {
  static const TClassInfo info{"TClipLibPanel", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TClipLibPanel(o); }, {}};
  return info;
}

TClipLibPanel::TClipLibPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Font->WriteName("Arial");
  // The cache is given two functions, one that fetches a file's icon and one that destroys it; the
  // second also accepts the null that a failed fetch returns.
  Icons = std::make_unique<TClipIconCache<HICON>>(
      [](const std::string& Path) -> HICON {
        SHFILEINFOW info{};
        const std::u16string wide = Utf8ToWide(Path);
        // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and attributes passed in and
        // doesn't open the file. SHGFI_ICON hands over an icon that must be released with
        // DestroyIcon.
        if (!SHGetFileInfoW(reinterpret_cast<const WCHAR*>(wide.c_str()), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                            SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
          return nullptr;
        return info.hIcon;
      },
      [](HICON Icon) {
        if (Icon) DestroyIcon(Icon);
      });
  auto boldLabel = [this](const char* Text) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetText(Text);
    l->Font->WriteStyle(fsBold);
    return l;
  };
  FoldersLabel = boldLabel("Clip folders:");
  Tree = new TTreeViewEx(this);
  Tree->SetParent(this);
  Tree->OnSelect = [this](TObject* s) { TreeSelect(s); };
  ClipsLabel = boldLabel("Clips:");
  ThumbnailsBox = new TCheckBox(this);
  ThumbnailsBox->SetParent(this);
  ThumbnailsBox->SetText("Thumbnails");
  ThumbnailsBox->WriteChecked((Options.ClipLib.Flags & clThumbnails) != 0);
  // Attached after the first value is written, so that setting it can't run ThumbnailsClick, which
  // needs the list created below.
  ThumbnailsBox->OnClick = [this](TObject* s) { ThumbnailsClick(s); };
  List = new TClipListBox(this);
  List->SetParent(this);
  List->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawClipItem(i, r, s); };
  List->OnClick = [this](TObject* s) { ListClick(s); };
  List->OnDblClick = [](TObject*) {
    if (ClipLibPanelHooks().RunCommand) ClipLibPanelHooks().RunCommand(CmdInsertClip);
  };
  List->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ListMouseDown(s, b, sh, x, y); };
  List->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ListMouseMove(s, sh, x, y); };
  PreviewPanel = new TPanel(this);
  PreviewPanel->SetParent(this);
  PreviewPanel->SetBevelInner(bvNone);
  PreviewPanel->SetBevelOuter(bvNone);
  PreviewPanel->SetText("");
  ShowPreviewBox = new TCheckBox(this);
  ShowPreviewBox->SetParent(PreviewPanel);
  ShowPreviewBox->SetText("Show preview");
  ShowPreviewBox->WriteChecked((Options.ClipLib.Flags & clShowPreview) != 0);
  ShowPreviewBox->OnClick = [this](TObject* s) { ShowPreviewClick(s); };
  PreviewButton = new TCommandBarButton(this);
  PreviewButton->SetParent(PreviewPanel);
  PreviewButton->Hint = "Preview";
  PreviewButton->Flat = false;
  // A negative image index is raised to 0.
  PreviewButton->ImageIndex = std::max(0, GetCommandImageIndex(FirstExtraToolbarImage + 24));
  PreviewButton->GlyphWidth = ClipLibScaled(20);
  PreviewButton->GlyphHeight = ClipLibScaled(19);
  PreviewButton->OnClick = [this](TObject*) { PreviewClick(); };
  PreviewScroller = new TScrollBox(this);
  PreviewScroller->SetParent(PreviewPanel);
  // Sits inside the scroll box, so a preview larger than the visible area can be scrolled.
  PreviewImage = new TPaintBox(this);
  PreviewImage->SetParent(PreviewScroller);
  PreviewImage->OnPaint = [this](TObject* s) { PaintPreview(s); };
  PreviewImage->OnDblClick = [this](TObject*) { PreviewClick(); };
  // Comes after all controls are created, because it colours each of them.
  ApplyColors();
  ClipLibPage() = this;
}

TClipLibPanel::~TClipLibPanel() {
  // A newer page may have registered itself meanwhile; its entry is left alone.
  if (ClipLibPage() == this) ClipLibPage() = nullptr;
}

void TClipLibPanel::Dispatch(TMessage& M) {
  TCustomControl::Dispatch(M);
  // Layout runs after the inherited handling. Size messages that arrive while Updating is set are
  // ignored, so a layout in progress isn't started again from within.
  if (M.Msg == WM_SIZE && !Updating) Layout(Width, Height);
}

void TClipLibPanel::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
}

void TClipLibPanel::ApplyColors() {
  const TColor face = panelColor(), text = panelTextColor();
  for (TControl* c : {static_cast<TControl*>(FoldersLabel), static_cast<TControl*>(ClipsLabel),
                      static_cast<TControl*>(ThumbnailsBox), static_cast<TControl*>(ShowPreviewBox)}) {
    c->SetColor(face);
    c->Font->WriteColor(text);
  }
  Tree->SetColor(face);
  PreviewPanel->SetColor(face);
  SetColor(face);
  // Thumbnails get a white or window-colour background, names the panel's colour. Layout applies
  // the same rule from the plan, so both places must agree.
  List->SetColor(ThumbnailMode ? (Planned.WindowColourBackground ? clWindow : clWhite) : face);
  Invalidate();
}

// Data is an index into TreeFolders; -1, which stands for no selection, and any index past the end
// give null.
TClipLibFolder* TClipLibPanel::FolderOfNode(std::int32_t Data) const {
  return Data >= 0 && Data < static_cast<std::int32_t>(TreeFolders.size()) ? TreeFolders[static_cast<std::size_t>(Data)]
                                                                            : nullptr;
}

TClipLibFolder* TClipLibPanel::GetSelectedFolder() { return FolderOfNode(Tree->Selected); }

// Rebuilds the tree from the library and then refills the list. TreeFolders holds plain pointers
// to folders the library owns, so this must run again after folders are removed or replaced.
void TClipLibPanel::BuildFolderTree() {
  const bool updating = Updating;
  Updating = true;
  TreeFolders.clear();
  Tree->Root->Clear();
  TClipLibFolder* root = ClipLibraryExists() ? GetClipLibrary().Root() : nullptr;
  if (root) {
    // The lambda receives itself as its first argument in order to recurse. Folders are numbered
    // parent first: the root is 0, its first child 1, that child's first child 2.
    auto add = [this](auto& self, TClipLibFolder* Folder, TTreeNodeEx* Parent, bool Expanded) -> void {
      auto* node = new TTreeNodeEx();
      node->Text = Folder->Parent ? Folder->Name : std::string("Clip Library");
      // Taken before the folder is appended, so the number equals the folder's place in
      // TreeFolders.
      node->Data = static_cast<std::int32_t>(TreeFolders.size());
      node->Collapsed = !Expanded;
      TreeFolders.push_back(Folder);
      Parent->Add(node);
      for (auto& child : Folder->Children) self(self, child.get(), node, false);
    };
    add(add, root, Tree->Root, true);
  }
  Tree->Selected = root ? 0 : -1;
  // Rows 130 % of a text line apart.
  if (Tree->HyperBox) {
    // Cleared before the line height is asked for, so the previous row height can't enter the new
    // one. A line of 15 gives rows of 19.
    Tree->HyperBox->RowHeight = 0;
    Tree->HyperBox->RowHeight = Tree->HyperBox->GetLineHeight() * 13 / 10;
  }
  Tree->Rebuild();
  Updating = updating;
  // An empty ShownFolder keeps TreeSelect from returning early, so the list is refilled even if
  // the same path is selected again. If the caller had already set Updating, TreeSelect does
  // nothing.
  ShownFolder.clear();
  TreeSelect(Tree);
}

// Marks the selected folder as already shown without filling the list, so a following TreeSelect
// on it returns at once.
void TClipLibPanel::RememberShownFolder() {
  TClipLibFolder* folder = GetSelectedFolder();
  ShownFolder = folder ? folder->Path : std::string();
}

void TClipLibPanel::UpdateButtons() { PreviewButton->WriteVisible(!Paths.empty()); }

// Rereads the selected folder into Paths and the list. It leaves the selection, ShownFolder and
// the preview to the caller.
void TClipLibPanel::FillClipList() {
  TClipLibFolder* folder = GetSelectedFolder();
  const bool updating = Updating;
  Updating = true;
  Paths = folder ? folder->FilePaths() : std::vector<std::string>{};
  // The same condition as in PlanClipLibLayout: thumbnails are offered just for an images or
  // symbols folder that holds clips.
  const bool special = folder && (folder->IsImagesFolder() || folder->IsSymbolsFolder()) && !Paths.empty();
  ThumbnailsBox->WriteVisible(special);
  ThumbnailMode = special && ThumbnailsBox->ReadChecked();
  const bool symbols = folder && folder->IsSymbolsFolder();
  // Must match ItemHeight of PlanClipLibLayout. With thumbnails of 40 and a base of 17, an image
  // row is 42 high and a symbol row 34.
  const std::int32_t itemHeight =
      ScaleUI(17) + (ThumbnailMode ? ClipThumbnailSize() - (symbols ? 23 : 15) : 0);
  if (List->ReadItemHeight() != itemHeight) List->WriteItemHeight(itemHeight);
  // An empty folder still needs one item, the one that carries the "no clips" text.
  const std::int32_t wanted = Paths.empty() ? 1 : static_cast<std::int32_t>(Paths.size());
  if (List->Items->GetCount() == wanted) {
    // Same number of items: overwritten in place, the scroll position kept.
    for (std::int32_t i = 0; i < wanted; ++i) List->Items->Put(i, Paths.empty() ? NoClips : NameOf(i));
    List->Invalidate();
  } else {
    List->Items->SetUpdateState(true);
    List->Items->Clear();
    if (Paths.empty()) List->Items->Add(NoClips);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(Paths.size()); ++i) List->Items->Add(NameOf(i));
    List->Items->SetUpdateState(false);
  }
  // Disabled for an empty folder, so the text line can't be picked like a clip.
  List->WriteEnabled(!Paths.empty());
  Updating = updating;
}

std::string TClipLibPanel::NameOf(std::int32_t Index) const {
  return Index >= 0 && Index < static_cast<std::int32_t>(Paths.size()) ? withoutExtension(Paths[static_cast<std::size_t>(Index)])
                                                                       : std::string();
}

// Works from Paths and the check boxes, so FillClipList must have run for the selected folder
// first. Updating stays set during the moves, and its former value is put back at the end because
// callers may have set it themselves.
void TClipLibPanel::Layout(std::int32_t AWidth, std::int32_t AHeight) {
  if (AWidth <= 0 || AHeight <= 0) return;
  const bool updating = Updating;
  Updating = true;
  TClipLibFolder* folder = GetSelectedFolder();
  TClipLibLayoutInput in;
  in.Width = AWidth;
  in.Height = AHeight;
  in.FolderSelected = folder != nullptr;
  in.FolderHasClips = !Paths.empty();
  in.ImagesFolder = folder && folder->IsImagesFolder();
  in.SymbolsFolder = folder && folder->IsSymbolsFolder();
  in.ThumbnailsOn = ThumbnailsBox->ReadChecked();
  in.ShowPreview = ShowPreviewBox->ReadChecked();
  in.ThumbnailSize = ClipThumbnailSize();
  Planned = PlanClipLibLayout(in);
  auto place = [](TControl* C, const RECT& R) { C->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top); };
  place(FoldersLabel, Planned.FoldersLabel);
  // The tree sizes itself to its rows; it keeps the page's height for it.
  place(Tree, Planned.Tree);
  Tree->MaxHeight = Planned.Tree.bottom - Planned.Tree.top;
  Tree->Rebuild();
  // Placed a second time because the rebuild may have changed the tree's size to suit its rows.
  place(Tree, Planned.Tree);
  place(ClipsLabel, Planned.ClipsLabel);
  const std::int32_t thumbsWidth = ScaleUI(90);
  // The check box shares the row of the "Clips:" label, at its right end.
  ThumbnailsBox->SetBounds(Planned.ClipsLabel.right - thumbsWidth, Planned.ClipsLabel.top, thumbsWidth,
                           Planned.ClipsLabel.bottom - Planned.ClipsLabel.top);
  place(List, Planned.List);
  if (Planned.ThumbnailMode) {
    const std::int32_t listWidth = Planned.List.right - Planned.List.left;
    // A list 196 wide gives (196 - 4) / 50 = 3 columns of images or 5 of symbols at 35. The inner
    // limit avoids a division by zero, the outer one keeps at least one column.
    List->WriteColumns(std::max(1, (listWidth - 4) / std::max(Planned.ColumnWidth, 1)));
  } else {
    List->WriteColumns(0);
  }
  List->SetColor(Planned.ThumbnailMode ? (Planned.WindowColourBackground ? clWindow : clWhite) : panelColor());
  PreviewPanel->WriteVisible(Planned.PreviewShown);
  if (Planned.PreviewShown) {
    place(PreviewPanel, Planned.PreviewPanel);
    const std::int32_t w = Planned.PreviewPanel.right - Planned.PreviewPanel.left;
    const std::int32_t h = Planned.PreviewPanel.bottom - Planned.PreviewPanel.top;
    const std::int32_t c = GetCheckBoxHeight();
    const std::int32_t button = ClipLibScaled(22);
    // Two check box heights are added to the caption's width as room for the box itself.
    ShowPreviewBox->SetBounds(0, 0, captionWidth(*ShowPreviewBox->Font, "Show preview") + 2 * c, c);
    PreviewButton->SetBounds(w - button, 0, button, button);
    // The scroll box starts below the taller of the button and the check box.
    const std::int32_t top = std::max(button, ShowPreviewBox->Height) + 1;
    PreviewScroller->SetBounds(0, top, w, std::max(h - top, 0));
    PreviewScroller->WriteVisible(ShowPreviewBox->ReadChecked());
    // The preview is fitted to the panel's width, so a new one is asked for only when that width
    // changes. Without this test every layout would cause a redraw.
    if (w != PanelWidth) {
      PanelWidth = w;
      RequestPreview();
    }
  }
  PreviewButton->WriteVisible(!Paths.empty());
  Updating = updating;
}

// Returns early if the folder is already shown, which keeps the list's selection and scroll
// position. An empty path doesn't count as shown, so having no folder still clears the list.
void TClipLibPanel::TreeSelect(TObject*) {
  if (Updating) return;
  TClipLibFolder* folder = GetSelectedFolder();
  const std::string path = folder ? folder->Path : std::string();
  if (path == ShownFolder && !path.empty()) return;
  FillClipList();
  // A newly shown folder starts with its first clip selected, and SelectionChanged then makes that
  // the recent clip.
  if (!Paths.empty()) List->WriteItemIndex(0);
  ShownFolder = path;
  SelectionChanged();
}

void TClipLibPanel::TakeSelectedFolder() { TreeSelect(Tree); }

void TClipLibPanel::ThumbnailsClick(TObject*) {
  if (Updating) return;
  if (ThumbnailsBox->ReadChecked()) Options.ClipLib.Flags |= clThumbnails;
  else Options.ClipLib.Flags &= static_cast<std::uint8_t>(~clThumbnails);
  // Read before the refill, which may clear the items and lose the selection.
  const std::int32_t index = List->ReadItemIndex();
  FillClipList();
  if (index >= 0) List->WriteItemIndex(index);
  Layout(Width, Height);
}

void TClipLibPanel::ShowPreviewClick(TObject*) {
  if (Updating) return;
  if (ShowPreviewBox->ReadChecked()) Options.ClipLib.Flags |= clShowPreview;
  else Options.ClipLib.Flags &= static_cast<std::uint8_t>(~clShowPreview);
  // The layout comes first because it shows or hides the scroll box whose size the preview is
  // drawn for.
  Layout(Width, Height);
  RequestPreview();
}

void TClipLibPanel::ListClick(TObject*) {
  if (!Updating) SelectionChanged();
}

// Publishes the selected clip as RecentClip, the value read by both UpdatePreview and the clip
// commands. With no valid selection it becomes empty.
void TClipLibPanel::SelectionChanged() {
  const std::int32_t index = List->ReadItemIndex();
  const std::string clip =
      index >= 0 && index < static_cast<std::int32_t>(Paths.size()) ? Paths[static_cast<std::size_t>(index)] : std::string();
  Options.ClipLib.RecentClip = clip;
  // PreviewDrawn is false while a request is still waiting or could not be served, so the same
  // clip is then asked for again.
  if (clip != PreviewPath || !PreviewDrawn) RequestPreview();
  const bool updating = Updating;
  Updating = true;
  // Brings the box back in line with the stored option. Updating is set around it so that
  // ShowPreviewClick doesn't take this for a click.
  ShowPreviewBox->WriteChecked((Options.ClipLib.Flags & clShowPreview) != 0);
  Updating = updating;
  Layout(Width, Height);
}

// Only raises a flag, so several changes in a row lead to one drawing. UpdatePreview then reads
// RecentClip afresh, so the latest selection is the one drawn.
void TClipLibPanel::RequestPreview() {
  PreviewDrawn = false;
  PassState().UpdateClipLibraryPreview = true;
}

void TClipLibPanel::UpdateInterface() { PassState().UIDirty = true; }

void TClipLibPanel::ListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == mbRight) {
    const std::int32_t i = List->ItemAtPos(POINT{X, Y});
    // The Paths test is needed because the "no clips" line is an item too and can be hit.
    if (i >= 0 && !Paths.empty()) {
      List->SetFocus();
      List->WriteItemIndex(i);
      SelectionChanged();
    }
    UpdateInterface();
  } else if (Button == mbLeft) {
    // Kept for ListMouseMove, which measures from here whether a drag begins.
    DownPoint = POINT{X, Y};
  }
}

void TClipLibPanel::ListMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  std::uint32_t keys = 0;
  if (Shift & ssLeft) keys |= MK_LBUTTON;
  if (Shift & ssRight) keys |= MK_RBUTTON;
  if (Shift & ssMiddle) keys |= MK_MBUTTON;
  if (ClipDragStarts(DownPoint, POINT{X, Y}, keys, (Options.Edit.Flags & edDragDrop) != 0)) {
    // Moved far outside the 5-pixel range before the drag runs, so later moves with the button
    // still down can't start a second one. A new press sets it again.
    DownPoint = POINT{-100, -100};
    const std::int32_t index = List->ReadItemIndex();
    if (index < 0 || index >= static_cast<std::int32_t>(Paths.size())) return;
    UpdateInterface();
    if (ClipLibPanelHooks().PlaySound) ClipLibPanelHooks().PlaySound(sndDragStart);
    // A copy, not a reference: messages are handled while the drag runs, and a refill of Paths
    // would leave a reference dangling.
    const std::string clip = Paths[static_cast<std::size_t>(index)];
    if (ClipLibPanelHooks().DragClip) ClipLibPanelHooks().DragClip(clip);
    else DragClip(clip);
    return;
  }
  const std::string hint = ListHintAt(POINT{X, Y});
  // Acts only when the text changes, so moving within one item doesn't restart its hint.
  if (hint != List->Hint) {
    List->Hint = hint;
    if (App) {
      App->CancelHint();
      if (!hint.empty()) {
        POINT at;
        GetCursorPos(&at);
        App->ShowHintAt(at);
      }
    }
  }
}

// Gives the hint for the item under the pointer, or an empty string when none is wanted.
std::string TClipLibPanel::ListHintAt(POINT P) {
  const std::int32_t i = List->ItemAtPos(P);
  if (i < 0 || i >= static_cast<std::int32_t>(Paths.size())) return std::string();
  const std::string& path = Paths[static_cast<std::size_t>(i)];
  // Thumbnails are drawn without names, so here every clip gets a hint, however short its name.
  if (ThumbnailMode) return isPictureFile(path) ? GetInlinePreviewCache().GetHint(path) : withoutExtension(path);
  TCanvas* c = List->Canvas.get();
  const std::string name = withoutExtension(path);
  const std::int32_t width = c ? c->MeasureTextWidth(name) : 0;
  const std::int32_t rows = List->ReadItemHeight() > 0 ? List->Height / List->ReadItemHeight() : 0;
  // Works out whether a scroll bar is there by counting rows: a list 170 high with items of 17
  // holds 10, so 11 clips bring the bar.
  const bool bar = static_cast<std::int32_t>(Paths.size()) > rows;
  return ClipNameNeedsHint(width, List->Width, bar, GetSystemMetrics(SM_CXVSCROLL)) ? name : std::string();
}

HICON TClipLibPanel::IconOf(const std::string& Path) { return Icons->GetIcon(Path); }

// Draws one item in one of three ways: the grey "no clips" line, a thumbnail, or an icon with a
// name. Each way fills the whole rectangle first, so nothing of the former item stays behind.
void TClipLibPanel::DrawClipItem(std::int32_t Index, RECT R, TOwnerDrawState State) {
  TCanvas* c = List->Canvas.get();
  if (!c) return;
  const bool selected = (State & odSelected) != 0;
  if (Paths.empty()) {
    c->Brush->WriteColor(List->Color);
    c->FillRect(R);
    c->Font->WriteColor(clGrayText);
    SetBkMode(c->DeviceContext(), TRANSPARENT);
    const std::int32_t th = c->MeasureText(NoClips).cy;
    c->TextOut(R.left + ClipLibScaled(3), R.top + (R.bottom - R.top - th) / 2, NoClips);
    return;
  }
  // The list may ask for an item that Paths doesn't hold, for example while the two are being
  // brought in step.
  if (Index < 0 || Index >= static_cast<std::int32_t>(Paths.size())) return;
  const std::string& path = Paths[static_cast<std::size_t>(Index)];
  if (ThumbnailMode) {
    c->Brush->WriteColor(List->Color);
    c->FillRect(R);
    TBitmap thumb;
    GetInlinePreviewCache().GetThumbnail(path, GetSelectedFolder(), thumb);
    const std::int32_t tw = thumb.GetWidth(), th = thumb.GetHeight();
    HDC dc = c->DeviceContext();
    // The clip area set next would also cut off later drawing on this device context, so its state
    // is saved and restored around the thumbnail.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, R.left + 2, R.top + 2, R.right - 2, R.bottom - 2);
    // A thumbnail larger than the item gets a negative offset: it stays centred and loses its
    // edges to the clip area.
    c->Draw(R.left + (R.right - R.left - tw) / 2, R.top + (R.bottom - R.top - th) / 2, &thumb);
    RestoreDC(dc, saved);
    if (selected) {
      RECT f{R.left + 1, R.top + 1, R.right - 1, R.bottom - 1};
      c->Brush->WriteColor(clBlack);
      c->FrameRect(f);
    }
    return;
  }
  c->Brush->WriteColor(selected ? clHighlight : List->Color);
  c->FillRect(R);
  c->Font->WriteColor(selected ? clHighlightText : (List->Enabled ? panelTextColor() : clGrayText));
  const std::int32_t icon = ClipLibScaled(16);
  // A missing icon leaves its place blank; the name still starts at the same position.
  if (HICON h = IconOf(path))
    DrawIconEx(c->DeviceContext(), R.left + ClipLibScaled(3), R.top + (R.bottom - R.top - icon) / 2, h, icon, icon, 0,
               nullptr, DI_NORMAL);
  // 22 pixels at 96 dpi: gap, icon, gap. ClipNameNeedsHint counts the same 22, so a change here
  // belongs there as well.
  const std::int32_t x = R.left + ClipLibScaled(3 + 16 + 3);
  const std::string name =
      FitClipName(withoutExtension(path), R.right - x - 2, [c](const std::string& s) { return c->MeasureTextWidth(s); });
  SetBkMode(c->DeviceContext(), TRANSPARENT);
  const std::int32_t th = c->MeasureText(name).cy;
  c->TextOut(x, R.top + (R.bottom - R.top - th) / 2, name);
}

// Fills Out with the "(None)" picture, used when there is no clip or its preview can't be made.
void TClipLibPanel::ShowNone(TBitmap& Out, std::int32_t W, std::int32_t H) {
  fill(Out, W, H, clBtnFace);
  TCanvas* c = Out.GetCanvas();
  c->Font->WriteName("Arial");
  c->Font->WriteColor(clBtnText);
  SetBkMode(c->DeviceContext(), TRANSPARENT);
  const SIZE s = c->MeasureText(NoPreview);
  c->TextOut((W - s.cx) / 2, (H - s.cy) / 2, NoPreview);
}

// Draws a clip into Out and returns false if it can't be loaded or rendered. ForWindow asks for
// the clip at its own size; otherwise the result is made for the scroll box. Pictures are drawn
// directly, other clips in images and symbols folders use their thumbnail, and the rest are
// rendered as documents.
bool TClipLibPanel::RenderPreview(const std::string& Path, bool ForWindow, TBitmap& Out) {
  TClipLibFolder* folder = GetSelectedFolder();
  // Four pixels less than the visible area, and at least 8 so that a collapsed scroll box still
  // gives a usable size.
  const std::int32_t boxW = std::max(PreviewScroller->GetClientWidth() - 4, 8);
  const std::int32_t boxH = std::max(PreviewScroller->GetClientHeight() - 4, 8);
  if (isPictureFile(Path)) {
    TPicture picture;
    try {
      picture.LoadFromFile(Path);
    } catch (...) {
      return false;
    }
    TGraphic* g = picture.Graphic();
    if (!g || g->GetEmpty()) return false;
    if (ForWindow) {
      fill(Out, g->GetWidth(), g->GetHeight(), clWindow);
      Out.GetCanvas()->Draw(0, 0, g);
      return true;
    }
    fill(Out, boxW, boxH, clWindow);
    const RECT r = PlaceClipPreviewPicture(g->GetWidth(), g->GetHeight(), boxW, boxH, ScreenPixelsPerInch());
    TCanvas* c = Out.GetCanvas();
    // At its own size the picture is drawn straight. Otherwise it first goes into a bitmap,
    // because CopyRect needs a canvas to stretch from.
    if (r.right - r.left == g->GetWidth() && r.bottom - r.top == g->GetHeight()) {
      c->Draw(r.left, r.top, g);
    } else {
      TBitmap copy;
      fill(copy, g->GetWidth(), g->GetHeight(), clWindow);
      copy.GetCanvas()->Draw(0, 0, g);
      // HALFTONE averages pixels when shrinking instead of dropping rows and columns; the former
      // mode is put back afterwards.
      const int old = SetStretchBltMode(c->DeviceContext(), HALFTONE);
      c->CopyRect(r, copy.GetCanvas(), RECT{0, 0, g->GetWidth(), g->GetHeight()});
      SetStretchBltMode(c->DeviceContext(), old);
    }
    return true;
  }
  // For the image window this shortcut is skipped and the document is rendered in full.
  if (!ForWindow && folder && (folder->IsImagesFolder() || folder->IsSymbolsFolder())) {
    TBitmap thumb;
    GetInlinePreviewCache().GetThumbnail(Path, folder, thumb);
    fill(Out, boxW, boxH, clWindow);
    Out.GetCanvas()->Draw((boxW - thumb.GetWidth()) / 2, (boxH - thumb.GetHeight()) / 2, &thumb);
    return true;
  }
  // A document clip: its first page, cropped to what it holds.
  TDocPreviewer previewer;
  if (!previewer.Load(Path)) return false;
  // Its fields show what inserting the clip would give: the author is the user.
  if (TDoc* doc = previewer.Doc()) {
    doc->SetFlag(mfAuthorIsUser, true);
    try {
      RefreshFields(*doc, nullptr, nullptr);
    } catch (const EOperationUnavailable&) {
      // Without the field workers the clip shows the results it was saved with.
    }
  }
  const bool tables = folder && folder->IsTablesFolder();
  // Room for a vertical scroll bar is taken off beforehand, so a long table doesn't need a
  // horizontal one as well.
  const std::int32_t tableWidth = std::max(PreviewScroller->GetClientWidth() - GetSystemMetrics(SM_CXVSCROLL) - 4, 8);
  TServiceBitmap surface;
  if (!previewer.Render(surface, tables, tables ? tableWidth : 0)) return false;
  const std::int32_t pageW = surface.Width, pageH = surface.Height;
  RECT content = contentBounds(surface, pageW, pageH, 0xFFFFFF);
  // A blank page has no bounds, so a corner of at most 8 x 8 stands in and the sizes below stay
  // above zero.
  if (content.right <= content.left) content = RECT{0, 0, std::min(pageW, 8), std::min(pageH, 8)};
  if (tables) {
    // A table clip keeps the full page width; only the empty space above and below it is cropped.
    content.left = 0;
    content.right = pageW;
  }
  const std::int32_t cw = content.right - content.left, ch = content.bottom - content.top;
  // For the panel the picture is at least as large as the box and grows with the content: content
  // 300 wide in a box of 200 gives 300, which the scroll box can scroll.
  const std::int32_t w = ForWindow ? cw : std::max(boxW, cw), h = ForWindow ? ch : std::max(boxH, ch);
  const std::int32_t x = ForWindow ? 0 : PlaceClipPreviewContent(content, pageW, w);
  // The page's pixels are copied row by row into a 32-bit picture.
  Out.SetPixelFormat(pf32bit);
  Out.SetSize(std::max(w, 1), std::max(h, 1));
  std::vector<std::uint8_t*> rows;
  Out.GetScanLines(rows);
  const std::uint32_t window = static_cast<std::uint32_t>(ResolveColorToRGB(clWindow));
  // Swaps the first and third colour bytes, because the system colour has red lowest and the
  // bitmap's pixels have blue lowest: 0x112233 becomes 0x332211.
  const std::uint32_t back = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
  for (std::int32_t y = 0; y < static_cast<std::int32_t>(rows.size()); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(rows[static_cast<std::size_t>(y)]);
    std::fill(row, row + w, back);
    // Rows below the content keep just the background, and the page's pixels aren't read past the
    // content's end.
    if (y >= ch) continue;
    const std::uint32_t* from =
        surface.Bits + static_cast<std::size_t>(content.top + y) * static_cast<std::size_t>(surface.Width) + content.left;
    // The count is limited to what remains of the row after x, so the copy can't run past its end.
    std::copy(from, from + std::min(cw, w - x), row + x);
  }
  return true;
}

// Does the drawing that RequestPreview asked for. If the preview is hidden it returns with
// PreviewDrawn still false, so the next SelectionChanged asks again.
void TClipLibPanel::UpdatePreview() {
  if (PreviewScroller->Height <= 0 || !ShowPreviewBox->ReadChecked() || !PreviewPanel->Visible) return;
  const std::string clip = Options.ClipLib.RecentClip;
  PreviewPath = clip;
  // Set before rendering, so a clip that fails isn't tried again each time the same selection is
  // reported.
  PreviewDrawn = true;
  const std::int32_t boxW = std::max(PreviewScroller->GetClientWidth() - 4, 8);
  const std::int32_t boxH = std::max(PreviewScroller->GetClientHeight() - 4, 8);
  PreviewHasPicture = !clip.empty() && RenderPreview(clip, false, Preview);
  // The four pixels that were taken off are added back, so "(None)" fills the whole visible area.
  if (!PreviewHasPicture) ShowNone(Preview, boxW + 4, boxH + 4);
  // The paint box takes the size of the picture, which gives the scroll box its scrolling range.
  PreviewImage->SetBounds(0, 0, Preview.GetWidth(), Preview.GetHeight());
  PreviewImage->Invalidate();
}

void TClipLibPanel::PaintPreview(TObject*) {
  if (Preview.GetEmpty()) return;
  PreviewImage->Canvas->Draw(0, 0, &Preview);
}

// Opens the current clip in the image window. That needs PreviewPath and PreviewHasPicture, which
// UpdatePreview sets only while the preview is on, hence the detour for a hidden one.
void TClipLibPanel::PreviewClick() {
  if (!ShowPreviewBox->ReadChecked()) {
    // Drawn once as if the preview were on.
    const bool updating = Updating;
    // Keeps ShowPreviewClick from treating the two changes of the box as clicks, so the stored
    // option stays off.
    Updating = true;
    ShowPreviewBox->WriteChecked(true);
    Layout(Width, Height);
    UpdatePreview();
    ShowPreviewBox->WriteChecked(false);
    Layout(Width, Height);
    Updating = updating;
  }
  // Stops when the panel shows "(None)", since the clip could not be drawn there either.
  if (!PreviewHasPicture || PreviewPath.empty()) return;
  TBitmap shown;
  try {
    // Rendered afresh at the clip's own size; the panel's picture is fitted to the box and can't
    // be reused.
    if (!RenderPreview(PreviewPath, true, shown)) return;
  } catch (...) {
    return;
  }
  // The second argument, true for picture files, is passed on by the installed hook as Sizeable.
  if (ClipLibPanelHooks().ShowImagePreview) ClipLibPanelHooks().ShowImagePreview(shown, isPictureFile(PreviewPath));
}
