#pragma once
// One e-book package being written: the chapter table, the format contexts
// with their frequency counters, the lists written as ol/ul, the picture and
// style lists, the manifest, and the walk of a chapter's paragraphs with its
// pending text, open list, open link and anchors.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/Memory.h"
#include "document/model/Formats.h"
#include "formats/web/Epub.h"
#include "formats/web/SymbolGlyphs.h"

class TDoc;
class TDocObject;
class TField;
class TPar;
class TContentCursor;

// A character format as the book counts it: the format and the line spacing
// of its paragraph in 240ths (FormatUnset when not a multiple).
struct TEpubCharKey {
  TCharFormat Format;
  std::int32_t LineHeight;
};
static_assert(sizeof(TEpubCharKey) == sizeof(TCharFormat) + 4);

// A list item's format: the paragraph format reduced to its indents, spacing
// and alignment, the level's number style and the list level.
struct TEpubListKey {
  TParFormat Format;
  std::int32_t NumberStyle;
  std::int32_t Level;
};
static_assert(sizeof(TEpubListKey) == 88);

struct TEpubChapter {
  std::string FileName;  // "001.html", "notes.html" ...; "#" while merged
  std::int32_t FirstPar = 0;
  std::int64_t Size = 0;
  std::u16string Title;
  bool Forced = false;  // a picture chapter, or a navigation-only heading before one
  bool Hard = false;    // begins at a hard chapter start
  bool Picture = false;
  bool Notes = false;
  bool Cover = false;   // the cover page
  std::int32_t Head = -1;  // merged: the chapter holding it
};

struct TEpubContext {
  std::unique_ptr<TFrequencyMemList> Pars;
  std::unique_ptr<TFrequencyMemList> Chars;
  // Index 0 is the cleared copy of the heaviest format when that one had
  // decorations; Shift is then 1.
  std::int32_t Shift = 0;
  TEpubCharKey Default{};
  std::int32_t DefaultIndex = 0;
  std::int32_t BaseSize = 22;
  std::vector<bool> NoClass;  // by class index
  bool Used = false;
};

class TEpubWriter {
 public:
  TEpubWriter(TDoc& Doc, const std::string& FileName, const TSaveDocAsEbook_Options& Options);
  ~TEpubWriter();

  // The prepared facts of the document, kept over the size passes.
  void Prepare();
  // One package with the given limit on a chapter's text bytes.
  void WritePackage(std::int64_t Limit, std::int32_t& BoundaryCount, std::int64_t& TotalSize,
                    std::int64_t& MaxFileSize);

 private:
  friend class TEpubTableWriter;
  TDoc& Doc;
  std::string Target;
  const TSaveDocAsEbook_Options& Meta;

  // ---- prepared once ----
  std::int32_t MainLast = 0;   // last paragraph of the main text
  std::int32_t NotesLast = 0;  // last paragraph of the notes stories
  bool HasNotes = false;
  std::int32_t HeadingBase = 0;
  std::string Lang;
  std::int32_t LangId = 0;
  std::vector<std::int32_t> TableStart;  // per paragraph: the first paragraph of its table, -1 outside
  std::unordered_map<const TField*, std::int32_t> FieldIds;
  TDocObject* CoverObject = nullptr;
  std::int32_t CoverPar = -1;
  TField* TocTarget = nullptr;
  TField* StartTarget = nullptr;
  std::string NoteOpen, NoteClose;

  // ---- per package ----
  // The package's files by their path in the archive, in the archive's order.
  std::map<std::string, std::string> Files;
  std::string Identifier;
  std::vector<TEpubChapter> Chapters;  // the last entry is the sentinel
  std::int32_t NotesFirstChapter = -1;
  std::vector<std::unique_ptr<TEpubContext>> Contexts;
  std::unique_ptr<TFrequencyMemList> ListItems;
  std::vector<const void*> EligibleLists;
  bool SingleSpaced = false;
  std::vector<std::string> CellStyles, RuleStyles;
  std::vector<std::string> PictureFiles;  // written this package, by name
  std::int32_t PictureCounter = 0;
  std::unordered_map<const TDocObject*, std::string> PictureNames;
  TSymbolGlyphCache Glyphs;
  std::vector<std::pair<std::string, std::string>> FontFiles;  // file name, @font-face line
  std::string ManifestItems, PictureItems;
  std::vector<std::int32_t> NoteNumbers;  // by field id
  std::vector<bool> MergedStarts;         // by paragraph: gets an "ncx" anchor

  // ---- per chapter ----
  std::int32_t ChapterIndex = 0;
  std::vector<std::string> Lines;
  std::string Line;
  std::vector<std::string> PendingAnchors;
  std::int32_t ParIndex = 0;
  std::int32_t Story = 0;
  std::int32_t Context = 0;
  std::string Tag;
  std::u16string Text;  // raw markup between two U+0001
  TCharFormat Cur{};
  std::uint32_t CodePage = 0;
  TField* OpenLink = nullptr;
  TField* SymbolField = nullptr;
  TField* NoteBody = nullptr;
  bool NoteMarkDone = false;
  bool CoverPage = false;
  bool PictureChapter = false;
  bool InTable = false;
  struct TOpenList {
    std::int32_t Level;
    std::int32_t Style;
    std::int64_t LastNumber;
    bool Numbered;
  };
  std::vector<TOpenList> OpenLists;

  // Facts of paragraphs.
  TPar* Par(std::int32_t Index) const;
  std::int32_t HeadingId(std::int32_t Index) const;  // 1-9, 0 for none
  std::int32_t RelativeLevel(std::int32_t Index) const;
  bool IsNavigationOnlyHeading(std::int32_t Index) const;
  bool IsFullPagePicture(std::int32_t Index) const;
  bool IsHardChapterStart(std::int32_t Index) const;
  bool ContinuesTable(std::int32_t Index) const;
  bool IsHtmlListItem(std::int32_t Index) const;
  bool WritesLabelAsText(std::int32_t Index) const;
  TParFormat EffectiveParFormat(std::int32_t Index) const;
  TParFormat ReducedParFormat(std::int32_t Index) const;
  std::int32_t LineHeightOf(std::int32_t Index) const;
  std::u16string HeadingTitle(std::int32_t Index) const;

  // The package.
  void FindCoverAndTargets();
  void DivideChapters(std::int64_t Limit, std::int32_t& BoundaryCount);
  void MergeChaptersBySize(std::int64_t Limit);
  void AddNotesChapters(std::int64_t Limit);
  void GatherStatistics();
  void FindEligibleLists();
  void CopyFonts();
  std::string StyleSheet(bool AfterChapters) const;
  std::string ContentOpf() const;
  std::string TocNcx() const;
  std::string ChapterOfPar(std::int32_t Index) const;
  std::int32_t ChapterIndexOfPar(std::int32_t Index) const;
  std::string LinkToField(const TField* Target, bool Bookmark) const;
  std::int32_t CharClass(const TEpubCharKey& Key) const;
  TEpubCharKey KeyOf(const TCharFormat& Format) const;

  // A chapter.
  std::int64_t WriteChapter(std::int32_t Index);
  void WriteParagraphs(std::int32_t From, std::int32_t To);
  void WriteParagraph(std::int32_t Index);
  void WriteTable(std::int32_t Index, std::int32_t& Next);
  void WriteRule(const TDocObject& Object, std::int32_t Index);
  void WriteContent(std::int32_t Index);
  void WriteFieldMark(const TContentCursor& Mark);
  void WritePicture(TDocObject& Object);
  // The text, formats, fields and pictures of a paragraph's content (or a list label's).
  void WriteRuns(const TPar& Par);
  // A symbol-font character as its picture; false when it cannot be drawn
  // (the caller writes it as text).
  bool WriteSymbolPicture(std::uint32_t Code);
  void FlushText();
  void WriteTextRun(const std::u16string& Run, const TCharFormat& Format);
  void Raw(const std::string& Markup);
  void ApplyFormatRecord(std::uint8_t Code, std::int32_t Value);
  void ApplyFollowingFormats(const TContentCursor& Mark);
  std::int32_t ResolveAutoColor(std::int32_t Color) const;
  std::string NoteNumberText(const TField& Reference) const;
  void OpenListItem(std::int32_t Index);
  void CloseLists(std::size_t Depth);
  void EmitAnchors();
  std::int32_t CellClass(const std::string& Style);
  std::string PictureFile(TDocObject& Object, bool& New);
};
