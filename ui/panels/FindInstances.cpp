// The highlighting of the selected text's instances: while the program is
// idle, one paragraph after another is searched for the selected text with
// the find machinery, whole words only where the text itself begins or ends
// with a word character.
#include <string>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "ui/panels/FindForm.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/panels/find/Pattern.h"

namespace {

// Edit option: instances are matched with exact case.
constexpr std::int32_t EditInstancesExactCase = 0x20000;

// Offset must name a character of the paragraph; FindInstancesStep tests for the paragraph's start
// and end before it asks.
bool separatorAt(const TDoc& doc, std::int32_t par, std::int32_t offset) {
  const TPar* p = doc.GetPar(par);
  return InClass(WordSeparators, p->CharAt(offset));
}

// Puts back what the scan changed, whichever way it ends.
struct TInstanceScanState {
  TDoc& Doc;
  TFindWindowState Window = FindWindowState;
  // The window's compiled pattern is moved out and a fresh token put in its place, so compiling
  // the selected text cannot overwrite what the user searches for.
  std::unique_ptr<TToken> Pattern = std::move(FindPattern);
  bool FormatOnly = FormatOnlySearch;
  bool SkipHyphens = SkipOptionalHyphens;
  std::uint8_t ScopeMode;
  TCompoundFragment* Scope = AllocCompoundFragment();
  explicit TInstanceScanState(TDoc& D) : Doc(D), ScopeMode(D.SearchScopeMode) {
    Scope->Assign(*Doc.FindSelection);
    FindPattern = std::make_unique<TToken>();
    FindMessagePump = false;
  }
  ~TInstanceScanState() {
    FindMessagePump = true;
    FindWindowState = Window;
    FindPattern = std::move(Pattern);
    FormatOnlySearch = FormatOnly;
    SkipOptionalHyphens = SkipHyphens;
    Doc.SearchScopeMode = ScopeMode;
    Doc.FindSelection->Assign(*Scope);
    ReleaseCompoundFragment(Scope);
  }
  TInstanceScanState(const TInstanceScanState&) = delete;
  TInstanceScanState& operator=(const TInstanceScanState&) = delete;
};

}  // namespace

void TFindReplaceForm::FindInstancesStep(TDoc& Doc, const std::u16string& Text, std::int32_t Par) {
  if (Text.empty() || Par < 0 || Par >= Doc.GetParCount()) return;
  TInstanceScanState state(Doc);
  EnableApostropheWordChars();
  // Assigning the whole flag set also switches off wildcards and backward search for this scan.
  FindWindowState.FindTextFlags = (Options.Edit.Flags & EditInstancesExactCase) ? ftfExactMatch : 0;
  FindWindowState.FindFormats[0].Clear();
  const std::int32_t length = Doc.GetPar(Par)->GetLength();
  // The scope is narrowed to this one paragraph; the state object puts the document's own scope
  // back on every return.
  Doc.FindSelection->SetFragment(Par, 0, Par, length);
  Doc.SearchScopeMode = 1;
  std::int32_t pos = 1;
  if (!CompilePattern(*FindPattern, Text, pos, 0, false, false)) return;
  // Each end is judged separately: "(cat" needs a separator after it but none before it.
  const bool wordStart = IsPatternWordChar(Text.front());
  const bool wordEnd = IsPatternWordChar(Text.back());
  TCompoundFragment& instances = *Doc.OccurrenceSelection;
  TTextPos from{Par, 0, 0, 0};
  while (from.Par == Par && from.Offset < length) {
    TFindResult r;
    FindFrom(Doc, from, from, r, 0, false);
    if (!r.Found || r.StartPar != Par) break;
    // In "concat cat" the match at offset 3 fails, as "n" stands before it; the one at 7 follows a
    // space and passes. An end at the paragraph's last character or beyond needs no separator.
    const bool startOk = !wordStart || r.StartOffset == 0 || separatorAt(Doc, Par, r.StartOffset - 1);
    const bool endOk = !wordEnd || r.EndPar != Par || r.EndOffset >= length - 1 || separatorAt(Doc, Par, r.EndOffset);
    if (!startOk || !endOk) {
      // Going on one character after the rejected start, not after its end, still finds a match
      // that overlaps it.
      from.Offset = r.StartOffset + 1;
      continue;
    }
    TFragment f;
    MakeFragment(r.StartPar, r.StartOffset, r.EndPar, r.EndOffset, f);
    // A single empty fragment stands for "no instances yet", so the first instance overwrites it
    // instead of being added behind it.
    if (instances.GetCount() == 1 && IsFragmentEmpty(*instances.GetItem(0)))
      *instances.GetItem(0) = f;
    else
      instances.Insert(instances.GetCount(), f);
    if (r.EndPar != Par) break;
    from.Offset = r.EndOffset;
  }
}
