#pragma once
// The main window's document dialogs over the desktop's file chooser: Open
// Document (the document filters, several files, the read-only box) and
// Save As (the writable formats; picking another type renames the name's
// extension). They remember the filter last used. InstallFileCommandHooks
// gives the file commands and the save commands what they ask of the shell.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
struct TSaveDialogRequest;
struct TOpenChoice;
struct TPictureDialogRequest;

bool RunSaveDocumentDialog(TDoc& Doc, TSaveDialogRequest& Request);
bool RunOpenDocumentDialog(TOpenChoice& Choice);
// The same dialog under another title, with no file name proposed.
bool RunTitledOpenDocumentDialog(TOpenChoice& Choice, const std::string& Title);
// The Open Document dialog for one file (no multiple selection); false when cancelled.
bool ChooseOneDocumentFile(std::string& FileName);
// The project dialogs (Save: "Save Document Project As...", else "Open
// Document Project"); Name is proposed and chosen.
bool RunProjectDialog(std::string& Name, bool Save);
// The Save Picture As dialog (the seven picture kinds).
bool RunSavePictureDialog(TPictureDialogRequest& Request);
// The Open Picture dialog (several files): in Folder, or when Folder is
// empty where it was last in this run, else in the user's pictures folder.
bool RunOpenPictureDialog(const std::string& Folder, std::vector<std::string>& Files);
// The zip dialog proposing Name in the documents folder; the chosen file.
bool RunSaveZipDialog(const std::string& Name, std::string& Chosen);
// The format an Open filter index opens: index N is format N-1, the two
// "all" lines detect the format by content.
std::int32_t FormatOfOpenFilterIndex(std::int32_t Index);

// Lets the user pick a template file with the Open Document dialog titled
// Title, in the templates folder (the preview then follows the template
// dialogs' preview setting). Name proposes a template relative to the
// templates folder and receives the one chosen; a file outside the folder is
// refused with the folder's name and the dialog comes back. False when
// cancelled or when the folder cannot be made.
bool ChooseTemplateFile(std::string& Name, const std::string& Title);

void InstallFileCommandHooks();
