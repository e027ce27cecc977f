// The look of a template's TOC styles.
#include "ui/dialogs/insert/TocLook.h"

#include "document/model/Styles.h"
#include "document/model/Tabs.h"

// Walks the nine built-in TOC styles once, resolves each to its effective tab table, and turns
// what it gathered into the two options at the end.
void TakeTocLookFromStyles(const TStyleList& Styles, TGenerateTOC_Options& Options) {
  bool any = false, all = true, agree = true;
  std::int32_t leader = -1;
  bool found = false;
  for (std::int32_t id = bsToc1; id < bsToc1 + 9; ++id) {
    const std::int32_t index = Styles.IndexOfBuiltIn(id);
    if (index < 0) continue;
    found = true;
    TParFormat format = UnsetParFormat;
    ResolveStyleFormat(*Styles.GetStyle(index), nullptr, &format, 0);
    const TTabTable* table = format.TabTable != FormatUnset ? GetTabManager()->GetTable(format.TabTable) : nullptr;
    if (!table || table->Count() == 0) {
      all = false;
      continue;
    }
    any = true;
    const std::int32_t last = TabStopLeader(table->GetStop(table->Count() - 1));
    if (leader >= 0 && leader != last) agree = false;
    // Comparing neighbours is enough because agree is never set back: leaders 1, 1, 2 clear it at
    // the third style, and MixedTocLeader is stored.
    leader = last;
  }
  if (!found) return;
  Options.RightAlign = all ? 1 : 0;
  if (any) Options.TabLeader = agree ? static_cast<std::uint8_t>(leader) : MixedTocLeader;
}
