#pragma once
// The state of one Word 97 write, shared by the order of writing and the
// container (WordWriter.cpp), the text of the stories (WordWriterText.cpp),
// the property lists (WordProperties.cpp) and the fonts and style sheet
// (WordStyleSheet.cpp). Not for use outside the writer.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/model/Formats.h"
#include "document/model/TableRow.h"
#include "document/model/TextPos.h"
#include "files/SaveDriver.h"
#include "formats/word/WordPages.h"
#include "platform/storage/CompoundFileWriter.h"

class TDoc;
class TPar;
class TField;
class TSection;
class TStyle;
class TTabTable;
class TDocObject;

// Word 97 modifier codes the writer uses by name.
enum : std::uint16_t {
  sprmCFSpec = 0x0855,
  sprmCFFldVanish = 0x0802,
  sprmCFVanish = 0x083C,
  sprmCIstd = 0x4A30,
  sprmCPicLocation = 0x6A03,
  sprmPHugePapx2 = 0x6646,
};

// Story numbers of the file, in the order of their character positions.
constexpr int wwMain = 0, wwFootnotes = 1, wwHeaders = 2, wwEndnotes = 3;

class TWordWriter {
 public:
  explicit TWordWriter(TSaveContext& Context);
  TWordWriter(const TWordWriter&) = delete;
  TWordWriter& operator=(const TWordWriter&) = delete;

  // The whole file into Cfb (WordWriter.cpp); throws on failure.
  void Write();

  // ---- Container, FIB and document properties (WordWriter.cpp).
  void SetFib(std::size_t Offset, std::uint32_t Value, int Size = 4);
  // Records where a table of "1Table" begins and its length.
  void SetFcLcb(std::size_t FcOffset, std::uint32_t Fc, std::uint32_t Lcb);
  void WriteClx();
  void WriteDop();
  void WriteAssociatedStrings();
  void WriteSummaryInformation();
  // "_CursorPos_" and "_WritingTarget_" for the program's own saves.
  void AddPrivateBookmarks();
  std::string& DataStream();

  // ---- Text (WordWriterText.cpp).
  bool NeedsUnicode();
  void WriteMainText();
  void WriteParagraph(std::int32_t Index, std::int32_t Start, std::int32_t End, bool LastOfRange);
  // A paragraph mark on its own with the properties of paragraph Index.
  // OutsideTable: the mark that closes a written table row ends no cell.
  void WriteLoneMark(std::int32_t Index, bool OutsideTable = false);
  void PutChar(char16_t Ch);
  void PutText(const char* Text, std::int32_t Count);
  void CloseRun();
  void ParagraphRun(TPar* Par, const TParFormat& Format);
  std::int64_t Cp() const { return (static_cast<std::int64_t>(Word().size()) - 1536) / (Unicode ? 2 : 1); }
  std::uint32_t Fc() const { return static_cast<std::uint32_t>(Word().size()); }
  void WritePages();
  void WriteSections();

  // ---- Fields, bookmarks, notes and headers (WordFields.cpp).
  // A field mark met in the text; Format is the character format at the mark.
  void FieldMark(TField* Field, bool Start);
  void CloseOpenFields();
  // Bookmarks whose end lies beyond the story's written text end with it
  // (the file's bookmark ends stay in the order of their positions).
  void CloseOpenBookmarks();
  void AddFieldEntry(std::uint8_t Ch, std::uint8_t Type);
  // Where the text of a note or a header or footer lies (from its start mark
  // to its end mark); false when it has none.
  bool StoryRange(const TField* Field, TFragment& Range);
  bool IsEmptyStory(const TField* Field);
  void WriteStoryText(const TFragment& Range);
  void WriteNoteStory(bool Endnotes);
  void WriteHeaderStory();
  void WriteNoteTables();
  void WriteBookmarks();
  void WriteFieldTables();

  // ---- Pictures (WordPictureWriter.cpp).
  // False when the picture has nothing to show and was left out.
  bool WritePicture(TDocObject& Object, bool Hidden);

  // ---- Table rows (WordTables.cpp).
  // WidthIndent: the smallest indent of the table's rows (their left edge and
  // first cell's left padding) in the boundaries Row is written with.
  void BuildRowModifiers(const TTableRow& Row, std::int32_t WidthIndent, std::string& Out) const;
  // How the row that ends at paragraph Par is written: in the main text only
  // its cells inside the written range, moved left by the cells before them
  // (the table's width only when the whole table is written); elsewhere whole.
  const TTableRow& WrittenRow(const TTableRow& Row, std::int32_t Par);
  // That indent for the table of the row-end paragraph Par, Row being how its row is written.
  std::int32_t TableWidthIndent(std::int32_t Par, const TTableRow& Row) const;

  // ---- Lists (WordLists.cpp).
  // The levels of the written lists that show a picture as their bullet.
  void CollectPictureBullets();
  // Their pictures, hidden, inside the bookmark "_PictureBullets" at the
  // start of the written range; each level gets its picture's number.
  void WritePictureBullets();
  void WriteLists();
  void BuildLevelTabs(const TParFormat& Format, std::string& Out) const;

  // ---- Property lists (WordProperties.cpp).
  void BuildChpx(const TCharFormat& Format, std::string& Out) const;
  // Style number and modifiers; Resolved is the full format (for the line
  // spacing pair and the tabs), Base the style's (or base style's) format.
  void BuildPapx(const TParFormat& Diff, const TParFormat& Resolved, const TParFormat& Base, bool IsStyle,
                 std::int32_t Istd, std::string& Out) const;
  void BuildTabOperand(const TTabTable* Own, const TTabTable* Base, std::string& Out) const;
  void BuildSepx(const TSection& Section, const TSection* Before, std::string& Out) const;
  // The PAPX as stored on a page: large lists moved into "Data".
  std::string StorePapx(std::string Papx);

  // ---- Fonts and styles (WordStyleSheet.cpp).
  void NumberFonts();
  void NumberStyles();
  void WriteStyleSheet();
  void WriteFontTable();
  std::int32_t FontNumber(std::int32_t Font) const;
  // The list number (ilfo) of a list id, 0 when the list is not written.
  std::int32_t ListNumber(std::int32_t ListId) const;
  std::int32_t IstdOfStyle(std::int32_t StyleIndex) const;
  // The style's resolved formats (the base against which its paragraphs
  // are written).
  const TCharFormat& StyleChar(std::int32_t StyleIndex) const;
  const TParFormat& StylePar(std::int32_t StyleIndex) const;

  std::string& Word() const { return *word; }
  std::string& Table() const { return *table; }

  TSaveContext& Ctx;
  TDoc& Doc;
  TFragment Range;
  TCompoundFileWriter Cfb;
  std::string* word = nullptr;
  std::string* table = nullptr;
  std::string* data = nullptr;
  std::uint32_t DataId = 0;
  bool Unicode = false;
  std::u16string WideScratch;  // one run converted to UTF-16
  bool RangeHasTables = false;
  bool HasPicture = false;

  // Text runs.
  TWordPageBuilder ChpPages{false};
  TWordPageBuilder PapPages{true};
  std::uint32_t RunStart = 1536;  // fc where the current character run began
  std::uint32_t ParStart = 1536;  // fc where the current paragraph began
  TCharFormat CurChar{};          // the format of the current run
  TCharFormat RunBase{};          // the style's format the run is written against
  const TTableRow* EndingRow = nullptr;  // the row the paragraph being written ends
  std::unique_ptr<TTableRow> PartRow;    // a row written with some of its cells
  std::int32_t ParIndex = 0;             // the index of the paragraph being written
  std::vector<std::uint16_t> RunExtra;
  std::int64_t PicLocation = -1;  // the run is a picture's character: where its data lie  // modifiers the run carries beyond its format (pairs code, value)
  std::vector<std::pair<std::int64_t, const TSection*>> SectionEnds;
  std::map<std::string, std::uint32_t> HugePapxs;  // stored lists and their offsets in "Data"
  std::int64_t TextCps = 0;  // every story's characters
  std::int64_t CcpText = 0, CcpFtn = 0, CcpHdd = 0, CcpEdn = 0;

  // Fields and stories.
  int Story = wwMain;
  std::int64_t StoryStart = 0;
  std::vector<std::pair<std::int32_t, std::uint16_t>> FieldPlcs[4];  // per file story: CP and FLD
  std::vector<TField*> OpenFields;
  std::int32_t NoteIstd = -1;  // while a note reference or mark is written
  TField* OpenNote = nullptr;
  struct TNoteRef {
    std::int64_t Cp;
    bool Auto;
    TField* Text;
  };
  std::vector<TNoteRef> NoteRefs[2];  // footnotes, endnotes
  std::vector<std::int64_t> NoteTextCps[2];
  struct TBookmark {
    std::u16string Name;
    std::int64_t Start;
    std::int32_t EndIndex = -1;
    const TField* Field;
  };
  std::vector<TBookmark> Bookmarks;
  std::vector<std::int64_t> BookmarkEnds;
  std::set<const TField*> HeaderBookmarks;  // those written in the header story
  std::vector<std::int32_t> HeaderCps;
  std::map<const TField*, TFragment> StoryRanges;
  // Picture bullets: the levels (used list, level) waiting to be written
  // with their pictures, then the number each written one got.
  struct TBulletLevel {
    std::int32_t List, Level;
    TDocObject* Picture;
  };
  std::vector<TBulletLevel> BulletLevels;
  bool BulletsPending = false;
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> BulletNumbers;
  bool StoryRangesFound = false;

  // Numbers of one save.
  std::vector<std::int32_t> FontNumbers;  // by font-manager number, -1 not written
  std::vector<std::int32_t> WrittenFonts; // font-manager numbers in ffn order
  std::vector<std::int32_t> Istds;        // by style index
  std::int32_t Cstd = 15;
  std::vector<TCharFormat> ResolvedChar;  // by style index
  std::vector<TParFormat> ResolvedPar;
};
