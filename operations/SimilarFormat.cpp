// Similar-format selection over the revealed formatting of the whole story range.
#include "operations/SimilarFormat.h"

#include <algorithm>
#include <vector>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/RevealedFormatting.h"
#include "document/model/Selection.h"
#include "operations/RevealFormatting.h"

namespace {

using TFragments = std::vector<TFragment>;

// The fragments sorted, with overlapping and touching ones merged and empty ones dropped.
TFragments normalized(const TCompoundFragment& places) {
  TFragments in(places.GetItem(0), places.GetItem(0) + places.GetCount());
  std::sort(in.begin(), in.end(),
            [](const TFragment& a, const TFragment& b) { return CompareTextPos(a.StartPos, b.StartPos) < 0; });
  TFragments out;
  for (const TFragment& f : in) {
    if (IsFragmentEmpty(f)) continue;
    if (!out.empty() && CompareTextPos(f.StartPos, out.back().EndPos) <= 0) {
      if (CompareTextPos(f.EndPos, out.back().EndPos) > 0) out.back().EndPos = f.EndPos;
    } else {
      out.push_back(f);
    }
  }
  return out;
}

// The parts that both normalized lists cover.
TFragments intersect(const TFragments& a, const TFragments& b) {
  TFragments out;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    TFragment both;
    if (IntersectFragments(&both, a[i], b[j]) && !IsFragmentEmpty(both)) out.push_back(both);
    if (CompareTextPos(a[i].EndPos, b[j].EndPos) < 0)
      ++i;
    else
      ++j;
  }
  return out;
}

// Runs the value lookups of one table over the current format's set fields,
// narrowing Result; false when nothing is left (no match).
class TMatcher {
 public:
  bool HaveResult = false;
  TFragments Result;

  // Narrows the result to the places of the entry with that property,
  // value and pair; an entry that does not exist does not narrow it.
  bool Restrict(const TRevealedFormatting& table, std::int32_t property, std::int32_t value, std::int32_t pair) {
    for (const std::int32_t i : table.Find(property, value)) {
      const TRevealedFormatting::TEntry& e = table.Entry(i);
      if (e.Pair != pair) continue;
      TFragments places = normalized(*e.Places);
      Result = HaveResult ? intersect(Result, places) : std::move(places);
      HaveResult = true;
      return !Result.empty();
    }
    return true;
  }
};

// A fragment that ends at the start of a paragraph ends at the end of the one
// before; one that starts at the end of its paragraph starts at the next.
void cleanEdges(const TDoc& doc, TFragments& fragments) {
  TFragments out;
  for (TFragment f : fragments) {
    if (f.EndPos.Offset == 0 && f.EndPos.Par > f.StartPos.Par)
      MakeTextPos(f.EndPos.Par - 1, doc.GetPar(f.EndPos.Par - 1)->GetLength(), f.EndPos);
    if (f.StartPos.Par < f.EndPos.Par && f.StartPos.Offset >= doc.GetPar(f.StartPos.Par)->GetLength())
      MakeTextPos(f.StartPos.Par + 1, 0, f.StartPos);
    if (CompareTextPos(f.StartPos, f.EndPos) < 0) out.push_back(f);
  }
  fragments = std::move(out);
}

void finish(TDoc& Doc) {
  Doc.RevealSelection->Clear();
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

}  // namespace

void SelectSimilarFormatting(TDoc& Doc, bool ByCharacter, bool ByParagraph) {
  // The whole story range, revealed with each run's own format and not relative to styles.
  {
    TFragment whole;
    GetMainAndNotesRange(Doc, whole);
    TCompoundFragment* all = AllocCompoundFragment();
    *all->GetItem(0) = whole;
    const std::int32_t saved = Options.Internal.Flags;
    Options.Internal.Flags = (saved | InternalRevealRunFormat) & ~InternalRevealStyleRelative;
    Doc.RevealSelection->Clear();
    try {
      RevealFormatting(Doc, *all);
    } catch (...) {
      Options.Internal.Flags = saved;
      ReleaseCompoundFragment(all);
      throw;
    }
    Options.Internal.Flags = saved;
    ReleaseCompoundFragment(all);
  }
  const TRevealState& r = Doc.Reveal;

  TMatcher m;
  bool match = true;
  if (ByCharacter) {
    // The language does not count.
    const TCharFormat& current = Doc.CurrentCharFormat;
    for (int field = cfLanguage - 1; field >= 0 && match; --field) {
      std::int32_t value = current.Field(field);
      if (value == FormatUnset) continue;
      if (field == cfFont) value = RevealedFontNumber(value);
      match = m.Restrict(r.Tables[RevealCharTable], field, value, FormatUnset);
    }
  }
  if (ByParagraph && match) {
    // The first-line indent and the line-spacing rule count with the left
    // indent and the spacing; style, list, level and table membership do not.
    const TParFormat& current = Doc.CurrentParFormat;
    for (int field = pfTabTable; field >= pfLeftIndent && match; --field) {
      if (field == pfLineMultiple || field == pfStyleIndex) continue;
      const std::int32_t value = current.Field(field);
      if (value == FormatUnset) continue;
      const std::int32_t pair = field == pfLeftIndent    ? current.FirstIndent
                                : field == pfLineSpacing ? current.LineMultiple
                                                         : FormatUnset;
      match = m.Restrict(r.Tables[RevealParTable], field, value, pair);
    }
  }

  TCompoundFragment* result = nullptr;
  if (match && m.HaveResult) {
    cleanEdges(Doc, m.Result);
    if (!m.Result.empty()) {
      result = AllocCompoundFragment();
      result->SetCount(static_cast<std::int32_t>(m.Result.size()));
      for (std::size_t k = 0; k < m.Result.size(); ++k) *result->GetItem(static_cast<std::int32_t>(k)) = m.Result[k];
      JoinTouchingFragments(Doc, *result);
    }
  }

  bool same = false;
  if (result) {
    TCompoundFragment* current = AllocCompoundFragment();
    if (HasSelection(Doc)) {
      current->Assign(*Doc.Selection);
    } else if (ByParagraph && !ByCharacter) {
      current->SetFragment(Doc.Caret.Par, 0, Doc.Caret.Par, Doc.GetPar(Doc.Caret.Par)->GetLength());
    } else {
      current->SetFragment(Doc.Caret.Par, Doc.Caret.Offset, Doc.Caret.Par, Doc.Caret.Offset);
    }
    same = SelectionsEquivalent(Doc, *current, *result);
    ReleaseCompoundFragment(current);
  }

  if (!result || same) {
    ReleaseCompoundFragment(result);
    ShowInformation("The document contains no fragments formatted similarly to the current selection.");
    finish(Doc);
    return;
  }

  Doc.Selection->Assign(*result);
  const std::int32_t count = result->GetCount();
  ReleaseCompoundFragment(result);
  UpdateCurrentFormat(Doc);
  Doc.PushFlag(mfNoScrollToCaret);
  CaretToSelectionStart(Doc);
  Doc.PopFlag();
  if (IsSelectionOutOfView(Doc)) {
    Doc.PushFlag(mfStoreScrollOnly);
    ScrollCaretIntoView(Doc, ScrollRequested);
    Doc.PopFlag();
  }
  RepaintDocument(Doc);
  ShowInformation(FormatMessage("%d similarly formatted fragment(s) found.", count));
  finish(Doc);
}
