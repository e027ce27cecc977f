// The shell's questions and notices.
#include "ui/shell/ShellMessages.h"

#include "core/ui/MessageBox.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

// Turns the shell's notices and questions into message box calls, where a question is true only
// for mrYes, and links both ends of the message queue: the sink appends, the pass hook shows one
// message.
void ShellShowError(const std::string& Text) { ShowError(Text); }
void ShellShowInformation(const std::string& Text) { ShowInformation(Text); }
bool ShellAskConfirmation(const std::string& Text) {
  return ShowMessageBox(Text, mkConfirmation, mbYesNo) == mrYes;
}
bool ShellAskErrorYesNo(const std::string& Text) { return ShowMessageBox(Text, mkError, mbYesNo) == mrYes; }
bool ShellAskOptional(const std::string& Text, int Index) {
  return ShowOptionalMessage(Text, mkConfirmation, static_cast<std::uint8_t>(Index)) == mrYes;
}
void ShellQueueInformation(const std::string& Text) { QueueMessage(Text, mkInformation, mbOKOnly, 255); }

void InstallQueuedMessages() {
#ifdef QUILLORA_HAVE_SHELL_PASSES
  SetQueuedMessageSink([](TDeferredMessage M) {
    MessageQueue().push_back(TQueuedMessage{std::move(M.Text), M.Kind, M.Buttons, M.OptionalIndex});
  });
  PassHooks().ShowQueuedMessage = [](const TQueuedMessage& M) {
    // 255 marks a message that is not optional, as ShellQueueInformation queues it; only such a
    // message uses its own Buttons.
    if (M.OptionalIndex != 255) ShowOptionalMessage(M.Text, M.Kind, M.OptionalIndex);
    else ShowMessageBox(M.Text, M.Kind, M.Buttons);
  };
#endif
}
