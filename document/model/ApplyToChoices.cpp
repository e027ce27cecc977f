// The "Apply to" choices read from a document (see ApplyToChoices.h).
#include "document/model/ApplyToChoices.h"

#include <cstdint>

#include "core/containers/StringList.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"

void GetApplyToState(TDoc& Doc, TApplyToState& State) {
  State = TApplyToState{};
  // The local flag hides nothing in the call on its right: HasSelection(Doc) is the free function,
  // and its answer also decides whether Doc.Selection is read below.
  State.HasSelection = HasSelection(Doc);
  State.EditingHeaderFooter = Doc.EditedHeaderFooter != nullptr;
  State.FragmentCount = State.HasSelection ? Doc.Selection->GetCount() : 0;
  // A missing or empty section list counts as one section, so the rules get a count of at least 1.
  State.SectionCount = Doc.Sections && Doc.Sections->Count > 0 ? Doc.Sections->Count : 1;
  State.InNoteStory = IsInNoteStory(Doc);
  const std::int32_t lastPar = Doc.GetStoryLastPar(StoryMain);
  // With no fragment or several, OneSection and WholeMainText keep the defaults of a fresh
  // TApplyToState.
  if (State.HasSelection && State.FragmentCount == 1) {
    const TFragment& f = *Doc.Selection->GetItem(0);
    State.OneSection = Doc.GetSectionOfPar(f.StartPos.Par) == Doc.GetSectionOfPar(f.EndPos.Par);
    // The lastPar >= 0 test must come first, because GetPar(lastPar) is evaluated later in the
    // same condition.
    State.WholeMainText = lastPar >= 0 && f.StartPos.Par == 0 && f.StartPos.Offset == 0 && f.EndPos.Par == lastPar &&
                          f.EndPos.Offset >= Doc.GetPar(lastPar)->GetLastCaretOffset();
  }
  const TTextPos& c = Doc.Caret;
  State.CaretAtTextEnds = (c.Par == 0 && c.Offset == 0) ||
                          (lastPar >= 0 && c.Par == lastPar && c.Offset >= Doc.GetPar(lastPar)->GetLastCaretOffset());
}

void FillApplyToChoices(TDoc& Doc, std::int32_t Kind, TStrings& Strings, std::uint8_t& Default) {
  TApplyToState state;
  GetApplyToState(Doc, state);
  FillApplyToChoices(Kind, state, Strings, Default);
}

// The code is held in the object slot of the entry as an integer, not as a pointer to anything;
// only its low 8 bits are returned.
std::uint8_t ApplyToChoiceCode(const TStrings& Strings, std::int32_t Index) {
  return static_cast<std::uint8_t>(reinterpret_cast<std::intptr_t>(Strings.GetObject(Index)));
}

bool OffersApplyToChoice(const TStrings& Strings, std::uint8_t Code) {
  for (std::int32_t i = 0; i < Strings.GetCount(); ++i)
    if (ApplyToChoiceCode(Strings, i) == Code) return true;
  return false;
}
