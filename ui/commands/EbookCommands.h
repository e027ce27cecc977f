#pragma once
// Save as Web Page (230): the page's file, the web-page dialog (the page
// options are put back on cancel) and the page, with note numbers running
// through the whole document while it is written.
// Save as eBook (231): the target file, the book's metadata remembered per
// document, the e-book settings the dialog may change (restored on cancel),
// the book itself and the hand-off to an installed converter. The save
// dialog, the e-book dialog, the writer and the metadata store come through
// EbookCommandHooks(), which the shell fills at start-up; the command is
// disabled with NotAvailableReason while the dialog or the writer is missing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/ebook/EbookSettings.h"

class TCommandManager;
class TDoc;

constexpr int CmdSaveAsWebPage = 230;
constexpr int CmdSaveAsEbook = 231;

struct TEbookCommandHooks {
  // The save dialog for the book ("eBook (*.epub)|*.epub"); FileName holds the
  // proposal and receives the choice. False when cancelled.
  std::function<bool(std::string& FileName)> RunSaveDialog;
  // The e-book dialog on the metadata (and the e-book settings of the
  // options); false when cancelled.
  std::function<bool(TDoc& Doc, TSaveDocAsEbook_Options& Meta)> RunEbookForm;
  // Writes the book; throws when it cannot.
  std::function<void(TDoc& Doc, const std::string& FileName, const TSaveDocAsEbook_Options& Meta)> WriteEbook;
  // Starts an installed converter on the book.
  std::function<void(const std::string& FileName)> RunConverter;
  // The metadata store of the dispatcher: a document key's records, and
  // replacing them.
  std::function<std::optional<std::vector<std::uint8_t>>(const std::string& Key)> GetMeta;
  std::function<void(const std::string& Key, std::vector<std::uint8_t> Records)> SetMeta;
  // The user's name for the author of a new book; today as "YYYY-MM-DD".
  std::function<std::u16string()> UserName;
  std::function<std::u16string()> Today;
};
TEbookCommandHooks& EbookCommandHooks();

struct TWebPageCommandHooks {
  // The save dialog for the page ("Web Page (*.htm; *.html)"); FileName holds
  // the proposal and receives the choice. False when cancelled.
  std::function<bool(std::string& FileName)> RunSaveDialog;
  // The web-page dialog on the page's file name (it may change it) and the
  // page options; false when cancelled.
  std::function<bool(TDoc& Doc, std::string& FileName)> RunWebPageForm;
  // Writes the page; false when it could not.
  std::function<bool(TDoc& Doc, const std::string& FileName)> WritePage;
};
TWebPageCommandHooks& WebPageCommandHooks();

// The page's file name proposed for a document, as for a book but with ".htm".
std::string WebPageTargetName(const TDoc& Doc);
// Runs Save as Web Page on Doc.
void SaveAsWebPageCommand(TDoc& Doc);

// The metadata store's key of a document: its file name, or "Didora Vozo"
// for the clipboard history document.
std::string EbookMetaKey(const TDoc& Doc);
// The metadata the dialog starts with: the document's remembered records;
// else its properties (the title falling back to the book's file name, the
// author to the user's name), today's date, and the publisher and rights of
// the last book saved.
TSaveDocAsEbook_Options InitialEbookMeta(const TDoc& Doc, const std::string& Target);
// The book's file name proposed for a document: its file name (in the
// documents folder when the options say so) with ".epub".
std::string EbookTargetName(const TDoc& Doc);

// Runs the command on Doc.
void SaveAsEbookCommand(TDoc& Doc);
void PlugEbookCommands(TCommandManager& Manager);
