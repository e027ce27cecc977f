#pragma once
// A message box host for the options tests: records the text of every
// message shown and gives each the same answer (Yes unless a test sets it).
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"

class TAnsweringHost : public TMessageBoxHost {
 public:
  std::vector<std::string> Texts;
  TModalResult Answer = mrYes;
  TModalResult RunMessageDialog() override {
    Texts.push_back(MessageRequest.Text);
    return Answer;
  }
};

