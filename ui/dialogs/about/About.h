#pragma once
// The About box: the program's name, version and cipher strength, with the
// libraries it credits, beside the picture "ABOUT".
#include <string>

#include "ui/framework/forms/FormBases.h"

class TLabel;

class TAboutForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAboutForm(TComponent* AOwner);
  TLabel* Lbl = nullptr;
  void AfterLoad() override;
  // Draws the picture at (10, 10), both scaled to the screen.
  void Paint() override;
};

// The label's text.
std::string AboutText();

// Runs the About box modally.
void ShowAboutDialog();
