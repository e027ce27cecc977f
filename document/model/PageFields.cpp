// Field results that change from page to page, brought up to date without
// recording: a header or footer shows the number of the page it is laid out
// or painted for. The field-update worker of the operations computes every
// automatic field when it is installed; until then the results that depend
// only on the pages (PAGE, NUMPAGES, SECTION, SECTIONPAGES) are computed here,
// and the types that could not be are reported to the caller.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"

namespace {

// The section whose numbering and page count the fields show: that of the
// page being laid out or painted, else that of the field's paragraph.
TSection* fieldSection(TDoc& Doc, const TField& Field) {
  if (auto* page = dynamic_cast<TPage*>(Doc.FieldPageContext); page && page->Section) return page->Section;
  if (Doc.Pages && Doc.Pages->Count > 0 && Doc.FieldPageNumber > 0) return Doc.GetSectionOfPage(Doc.FieldPageNumber - 1);
  return Doc.GetSectionOfPar(Field.Range.StartPos.Par);
}

// The page index of a laid-out paragraph's first line, -1 when it has none on a page.
std::int32_t pageOfPar(TDoc& Doc, std::int32_t Par) {
  if (Par < 0 || Par >= Doc.GetParCount()) return -1;
  const TPar* p = Doc.GetPar(Par);
  if (p->GetLineCount() == 0) return -1;
  const TLine* line = p->GetLine(0);
  return line->Box && line->Box->Page ? line->Box->Page->PageIndex : -1;
}

// The page (1-based) a field shows: the header or footer's page, else the
// page of the line that holds the field's end, else the number of pages.
std::int32_t fieldPage(TDoc& Doc, const TField& Field) {
  if (Doc.FieldPageNumber > 0 && Doc.GetStoryOfPar(Field.Range.StartPos.Par) == StoryHeadersFooters)
    return Doc.FieldPageNumber;
  const TTextPos& end = Field.Range.EndPos;
  if (end.Par >= 0 && end.Par < Doc.GetParCount()) {
    const TPar* p = Doc.GetPar(end.Par);
    if (p->GetLineCount() > 0) {
      const TLine* line = p->GetLine(p->FindLine(end.Offset, 0, false));
      if (line && line->Box && line->Box->Page) return line->Box->Page->PageIndex + 1;
    }
  }
  return std::max(1, Doc.Pages ? Doc.Pages->Count : 1);
}

// PAGE: the page counted from the section that last restarted the numbering.
std::int32_t pageNumber(TDoc& Doc, const TField& Field, TSection* Section) {
  const std::int32_t page = fieldPage(Doc, Field);
  if (!Section) return page;
  std::int32_t i = Doc.Sections->IndexOfItem(Section);
  TSection* s = Section;
  while (s->PageNumberStart < 0 && i > 0) s = Doc.Sections->Get<TSection>(--i);
  if (s->PageNumberStart < 0) return page;
  const std::int32_t first = pageOfPar(Doc, s->FirstPar);
  if (first >= 0) return s->PageNumberStart + page - 1 - first;
  return s->PageNumberStart + page - (Doc.Pages ? Doc.Pages->Count : 0);
}

// The number of pages: the count the last complete layout found.
std::int32_t pageCount(TDoc& Doc) {
  // The pass that lays the pages out again shows the count the last layout found.
  if (Doc.Flag(mfPageFieldsPass)) return std::max(1, Doc.FieldPageCount);
  const std::int32_t laidOut = Doc.Pages ? Doc.Pages->Count : 0;
  return Doc.Flag(mfLayoutComplete) ? std::max(1, laidOut) : std::max(Doc.FieldPageCount, laidOut);
}

std::int32_t sectionPageCount(TDoc& Doc, TSection* Section) {
  if (!Section) return 1;
  if (Doc.Flag(mfLayoutComplete) && !Doc.Flag(mfPageFieldsPass)) {
    Doc.ComputeSectionPageRanges(Section);
    if (Section->FirstPage <= Section->LastPage) return Section->LastPage - Section->FirstPage + 1;
  }
  return std::max(1, Section->PageCount);
}

}  // namespace

bool PageFieldResult(TDoc& Doc, const TField& Field, std::u16string& Text) {
  TSection* section = fieldSection(Doc, Field);
  switch (Field.FieldType) {
    case ftPage:
      GetFieldNumberText(Field, pageNumber(Doc, Field, section), section ? section->PageNumberFormat : 255, Text);
      return true;
    case ftNumPages: GetFieldNumberText(Field, pageCount(Doc), 255, Text); return true;
    case ftSection:
      GetFieldNumberText(Field, section ? Doc.Sections->IndexOfItem(section) + 1 : 1, 255, Text);
      return true;
    case ftSectionPages: GetFieldNumberText(Field, sectionPageCount(Doc, section), 255, Text); return true;
    default: return false;
  }
}

namespace {

// Puts Text in place of a field's result, with recording suspended by the
// caller. Only a result of plain characters inside one paragraph, and a new
// text of plain 8-bit characters, are replaced; false otherwise. The marks
// stay where they are: text is added or removed strictly inside the result,
// then the characters are exchanged in place.
bool replaceResult(TDoc& Doc, TField& Field, const std::u16string& Text) {
  const std::int32_t par = Field.Range.StartPos.Par, start = Field.Range.StartPos.Offset;
  const std::int32_t end = Field.Range.EndPos.Offset;
  if (par < 0 || par >= Doc.GetParCount() || Field.Range.EndPos.Par != par || end <= start || Text.empty())
    return false;
  TPar* p = Doc.GetPar(par);
  if (end > p->GetLength()) return false;
  const std::string_view chars = p->CharText().View();
  for (std::int32_t i = start; i < end; ++i)
    if (static_cast<std::uint8_t>(chars[static_cast<std::size_t>(i)]) < 32) return false;
  std::string text;
  for (char16_t c : Text) {
    if (c < 32 || c > 126) return false;
    text += static_cast<char>(c);
  }
  const auto n = static_cast<std::int32_t>(text.size());
  const std::int32_t length = end - start;
  if (chars.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)) == text) return true;
  const auto story = static_cast<std::uint8_t>(Doc.GetStoryOfPar(par));
  if (n > length) {
    // After the result's first character (after the start mark when it has
    // only one), in the format of that character.
    TCharFormat format;
    Doc.GetRawCharFormatAt(par, start, format);
    auto* step = new TInsDelOperation(&Doc, 0);
    for (int k = 0; k < CharFormatFieldCount; ++k)
      AppendContentRecord(step->Content, static_cast<std::uint8_t>(k), format.Field(k));
    step->Content.AppendString(text.substr(0, static_cast<std::size_t>(n - length)));
    step->StartPar = par;
    step->StartOffset = length >= 2 ? start + 1 : start;
    step->Story = story;
    RunStep(Doc, step);
  } else if (n < length) {
    // From the second character when a character stays on either side, else
    // from the first, keeping the marks at the start.
    const std::int32_t from = n >= 2 ? start + 1 : start;
    Doc.SaveEdgeFormats(TTextPos{par, from, 0, 0}, TTextPos{par, from + length - n, 0, 0});
    auto* step = new TInsDelOperation(&Doc, 1);
    step->StartPar = step->EndPar = par;
    step->StartOffset = from;
    step->EndOffset = from + length - n;
    step->Story = story;
    step->FieldMarksKept = INT_MAX;
    RunStep(Doc, step);
  }
  auto* exchange = new TFastReplaceTextOperation(&Doc);
  exchange->Par = par;
  exchange->Offset = start;
  exchange->Text = text;
  RunStep(Doc, exchange);
  return true;
}

// The code fields of Types that lie in Range, in document order.
std::vector<TField*> fieldsIn(TDoc& Doc, const TFragment& Range, const TFieldTypeSet& Types) {
  std::vector<TField*> found;
  if (!Doc.Fields) return found;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    auto* f = Doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType >= Types.size() || !Types.test(f->FieldType)) continue;
    if (CompareTextPos(f->Range.StartPos, Range.StartPos) < 0 || CompareTextPos(f->Range.EndPos, Range.EndPos) > 0)
      continue;
    found.push_back(f);
  }
  std::stable_sort(found.begin(), found.end(), [](const TField* a, const TField* b) {
    return CompareTextPos(a->Range.StartPos, b->Range.StartPos) < 0;
  });
  return found;
}

}  // namespace

TFieldTypeSet UpdateFieldsUnrecorded(TDoc& Doc, const TFragment& Range, const TFieldTypeSet& Types) {
  TFieldTypeSet left;
  const TOperationWorker update = GetOperationWorker(okUpdateFields);
  Doc.BeginOperation(nullptr);
  try {
    if (update) {
      TFragment range = Range;
      TFieldTypeSet types = Types;
      void* args[] = {nullptr, &range, &types};
      TOperationArgs a;
      a.Items = args;
      a.Count = 3;
      update(Doc, a);
    } else {
      const std::vector<TField*> fields = fieldsIn(Doc, Range, Types);
      std::int32_t firstPar = INT_MAX, lastPar = -1;
      // The last first: a changed result moves nothing before it.
      for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        TField& f = **it;
        std::u16string text;
        if (!PageFieldResult(Doc, f, text) || !replaceResult(Doc, f, text)) {
          left.set(f.FieldType);
          continue;
        }
        firstPar = std::min(firstPar, f.Range.StartPos.Par);
        lastPar = std::max(lastPar, f.Range.StartPos.Par);
      }
      if (lastPar >= 0) RelocateFieldMarks(Doc, firstPar, lastPar);
    }
  } catch (...) {
    Doc.EndOperation();
    throw;
  }
  Doc.EndOperation();
  return left;
}

TFieldTypeSet UpdateHeaderFooterFields(TDoc& Doc, std::int32_t PageIndex, const TFragment& Range) {
  TObject* context = Doc.FieldPageContext;
  const std::int32_t number = Doc.FieldPageNumber;
  const TTextPos caret = Doc.Caret;
  Doc.FieldPageContext = Doc.Pages && PageIndex >= 0 && PageIndex < Doc.Pages->Count
                             ? Doc.Pages->Get<TObject>(PageIndex)
                             : nullptr;
  Doc.FieldPageNumber = PageIndex + 1;
  Doc.PushFlag(mfRefreshHeaderFooterFields);
  Doc.PushFlag(mfNoSpellcheckRestart);
  auto restore = [&] {
    Doc.PopFlags(2);
    Doc.Caret = caret;
    Doc.FieldPageContext = context;
    Doc.FieldPageNumber = number;
  };
  TFieldTypeSet left;
  try {
    // Every computed code: a header shows its page's number, and the
    // heading a style reference finds on that page.
    left = UpdateFieldsUnrecorded(Doc, Range, AutomaticFieldTypes());
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return left;
}
