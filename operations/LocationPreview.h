#pragma once
// The location preview and the instances of the selected text.
//
// While the mouse rests on an item of a side-pane panel, the document shows
// the item's place for a moment (the selection becomes the target, the view
// follows) and returns to where it was when the mouse leaves, unless the item
// is clicked. The preview advances in steps that the idle handler runs once
// the document has rested for PreviewRestMs.
//
// A selection of whole words within one paragraph is remembered; its other
// occurrences in the main text and the notes are searched for a paragraph at
// a time in the idle handler (the find panel's matcher does the search) and
// painted as a second selection, which Enter can select.
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"

class TCompoundFragment;
class TDoc;

// The pause (ms) after which the next preview step runs.
constexpr std::int32_t PreviewRestMs = 500;

// What the preview and the occurrences need of the window, the options and
// the find panel.
struct TPreviewServices {
  // Special symbols are shown; the "Special symbols" command switches them.
  bool (*SymbolsShown)(TDoc& Doc) = nullptr;
  void (*ToggleSymbols)(TDoc& Doc) = nullptr;
  // Menus, toolbars and the status bar are brought up to date.
  void (*RefreshInterface)() = nullptr;
  // The "Highlight instances of selected text" option.
  bool (*HighlightInstances)() = nullptr;
  // A modal action (a dialog, a drag) is running.
  bool (*ModalActionRunning)() = nullptr;
  // Adds the occurrences of Text in paragraph Par to Doc.OccurrenceSelection.
  void (*FindInstancesStep)(TDoc& Doc, const std::u16string& Text, std::int32_t Par) = nullptr;
};
TPreviewServices& PreviewServices();

// A panel asks to show a target: the fragments, or one fragment when
// Fragments is nil.
void BeginLocationPreview(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Fragment, bool Symbols);
// True when a preview waits for its next step and the document has rested.
bool LocationPreviewDue(TDoc& Doc);
// One step: the first shows the target; every fifth after it moves to the
// next fragment of a target of several.
void StepLocationPreview(TDoc& Doc);
// The mouse left the item: back to the place saved when the preview began.
void EndLocationPreview(TDoc& Doc);
// The item was clicked: the shown place stays (with Collapse, only the caret
// at the target's start).
void KeepPreviewLocation(TDoc& Doc, bool Collapse);
// 0 none, 1 waiting to show, 2-6 shown (for tests and the side pane).
std::int32_t LocationPreviewState(TDoc& Doc);

// Remembers the selected text when it may be highlighted elsewhere and starts
// the search for its occurrences.
void RememberOccurrenceText(TDoc& Doc);
// The remembered text in search notation (empty: none).
std::u16string RememberedOccurrenceText(TDoc& Doc);
// A slice of the search (at most 100 ms, after 100 ms of rest), for the idle handler.
void OccurrenceSearchStep(TDoc& Doc);
// How many times the running search has reported its progress (0 before the
// first report and once no search runs).
std::int32_t OccurrenceSearchReports(const TDoc& Doc);
// The occurrences become the selection.
void SelectRememberedOccurrences(TDoc& Doc);
// The painter may show the occurrences as a second selection.
bool CanSwapOccurrenceSelection(const TDoc& Doc);
// Before painting a line the occurrences stand in as the selection (without
// the one selected); after it the selection comes back.
void SwapOccurrenceSelection(TDoc& Doc);

// A closed document's preview and occurrence state go.
void ForgetLocationPreview(const TDoc& Doc);

// Installs the occurrence hooks of the layout (ViewServices).
void InstallLocationPreview();
