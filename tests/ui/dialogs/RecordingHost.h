#pragma once
// A message box host for the dialog tests: records the text of every message
// shown and answers OK.
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"

class TRecordingHost : public TMessageBoxHost {
 public:
  std::vector<std::string> Texts;
  TModalResult RunMessageDialog() override {
    Texts.push_back(MessageRequest.Text);
    return mrOk;
  }
};

