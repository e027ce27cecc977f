#include "document/layout/DocLayout.h"

#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Tabs.h"

void PrepareLayoutContext(TLayoutContext& Context, TDoc& Doc) {
  Context.Zoom.Vertical = Doc.Zoom > 0 ? Doc.Zoom : 100;
  Context.Zoom.Horizontal = Doc.Zoom2 > 0 ? Doc.Zoom2 : Context.Zoom.Vertical;
  Context.LayoutPpi = Doc.LayoutPpi > 0 ? Doc.LayoutPpi : 96;
  Context.ZoomedPpiY = Doc.ZoomedPpiY > 0 ? Doc.ZoomedPpiY : 96;
  Context.ViewMode = Doc.ViewMode;
  Context.FormatTable = &Doc.LineFormatTable;
}

std::int32_t LayoutDocPar(TLayoutContext& Context, TDoc& Doc, TPar& Par, std::int32_t Width,
                          std::int32_t FromLine) {
  TTabManager* tabs = GetTabManager();
  tabs->BuildParagraphTabs(Par, Doc.DefaultTabWidth);
  Context.WorkingTabs = &tabs->Working;
  Context.OwnTabs = tabs->GetTable(Par.ParFormat.TabTable);
  return LayoutParLines(Context, Par, Width, FromLine);
}
