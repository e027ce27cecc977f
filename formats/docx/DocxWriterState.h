#pragma once
// The working state of one DOCX write, shared by the writer's modules: the
// package, its content types and relationships, settings and properties
// (DocxWriter.cpp), styles, numbering and the property writers
// (DocxWriterStyles.cpp), the body with its runs, fields, notes and pictures
// (DocxWriterBody.cpp), and tables, sections and headers (DocxWriterTables.cpp).
#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/model/Formats.h"
#include "document/model/Styles.h"
#include "document/model/TextPos.h"

class TDoc;
class TDocObject;
class TField;
class TPar;
class TSection;
class TTableRow;
class TXML;
class TZipEntryPacker;
struct TNoteSettings;
struct TSaveContext;

// "auto" for the automatic colour, else RRGGBB in upper-case hexadecimal.
std::string FormatDocxColor(std::int32_t Color);

class TDocxWriter {
 public:
  explicit TDocxWriter(TSaveContext& Context);
  ~TDocxWriter();
  TDocxWriter(const TDocxWriter&) = delete;
  TDocxWriter& operator=(const TDocxWriter&) = delete;

  // Builds every part; the package is then in Parts and Media.
  void Build();
  // The package as zip bytes handed to Sink; false when that failed.
  bool Zip(const std::function<bool(const void*, std::size_t)>& Sink);

  TSaveContext& Ctx;
  TDoc& Doc;
  TFragment Range;

  // ---- package (DocxWriter.cpp) ---------------------------------------------------------
  // A new part root saved as FileName ("word/document.xml"), with its relationships made on demand.
  TXML* NewPart(const std::string& FileName, const std::string& RootName);
  void AddOverride(const std::string& PartName, const std::string& ContentType);
  // 0 "jpeg", 1 "png", 2 "emf", 3 "wmf".
  void AddDefault(int Extension);
  // The relationship of Part to Target, made or reused; its id.
  std::string AddRelationship(TXML* Part, const std::string& Type, const std::string& Target);
  void AddWordNamespaces(TXML* Root);
  void WriteSettings();
  void WriteCoreProperties();
  void WriteExtendedProperties();

  std::vector<TXML*> Trees;  // every root, relationship trees included, owned
  TXML* Types = nullptr;
  TXML* Document = nullptr;
  TXML* Body = nullptr;
  TXML* CurPart = nullptr;
  TXML* NumberingRoot = nullptr;
  TXML* Footnotes = nullptr;
  TXML* Endnotes = nullptr;
  std::int32_t RelCounter = 0;
  std::int32_t HeaderFiles = 0, FooterFiles = 0, Pictures = 0;
  std::int32_t NextNoteId[2] = {2, 2};
  bool DefaultAdded[4] = {false, false, false, false};
  std::vector<std::pair<std::string, std::string>> Media;  // file name, bytes
  // The body's children written so far: each finished paragraph or table of
  // the main text is turned into text and freed, so that a large document is
  // never held as one tree. Every megabyte of that text is packed at once
  // (BodyPacker, which starts with BodyHead, the part up to "<w:body>"); what
  // is left goes inside "body" when the part is zipped.
  // The packing runs beside the writing: each megabyte is packed by a task of
  // its own (PackDone) from PackingText while the next one is written.
  std::string BodyText;
  std::unique_ptr<TZipEntryPacker> BodyPacker;
  std::string BodyHead;
  std::string PackingText;
  std::future<void> PackDone;  // declared after what the task uses, so it is waited for first
  void WaitPacked();
  void FlushBody();
  void PackBody();

  // ---- styles, numbering, properties (DocxWriterStyles.cpp) ------------------------------
  void PrepareStyles();
  void WriteStyles();
  void WriteNumbering();
  void WriteListLevel(const struct TListLevel& Level, std::int32_t Number, std::int32_t LinkedStyle,
                      std::int32_t PictureBulletId, TXML* Parent);
  // The notes part of a kind (0 footnotes, 1 endnotes), made with its separator notes when missing.
  TXML* NotesPart(int Kind);
  TXML* WriteParFormat(const TParFormat& Format, TXML* Parent, std::int32_t StyleIndex);
  void WriteCharFormat(const TCharFormat& Format, TXML* Parent);
  void WriteTabs(const TParFormat& Format, std::int32_t StyleIndex, TXML* Tabs);
  void WriteNoteProps(const TNoteSettings& Settings, TXML* Parent);
  // The style's formats with unset fields taken from the document defaults.
  const TCharFormat& StyleChar(std::int32_t Style) const;
  const TParFormat& StyleParFormat(std::int32_t Style) const;
  std::int32_t StyleCount() const;
  const TStyle* StyleAt(std::int32_t Index) const;

  // Ids of the document's styles, then of the temporary note reference styles.
  std::vector<std::string> StyleIds;
  std::vector<TCharFormat> EffChar;
  std::vector<TParFormat> EffPar;
  // The temporary "Footnote Reference" and "Endnote Reference" styles (never in the document's list).
  std::vector<std::unique_ptr<TStyle>> TempStyles;
  std::int32_t NoteRefStyle[2] = {-1, -1};
  TCharFormat DefaultChar{};
  bool WritingStyles = false;
  std::int32_t TabStyleMode = -1;  // the style whose tabs are written, -1 for a paragraph
  // List number (1, 2, ...) by list reference id; the linked style of each list level.
  std::unordered_map<std::int32_t, std::int32_t> ListNumbers;
  std::unordered_map<std::int64_t, std::int32_t> LevelStyles;
  std::unordered_map<std::int32_t, std::int32_t> PicBulletIds;  // picture object id -> numPicBulletId
  std::unordered_map<std::int32_t, std::u16string> FontFaces;  // font handle -> face name

  // ---- body (DocxWriterBody.cpp) -------------------------------------------------------
  // A paragraph is written straight to text: its place in the parent is a
  // raw element (P) whose markup is filled in when the paragraph is done
  // (FinishParagraph), so that marks written after its end still reach it.
  // A paragraph of the body itself goes straight to BodyText instead.
  struct TOut {
    TXML* P = nullptr;
    const std::string* PPrFormat = nullptr;  // the properties' children from the format
    std::string PPrMark;      // the paragraph mark's run properties
    std::string PPrSection;   // section properties
    std::string Content;      // the children after the properties, done so far
    bool Run = false;         // a run is open
    const std::string* RunProps = nullptr;  // its properties (kept in RunPropsCache)
    std::string RunContent;   // its children, done so far
    bool TextOpen = false;    // its last child is a "t" that may still grow
    std::u16string Text;      // that child's text
    TCharFormat Fmt{};
    std::uint32_t CodePage = 1252;
    std::int32_t Style = 0;
    bool Ended = false;
  };
  void WriteStory(const TFragment& Story, TXML* Part, TXML* Parent, bool MainText);
  void WriteRange(const TFragment& Story, TXML* Parent);
  void WriteParagraph(std::int32_t Index, std::int32_t Start, std::int32_t End, TXML* Parent);
  // Opens a run in the current format (its properties come from RunPropsText).
  void OpenRun();
  // Appends an element's markup to the open run (opened when needed).
  void RunElement(std::string_view Markup);
  // Appends characters to the run's text.
  void RunText(std::u16string_view Text);
  void CloseText();
  void CloseRun();
  // Appends markup to the paragraph between runs.
  void ParElement(std::string_view Markup);
  void FinishParagraph();
  // The run properties of a format as text, each distinct one made once.
  const std::string& RunPropsText(const TCharFormat& Format);
  // The children of the paragraph properties of a format in a style, each distinct one made once.
  const std::string& ParPropsText(const TParFormat& Format, std::int32_t Style);
  // Format fields and what else decides the text, as the key of its cache.
  template <std::size_t N>
  struct TKeyHash {
    std::size_t operator()(const std::array<std::int32_t, N>& Key) const {
      std::uint64_t h = 1469598103934665603ull;
      for (std::int32_t v : Key) h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  using TRunKey = std::array<std::int32_t, CharFormatFieldCount + 1>;
  using TParKey = std::array<std::int32_t, ParFormatFieldCount + 2>;
  std::unordered_map<TRunKey, std::string, TKeyHash<CharFormatFieldCount + 1>> RunPropsCache;
  std::unordered_map<TParKey, std::string, TKeyHash<ParFormatFieldCount + 2>> ParPropsCache;
  void WriteFieldStart(TField* Field, std::int32_t Par);
  void WriteFieldEnd(TField* Field, std::int32_t Par);
  void WriteNote(TField* Reference);
  void WriteObject(TDocObject* Object);
  // The object's elements under Run.
  void WriteObjectTree(TDocObject* Object, TXML* Run);
  void WriteSpecial(std::int32_t Kind, std::int32_t Par);
  std::string WriteMedia(TDocObject* Object);
  void WriteVmlPicture(TDocObject* Object, TXML* Parent);
  // Where the text of a note or a header or footer lies (from its start mark to its end mark).
  bool StoryRange(const TField* Field, TFragment& Story);
  std::int32_t FieldId(const TField* Field);

  TOut Out;
  std::vector<TField*> OpenFields;
  std::vector<TField*> Deferred;
  bool NoteRefActive[2] = {false, false};
  bool InInstruction = false;
  bool InTable = false;
  bool InNote[2] = {false, false};
  std::unordered_map<const TField*, TFragment> storyRanges;
  bool storyRangesFound = false;
  std::unordered_map<const TField*, std::int32_t> fieldIds;

  // ---- tables, sections, headers (DocxWriterTables.cpp) ------------------------------
  // Writes the table that starts at Par; the index of the paragraph after it.
  std::int32_t WriteTable(std::int32_t Par, const TFragment& Story, TXML* Parent);
  void WriteTableProps(const TTableRow* First, const TTableRow& Row, TXML* Parent);
  // Field marks of a row's end paragraph: starts into the last cell's paragraph, ends to the next paragraph.
  void WriteRowEndMarks(std::int32_t Par);
  void WriteSectPr(TSection* Section, TXML* Parent);
  // The relationship id of each header or footer story written.
  std::unordered_map<const TField*, std::string> HeaderParts;
};
