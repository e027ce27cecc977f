#pragma once
// A message box host for tests: it shows nothing, records the text of every
// message the code under test shows and every sound event it plays, and
// answers each message with the next of the answers a test set, else with a
// fixed answer. A fixture installs it with SetMessageBoxHost in SetUp and
// puts the previous host back in TearDown.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui/MessageBox.h"

namespace testsupport {

class TRecordingHost : public TMessageBoxHost {
 public:
  TRecordingHost() = default;
  explicit TRecordingHost(TModalResult Answer) : Answer(Answer) {}

  // The text of every message, in the order shown.
  std::vector<std::string> Shown;
  // The sound events played, in order.
  std::vector<int> Sounds;
  // The answers of the next messages, used up one a message.
  std::deque<TModalResult> Answers;
  // The answer once Answers is used up.
  TModalResult Answer = mrOk;
  // Once Answers is used up, a message with a Cancel button is cancelled (as
  // closing it would) and only the others get Answer.
  bool CancelWhenOffered = false;

  TModalResult RunMessageDialog() override {
    Shown.push_back(MessageRequest.Text);
    if (!Answers.empty()) {
      const TModalResult r = Answers.front();
      Answers.pop_front();
      return r;
    }
    if (CancelWhenOffered && (MessageRequest.Buttons & MsgButton(mbCancel))) return mrCancel;
    return Answer;
  }
  void PlaySoundEvent(int Event) override { Sounds.push_back(Event); }

  // True when a message so far contained Part.
  bool Showed(std::string_view Part) const {
    for (const std::string& t : Shown)
      if (t.find(Part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace testsupport
