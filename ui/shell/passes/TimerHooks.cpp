// What the main window's timers ask of the command system, the save
// commands and the clipboard manager: whether a long operation runs, the
// timed backup of a document, whether the Didora Vozo is empty.
#include <unistd.h>

#include "document/model/Doc.h"
#include "files/Backups.h"
#include "files/SaveCommands.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClippyBank.h"
#include "ui/shell/passes/Passes.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// The document's own file is open and can be rewound.
bool fileOpenAndRewindable(const TDoc& Doc) {
  return Doc.FileHandle > 0 && !Doc.FileName.empty() && ::lseek(Doc.FileHandle, 0, SEEK_CUR) != -1;
}

// A timed backup: the file on disk is filed as a backup first (when it is
// older than the newest backup by the backup interval), then the document as
// it is now. A first write that failed (and said so) is the pass's failure.
bool writeTimedBackup(TDoc* Doc) {
  if (!Doc) return true;
  if (!Doc->IsClippyBank && fileOpenAndRewindable(*Doc) && !CreateBackup(*Doc, Doc->FileName, Doc->FileName))
    return false;
  return SaveToBackups(*Doc);
}

}  // namespace

void InstallTimerHooks() {
  TPassHooks& h = PassHooks();
  // The timers wait while a search pumps messages.
  h.LongOperation = [] { return (CommandManagerFlags & cmfLongOperation) != 0; };
  h.WriteBackup = writeTimedBackup;
  h.IsEmptyClippyBank = [](TDoc* Doc) {
    TClipboardManager* m = GetClipboardManager();
    if (!Doc || !m || !m->HasClippyBank()) return false;
    TClippyBank& bank = m->GetClippyBank();
    return &bank.Doc() == Doc && bank.IsEmptyText();
  };
}
