#include "document/layout/Line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/containers/List.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/LayoutFonts.h"
#include "core/text/FontManager.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"

namespace {

// A long document holds half a million lines: keep them small.
static_assert(sizeof(TLine) <= 56);

// Limits of format values read from a content stream.
constexpr std::int32_t maxHalfPoints = 3276, maxRaisePoints = 1584;

// Lines are never freed: a released line waits in the pool for its next
// use. New ones are therefore carved from blocks of many, without the
// allocator's header and rounding on each (a long document has half a
// million of them).
TLine* newLine() {
  constexpr std::size_t linesPerBlock = 1024;
  static auto* blocks = new std::vector<void*>();  // lives to the end of the run, as the pool does
  static TLine* next = nullptr;
  static std::size_t left = 0;
  if (left == 0) {
    // Aligned to a cache line, so that a line never straddles two.
    void* block = ::operator new(linesPerBlock * sizeof(TLine), std::align_val_t{64});
    blocks->push_back(block);
    next = static_cast<TLine*>(block);
    left = linesPerBlock;
  }
  --left;
  return new (next++) TLine();
}

// Released lines waiting for their next use, linked through the line
// itself: waiting costs no memory of its own, so that freeing a long
// document's half a million lines allocates nothing. A waiting line has no
// paragraph and no box, the marks by which any reader knows it for one; the
// link is held in two fields that mean nothing without a paragraph (its
// first character's offset and its top), never in Par.
struct TFreeLines {
  TLine* First = nullptr;

  static TLine* linkOf(const TLine& Line) {
    const std::uint64_t v = static_cast<std::uint64_t>(static_cast<std::uint32_t>(Line.FirstChar)) |
                            static_cast<std::uint64_t>(static_cast<std::uint32_t>(Line.Top)) << 32;
    return reinterpret_cast<TLine*>(static_cast<std::uintptr_t>(v));
  }
  static void setLink(TLine& Line, TLine* Next) {
    const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Next));
    Line.FirstChar = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    Line.Top = static_cast<std::int32_t>(static_cast<std::uint32_t>(v >> 32));
  }
  void Push(TLine* Line) {
    setLink(*Line, First);
    First = Line;
  }
  TLine* Pop() {
    TLine* line = First;
    if (line) First = linkOf(*line);
    return line;
  }
};
static_assert(sizeof(std::uintptr_t) <= sizeof(std::uint64_t));

TFreeLines& freeLines() {
  static TFreeLines lines;  // its lines live in the blocks, to the end of the run
  return lines;
}

// Grows a position array to the smallest of 64, 72, 80, ... entries that holds Need.
void growPositions(TLinePositions& P, std::int32_t Need) {
  if (static_cast<std::int32_t>(P.size()) >= Need) return;
  std::int32_t n = 64;
  while (n < Need) n += 8;
  P.resize(static_cast<size_t>(n));
}

bool isBreakOpportunity(std::uint8_t C) {
  switch (C) {
    case 32: case 45: case 9: case 16: case 14: case 15: case 19: case 20: case 21:
      return true;
    default:
      return false;
  }
}

bool isHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool isLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// A line's ascent, descent and text ascent in layout units while it is
// built; the line takes them in layout pixels when it is cut.
struct TBuildMetrics {
  std::int32_t Ascent = 0, Descent = 0, TextAscent = 0;
};

// The metrics after one more character (CharCount before it): the first
// character (or the first with any height) sets them, later ones can only
// raise them.
void growLineMetrics(TBuildMetrics& M, std::int32_t CharCount, std::int32_t A, std::int32_t D, std::int32_t T) {
  if (CharCount == 0 || (M.Ascent == 0 && M.Descent == 0 && M.TextAscent == 0)) {
    M.Ascent = A;
    M.Descent = D;
    M.TextAscent = T;
  } else {
    M.Ascent = std::max(M.Ascent, A);
    M.Descent = std::max(M.Descent, D);
    M.TextAscent = std::max(M.TextAscent, T);
  }
}

bool isSpaceLike(std::uint8_t C) { return C == 32 || C == 9 || C == 12 || (C >= 19 && C <= 21); }

// Case of the 8-bit characters under a language: each byte read in the
// language's code page, upper-cased as text of that language, and whether it
// is a lower-case letter. A byte whose capital has no byte of its own stays.
struct TCaseTable {
  std::uint8_t Upper[256];
  bool Lower[256];
};

const TCaseTable& caseTableOf(std::int32_t Language) {
  static std::unordered_map<std::int32_t, std::unique_ptr<TCaseTable>> tables;
  static std::int32_t lastLanguage = -1;
  static const TCaseTable* last = nullptr;
  if (Language == lastLanguage && last) return *last;
  const LCID lcid = static_cast<LCID>(Language > 0 && Language != FormatUnset ? Language : 1033);
  auto& slot = tables[static_cast<std::int32_t>(lcid)];
  if (!slot) {
    slot = std::make_unique<TCaseTable>();
    const UINT cp = LcidAnsiCodePage(lcid);
    for (int b = 0; b < 256; ++b) {
      const char one = static_cast<char>(b);
      const std::u16string wide = AnsiToWide(std::string_view(&one, 1), cp);
      slot->Upper[b] = static_cast<std::uint8_t>(b);
      slot->Lower[b] = wide.size() == 1 && IsCharLowerW(wide[0]);
      if (b == 0 || wide.size() != 1) continue;
      bool lost = false;
      const std::string up = WideToAnsi(LCMapStringW(lcid, LCMAP_UPPERCASE, wide), cp, &lost);
      if (!lost && up.size() == 1) slot->Upper[b] = static_cast<std::uint8_t>(up[0]);
    }
  }
  lastLanguage = Language;
  last = slot.get();
  return *slot;
}

}  // namespace

std::uint8_t CapitalOf(std::int32_t Language, std::uint8_t C) { return caseTableOf(Language).Upper[C]; }
bool IsLowerCaseChar(std::int32_t Language, std::uint8_t C) { return caseTableOf(Language).Lower[C]; }

namespace {

// Rounds N / D (D > 0) to the nearest integer, halves to even.
std::int64_t divRoundHalfEven(std::int64_t N, std::int64_t D) {
  std::int64_t q = N / D, r = N % D;
  if (r < 0) { r += D; --q; }
  if (2 * r > D || (2 * r == D && (q & 1))) ++q;
  return q;
}

// Only references in the main text bring their notes onto a page. A note
// reference inside a note's own text or a header (a damaged file can hold
// one) would bring notes in again with every page that shows that text.
bool inMainStory(const TPar* P) { return P && (!P->Doc || P->Doc->GetStoryOfPar(P->Index) == StoryMain); }

enum class TFit { Accepted, BreakNow, BreakAtOpportunity };

struct TSnapshot {
  bool Held = false;
  TBuildMetrics Metrics;
  TCharFormat Format{};
};

struct TPendingTab {
  bool Active = false;
  std::int32_t Index = 0;  // character index of the tab
  std::int32_t X = 0;      // position of the tab
  std::int32_t Distance = 0;
  std::int32_t Alignment = 0;
};

class TLineBuilder {
 public:
  TLineBuilder(TLine& Line, TLayoutContext& Context, TLayoutCursor& Cursor)
      : L(Line), C(Context), Cur(Cursor), Avail(Line.Width()) {}
  void Run();

 private:
  TLine& L;
  TLayoutContext& C;
  TLayoutCursor& Cur;
  const std::int32_t Avail;  // the line's width
  std::int32_t N = 0;        // characters placed; the line takes the count at the end
  std::vector<std::uint8_t> Chars;  // the codes of the line's characters
  TBuildMetrics M;
  bool FontPending = false;
  std::int32_t OppCount = 0, OppStream = 0;
  bool HasOpp = false;
  TSnapshot Snap;
  TPendingTab Tab;
  bool SpaceBeyond = false, TabBeyond = false, FirstBeyond = false;
  bool PrevStopsNext = false;  // the previous item was a rule or a page-fitted object
  std::int32_t LetterSpacing = 0;
  std::int32_t DefAscent = 0, DefDescent = 0;
  std::int32_t PrevText = -1;  // previous text character for kerning, -1 none
  std::int32_t Pos = 0;        // stream position of the item being examined
  std::int32_t RefusedEnd = 0;  // stream length of the line, set where an item is refused
  // Note references seen up to the last break opportunity.
  TField* OppFootnote = nullptr;
  TField* OppEndnote = nullptr;
  // The field whose start mark stands among the records directly before the current item.
  TField* FieldBefore = nullptr;
  // A SYMBOL field's font in force, and the font to go back to.
  // The override covers the field's first run of text: the characters that
  // follow it up to the next record or special character (a run of 16-bit
  // characters goes on through their records), as the painter draws it.
  bool SymbolOverride = false;
  std::int32_t FontToRestore = 0;
  std::uint8_t SymbolRun = 0;  // text measured under the override: 0 none, 1 bytes, 2 16-bit
  // Hyphenation of the word at the line end: tried once per line; its points
  // are paragraph offsets at which the line may end with a hyphen.
  bool HyphTried = false;
  std::vector<std::int32_t> HyphPoints;
  // A character outside 16 bits is two records: the high half takes the
  // whole width and the low half, at PairLowAt, none; a line never ends
  // between them. PairHigh and PairLow say which half Add is given.
  std::int32_t PairLowAt = -1;
  bool PairHigh = false, PairLow = false;

  enum class TObjectKind { Plain, Rule, FittedToPage };
  // Sizes of horizontal rules and of objects scaled to fit the page (twips
  // and percent); other objects keep what they were given.
  TObjectKind SizeSpecialObject(std::int32_t Id, std::int32_t& W, std::int32_t& H, std::int32_t& SX,
                                std::int32_t& SY);
  void StartSymbolOverride(const TField* F);
  void EndSymbolOverride() {
    if (!SymbolOverride) return;
    SymbolOverride = false;
    SymbolRun = 0;
    TakeSnapshot();
    C.CurrentFormat.Font = FontToRestore;
    FontPending = true;
  }

  std::int32_t Last() const { return L.HeldPositions()[static_cast<size_t>(N)]; }
  void SelectFontIfPending() {
    if (FontPending || !C.Font) {
      SelectLayoutFont(C, C.CurrentFormat, lfBuildLine);
      FontPending = false;
    }
  }
  void UpdateLetterSpacing() {
    const std::int32_t s = C.CurrentFormat.Spacing;
    LetterSpacing = (s == 0 || s == FormatUnset) ? 0 : C.TwipsToLayoutPixels(ScaleLayoutY(s, &C.Zoom));
  }
  void TakeSnapshot() {
    if (Snap.Held || N == 0) return;
    Snap.Held = true;
    Snap.Metrics = M;
    Snap.Format = C.CurrentFormat;
  }
  void ApplySnapshot() {
    if (!Snap.Held) return;
    M = Snap.Metrics;
    C.CurrentFormat = Snap.Format;
    Snap.Held = false;
    SelectLayoutFont(C, C.CurrentFormat, lfBuildLine);
    FontPending = false;
    UpdateLetterSpacing();
  }
  TFit Add(std::uint8_t Ch, std::int32_t W, std::int32_t A, std::int32_t D, std::int32_t T, std::int32_t Kern,
           std::int32_t ItemEnd);
  void Place(std::uint8_t Ch, std::int32_t W, std::int32_t A, std::int32_t D, std::int32_t T, std::int32_t Kern);
  // Places the text bytes (32 and above) from Pos on, as Add would place
  // them, while the line's state leaves nothing for Add to decide but the
  // fit: a font measured from its width table, no kerning, capitals, raise,
  // symbol font, hyphenation points or screen measure. Stops before the
  // first byte that is not such text, or does not fit, or when nothing may
  // follow on the line; the general path takes that byte.
  void PlacePlainText(const std::uint8_t* Data, std::int32_t Size);
  void ResolveTab();
  void LineEndHyphen();
  void ApplyDefaultMetrics() {
    if (M.Ascent == 0 && M.Descent == 0) {
      M.Ascent = DefAscent;
      M.Descent = DefDescent;
      M.TextAscent = DefAscent;
    }
  }
  std::int32_t LineStart() const;
  std::int32_t NoteMarkWidth() const;
  // Ends the line after a refused item, or, when the word at the line end
  // gets hyphenation points, goes back to where the word starts and returns
  // true: the builder lays it out again from Pos.
  bool Refused(TFit Fit, bool WasTab);
  bool TryHyphenation(TFit Fit);
  bool IsHyphenationPoint(std::int32_t After) const {
    return std::binary_search(HyphPoints.begin(), HyphPoints.end(), After);
  }
};

void TLineBuilder::StartSymbolOverride(const TField* F) {
  if (!F || F->Kind != FieldKindCode || F->FieldType != ftSymbol || SymbolOverride) return;
  std::u16string name;
  ParseSymbolInstruction(F->Instruction, name);
  if (name.empty()) return;
  const std::int32_t font = GetFontManager()->FindOrAddFont(WideToUtf8(name), 2 /* symbol */, false);
  if (font < 0) return;
  TakeSnapshot();
  FontToRestore = C.CurrentFormat.Font;
  SymbolOverride = true;
  SymbolRun = 0;
  C.CurrentFormat.Font = font;
  FontPending = true;
}

TLineBuilder::TObjectKind TLineBuilder::SizeSpecialObject(std::int32_t Id, std::int32_t& W, std::int32_t& H,
                                                          std::int32_t& SX, std::int32_t& SY) {
  const TDocObject* object = L.Par && L.Par->Refs ? L.Par->Refs->GetAs<TDocObject>(Id) : nullptr;
  if (!object || !object->Params || (L.Par->Flags & ParIsLabel)) return TObjectKind::Plain;
  const TDocObjFormatParams& p = *object->Params;
  // The width left on the line, in twips.
  const std::int32_t avail = std::max(
      0, UnscaleLayoutY(C.LayoutPixelsToTwips(static_cast<std::int64_t>(Avail) - L.HeldPositions()[0]), &C.Zoom));
  if (object->IsHorizontalRule()) {
    if (C.Zoom.ScreenMeasure) return TObjectKind::Plain;
    const std::int32_t pct = p.GetProp(spPctHR);
    if (pct >= 10 && pct <= 1000) {
      W = static_cast<std::int32_t>(static_cast<std::int64_t>(avail) * pct / 1000);
    } else {
      std::int32_t w = p.GetProp(spDxWidthHR);
      if (w == ShapePropUnset) w = 0;
      const std::int32_t least = static_cast<std::int32_t>(static_cast<std::int64_t>(avail) * 10 / 1000);
      if (w < least) w = avail;
      if (w > avail) w = avail;
      W = w;
    }
    std::int32_t h = p.GetProp(spDxHeightHR);
    if (h < 2 || h > 31680) h = 30;
    H = h + 100;
    SX = SY = 100;
    return TObjectKind::Rule;
  }
  if (!p.ZoomToFitPage || W <= 0 || H <= 0 || !C.Doc) return TObjectKind::Plain;
  TDoc& doc = *C.Doc;
  const std::int32_t par = L.Par->Index;
  std::int32_t room = 0;
  if (const TSection* s = doc.GetPageSection(par)) {
    const TPageParams& pp = s->PageParams;
    room = pp.PageHeight - pp.TopMargin - pp.BottomMargin;
    if (doc.GetStoryOfPar(par) == StoryHeadersFooters)
      room = std::min(room, (pp.PageHeight - pp.HeaderDistance - pp.FooterDistance) / 3);
  }
  if (L.Par->ParFormat().InTable) {
    if (const TTableRow* row = GetTableRow(doc, par)) {
      if (row->Values[trHeight] < 0) {
        const std::int32_t cell = std::max(0, GetCellNumber(doc, par));
        auto margin = [&](int Own, int Default) {
          const std::int32_t v = TableCellValue(*row, cell, tcMargin + Own);
          return v != BoundaryUnset ? v : row->Values[trCellMargin + Default];
        };
        room = -row->Values[trHeight] - margin(0, 1) - margin(3, 3);
      }
    }
  }
  const std::int64_t byWidth = static_cast<std::int64_t>(avail) * 100 / W;
  const std::int64_t byHeight = static_cast<std::int64_t>(room) * 100 / H;
  const auto scale = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(byWidth, byHeight)));
  object->Params->FitScale = scale;
  SX = SY = scale;
  return TObjectKind::FittedToPage;
}

// Width of the mark text of the note reference at the current item: the
// reference (or note mark) field opened directly before it, else, in a note's
// text, the reference of the note the paragraph belongs to; "?" when none.
std::int32_t TLineBuilder::NoteMarkWidth() const {
  const std::string* text = nullptr;
  if (FieldBefore && (FieldBefore->Kind == FieldKindNoteReference || FieldBefore->Kind == FieldKindNoteMark))
    text = &FieldBefore->MarkText;
  if (!text && L.Par)
    if (const TField* note = L.Par->NoteTextAtStart(); note && note->Reference) text = &note->Reference->MarkText;
  const std::int32_t* widths = C.Font->Widths;
  if (!text || text->empty()) return widths['?'];
  std::int32_t w = 0;
  for (unsigned char ch : *text) w += widths[ch];
  return w;
}

std::int32_t TLineBuilder::LineStart() const {
  const TParFormat& pf = L.Par->ParFormat();
  std::int32_t indent = pf.LeftIndent;
  if (L.FirstChar == 0 || L.FollowsOnlyBreaks()) indent += pf.FirstIndent;
  std::int32_t x = C.TwipsToLayoutPixels(ScaleLayoutY(indent, &C.Zoom));
  if ((L.FirstChar == 0 || L.FollowsOnlyBreaks()) && L.ShowsListLabel()) {
    // The label stands before the text: its one line's width, less the
    // part a centred or right-aligned number was moved left by.
    const TPar* label = L.Par->LabelPar;
    if (label->GetLineCount() > 0) {
      const TLine* first = label->GetLine(0);
      const TLinePositions& p = first->Positions();
      std::int32_t w = p.empty() ? 0 : p[static_cast<size_t>(first->CharCount())] - p[0];
      w -= label->ListState().LabelShift;
      if (C.Zoom.ScreenMeasure) w = UnscaleLayout8(w);
      x += w;
    }
  }
  if ((C.ViewMode == 1 || C.ViewMode == 2) && !(L.Par->Flags & ParIsLabel)) {
    const std::int32_t least = std::min(pf.LeftIndent, pf.LeftIndent + pf.FirstIndent);
    if (least < 0) x -= C.TwipsToLayoutPixels(ScaleLayoutY(least, &C.Zoom));
  }
  return x;
}

void TLineBuilder::Place(std::uint8_t Ch, std::int32_t W, std::int32_t A, std::int32_t D, std::int32_t T,
                         std::int32_t Kern) {
  if (isSpaceLike(Ch)) {
    DefAscent = A;
    DefDescent = D;
    A = D = T = 0;
  }
  if (W < 0 || Ch == scOptionalHyphen) W = 0;
  growPositions(L.HeldPositions(), N + 2);
  std::int32_t next = Last() + Kern + W;
  const std::int32_t raise = C.CurrentFormat.Raise;
  if (raise != 0 && raise != FormatUnset && L.Par->ParFormat().LineSpacing >= 0 && (A | D | T) != 0) {
    const std::int32_t o = C.TwipsToLayoutPixels(ScaleLayoutY(raise * 20, &C.Zoom));
    A = std::max(0, A + o);
    D = std::max(0, D - o);
  }
  growLineMetrics(M, N, A, D, T);
  ++N;
  L.HeldPositions()[static_cast<size_t>(N)] = next;
  Chars.push_back(Ch);
}

TFit TLineBuilder::Add(std::uint8_t Ch, std::int32_t W, std::int32_t A, std::int32_t D, std::int32_t T,
                       std::int32_t Kern, std::int32_t ItemEnd) {
  if (L.Flags & lnRule) return TFit::BreakNow;
  if (PairLow) {
    // The low half goes wherever its high half went.
    Place(Ch, W, A, D, T, Kern);
    return TFit::Accepted;
  }
  // A character after which the word may be hyphenated fits only with the hyphen.
  const bool point = !PairHigh && !HyphPoints.empty() && Ch != scOptionalHyphen &&
                     IsHyphenationPoint(L.FirstChar + N + 1);
  std::int32_t tested = Ch == scOptionalHyphen ? 0 : W;
  if (point) {
    SelectFontIfPending();
    tested += C.Font->Widths['-'];
  }
  if (C.Zoom.ScreenMeasure || static_cast<std::int64_t>(Last()) + tested + Kern <= Avail) {
    if (PrevStopsNext && N > 0) return TFit::BreakNow;
  } else if (Ch == scTab || Ch == 32 || (Ch >= 19 && Ch <= 21)) {
    if (Ch == scTab && TabBeyond) return TFit::BreakNow;
    SpaceBeyond = true;
    if (Ch == scTab) TabBeyond = true;
  } else if (SpaceBeyond || FirstBeyond || (N > 0 && !HasOpp)) {
    return TFit::BreakNow;
  } else if (N == 0) {
    FirstBeyond = true;
  } else {
    return TFit::BreakAtOpportunity;
  }
  PrevStopsNext = false;
  Place(Ch, W, A, D, T, Kern);
  if (point || isBreakOpportunity(Ch)) {
    // The line-end hyphen follows a hyphenation point only.
    if (point)
      L.Flags |= lnHyphenated;
    else if (!C.Zoom.ScreenMeasure)
      L.Flags &= ~static_cast<std::uint32_t>(lnHyphenated);
    HasOpp = true;
    OppCount = N;
    OppStream = ItemEnd;
    OppFootnote = L.LastFootnoteRef();
    OppEndnote = L.LastEndnoteRef();
    Snap.Held = false;
  }
  return TFit::Accepted;
}

void TLineBuilder::PlacePlainText(const std::uint8_t* Data, std::int32_t Size) {
  const TCharFormat& f = C.CurrentFormat;
  if (FontPending || !C.Font || C.Font->WideMeasure || C.KerningActive || C.Zoom.ScreenMeasure) return;
  if (SymbolOverride || SymbolRun != 0 || PairLow || PairHigh || !HyphPoints.empty() || (L.Flags & lnRule)) return;
  if ((f.SmallCaps != 0 && f.SmallCaps != FormatUnset) || (f.AllCaps != 0 && f.AllCaps != FormatUnset)) return;
  if (f.Raise != 0 && f.Raise != FormatUnset) return;
  const std::int32_t* widths = C.Font->Widths;
  const std::int32_t ascent = C.FontAscent, descent = C.FontDescent;
  TLinePositions& positions = L.HeldPositions();
  std::int32_t last = Last();
  // The metrics grow in a local copy, given back on every way out.
  TBuildMetrics m = M;
  struct TGiveBack {
    TBuildMetrics& To;
    const TBuildMetrics& From;
    ~TGiveBack() { To = From; }
  } giveBack{M, m};
  while (Pos < Size && Data[Pos] >= 32) {
    if (PrevStopsNext && N > 0) return;
    const std::uint8_t ch = Data[Pos];
    std::int32_t w = widths[ch] + LetterSpacing;
    if (static_cast<std::int64_t>(last) + w > Avail) return;
    PrevText = ch;
    FieldBefore = nullptr;
    PrevStopsNext = false;
    std::int32_t a = ascent, d = descent, t = ascent;
    if (ch == 32) {
      DefAscent = a;
      DefDescent = d;
      a = d = t = 0;
    }
    if (w < 0) w = 0;
    growPositions(positions, N + 2);
    last += w;
    growLineMetrics(m, N, a, d, t);
    ++N;
    positions[static_cast<size_t>(N)] = last;
    Chars.push_back(ch);
    ++Pos;
    if (isBreakOpportunity(ch)) {
      L.Flags &= ~static_cast<std::uint32_t>(lnHyphenated);
      HasOpp = true;
      OppCount = N;
      OppStream = Pos;
      OppFootnote = L.LastFootnoteRef();
      OppEndnote = L.LastEndnoteRef();
      Snap.Held = false;
    }
  }
}

void TLineBuilder::ResolveTab() {
  if (!Tab.Active) return;
  Tab.Active = false;
  const std::int32_t w = Last() - Tab.X;
  const std::int32_t d = Tab.Distance;
  std::int32_t shift = 0;
  switch (Tab.Alignment) {
    case taCenter:
      if (w < 2 * d) shift = (2 * d - w) / 2;
      break;
    case taDecimal: {
      std::int32_t sep = -1;
      for (std::int32_t i = Tab.Index + 1; i < N; ++i)
        if (Chars[static_cast<size_t>(i)] == static_cast<std::uint8_t>(C.DecimalSeparator)) {
          sep = i;
          break;
        }
      if (sep >= 0) {
        shift = d + Tab.X - L.HeldPositions()[static_cast<size_t>(sep)];
        break;
      }
      [[fallthrough]];
    }
    default:
      if (w < d) shift = d - w;
      break;
  }
  if (shift > 0)
    for (std::int32_t i = Tab.Index + 1; i <= N; ++i) L.HeldPositions()[static_cast<size_t>(i)] += shift;
}

void TLineBuilder::LineEndHyphen() {
  if (N == 0) return;
  if ((L.Flags & lnHyphenated) || Chars.back() == scOptionalHyphen) {
    SelectFontIfPending();
    L.HeldPositions()[static_cast<size_t>(N)] += C.Font->Widths['-'];
  }
}

void TLineBuilder::Run() {
  N = 0;
  L.SetCharCount(0);
  RefusedEnd = 0;
  M = TBuildMetrics();
  // The screen measure lays out the characters of a line already cut: it
  // keeps the line's hyphen at the end.
  L.Flags &= ~static_cast<std::uint32_t>(C.Zoom.ScreenMeasure ? lnRule : lnRule | lnHyphenated);
  if (L.HasExtras()) L.EditScreenWidths().SetKey(StaleLayoutKey);
  growPositions(L.HeldPositions(), 80);
  L.HeldPositions()[0] = LineStart();
  OppFootnote = L.LastFootnoteRef();
  OppEndnote = L.LastEndnoteRef();
  Chars.reserve(128);
  SelectFontIfPending();
  DefAscent = C.FontAscent;
  DefDescent = C.FontDescent;
  if (C.CurrentFormat.Highlight != AutoColor) L.Flags |= lnHighlight;
  UpdateLetterSpacing();

  std::uint8_t* data = Cur.Data;
  const std::int32_t size = Cur.Remaining;
  Pos = 0;
  std::int32_t lineEnd = -1;  // stream length of the line once it ends

  auto endBefore = [&](std::int32_t At) { lineEnd = At; };

  while (lineEnd < 0) {
    PlacePlainText(data, size);
    const TContentCursor k(data, size, Pos);
    if (k.AtEnd()) {  // a torn record too: the rest of the stream is skipped
      Pos = size;
      break;
    }
    std::uint8_t ch;
    std::int32_t itemEnd;
    std::uint8_t* extra = nullptr;
    bool wide = false;
    char16_t wideChar = 0;
    if (!k.AtText()) {
      const std::uint8_t code = k.Code();
      if (SymbolRun != 0 && !(code == ccWideChar && SymbolRun == 2)) EndSymbolOverride();
      const std::int32_t value = k.Value();
      itemEnd = k.ItemEnd();
      if (code <= ccLastFormat) {
        if (code == cfSize || code == cfKerning || (code >= 2 && code <= 7) || (code >= 9 && code <= 14) ||
            (code >= 17 && code <= 19) || code == cfLanguage || code == cfFont || code == cfHighlight || code == cfColor || code == cfRaise)
          TakeSnapshot();
        switch (code) {
          case cfFont:
            if (SymbolOverride) {
              FontToRestore = value;
            } else {
              C.CurrentFormat.Font = value;
              FontPending = true;
            }
            break;
          case cfSize: case cfKerning:
            // Sizes of a damaged stream are kept in the range a font can take.
            C.CurrentFormat.Field(code) = ScaleLayoutX(std::clamp(value, code == cfSize ? 1 : 0, maxHalfPoints), &C.Zoom);
            FontPending = true;
            break;
          case cfHighlight:
            C.CurrentFormat.Highlight = value;
            FontPending = true;
            if (value != AutoColor) L.Flags |= lnHighlight;
            break;
          case cfColor: C.CurrentFormat.Color = value; break;
          case cfRaise: C.CurrentFormat.Raise = std::clamp(value, -maxRaisePoints, maxRaisePoints); break;
          case cfSpacing: C.CurrentFormat.Spacing = std::clamp(value, -TabLimitTwips, TabLimitTwips); FontPending = true; break;
          case cfCharStyle: break;
          // The language only decides how capitals are measured.
          case cfLanguage: C.CurrentFormat.Language = value; break;
          default: C.CurrentFormat.Field(code) = value; FontPending = true; break;
        }
        if (code == cfSpacing) UpdateLetterSpacing();
        Pos = itemEnd;
        continue;
      }
      if (code == ccSpecialChar) {
        ch = static_cast<std::uint8_t>(value & 0xFF);
        extra = data + Pos + 2;
      } else if (code == ccSectionBreak) {
        ch = ctSectionBreak;
      } else if (code == ccCellEnd) {
        ch = ctCellEnd;
      } else if (code == ccRowEnd) {
        ch = ctRowEnd;
      } else if (code == ccWideChar) {
        ch = ctWideChar;
        wide = true;
        wideChar = static_cast<char16_t>(value & 0xFFFF);
      } else if (code == ccPicture || code == ccObject) {
        SelectFontIfPending();
        PrevText = -1;
        FieldBefore = nullptr;
        std::int32_t wt = 0, ht = 0, sx = 100, sy = 100;
        if (C.ObjectSize) C.ObjectSize(value, wt, ht, sx, sy);
        const TObjectKind kind = SizeSpecialObject(value, wt, ht, sx, sy);
        // A picture bullet is drawn at its label's scale, which fits it to the label's font.
        if (code == ccPicture && L.Par && (L.Par->Flags & ParIsLabel)) sx = sy = L.Par->ListState().LabelPictureScale;
        const auto h = static_cast<std::int32_t>(DivRoundHalfUp(
            static_cast<std::int64_t>(std::max(0, ScaleLayoutX(ht, &C.Zoom))) * C.LayoutPpi * std::max(0, sy), 144000));
        const auto w = static_cast<std::int32_t>(DivRoundHalfUp(
            static_cast<std::int64_t>(std::max(0, ScaleLayoutY(wt, &C.Zoom))) * C.LayoutPpi * std::max(0, sx), 144000));
        const TFit fit = Add(code == ccPicture ? ctPicture : ctObject, w, h, 0, C.FontAscent, 0, itemEnd);
        if (fit != TFit::Accepted) {
          if (Refused(fit, false)) continue;  // the word is laid out again
          lineEnd = RefusedEnd;
          break;
        }
        if (kind == TObjectKind::Rule) {
          // The rule fills the line: nothing more goes on it.
          M.Ascent = M.TextAscent = h;
          M.Descent = 0;
          L.Flags |= lnRule;
          PrevStopsNext = true;
        } else if (kind == TObjectKind::FittedToPage) {
          L.Flags |= lnFittedObject;
          PrevStopsNext = true;
        }
        Pos = itemEnd;
        continue;
      } else {
        // Field marks and anything else take no room. A note reference's end
        // mark makes it the line's last reference of its kind.
        if ((code == ccFieldStart || code == ccFieldEnd) && L.Par && L.Par->Refs) {
          TField* f = L.Par->Refs->GetAs<TField>(value);
          if (code == ccFieldStart) {
            FieldBefore = f;
            StartSymbolOverride(f);
          } else if (f && f->Kind == FieldKindNoteReference && inMainStory(L.Par)) {
            const bool endnote = f->NoteText ? f->NoteText->IsEndnote != 0 : f->IsEndnote != 0;
            if (endnote)
              L.SetNoteRefs(L.LastFootnoteRef(), f);
            else
              L.SetNoteRefs(f, L.LastEndnoteRef());
          }
        }
        Pos = itemEnd;
        continue;
      }
    } else {
      ch = k.Char();
      itemEnd = Pos + 1;
    }

    if (ch >= 32 || wide) {
      // Text character.
      if (SymbolRun == 2 && !wide) EndSymbolOverride();
      if (SymbolOverride) SymbolRun = wide ? 2 : 1;
      SelectFontIfPending();
      std::int32_t w;
      std::uint8_t measured = ch;
      const bool caps = (C.CurrentFormat.SmallCaps != 0 && C.CurrentFormat.SmallCaps != FormatUnset) ||
                        (C.CurrentFormat.AllCaps != 0 && C.CurrentFormat.AllCaps != FormatUnset);
      if (!wide && caps) measured = caseTableOf(C.CurrentFormat.Language).Upper[ch];
      std::int32_t kern = 0;
      if (!wide && N > 0 && PrevText >= 0 && C.KerningActive) {
        kern = C.Measurer->Kerning(static_cast<std::uint8_t>(PrevText), measured);
      }
      PairHigh = PairLow = false;
      if (wide && Pos == PairLowAt && isLowSurrogate(wideChar)) {
        PairLow = true;
        w = -LetterSpacing;  // measured with its high half
      } else if (wide && isHighSurrogate(wideChar)) {
        const TContentCursor next(data, size, itemEnd);
        const char16_t low = next.AtRecord() && next.Code() == ccWideChar ? WideCharOfRecord(ccWideChar, next.Value()) : 0;
        if (isLowSurrogate(low)) {
          PairHigh = true;
          PairLowAt = itemEnd;
          w = C.Measurer->WidePairWidth(wideChar, low);
        } else {
          w = C.Measurer->WideCharWidth(wideChar);
        }
      } else if (wide) {
        w = C.Measurer->WideCharWidth(wideChar);
      } else if (C.CurrentFormat.SmallCaps != 0 && C.CurrentFormat.SmallCaps != FormatUnset &&
                 !caseTableOf(C.CurrentFormat.Language).Lower[ch]) {
        SelectLayoutFont(C, C.CurrentFormat, lfBuildLine & ~lfSmallCaps);
        w = C.Font->WideMeasure ? C.Measurer->WideByteWidth(measured) : C.Font->Widths[measured];
        SelectLayoutFont(C, C.CurrentFormat, lfBuildLine);
      } else {
        w = C.Font->WideMeasure ? C.Measurer->WideByteWidth(measured) : C.Font->Widths[measured];
      }
      PrevText = wide ? -1 : measured;
      FieldBefore = nullptr;
      const TFit fit = Add(ch, w + LetterSpacing, C.FontAscent, C.FontDescent, C.FontAscent, kern, itemEnd);
      PairHigh = PairLow = false;
      if (fit != TFit::Accepted) {
        if (Refused(fit, false)) continue;  // the word is laid out again
        lineEnd = RefusedEnd;
        break;
      }
      Pos = itemEnd;
      continue;
    }

    // Special characters.
    if (SymbolRun != 0) EndSymbolOverride();
    PrevText = -1;
    SelectFontIfPending();
    switch (ch) {
      case scParagraphMark: case ctCellEnd: case ctRowEnd: {
        ResolveTab();
        const std::int32_t w = C.Font->Widths[ch == scParagraphMark ? 182 : 164];
        DefAscent = C.FontAscent;
        DefDescent = C.FontDescent;
        growPositions(L.HeldPositions(), N + 2);
        const std::int32_t next = Last() + std::max(0, w);
        ++N;
        L.HeldPositions()[static_cast<size_t>(N)] = next;
        Chars.push_back(ch);
        Pos = itemEnd;
        break;
      }
      case ctSectionBreak: case scColumnBreak: case scLineBreak: case scPageBreak: {
        ResolveTab();
        if (C.ViewMode != 0 && ch != scLineBreak && N > 0) {
          ApplyDefaultMetrics();
          endBefore(Pos);
          break;
        }
        LineEndHyphen();
        std::int32_t w;
        if (ch == scLineBreak) {
          w = ScaleLayoutY(11, &C.Zoom);
        } else {
          const std::int32_t align = L.Par->ParFormat().Alignment;
          w = (align == 1 || align == 2) ? 150 : std::max(150, Avail - Last());
        }
        DefAscent = C.FontAscent;
        DefDescent = C.FontDescent;
        growPositions(L.HeldPositions(), N + 2);
        const std::int32_t next = Last() + w;
        ++N;
        L.HeldPositions()[static_cast<size_t>(N)] = next;
        Chars.push_back(ch);
        // The field ends just after the break stay on its line.
        TContentCursor after(data, size, itemEnd);
        while (after.AtRecord() && after.Code() == ccFieldEnd) after.Next();
        ApplyDefaultMetrics();
        endBefore(after.Pos());
        break;
      }
      case scTab: {
        ResolveTab();
        const std::int32_t xTwips = UnscaleLayoutY(C.LayoutPixelsToTwips(Last() + 1), &C.Zoom);
        const bool inclusive = N > 0 && Chars.back() != scTab;
        std::int32_t stop = C.WorkingTabs ? C.WorkingTabs->NextStop(xTwips, inclusive) : MakeTabStop(0xFFFFFF, taLeft, 0);
        std::int32_t position = 0, alignment = 0, leader = 0;
        UnpackTabStop(stop, position, alignment, leader);
        const TParFormat& pf = L.Par->ParFormat();
        if (L.FirstChar == 0 && pf.FirstIndent < 0 && xTwips < pf.LeftIndent &&
            (position > pf.LeftIndent || !C.OwnTabs || !C.OwnTabs->HasStopAt(position))) {
          position = pf.LeftIndent;
          alignment = taLeft;
          leader = 0;
        }
        // The tab's record keeps its alignment and leader for painting; the
        // screen-measuring pass only measures.
        if (extra && !C.Zoom.ScreenMeasure) *extra = static_cast<std::uint8_t>(alignment + 16 * leader);
        const std::int32_t d = C.TwipsToLayoutPixels(ScaleLayoutY(position, &C.Zoom)) - Last();
        TFit fit;
        if (alignment == taLeft || alignment == taBar) {
          fit = Add(scTab, d, C.FontAscent, C.FontDescent, C.FontAscent, 0, itemEnd);
        } else {
          const std::int32_t index = N, x = Last();
          fit = Add(scTab, 0, C.FontAscent, C.FontDescent, C.FontAscent, 0, itemEnd);
          if (fit == TFit::Accepted) Tab = TPendingTab{true, index, x, d, alignment};
        }
        if (fit != TFit::Accepted) {
          if (Refused(fit, true)) continue;  // the word is laid out again
          lineEnd = RefusedEnd;
          break;
        }
        Pos = itemEnd;
        break;
      }
      case scNonBreakingSpace: case scNonBreakingHyphen: case scEmDash: case scEnDash: case scOptionalHyphen:
      case scNoteReference: case scEnSpace: case scEmSpace: case scQuarterEmSpace: {
        const TMeasureFont& f = *C.Font;
        const std::int32_t em = f.Height - f.InternalLeading;
        std::int32_t w = 0;
        switch (ch) {
          case scNonBreakingSpace: w = f.Widths[32]; break;
          case scNonBreakingHyphen: w = f.Widths['-']; break;
          case scEmDash: w = f.Widths[151]; break;
          case scEnDash: w = f.Widths[150]; break;
          case scOptionalHyphen: w = f.Widths['-']; break;
          case scNoteReference: w = NoteMarkWidth(); break;
          case scEnSpace: w = em / 2; break;
          case scEmSpace: w = em; break;
          default: w = em / 4; break;
        }
        const TFit fit = Add(ch, w + LetterSpacing, C.FontAscent, C.FontDescent, C.FontAscent, 0, itemEnd);
        if (fit != TFit::Accepted) {
          if (Refused(fit, false)) continue;  // the word is laid out again
          lineEnd = RefusedEnd;
          break;
        }
        Pos = itemEnd;
        break;
      }
      default:
        Pos = itemEnd;
        break;
    }
    FieldBefore = nullptr;
  }

  if (lineEnd < 0) {
    // The stream ran out: the paragraph's last line.
    ResolveTab();
    LineEndHyphen();
    ApplyDefaultMetrics();
    lineEnd = size;
  }
  Cur.Data += lineEnd;
  Cur.Remaining -= lineEnd;
  L.SetCharCount(N);
  L.SetBuiltMetrics(M.Ascent, M.Descent, M.TextAscent, C.Zoom);
}

bool TLineBuilder::TryHyphenation(TFit Fit) {
  if (!C.HyphenateWord || HyphTried) return false;
  if (!(Fit == TFit::BreakAtOpportunity || (Fit == TFit::BreakNow && !HasOpp))) return false;
  HyphTried = true;
  HyphPoints.clear();
  const std::int32_t from = HasOpp ? OppCount : 0;
  // The hyphenation zone: no hyphen when the room between the last break
  // opportunity and the right edge is not wider than the zone.
  if (C.Doc && C.Doc->Hyphenation.Zone > 0) {
    const std::int32_t oppX = L.HeldPositions()[static_cast<size_t>(from)];
    if (C.Doc->Hyphenation.Zone >=
        UnscaleLayoutY(C.LayoutPixelsToTwips(static_cast<std::int64_t>(Avail) - oppX), &C.Zoom))
      return false;
  }
  L.SetCharCount(N);  // the hook reads the line as placed so far
  C.HyphenateWord(L, from, HyphPoints);
  std::sort(HyphPoints.begin(), HyphPoints.end());
  // Only points inside the word, after its first character, can end the line.
  const std::int32_t wordStart = L.FirstChar + from, refused = L.FirstChar + N;
  HyphPoints.erase(std::remove_if(HyphPoints.begin(), HyphPoints.end(),
                                  [&](std::int32_t P) { return P <= wordStart || P > refused; }),
                   HyphPoints.end());
  if (HyphPoints.empty()) return false;
  // Back to where the word starts; the records from there on are read again.
  if (SymbolOverride) {
    C.CurrentFormat.Font = FontToRestore;
    SymbolOverride = false;
    SymbolRun = 0;
    FontPending = true;
  }
  if (HasOpp) {
    L.SetNoteRefs(OppFootnote, OppEndnote);
    N = OppCount;
    Pos = OppStream;
  } else {
    N = 0;
    Pos = 0;
    M = TBuildMetrics();
  }
  Chars.resize(static_cast<size_t>(N));
  ApplySnapshot();
  if (Tab.Active && Tab.Index >= N) Tab.Active = false;
  SpaceBeyond = TabBeyond = FirstBeyond = PrevStopsNext = false;
  PrevText = -1;
  FieldBefore = nullptr;
  return true;
}

bool TLineBuilder::Refused(TFit Fit, bool WasTab) {
  if (TryHyphenation(Fit)) return true;
  if (Fit == TFit::BreakAtOpportunity && HasOpp) {
    L.SetNoteRefs(OppFootnote, OppEndnote);
    N = OppCount;
    Chars.resize(static_cast<size_t>(OppCount));
    RefusedEnd = OppStream;
    ApplySnapshot();
    ResolveTab();
    LineEndHyphen();
  } else {
    RefusedEnd = Pos;
    if (!WasTab) ResolveTab();
  }
  ApplyDefaultMetrics();
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------

std::uint8_t TLine::CharAt(std::int32_t I) const {
  const std::int32_t at = FirstChar + I;
  if (!Par || I < 0 || at < 0 || at >= Par->GetLength()) return 0;
  return Par->CharText().Data[at];
}

bool TLine::FollowsOnlyBreaks() const {
  if (!Par) return true;
  for (std::int32_t i = 0; i < FirstChar && i < Par->CharText().Size; ++i) {
    const std::uint8_t c = Par->CharText().Data[i];
    if (c != scColumnBreak && c != scPageBreak) return false;
  }
  return true;
}

bool TLine::ShowsListLabel() const {
  if (!Par || !Par->LabelPar || Par->LabelPar->GetLength() == 0) return false;
  if (FirstChar != 0 && !FollowsOnlyBreaks()) return false;
  const std::uint8_t first = CharAt(0);
  return !(CharCount() <= 1 && (first == scColumnBreak || first == scPageBreak));
}

bool TLine::IsLastOfParagraph() const {
  if (!Par) return true;
  return StreamEnd() >= Par->Content.Size;
}

void TLine::Build(TLayoutContext& Context, TLayoutCursor& Cursor) {
  TLineBuilder(*this, Context, Cursor).Run();
}

std::int32_t TLine::SpaceBefore(const TLayoutContext& Context) const {
  if (!Par || Par->Lines.Count == 0) return 0;
  if ((Par->Flags & ParIsLabel) && !(Flags & lnPainting)) return 0;
  const std::uint8_t first = CharAt(0);
  if (first == ctSectionBreak || first == scColumnBreak || first == scPageBreak) return 0;
  const std::int32_t space =
      Par->LayoutSpaceBefore >= 0 ? Par->LayoutSpaceBefore : std::max(0, Par->ParFormat().SpaceBefore);
  if (Index == 0) return Context.TwipsToLayoutPixels(space);
  if (Index == 1) {
    const TLine* line0 = Par->GetLine(0);
    const std::uint8_t c = line0->CharAt(0);
    if (line0->CharCount() == 1 && (c == scColumnBreak || c == scPageBreak)) return Context.TwipsToLayoutPixels(space);
  }
  return 0;
}

namespace {

// The alignment of a line that holds a horizontal rule: the rule's own
// (left, centred or right; anything else is left).
std::int32_t ruleAlignment(const TLine& Line) {
  const TPar& par = *Line.Par;
  const TMemory& c = par.Content;
  const std::int32_t end = std::min(c.Size, Line.StreamEnd());
  for (TContentCursor k(c, Line.StreamPos()); !k.AtEnd() && k.Pos() < end; k.Next()) {
    if (k.AtText() || (k.Code() != ccPicture && k.Code() != ccObject)) continue;
    const TDocObject* object = par.Refs ? par.Refs->GetAs<TDocObject>(k.Value()) : nullptr;
    if (!object || !object->Params) return 0;
    const std::int32_t a = object->Params->GetProp(spAlignHR);
    return a >= 0 && a <= 2 ? a : 0;
  }
  return 0;
}

}  // namespace

void TLine::AlignPositions(TLayoutContext& Context) {
  TLinePositions& Positions = positions_;
  const std::int32_t align = (Flags & lnRule) ? ruleAlignment(*this) : Par->ParFormat().Alignment;
  const std::int32_t chars = CharCount();
  if (chars > 0 && align >= 1 && align <= 3) {
    std::int32_t n = chars;
    const std::uint8_t lastChar = CharAt(n - 1);
    if (lastChar >= 2 && lastChar <= 8) --n;
    while (n > 0 && CharAt(n - 1) == ' ') --n;
    const std::int32_t width = Context.Zoom.ScreenMeasure ? UnscaleLayout8(Width()) : Width();
    const std::int32_t slack = std::max(0, width - Positions[static_cast<size_t>(n)]);
    if (align == 2 || align == 1) {
      const std::int32_t add = align == 2 ? slack : slack / 2;
      for (std::int32_t i = 0; i <= chars; ++i) Positions[static_cast<size_t>(i)] += add;
    } else if (!IsLastOfParagraph() && slack > 0) {
      std::int32_t start = 0;
      while (start < chars && CharAt(start) == ' ') ++start;
      for (std::int32_t i = chars - 1; i >= start; --i)
        if (CharAt(i) == scTab) {
          start = i + 1;
          break;
        }
      std::int32_t count = 0;
      for (std::int32_t i = start; i < n - 1; ++i)
        if (CharAt(i) == ' ') ++count;
      if (count > 0) {
        std::int32_t k = 0;
        std::int32_t shift = 0;
        for (std::int32_t i = start; i < chars; ++i) {
          if (i < n - 1 && CharAt(i) == ' ') {
            ++k;
            shift = static_cast<std::int32_t>(divRoundHalfEven(static_cast<std::int64_t>(k) * slack, count));
          }
          Positions[static_cast<size_t>(i) + 1] += shift;
        }
      }
    }
  }
}

void TLine::Finish(TLayoutContext& Context) {
  const TParFormat& pf = Par->ParFormat();
  AlignPositions(Context);
  if (Par->Flags & ParIsLabel) {
    SetLabelAscents(Ascent, TextAscent, RawAscent());
  }
  if (!Context.Zoom.ScreenMeasure && ShowsListLabel() && Par->LabelPar->GetLineCount() > 0) {
    // Label and text share one baseline.
    TLine* label = Par->LabelPar->GetLine(0);
    const std::int32_t raw = std::max(RawAscent(), label->LabelRawAscent());
    Ascent = static_cast<std::int16_t>(std::max<std::int32_t>(Ascent, label->LabelAscent()));
    TextAscent = static_cast<std::int16_t>(std::max<std::int32_t>(TextAscent, label->LabelTextAscent()));
    SetRawAscent(raw);
    label->Ascent = Ascent;
    label->TextAscent = TextAscent;
    label->SetRawAscent(raw);
  }
  std::int32_t height = Ascent + Descent;
  const std::int32_t spacing = pf.LineSpacing;
  if (pf.LineMultiple != 0 && spacing >= 0) {
    height += (TextAscent + Descent) * (spacing - 240) / 240;
    if (height < 1) height = 1;
  } else if (spacing < 0) {
    height = Context.TwipsToLayoutPixels(-static_cast<std::int64_t>(spacing));
  } else {
    height = std::max(height, Context.TwipsToLayoutPixels(spacing));
  }
  height += SpaceBefore(Context);
  if (IsLastOfParagraph())
    height += Context.TwipsToLayoutPixels(Par->LayoutSpaceAfter >= 0 ? Par->LayoutSpaceAfter
                                                                     : std::max(0, pf.SpaceAfter));
  // Far taller than any page at any resolution: such a line stands alone on
  // its page either way.
  Height = static_cast<std::int16_t>(std::clamp(height, MinLineHeight, MaxLineHeight));
}

void TLine::SetBuiltMetrics(std::int32_t BuiltAscent, std::int32_t BuiltDescent, std::int32_t BuiltTextAscent,
                            const TLayoutZoom& Zoom) {
  auto pixels = [&](std::int32_t V) {
    return static_cast<std::int16_t>(std::clamp(UnscaleLayoutX(V, &Zoom), MinLineHeight, MaxLineHeight));
  };
  Ascent = pixels(BuiltAscent);
  Descent = pixels(BuiltDescent);
  TextAscent = pixels(BuiltTextAscent);
  // A clamped ascent takes its raw value along.
  SetRawAscent(std::clamp(BuiltAscent, 8 * MinLineHeight, 8 * MaxLineHeight));
}

void TLine::SetLabelAscents(std::int32_t Ascent, std::int32_t TextAscent, std::int32_t RawAscent) {
  if (!hasExtras_ && Ascent == 0 && TextAscent == 0 && RawAscent == 0) return;
  TLineExtras& extras = editExtras();
  extras.LabelAscent = Ascent;
  extras.LabelTextAscent = TextAscent;
  extras.LabelRawAscent = RawAscent;
}

void TLine::SetNoteRefs(TField* Footnote, TField* Endnote) {
  if (!hasExtras_ && !Footnote && !Endnote) return;
  TLineExtras& extras = editExtras();
  extras.LastFootnoteRef = Footnote;
  extras.LastEndnoteRef = Endnote;
}

void TLine::RelayInto(TLine& Probe, TLayoutContext& Context, bool Screen) const {
  Probe.Par = Par;
  Probe.FirstChar = FirstChar;
  Probe.SetStreamPos(StreamPos());
  Probe.SetStartFormat(StartFormat());
  Probe.Index = Index;
  Probe.SetWidth(Width());
  // The screen measure keeps the line's hyphen; the layout starts as a new line does.
  Probe.Flags = Screen ? (Flags & lnHyphenated) : lnFieldShading;
  const TCharFormat savedFormat = Context.CurrentFormat;
  const bool savedFlag = Context.Zoom.ScreenMeasure;
  Context.Zoom.ScreenMeasure = Screen;
  TCharFormat start = DefaultCharFormat;
  Context.FetchFormat(start, StartFormat());
  start.Size = ScaleLayoutX(start.Size, &Context.Zoom);
  if (start.Kerning > 0) start.Kerning = ScaleLayoutX(start.Kerning, &Context.Zoom);
  Context.CurrentFormat = start;
  SelectLayoutFont(Context, start, lfBuildLine);
  // The tabs of this line's own paragraph: the shared working table holds
  // those of whichever paragraph was laid out last, and is given back.
  TTabManager* tabs = GetTabManager();
  TTabTable savedWorking;
  savedWorking.Assign(tabs->Working);
  const std::int32_t savedTable = tabs->CachedTable, savedInterval = tabs->CachedInterval;
  const TTabTable *savedWorkingTabs = Context.WorkingTabs, *savedOwnTabs = Context.OwnTabs;
  tabs->ForgetCachedTable();
  tabs->BuildParagraphTabs(*Par, Context.Doc ? Context.Doc->DefaultTabWidth : DefaultTabTwips);
  Context.WorkingTabs = &tabs->Working;
  Context.OwnTabs = tabs->GetTable(Par->ParFormat().TabTable);
  // The layout is given the rest of the paragraph, as when the line was
  // built, so that it ends where it did; the screen measure only the line.
  TLayoutCursor cursor{Par->Content.Data + StreamPos(), Screen ? StreamLen() : Par->Content.Size - StreamPos()};
  Probe.Build(Context, cursor);
  if (Screen)
    Probe.Finish(Context);
  else
    Probe.AlignPositions(Context);
  tabs->Working.Assign(savedWorking);
  tabs->CachedTable = savedTable;
  tabs->CachedInterval = savedInterval;
  Context.WorkingTabs = savedWorkingTabs;
  Context.OwnTabs = savedOwnTabs;
  Context.Zoom.ScreenMeasure = savedFlag;
  Context.CurrentFormat = savedFormat;
  Context.Font = nullptr;  // the next selection measures at the caller's size again
}

void TLine::RemakePositions() {
  Flags &= static_cast<std::uint8_t>(~lnPositionsGivenUp);
  const std::size_t n = static_cast<std::size_t>(std::max(0, CharCount())) + 1;
  if (!Par || !Par->Doc || StreamPos() < 0 || StreamPos() > Par->Content.Size) {
    positions_.Fit(n);
    return;
  }
  TLine probe;
  RelayInto(probe, GetDocLayoutContext(*Par->Doc), false);
  // A paragraph changed since the line was laid out (it is laid out again
  // before it is shown) gives as many entries all the same.
  TLinePositions& p = probe.positions_;
  const std::size_t built = std::min(p.size(), static_cast<std::size_t>(std::max(0, probe.CharCount())) + 1);
  const std::int32_t last = built > 0 ? static_cast<std::int32_t>(p[built - 1]) : 0;
  p.resize(std::max(built, n));
  for (std::size_t i = built; i < n; ++i) p[i] = last;
  p.Fit(n);
  positions_ = std::move(p);
}

void TLine::DropPositions() {
  if ((Flags & lnPositionsGivenUp) || !Par || !Par->Doc || (Par->Flags & ParIsLabel) || CharCount() <= 0 ||
      positions_.size() != static_cast<std::size_t>(CharCount()) + 1)
    return;
  if (CharAt(0) == ctRowEnd || Par->Doc->GetStoryOfPar(Par->Index) == StoryHeadersFooters) return;
  positions_ = TLinePositions();
  Flags |= lnPositionsGivenUp;
}

void TLine::MeasureForScreen(TLayoutContext& Context) {
  const std::int32_t hz = Context.Zoom.Horizontal > 0 ? Context.Zoom.Horizontal : 100;
  const std::int32_t vz = Context.Zoom.Vertical > 0 ? Context.Zoom.Vertical : 100;
  const std::int32_t key = (hz << 16) | vz;
  const std::int32_t count = CharCount();
  if (ScreenWidths().Key() == key && static_cast<std::int32_t>(ScreenWidths().size()) >= count) return;

  // Lay the same characters out again with fonts at the zoomed size.
  const TLinePositions& Positions = this->Positions();
  std::vector<std::int32_t> z(static_cast<size_t>(count), 0);
  if (Par && StreamPos() >= 0 && StreamEnd() <= Par->Content.Size) {
    TLine probe;
    RelayInto(probe, Context, true);
    const std::int32_t relaid = std::min(count, probe.CharCount());
    for (std::int32_t i = 0; i < relaid; ++i)
      z[static_cast<size_t>(i)] = probe.positions_[static_cast<size_t>(i) + 1] - probe.positions_[static_cast<size_t>(i)];
  }

  TScreenWidths& ScreenWidths = EditScreenWidths();
  ScreenWidths.assign(static_cast<size_t>(count), 0);
  ScreenWidths.SetLeft(static_cast<std::int32_t>(static_cast<std::int64_t>(Positions[0]) * hz / vz / 8));
  std::vector<std::uint8_t> widened(static_cast<size_t>(count), 0);
  auto layoutWidth = [&](std::int32_t I) {
    return static_cast<std::int64_t>(Positions[static_cast<size_t>(I) + 1] - Positions[static_cast<size_t>(I)]);
  };
  std::int64_t s = static_cast<std::int64_t>(Positions[0]) * hz / 800;
  std::int64_t e = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    auto& sw = ScreenWidths[static_cast<size_t>(i)];
    const bool tab = CharAt(i) == scTab;
    if (tab) {
      sw = static_cast<std::int32_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(Positions[static_cast<size_t>(i) + 1]) * hz / 800 - s));
      s += sw;
      e = 0;
      continue;
    }
    const std::int64_t cc = layoutWidth(i) * hz;
    std::int64_t whole = cc / 800, rem = cc % 800;
    if (rem < 0) { rem += 800; --whole; }
    sw = static_cast<std::int32_t>(whole);
    s += sw;
    e += rem;
    const std::int32_t zi = z[static_cast<size_t>(i)];
    if (rem < 160 && hz == vz && sw - zi > std::max(1, zi * 10 / 100)) {
      --sw;
      --s;
      e += 80000 / hz;
    }
    if (e >= 800 || (i == count - 1 && e > 400)) {
      std::int32_t best = -1;
      std::int64_t bestShort = 0, bestRem = 0;
      std::int32_t first = i;
      while (first > 0 && first > i - 5 && CharAt(first - 1) != scTab) --first;
      for (std::int32_t j = first; j <= i; ++j) {
        const std::int64_t sf = z[static_cast<size_t>(j)] - ScreenWidths[static_cast<size_t>(j)];
        std::int64_t r = (layoutWidth(j) * hz) % 800;
        if (r < 0) r += 800;
        if (best < 0 || sf > bestShort) {
          if (best >= 0 && widened[static_cast<size_t>(j)]) continue;
          best = j;
          bestShort = sf;
          bestRem = r;
        } else if (((sf == bestShort && sf > 0) || (sf == 0 && bestShort < 0)) && r > bestRem &&
                   !widened[static_cast<size_t>(j)]) {
          best = j;
          bestShort = sf;
          bestRem = r;
        }
      }
      if (best >= 0 && (bestShort >= 0 || e >= 1040)) {
        ++ScreenWidths[static_cast<size_t>(best)];
        ++s;
        widened[static_cast<size_t>(best)] = 1;
        e -= 800;
      }
    }
  }
  ScreenWidths.SetKey(key);
}

const TScreenWidths TLine::noScreenWidths;

TScreenWidths& TLine::EditScreenWidths() { return editExtras().ScreenWidths; }

void TLine::ReleaseScreenWidths() {
  if (!hasExtras_) return;
  extras()->ScreenWidths.clear();
  dropEmptyExtras();
}

namespace {

// The extras of the lines that have them, by line. Few lines have extras
// (those shown, list labels, lines ending note references), so the many
// others spend no pointer on them. The painter reads a line's measure once
// per character: the last line looked up is remembered.
struct TExtrasTable {
  std::unordered_map<const TLine*, std::unique_ptr<TLineExtras>> ByLine;
  const TLine* LastLine = nullptr;
  TLineExtras* LastExtras = nullptr;
};

TExtrasTable& extrasTable() {
  static auto* table = new TExtrasTable();  // lives to the end of the run, as the pooled lines do
  return *table;
}

}  // namespace

TLineExtras* TLine::extras() const {
  if (!hasExtras_) return nullptr;
  TExtrasTable& t = extrasTable();
  if (t.LastLine != this) {
    t.LastLine = this;
    t.LastExtras = t.ByLine.find(this)->second.get();
  }
  return t.LastExtras;
}

TLineExtras& TLine::editExtras() {
  if (hasExtras_) return *extras();
  TExtrasTable& t = extrasTable();
  std::unique_ptr<TLineExtras>& slot = t.ByLine[this];
  slot = std::make_unique<TLineExtras>();
  hasExtras_ = 1;
  t.LastLine = this;
  t.LastExtras = slot.get();
  return *slot;
}

void TLine::forgetExtras() {
  TExtrasTable& t = extrasTable();
  t.ByLine.erase(this);
  if (t.LastLine == this) t.LastLine = nullptr, t.LastExtras = nullptr;
  hasExtras_ = 0;
}

std::int32_t TLine::StartFormat() const {
  return startFormat_ != WideLineValue ? startFormat_ * CharFormatRecordSize : wide(lwStartFormat);
}

void TLine::SetStartFormat(std::int32_t Offset) {
  // The table holds whole records: the line keeps the record's number.
  if (Offset >= 0 && Offset % CharFormatRecordSize == 0 && Offset / CharFormatRecordSize < WideLineValue)
    setNarrow(startFormat_, lwStartFormat, Offset / CharFormatRecordSize);
  else
    holdWide(startFormat_, lwStartFormat, Offset);
}

void TLine::setWide(std::uint16_t& Slot, TLineWideField F, std::int64_t V) {
  if (V < 0 || V >= WideLineValue) {
    holdWide(Slot, F, static_cast<std::int32_t>(V));
    return;
  }
  if (Slot == WideLineValue) {
    TLineExtras& e = *extras();
    e.Wide[F] = 0;
    e.WideHeld &= static_cast<std::uint8_t>(~(1u << F));
    Slot = static_cast<std::uint16_t>(V);
    dropEmptyExtras();
    return;
  }
  Slot = static_cast<std::uint16_t>(V);
}

void TLine::holdWide(std::uint16_t& Slot, TLineWideField F, std::int32_t V) {
  TLineExtras& e = editExtras();
  e.Wide[F] = V;
  e.WideHeld |= static_cast<std::uint8_t>(1u << F);
  Slot = WideLineValue;
}

std::int32_t TLine::findBoxIndex() const {
  const std::int32_t n = Box ? Box->Lines.Count : 0;
  for (std::int32_t i = MaxHeldBoxIndex; i < n; ++i)
    if (Box->Line(i) == this) return i;
  return n;
}

std::int32_t TLine::StreamEnd() const {
  if (!Par) return StreamPos();
  const TPar& p = *Par;
  const std::int32_t n = p.GetLineCount();
  std::int32_t next = Index + 1;
  if (Index < 0 || Index >= n || p.GetLine(Index)->StreamPos() != StreamPos()) {
    // Not at its place in the list (a list label line painted at its text
    // line's place, or a line past MaxLineIndex): the first line that starts
    // after it follows it. A line measured apart from the list holds its
    // original's place and start.
    std::int32_t lo = 0, hi = n;
    while (lo < hi) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (p.GetLine(mid)->StreamPos() <= StreamPos())
        lo = mid + 1;
      else
        hi = mid;
    }
    next = lo;
  }
  // Never before the start: a line left over from before an edit that cut
  // the stream short reads as empty, past the stream's end.
  return std::max(StreamPos(), next < n ? p.GetLine(next)->StreamPos() : p.Content.Size);
}

std::int32_t TLine::GetCharX(TLayoutContext& Context, std::int32_t Index) {
  MeasureForScreen(Context);
  const TScreenWidths& ScreenWidths = this->ScreenWidths();
  std::int64_t sum = 0;
  const std::int32_t n = std::min(Index, CharCount());
  for (std::int32_t i = 0; i < n; ++i) sum += ScreenWidths[static_cast<size_t>(i)];
  const std::int32_t vz = Context.Zoom.Vertical > 0 ? Context.Zoom.Vertical : 100;
  if (vz != 100) sum = DivRoundHalfUp(sum * 100, vz);
  return ScreenWidths.Left() + static_cast<std::int32_t>(sum);
}

std::int32_t TLine::CharIndexAtX(TLayoutContext& Context, std::int32_t X) {
  MeasureForScreen(Context);
  const TScreenWidths& ScreenWidths = this->ScreenWidths();
  const std::int32_t vz = Context.Zoom.Vertical > 0 ? Context.Zoom.Vertical : 100;
  std::int64_t sum = 0;
  const std::int32_t left = ScreenWidths.Left();
  std::int32_t before = left;
  std::int32_t found = -1;
  const std::int32_t count = CharCount();
  for (std::int32_t b = 0; b < count; ++b) {
    if (b > 0) sum += ScreenWidths[static_cast<size_t>(b) - 1];
    const std::int32_t x = left + static_cast<std::int32_t>(vz == 100 ? sum : DivRoundHalfUp(sum * 100, vz));
    if (x >= X) {
      found = b == 0 ? 0 : (X - before < x - X) ? b - 1 : b;
      break;
    }
    before = x;
  }
  if (found < 0) found = IsLastOfParagraph() && count > 0 ? count - 1 : count;
  if (found > 0 && SplitsPair(found)) {
    // The nearer edge of the pair.
    const std::int32_t left = GetCharX(Context, found - 1), right = GetCharX(Context, found + 1);
    found = X - left < right - X ? found - 1 : found + 1;
  }
  return found;
}

bool TLine::SplitsPair(std::int32_t I) const {
  if (!Par || I <= 0 || CharAt(I - 1) != ctWideChar || CharAt(I) != ctWideChar) return false;
  const TContentCursor high = ContentAt(*Par, FirstChar + I - 1), low = ContentAt(*Par, FirstChar + I);
  return !high.AtEnd() && !low.AtEnd() && high.IsCharRecord() && low.IsCharRecord() &&
         isHighSurrogate(WideCharOfRecord(high.Code(), high.Value())) &&
         isLowSurrogate(WideCharOfRecord(low.Code(), low.Value()));
}

// ---------------------------------------------------------------------------

TLine* AllocLine(TPar* Par, TLayoutContext* Context) {
  TLine* line = freeLines().Pop();
  if (line) {
    TScreenWidths widths;
    if (line->hasExtras_) widths = std::move(line->extras()->ScreenWidths);
    // Made anew in place: its extras and its positions' block go (building
    // takes the spare one).
    line->~TLine();
    new (line) TLine();
    if (!widths.empty()) {
      // The widths' block stays for the line's next measure.
      widths.Forget();
      line->EditScreenWidths() = std::move(widths);
    }
  } else {
    line = newLine();
  }
  line->Par = Par;
  line->Flags = lnFieldShading;
  if (Par && Par->Lines.Count > 0) {
    const auto* prev = static_cast<const TLine*>(Par->Lines.LastItem());
    line->FirstChar = prev->FirstChar + prev->CharCount();
  }
  if (Context) line->SetStartFormat(Context->InternFormat(Context->CurrentFormat));
  return line;
}

void ReleaseLine(TLine* Line) {
  if (!Line) return;
  // Its slot in the box that holds it becomes empty.
  if (TBox* box = Line->Box) {
    const std::int32_t at = Line->BoxIndex();
    if (at < box->Lines.Count && box->Line(at) == Line) box->Lines.PutItem(at, nullptr);
  }
  Line->Box = nullptr;
  Line->Par = nullptr;
  freeLines().Push(Line);
}

bool EndsWithBreak(const TLine* Line) {
  if (!Line || !Line->Par || Line->CharCount() <= 0) return false;
  const std::uint8_t c = Line->CharAt(Line->CharCount() - 1);
  return c >= 6 && c <= 8;
}

bool EndsWithHardBreak(const TLine* Line) {
  if (!Line || !Line->Par || Line->CharCount() <= 0) return false;
  const std::uint8_t c = Line->CharAt(Line->CharCount() - 1);
  if (c == scColumnBreak || c == scPageBreak) return true;
  if (c != ctSectionBreak) return false;
  const auto* section = dynamic_cast<const TSection*>(Line->Par->GetSectionBreak());
  const std::uint8_t kind = section ? section->SectFormat.BreakKind : bkNewPage;
  return kind >= bkNewPage && kind <= bkOddPage;
}

bool IsPageFittedObject(const TLine* Line, const TBox* Box) {
  if (!Line || !(Line->Flags & lnFittedObject) || !Line->Par || Line->Par->ParFormat().InTable) return false;
  const TDoc* doc = Line->Par->Doc;
  if (doc && doc->GetStoryOfPar(Line->Par->Index) != StoryMain) return false;
  const TBox* found = Box ? const_cast<TBox*>(Box)->FindColumnBox() : nullptr;
  const TColumnBox* column = found ? found->AsColumn() : nullptr;
  return column && column->ColumnIndex == -1;
}

void CollectNoteRanges(const TLine* Line, bool Endnotes, TCompoundFragment& Fragment) {
  if (!Line || !Line->Par || !Line->Par->Refs) return;
  const TPar& par = *Line->Par;
  const TMemory& c = par.Content;
  const std::int32_t end = std::min(c.Size, Line->StreamEnd());
  for (TContentCursor k(c, Line->StreamPos()); !k.AtEnd() && k.Pos() < end; k.Next()) {
    if (k.AtText() || k.Code() != ccFieldEnd) continue;
    const TField* f = par.Refs->GetAs<TField>(k.Value());
    if (!f || f->Kind != FieldKindNoteReference || !f->NoteText) continue;
    if ((f->NoteText->IsEndnote != 0) != Endnotes) continue;
    const TFragment& range = f->NoteText->Range;
    if (Fragment.IsEmpty()) {
      Fragment.SetFragment(range.StartPos.Par, range.StartPos.Offset, range.EndPos.Par, range.EndPos.Offset);
    } else {
      TFragment* last = Fragment.GetItem(Fragment.GetCount() - 1);
      if (range.StartPos.Par == last->EndPos.Par + 1)
        last->EndPos = range.EndPos;
      else
        Fragment.Insert(Fragment.GetCount(), range);
    }
  }
}

std::int32_t PaintHeight(const TLine* Line, const TDoc& Doc) {
  if (!Line) return 1;
  std::int32_t h = Doc.ZoomValue(Line->Height);
  const TBox* box = Line->Box;
  if (box && Line->BoxIndex() + 1 < box->Lines.Count) {
    const TLine* next = box->Line(Line->BoxIndex() + 1);
    if (next) h = std::max(h, Doc.TwipsToPixelsX(next->Top - Line->Top));
  }
  return std::max(1, h);
}

bool HoldsSelectedObject(const TLine* Line, const TDoc& Doc) {
  if (!Line || !Line->Par || !IsObjectSelected(Doc)) return false;
  const TFragment& f = *Doc.Selection->GetItem(0);
  return f.StartPos.Par == Line->Par->Index && f.EndPos.Par == Line->Par->Index &&
         f.StartPos.Offset >= Line->FirstChar && f.EndPos.Offset <= Line->FirstChar + Line->CharCount();
}

void GetColumnRange(TLine* Line, TLayoutContext& Context, const TDoc& Doc, std::int32_t X1, std::int32_t X2,
                    std::int32_t& First, std::int32_t& Last) {
  First = Last = 0;
  if (!Line || X1 == X2) return;
  const std::int32_t l = std::min(X1, X2), r = std::max(X1, X2);
  std::int32_t n = Line->CharCount();
  if (Line->IsLastOfParagraph() && n > 0) --n;
  auto x = [&](std::int32_t i) { return Doc.ZoomValue(Line->GetCharX(Context, i)); };
  // The boundary nearest to l (ties to the right).
  First = 0;
  std::int32_t best = std::abs(x(0) - l);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t d = std::abs(x(i) - l);
    if (d <= best) {
      best = d;
      First = i;
    }
  }
  // From First on, the boundary nearest to r (ties to the left).
  Last = First;
  best = std::abs(x(First) - r);
  for (std::int32_t i = First + 1; i <= n; ++i) {
    const std::int32_t d = std::abs(x(i) - r);
    if (d < best) {
      best = d;
      Last = i;
    }
  }
}

bool IsLoneHardBreak(const TLine* Line) { return Line && Line->CharCount() == 1 && EndsWithHardBreak(Line); }

void PositionsToWidths(const std::int32_t* Positions, std::int32_t* Widths, std::int32_t Count) {
  for (std::int32_t i = 0; i < Count; ++i) Widths[i] = Positions[i + 1] - Positions[i];
}

std::int32_t LayoutParLines(TLayoutContext& Context, TPar& Par, std::int32_t Width, std::int32_t FromLine) {
  if (FromLine < 0) FromLine = 0;
  if (FromLine > Par.Lines.Count) FromLine = Par.Lines.Count;
  TCharFormat start = DefaultCharFormat;
  start.Size = ScaleLayoutX(start.Size, &Context.Zoom);
  if (FromLine < Par.Lines.Count) {
    TCharFormat f;
    if (Context.FetchFormat(f, Par.GetLine(FromLine)->StartFormat())) {
      f.Size = ScaleLayoutX(f.Size, &Context.Zoom);
      if (f.Kerning > 0) f.Kerning = ScaleLayoutX(f.Kerning, &Context.Zoom);
      start = f;
    }
  }
  // The new lines start where the kept ones end.
  const std::int32_t at = FromLine > 0 ? Par.GetLine(FromLine - 1)->StreamEnd() : 0;
  for (std::int32_t i = FromLine; i < Par.Lines.Count; ++i) ReleaseLine(Par.GetLine(i));
  Par.Lines.Count = FromLine;
  Context.CurrentFormat = start;
  SelectLayoutFont(Context, start, lfBuildLine);
  TLayoutCursor cursor{Par.Content.Data + at, Par.Content.Size - at};
  do {
    TLine* line = AllocLine(&Par, &Context);
    line->SetWidth(Width);
    line->Index = std::min(Par.Lines.Count, MaxLineIndex);
    line->SetStreamPos(static_cast<std::int32_t>(cursor.Data - Par.Content.Data));
    const std::int32_t left = cursor.Remaining;
    line->Build(Context, cursor);
    Par.Lines.Add(line);
    if (cursor.Remaining == left) break;  // nothing consumed: never loop
  } while (cursor.Remaining > 0);
  for (std::int32_t i = Par.Lines.Count - 1; i >= FromLine; --i) {
    TLine* line = Par.GetLine(i);
    line->Finish(Context);
    TLinePositions& positions = line->HeldPositions();
    const std::size_t n = static_cast<std::size_t>(line->CharCount()) + 1;
    if (Context.LinesLeftUnfitted)
      positions.resize(n);
    else
      positions.Fit(n);
  }
  return Par.Lines.Count;
}
