// What the status bar reads of the active document: where the caret's line
// lies, the caret's language and whether there are bookmarks.
#include "ui/shell/StatusBarHooks.h"

#include <algorithm>
#include <cmath>

#include "core/text/Languages.h"
#include "core/text/Units.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"

namespace {

TPage* pageOfLine(const TLine* Line) {
  if (!Line || !Line->Box) return nullptr;
  return Line->Box->Page ? Line->Box->Page : dynamic_cast<TPage*>(Line->Box);
}

}  // namespace

void CaretLineFacts(TDoc& Doc, std::int32_t& Top, std::int32_t& OnPage, std::int32_t& InDocument) {
  Top = 0;
  OnPage = InDocument = 1;
  const std::int32_t par = Doc.Caret.Par;
  if (par < 0 || par >= Doc.GetParCount()) return;
  TPar* p = Doc.GetPar(par);
  const std::int32_t count = p->GetLineCount();
  if (count == 0) return;
  const std::int32_t index = std::clamp(Doc.Caret.Line, 0, count - 1);
  const std::int32_t story = Doc.GetStoryOfPar(par);
  if (Doc.ViewMode != vmPrintLayout) {
    // Lines from the start of the caret's story.
    std::int32_t n = index + 1;
    for (std::int32_t q = par - 1; q >= 0 && Doc.GetStoryOfPar(q) == story; --q) n += Doc.GetPar(q)->GetLineCount();
    InDocument = n;
    return;
  }
  // The line's top on its page (twips), and the lines of the story above it on that page.
  const TLine* line = p->GetLine(index);
  const TPage* page = pageOfLine(line);
  if (!page) return;
  Top = line->Top;
  for (const TBox* b = line->Box; b && b != page; b = b->Parent) Top += b->Bounds.Top;
  std::int32_t n = 1;
  for (std::int32_t q = par; q >= 0 && Doc.GetStoryOfPar(q) == story; --q) {
    TPar* qp = Doc.GetPar(q);
    bool before = false;
    for (std::int32_t i = (q == par ? index : qp->GetLineCount()) - 1; i >= 0; --i) {
      if (pageOfLine(qp->GetLine(i)) != page) {
        before = true;
        break;
      }
      ++n;
    }
    if (before) break;
  }
  OnPage = n;
}

std::string CaretLanguageName(TDoc& Doc) {
  std::int32_t language;
  if (!Doc.Selection->IsEmpty()) {
    TCharFormat f;
    GetCharFormatOfFragments(Doc, Doc.Selection, *Doc.Selection->GetItem(0), f);
    language = f.Language;
  } else {
    language = GetLanguageAt(Doc, Doc.Caret.Par, Doc.Caret.Offset);
  }
  if (language == FormatUnset) return {};
  return GetLangManager()->GetLanguageName(language);
}

bool DocHasBookmarks(TDoc& Doc) {
  Doc.UpdateFieldIndex();
  return Doc.BookmarkNames.Count > 0;
}

void FillStatusBarFacts() {
  TStatusBarHooks& h = StatusBarHooks();
  h.CaretLine = CaretLineFacts;
  h.LanguageName = CaretLanguageName;
  h.HasBookmarks = DocHasBookmarks;
  // The writing time and the keystrokes the document keeps (kept with its file too).
  h.WritingData = [](TDoc& Doc, std::int64_t& TimeMs, std::int64_t& Chars) {
    TimeMs = std::llround(Doc.EditingTime);
    Chars = Doc.Keystrokes;
  };
}
