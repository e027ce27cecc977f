#pragma once
// The clipboard as the rest of the program uses it: the few calls the copy,
// cut and paste commands and the Didora Vozo commands make, the idle pass's
// collection of new clipboard contents, and the installer that makes the
// manager at start-up and fills the hooks of the engine (paste, the Didora
// Vozo's paste operation and file, the close query).
#include <cstdint>
#include <string>

class TDoc;

// ---- Copy and paste.
// Copies Doc's selection onto the clipboard in every format (the clipboard
// is opened, waiting up to 10 s, and closed again). False when the clipboard
// could not be opened or the copy could not be rendered; the caller then
// shows "Error copying data to the clipboard. ...".
bool CopySelectionToClipboard(TDoc& Doc);
// Whether the clipboard holds something to paste, and the "Table Selection
// Type" it carries (255 without one), which the command manager's
// PasteTableKind then equals. False when the clipboard cannot be opened now
// (ask again later).
bool ReadClipboardPasteState(bool& CanPaste, std::uint8_t& TableKind);
// A dropped data object or a clipboard-history item is being pasted: paste
// is possible whatever the clipboard holds.
bool PasteSourceAttached();
// Files on the clipboard (a file list is its paste kind; Format 0 or the
// file list's) are inserted into Doc through the document dispatcher, as
// dropped files are; with a picture offered too and no file taken, the
// picture is pasted instead. False when the clipboard holds no file list
// (the ordinary paste goes on).
bool PasteClipboardFiles(TDoc& Doc, std::int32_t Format);
// Puts plain text onto the clipboard (hot-key texts, link addresses).
bool PutTextOnClipboard(const std::string& Text);

// ---- The Didora Vozo.
// Its document; made (from its file or template) on first use when Create.
TDoc* ClippyBankDocument(bool Create);
// The Didora Vozo is loaded and holds content ("Empty Didora Vozo" enabled).
bool ClippyBankHasContent();
// The Didora Vozo is loaded and holds text ("Paste from Didora Vozo" enabled).
bool ClippyBankHasText();
// Appends Source's selection at the Didora Vozo's caret as one undoable paste.
void AppendSelectionToClippyBank(TDoc& Source);
// Empties the Didora Vozo in one undoable step.
void EmptyClippyBank();
// The Didora Vozo collects clipboard data (command 3485).
bool ClippyBankCollects();
void SetClippyBankCollects(bool On);

// ---- The clipboard history.
std::int32_t ClipHistoryCount();
std::u16string ClipHistoryCaption(std::int32_t Index);
// Pastes history item Index through the Paste command (3360).
void PasteClipHistoryItem(std::int32_t Index);
// Keeps at most Count items (none with 0 or less: the history option is off).
void TrimClipHistory(std::int32_t Count);

// ---- Start-up and the idle pass.
// The idle pass's clipboard collection (new contents into the history and
// the Didora Vozo), and its check for new contents.
void CollectClipboard();
void NoteClipboardChange();
// Fills the start-up, engine, paste and main-window hooks of the clipboard.
void InstallClipboardHooks();
// Fills what the document windows' drag and drop asks of the shell
// (InstallClipboardHooks calls it).
void InstallDocDropHooks();
