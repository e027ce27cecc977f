#pragma once
// The "Document Properties" dialog: title, subject, author, keywords and
// comments of a document.
#include "ui/framework/forms/FormBases.h"

class TEditW;
class TMemoW;
struct TDocProps;

class TDocPropertiesForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDocPropertiesForm(TComponent* AOwner);
  void AfterLoad() override;
  void SetData(const TDocProps& Props);
  void GetData(TDocProps& Props);

  TEditW* TitleEdt = nullptr;
  TEditW* SubjEdt = nullptr;
  TEditW* AuthorEdt = nullptr;
  TEditW* KeywordsEdt = nullptr;
  TMemoW* CommentMemo = nullptr;
};

// Edits Props; true on OK, Props then holds the edited texts.
bool ShowDocPropertiesDialog(TDocProps& Props);
