#pragma once
// A message-box host for the window tests that answers every message with a
// set result and keeps the texts it was shown. (Kept apart from the form
// headers, whose modal-result names differ from the message boxes'.)
#include <string>
#include <vector>

namespace answering {
enum class TAnswer { Yes, No, Cancel, YesToAll };
void Install();
void Uninstall();
void SetAnswer(TAnswer Answer);
std::vector<std::string>& Texts();
}  // namespace answering
