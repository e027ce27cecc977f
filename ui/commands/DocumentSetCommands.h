#pragma once
// The commands on the documents selected on the document bar: select all,
// deselect all, close, zip or mail them, combine them into one new
// document, their summed word count, and saving them as a document project. What they need of the
// shell (the selection, the dispatcher, the project file) comes through
// DocumentSetHooks(), which the shell fills at start-up.
#include <functional>
#include <string>
#include <vector>

class TCommandManager;
class TDoc;

constexpr int CmdSelectAllDocuments = 1420, CmdDeselectAllDocuments = 1421, CmdZipSelectedDocuments = 1422,
              CmdMailSelectedDocuments = 1423, CmdMailSelectedZipped = 1424, CmdCombineDocuments = 1425,
              CmdSelectedDocsStatistics = 1426, CmdCloseSelectedDocuments = 1427, CmdSaveSelectedAsProject = 1428;

struct TDocumentSetHooks {
  // The selected documents (the dispatcher's list, changed in place).
  std::function<std::vector<TDoc*>*()> SelectedDocuments;
  // The document bar is drawn again.
  std::function<void()> RefreshDocBar;
  // The open document of a file (nil when none is open).
  std::function<TDoc*(const std::string& FileName)> FindDocument;
  // Writes a project file listing Docs (Active marked), replacing any file
  // of that name; asks Retry or Cancel when it cannot; true when written.
  std::function<bool(const std::string& FileName, const std::vector<TDoc*>& Docs, const TDoc* Active)>
      WriteProjectFile;
};
TDocumentSetHooks& DocumentSetHooks();

void PlugDocumentSetCommands(TCommandManager& Manager);

// The message of the selected documents' summed statistics.
std::string SelectedDocsStatisticsText(const std::vector<TDoc*>& Docs);
// Combines Docs into a new document (the active one afterwards): their main
// texts pasted in order, links between them made links within it, and no
// undo history. False when no new document could be made.
bool CombineDocuments(TCommandManager& Manager, const std::vector<TDoc*>& Docs);
