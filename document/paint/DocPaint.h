#pragma once
// Pictures of single pages as the view paints them, without a window: for
// the render tool, tests and reviewers. PaintDocument and the refresh
// requests themselves are declared with the rest of the layout interface
// (document/layout/Layout.h).
#include <cstdint>

class TDoc;
class TServiceBitmap;

// Points the document's view at exactly page PageIndex (0-based) at Zoom
// percent, paginating as far as it: the text area becomes the page's size
// and only that page is painted. Width and Height receive the page's size in
// pixels. False when the document has no such page.
bool ViewSinglePage(TDoc& Doc, std::int32_t PageIndex, std::int32_t Zoom, std::int32_t& Width, std::int32_t& Height);

// Paints page PageIndex at Zoom percent into Surface, which is resized to
// the page. False when the document has no such page.
bool RenderPage(TDoc& Doc, std::int32_t PageIndex, std::int32_t Zoom, TServiceBitmap& Surface);
