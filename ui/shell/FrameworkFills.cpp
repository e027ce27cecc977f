// What the framework's controls ask of the program: the main window places
// floating tool windows, and the list engine writes numbers in the
// validation edits' list styles; and the dispatcher forgets a previewed
// file's password when Insert File asks it to.
#include <string>

#include "platform/nls/CodePages.h"
#include "ui/commands/EditCommands.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "operations/ListNumbering.h"

namespace {

// Styles 1-4 (Roman numerals and letters) and 22 (a leading zero), as the
// active document numbers its lists.
bool formatListNumber(std::int32_t Value, std::int32_t Style, std::string& Text) {
  if (!((Style >= 1 && Style <= 4) || Style == 22)) return false;
  TDoc* doc = GetActiveDoc();
  if (!doc) return false;
  std::u16string wide;
  ListNumberToText(*doc, nullptr, Value, wide, Style);
  if (wide.empty()) return false;
  Text = WideToUtf8(wide);
  return true;
}

}  // namespace

void InstallFrameworkFills() {
  TFrameworkHooks& f = FrameworkHooks();
  f.PlaceFormAtBottom = [](TForm* Form, std::uint8_t Lines) {
    if (TMainForm* main = GetMainForm()) main->PlaceFormAtBottom(Form, Lines);
  };
  f.FormatListNumber = formatListNumber;
  // Insert File forgets the file the open dialog previewed.
  EditCommandHooks().ForgetPreviewedFile = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->ForgetPreviewedFile();
  };
}
