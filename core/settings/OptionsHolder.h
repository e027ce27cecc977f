#pragma once
// The options holder: owns the settings store, chooses its back end from the
// command-line switches, loads every settings section into `Options` (and
// hands the managers that keep their own state their sections) and writes
// them all back on exit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/settings/Settings.h"

constexpr const char* SettingsPrefix = "\\Software\\Quillora Word Processor\\";

struct TBarsChoice {
  std::uint8_t Ruler = 0, VerRuler = 0, ScrollBars = 3, StatusBar = 1, MouseMode = 0;
};

struct TPreviewZoom {
  std::int32_t ZoomFactor = 100;
  std::uint8_t ZoomKind = 4;
};

// The main window's placement as "Internal\MainWnd" keeps it.
struct TMainWndPlacement {
  std::int32_t State = 2;  // 0 normal, 2 maximised
  std::int32_t x = 0, y = 0, cx = 0, cy = 0;
};

// The find window's remembered state ("Internal\FindReplace").
struct TFindReplaceState {
  std::int32_t x = NoValue, y = NoValue;
  std::int32_t Size = 0;
  std::int32_t FindTextFlags = 0;
  std::vector<std::u16string> Find, Replace;  // newest first
};

// One document's writing statistics ("WritingData").
struct TWritingDataEntry {
  std::string FileName;  // decoded path
  std::int32_t WritingTime = 0;
  std::int32_t Value2 = 0;
  std::int32_t LastUpdate = 0;  // day number
};

struct TEbookMetaEntry {
  std::string FileName;
  std::vector<std::uint8_t> Data;
};

// What the holder needs of subsystems that are built elsewhere. Each hook is
// optional: an unset hook leaves that part out (nothing is loaded into it and
// nothing of it is written).
struct TOptionsHooks {
  // The screen in pixels and its pixels per inch (unset: the window layer's
  // primary screen).
  std::function<void(std::int32_t& Width, std::int32_t& Height, std::int32_t& PixelsPerInch)> ScreenSize;
  // The registered "Rich Text Format" clipboard format.
  std::function<std::int32_t()> RichTextClipboardFormat;
  // The document formats: the number of a format name (-1 unknown) and
  // whether it can be written; the name of a number.
  std::function<std::int32_t(const std::string& Name)> FormatNumber;
  std::function<bool(std::int32_t Format)> FormatWritable;
  std::function<std::string(std::int32_t Format)> FormatName;
  // Whether the templates folder holds a file.
  std::function<bool(const std::string& Name)> TemplateExists;
  // The main window: loading applies the placement, saving asks for it.
  std::function<void(const TMainWndPlacement&)> ApplyMainWindow;
  std::function<bool(TMainWndPlacement&)> GetMainWindow;
  std::function<std::int32_t()> MainWindowMinWidth, MainWindowMinHeight;
  std::function<std::uint8_t()> MainWindowMouseMode;
  std::function<void(std::int32_t Command)> ExecuteCommand;
  std::function<void(bool Accept)> AcceptDroppedFiles;
  // The find window.
  std::function<void(const TFindReplaceState&)> ApplyFindReplace;
  std::function<bool(TFindReplaceState&)> GetFindReplace;
  // The six recent lists of the document dispatcher (index 0-5, in the
  // order of RecentListSections).
  std::function<TFileList*(int Index)> RecentList;
  // Managers that read and write their own values in the given store.
  std::function<void(TSettingsStorage&)> LoadToolbars, SaveToolbars;
  std::function<void(const std::string& FontHistory)> SetFontHistory;
  std::function<bool(std::string& FontHistory)> GetFontHistory;
  std::function<void(const std::string& FavSymbols)> SetFavSymbols;
  std::function<bool(std::string& FavSymbols)> GetFavSymbols;
  std::function<bool(std::string& Font, std::int32_t& Symbol)> GetInsertSymbolState;
  std::function<void(TSettingsStorage&)> SaveLanguageManager, SaveHotKeys, SaveAutocorrectManager;
  std::function<void(TSettingsStorage&)> SaveHyphenation, SaveSounds;
  // The format palette writes itself when it exists, or (Create) after
  // making itself: when writing an ini file or shutting down with "sd".
  std::function<void(TSettingsStorage&, bool Create)> SaveFormatPalette;
  // The list gallery document saved as RTF; false when it does not exist
  // and Create (the same cases as above) is not set.
  std::function<bool(std::string& Rtf, bool Create)> GetListGallery;
  std::function<std::uint32_t()> CommandManagerFlags;
  std::function<bool(std::int32_t Command)> CommandChecked;
  // The open documents to reopen next time ("DocsToReload" and
  // "ReloadDoc_ToActivate"); false when there is nothing to say.
  std::function<bool(std::string& DocsToReload, std::string& ToActivate)> GetDocsToReload;
  // The writing statistics and e-book metadata of the dispatcher.
  std::function<void(std::vector<TWritingDataEntry>&&)> SetWritingData;
  std::function<std::vector<TWritingDataEntry>()> GetWritingData;
  std::function<void(std::vector<TEbookMetaEntry>&&)> SetEbookMeta;
  std::function<std::vector<TEbookMetaEntry>()> GetEbookMeta;
  // Rebuilds "LangCustomData" from the overused-words manager's data
  // (uncompressed); used only once the stored block was unpacked.
  std::function<std::vector<std::uint8_t>()> PackLangCustomData;
  // Brings the overused-words window's position into the options (when the
  // window has been shown) before they are written.
  std::function<void(std::int32_t& X, std::int32_t& Y)> SaveOverusedWordsPosition;
  // ApplyOptions steps of the subsystems.
  std::function<void()> RelayoutAll, UpdateUI, UpdateDocumentCaptions, RepaintControlBoardPage,
      ClearToolbarCache, RefreshCommandBar, ReloadLexicons;
  std::function<void(std::int32_t Keep)> TruncateClipboardHistory;
  std::function<void(std::int32_t Keep)> TruncateFindHistories;
  // The startup state for "pt" (the window state saved at start-up).
  std::function<bool(std::int32_t& State)> StartupWindowState;
};

TOptionsHooks& OptionsHooks();

extern const std::array<const char*, 6> RecentListSections;

class TOptionsHolder : public TObject {
 public:
  std::uint8_t Flags = 0;  // 1: writing; 2: writing an ini file
  std::unique_ptr<TSettingsStorage> Storage;
  std::string BackupFolder;
  TPreviewZoom PreviewZoom;
  TBarsChoice WindowBars;
  TBarsChoice PreviewBars{0, 0, 2, 1, 3};
  // The main window state and find window state last loaded (kept for
  // writing when the windows are not there).
  TMainWndPlacement MainWnd;
  TFindReplaceState FindReplace;
  std::string FontHistory = "Arial||Times New Roman||Verdana";
  std::string FavSymbols;
  std::vector<TWritingDataEntry> WritingData;
  std::vector<TEbookMetaEntry> EbookMeta;

  TOptionsHolder();
  ~TOptionsHolder() override;

  TSettingsStorage& GetStorage();
  // Replaces the store (tests and the import of settings).
  void SetStorage(std::unique_ptr<TSettingsStorage> NewStorage);
  void LoadSettings();
  void SaveSettings();
  void SaveToRegistry(TOptions& O);
  // False when the file could not be written (the old file then stays).
  bool SaveToIni(TOptions& O, const std::string& FileName);
  void WriteSettings(TOptions& O, TSettingsStorage& S);
  void ApplyOptions();
  void ApplyWindowBars(const TBarsChoice& Bars);

  // The settings file the switches name ("sfn", default "Quillora.ini").
  static std::string SettingsFileName();

 private:
  void LoadInternal(TSettingsStorage& S);
  void LoadView(TSettingsStorage& S);
  void LoadColors(TSettingsStorage& S);
  void LoadBinaries(TSettingsStorage& S);
  void WriteBinaries(TSettingsStorage& S);
  std::int32_t storedLastRunVer_ = 0;
  std::string loadedListGallery_;
};

TOptionsHolder& OptionsHolder();

// The folder of document backups, with a trailing "/": the "BackupFolder"
// option, else program folder 4 + "Backup/".
void GetBackupFolder(std::string& Folder);
std::string GetInitialDocFolder();
std::string GetDefaultTableFileName();
std::string ResolveSettingsFileName(const std::string& Name);
std::uint8_t GetToolbarAlign();
std::string GetScreenSizeSuffix();
// The value "SBarPanels3" has when the settings hold none (and, until they
// are read, the option itself): wider screens show more panels by default.
void SetDefaultStatusPanels(std::uint32_t Panels);

// The account a command-line option was set on ("user@machine").
std::string CurrentAccountTag();
// The e-book converter's command line: the stored one only when it was set in
// this program's options dialog on this account, else the default "%1" in
// double quotes.
std::string GetKindlegenCmdLine();
// Called by the options dialog when the user sets the command line.
void SetKindlegenCmdLine(const std::string& CmdLine);

// "WritingData" and "EbookMeta" block layouts (uncompressed), exposed for tests.
std::vector<std::uint8_t> EncodeWritingData(const std::vector<TWritingDataEntry>& Entries);
std::vector<TWritingDataEntry> DecodeWritingData(const std::vector<std::uint8_t>& Block);
std::vector<std::uint8_t> EncodeEbookMeta(const std::vector<TEbookMetaEntry>& Entries);
std::vector<TEbookMetaEntry> DecodeEbookMeta(const std::vector<std::uint8_t>& Block);
// zlib; Decompress returns false on a broken block or one above MaxSize.
std::vector<std::uint8_t> CompressBlock(const std::vector<std::uint8_t>& Data);
bool DecompressBlock(const std::vector<std::uint8_t>& Data, std::vector<std::uint8_t>& Out,
                     std::size_t MaxSize = 64u << 20);
