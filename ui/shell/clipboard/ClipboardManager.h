#pragma once
// TClipboardManager: the program's one way to the clipboard. It registers the
// program's formats, opens the clipboard (or, while a drop is handled, the
// dropped data object instead) and lists what it offers, answers what paste,
// the enabled tests and the idle collection ask (what kind of content, which
// format, which locale), hands out the data of a format, and renders a copy of
// a document's selection in every format it offers. It keeps the clipboard
// history and owns the Didora Vozo.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Clipboard.h"
#include "platform/window/DragDrop.h"

class TDoc;
class TField;
class TClippyBank;
class TClipHistoryItem;

// Paste kinds (GetPasteKind).
constexpr std::int32_t pkNothing = 0, pkText = 1, pkRichText = 2, pkPicture = 3, pkDroppedFiles = 4;
// A history item that captured nothing.
constexpr std::int32_t NoCapturedFormat = static_cast<std::int32_t>(0x80000000u);
// The command manager's flag while a plain-text or picture clip of the clip
// library is copied: the copy offers neither HTML nor RTF.
constexpr std::uint32_t CopyingPlainClipFlag = 0x00000008;
// What "Table Selection Type" holds when the clipboard has none.
constexpr std::uint8_t NoTableSelection = 255;

class TClipboardManager {
 public:
  // Window identifies the program as the clipboard's owner; without one the
  // application window is taken when the clipboard is first opened.
  explicit TClipboardManager(HWND Window = nullptr);
  ~TClipboardManager();
  TClipboardManager(const TClipboardManager&) = delete;
  TClipboardManager& operator=(const TClipboardManager&) = delete;

  // The registered formats.
  UINT RichTextFormat = 0, FileGroupDescriptorFormat = 0, FileContentsFormat = 0, HtmlFormat = 0,
       ColumnBlockFormat = 0, TableSelectionFormat = 0, NonWholeWordsFormat = 0, ClipLibraryFormat = 0;

  // Lists the available formats: of the attached data object, else of the
  // clipboard, opened for the manager's window (retried for up to TimeoutMs;
  // 0 one attempt). False when it could not be opened.
  bool Open(std::uint32_t TimeoutMs);
  // Closes the clipboard when this manager opened it.
  void Close();
  bool IsOpen() const { return OpenFlag; }
  const std::vector<UINT>& Formats() const { return FormatList; }
  bool HasFormat(UINT Format) const;
  // The data of a listed format; nil when it cannot be had. Blocks stay the
  // clipboard's (or, for a data object, the manager's until Close).
  HGLOBAL GetData(UINT Format);
  // GetData(Format), else the first of CF_TEXT, CF_UNICODETEXT, RTF,
  // CF_ENHMETAFILE, CF_DIB that is listed and gives data (Format changed).
  HGLOBAL GetDataWithFallback(UINT& Format);

  std::int32_t GetPasteKind() const;
  bool CanPaste() const { return GetPasteKind() != pkNothing; }
  bool IsTextPaste() const { return GetPasteKind() == pkText; }
  UINT GetPreferredFormat();
  // The text format to read, or -1.
  std::int32_t GetTextFormat();
  // The locale of CF_LOCALE (a value below 1024 made a default-sublanguage
  // identifier), 0 without one.
  std::uint32_t GetLocale();
  // The byte of "Table Selection Type", NoTableSelection without one.
  std::uint8_t GetTableSelectionType();

  // Captures the current content; true when it differs from the last capture.
  bool CaptureIfChanged();
  std::int32_t CapturedFormat() const { return CapturedFmt; }
  const std::string& CapturedData() const { return Captured; }

  // Reads "HTML Format" into HtmlText and its "SourceURL:" value into SourceUrl.
  void ReadHtmlSourceURL();
  std::string HtmlText, SourceUrl;

  // Renders Doc's selection: with Medium nil onto the opened clipboard in
  // every format, else only Format into Medium. Throws when rendering fails.
  void CopySelection(TDoc& Doc, UINT Format, STGMEDIUM* Medium);
  // Empties the opened clipboard and puts Text (nothing for an empty text).
  void PutText(const std::string& Text);
  // Empties the opened clipboard and puts Text as Unicode text with an empty
  // "Non-whole Words" item, so that it pastes as a part of a word (the
  // expression calculator's result).
  void PutWordPart(const std::u16string& Text);
  // The main window's close query: saves a modified Didora Vozo, asks about
  // text of an encrypted document still on the clipboard. False: stay open.
  bool CheckBeforeExit();

  // The document format of the last copy's source (4 encrypted).
  std::int32_t SourceFormat = -1;
  // While the Copy hyperlink command copies, the text formats hold link
  // addresses: of HyperlinkField when given, else of every link in the
  // selection.
  bool CopyingHyperlinks = false;
  TField* HyperlinkField = nullptr;

  // A dropped data object answers in place of the clipboard while attached.
  void AttachDataObject(IDataObject* Data);
  void DetachDataObject();
  bool HasDataObject() const { return DataObject != nullptr; }

  // The Didora Vozo, made on first use.
  TClippyBank& GetClippyBank();
  bool HasClippyBank() const { return ClippyBank != nullptr; }
  // Drops the Didora Vozo (after its document failed); the next use makes it again.
  void DropClippyBank();
  // The Didora Vozo collects clipboard data (command 3485).
  bool ClippyBankCollects = false;

  // The clipboard history, newest first.
  const std::vector<std::unique_ptr<TClipHistoryItem>>& History() const { return HistoryItems; }
  // Adds the clipboard's content (opened by the caller) as the newest item.
  void AddHistoryItem();
  // Pastes item Index into the target document through the Paste command.
  void PasteHistoryItem(std::int32_t Index);
  // Keeps at most Count items (all go with Count 0 or less).
  void TrimHistory(std::int32_t Count);
  // The item being pasted (the paste code reads it instead of the clipboard).
  TClipHistoryItem* ItemBeingPasted() const { return PastedItem; }
  // Numbers the history items that have no text caption.
  std::int32_t ClipCounter = 0;
  // Where the HTML rendering puts its pictures: the temporary folder + "QulHTMLClip/".
  std::string HtmlFolder() const;
  // The clipboard's change count noted by the idle pass.
  DWORD NotedSequence = 0;
  HWND Window() const { return Wnd; }

 private:
  struct TMediumHold;
  void Register();
  void ListDataObjectFormats();
  void RenderFormat(UINT Format, TDoc& Copy, const struct TFragment& Range, TDoc& Source, STGMEDIUM* Medium);
  HGLOBAL RenderBlock(UINT Format, TDoc& Copy, const struct TFragment& Range, TDoc& Source);
  void ReleaseMediums();

  HWND Wnd = nullptr;
  bool OpenFlag = false;
  bool OwnsClipboard = false;
  std::vector<UINT> FormatList;
  std::vector<FORMATETC> FormatRecords;
  IDataObject* DataObject = nullptr;
  std::vector<STGMEDIUM> Mediums;
  std::int32_t CapturedFmt = 0;
  std::string Captured;
  std::unique_ptr<TClippyBank> ClippyBank;
  std::vector<std::unique_ptr<TClipHistoryItem>> HistoryItems;
  TClipHistoryItem* PastedItem = nullptr;
  friend class TClipHistoryItem;
};

// The one manager of the program (nil before start-up made it).
TClipboardManager* GetClipboardManager();
void SetClipboardManager(TClipboardManager* Manager);

// The CF_HTML header put in front of a page: StartFragment right after the
// "<!--StartFragment-->\r\n" line, EndFragment before the line break that
// precedes "<!--EndFragment-->\r\n"; both frame the whole page unless both
// markers stand in order.
std::string AddCfHtmlHeader(const std::string& Html);
// The "SourceURL:" value of CF_HTML text ("" without one).
std::string ExtractSourceUrl(const std::string& CfHtml);
// The bytes of a global memory block, empty for none.
std::string ClipboardBlockBytes(HGLOBAL H);
// Text data up to its terminating zero: a zero byte, or when Wide a zero
// character of two bytes (an odd last byte is dropped).
std::string TextUpToZero(std::string S, bool Wide);
