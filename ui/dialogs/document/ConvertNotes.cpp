// The Convert Notes dialog (see ConvertNotes.h).
#include "ui/dialogs/document/ConvertNotes.h"

#include <algorithm>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "ui/framework/controls/StdCtrls.h"

// Offers the note conversions that the document's notes allow, then gathers the affected note
// texts and hands them over as a single operation. The dialog only yields a choice of 0, 1 or 2;
// the document is changed after the form is gone.
const TClassInfo& TConvertNotesForm::StaticClass() {
  static const TClassInfo info{"TConvertNotesForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TConvertNotesForm::TConvertNotesForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ChoiceDblClick", TNotifyEvent([this](TObject* s) { ChoiceDblClick(s); }));
}

void TConvertNotesForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  FootToEndRadBtn = FindComponentAs<TRadioButton>("FootToEndRadBtn");
  EndToFootRadBtn = FindComponentAs<TRadioButton>("EndToFootRadBtn");
  SwapRadBtn = FindComponentAs<TRadioButton>("SwapRadBtn");
}

void TConvertNotesForm::Setup(TDoc& Doc) {
  const bool footnotes = Doc.StoryParCounts[StoryFootnotes] > 0;
  const bool endnotes = Doc.StoryParCounts[StoryEndnotes] > 0;
  FootToEndRadBtn->WriteEnabled(footnotes);
  EndToFootRadBtn->WriteEnabled(endnotes);
  // Swapping needs notes of both kinds.
  SwapRadBtn->WriteEnabled(footnotes && endnotes);
  (footnotes ? FootToEndRadBtn : EndToFootRadBtn)->WriteChecked(true);
}

void TConvertNotesForm::ChoiceDblClick(TObject* Sender) {
  if (auto* choice = dynamic_cast<TRadioButton*>(Sender); choice && choice->ReadEnabled()) {
    choice->WriteChecked(true);
    // The same result ShowConvertNotesDialog tests for, so a double click on an enabled choice
    // acts as OK.
    ModalResult = 1;
  }
}

// Walks the paragraphs of the chosen stories and adds each note field once. With footnotes in
// paragraphs 40 to 45 and endnotes in 46 to 49, choice 0 covers 40 to 45, choice 1 covers 46 to 49
// and choice 2 covers 40 to 49. For choice 0 or 1 an empty story puts last before first, and the
// loop does not run.
void CollectNotesToConvert(TDoc& Doc, int Choice, TList& Notes) {
  const std::int32_t footFirst = Doc.GetStoryFirstPar(StoryFootnotes);
  const std::int32_t endFirst = Doc.GetStoryFirstPar(StoryEndnotes);
  std::int32_t first = Choice == 1 ? endFirst : footFirst;
  std::int32_t last = Choice == 0 ? footFirst + Doc.StoryParCounts[StoryFootnotes] - 1
                                  : endFirst + Doc.StoryParCounts[StoryEndnotes] - 1;
  if (Choice == 2 && Doc.StoryParCounts[StoryFootnotes] == 0) first = endFirst;
  for (std::int32_t par = first; par <= last && par < Doc.GetParCount();) {
    TField* note = Doc.FindFieldAt(TTextPos{par, 0, 0, 0}, nullptr, nullptr, 255, FieldKindNoteText);
    if (!note) {
      ++par;
      continue;
    }
    if (!Notes.ContainsItem(note)) Notes.Add(note);
    // Skips the rest of the note: one found at 41 and ending at 43 continues at 44. The maximum
    // guarantees progress by at least one paragraph.
    par = std::max(par + 1, note->Range.EndPos.Par + 1);
  }
}

bool ShowConvertNotesDialog(TDoc& Doc) {
  auto* form = CreateForm<TConvertNotesForm>(nullptr);
  bool ok = false;
  int choice = 0;
  try {
    form->Setup(Doc);
    ok = form->RunModal() == 1;
    // Read while the form still exists; the buttons are gone after Free.
    choice = form->FootToEndRadBtn->ReadChecked() ? 0 : form->EndToFootRadBtn->ReadChecked() ? 1 : 2;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  if (!ok) return false;
  TList notes;
  CollectNotesToConvert(Doc, choice, notes);
  // OK with nothing collected performs no operation but still returns true.
  if (notes.Count > 0) Doc.PerformOperation(okConvertNotes, {&notes});
  return true;
}
