#pragma once
// The working state of one Word document read, shared by the reader's
// modules: the container, document properties, pieces and text
// (WordReader.cpp), formatting, styles, lists, sections and tables
// (WordFormat.cpp), and fields, bookmarks, notes, headers and pictures
// (WordEvents.cpp).
//
// Every offset, length and count that the file gives goes through TWordBytes,
// whose reads are checked: one that does not fit raises EWordLayout, which
// ends the load with the format's error message.
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/List.h"
#include "document/model/Formats.h"
#include "formats/word/WordFib.h"
#include "formats/word/WordReader.h"

class TAutoList;
class TDocObjectImage;
class TDocPicture;
class TDoc;
class TField;
class TPar;
class TSection;
class TTableRow;
struct TLoadContext;

struct EWordLayout : std::exception {
  const char* what() const noexcept override { return "Word document does not fit its layout"; }
};
[[noreturn]] void WordLayoutError();

// A bounded run of bytes.
struct TWordBytes {
  const std::uint8_t* Data = nullptr;
  std::uint64_t Size = 0;

  bool Has(std::uint64_t At, std::uint64_t Count) const { return At <= Size && Count <= Size - At; }
  void Need(std::uint64_t At, std::uint64_t Count) const {
    if (!Has(At, Count)) WordLayoutError();
  }
  std::uint8_t U8(std::uint64_t At) const {
    Need(At, 1);
    return Data[At];
  }
  std::uint16_t U16(std::uint64_t At) const {
    Need(At, 2);
    return static_cast<std::uint16_t>(Data[At] | Data[At + 1] << 8);
  }
  std::uint32_t U32(std::uint64_t At) const {
    Need(At, 4);
    return static_cast<std::uint32_t>(Data[At]) | static_cast<std::uint32_t>(Data[At + 1]) << 8 |
           static_cast<std::uint32_t>(Data[At + 2]) << 16 | static_cast<std::uint32_t>(Data[At + 3]) << 24;
  }
  std::int16_t S16(std::uint64_t At) const { return static_cast<std::int16_t>(U16(At)); }
  std::int32_t S32(std::uint64_t At) const { return static_cast<std::int32_t>(U32(At)); }
  TWordBytes Sub(std::uint64_t At, std::uint64_t Count) const {
    Need(At, Count);
    return {Data + At, Count};
  }
  // The rest from At (empty past the end).
  TWordBytes From(std::uint64_t At) const { return At >= Size ? TWordBytes{} : TWordBytes{Data + At, Size - At}; }
};

// A table of character positions with a data record of fixed size after
// them: n + 1 positions, n records.
struct TWordPlc {
  TWordBytes Bytes;
  std::uint32_t Count = 0;
  std::uint32_t DataSize = 0;
  void Set(TWordBytes B, std::uint32_t RecordSize) {
    Bytes = B;
    DataSize = RecordSize;
    Count = B.Size >= 4 ? static_cast<std::uint32_t>((B.Size - 4) / (4 + RecordSize)) : 0;
  }
  // Count + 1 positions.
  std::int32_t Cp(std::uint32_t I) const { return Bytes.S32(4 * std::uint64_t(I)); }
  TWordBytes Record(std::uint32_t I) const {
    return Bytes.Sub(4 * (std::uint64_t(Count) + 1) + std::uint64_t(DataSize) * I, DataSize);
  }
};

// One text piece: characters [CpStart, CpEnd) at byte Fc of "WordDocument".
struct TWordPiece {
  std::int64_t CpStart = 0, CpEnd = 0;
  std::uint64_t Fc = 0;
  bool Compressed = false;  // one byte per character
  std::uint16_t Prm = 0;
};

// The character state: a format plus what the text's properties say about
// the characters themselves.
struct TWordCharState {
  TCharFormat Format{};
  bool Special = false, Obj = false, Data = false, Ole2 = false, Deleted = false;
  std::int32_t SymbolFont = -1;  // an index of the file's font table, -1 none
  std::int32_t SymbolChar = 0;
  bool HasSymbol = false;
  std::uint32_t PicLocation = 0;
  std::uint32_t ObjLocation = 0;
  std::int32_t EastAsianFont = FormatUnset;
  std::int32_t FontHint = 0;
};

// One table border: width in twips, style, colour.
struct TWordBorder {
  std::int32_t Width = FormatUnset, Style = FormatUnset, Color = FormatUnset;
};

constexpr int WordMaxCells = 64;

struct TWordCell {
  bool Merged = false, MergeStart = false, WidthKind = false;
  std::int32_t VertAlign = FormatUnset;
  TWordBorder Borders[4];  // top, left, bottom, right
  std::int32_t Background = FormatUnset;
  std::int32_t Padding[4] = {FormatUnset, FormatUnset, FormatUnset, FormatUnset};  // left, top, right, bottom
};

// The paragraph state with the properties of a table row.
struct TWordParState {
  TParFormat Format{};
  bool Ttp = false;
  bool InnerCell = false, InnerTtp = false;  // the mark ends a cell, a row of a table inside a cell
  std::int32_t RowAlign = FormatUnset, GapHalf = FormatUnset, RowHeight = FormatUnset;
  std::int32_t CantSplit = FormatUnset, HeaderRow = FormatUnset, TableBackground = FormatUnset;
  std::int32_t CellCount = 0;
  std::array<std::int32_t, WordMaxCells + 1> Bounds{};
  std::array<TWordCell, WordMaxCells> Cells{};
  TWordBorder TableBorders[6];  // top, left, bottom, right, inside horizontal, inside vertical
  std::int32_t DefaultPadding[4] = {FormatUnset, FormatUnset, FormatUnset, FormatUnset};
  std::int32_t TableWidth = FormatUnset;
};

// Where the formatting of one kind was found last: the property page and
// the run of file offsets it covers.
struct TWordFkpCursor {
  std::int64_t Page = -1;
  std::array<std::uint8_t, 512> Bytes{};
  std::uint64_t RunStart = 1, RunEnd = 0;  // empty: nothing found yet
  std::int64_t ParsedPage = -2;
  std::int32_t ParsedOffset = -2;
};

class TWordReader {
 public:
  TWordReader(TLoadContext& Context, TWordBytes WordDocument, TWordBytes Table, TWordBytes Data,
              const TWordFib& Fib);
  ~TWordReader();
  TWordReader(const TWordReader&) = delete;
  TWordReader& operator=(const TWordReader&) = delete;

  TLoadContext& c;
  TDoc& doc;
  TWordBytes word, table, data;
  TWordFib fib;
  bool w97;

  // ---- properties, pieces and text (WordReader.cpp) -------------------------------------
  void ReadDop();
  void ReadAssociatedStrings();
  void ReadPieces();
  void Run(const struct TSummaryInformation* Summary);
  void ReadStories();
  void ReadStory(int Story);
  void DropParagraphAfterLastNote();
  void FinishMainText();
  void SectionBreak(std::int64_t Cp);
  void CellMark(std::int64_t Cp);
  char16_t AnsiCharToWide(std::uint8_t B) const;
  void ReadPiece(const TWordPiece& Piece, std::int64_t From, std::int64_t To);
  void ReadPieceChunk(std::int64_t From, std::int64_t To, bool First);
  void FinishText();
  // Converts one character of a piece (not plain text).
  void ConvertChar(char16_t Ch, std::int64_t Cp);
  void AppendSpecial(std::uint8_t Kind);
  void AppendWide(char16_t Ch);
  void AppendRecord(std::uint8_t Code, std::int32_t Value);
  void AppendText(const char* Bytes, std::int32_t Count);
  void EndParagraph(std::int64_t NextCp);
  void NewParagraph();
  bool FlatBreaks() const;
  bool IsSectionBoundary(std::int64_t Cp) const;
  TWordBytes TableBytes(TWordTable T) const;
  // An 8-bit string of the file as UTF-16.
  std::u16string Widen(const std::string& Bytes) const;

  std::vector<TWordPiece> pieces;
  const TWordPiece* currentPiece = nullptr;
  std::uint64_t pieceFc0 = 0;
  std::uint32_t pieceWidth = 1;
  std::int64_t pieceFrom = 0, pieceTo = 0;
  bool pieceModifiers = false;  // the piece's own modifiers are applied
  // The paragraph being read began in an earlier piece: its format is the
  // one in force at its mark, in this piece.
  bool parCrossesPiece = false;
  bool skipToSeparator = false;
  std::vector<TWordBytes> prcs;  // the modifier lists of the CLX
  int story = wsMain;
  std::int64_t storyStart = 0, storyEnd = 0;
  bool readingStoryContent = false;
  std::int64_t currentCp = 0;
  std::uint32_t currentCodePage = 0;
  bool runHasCodePage = true;
  TPar* par = nullptr;
  std::int32_t lastFormatPar = -1;
  std::vector<std::int32_t> storyFirstPar;
  // UTF-16 text of the current piece and its conversion.
  std::u16string wideText;
  std::string narrowText;
  std::vector<std::int32_t> runEnds;
  std::vector<std::uint32_t> runCodePages;
  TList splitEnds, splitPages;

  // ---- formatting (WordFormat.cpp) ------------------------------------------------------
  void ReadFonts();
  void ReadStyles();
  void ReadStyleKind(TWordBytes Sheet, int Kind);
  void ReadLists();
  TWordBytes ReadLevel(TWordBytes At, TAutoList& List, std::int32_t Level, bool Override);
  void ReadBtes();
  void ResetStates();
  // Property lookups at a file offset; true when the state changed.
  bool LookupPar(std::uint64_t Fc, bool Force = false);
  bool LookupChar(std::uint64_t Fc, bool Force);
  void ApplyPieceModifiers(bool Paragraph, bool Character);
  void ApplyAnld(TWordBytes Op, TParFormat& Format);
  // The style list index of a file istd (0 when it names none).
  std::int32_t StyleOfIstd(std::int32_t Istd) const;
  void BuildParState(TWordBytes Papx, bool HasPapx);
  void BuildCharState(TWordBytes Grpprl);
  // Modifier walks.
  std::uint32_t ModifierLength(TWordBytes Grpprl, std::uint64_t At) const;
  void ApplyParModifiers(TWordBytes Grpprl, TWordParState& State, bool InStyle);
  void ApplyParModifier(std::uint16_t Code, TWordBytes Operand, TWordParState& State, bool InStyle);
  void ApplyCharModifiers(TWordBytes Grpprl, TWordCharState& State, const TCharFormat* Base);
  void ApplyCharModifier(std::uint16_t Code, TWordBytes Operand, TWordCharState& State, const TCharFormat* Base);
  void ApplySectionModifiers(TWordBytes Grpprl, TWordSectionProperties& S);
  void ApplyTabs(std::uint16_t Code, TWordBytes Operand, TParFormat& Format, bool InStyle);
  void ReadBorder(TWordBytes B, int Size, TWordBorder& Border) const;
  std::int32_t FontOfIndex(std::int32_t Index) const;
  std::int32_t ColorOfIco(std::int32_t Ico) const;
  // Format records for the fields that differ from those written last.
  void WriteCharFormat();
  void ApplySection(TSection& Section, std::int64_t Cp, bool Last);
  void EndRow();
  void EndCell();
  // The table whose last row was read ends: see EndRow.
  void EndTable();
  // The end of a cell of a table inside a cell.
  void NestedCellEnd(std::int64_t Cp);
  std::int32_t DefaultLanguage() const;

  std::vector<std::int32_t> fontMap;
  std::vector<std::uint8_t> fontCharsets;
  // List index of each file istd (-1 none), by kind.
  std::vector<std::int32_t> styleOfIstd, charStyleOfIstd;
  // The complete formats of the paragraph styles and the base they start from.
  std::vector<TParFormat> effPar;
  std::vector<TCharFormat> effChar;
  TCharFormat baseChar{};
  std::int32_t parStyle = 0;  // the current paragraph's style
  std::vector<TAutoList*> lfoLists;  // the list of each LFO
  bool listLevelChars = false;
  std::int32_t pictureBullet = 0, pictureBulletIndex = 0;
  std::int32_t anldLevelValue = 0;
  std::array<std::int32_t, 64> columnWidths{}, columnGaps{};
  std::vector<std::int32_t> sectionHeaderFlags;  // header/footer flags of each section (Word 6/95)
  std::int32_t cellsInRow = 0;
  TTableRow* openTableRow = nullptr;  // the last row of the table being read
  std::uint64_t openRowBottoms = 0;         // its cells whose bottom is the table's border
  TWordPlc bteChpx, btePapx;
  TWordFkpCursor chpCursor, papCursor;
  TWordCharState charState;
  TWordParState parState;
  TCharFormat lastWritten{};
  std::int32_t pictureScaleX = FormatUnset, pictureScaleY = FormatUnset;
  TWordPlc sed;
  TWordSectionProperties firstNotes{};  // note settings of the first section (DOP)

  // ---- fields, bookmarks, notes, headers, text boxes (WordEvents.cpp) -----------------------
  enum TEventKind : std::uint8_t {
    ekBookmarkStart, ekBookmarkEnd, ekFootnoteRef, ekEndnoteRef, ekFootnoteText, ekEndnoteText, ekHeader, ekTextBox
  };
  // One table of positions: entry Next is the first not handled yet.
  struct TEventCursor {
    TEventKind Kind;
    const TWordPlc* Plc;
    std::int64_t Base;
    std::uint32_t Next;
    std::uint32_t Limit;
  };
  struct TFieldLevel {
    TField* Field = nullptr;
    std::int32_t StartPar = 0, StartLength = 0;
    std::u16string Instruction;
    std::int64_t BeginCp = 0;
    bool InInstruction = false;
    bool Created = false;
    bool Nested = false;  // begun inside another field's instruction: no field of its own
  };
  void ReadEventTables();
  void LoadFieldPlc();
  std::int64_t CursorCp(const TEventCursor& K, std::uint32_t I) const;
  void StartCursors(std::int64_t From);
  void ComputeNextEvent(std::int64_t From);
  void HandleEvents(std::int64_t Cp);
  void BookmarkStart(std::uint32_t J);
  void BookmarkEnd(std::uint32_t J);
  void EndBookmark(TField* Field);
  void NoteReference(std::uint32_t J, bool Endnote);
  void NoteText(std::uint32_t J, bool Endnote, std::uint32_t Limit);
  void NormalizeHeaders();
  void HeaderEntry(std::uint32_t I);
  void CloseHeader();
  // At a text-box entry: the paragraphs before the current one become a text box.
  void TakeTextBox(int List, bool Keep);
  void PlaceTextBox(std::vector<TPar*>& Box);
  // A paragraph of a text box placed in a table cell: its own cell and row ends become paragraph marks.
  void EndBoxTable(TPar& P);
  void HandleSpecial(char16_t Ch, std::int64_t Cp);
  bool InInstruction() const;
  void CollectInstruction(char16_t Ch);
  std::uint8_t FieldTypeAt(std::int64_t Cp) const;
  void FieldBegin(std::int64_t Cp);
  void StartField(TFieldLevel& Level, std::uint8_t Type);
  void FieldSeparator();
  void FieldEnd();
  void EndField(TField* Field, std::int32_t StartPar, std::int32_t StartLength);
  void CloseStoryFields();

  std::int64_t nextEvent = INT64_MAX;
  std::vector<TEventCursor> cursors;
  TWordPlc bkf, bkl, fndRef, fndTxt, endRef, endTxt, hdd, txbx, hdrTxbx, fld;
  std::vector<std::int32_t> hddCps;  // the header boundaries, separators removed
  std::uint8_t dopHeaderFlags = 0;
  std::vector<std::u16string> bookmarkNames;
  std::vector<TField*> bookmarks;  // made when their start is read
  std::vector<std::int32_t> bookmarkIbkl;
  std::vector<std::uint8_t> bookmarkEnded;
  std::unordered_map<std::int32_t, std::vector<std::uint32_t>> bookmarksByEnd;
  std::vector<TField*> footnoteRefs, endnoteRefs, footnoteTexts, endnoteTexts;
  TField* pendingReference = nullptr;
  std::int64_t pendingReferenceEnd = INT64_MAX;
  TField* openHeader = nullptr;
  std::int32_t openHeaderStart = 0;
  std::vector<std::vector<TPar*>> textBoxes[2];  // of the main text and of the headers
  std::vector<TPar*> droppedPars;  // left out of the document, freed at the end
  std::vector<TFieldLevel> fieldStack;
  static constexpr std::size_t MaxFieldDepth = 64;
  std::size_t fieldOverflow = 0;  // field begins past the deepest level kept

  // ---- pictures and drawn objects (WordPictures.cpp) --------------------------------------
  // A damaged picture is left out; the text goes on.
  void ReadPictureAt(std::uint32_t Location);
  void ReadDrawnObject(std::int64_t Cp);
  bool ReadBlip(TWordBytes Blip, std::uint64_t DataLimit, TDocObjectImage& Image);
  bool ReadBse(TWordBytes Bse, TWordBytes After, bool FromGroup, TDocObjectImage& Image);
  void AttachPicture(std::unique_ptr<TDocPicture> Picture, std::int32_t Width, std::int32_t Height, std::int32_t Mx,
                     std::int32_t My, bool Uniform);
};
