#pragma once
// The window commands (ids 90000-92999): cascading and tiling the document
// windows, minimizing them all and undoing that, activating a document by
// number or from a list, and side-by-side viewing (its toggle, synchronized
// scrolling, tiling, restoring and swapping the pair). What they need of the
// MDI client, the document windows and the dispatcher comes through
// ViewCommandHooks().
class TCommandManager;
class TDoc;

void PlugWindowCommands(TCommandManager& Manager);

// While side-by-side viewing scrolls synchronized and Doc is one of the
// pair, the other document follows Doc's vertical origin plus Doc's offset.
void SyncSideBySideScroll(TDoc& Doc);
