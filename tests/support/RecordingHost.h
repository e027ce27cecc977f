#pragma once
// A message box host for tests: it shows nothing, records every message the
// code under test shows (its text, caption, kind, buttons and the captions
// its Yes and No buttons had) and every sound event it plays, and answers each
// message with the next of the answers a test set, else with a fixed answer.
// A fixture installs it with SetMessageBoxHost in SetUp and puts the previous
// host back in TearDown, or keeps a TInstalledHost for as long as it needs one.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"

namespace testsupport {

class TRecordingHost : public TMessageBoxHost {
 public:
  // One message dialog as it was asked.
  struct TAsked {
    std::string Text, Caption;
    std::uint8_t Kind = 0;
    TMsgButtons Buttons = 0;
    std::uint8_t DefaultButton = 255, OptionalIndex = 255;
    // The captions the Yes and No buttons had.
    std::string YesCaption, NoCaption;
  };

  TRecordingHost() = default;
  explicit TRecordingHost(TModalResult Answer) : Answer(Answer) {}
  TRecordingHost(std::deque<TModalResult> Answers, TModalResult Answer)
      : Answers(std::move(Answers)), Answer(Answer) {}

  // The text of every message, in the order shown (plain message boxes too).
  std::vector<std::string> Shown;
  // Every message dialog in full, in order.
  std::vector<TAsked> Asked;
  // The sound events played, in order.
  std::vector<int> Sounds;
  // The answers of the next messages, used up one a message.
  std::deque<TModalResult> Answers;
  // The answer once Answers is used up.
  TModalResult Answer = mrOk;
  // Once Answers is used up, a message with a Cancel button is cancelled (as
  // closing it would) and only the others get Answer.
  bool CancelWhenOffered = false;
  // Which messages are questions; the others are answered OK and use up no
  // answer. Unset: every message is a question.
  std::function<bool(const TMessageDlgInfo&)> IsQuestion;
  // Runs as each message is shown, before it is answered.
  std::function<void()> OnAsk;
  // The main window messages and dialogs are placed over.
  HWND Main = nullptr;

  TModalResult RunMessageDialog() override {
    Shown.push_back(MessageRequest.Text);
    Asked.push_back({MessageRequest.Text, MessageRequest.Caption, MessageRequest.Kind, MessageRequest.Buttons,
                     MessageRequest.DefaultButton, MessageRequest.OptionalIndex, MsgDlgButtonCaptions[0],
                     MsgDlgButtonCaptions[1]});
    if (OnAsk) OnAsk();
    if (IsQuestion && !IsQuestion(MessageRequest)) return mrOk;
    if (!Answers.empty()) {
      const TModalResult r = Answers.front();
      Answers.pop_front();
      return r;
    }
    if (CancelWhenOffered && (MessageRequest.Buttons & MsgButton(mbCancel))) return mrCancel;
    return Answer;
  }
  void ShowPlainMessageBox(const std::string& Text) override { Shown.push_back(Text); }
  void PlaySoundEvent(int Event) override { Sounds.push_back(Event); }
  HWND MainWindow() override { return Main; }

  // True when a message so far contained Part.
  bool Showed(std::string_view Part) const {
    for (const std::string& t : Shown)
      if (t.find(Part) != std::string::npos) return true;
    return false;
  }
};

// A recording host that is the message box host for as long as it lives
// (Cancel once its answers are used up, unless told otherwise).
class TInstalledHost : public TRecordingHost {
 public:
  explicit TInstalledHost(std::deque<TModalResult> Answers = {}, TModalResult Answer = mrCancel)
      : TRecordingHost(std::move(Answers), Answer), previous_(SetMessageBoxHost(this)) {}
  TInstalledHost(const TInstalledHost&) = delete;
  TInstalledHost& operator=(const TInstalledHost&) = delete;
  ~TInstalledHost() override { SetMessageBoxHost(previous_); }

 private:
  TMessageBoxHost* previous_ = nullptr;
};

}  // namespace testsupport
