#pragma once
// The word-completion pop-up: a borderless list under (or above) the caret
// with the candidates for the word being typed; the document window moves
// its highlight with the list keys and takes a candidate with Enter
// (WordCompletion(), ui/docwindow/WordCompletion.h).
#include <cstdint>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TBevel;
class TDoc;
class TListBox;

class TPowerTypeForm : public TShadowedForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPowerTypeForm(TComponent* AOwner);
  TBevel* Frame = nullptr;
  TListBox* LstBx = nullptr;
  TDoc* ShownFor = nullptr;

 protected:
  void BeforeDestruction() override;

 private:
  void drawItem(std::int32_t Index, RECT Rect, std::uint16_t State);
};

// Shows or updates the pop-up with the candidates of CompletionState().
void ShowPowerTypePopup(TDoc& Doc);
// Hides it and forgets the candidate last highlighted.
void HidePowerTypePopup();
// Fills WordCompletion(), the refresh after each typed character, the
// hiding with the other transient pop-ups and the "Add to Zovuv Avaz" runner.
void InstallPowerTypePopup();
