#pragma once
// One run of a paragraph command, shared by the paragraph, style and list
// rows: the target document, the paragraphs it works on, the current
// paragraph format (the brush's while the Format Brush applies) and the new
// format the row fills; the tail applies the new format unless the row
// clears Tail.
#include <cstdint>

#include "document/model/Formats.h"
#include "ui/commands/CommandIds.h"

class TCommandManager;
class TCompoundFragment;
class TDoc;

struct TParagraphFrame {
  TCommandManager& Manager;
  TDoc& Doc;
  TCommandId Id;
  bool Brush;                    // works on the brush's paragraph format
  TCompoundFragment* Fragments;  // the selection, or the caret's paragraph
  TParFormat Current;
  TParFormat New;
  bool Tail = true;
};

// The style rows (9300-9302, 9310, 9600-9625).
bool IsStyleCommand(TCommandId Id);
void RunStyleCommand(TParagraphFrame& Frame);
bool IsStyleCommandEnabled(TCommandManager& Manager, TDoc& Doc, TCommandId Id);

// The list rows (9315-9381, 9500-9565).
bool IsListCommand(TCommandId Id);
void RunListCommand(TParagraphFrame& Frame);
bool IsListCommandEnabled(TCommandManager& Manager, TDoc& Doc, TCommandId Id);
// Direct list formatting is allowed unless the current paragraph's style
// refers to a list; then the user is asked whether to edit that style's
// list format instead (Yes opens it), and the answer is false.
bool AllowDirectListFormatting(TDoc& Doc);
