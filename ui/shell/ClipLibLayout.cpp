// The Clip Library page's layout and list rules.
#include "ui/shell/ClipLibLayout.h"

#include <algorithm>
#include <cstdlib>

#include "core/ui/Scaling.h"
#include "core/graphics/Graphics.h"

// Works out rectangles, cut names, hint and drag tests and preview positions from plain numbers,
// without touching a control. TClipLibPanel::Layout gathers the page's state into the input, calls
// PlanClipLibLayout and applies the plan; the other functions are called one by one while the page
// draws, tracks the mouse or renders a preview. The vertical plan runs from top to bottom: the
// tree takes a fixed share, the preview panel is granted only if enough height remains, and the
// list gets the rest. No state is kept between calls.
TClipLibLayout PlanClipLibLayout(const TClipLibLayoutInput& In) {
  TClipLibLayout out;
  const std::int32_t l = ScaleUI(2), c = GetCheckBoxHeight();
  const bool special = (In.ImagesFolder || In.SymbolsFolder) && In.FolderHasClips;
  out.ThumbnailsBoxVisible = special;
  out.ThumbnailMode = In.ThumbnailsOn && special;
  // 1.
  out.FoldersLabel = RECT{l, 0, In.Width - l, c};
  const std::int32_t treeHeight = In.Height * 26 / 100;
  out.Tree = RECT{l, c, In.Width - l, c + treeHeight};
  // 2.
  std::int32_t space = In.Height - ScaleUI(3) - 2 * c - l - treeHeight;
  // 3.
  out.PreviewShown = space >= ScaleUI(190) &&
                     (!In.FolderSelected || (In.FolderHasClips && (!In.ThumbnailsOn || !In.SymbolsFolder)));
  const std::int32_t panelHeight = In.ShowPreview ? ScaleUI(117) : ScaleUI(21);
  // With Height 600, check box height 17 and ScaleUI leaving numbers unchanged, the tree takes 156
  // and space is 600 - 3 - 34 - 2 - 156 = 405. The shown preview takes 117 + 5, leaving a list of
  // 283 from 193 to 476 and a panel from 481 to 598, 2 above the page's edge.
  if (out.PreviewShown) space -= panelHeight + 5;
  // 4.
  const std::int32_t listTop = out.Tree.bottom + ScaleUI(3) + c;
  out.List = RECT{l, listTop, In.Width - l, listTop + std::max(space, 0)};
  if (out.ThumbnailMode) {
    out.ColumnWidth = ScaleUI(In.SymbolsFolder ? 35 : 50);
    out.WindowColourBackground = In.SymbolsFolder;
  }
  // 5.
  out.ClipsLabel = RECT{l, out.Tree.bottom + ScaleUI(3), In.Width - l, listTop};
  if (out.PreviewShown) out.PreviewPanel = RECT{l, out.List.bottom + 5, In.Width - l, out.List.bottom + 5 + panelHeight};
  out.ItemHeight = ScaleUI(17);
  // For a 40-pixel thumbnail and a base of 17 this gives 42 for images and 34 for symbols.
  // FillClipList works out the same height by itself, so the two must change together.
  if (out.ThumbnailMode) out.ItemHeight += In.ThumbnailSize - (In.SymbolsFolder ? 23 : 15);
  return out;
}

std::string FitClipName(const std::string& Name, std::int32_t MaxWidth,
                        const std::function<std::int32_t(const std::string&)>& Measure) {
  if (Measure(Name) <= MaxWidth) return Name;
  // Characters go from the end, whole (never half of a UTF-8 sequence).
  for (std::size_t end = Name.size(); end > 0;) {
    // Steps back one byte, then past UTF-8 continuation bytes to the start of the character. "Aé"
    // is three bytes: end goes 3, 2, 1 and the first attempt is "A...".
    --end;
    while (end > 0 && (static_cast<unsigned char>(Name[end]) & 0xC0) == 0x80) --end;
    const std::string cut = Name.substr(0, end) + "...";
    if (Measure(cut) <= MaxWidth) return cut;
  }
  // Reached when not even the bare dots fit, so the result can still be wider than MaxWidth.
  return "...";
}

bool ClipNameNeedsHint(std::int32_t NameWidth, std::int32_t ListWidth, bool ScrollBarShown, std::int32_t ScrollBarWidth) {
  std::int32_t room = ListWidth - 4;
  if (ScrollBarShown) room -= ScrollBarWidth;
  // The sum is the gap, icon and gap that DrawClipItem leaves before the name. At 96 dpi a list
  // 200 wide with a 17-pixel bar has room 179, so a name of 157 gets a hint and one of 156 does
  // not.
  return NameWidth + ClipLibScaled(3 + 3 + 16) >= room;
}

bool ClipDragStarts(POINT Down, POINT Now, std::uint32_t Keys, bool DragDropOption) {
  // The left button must be the only one held; Shift or Ctrl bits in Keys are masked out and don't
  // matter.
  if ((Keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != MK_LBUTTON || !DragDropOption) return false;
  return std::abs(Now.x - Down.x) <= 5 && std::abs(Now.y - Down.y) <= 5;
}

RECT PlaceClipPreviewPicture(std::int32_t Width, std::int32_t Height, std::int32_t ImageWidth, std::int32_t ImageHeight,
                             std::int32_t Ppi) {
  std::int32_t w = Width, h = Height;
  if (Ppi <= 0) Ppi = 96;
  const std::int32_t roomW = std::max(ImageWidth - 2, 1), roomH = std::max(ImageHeight - 2, 1);
  if (!(w <= roomW && h <= roomH && Ppi == 96)) {
    if (Ppi != 96) {
      w = w * Ppi / 96;
      h = h * Ppi / 96;
    }
    // The lower limit of 1.0 prevents enlarging. A 400 x 200 picture in a 102 x 102 image at 96
    // dpi has ratio 4 and becomes 100 x 50 at (1, 26).
    const double ratio = std::max({1.0, static_cast<double>(w) / roomW, static_cast<double>(h) / roomH});
    w = std::max(2, static_cast<std::int32_t>(w / ratio + 0.5));
    h = std::max(2, static_cast<std::int32_t>(h / ratio + 0.5));
  }
  const std::int32_t x = (ImageWidth - w) / 2, y = (ImageHeight - h) / 2;
  return RECT{x, y, x + w, y + h};
}

std::int32_t PlaceClipPreviewContent(const RECT& Content, std::int32_t PageWidth, std::int32_t ImageWidth) {
  const std::int32_t width = Content.right - Content.left;
  if (width >= ImageWidth) return 0;
  const std::int32_t left = Content.left, right = PageWidth - Content.right;
  if (std::abs(left - right) <= 3) return (ImageWidth - width) / 2;
  // With a 400-wide image and a page of 800, content from 100 to 300 starts at 0, while content
  // from 500 to 700 starts at 200.
  return left < right ? 0 : ImageWidth - width;
}

std::int32_t ClipLibScaled(std::int32_t N) {
  const std::int32_t ppi = ScreenPixelsPerInch();
  // Integer division drops the fraction: 19 at 120 dpi gives 23. An unknown resolution leaves N as
  // it is.
  return ppi > 0 ? N * ppi / 96 : N;
}
