#pragma once
// The clip, index and locked-selection commands of the edit range: the clip
// library's selected clip (insert, delete, edit, rename, copy), adding the
// selection to the library, the index and its entries, and the locked
// fragments of a document. The Control Board pages they work with and their
// dialogs are runners of CommandRunners().
#include <string>

#include "ui/commands/CommandIds.h"

class TCommandManager;

// Internal flags: index entries listed alphabetically (else by location).
constexpr std::int32_t IndexEntriesAlphabeticalFlag = 0x40000;
// Command manager flag: the copy puts no rich formats on the clipboard.
constexpr std::uint32_t cmfCopyPlainOnly = 0x0008;

void PlugClipIndexCommands(TCommandManager& Manager);

// The clip's name without its folder and extension.
std::string ClipDisplayName(const std::string& File);
// Another process (or another open of this one) holds a lock on the file.
bool IsFileInUse(const std::string& File);
// Renames a file without ever replacing another: false when Target exists
// or the rename fails.
bool RenameWithoutReplacing(const std::string& Source, const std::string& Target);
// The file lies in the clip library's "Symbols" folder (or a folder in it).
bool IsInSymbolsFolder(const std::string& File);
