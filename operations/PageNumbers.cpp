// Page numbering of sections (see PageNumbers.h).
#include "operations/PageNumbers.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "operations/Bookmarks.h"
#include "operations/Deletion.h"
#include "operations/Formatting.h"

namespace {

// The paragraphs whose sections take the numbering.
bool numberedRange(TDoc& doc, TFragment& range) {
  doc.UpdateSectionBounds();
  TSection* section = nullptr;
  if (doc.EditedHeaderFooter && doc.Pages && doc.EditedPage >= 0 && doc.EditedPage < doc.Pages->Count)
    section = doc.GetSectionOfPage(doc.EditedPage);
  if (!section && doc.Selection && !doc.Selection->IsEmpty()) {
    range = *doc.Selection->GetItem(0);
    range.StartPos.Line = range.EndPos.Line = 0;
    range.EndPos.Par = std::min(range.EndPos.Par, doc.GetParCount() - 1);
    return range.StartPos.Par >= 0 && range.StartPos.Par < doc.GetParCount();
  }
  if (!section) section = doc.GetSectionOfPar(doc.Caret.Par);
  if (!section) return false;
  const std::int32_t last = std::min(section->LastPar, doc.GetParCount() - 1);
  range = TFragment{TTextPos{section->FirstPar, 0, 0, 0}, TTextPos{last, 0, 0, 0}};
  return true;
}

// Empties a header or footer and puts a page number into it, in a paragraph
// of the given alignment, inside the open operation. The caret ends in the
// header or footer being edited (after its number), else where it was.
void insertPageNumberField(TDoc& doc, TField& area, std::int32_t alignment) {
  const TTextPos caret = doc.Caret;
  // Everything before the last paragraph's mark goes; the mark stays and
  // carries the new paragraph.
  const TTextPos start = area.Range.StartPos;
  const std::int32_t lastPar = std::min(area.Range.EndPos.Par, doc.GetParCount() - 1);
  const TTextPos lastMark{lastPar, std::max(0, doc.GetPar(lastPar)->GetLength() - 1), 0, 0};
  if (CompareTextPos(start, lastMark) < 0) DeleteRange(doc, TFragment{start, lastMark}, 0);
  doc.Selection->Clear();
  doc.Caret = area.Range.StartPos;
  InsertFieldOfCode(doc, ftPage, u"");
  TParFormat format = UnsetParFormat;
  format.Alignment = alignment;
  TFragment paragraph = area.Range;
  ApplyParFormat(doc, nullptr, &paragraph, format);
  TPostActions& pa = doc.GetPostActions();
  if (TField* edited = dynamic_cast<TField*>(doc.EditedHeaderFooter)) {
    // After the text of the header or footer being edited (its number once
    // it has one), wherever the areas done so far lie.
    const std::int32_t par = std::min(edited->Range.EndPos.Par, doc.GetParCount() - 1);
    pa.CaretPos = TTextPos{par, std::max(0, doc.GetPar(par)->GetLength() - 1), 0, 0};
  } else {
    pa.CaretPos = caret;
  }
  pa.Selection->Clear();
  doc.Caret = pa.CaretPos;
}

}  // namespace

void FormatPageNumbers(TDoc& Doc, std::int32_t Style, std::int32_t Start) {
  if (Style < 0 || Style > 255) throw EQuilloraError(FormatMessage("Invalid page number style %d.", Style));
  TFragment range;
  if (!numberedRange(Doc, range)) return;
  TPageNumberValues values;
  values.Format = Style;
  values.Start = Start < 0 ? -1 : Start;
  auto* step = new TFormatPageNumberOperation(&Doc, values, range);
  RunStep(Doc, step);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
}

void RegisterPageNumbersWorker() {
  // (settings: style *i, first number *i)
  SetOperationWorker(okPageNumbers, [](TDoc& doc, TOperationArgs& args) {
    const auto* settings = static_cast<const std::int32_t*>(args.Arg(0));
    if (!settings) throw EQuilloraError("The page number settings are missing.");
    FormatPageNumbers(doc, settings[0], settings[1]);
  });
  SectionServices().InsertPageNumberField = insertPageNumberField;
}
