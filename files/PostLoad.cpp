#include "files/PostLoad.h"

#include "document/model/Doc.h"
#include "files/LoadDriver.h"

void NormalizeBorder(TImportedBorder& Border, const TImportedBorder* Default) {
  if (Border.Style == 0 && Default) Border = *Default;
  if (Border.Style == 255) return;
  if (Border.Style != 0) {
    if (Border.Style > 1) Border.Style = 1;
    if (Border.Width < 5) Border.Width = 10;
    else if (Border.Width > 120) Border.Width = 120;
  } else {
    Border.Style = 255;
    Border.Width = 0;
  }
}

void RunPostLoadSteps(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  // The steps on picture bullets, private bookmarks, styles, legacy lists,
  // list levels and linked pictures need what only the rich-text readers
  // produce; a safe copy's recorded format applies after them.
  if (doc.FromSafeCopy && Context.FormatOverride != FormatUnset) doc.Format = Context.FormatOverride;
}
