#pragma once
// What the overused-words tools ask of the program around them: the main
// window, the command manager and the other documents. The
// overused-words window fills the record; unset members do nothing (no
// message, not quiet, no other documents).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

struct TOverusedWordsHooks {
  // Leaves header or footer editing (command 7200).
  std::function<void(TDoc& Doc)> LeaveHeaderFooter;
  // The command manager's quiet flag: no "nothing found" messages.
  std::function<bool()> Quiet;
  std::function<void(const std::string& Text)> ShowInformation;
  // A status-bar message of a kind (0 none, 2 information).
  std::function<void(std::int32_t Kind, const std::string& Text)> StatusMessage;
  // The main window's controls brought up to date at once, or later.
  std::function<void()> UpdateUI;
  std::function<void()> InvalidateUI;
  // Every open document, and the clip library's when it is loaded.
  std::function<std::vector<TDoc*>()> OpenDocuments;
  // Around the rebuild of a document's frequency index: the other windows
  // disabled, the long-operation flag set and Escape registered (Begin), all
  // undone (End). Cancelled answers (and clears) Escape's cancel request.
  std::function<void()> BeginLongOperation;
  std::function<void()> EndLongOperation;
  std::function<bool()> TakeCancelRequest;
  // The main window's progress display ended (after grouping).
  std::function<void()> EndProgress;
};
TOverusedWordsHooks& OverusedWordsHooks();
