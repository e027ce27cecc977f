#pragma once
// What the load and save drivers ask of the application shell: the status
// bar's progress, the dispatcher's open flags and templates, the options the
// drivers read. The shell installs its handlers at start-up; until then each
// service does nothing (hidden documents of tests and tools need no more).
#include "document/model/ModeFlags.h"
#include <cstdint>
#include <string>

class TDoc;
class TDocObject;
struct TLoadContext;

struct TSaveDialogRequest;     // files/SaveCommands.h
struct TDocSavingOptions;      // files/SaveDriver.h
struct TPictureDialogRequest;  // files/SelectionSaves.h

// Bits of the dispatcher's open flags that callers set around a load.
constexpr std::int32_t ofKeepStatusMessage = 0x0004;
constexpr std::int32_t ofReadOnly = 0x0008;
constexpr std::int32_t ofLoadingTemplate = 0x0020;
constexpr std::int32_t ofNoInUseQuestion = 0x0040;
constexpr std::int32_t ofDropFinalMark = 0x0080;
constexpr std::int32_t ofRefuseBinary = 0x4000;

struct TFileServices {
  // The dispatcher's open flags (read by the load driver).
  std::int32_t OpenFlags = 0;
  // The global quiet flag: no progress in the status bar.
  bool Quiet = false;
  // A batch conversion runs: saving asks no questions.
  bool BatchConversion = false;
  // Set by every save; a load restores it on exit.
  bool ProgressFlag = false;
  // The LoadSave option bit 0x0008: restore the cursor position after loading.
  bool RestoreCursor = false;
  // The Edit option bit 0x0004: keep the undo history after saving.
  bool KeepUndoAfterSave = false;
  // The View option "DefZoom".
  std::int32_t DefaultZoom = 0;
  void (*BeginProgress)(std::int64_t Max, const std::string& Text) = nullptr;
  void (*SetProgress)(std::int64_t Position) = nullptr;
  void (*EndProgress)(bool Completed) = nullptr;
  void (*ClearStatusMessage)() = nullptr;
  // Whether the status bar shows a progress display now; SaveProgress keeps
  // it (position, maximum, text) and RestoreProgress shows it again, around a
  // load that interrupts another operation's progress with its own.
  bool (*IsShowingProgress)() = nullptr;
  void (*SaveProgress)() = nullptr;
  void (*RestoreProgress)() = nullptr;
  // The recent documents (TFileList.AddFile) and the interface refresh.
  void (*AddRecentFile)(const std::string& FileName) = nullptr;
  // The recent pictures of the Insert Picture menu (a picture file pasted).
  void (*AddRecentPicture)(const std::string& FileName) = nullptr;
  void (*InvalidateUI)() = nullptr;
  // The template for a format (plain text and Windows Write), or nil. The
  // shell owns what it returns when OwnedByDispatcher is set.
  TDoc* (*LoadTemplate)(std::int32_t Format, bool& OwnedByDispatcher) = nullptr;
  bool (*IsInTemplatesFolder)(const std::string& FileName) = nullptr;
  // The template of a name (relative to the templates folder, or the name of
  // an open document); one that cannot be read gives the dispatcher's message
  // and the built-in default template. Unset: no template.
  TDoc* (*LoadNamedTemplate)(const std::string& Name, bool& OwnedByDispatcher) = nullptr;
  // The user name of the options (General "UsrName").
  std::u16string (*UserName)() = nullptr;
  // The file name as the status bar shows it (TMainForm.ShortenFileName).
  // Unset: the name as it is.
  std::string (*ShortenFileName)(const std::string& FileName) = nullptr;

  // Linked pictures. Opening a document reads no picture that the document
  // only links to unless the user allows it for that document: asked at most
  // once per load, with the first link that would be read (a file, or an
  // address to download). A quiet load (messages suppressed, as previews
  // load) asks nothing and reads none. Unset: never (AskLinkedPictures is
  // the program's question).
  bool (*AllowLinkedPictures)(TDoc* Doc, const std::string& FirstLink) = nullptr;
  // The LoadSave option bit 0x0200: download linked pictures (https only).
  bool DownloadLinkedPictures = false;
  // Downloads Url into the file ToFile; Flags as the download service takes
  // them. Unset: nothing is downloaded.
  bool (*DownloadFile)(const std::string& Url, const std::string& ToFile, std::int32_t Flags) = nullptr;
  // The clipboard manager's base address, against which links are made
  // absolute (empty: none).
  std::string (*LinkBaseAddress)() = nullptr;
  // A picture object of the document for a picture file (TDoc.LoadPictureFile);
  // nil when the file is no picture. Unset: PNG and JPEG files are taken as
  // they are.
  TDocObject* (*LoadPictureFile)(TDoc& Doc, const std::string& FileName) = nullptr;

  // The decipher step of an encrypted document (format 4), filled by the
  // encryption code: reads the file the load holds open (Context.FileHandle,
  // FileSize, OpenedName), asks for the password as it needs to and appends
  // the document's RTF to Plain (which holds the bytes the reader skips). False when it could not (cancelled, a wrong
  // password given up, a damaged file); it has then told the user why. Unset:
  // encrypted documents cannot be opened, and the load says so.
  bool (*DecipherDocument)(TLoadContext& Context, std::string& Plain) = nullptr;

  // The clip-library folder (options "ClipLib"); documents saved there stay
  // untitled. Unset: none.
  std::string (*ClipLibraryFolder)() = nullptr;
  // The clipboard history's own file (GetClippyBankFileName). Unset: none.
  std::string (*ClippyBankFileName)() = nullptr;
  // Saves Source's selection through a working copy that holds its ranges,
  // one paragraph apart, as a copy to the clipboard takes them: the copy
  // takes Source's file name, properties and password and is written with
  // Options (its range is the copy's text). The save's result. Unset: the
  // selection's bounds are written from Source itself.
  std::int32_t (*SaveSelectionCopy)(TDoc& Source, const TDocSavingOptions& Options) = nullptr;

  // The save commands. The save dialog: false when cancelled; unset: every
  // dialog counts as cancelled. The backup options dialog (the size-limit
  // question's Cancel). The document properties dialog before a first save
  // (false: the save stops); unset: no properties are asked. Unset hooks do
  // nothing.
  bool (*RunSaveDialog)(TDoc& Doc, TSaveDialogRequest& Request) = nullptr;
  void (*ShowBackupOptions)() = nullptr;
  bool (*EditDocProperties)(TDoc& Doc) = nullptr;
  // A document's name or state changed after a save: captions and icons.
  void (*DocumentRenamed)(TDoc& Doc) = nullptr;
  // Sound events of the program.
  void (*PlaySoundEvent)(std::int32_t Event) = nullptr;
  // The Save Picture dialog (files/SelectionSaves.h): false when cancelled;
  // unset: every dialog counts as cancelled.
  bool (*RunSavePictureDialog)(TPictureDialogRequest& Request) = nullptr;
  // Records the document's editing time and keystrokes under its file name
  // after each successful save. Unset: nothing is recorded.
  void (*StoreWritingData)(TDoc& Doc) = nullptr;
};

TFileServices& FileServices();

// The name as the status bar shows it.
inline std::string ShortFileName(const std::string& FileName) {
  const auto shorten = FileServices().ShortenFileName;
  return shorten ? shorten(FileName) : FileName;
}
