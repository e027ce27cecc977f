#pragma once
// The font and language commands (ids 12000-14999): character formatting on
// the selection or on the Format Brush, copying and pasting font formats,
// the toolbar's highlight and font colours, the steps of size, spacing and
// raised position, languages and shrinking the page count.
#include "ui/commands/CommandIds.h"

class TCommandManager;

void ExecuteFontCommand(TCommandManager& Manager, TCommandId Id);
bool IsFontCommandEnabled(TCommandManager& Manager, TCommandId Id);
// True once "Copy font format" filled the brush's character format.
bool FontFormatWasCopied();
void SetFontFormatCopied(bool Copied);

void PlugFontCommands(TCommandManager& Manager);
