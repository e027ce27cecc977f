#pragma once
// The ways the AutoCorrect engine is reached: after a typed key (operation
// kind 26), for one rule at one position or over a range (kind 27), and the
// AutoCorrect command over the selection or the whole document, which asks
// about each change in the AutoCorrect pop-up and ends with a report.
#include <cstdint>
#include <functional>
#include <string>

#include "document/model/TextPos.h"

class TDoc;

// Answers of the pop-up.
enum TAutocorrectAnswer : std::int32_t {
  acaNone = 0, acaAccept = 1, acaAcceptAll = 2, acaAutoCorrectAll = 3, acaReject = 4, acaRejectAll = 5, acaCancel = 6
};

// What the document pass asks of the interface. Unset: every change is
// accepted and nothing is shown.
struct TAutocorrectPassHooks {
  // The pop-up: the description of the change, the word it changed (8-bit),
  // the language; Waiting: only Cancel is offered and pending input is
  // handled once (answer 0 when none came).
  std::function<std::int32_t(TDoc& Doc, const std::string& Description, const std::string& Word, std::int32_t Lang,
                             bool Waiting)>
      Ask;
  // The information at the end ("AutoCorrect complete. ...").
  std::function<void(const std::string& Text)> Inform;
  // The main window's progress display: started with a count and a text,
  // advanced, ended.
  std::function<void(std::int32_t Count, const std::string& Text)> BeginProgress;
  std::function<void()> StepProgress;
  std::function<void(bool Complete)> EndProgress;
  // Runs a command of the main window (the view command that shows the
  // nonprinting symbols while the pass runs).
  std::function<void(std::int32_t Command)> RunCommand;
  // The main window's busy flag, which holds back its timed work on the
  // documents (pagination, background spelling, backups) while the pass runs.
  std::function<void(bool Busy)> SetBusy;
};
TAutocorrectPassHooks& AutocorrectPassHooks();

// The rules typing asks for after the character Key.
std::uint32_t TypingRuleMask(std::uint8_t Key);

// Worker bodies (kinds 26 and 27) and the range pass.
void AutoCorrectAfterKey(TDoc& Doc, std::uint8_t Key, const TTextPos& Pos);
void AutoCorrectWithOption(TDoc& Doc, const TTextPos& Pos, std::int32_t Rule);
void AutoCorrectRange(TDoc& Doc, const TFragment& Range, std::uint32_t Rules);
// The AutoCorrect command; the number of changes made (-1 when cancelled).
std::int32_t AutoCorrectCommand(TDoc& Doc);

// The blinking of a change the pop-up asks about: on each tick the count
// goes 0, 1, ... 6 and back to 0; at 6 the change is undone, at 0 redone, so
// the text before it shows for one tick in seven.
class TAutocorrectBlink {
 public:
  TDoc* Doc = nullptr;
  std::int32_t Count = 0;
  bool Undone = false;
  void Start(TDoc& D) {
    Doc = &D;
    Count = 0;
    Undone = false;
  }
  void Tick();
  // Ends the blinking with the change in place.
  void Stop();
};

// Installs the workers of kinds 26 and 27 and what the engine asks of the
// spelling checker.
void InstallAutocorrectWorkers();
