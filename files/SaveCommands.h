#pragma once
// The document-level save commands: Save, Save As, Save Copy As, Save As
// Template, writing a document to another file and the crash-recovery safe
// copy. They pick names and formats with the main window's save dialog
// (FileServices().RunSaveDialog), back up the file about to be replaced
// (Backups.h), ask before formatting is lost (FormatLoss.h) and hand the
// writing to SaveDocument, which writes a new file beside the target and
// renames it over the old one only when all of it was written: a failed save
// leaves the file and the document's name, format and modified state alone.
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"

class TDoc;

// What the save commands ask of the main window's save dialog.
struct TSaveDialogRequest {
  std::string Title;
  // The proposed name; the chosen one when confirmed.
  std::string FileName;
  // The format whose filter is selected; the chosen filter's format when
  // confirmed. With KeepFilter the dialog keeps the filter it had last.
  std::int32_t Format = 0;
  bool KeepFilter = false;
  // The dialog shows template previews.
  bool Templates = false;
};

// Results of the commands.
constexpr std::int32_t srSaved = 0, srNotSaved = 1, srNotCreated = 2;

// Save: srSaved or srNotSaved.
std::int32_t SaveCommand(TDoc& Doc);
// Save As under Name; with Ask the dialog proposes Name (Folder, when not
// empty, replacing its folder). srSaved, srNotSaved or srNotCreated.
std::int32_t SaveAs(TDoc& Doc, const std::string& Name, bool Ask, const std::string& Folder = {});
std::int32_t SaveCopyAs(TDoc& Doc);
std::int32_t SaveAsTemplate(TDoc& Doc);
// Writes the document in its format to Name without making it the document's
// file: an HTML page with wfHtml, the selection (when there is one) with
// wfSelection. srSaved or srNotCreated.
constexpr std::int32_t wfHtml = 1, wfSelection = 2;
std::int32_t WriteToFile(TDoc& Doc, const std::string& Name, std::int32_t Flags);
// Save to Backups: the document as it is now becomes a backup of its file
// (documents of read-only formats in RTF, as a backup of their name with
// ".rtf"), whatever the backup options say. The document and its file stay
// as they are. False when the backup could not be written.
bool SaveToBackups(TDoc& Doc);
// The crash-recovery copy, when one is due.
void SaveSafeCopy(TDoc& Doc);
// The main window's timer: a safe copy becomes due when the document has
// changes its copy lacks (an edit, an undo or a redo since it was written),
// and is written.
void WriteSafeCopy(TDoc& Doc);
// Closes and deletes the safe copy of a document that no longer needs it.
void DropSafeCopy(TDoc& Doc);
// True when the save may go on: asks for the document properties when the
// options want it for a new document (or Always).
bool PromptProperties(TDoc& Doc, bool Always);

// The whole main text as a range.
TFragment MainTextRange(const TDoc& Doc);
// The default document format of the options (RTF when it is not written).
std::int32_t DefaultSaveFormat();
// Name with the extension of Format.
std::string ChangeExtensionToFormat(const std::string& Name, std::int32_t Format);
// Whether File lies in Folder or below it, comparing canonical paths
// component by component.
bool IsFileInFolder(const std::string& File, const std::string& Folder);
// Whether two names are one file (canonical paths compared exactly).
bool SameFile(const std::string& A, const std::string& B);
