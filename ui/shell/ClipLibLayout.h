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

// N pixels of the clip library's 96 dpi design in the screen's pixels.
std::int32_t ClipLibScaled(std::int32_t N);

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

// Where a picture clip of Width x Height goes in a preview image of
// ImageWidth x ImageHeight on a screen of Ppi pixels per inch: at its own
// size when it fits (less 2 each way) on a 96-dpi screen; else scaled by
// the screen's dpi, then reduced (never enlarged) to fit, each side at
// least 2 pixels. Centred.
RECT PlaceClipPreviewPicture(std::int32_t Width, std::int32_t Height, std::int32_t ImageWidth, std::int32_t ImageHeight,
                             std::int32_t Ppi);
// The left edge of a rendered document's content (Content on a page
// PageWidth wide) in a preview image ImageWidth wide: centred when its
// margins on the page differ by at most 3 pixels, else at the side of the
// smaller margin. Content at least as wide as the image starts at 0.
std::int32_t PlaceClipPreviewContent(const RECT& Content, std::int32_t PageWidth, std::int32_t ImageWidth);
