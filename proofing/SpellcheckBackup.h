#pragma once
// The file backup that makes the spellcheckers' changes undoable, and the
// removal of a spellchecker.
//
// The spellcheckers dialog changes files of the Spellcheck folders at once
// (a removed spellchecker, a new user dictionary, a changed definition). To
// let its Cancel, and later the Options dialog's Cancel, undo that, the files
// of every spellchecker are copied into a temporary folder first; restoring
// copies them back. A file that did not exist when it was first noted is
// deleted again by a restore. One backup is active at a time; a nested user
// puts the active one aside and takes it back afterwards.
#include <memory>
#include <string>
#include <vector>

class TSpellchecker;

struct TSpellcheckBackup;

// Starts the backup of every spellchecker's files (nothing when one is
// active). Returns the files that exist but could not be copied.
std::vector<std::string> BeginSpellcheckBackup();
// Copies the backed-up files back over the spellcheckers' files, deletes the
// files noted as absent, and loads the spellcheckers again (nothing when no
// backup is active). Returns the files that could not be put back.
std::vector<std::string> RestoreSpellcheckBackup();
// Drops the backup and its temporary folder and restarts spell checking
// (nothing when no backup is active).
void EndSpellcheckBackup();
bool SpellcheckBackupActive();
// Notes a file about to be changed or created: copied when it exists and the
// backup does not hold it yet, else remembered as absent. False when an
// existing file could not be copied (or no backup is active).
bool NoteSpellcheckFile(const std::string& Path);

// A backup put aside; freeing it deletes its temporary folder.
struct TSpellcheckBackupDeleter {
  void operator()(TSpellcheckBackup* Backup) const;
};
using TSpellcheckBackupHandle = std::unique_ptr<TSpellcheckBackup, TSpellcheckBackupDeleter>;
// The active backup taken out (none active afterwards), and put back.
TSpellcheckBackupHandle PutAsideSpellcheckBackup();
void TakeBackSpellcheckBackup(TSpellcheckBackupHandle Backup);

// Removes spellchecker Index of the manager with its files: its definition,
// its fixed lexicons (hunspell: with their ".aff") and user dictionaries that
// no other spellchecker lists, and its completion cache. Only files in the
// user's Spellcheck folder are deleted; a spellchecker whose definition the
// program ships is hidden by a definition of language 0 in the user's
// folder. Every file touched is noted in the active backup first. Returns the
// files that could not be deleted or written.
std::vector<std::string> UninstallSpellchecker(std::size_t Index);
