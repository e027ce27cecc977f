#pragma once
// The "Paste Special" dialog: the formats the clipboard holds now, of the six
// the program pastes, one of them to paste in. While it is open the dialog is
// a viewer in the clipboard chain: every change refills the list and is passed
// on to the viewers after it. The chosen format is remembered in the options.
#include <cstdint>
#include <vector>

#include "platform/window/WinUser.h"
#include "ui/framework/forms/FormBases.h"

class TListBox;

// The candidate formats in list order, the registered RTF format filled in.
std::vector<UINT> PasteSpecialFormats();

class TPasteSpecialForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPasteSpecialForm(TComponent* AOwner);
  void AfterLoad() override;
  void DestroyWindowHandle() override;

  TListBox* FmtLstBx = nullptr;
  // The format of each list item.
  std::vector<UINT> ItemFormats;
  // The viewer after the dialog in the clipboard chain (none: nil).
  HWND NextViewer = nullptr;
  bool InChain = false;

  // Joins the clipboard viewer chain, which fills the list.
  void JoinClipboardChain();
  void LeaveClipboardChain();
  // Lists the clipboard's formats, the remembered one selected; OK only
  // when the clipboard can be pasted.
  void FillList();
  // The format of the selected item, 0 for none.
  UINT ChosenFormat();

  void FmtLstBxDblClick(TObject* Sender);

 protected:
  void Dispatch(TMessage& Message) override;
};

// Runs the dialog: true on OK with Format the chosen format, which the
// options keep too.
bool ShowPasteSpecialDialog(std::int32_t& Format);
