// Background counting (see Counting.h).
#include "ui/shell/passes/Counting.h"

#include <unordered_map>
#include <vector>

#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Statistics.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// A paragraph's cached counts and the fingerprint of the text they were made from.
struct TParCounts {
  std::uint64_t Fingerprint = 0;
  TCounts Counts;
};

struct TDocCounting {
  TCountingInfo Info;
  std::unordered_map<const TPar*, TParCounts> Cache;
  std::int32_t SeenOperation = -1;
  std::int32_t SeenHistoryIndex = -2;
  std::int32_t SeenParCount = -1;
  std::int64_t SeenTextLength = -1;
  TCompoundFragment* SeenSelection = nullptr;
};

std::unordered_map<const TDoc*, TDocCounting>& states() {
  static std::unordered_map<const TDoc*, TDocCounting> s;
  return s;
}

// The longest a counting slice runs, and the pause between slices.
constexpr std::int32_t sliceMs = 10, pauseMs = 50;
// Sound event "Writing target reached".
constexpr std::int32_t writingTargetSound = 15000;

// A hash of the paragraph's character text, read from its content so that a
// paragraph far from the view is not made to hold its text again.
std::uint64_t fingerprint(const TPar& Par) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&h](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (TContentCursor k(Par.Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      for (const char c : k.Text()) add(static_cast<std::uint8_t>(c));
    } else if (k.IsCharRecord()) {
      add(CharTextOfRecord(k.Code(), k.Value()));
    }
  }
  return h ^ static_cast<std::uint64_t>(Par.GetLength());
}

std::int32_t lastCountedPar(const TDoc& Doc) {
  return Doc.StoryParCounts[StoryMain] + Doc.StoryParCounts[StoryFootnotes] + Doc.StoryParCounts[StoryEndnotes] - 1;
}

// Counts the current selection of the document, words and characters only.
TCounts countSelection(TDoc& Doc) {
  TDocStatistics stats;
  Doc.PushFlag(mfStatisticsWordsOnly);
  try {
    ComputeStatistics(Doc, false, stats);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  return TCounts{stats.CharsNoSpaces, stats.CharsWithSpaces, stats.WordCount};
}

TCounts countRange(TDoc& Doc, std::int32_t Par, std::int32_t From, std::int32_t To) {
  Doc.Selection->Clear();
  Doc.Selection->SetFragment(Par, From, Par, To);
  return countSelection(Doc);
}

void add(TCounts& A, const TCounts& B) {
  A.CharsNoSpaces += B.CharsNoSpaces;
  A.CharsWithSpaces += B.CharsWithSpaces;
  A.Words += B.Words;
}

std::int32_t countOfKind(const TCounts& C, std::uint8_t Kind) {
  return Kind == 0 ? C.CharsNoSpaces : Kind == 1 ? C.CharsWithSpaces : C.Words;
}

// The document changed or its selection did: counting starts again.
void noticeChanges(TDoc& Doc, TDocCounting& S) {
  const std::int32_t op = Doc.GetLastOperationSerial();
  // Documents without a history (hidden ones) show their edits in their length.
  std::int64_t length = 0;
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) length += Doc.GetPar(i)->GetLength();
  const bool selectionChanged = !S.SeenSelection || !S.SeenSelection->Equals(*Doc.Selection);
  if (op != S.SeenOperation || Doc.HistoryIndex != S.SeenHistoryIndex || Doc.GetParCount() != S.SeenParCount ||
      length != S.SeenTextLength || selectionChanged) {
    S.SeenTextLength = length;
    S.SeenOperation = op;
    S.SeenHistoryIndex = Doc.HistoryIndex;
    S.SeenParCount = Doc.GetParCount();
    if (!S.SeenSelection) S.SeenSelection = AllocCompoundFragment();
    S.SeenSelection->Assign(*Doc.Selection);
    S.Info.Position = MaxInt;
  }
}

// One slice of counting for one document (steps 3-5).
void countSlice(TDoc& Doc, TDocCounting& S, bool Active) {
  TCountingInfo& info = S.Info;
  TPassState& pass = PassState();
  // 3. The selection is set aside while paragraphs are counted alone.
  TCompoundFragment* saved = AllocCompoundFragment();
  saved->Assign(*Doc.Selection);
  const bool hadSelection = !saved->IsEmpty();
  const std::uint8_t noRepaint = Doc.NoSelectionRepaint;
  Doc.NoSelectionRepaint = 1;
  auto restore = [&] {
    Doc.Selection->Assign(*saved);
    Doc.NoSelectionRepaint = noRepaint;
    ReleaseCompoundFragment(saved);
  };
  try {
    TParTextScope textScope;  // paragraphs far from the view leave no text behind
    const std::int32_t last = lastCountedPar(Doc);
    if (info.Position == MaxInt || info.Position > last) info.Position = last;
    const std::int32_t start = PassNow();
    while (info.Position >= 0) {
      TPar* p = Doc.GetPar(info.Position);
      const std::uint64_t f = fingerprint(*p);
      auto it = S.Cache.find(p);
      if (it == S.Cache.end() || it->second.Fingerprint != f) {
        S.Cache[p] = TParCounts{f, countRange(Doc, info.Position, 0, p->GetLength())};
        ++info.ParagraphsCounted;
      }
      --info.Position;
      pass.LastCountTick = PassNow();
      pass.LastCountTickSet = true;
      if (PassNow() - start > sliceMs) break;
    }
    // 4.
    if (info.Position < 0) {
      TCounts sum;
      TCounts targetSum;
      if (Doc.EditedHeaderFooter && hadSelection) {
        Doc.Selection->Assign(*saved);
        sum = countSelection(Doc);
        targetSum = sum;
      } else {
        for (std::int32_t par = last; par >= 0; --par) {
          TPar* p = Doc.GetPar(par);
          const TCounts& cached = S.Cache[p].Counts;
          if (!hadSelection) {
            add(sum, cached);
            continue;
          }
          // The ranges that touch the paragraph: whole ones add the cache,
          // partial ones are counted for their part.
          const std::int32_t len = p->GetLength();
          bool whole = false;
          TCompoundFragment* parts = nullptr;
          for (std::int32_t k = saved->GetCount() - 1; k >= 0; --k) {
            const TFragment& r = *saved->GetItem(k);
            if (r.StartPos.Par > par || r.EndPos.Par < par) continue;
            const bool startsBefore = r.StartPos.Par < par || r.StartPos.Offset == 0;
            const bool endsAfter = r.EndPos.Par > par || r.EndPos.Offset >= len;
            if (startsBefore && endsAfter) {
              whole = true;
              break;
            }
            if (!parts) {
              parts = AllocCompoundFragment();
              parts->SetCount(0);
            }
            TFragment part;
            MakeFragment(par, r.StartPos.Par < par ? 0 : r.StartPos.Offset, par,
                         r.EndPos.Par > par ? len : r.EndPos.Offset, part);
            parts->Insert(parts->GetCount(), part);
          }
          if (whole) {
            add(sum, cached);
            add(targetSum, cached);
          } else if (parts && parts->GetCount() > 0) {
            parts->Normalize();
            if (!parts->IsEmpty()) {
              Doc.Selection->Assign(*parts);
              const TCounts c = countSelection(Doc);
              add(sum, c);
            }
          }
          if (parts) ReleaseCompoundFragment(parts);
        }
      }
      info.Counts = sum;
      if (!hadSelection) info.DocumentCounts = sum;
      // The writing target of the active document.
      if (Active && Doc.WritingTarget > 0 && info.TargetProgress != MaxInt) {
        const std::int32_t reached =
            countOfKind(hadSelection ? targetSum : info.Counts, Doc.WritingTargetType) - Doc.WritingTargetRelTo;
        info.TargetProgress = reached;
        if (reached >= Doc.WritingTarget) {
          info.TargetProgress = MaxInt;
          if (PassHooks().PlaySoundEvent) PassHooks().PlaySoundEvent(writingTargetSound);
        }
      }
      InvalidatePassUI();
    }
  } catch (...) {
    restore();
    throw;
  }
  // 5.
  restore();
}

}  // namespace

TCountingInfo& CountingOf(TDoc& Doc) { return states()[&Doc].Info; }

void ForgetCounting(TDoc* Doc) {
  auto it = states().find(Doc);
  if (it == states().end()) return;
  if (it->second.SeenSelection) ReleaseCompoundFragment(it->second.SeenSelection);
  states().erase(it);
}

void RestartCounting(TDoc& Doc) { states()[&Doc].Info.Position = MaxInt; }

void CountingStep() {
  TPassHooks& h = PassHooks();
  TDoc* active = h.ActiveDoc ? h.ActiveDoc() : nullptr;
  if (!active) return;
  // 1. The active document, then the others selected in the document bar.
  std::vector<TDoc*> order{active};
  if (h.SelectedDocuments)
    for (TDoc* d : h.SelectedDocuments())
      if (d && d != active) order.push_back(d);
  for (TDoc* d : order) noticeChanges(*d, states()[d]);
  // 2. The first document with counting left, and only after a pause.
  TPassState& pass = PassState();
  for (TDoc* d : order) {
    TDocCounting& s = states()[d];
    if (s.Info.Position < 0) continue;
    if (pass.LastCountTickSet && PassNow() - pass.LastCountTick <= pauseMs) return;
    countSlice(*d, s, d == active);
    return;
  }
}
