#pragma once
// The search scan over a document and the replacement of what it found: the
// two working parts of the Find and Replace window. Both read the compiled
// patterns and the window's state of the find module (Pattern.h).
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"
#include "ui/panels/find/Matcher.h"

class TDoc;
class TDocSearchText;

// What the find module asks of the main window, installed at start-up.
struct TFindServices {
  // The status bar's progress bar (nothing is shown while it is not installed).
  void (*SetProgress)(std::int32_t Position) = nullptr;
  // Puts the main window's wait cursor back after messages were processed.
  void (*RestoreWaitCursor)() = nullptr;
  // The main window's progress message for a long Replace All ("Searching...
  // Press Esc to cancel.", its maximum) and its end.
  void (*BeginProgress)(const std::string& Text, std::int32_t Max) = nullptr;
  void (*EndProgress)() = nullptr;
  // Forgets the search start of every open document (the window closed).
  void (*ResetSearchStarts)() = nullptr;
  // The program is still starting (the find histories are not cut meanwhile).
  bool (*StartingUp)() = nullptr;
};
TFindServices& FindServices();

// How often a long scan processes the program's messages: at most once in
// this many milliseconds of the layer's clock.
constexpr std::uint32_t FindPumpInterval = 1000;

// Processes the program's pending messages in the middle of a find or
// replace, so that Escape can cancel it: Escape is made the program's cancel
// key (the command system sets the cancel flag when it is pressed), and the
// document's flag 122 is raised meanwhile, so that painting and idle work
// leave the document alone. The caller keeps the other windows disabled. The
// scan calls it every FindPumpInterval; the window calls it as a search starts.
void PumpFindMessages(TDoc& Doc);

// Cleared while a scan must not process messages (the idle highlighting of
// the selected text's instances).
extern bool FindMessagePump;

// Scans the document from From towards Limit (backward when the window's
// option says so: no element may start at or after Limit) over the document's
// search scope (FindSelection; the main text and notes when it is empty),
// confined to it while SearchScopeMode is not 0. Result is the text to select
// (context marks left out); the document's LastMatch becomes the whole match.
// With ShowProgress the status bar shows the paragraphs scanned (backward:
// ProgressBase less them). The program's messages are processed every
// FindPumpInterval (PumpFindMessages). A cancellation (the command manager's
// cancel flag, set by Escape) ends the scan with nothing found.
// View, when given, is the document's text read so far by earlier scans of a
// run (the caller invalidates it after changing the document), so that a run
// of scans over a long paragraph reads it once.
void FindFrom(TDoc& Doc, const TTextPos& From, const TTextPos& Limit, TFindResult& Result, std::int32_t ProgressBase,
              bool ShowProgress, TDocSearchText* View = nullptr);

// Replaces the text FindFrom found last (Found: its selected part) by the
// Replace pattern and the Replace format, inside the operation the caller has
// opened: back references move or copy the groups' text, "^&" keeps the whole
// match where it is, "^c" pastes the clipboard's text, new text takes the
// format common to the whole match. Afterwards the caret is at the end of the
// replacement and the document's search scope follows the change. The
// operation always receives a step.
void ReplaceFound(TDoc& Doc, const TFragment& Found);

// Replace as the window's Replace button does for a found range: one
// undoable operation ("Find/Replace") around ReplaceFound, committed and
// refreshed; a failure leaves the document as it was and goes on to the caller.
void ReplaceFoundAsOperation(TDoc& Doc, const TFragment& Found);
