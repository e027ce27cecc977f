// The shell's questions and notices.
#include "ui/shell/ShellMessages.h"

#include "core/ui/MessageBox.h"

void ShellShowError(const std::string& Text) { ShowError(Text); }
void ShellShowInformation(const std::string& Text) { ShowInformation(Text); }
bool ShellAskConfirmation(const std::string& Text) {
  return ShowMessageBox(Text, mkConfirmation, mbYesNo) == mrYes;
}
bool ShellAskErrorYesNo(const std::string& Text) { return ShowMessageBox(Text, mkError, mbYesNo) == mrYes; }
bool ShellAskOptional(const std::string& Text, int Index) {
  return ShowOptionalMessage(Text, mkConfirmation, static_cast<std::uint8_t>(Index)) == mrYes;
}
