#pragma once
// The "Style" chooser: picks the name of one of the active document's styles,
// typed (the list follows when the typed text is a whole name) or taken from
// the sorted list, with the chosen style's formatting described below. The
// Find / Replace window uses it for the style of its Find and Replace formats.
#include <string>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TEditW;
class TListBox;
class TMemo;

class TStyleNameForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TStyleNameForm(TComponent* AOwner);
  void AfterLoad() override;

  TEditW* Edt = nullptr;
  TListBox* LstBx = nullptr;
  TMemo* DescMemo = nullptr;
  TDoc* Doc = nullptr;
  // Set while the form itself changes the edit or the list.
  bool Updating = false;

  // Lists Doc's styles (nil: none) and puts Name into the edit.
  void Setup(TDoc* ADoc, const std::u16string& Name);
  // The style index of the list's selected row, -1 without one.
  std::int32_t SelectedStyle() const;
  void EdtChange(TObject* Sender);
  void EdtKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void LstBxClick(TObject* Sender);
  // A double click of the list closes with OK; OK with a name that is not
  // in the list keeps the dialog open.
  void DlgButtonClick(TObject* Sender) override;
};

// Runs the chooser on the active document with Name in the edit: true on OK,
// Name then holds the edit's text (empty: no style).
bool ShowStyleNameDialog(std::u16string& Name);
