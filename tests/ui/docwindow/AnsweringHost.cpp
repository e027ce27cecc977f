/*
 * Puts a recording message-box host in place of the current one and later restores it, so a test
 * can choose the answer and read the texts shown.
 */
#include "tests/ui/docwindow/AnsweringHost.h"

#include "core/ui/MessageBox.h"
#include "tests/support/RecordingHost.h"

namespace answering {
namespace {

testsupport::TRecordingHost host{mrNo};
TMessageBoxHost* previous = nullptr;

}  // namespace

void Install() {
  host.Shown.clear();
  host.Answer = mrNo;
  // Calls must pair: a second Install before Uninstall would save this host as its own
  // predecessor.
  previous = SetMessageBoxHost(&host);
}
void Uninstall() { SetMessageBoxHost(previous); }
void SetAnswer(TAnswer Answer) {
  host.Answer = Answer == TAnswer::Yes        ? mrYes
                : Answer == TAnswer::YesToAll ? mrYesToAll
                : Answer == TAnswer::No       ? mrNo
                                              : mrCancel;
}
std::vector<std::string>& Texts() { return host.Shown; }

}  // namespace answering
