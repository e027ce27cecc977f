#pragma once
// The page-settings worker: margins, distances, orientation or whole page
// records for the sections a range touches, recorded as one reversible step.
#include "document/model/Section.h"

class TDoc;

// Which part of the page records a change touches: 0-5 one margin or
// distance (left, right, top, bottom, header, footer), 6 the orientation,
// 7 the whole record.
std::int32_t PageChangeMode(const TPageParams& Params);

// Worker of okPageParams: the set fields of Params on every section that
// Range touches. A single margin or distance is clamped against the page of
// each section; a whole record is validated first.
void ApplyPageParams(TDoc& Doc, const TPageParams& Params, const TFragment& Range);

void RegisterPageSettingsWorker();
