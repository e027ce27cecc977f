#pragma once
// The "Convert Between Keyboard Layouts" dialog: two lists of the installed
// keyboard layouts, the one a text was wrongly typed in and the one it was
// meant for. The two lists never rest on the same layout while another one
// is installed.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TLayout;
class TListBox;

class TChooseKeyLayoutForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TChooseKeyLayoutForm(TComponent* AOwner);
  void AfterLoad() override;
  TListBox* SrcLayoutLstBx = nullptr;
  TListBox* DestLayoutLstBx = nullptr;
  // The chosen pair (layouts of the layout manager, not owned).
  TLayout* SrcLayout = nullptr;
  TLayout* DestLayout = nullptr;
  // False while the lists' highlights are being set.
  bool ListsReady = false;

  // Fills both lists with the installed layouts and highlights the pair.
  void Setup(TLayout* Src, TLayout* Dest);
  void ShowChoice();
  // The first installed layout that is not L; nil when there is none.
  TLayout* OtherLayout(const TLayout* L) const;
  void SrcLayoutLstBxClick(TObject* Sender);
  void DestLayoutLstBxClick(TObject* Sender);
  void LstBxDblClick(TObject* Sender);

 private:
  void picked(TListBox* List, TLayout*& Chosen, TLayout*& Other);
};

// Runs the dialog with the layouts Source and Target (indices in the layout
// manager's list) highlighted; true on OK, with the chosen pair.
bool ShowChooseKeyLayoutDialog(std::int32_t& Source, std::int32_t& Target);
