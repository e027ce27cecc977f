#pragma once
// The Clip Library page's arithmetic, kept apart from its controls: where
// the folder tree, the clip list and the preview panel go for a page size,
// when the list shows thumbnails and how tall its items are, how a clip
// name too long for the list is cut, when a long name needs a hint, and
// when a move of the mouse starts dragging a clip.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/WinUser.h"

struct TClipLibLayoutInput {
  std::int32_t Width = 0, Height = 0;
  bool FolderSelected = false;  // the library has a folder to show
  bool FolderHasClips = false;
  bool ImagesFolder = false, SymbolsFolder = false;
  bool ThumbnailsOn = true;  // setting bit 0
  bool ShowPreview = true;   // setting bit 1
  std::int32_t ThumbnailSize = 40;
};

struct TClipLibLayout {
  RECT FoldersLabel{}, Tree{}, ClipsLabel{}, List{}, PreviewPanel{};
  bool ThumbnailsBoxVisible = false;
  bool ThumbnailMode = false;
  bool PreviewShown = false;
  // Thumbnail mode: the width of a column (0: one column) and whether the
  // background is the window colour ("Symbols") rather than white.
  std::int32_t ColumnWidth = 0;
  bool WindowColourBackground = false;
  std::int32_t ItemHeight = 0;
};

TClipLibLayout PlanClipLibLayout(const TClipLibLayoutInput& In);

// Name cut from its end, with "..." appended, until Measure says it fits MaxWidth.
std::string FitClipName(const std::string& Name, std::int32_t MaxWidth,
                        const std::function<std::int32_t(const std::string&)>& Measure);
// Whether a list-mode item's name is shown as a hint: when it does not fit
// (its width plus the icon's room reaches the list width less 4, less the
// vertical scroll bar when the items do not all fit).
bool ClipNameNeedsHint(std::int32_t NameWidth, std::int32_t ListWidth, bool ScrollBarShown, std::int32_t ScrollBarWidth);
// A move with only the left button held starts a drag while the pointer is
// still within 5 pixels of where the button went down (a pointer already
// further at its first move was not meant to drag).
bool ClipDragStarts(POINT Down, POINT Now, std::uint32_t Keys, bool DragDropOption);
