#pragma once
// The paragraph, list and style commands (ids 9000-11999): paragraph
// formatting on the selected paragraphs or on the Format Brush, copying and
// pasting paragraph formats, styles and the Styles page, lists and the Lists
// page.
#include "ui/commands/CommandIds.h"

class TCommandManager;

void ExecuteParagraphCommand(TCommandManager& Manager, TCommandId Id);
bool IsParagraphCommandEnabled(TCommandManager& Manager, TCommandId Id);

void PlugParagraphCommands(TCommandManager& Manager);
