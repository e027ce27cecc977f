#pragma once
// A message box host that records every message and answers from a list
// (Cancel once the list is used up), for the download tests.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"

class TScriptedAnswers : public TMessageBoxHost {
 public:
  explicit TScriptedAnswers(std::deque<TModalResult> Answers = {}) : Answers(std::move(Answers)) {
    Previous = SetMessageBoxHost(this);
  }
  ~TScriptedAnswers() override { SetMessageBoxHost(Previous); }
  TModalResult RunMessageDialog() override {
    Asked.push_back(MessageRequest.Text);
    if (OnAsk) OnAsk();
    if (Answers.empty()) return mrCancel;
    const TModalResult r = Answers.front();
    Answers.pop_front();
    return r;
  }
  void ShowPlainMessageBox(const std::string& Text) override { Asked.push_back(Text); }
  bool AskedContaining(const std::string& Part) const {
    for (const std::string& a : Asked)
      if (a.find(Part) != std::string::npos) return true;
    return false;
  }

  std::deque<TModalResult> Answers;
  std::vector<std::string> Asked;
  // Called as each message is shown.
  std::function<void()> OnAsk;

 private:
  TMessageBoxHost* Previous = nullptr;
};
