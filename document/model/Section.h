#pragma once
// Sections: page setup (TPageParams), columns and break (TSectFormat), the
// six headers and footers, page numbering and note numbering of one part of
// the main text. A section ends with a paragraph closed by a section-break
// record (code 25); the last one runs to the end of the main text.
#include <array>
#include <initializer_list>
#include <cstdint>

#include "core/containers/List.h"
#include "core/containers/StringList.h"
#include "document/model/RefTable.h"
#include "document/model/Field.h"
#include "document/model/TextPos.h"

class TCanvas;
class TDoc;
class TField;
struct RECT;

constexpr std::int32_t MinPageSize = 1440, MaxPageSize = 31680;
// The least room margins leave on a page.
constexpr std::int32_t MinPageRoom = 180;
constexpr std::int32_t MinColumnCount = 1, MaxColumnCount = 64;

// 24 signed 32-bit values; lengths in twips. Fields 3 and 11-23 are derived.
struct TPageParams {
  std::int32_t PageWidth;
  std::int32_t PageHeight;
  std::uint8_t Landscape;
  std::uint8_t Spare2[3];
  std::int32_t TextHeightPx;
  std::int32_t LeftMargin;
  std::int32_t RightMargin;
  std::int32_t TopMargin;
  std::int32_t BottomMargin;
  std::int32_t HeaderDistance;
  std::int32_t FooterDistance;
  std::uint8_t MirrorMargins;
  std::uint8_t FacingPages;
  std::uint8_t TitlePage;
  std::uint8_t Spare10;
  std::int32_t PageWidthPx;
  std::int32_t PageHeightPx;
  std::int32_t LeftPx;
  std::int32_t RightPx;
  std::int32_t TopPx;
  std::int32_t BottomPx;
  std::int32_t PageWidthZoomed;
  std::int32_t PageHeightZoomed;
  std::int32_t LeftZoomed;
  std::int32_t RightZoomed;
  std::int32_t TopZoomed;
  std::int32_t BottomZoomed;
  std::int32_t TextWidth;
};
static_assert(sizeof(TPageParams) == 24 * 4);

// The geometry of one column; in TSectFormat.Columns only Width and Gap count.
struct TColumnExtent {
  std::int32_t X = 0;
  std::int32_t Width = 0;
  std::int32_t Gap = 0;
  std::int32_t Left = 0;
  std::int32_t Right = 0;
};

// Break kinds.
constexpr std::uint8_t bkContinuous = 0, bkNewPage = 1, bkEvenPage = 2, bkOddPage = 3;

struct TSectFormat {
  std::uint8_t BreakKind = bkNewPage;
  std::int32_t ColumnCount = 1;
  std::int32_t EqualColumns = 1;
  std::int32_t ColumnSpacing = 720;
  std::array<TColumnExtent, MaxColumnCount> Columns{};
  std::int32_t LineBetween = 0;
};

// Note positions and restart kinds.
constexpr std::int32_t npEndOfSection = 0, npBottomOfPage = 1, npEndOfDocument = 3;
constexpr std::uint8_t nrContinuous = 0, nrEachSection = 1, nrEachPage = 2;
// Note numbering styles; any style above 4 uses symbols.
constexpr std::int32_t nnArabic = 0, nnUpperRoman = 1, nnLowerRoman = 2, nnUpperLetter = 3, nnLowerLetter = 4,
                       nnSymbols = 9;

struct TNoteSettings {
  std::int32_t Position = npBottomOfPage;
  std::int32_t NumberingStyle = nnArabic;
  std::int32_t StartNumber = 1;
  std::uint8_t Restart = nrContinuous;
};

// Page-number formats (the styles of FormatPageNumber).
constexpr std::uint8_t pnDecimal = 0, pnLowerLetter = 1, pnUpperLetter = 2, pnLowerRoman = 3, pnUpperRoman = 4;

// Header and footer slots.
constexpr int hfEvenHeader = 0, hfOddHeader = 1, hfEvenFooter = 2, hfOddFooter = 3, hfFirstHeader = 4,
              hfFirstFooter = 5, HeaderFooterCount = 6;

// The program's default section format.
extern const TSectFormat DefaultSectFormat;

class TSection : public TDocRefObject {
 public:
  explicit TSection(TDoc* Doc);
  ~TSection() override;
  TSection(const TSection&) = delete;
  TSection& operator=(const TSection&) = delete;

  TDoc* Doc = nullptr;
  std::int32_t Number = 0;
  std::int32_t FirstPar = 0;
  std::int32_t LastPar = 0;
  TSectFormat SectFormat;
  TPageParams PageParams;
  std::array<TField*, HeaderFooterCount> HeadersFooters{};  // kind-5 fields, kept by the document
  std::uint8_t PageNumberFormat = pnDecimal;
  std::int32_t PageNumberStart = -1;
  TNoteSettings FootnoteSettings;
  TNoteSettings EndnoteSettings{npEndOfDocument, nnLowerRoman, 1, nrContinuous};
  // 1: endnotes are not placed at the end of this section.
  std::uint8_t NoEndnotesHere = 0;
  // 1: the section was read from a file that held all of it (its settings
  // describe a complete section, not a piece cut from one).
  std::uint8_t FullySaved = 0;
  std::int32_t PageCount = 1;
  // Set by pagination when footnotes kept the section's continuous break from
  // continuing the next section on the same page.
  std::uint8_t FootnotesMovedBreak = 0;
  std::int32_t FirstPage = 0x7FFFFFFF;
  std::int32_t LastPage = static_cast<std::int32_t>(0x80000000u);

  void SetDefaults();
  void Assign(const TSection& Other);
  // Column geometry against the given page parameters (the document passes
  // those of the section's page section).
  void GetColumnExtent(const TPageParams& Page, std::int32_t Index, TColumnExtent& Column) const;
};

void InitPageParams(TPageParams& Params);
// Clamps sizes, margins and distances; returns 40 percent of the page height.
std::int32_t ValidatePageParams(TPageParams& Params);
void GetColumnExtent(const TSectFormat& SectFormat, const TPageParams& PageParams, std::int32_t Index,
                     TColumnExtent& Column);
void NormalizeColumnWidths(TSectFormat& SectFormat, const TPageParams& PageParams);
// True when A and B lay out the same columns: count, equal flag and spacing,
// and for explicit widths every column's width and spacing after it.
bool SameColumns(const TSectFormat& A, const TSectFormat& B);
// For two or more columns, writes each column's width and spacing as equal
// columns would have them on Page into the explicit entries (the equal flag
// stays as it is).
void ExpandColumnWidths(TSectFormat& SectFormat, const TPageParams& Page);
// The column patterns offered by the Columns dialog and the toolbar's
// column gallery: one, two and three equal columns 720 twips apart, and two
// columns with the narrow one left or right.
constexpr int cpOne = 0, cpTwo = 1, cpThree = 2, cpLeft = 3, cpRight = 4, ColumnPresetCount = 5;
using TColumnPresets = std::array<TSectFormat, ColumnPresetCount>;
// Fills the patterns, the widths of "Left" and "Right" for Page's text width:
// the narrow column a third of the text width less the 720 twips between.
void SetColumnPresets(TColumnPresets& Presets, const TPageParams& Page);
// The section of a main-text paragraph in a list sorted by FirstPar; the last
// section when none covers it; nil for an empty list.
TSection* FindSectionOfPar(const TList& SectionsByStart, std::int32_t Par);
// True when the section ends inside Range: its LastPar lies before the range's
// end paragraph, or is that paragraph and the range ends at EndParLength (the
// length of that paragraph's text).
bool SectionEndsWithin(const TSection& Section, const TFragment& Range, std::int32_t EndParLength);

// Merges a section format into one gathered over several sections: the column
// count and widths, LineBetween and EqualColumns become unset (0x80000000)
// where they differ.
void MergeSectFormat(TSectFormat& Format, const TSectFormat& Other);

// Apply-to targets of the section dialogs.
constexpr std::uint8_t atWholeDocument = 0, atThisPointForward = 1, atSelectedText = 2, atThisSection = 3,
                       atSelectedSections = 4;
constexpr int ApplyToCount = 5;
// Their names are the interface texts' ApplyToNames (core/texts/UITexts.h).
// Apply-to lists: 0 page setup, 1 columns and format palette, 2 note settings.
constexpr std::int32_t akPageSetup = 0, akColumns = 1, akNotes = 2;

// What the choice of apply-to targets depends on; the document fills it from
// its selection, caret and sections.
struct TApplyToState {
  bool HasSelection = false;
  bool EditingHeaderFooter = false;
  std::int32_t FragmentCount = 0;
  std::int32_t SectionCount = 1;
  bool OneSection = false;        // one fragment whose start and end lie in the same section
  bool WholeMainText = false;     // the selection is exactly the whole main text
  bool InNoteStory = false;       // the selection lies in a note story
  bool CaretAtTextEnds = false;   // the caret is at the very start or the last position of the main text
};
// Fills Strings with the choices (text, code as object); Default 255, or 0
// while there is a selection or several sections, becomes the first choice.
void FillApplyToChoices(std::int32_t Kind, const TApplyToState& State, TStrings& Strings, std::uint8_t& Default);

// ---- Section settings, header and footer editing, page numbers (SectionEditing.cpp).

// What TDoc::ApplySectionSettings applies: page settings, section (column)
// settings or note settings.
constexpr std::uint8_t sskPage = 0, sskColumns = 1, sskNotes = 2;
struct TSectionSettings {
  TPageParams Page{};
  TSectFormat Sect;
  TNoteSettings Footnotes;
  TNoteSettings Endnotes{npEndOfDocument, nnLowerRoman, 1, nrContinuous};
};

// The apply-to record the page-settings worker takes: a target and the range it covers.
struct TApplyToRecord {
  std::uint8_t Target = atWholeDocument;
  TFragment Range{};
};

// The choices of the page-numbers dialog: position 0 header, 1 footer;
// alignment 0 left, 1 centre, 2 right, 3 inside, 4 outside.
constexpr std::int32_t pnaLeft = 0, pnaCentre = 1, pnaRight = 2, pnaInside = 3, pnaOutside = 4;
struct TPageNumberOptions {
  std::int32_t Position = 1;
  std::int32_t Alignment = pnaCentre;
  bool ShowOnFirstPage = true;
};

// The built-in styles of headers and footers, and the command that switches
// between the header and the footer being edited.
constexpr std::int32_t BuiltInHeaderStyle = 31, BuiltInFooterStyle = 32;
constexpr std::int32_t cmSwitchHeaderFooter = 7350;

// A page thumbnail in Rect of Canvas (the page, column, page-number and
// envelope dialogs): the page with its margins and grey bars for text lines,
// laid out for an apply-to Target (atWholeDocument ... atSelectedSections) in
// the columns of SectFormat (none: the whole text width, and two facing pages
// when the page has mirror margins), with the page number's place when
// PageNumbers is given. Flags: ppFrame, ppEnvelope (address blocks and stamp
// instead of text).
constexpr std::uint32_t ppFrame = 1, ppEnvelope = 2;
void PaintPagePreview(TCanvas& Canvas, const RECT& Rect, const TPageParams& PageParams, const TSectFormat* SectFormat,
                      const TPageNumberOptions* PageNumbers, std::int32_t Target, std::uint32_t Flags);

// What section editing asks of the document operations, the command system,
// the windows and the dialogs; those subsystems install their handlers.
struct TSectionServices {
  // Inserts a section break at a position inside the open operation (the new
  // paragraph takes the format of the one the break closes).
  void (*InsertSectionBreak)(TDoc& Doc, const TTextPos& Pos) = nullptr;
  // Applies footnote and endnote settings to the sections of a range.
  void (*FormatNoteSettings)(TDoc& Doc, const TSectionSettings& Settings, const TFragment& Range) = nullptr;
  // Hides the Go To window and the overused-words window.
  void (*HideNavigationWindows)() = nullptr;
  // Shows the white space between pages when the view option hides it.
  void (*ShowWhiteSpace)(TDoc& Doc) = nullptr;
  // Brings built-in styles (by built-in id) into the document's style sheet
  // when missing, inside the open operation.
  void (*EnsureBuiltInStyles)(TDoc& Doc, std::initializer_list<std::int32_t> Ids) = nullptr;
  // Runs the page-numbers dialog; false when cancelled.
  bool (*PageNumbersDialog)(TDoc& Doc, TPageNumberOptions& Options) = nullptr;
  // Runs a command of the command system.
  void (*ExecuteCommand)(TDoc& Doc, std::int32_t Command) = nullptr;
  // Empties a header or footer and puts a page-number field into it, in a
  // paragraph of the given alignment, inside the open operation.
  void (*InsertPageNumberField)(TDoc& Doc, TField& Area, std::int32_t Alignment) = nullptr;
};
TSectionServices& SectionServices();

// The page-dependent field types that header and footer editing updates
// for the page shown: page count, page, page reference, section, section pages.
const TFieldTypeSet& PageFieldTypes();
// Widens a range to whole sections: from the first paragraph of its start's
// page section to the last paragraph of the last section that follows with
// continuous breaks.
void ExpandToSections(TDoc& Doc, const TFragment& Fragment, TFragment& Result);
// A new, empty header or footer (a kind-5 field around one paragraph) at the
// end of the headers-and-footers story, inside the open operation.
// A Size above 0 (half-points) is the character size of its paragraph mark.
TField* InsertHeaderFooterPiece(TDoc& Doc, std::int32_t Size = 0);
// The header or footer holds text other than page-number fields.
bool HeaderFooterHasText(TDoc& Doc, const TField& Area);
