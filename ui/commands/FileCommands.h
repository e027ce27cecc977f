#pragma once
// The file and document commands: new, open, close, save, save all, exit,
// the recent-list clean-ups. Their executors and enabled tests plug into the
// command manager; what they need of the shell above (the dispatcher's
// documents, the Open dialog, a window's close query, the main window) comes
// through FileCommandHooks(), which the shell fills at start-up.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TCommandManager;
class TDoc;

constexpr int CmdNewDocument = 100;
constexpr int CmdOpenDocument = 120;
constexpr int CmdCloseDocument = 140;
constexpr int CmdCloseAllDocuments = 160;
constexpr int CmdSaveDocument = 180;
constexpr int CmdSaveDocumentAs = 200;
constexpr int CmdSaveCopyAs = 203;
constexpr int CmdSaveAsTemplate = 205;
constexpr int CmdSaveAllDocuments = 220;
constexpr int CmdExit = 360;
constexpr int CmdNewOfFormatFirst = 1000, CmdNewOfFormatLast = 1099;
constexpr int CmdRecentRemoveObsolete = 340, CmdRecentRemoveAll = 343;
constexpr int CmdSaveAsZip = 202, CmdSaveAllAsZip = 225;
constexpr int CmdSendByMail = 300, CmdSendAllByMail = 320, CmdSendZippedByMail = 305, CmdSendAllZippedByMail = 325;
constexpr int CmdViewBackups = 122;
constexpr int CmdNewFromTemplate = 105, CmdDocumentTemplates = 125;
constexpr int CmdChangeOrientation = 265;
constexpr int CmdBackupOptions = 123, CmdDocumentProperties = 240, CmdPageSettings = 260, CmdPrintDocument = 280;
constexpr int CmdSaveToBackups = 235, CmdBatchConversion = 233;
constexpr int CmdPrintPreview = 290, CmdClosePrintPreview = 291;
constexpr int CmdInsertedDocsRemoveObsolete = 345, CmdInsertedDocsRemoveAll = 346;
constexpr int CmdInsertedPicsRemoveObsolete = 349, CmdInsertedPicsRemoveAll = 350;
constexpr int CmdOpenFoldersRemoveObsolete = 351, CmdOpenFoldersRemoveAll = 352;
constexpr int CmdClearClipboardHistory = 355;
constexpr int CmdResetWritingData = 1400, CmdResetAllWritingData = 1401;
constexpr int CmdNewProject = 1311, CmdOpenProject = 1312, CmdSaveProject = 1313, CmdSaveProjectAs = 1314,
              CmdCloseProject = 1315, CmdCloseProjectOnly = 1316;

// The dispatcher's lists the clean-up commands work on (its RecentLists).
constexpr std::int32_t FileListRecentDocs = 0, FileListOpenFolders = 1, FileListInsertedDocs = 3,
                       FileListInsertedPictures = 5;

// Disabled: no document project is current.
constexpr std::uint8_t ReasonNoProject = 109;

// What the Open dialog answered.
struct TOpenChoice {
  std::vector<std::string> Files;
  std::int32_t Format = 7;  // the chosen filter's format (7: by content)
  bool ReadOnly = false;
};

struct TFileCommandHooks {
  // The open documents in the dispatcher's order.
  std::function<std::vector<TDoc*>()> OpenDocuments;
  // A new untitled document of Format (negative: the default format).
  std::function<bool(std::int32_t Format)> NewDocument;
  std::function<bool()> CanOpenMore;
  // The Open dialog; false when cancelled.
  std::function<bool(TOpenChoice& Choice)> RunOpenDialog;
  // Opens a file (ReadOnly: the dispatcher's read-only mode meanwhile).
  std::function<bool(const std::string& FileName, std::int32_t Format, bool ReadOnly)> OpenDocument;
  // The document window's close query (it asks whether to save); true when it may close.
  std::function<bool(TDoc* Doc)> QueryClose;
  // Closes a document without asking.
  std::function<void(TDoc* Doc, bool FreeWindowNow)> CloseDocument;
  // Ctrl is held down.
  std::function<bool()> CtrlDown;
  // A hot key is running the command.
  std::function<bool()> FromHotKey;
  // The main window: closes it, or answers whether it takes input (no modal dialog above it).
  std::function<void()> CloseMainWindow;
  std::function<bool()> MainWindowEnabled;
  std::function<void(std::int32_t Event)> PlaySoundEvent;
  std::function<void()> InvalidateUI;
  std::function<void()> UpdateUI;
  // The document captions after opening (read-only marks).
  std::function<void()> UpdateDocumentCaptions;
  // A list of the dispatcher (one of the FileList* numbers): drop missing
  // files, or empty it.
  std::function<void(std::int32_t List, bool All)> CleanFileList;
  // Frees every entry of the clipboard manager's list of recent contents.
  std::function<void()> ClearClipboardHistory;
  // The loaded Didora Vozo (nil when it is not loaded).
  std::function<TDoc*()> LoadedClippyBank;
  // Zip: the zip dialog proposing Name, then the archive. Mail: the documents
  // as attachments, or zipped into a temporary archive named Name.
  std::function<void(const std::vector<TDoc*>& Docs, const std::string& Name)> ZipDocuments;
  std::function<void(const std::vector<TDoc*>& Docs)> SendDocumentsByMail;
  std::function<void(const std::vector<TDoc*>& Docs, const std::string& Name)> MailZippedDocuments;
  // Document projects: the current project's file name ("" when none); the
  // project's open or save dialog (Name proposed, then chosen; false when
  // cancelled); the documents folder the dialogs propose; a project made
  // current under a name ("" ends the current one); the current project
  // written to its file (true when none); a file opened as the dispatcher
  // opens files (a project file opens its project).
  std::function<std::string()> CurrentProject;
  std::function<bool(std::string& Name, bool Save)> RunProjectDialog;
  std::function<std::string()> InitialDocFolder;
  std::function<void(const std::string& Name)> SetProject;
  std::function<bool()> WriteProject;
  std::function<bool(const std::string& FileName)> OpenFile;
  // Templates: the chooser (Name, relative to the templates folder, proposed
  // and chosen; false when cancelled), a new document made from a template,
  // and a template file opened for editing (not added to the recent lists).
  std::function<bool(std::string& Name, const std::string& Title)> ChooseTemplateFile;
  std::function<bool(const std::string& Template)> NewDocumentFromTemplate;
  std::function<bool(const std::string& Template)> OpenTemplate;
};
TFileCommandHooks& FileCommandHooks();

void PlugFileCommands(TCommandManager& Manager);

// Saves every open document that needs saving, in order; false at the first
// one that is not saved (the ones after it are left alone). Then the current
// project is written.
bool SaveAllDocuments();
// Closes the current project after asking whether to save it (Cancel: false);
// CloseDocuments closes its documents too, each through its close query.
bool CloseProject(bool CloseDocuments);
// After documents were closed: with a project current and no document left,
// asks whether to close the project too.
void OfferToCloseProject();
// Closes the documents (all open ones when List is null) once each agreed in
// its close query; false when one refused (then none is closed). Without a
// list, Ctrl held down outside a hot key keeps the target document open.
bool CloseDocuments(TCommandManager& Manager, const std::vector<TDoc*>* List);
// The archive name proposed for Docs: one document's file name (the
// target's when mailing) with ".zip", else "N_Documents.zip" ("N_docs.zip"
// when mailing).
std::string ZipNameFor(const std::vector<TDoc*>& Docs, const TDoc* Target, bool Mailing);
