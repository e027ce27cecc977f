#pragma once
// The OpenDocument reader's state, shared by its two halves: the package,
// values and styles (OdtReader.cpp) and the body walk (OdtContent.cpp).
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/containers/List.h"
#include "document/model/Formats.h"
#include "document/model/TableRow.h"

class TAutoList;
class TDoc;
class TField;
class TPar;
class TSection;
class TStyle;
class TStyleList;
class TUnpackedZip;
class TXML;
class TXmlChildReader;
struct TListLevel;
struct TLoadContext;

namespace odt {

// The element names the body walk knows, found by halving in a sorted table.
enum TOdtName : int {
  onUnknown = 0,
  onText,  // "content:qlr", a text run
  onP, onH, onSpan, onS, onTab, onLineBreak, onList, onListItem, onListHeader, onNote, onBookmark,
  onBookmarkStart, onBookmarkEnd, onA, onDrawA, onFrame, onSection, onTable, onTableRow, onTableCell,
  onTableColumn, onTableHeaderRows, onPageNumber, onPageCount, onWordCount, onCharacterCount, onTitle,
  onSubject, onInitialCreator, onKeywords, onDescription, onCreator, onFileName, onDate, onTime,
  onCreationDate, onCreationTime, onModificationDate, onModificationTime, onPrintDate, onPrintTime,
  onChapter, onTableOfContent, onDcTitle, onDcSubject, onDcDescription, onDcCreator, onMetaInitialCreator,
  onMetaKeyword, onDcDate, onMetaCreationDate, onMetaPrintDate, onReadThrough
};

// The name's entry in the table; onUnknown for a name it does not hold.
TOdtName LookupOdtName(const std::string& Name);

// Values (Part of the reader's own conventions: lengths in twips).
std::int32_t ReadOdtLength(std::u16string_view Text);
std::int32_t ReadOdtColour(std::u16string_view Text);
std::int32_t ReadOdtNumberLetter(std::u16string_view Text);
// Multiply then divide, rounded half away from zero, with a 64-bit product.
std::int32_t MulDivRound(std::int64_t A, std::int64_t B, std::int64_t C);

// A style as the reader keeps it while the styles are read.
struct TOdtStyle {
  TStyle* Style = nullptr;  // owned by its list
  std::u16string Parent;
  std::u16string Next;
  std::u16string MasterPage;
  std::int32_t OutlineLevel = FormatUnset;
  TCharFormat ResolvedChar = UnsetCharFormat;
  TParFormat ResolvedPar = UnsetParFormat;
  bool BreaksPage = false;
};

// What a cell style gives a table cell; FormatUnset where it says nothing.
struct TOdtCellStyle {
  std::int32_t Background = FormatUnset;
  // Left, top, right, bottom: width, kind and colour as a row's border records hold them.
  std::array<std::array<std::int32_t, 3>, 4> Borders{{{FormatUnset, FormatUnset, FormatUnset},
                                                      {FormatUnset, FormatUnset, FormatUnset},
                                                      {FormatUnset, FormatUnset, FormatUnset},
                                                      {FormatUnset, FormatUnset, FormatUnset}}};
  std::array<std::int32_t, 4> Padding{{FormatUnset, FormatUnset, FormatUnset, FormatUnset}};  // top, left, right, bottom
  std::int32_t VertAlign = 0;
};

// The table being read: its grid, row template, the row being built and the
// cells of earlier rows that span down into the next ones.
struct TOdtTable {
  std::vector<std::int32_t> Grid;
  TTableRow Template;
  TTableRow* Row = nullptr;
  std::int32_t Column = 0;  // the grid column of the next cell
  std::int32_t Right = 0;   // the right edge of the last cell
  std::int32_t FirstPar = 0;
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> RowSpans;  // column: rows still to cover, columns
};

class TOdtReader {
 public:
  explicit TOdtReader(TLoadContext& Context);
  ~TOdtReader();
  TOdtReader(const TOdtReader&) = delete;
  TOdtReader& operator=(const TOdtReader&) = delete;

  void Run(TUnpackedZip& Zip);

  // ---- package, values and styles (OdtReader.cpp)
  TLoadContext& c;
  TDoc& doc;
  TUnpackedZip* zip = nullptr;
  TList trees;  // every parsed root
  TXML* content = nullptr;
  // The body of the content, read a child at a time.
  std::unique_ptr<TXmlChildReader> contentStream;
  TXML* styles = nullptr;
  TXML* meta = nullptr;
  TXML* settings = nullptr;
  bool tabsRelativeToIndent = true;

  // Common paragraph styles go into the document's sheet; the rest into these.
  std::vector<TOdtStyle> commonPar;  // parallel to the document's sheet (by index)
  std::vector<TOdtStyle> commonText;
  std::vector<TOdtStyle> autoPar;
  std::vector<TOdtStyle> autoText;
  std::unique_ptr<TStyleList> autoParList, autoTextList, ownTextList;
  TStyleList* commonTextList = nullptr;  // the load's character-style list

  void readSettings();
  void readStyles();
  void readStyle(TXML* E, bool Prefix, bool Common);
  void readProperties(TXML* E, TParFormat* Par, TCharFormat* Char);
  void readTabStops(TXML* E, TParFormat& Par);
  void adjustTabsForIndent(TParFormat& Par) const;
  void resolveCommonStyles();
  void resolveAutomaticStyles();
  std::u16string fontFace(const std::u16string& Name) const;
  // The kind of face a font declaration names (pitch and family bits; 0 when it names none).
  std::uint8_t fontKind(const std::u16string& Name) const;
  // The style of a name among the automatic ones (with the private prefix in
  // headers and footers), then the common ones; nil when none.
  const TOdtStyle* findTextStyle(const std::u16string& Name) const;
  const TOdtStyle* findAutoPar(const std::u16string& Name) const;
  const TOdtStyle* findCommonPar(const std::u16string& Name, std::int32_t* Index) const;
  // Lists.
  TAutoList* buildList(TXML* ListStyle);
  void buildLevel(TAutoList& List, TXML* E);
  void readLevelPosition(TListLevel& Level, TXML* E, bool& OldModeIndent);
  void readOutlineNumbering();
  TXML* findListStyle(const std::u16string& Name) const;
  // Extracts an entry of the package to a new temporary file; empty when it cannot.
  std::string extractEntry(std::u16string Href);
  std::int32_t loadPicture(const std::string& File);  // object id, 0 when none

  // ---- body walk (OdtContent.cpp)
  TCharFormat baseFormat{};
  TCharFormat runFormat{};
  TCharFormat lastWritten{};
  int part = 0;  // 0 main text, 1 footnote, 2 endnote, 3 header or footer
  bool inParagraph = false;
  std::vector<TXML*> queued;
  bool queueRunning = false;
  TAutoList* currentList = nullptr;
  int listDepth = -1;
  bool firstItemPar = false;
  bool listHeader = false;
  bool inSection = false;
  bool inToc = false;
  bool chapterFieldsSeen = false;
  std::int32_t contentsLevel = 9;
  std::int32_t bodyDepth = 0;
  std::u16string pendingMaster;
  std::vector<std::uint8_t> pendingMarkContent, pendingMarkText;
  bool hasPendingMark = false;
  std::vector<std::vector<bool>> oldModeIndents;  // per list id: levels indented the older way
  TList openBookmarks;
  std::vector<int> openBookmarkParts;  // the part each open bookmark began in
  void closeOpenBookmarks(int Part, TPar* At);
  // The names of the bookmarks made so far, without case. While the document
  // is read its field index cannot be rebuilt (the note and header stories
  // are not in the document yet), so names are looked up here.
  std::unordered_set<std::u16string> bookmarkKeys;
  bool bookmarkTaken(std::u16string_view Name) const;
  void noteBookmark(std::u16string_view Name);
  std::int64_t charactersBuilt = 0;
  std::vector<TField*> hyperlinks;  // with their contents levels
  std::vector<std::int32_t> hyperlinkLevels;
  std::map<const TSection*, std::u16string> masterNames;  // the master page each section started with

  TPar* par() const;
  void readBody(TXML* E);
  void readChild(TXML* E);
  void appendText(std::u16string_view Text);
  void appendSpecial(std::uint8_t Code);
  void appendRecord(std::uint8_t Code, std::int32_t Value);
  void countCharacters(std::int64_t N);
  void flushCharFormat();
  void readParagraph(TXML* E);
  void endParagraph();
  void readList(TXML* E);
  void readListItem(TXML* E);
  void readNote(TXML* E, bool Endnote);
  void readSpan(TXML* E);
  void readField(TXML* E, TOdtName Name);
  void readHyperlink(TXML* E);
  void readFrame(TXML* E);
  void readSection(TXML* E);
  void readTablePart(TXML* E);
  // ---- tables (OdtTables.cpp)
  TOdtTable* table = nullptr;
  // Automatic styles by name, of "content.xml" and of "styles.xml"; cell styles as read.
  std::array<std::unordered_map<std::u16string, TXML*>, 2> tableStyles;
  std::map<std::pair<bool, std::u16string>, TOdtCellStyle> cellStyles;
  TXML* tableStyle(const std::u16string& Name);
  const TOdtCellStyle& cellStyle(const std::u16string& Name);
  // A table (or part of one) whose style starts a master page makes it the pending one.
  void notePendingMaster(TXML* E);
  void readTable(TXML* E);
  void readTableRows(TXML* E, bool Header);
  void readTableRow(TXML* E, bool Header);
  void readTableCell(TXML* E, std::int32_t Span, std::int32_t Merge);
  void readBookmark(TXML* E, TOdtName Name);
  void readMetaPart(TXML* E);
  void readMeta(TXML* E, TOdtName Name);
  void keepBreakOffRowEnd();
  void startMasterPage(const std::u16string& Name);
  void readMasterPage(const std::u16string& Name, TSection& Section, TSection* Before);
  void readHeaderFooter(TXML* E, TSection& Section, TSection* Before, int Slot);
  void readColumns(TXML* E, TSection& Section);
  TField* startField(std::uint8_t Type, const std::u16string& Instruction);
  void finishField(TXML* E, TField* Field);
  std::u16string dateFormat(const std::u16string& Name) const;
  TSection* lastSection() const;
  void closeLastSection(TSection* Next);
  void finishDocument();
  void linkTocEntries();
  void resolveChapterFields();
};

}  // namespace odt
