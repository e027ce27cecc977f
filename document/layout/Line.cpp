#include "document/layout/Line.h"

#include "core/containers/List.h"
#include "document/model/Par.h"

namespace {

constexpr std::int32_t initialLinePoolSlots = 32768;

TList& linePool() {
  static TList* list = [] {
    auto* l = new TList();  // lives to the end of the run with its pooled lines
    l->SetCapacity(initialLinePoolSlots);
    return l;
  }();
  return *list;
}

}  // namespace

TLine* AllocLine(TPar* Par) {
  TList& pool = linePool();
  TLine* line;
  if (pool.Count > 0) {
    line = static_cast<TLine*>(pool.Items[pool.Count - 1]);
    --pool.Count;
    *line = TLine();
  } else {
    line = new TLine();
  }
  line->Par = Par;
  if (Par && Par->Lines && Par->Lines->Count > 0) {
    const auto* prev = static_cast<const TLine*>(Par->Lines->LastItem());
    line->FirstChar = prev->FirstChar + prev->Length;
  }
  return line;
}

void ReleaseLine(TLine* Line) {
  if (!Line) return;
  TList& pool = linePool();
  if (pool.Count == pool.Capacity) pool.SetCapacity(pool.Capacity * 2);
  pool.Items[pool.Count++] = Line;
}

bool EndsWithBreak(const TLine* Line) {
  if (!Line || !Line->Par || Line->Length <= 0) return false;
  std::int32_t last = Line->FirstChar + Line->Length - 1;
  const TMemory& text = Line->Par->CharText;
  if (last < 0 || last >= text.Size) return false;
  std::uint8_t c = text.Data[last];
  return c >= 6 && c <= 8;
}
