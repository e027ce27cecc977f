#pragma once
// The selection and text commands of the edit range: selecting by units,
// inverting the selection, going back to the last change, joining,
// splitting, sorting and moving paragraphs, converting case and keyboard
// layout, centring the window, and the options of highlighted instances of
// the selected text.
#include "ui/commands/CommandIds.h"

class TCommandManager;

constexpr TCommandId CmdSelectAll = 3740, CmdInvertSelection = 3745, CmdSelectWord = 3760, CmdSelectLine = 3780,
                     CmdSelectSentence = 3785, CmdSelectParagraph = 3800, CmdSelectPage = 3805,
                     CmdSelectSection = 3810, CmdGoToLastChange = 3820;
constexpr TCommandId CmdJoinParagraphs = 3920, CmdSplitParagraphs = 3925, CmdSortAscending = 3930,
                     CmdSortDescending = 3931, CmdMoveParagraphsUp = 3935, CmdMoveParagraphsDown = 3936;
constexpr TCommandId CmdConvertLayoutNext = 3940, CmdConvertLayouts = 3960, CmdUppercase = 3980, CmdLowercase = 4000,
                     CmdInvertCapitals = 4020, CmdSentenceCase = 4025, CmdHeadingCase = 4030, CmdChangeCase = 4040,
                     CmdCentreWindow = 4220;
constexpr TCommandId CmdHighlightInstances = 5800, CmdInstancesExactMatch = 5801, CmdEnterSelectsInstances = 5802,
                     CmdInstancePreviews = 5803;

// The message after switching off the highlighting of instances.
extern const char* const InstancesOffMessage;

void PlugSelectionCommands(TCommandManager& Manager);
