#pragma once
// The working state of one DOCX read, shared by the reader's modules: the
// package, settings, properties, lists and styles (DocxReader.cpp), the body
// with its fields, notes, headers and text boxes (DocxBody.cpp), and tables,
// pictures and sections (DocxTables.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/model/Formats.h"
#include "document/model/Section.h"

class TAutoList;
class TDoc;
class TDocObject;
class TDocxPackage;
class TField;
class TPar;
class TStyle;
class TStyleList;
class TTableRow;
class TXML;
struct TListLevel;
struct TLoadContext;

// The attribute "w:" + Name of an element, empty when absent.
std::u16string DocxAttr(const TXML* Element, const char* Name);
// An on/off property element: on without "val" or with "on", "1" or "true".
bool DocxOn(const TXML* Element);

// The elements the reader knows, looked up by name in one sorted table.
enum TDocxElement : std::int16_t {
  deUnknown = -1,
  deAlternateContent, deBody, deBookmarkEnd, deBookmarkStart, deBr, deDrawing, deEndnoteRef, deEndnoteReference,
  deFldChar, deFldSimple, deFootnoteRef, deFootnoteReference, deHyperlink, deInstrText, deNoBreakHyphen, deObject,
  deP, dePgNum, dePict, dePtab, deR, deRPr, deSectPr, deSoftHyphen, deSym, deT, deTab, deTbl, deTc, deTr,
  dePPr, deTblPr, deTblGrid, deTrPr, deTcPr, deTblPrEx, deDel, deMoveFrom, deDelText, deInstrDel
};
TDocxElement DocxElementOf(const std::string& Name);

// Which sides of a table cell lie on the edge of the part of the table a
// condition of a table style formats (its region: a row, a column, a band, a
// corner, the whole table); the others are inside edges of that region.
struct TDocxRegionEdges {
  bool Left = true, Top = true, Right = true, Bottom = true;
};

// Text past this many bytes of paragraph content ends the load: the same
// note or header copied again and again must not fill the memory (256 MB).
extern std::int64_t DocxMaxContentBytes;

class TDocxReader {
 public:
  TDocxReader(TLoadContext& Context, TDocxPackage& Package);
  ~TDocxReader();
  TDocxReader(const TDocxReader&) = delete;
  TDocxReader& operator=(const TDocxReader&) = delete;

  // The whole read; false when the package has no content types or main part.
  bool Run();

  TLoadContext& c;
  TDoc& doc;
  TDocxPackage& pkg;

  // ---- parts -----------------------------------------------------------------------------
  TXML* mainPart;
  TXML* curPart;
  TXML* footnotes;
  TXML* endnotes;
  TXML* stylesTree;
  TXML* numberingTree;

  // ---- settings, properties, lists, styles (DocxReader.cpp) ---------------------------
  void ReadNoteSeparators();
  void ReadSettings();
  void ReadTheme();
  void ReadCoreProperties();
  void ReadExtendedProperties();
  void ReadNumbering();
  void ReadLevel(const TXML* Lvl, TAutoList& List);
  void ReadStyles();
  void ComputeEffectiveFormats();
  // Paragraph properties; InStyle reads on/off values as 129 and leaves a
  // list without "numId" unset.
  void ReadParFormat(const TXML* PPr, TParFormat& Format, bool MergeListLevel, bool InStyle = false);
  void ReadCharFormat(const TXML* RPr, TCharFormat& Format, bool InStyle = false);
  void ReadTabs(const TXML* Tabs, TParFormat& Format);
  void ReadNoteProps(const TXML* Element, TNoteSettings& Settings);
  // B fills the unset fields of A; tab tables are joined.
  void MergeParFormat(TParFormat& A, const TParFormat& B);
  static void RemoveClearStops(TParFormat& Format);
  // The list level's paragraph format of a list reference, nil when none.
  const TListLevel* ListLevelOf(std::int32_t ListRef, std::int32_t Level) const;
  std::int32_t FontOfName(const std::string& Name);

  TParFormat DefPar;
  TCharFormat DefChar;
  std::string MinorFont, MajorFont, EastAsiaFont;
  bool HaveEastAsiaFont = false;
  TNoteSettings FootnoteProps, EndnoteProps;
  std::vector<std::u16string> ParStyleIds;
  std::unordered_map<std::u16string, std::int32_t> ParStyleIndex, CharStyleIndex, NumStyleIndex;
  std::unique_ptr<TStyleList> NumStyles;
  std::vector<std::u16string> BasedOnIds, NextIds;
  // Effective formats of the paragraph styles, resolved down to the document defaults.
  std::vector<TCharFormat> EffChar;
  std::vector<TParFormat> EffPar;
  std::unordered_map<std::u16string, TAutoList*> ListsByNumId;
  std::vector<TAutoList*> Abstracts;  // owned

  // ---- body (DocxBody.cpp) --------------------------------------------------------------
  void ReadBody(const TXML* Element, bool Progress);
  void ReadElement(const TXML* Element);
  void ReadChildren(const TXML* Element);
  void ReadParagraph(const TXML* P);
  void ReadRun(const TXML* R);
  void ReadRunProperties(const TXML* RPr);
  void ReadText(std::u16string_view Text);
  void WriteChanges();
  void AppendSpecial(std::uint8_t Kind);
  void AppendWide(char16_t Ch);
  void AppendRecord(std::uint8_t Code, std::int32_t Value);
  // Closes the open paragraph with a paragraph mark (or section break) and opens the next.
  void FinishParagraph(TPar* Par);
  TPar* NewParagraph(const TParFormat& Format);
  void ReadBreak(const TXML* Br);
  void ReadFieldChar(const TXML* E);
  void ReadInstrText(const TXML* E);
  void ReadSimpleField(const TXML* E);
  void ReadHyperlink(const TXML* E);
  void ReadBookmarkStart(const TXML* E);
  void ReadBookmarkEnd(const TXML* E);
  void ReadSymbol(const TXML* E);
  void ReadNote(const TXML* Reference, std::int32_t Kind);
  void ReadHeader(std::int32_t Slot, const std::u16string& Id);
  void ReadTextBox(const TXML* Content);
  // The text boxes of the VML shapes (and groups of shapes) among the children
  // of a "w:pict", each read as ReadTextBox reads one.
  bool HasVmlTextBox(const TXML* Shapes, std::int32_t Depth = 0) const;
  void ReadVmlTextBoxes(const TXML* Shapes, std::int32_t Depth = 0);
  // Ends a field: a blank as result when there is none, then the end mark.
  void EndField(TField* Field, std::int32_t StartPar, std::int32_t StartLength);
  void ClosePendingNoteMark();
  bool SuppressesBreaks() const;
  bool InMainPart() const { return curPart == mainPart; }
  void CountContent(const TPar* Par);

  bool ParOpen = false;
  bool InHeader = false;
  TCharFormat BaseFmt, RunFmt, LastFmt;
  // Complex fields: per nesting level, the instruction collected so far.
  struct TFieldLevel {
    std::u16string Instruction;
    bool Collecting = false;
    bool HasEntry = false;  // the level has an entry on the field stack
  };
  std::vector<TFieldLevel> FieldLevels;
  std::int32_t FieldLevel = 0;
  struct TOpenField {
    TField* Field;
    std::int32_t StartPar;
    std::int32_t StartLength;
    bool Created;
  };
  std::vector<TOpenField> FieldStack;
  TField* PendingNoteMark = nullptr;
  std::unordered_set<std::u16string> Bookmarks;
  std::vector<std::pair<std::u16string, TField*>> OpenBookmarks;
  std::int64_t ContentBytes = 0;
  std::unordered_map<std::u16string, const TXML*> FootnoteIndex, EndnoteIndex;

  // ---- tables, pictures, sections (DocxTables.cpp) ------------------------------------
  struct TTableState {
    std::vector<std::int32_t> Grid;
    std::int32_t NextColumn = 0;
    std::vector<const TXML*> Styles;  // table style elements applied
    std::string CnfStyle;
    TTableRow* Template = nullptr;  // owned
    TTableRow* Row = nullptr;       // owned until it joins the document
    std::int32_t RowRight = 0;
    std::int32_t GridBefore = 0;
    std::int32_t FirstPar = 0;
    // The applying conditional elements, kept while the conditions stay the same.
    std::vector<const TXML*> Applying;
    std::string ApplyingKey;
    // The table's look ("tblLook"): which conditions its rows and cells take by
    // their place, and the rows and cells counted for it.
    bool FirstRow = false, LastRow = false, FirstColumn = false, LastColumn = false;
    bool RowBands = false, ColumnBands = false;
    std::int32_t RowBandSize = 1, ColumnBandSize = 1;
    std::int32_t RowCount = 0, RowIndex = 0;
    std::int32_t CellCount = 0, CellIndex = 0;
  };
  void ReadTable(const TXML* Tbl);
  void ReadRow(const TXML* Tr);
  void ReadCell(const TXML* Tc);
  void ReadTableProps(const TXML* TblPr, TTableRow& Row, std::int32_t Depth = 0);
  void ApplyTableStyle(const TXML* Style, TTableRow& Row, std::int32_t Depth);
  void ReadRowProps(const TXML* TrPr, TTableRow& Row);
  // The region of a condition of a table style for the cell at that place.
  TDocxRegionEdges RegionEdgesOf(const TXML* Applying, std::int32_t Cell) const;
  void ReadCellProps(const TXML* TcPr, TTableRow& Row, std::int32_t Cell, std::int32_t& Span,
                     const TDocxRegionEdges& Edges = TDocxRegionEdges());
  // The borders of a region ("tcBorders" or "tblBorders" of a condition, or a
  // cell's own): its outer sides on the cell's sides that lie on the region's
  // edge, "insideH" and "insideV" on the others.
  void ReadRegionBorders(const TXML* Borders, TTableRow& Row, std::int32_t Cell, const TDocxRegionEdges& Edges);
  void ReadBorder(const TXML* Border, std::int32_t* Record);
  // The conditional elements that apply now (conditions first, then the styles, last added first).
  const std::vector<const TXML*>& ApplyingElements();
  void ReadConditionalPars(TParFormat& Format);
  void ReadConditionalRuns(TCharFormat& Format);
  void OrCnfStyle(const TXML* Props);
  // The conditions a row or cell takes by its place in the table (its look).
  void ReadTableLook(const TXML* Look);
  void OrRowConditions();
  void OrCellConditions();
  const TXML* DefaultTableStyle();
  const TXML* TableStyleById(const std::u16string& Id);
  std::unordered_map<std::u16string, const TXML*> TableStyles;
  bool TableStylesIndexed = false;

  std::int32_t TableLevel = 0;
  TTableState* Table = nullptr;
  const TXML* DefaultTableStyleElement = nullptr;
  bool DefaultTableStyleLooked = false;

  void ReadSectPr(const TXML* SectPr);
  void ReadDrawing(const TXML* Drawing);
  TDocObject* ReadBlip(const TXML* Blip);
  TDocObject* ReadVmlPicture(const TXML* Pict);
  void AppendPicture(TDocObject* Picture);
  void ScalePicture(TDocObject& Picture, std::int64_t Cx, std::int64_t Cy, bool Vml);
  std::int64_t PictureCx = 0, PictureCy = 0;
};
