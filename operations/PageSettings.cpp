// The page-settings worker (okPageParams).
#include "operations/PageSettings.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/containers/PooledList.h"
#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"

namespace {

bool isSet(std::int32_t v) { return v != FormatUnset; }

// The value of one margin or distance for a section, kept inside the page
// that applies to it (at least MinPageRoom twips of text in each direction).
std::int32_t clampedValue(std::int32_t mode, const TPageParams& change, const TPageParams& page) {
  auto clamp = [](std::int32_t v, std::int32_t hi) { return std::clamp(v, 0, std::max(0, hi)); };
  switch (mode) {
    case 0: return clamp(change.LeftMargin, page.PageWidth - page.RightMargin - MinPageRoom);
    case 1: return clamp(change.RightMargin, page.PageWidth - page.LeftMargin - MinPageRoom);
    case 2: return clamp(change.TopMargin, page.PageHeight - page.BottomMargin - MinPageRoom);
    case 3: return clamp(change.BottomMargin, page.PageHeight - page.TopMargin - MinPageRoom);
    case 4: return clamp(change.HeaderDistance, page.PageHeight * 40 / 100);
    default: return clamp(change.FooterDistance, page.PageHeight * 40 / 100);
  }
}

void setModeField(std::int32_t mode, TPageParams& rec, std::int32_t value) {
  switch (mode) {
    case 0: rec.LeftMargin = value; break;
    case 1: rec.RightMargin = value; break;
    case 2: rec.TopMargin = value; break;
    case 3: rec.BottomMargin = value; break;
    case 4: rec.HeaderDistance = value; break;
    default: rec.FooterDistance = value; break;
  }
}

void pageParamsWorker(TDoc& doc, TOperationArgs& a) {
  const auto* params = static_cast<const TPageParams*>(a.Arg(0));
  const auto* target = static_cast<const TApplyToRecord*>(a.Arg(1));
  if (!params || !target) throw EQuilloraError("No page settings to apply.");
  ApplyPageParams(doc, *params, target->Range);
}

}  // namespace

std::int32_t PageChangeMode(const TPageParams& p) {
  if (isSet(p.LeftMargin))
    return isSet(p.RightMargin) && isSet(p.TopMargin) && isSet(p.BottomMargin) ? 7 : 0;
  const std::int32_t fields[] = {p.RightMargin, p.TopMargin, p.BottomMargin, p.HeaderDistance, p.FooterDistance};
  for (std::int32_t i = 0; i < 5; ++i)
    if (isSet(fields[i])) return i + 1;
  return 6;
}

void ApplyPageParams(TDoc& Doc, const TPageParams& Params, const TFragment& Range) {
  if (Range.StartPos.Par < 0 || Range.EndPos.Par >= Doc.GetParCount() || Range.StartPos.Par > Range.EndPos.Par)
    throw EQuilloraError("Invalid text range.");
  auto* step = new TChangePageParamsOperation(&Doc);
  step->Range = Range;
  step->Mode = PageChangeMode(Params);
  try {
    // Back to the pool however the loop ends (a record may be refused).
    const TPooledList sections(Doc.GetSectionsOfRange(Range));
    for (std::int32_t i = 0; i < sections->Count; ++i) {
      TSection* s = sections->Get<TSection>(i);
      // Mode 6 works on the sections' own records; the step keeps their old
      // values in these.
      TPageParams rec = s->PageParams;
      if (step->Mode == 7) {
        // A whole record may come from a document that was never validated.
        // Fields left unset keep the section's value.
        const auto* from = reinterpret_cast<const std::int32_t*>(&Params);
        auto* to = reinterpret_cast<std::int32_t*>(&rec);
        for (std::size_t f = 0; f < sizeof rec / 4; ++f)
          if (f != 2 && isSet(from[f])) to[f] = from[f];
        rec.Landscape = Params.Landscape;
        rec.MirrorMargins = Params.MirrorMargins;
        rec.FacingPages = Params.FacingPages;
        rec.TitlePage = Params.TitlePage;
        ValidatePageParams(rec);
      } else if (step->Mode < 6) {
        const TSection* pageSection = Doc.GetPageSection(s->FirstPar);
        const TPageParams& page = pageSection ? pageSection->PageParams : s->PageParams;
        setModeField(step->Mode, rec, clampedValue(step->Mode, Params, page));
      }
      step->Params.Append(&rec, static_cast<std::int32_t>(sizeof rec));
    }
    step->Redo();
  } catch (...) {
    delete step;
    throw;
  }
  Doc.AddSubOperation(step);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
}

void RegisterPageSettingsWorker() { SetOperationWorker(okPageParams, pageParamsWorker); }
