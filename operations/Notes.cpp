#include "operations/Notes.h"

#include <algorithm>
#include <vector>

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/DocumentSettings.h"
#include "operations/StyleOperations.h"

namespace {

bool isNote(const TField* f) { return f && f->Kind == FieldKindNoteText; }

// The last paragraph of a note: its end mark may stand at the start of the
// paragraph after its text.
std::int32_t lastParOf(const TField& note) {
  const TFragment& r = note.Range;
  return r.EndPos.Offset == 0 && r.EndPos.Par > r.StartPos.Par ? r.EndPos.Par - 1 : r.EndPos.Par;
}

// Moves paragraphs First..Last to before paragraph To, within their story.
void movePars(TDoc& doc, std::int32_t first, std::int32_t last, std::int32_t to) {
  auto* step = new TMoveParsOperation(&doc);
  step->From = first;
  step->Count = last - first + 1;
  step->To = to;
  step->FixFields = 1;
  step->Redo();
  doc.AddSubOperation(step);
  doc.UpdateFieldIndex();
}

void reorderStory(TDoc& doc, std::int32_t story) {
  TList notes;
  doc.UpdateFieldIndex();
  CollectStoryNotes(doc, notes, story);
  std::vector<TField*> wanted;
  for (std::int32_t i = 0; i < notes.Count; ++i)
    if (notes.Get<TField>(i)->Reference) wanted.push_back(notes.Get<TField>(i));
  std::stable_sort(wanted.begin(), wanted.end(), [](const TField* a, const TField* b) {
    return CompareTextPos(a->Reference->Range.StartPos, b->Reference->Range.StartPos) < 0;
  });
  // Each note in turn goes before the first of those not yet in place.
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    notes.Count = 0;
    CollectStoryNotes(doc, notes, story);
    if (static_cast<std::int32_t>(k) >= notes.Count || notes.Get<TField>(static_cast<std::int32_t>(k)) == wanted[k])
      continue;
    const TField* here = notes.Get<TField>(static_cast<std::int32_t>(k));
    movePars(doc, wanted[k]->Range.StartPos.Par, lastParOf(*wanted[k]), here->Range.StartPos.Par);
  }
}

}  // namespace

void ReorderNotes(TDoc& Doc) {
  if (Doc.Flag(mfNoNoteReordering) || !Doc.CurrentOperation) return;
  reorderStory(Doc, StoryFootnotes);
  reorderStory(Doc, StoryEndnotes);
}

void ConvertNotes(TDoc& Doc, const TList& Notes) {
  Doc.UpdateFieldIndex();
  TList* converted = nullptr;
  for (std::int32_t i = Notes.Count - 1; i >= 0; --i) {
    auto* note = Notes.Get<TField>(i);
    if (!isNote(note) || !Doc.Fields->ContainsItem(note)) continue;
    const bool toEndnote = note->IsEndnote == 0;
    const std::int32_t styleId = toEndnote ? bsEndnoteText : bsFootnoteText;
    EnsureBuiltInStyles(Doc, {styleId});
    Doc.UpdateFieldIndex();
    const std::int32_t first = note->Range.StartPos.Par, last = lastParOf(*note);
    const std::int32_t style = Doc.Styles->IndexOfBuiltIn(styleId);
    if (style >= 0) {
      const TFragment pars{TTextPos{first, 0, 0, 0},
                           TTextPos{last, std::max(0, Doc.GetPar(last)->GetLength() - 1), 0, 0}};
      ApplyStyle(Doc, nullptr, &pars, style, 1, nullptr, nullptr);
    }
    auto* step = new TMoveParsOperation(&Doc);
    step->From = first;
    step->Count = last - first + 1;
    step->FromStory = static_cast<std::uint8_t>(toEndnote ? StoryFootnotes : StoryEndnotes);
    step->ToStory = static_cast<std::uint8_t>(toEndnote ? StoryEndnotes : StoryFootnotes);
    step->To = Doc.GetStoryFirstPar(step->ToStory);
    step->StoryChange = 1;
    step->FixFields = 1;
    step->Redo();
    Doc.AddSubOperation(step);
    if (!converted) converted = new TList();
    converted->Add(note);
  }
  if (!converted) return;
  auto* flip = new TConvertNotesOperation(&Doc);
  for (std::int32_t i = converted->Count - 1; i >= 0; --i) flip->Notes->Add(converted->GetItem(i));
  delete converted;
  flip->Redo();
  Doc.AddSubOperation(flip);
  ReorderNotes(Doc);
  Doc.UpdateFieldIndex();
  TField* firstNote = nullptr;
  for (std::int32_t i = 0; i < Notes.Count; ++i) {
    auto* note = Notes.Get<TField>(i);
    if (isNote(note) && Doc.Fields->ContainsItem(note) &&
        (!firstNote || CompareTextPos(note->Range.StartPos, firstNote->Range.StartPos) < 0))
      firstNote = note;
  }
  TPostActions& post = Doc.GetPostActions();
  if (firstNote) post.CaretPos = TTextPos{firstNote->Range.StartPos.Par, firstNote->Range.StartPos.Offset, 0, 0};
  post.Selection->Clear();
}

void RegisterNoteWorkers() {
  DocServices().ReorderNotes = [](TDoc* doc) { ReorderNotes(*doc); };
  SetOperationWorker(okConvertNotes, [](TDoc& doc, TOperationArgs& args) {
    if (const auto* notes = static_cast<const TList*>(args.Arg(0))) ConvertNotes(doc, *notes);
  });
}
