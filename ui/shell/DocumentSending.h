#pragma once
// Putting open documents into one zip archive and handing them to the
// desktop's mail program. A document that has no file, is modified or is
// open on a copy of its file goes as its current content, written to a
// temporary copy that is deleted afterwards.
#include <string>
#include <vector>

class TDoc;

struct TPreparedFile {
  std::string Name;        // the document's file name (the name it goes under)
  std::string File;        // what is sent: its own file or a temporary copy
  bool Temporary = false;
};

// False when a copy could not be written (what was written is deleted).
bool PrepareFilesForSending(const std::vector<TDoc*>& Docs, std::vector<TPreparedFile>& Files);
void DeleteTemporaryCopies(const std::vector<TPreparedFile>& Files);
// Writes the archive (replacing ZipName only when it is complete).
bool SaveDocumentsAsZip(const std::vector<TDoc*>& Docs, const std::string& ZipName);
void SendDocumentsByMail(const std::vector<TDoc*>& Docs);
// Copies the files into a new temporary folder under their names (a second
// "a.rtf" becomes "a (1).rtf") and starts "xdg-email --attach FILE ...".
// False, after the information "Error launching mail client.", when the
// mailer could not be started or failed.
bool SendFilesByMail(const std::vector<std::string>& Names, const std::vector<std::string>& Files);
// The attachment names for Names: file names, a repeated one numbered.
std::vector<std::string> AttachmentNames(const std::vector<std::string>& Names);
