#pragma once
// The language chooser: one list of the language manager's languages with
// the recently used ones first, drawn with the spellchecker mark.
#include <cstdint>
#include <string>

#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"

// Options of the chooser: offer the neutral language; count OK as a change
// even when the language stays.
constexpr std::int32_t cloNeutral = 1, cloAlwaysChanged = 2;

class TChooseLangForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TChooseLangForm(TComponent* AOwner);
  void AfterLoad() override;
  // Fills the list and selects Lang (nothing for LangNotSet).
  void Setup(std::int32_t Lang, std::int32_t Options);
  // The selected language; LangNotSet without a selection.
  std::int32_t Chosen() const;

  TListBox* LangLstBx = nullptr;
  // The number of recent languages at the top of the list.
  std::int32_t RecentCount = 0;

  void LangLstBxDblClick(TObject* Sender);
  void LangLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
};

// Runs the chooser on Lang; true on OK with a changed language (or with
// cloAlwaysChanged), Lang then holds it and heads the recent languages.
bool ShowChooseLangDialog(std::int32_t& Lang, std::int32_t Options, const std::string& Caption,
                          std::int32_t HelpContext);
