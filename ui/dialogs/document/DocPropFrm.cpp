// The Document Properties dialog (see DocPropFrm.h).
#include "ui/dialogs/document/DocPropFrm.h"

#include "document/model/Doc.h"
#include "ui/framework/controls/UnicodeEdits.h"

// Moves five document texts into edit controls and back. ShowDocPropertiesDialog calls SetData
// before the modal loop and GetData only after OK, so a cancelled dialog leaves the caller's
// properties untouched.
const TClassInfo& TDocPropertiesForm::StaticClass() {
  static const TClassInfo info{"TDocPropertiesForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TDocPropertiesForm::TDocPropertiesForm(TComponent* AOwner) : TStdDlgForm(AOwner) {}

void TDocPropertiesForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  TitleEdt = FindComponentAs<TEditW>("TitleEdt");
  SubjEdt = FindComponentAs<TEditW>("SubjEdt");
  AuthorEdt = FindComponentAs<TEditW>("AuthorEdt");
  KeywordsEdt = FindComponentAs<TEditW>("KeywordsEdt");
  CommentMemo = FindComponentAs<TMemoW>("CommentMemo");
  CommentMemo->WriteScrollBars(ssVertical);
}

// Needs the controls found by AfterLoad. GetData is its mirror image: a property added to one must
// be added to the other, or its edits are lost.
void TDocPropertiesForm::SetData(const TDocProps& Props) {
  TitleEdt->SetTextW(Props.Title);
  SubjEdt->SetTextW(Props.Subject);
  AuthorEdt->SetTextW(Props.Author);
  KeywordsEdt->SetTextW(Props.Keywords);
  CommentMemo->SetTextW(Props.Comments);
}

void TDocPropertiesForm::GetData(TDocProps& Props) {
  Props.Title = TitleEdt->GetTextW();
  Props.Subject = SubjEdt->GetTextW();
  Props.Author = AuthorEdt->GetTextW();
  Props.Keywords = KeywordsEdt->GetTextW();
  Props.Comments = CommentMemo->GetTextW();
}

bool ShowDocPropertiesDialog(TDocProps& Props) {
  auto* form = CreateForm<TDocPropertiesForm>(nullptr);
  bool ok = false;
  try {
    form->SetData(Props);
    ok = form->RunModal() == 1;
    // The texts must be copied out before the form is freed, since they live in its controls.
    if (ok) form->GetData(Props);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
