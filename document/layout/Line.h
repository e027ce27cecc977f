#pragma once
// One laid-out line of a paragraph: cut from the paragraph's content stream at
// a width, measured in layout units (1/8 layout pixel) with fonts eight times
// the shown size, its ascent and descent kept in layout pixels, then finished
// (alignment, height) and, on first use at a zoom, measured for the screen.
#include <algorithm>
#include <cstdint>

#include "document/layout/LinePositions.h"
#include "document/layout/ScreenWidths.h"

class TPar;
class TBox;
class TField;
class TDoc;
class TCompoundFragment;
struct TLayoutZoom;
struct TLayoutContext;

// A position in a paragraph's content stream: data and remaining bytes.
struct TLayoutCursor {
  std::uint8_t* Data = nullptr;
  std::int32_t Remaining = 0;
};

// TLine::Flags
// lnPositionsGivenUp: the line gave its character positions up (DropPositions).
constexpr std::uint8_t lnHyphenated = 0x01, lnPainting = 0x02, lnFittedObject = 0x04, lnRule = 0x08,
                       lnFieldShading = 0x10, lnHighlight = 0x20, lnPositionsGivenUp = 0x40;

// The largest TLine::Index.
constexpr std::int32_t MaxLineIndex = (1 << 23) - 1;
// The largest place in its box a line holds itself; from there on it is
// looked up in the box's list.
constexpr std::int32_t MaxHeldBoxIndex = (1 << 15) - 1;
// The bounds of TLine::Height and of its ascents and descent.
constexpr std::int32_t MinLineHeight = INT16_MIN, MaxLineHeight = INT16_MAX;

// What few lines hold, kept apart so that the many lines without it stay
// small: the measure for the screen of a line that was shown, a list label
// line's own metrics, the last note references that end on a line and the
// rare values too large for the line's 16-bit fields.
struct TLineExtras {
  // Zoomed pixels per character, with the zoom pair measured, the screen
  // left edge in layout pixels at it and the painter's stamp
  // (MeasureForScreen; empty for a line never shown).
  TScreenWidths ScreenWidths;
  std::int32_t LabelAscent = 0, LabelTextAscent = 0, LabelRawAscent = 0;
  TField* LastFootnoteRef = nullptr;
  TField* LastEndnoteRef = nullptr;
  // The values of the line's 16-bit fields that do not fit them (by
  // TLineWideField), and which of them are held here.
  std::int32_t Wide[4] = {};
  std::uint8_t WideHeld = 0;

  // Nothing held: the line does as well without.
  bool Empty() const {
    return ScreenWidths.empty() && ScreenWidths.Key() == StaleLayoutKey && LabelAscent == 0 && LabelTextAscent == 0 &&
           LabelRawAscent == 0 && !LastFootnoteRef && !LastEndnoteRef && WideHeld == 0;
  }
};

// The line's fields held in 16 bits while their values fit, in its extras
// when they do not.
enum TLineWideField : std::uint8_t { lwWidth, lwStartFormat, lwCharCount, lwStreamGap };
// A 16-bit field that reads this holds its value in the line's extras.
constexpr std::uint16_t WideLineValue = 0xFFFF;

// Lines live in pools carved from blocks (never freed one by one), so a line
// is no TObject: many of them, each without a virtual table pointer. A line's
// extras are held apart, in a table by the line's address: a line is never
// copied or moved, only made anew in place.
class TLine {
 public:
  TPar* Par = nullptr;

 private:
  // The start format's record in the format table (StartFormat) and the
  // available width (Width), each in 16 bits while it fits.
  std::uint16_t startFormat_ = 0;
  std::uint16_t width_ = 0;

 public:
  // Layout pixels, within MinLineHeight..MaxLineHeight (SetBuiltMetrics).
  std::int16_t Ascent = 0, Descent = 0;
  std::int16_t TextAscent = 0;

 private:
  // RawAscent() less eight times Ascent: a few units for any line whose
  // ascent is held unclamped (halves of a layout pixel round up).
  std::int16_t rawAscentDelta_ = 0;

 public:
  std::int32_t Top = 0;        // twips in the box
  // The offset of the line's first character in its paragraph; set before
  // StreamPos, which is held from it.
  std::int32_t FirstChar = 0;

 private:
  // The number of characters on the line (CharCount) and how far the line's
  // part of the content stream starts past FirstChar (StreamPos), each in
  // 16 bits while it fits. A text byte is one character: the gap grows by 7
  // or 8 bytes for each record before the line only, so that it stays small
  // in a paragraph of any length.
  std::uint16_t charCount_ = 0;
  std::uint16_t streamGap_ = 0;

 public:
  // The line's place in its paragraph's line list (at most MaxLineIndex: the
  // lines past it all read that) and the ln flags, in one word.
  std::int32_t Index : 24 = 0;
  std::uint32_t Flags : 8 = 0;
  // Layout pixels, within MinLineHeight..MaxLineHeight.
  std::int16_t Height = 0;

 private:
  // The line's place in its box's line list (BoxIndex), held up to
  // MaxHeldBoxIndex; a larger place is looked up in the box. Then whether
  // the line has extras in the table.
  std::uint16_t boxIndex_ : 15 = 0;
  std::uint16_t hasExtras_ : 1 = 0;

 public:
  TBox* Box = nullptr;  // the box that holds the line; nil until placed on a page

  TLine() = default;
  TLine(const TLine&) = delete;
  TLine& operator=(const TLine&) = delete;
  ~TLine() { dropExtras(); }

  // The offset of the start format in the format table.
  std::int32_t StartFormat() const;
  void SetStartFormat(std::int32_t Offset);
  // The available width, layout units.
  std::int32_t Width() const { return width_ != WideLineValue ? width_ : wide(lwWidth); }
  void SetWidth(std::int32_t V) { setNarrow(width_, lwWidth, V); }
  // The characters on the line.
  std::int32_t CharCount() const { return charCount_ != WideLineValue ? charCount_ : wide(lwCharCount); }
  void SetCharCount(std::int32_t V) { setNarrow(charCount_, lwCharCount, V); }
  // Where the line's part of the paragraph's content stream starts; it ends
  // where the next line's starts (StreamEnd). Held from FirstChar on: set
  // after FirstChar.
  std::int32_t StreamPos() const {
    return FirstChar + (streamGap_ != WideLineValue ? streamGap_ : wide(lwStreamGap));
  }
  void SetStreamPos(std::int32_t V) { setNarrow(streamGap_, lwStreamGap, static_cast<std::int64_t>(V) - FirstChar); }

  // The ascent in layout units as the line was built, before it was
  // rounded to layout pixels; set after Ascent.
  std::int32_t RawAscent() const { return 8 * Ascent + rawAscentDelta_; }
  void SetRawAscent(std::int32_t V) {
    rawAscentDelta_ = static_cast<std::int16_t>(std::clamp(V - 8 * Ascent, MinLineHeight, MaxLineHeight));
  }
  // The metrics a line was built with (layout units at Zoom) in layout pixels,
  // each held within MinLineHeight..MaxLineHeight; the ascent also raw.
  void SetBuiltMetrics(std::int32_t BuiltAscent, std::int32_t BuiltDescent, std::int32_t BuiltTextAscent,
                       const TLayoutZoom& Zoom);

  // The line's place in Box's line list (meaningful while Box is set; a line
  // not in its box's list reads the list's count).
  std::int32_t BoxIndex() const { return boxIndex_ < MaxHeldBoxIndex ? boxIndex_ : findBoxIndex(); }
  void SetBoxIndex(std::int32_t I) {
    boxIndex_ = static_cast<std::uint16_t>(I < 0 ? 0 : I < MaxHeldBoxIndex ? I : MaxHeldBoxIndex);
  }
  // The end of the line's part of the content stream: the next line's
  // start, or the stream's end for the last line of its paragraph.
  std::int32_t StreamEnd() const;
  std::int32_t StreamLen() const { return StreamEnd() - StreamPos(); }
  // The line holds extras (label ascents, note references or a screen measure).
  bool HasExtras() const { return hasExtras_ != 0; }

  // Positions()[i]: left edge of character i in layout units from the box's
  // left edge; Positions()[CharCount] is the right edge of the last one. A
  // finished line holds exactly these CharCount + 1 entries. A line far from
  // the view and the caret gives them up (DropPositions); the next read lays
  // the line out again to make the same ones.
  TLinePositions& Positions() {
    if (Flags & lnPositionsGivenUp) RemakePositions();
    return positions_;
  }
  const TLinePositions& Positions() const { return const_cast<TLine*>(this)->Positions(); }
  // The array as the line holds it, never made again: the line builder's
  // own, and empty while the positions are given up.
  TLinePositions& HeldPositions() { return positions_; }
  const TLinePositions& HeldPositions() const { return positions_; }
  // Gives the positions of a finished line up until they are read again.
  // Only lines that can be laid out again exactly do: those of a document's
  // paragraphs outside headers and footers, list labels and table row ends
  // (whose positions are shifted or read while laying out) excepted.
  void DropPositions();

  // On a line of a list label paragraph: the ascents the label's own text
  // gave it before it took the text's baseline; 0 on other lines.
  std::int32_t LabelAscent() const { return hasExtras_ ? extras()->LabelAscent : 0; }
  std::int32_t LabelTextAscent() const { return hasExtras_ ? extras()->LabelTextAscent : 0; }
  std::int32_t LabelRawAscent() const { return hasExtras_ ? extras()->LabelRawAscent : 0; }
  void SetLabelAscents(std::int32_t Ascent, std::int32_t TextAscent, std::int32_t RawAscent);
  // The last footnote and endnote references that end on the line (nil: none).
  TField* LastFootnoteRef() const { return hasExtras_ ? extras()->LastFootnoteRef : nullptr; }
  TField* LastEndnoteRef() const { return hasExtras_ ? extras()->LastEndnoteRef : nullptr; }
  void SetNoteRefs(TField* Footnote, TField* Endnote);

  // Lays out one line from Cursor and advances the cursor past it. The
  // context's current format must be the line's start format.
  void Build(TLayoutContext& Context, TLayoutCursor& Cursor);
  // Alignment, justification and metrics; once per new line.
  void Finish(TLayoutContext& Context);
  std::int32_t SpaceBefore(const TLayoutContext& Context) const;
  bool FollowsOnlyBreaks() const;
  // The paragraph's list label is shown at this line: its label text is not
  // empty and the line is the first or follows only column and page breaks
  // (a lone break line does not show it).
  bool ShowsListLabel() const;
  bool IsLastOfParagraph() const;

  // The measure for the screen (TLineExtras::ScreenWidths); empty for a
  // line never shown or one that gave it up.
  const TScreenWidths& ScreenWidths() const { return hasExtras_ ? extras()->ScreenWidths : noScreenWidths; }
  // The same, to change: the line's extras are made when it has none.
  TScreenWidths& EditScreenWidths();
  // Screen widths and left edge for the context's zoom pair (cached per pair).
  void MeasureForScreen(TLayoutContext& Context);
  // Gives up the screen measure of a line far from the view; its next use
  // measures it again.
  void ReleaseScreenWidths();
  // x of boundary Index in layout pixels.
  std::int32_t GetCharX(TLayoutContext& Context, std::int32_t Index);
  // The boundary nearest to X (layout pixels), never one between the two
  // halves of a character outside 16 bits.
  std::int32_t CharIndexAtX(TLayoutContext& Context, std::int32_t X);
  // Boundary I lies between the two halves of a character outside 16 bits.
  bool SplitsPair(std::int32_t I) const;
  // The character code at line index I (0 outside the paragraph text).
  std::uint8_t CharAt(std::int32_t I) const;

 private:
  // Alignment and justification of the built positions (Finish's first step).
  void AlignPositions(TLayoutContext& Context);
  // Lays the line's characters out again into Probe from the line's start
  // format with its paragraph's tabs: measured for the screen (Screen: the
  // fonts at the zoomed size) or as the layout built them, aligned. The
  // context's working state and the shared working tabs are given back.
  void RelayInto(TLine& Probe, TLayoutContext& Context, bool Screen) const;
  // Lays the line out again with its document's context to make the
  // positions it gave up.
  void RemakePositions();

  // The line's extras in the table (nil when it has none), made on demand
  // by editExtras; dropExtras gives them up.
  TLineExtras* extras() const;
  TLineExtras& editExtras();
  void dropExtras() {
    if (hasExtras_) forgetExtras();
  }
  void forgetExtras();
  // The extras go when they hold nothing any more.
  void dropEmptyExtras() {
    if (hasExtras_ && extras()->Empty()) forgetExtras();
  }
  std::int32_t findBoxIndex() const;
  // A 16-bit field's value held in the extras.
  std::int32_t wide(TLineWideField F) const { return extras()->Wide[F]; }
  // Sets a 16-bit field: in place when V fits below WideLineValue, else in
  // the extras.
  void setNarrow(std::uint16_t& Slot, TLineWideField F, std::int64_t V) {
    if (V >= 0 && V < WideLineValue && Slot != WideLineValue)
      Slot = static_cast<std::uint16_t>(V);
    else
      setWide(Slot, F, V);
  }
  void setWide(std::uint16_t& Slot, TLineWideField F, std::int64_t V);
  void holdWide(std::uint16_t& Slot, TLineWideField F, std::int32_t V);
  friend TLine* AllocLine(TPar* Par, TLayoutContext* Context);

  static const TScreenWidths noScreenWidths;
  TLinePositions positions_;
};

// A line from the line pool (or a new one) that continues the previous line
// of the paragraph (its FirstChar follows it), linked to the paragraph; the
// caller sets its StreamPos and appends it to the paragraph's line list.
// With a context, StartFormat is its current format.
TLine* AllocLine(TPar* Par, TLayoutContext* Context = nullptr);
// Back to the pool.
void ReleaseLine(TLine* Line);
// True when the last character of the line is a column, line or page break.
bool EndsWithBreak(const TLine* Line);
// The last character is a column or page break, or a section break after
// which the next section begins on a new page (break kinds 1-3).
bool EndsWithHardBreak(const TLine* Line);
bool IsLoneHardBreak(const TLine* Line);
// An object scaled to fit the page stands on the line, in the main text
// outside tables, in a column of a single-column section (or a draft view).
bool IsPageFittedObject(const TLine* Line, const TBox* Box);
// Adds the text ranges of the notes (endnotes or footnotes) whose references
// end on the line to Fragment, joining ranges that follow one another.
void CollectNoteRanges(const TLine* Line, bool Endnotes, TCompoundFragment& Fragment);
// Height of the line as painted, in zoomed pixels: its own, or the distance to
// the next line of its box when larger; at least 1.
std::int32_t PaintHeight(const TLine* Line, const TDoc& Doc);
// An object is selected and the selection's first fragment lies on this line.
bool HoldsSelectedObject(const TLine* Line, const TDoc& Doc);
// The characters of a column selection between two x positions (zoomed
// pixels): First and Last boundaries; both 0 when X1 equals X2.
void GetColumnRange(TLine* Line, TLayoutContext& Context, const TDoc& Doc, std::int32_t X1, std::int32_t X2,
                    std::int32_t& First, std::int32_t& Last);
// The capital of an 8-bit character as text of Language (a Windows language
// id; 0 the default) in that language's code page; the character itself when
// its capital has no byte there. Capitals and small capitals are measured and
// drawn with it.
std::uint8_t CapitalOf(std::int32_t Language, std::uint8_t C);
// The character is a lower-case letter under Language (small capitals reduce only these).
bool IsLowerCaseChar(std::int32_t Language, std::uint8_t C);
void PositionsToWidths(const std::int32_t* Positions, std::int32_t* Widths, std::int32_t Count);

// Lays the paragraph out into lines of Width layout units from line FromLine
// on (the lines from there are released first), then finishes the new lines
// from the last to the first. The context's working tabs must be the
// paragraph's. Returns the number of lines.
std::int32_t LayoutParLines(TLayoutContext& Context, TPar& Par, std::int32_t Width, std::int32_t FromLine = 0);
