/*
 * Holds the standard character and paragraph formats and the operations that combine formats field
 * by field. Both kinds of format are treated as rows of 32-bit fields in which FormatUnset means
 * "no value here". Merging keeps what two formats share, subtracting removes what a base already
 * supplies, and filling puts a source's values into the gaps. Fonts, paired indents and line
 * spacing get special handling, because their raw numbers can't be compared one at a time.
 */
#include "document/model/Formats.h"

#include "core/containers/Memory.h"
#include "core/text/FontManager.h"

namespace {

// The records are built by constant expressions, so they hold their values
// before any other start-up code runs.
constexpr std::int32_t usEnglish = 1033;

// The braces zero every field first, so those not assigned below are 0, which is a set value such
// as "not bold" and not an unset one.
constexpr TCharFormat makeDefaultChar(std::int32_t language) {
  TCharFormat f{};
  f.Size = 24;
  f.UnderlineColor = AutoColor;
  f.CharStyle = -1;
  f.Color = AutoColor;
  f.Highlight = AutoColor;
  f.Scale = 100;
  f.Language = language;
  return f;
}

// Each field has to be listed: aggregate initialization would zero any left out, and zero counts
// as a set value. A field added to the structure needs another entry here.
constexpr TCharFormat makeUnsetChar() {
  return TCharFormat{FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset,
                     FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset,
                     FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset,
                     FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset};
}

// Font and size are left open for another format to supply, while the remaining fields are fixed
// and the language is 0.
constexpr TCharFormat makePlainChar() {
  TCharFormat f = makeDefaultChar(0);
  f.Font = FormatUnset;
  f.Size = FormatUnset;
  return f;
}

constexpr TCharFormat makeBoldChar(std::int32_t language) {
  TCharFormat f = makeDefaultChar(language);
  f.Bold = 1;
  return f;
}

constexpr TParFormat makeDefaultPar() {
  TParFormat f{};
  f.LineSpacing = 240;
  f.LineMultiple = 1;
  f.OutlineLevel = 9;
  f.TabTable = -1;
  return f;
}

constexpr TParFormat makeUnsetPar() {
  return TParFormat{FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset,
                    FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset,
                    FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset};
}

// Indents and alignment stay unset on top of the paragraph defaults, so a later fill can supply
// them.
constexpr TParFormat makePardPar() {
  TParFormat f = makeDefaultPar();
  f.FirstIndent = FormatUnset;
  f.LeftIndent = FormatUnset;
  f.RightIndent = FormatUnset;
  f.Alignment = FormatUnset;
  return f;
}

constexpr TParFormat makeWriterPar() {
  TParFormat f = makePardPar();
  f.WidowControl = 1;
  return f;
}

constexpr TParFormat makeCellPar() {
  TParFormat f = makeDefaultPar();
  f.InTable = 1;
  return f;
}

}  // namespace

constinit TCharFormat DefaultCharFormat = makeDefaultChar(usEnglish);
constinit TCharFormat UnsetCharFormat = makeUnsetChar();
constinit TCharFormat PlainCharFormat = makePlainChar();
constinit TCharFormat LayoutCharFormat = makeDefaultChar(usEnglish);
constinit TCharFormat BoldCharFormat = makeBoldChar(usEnglish);
constinit TParFormat DefaultParFormat = makeDefaultPar();
constinit TParFormat UnsetParFormat = makeUnsetPar();
constinit TParFormat PardParFormat = makePardPar();
constinit TParFormat WriterParFormat = makeWriterPar();
constinit TParFormat CellParFormat = makeCellPar();

// Rebuilds every record, discarding changes made to them since start-up, and puts the given
// language in place of US English. PlainCharFormat keeps language 0.
void InitFormatRecords(std::int32_t DefaultLanguage) {
  DefaultCharFormat = makeDefaultChar(DefaultLanguage);
  UnsetCharFormat = makeUnsetChar();
  PlainCharFormat = makePlainChar();
  // This copies the record assigned just above, so DefaultCharFormat must be rebuilt first.
  LayoutCharFormat = DefaultCharFormat;
  BoldCharFormat = makeBoldChar(DefaultLanguage);
  DefaultParFormat = makeDefaultPar();
  UnsetParFormat = makeUnsetPar();
  PardParFormat = makePardPar();
  WriterParFormat = makeWriterPar();
  CellParFormat = makeCellPar();
}

// Different font ids can share one face, so ids are compared first and face ids after that. Unset
// never matches, not even another unset; callers that want two unset fonts to agree compare the
// ids themselves.
bool SameFontFace(std::int32_t FontA, std::int32_t FontB) {
  if (FontA == FormatUnset || FontB == FormatUnset) return false;
  if (FontA == FontB) return true;
  TFontManager* fm = GetFontManager();
  const TRegFont* a = fm->GetFont(FontA);
  const TRegFont* b = fm->GetFont(FontB);
  return a && b && a->FaceId == b->FaceId;
}

// Compares raw values: two unset fields are equal, but two font ids with the same face are not.
bool CharFormatsEqual(const TCharFormat& A, const TCharFormat& B) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (A.Field(i) != B.Field(i)) return false;
  return true;
}

// Reduces Acc to what it has in common with B, so a run of formats is merged by starting from a
// copy of the first. A field once unset stays unset, whatever later formats hold. With sizes 24,
// 24 and 28, the size survives the first merge and is lost in the second.
void MergeCharFormat(TCharFormat& Acc, const TCharFormat& B) {
  if (Acc.Font != B.Font && !SameFontFace(Acc.Font, B.Font)) Acc.Font = FormatUnset;
  // Starts at 1 because field 0 is the font, handled above by face; Acc keeps its own id when the
  // faces match.
  for (int i = 1; i < CharFormatFieldCount; ++i)
    if (Acc.Field(i) != B.Field(i)) Acc.Field(i) = FormatUnset;
}

void FillUnsetCharFormat(TCharFormat& Fmt, const TCharFormat& Source) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (Fmt.Field(i) == FormatUnset) Fmt.Field(i) = Source.Field(i);
}

// Leaves only the differences from Base. FillUnsetCharFormat with the same Base brings the removed
// values back, though a font matched by face returns with Base's id.
void SubtractCharFormat(TCharFormat& Fmt, const TCharFormat& Base) {
  if (Fmt.Font == Base.Font || SameFontFace(Fmt.Font, Base.Font)) Fmt.Font = FormatUnset;
  for (int i = 1; i < CharFormatFieldCount; ++i)
    if (Fmt.Field(i) == Base.Field(i)) Fmt.Field(i) = FormatUnset;
}

bool IsCharFormatUnset(const TCharFormat& Fmt) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (Fmt.Field(i) != FormatUnset) return false;
  return true;
}

// One gap is enough here, whereas IsCharFormatUnset needs every field to be unset.
bool CharFormatHasUnset(const TCharFormat& Fmt) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (Fmt.Field(i) == FormatUnset) return true;
  return false;
}

// Defined here, where TMemory is a complete type, as destroying the owned CellFormats requires.
TParFormatClipboard::TParFormatClipboard() = default;
TParFormatClipboard::~TParFormatClipboard() = default;
TParFormatClipboard ParFormatClipboard;

void SetParFormatClipboard(const TParFormat& ParFormat, const std::string& StyleName) {
  TParFormatClipboard& c = ParFormatClipboard;
  c.ParFormat = ParFormat;
  // Style index, outline level, list and table membership are not carried over with the copied
  // formatting. The style travels by name instead.
  for (int f : {pfStyleIndex, pfOutlineLevel, pfList, pfListLevel, pfInTable}) c.ParFormat.Field(f) = FormatUnset;
  c.StyleName = StyleName;
  // The cell store is created on first use and then reused, so it must be emptied to drop the
  // cells of an earlier copy.
  if (!c.CellFormats) c.CellFormats = std::make_unique<TMemory>();
  c.CellFormats->Clear();
  c.TableKind = 0;
  c.Valid = 1;
}

void MergeParFormat(TParFormat& Acc, const TParFormat& B) {
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (Acc.Field(i) != B.Field(i)) Acc.Field(i) = FormatUnset;
}

void FillUnsetParFormat(TParFormat& Fmt, const TParFormat& Source) {
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (Fmt.Field(i) == FormatUnset) Fmt.Field(i) = Source.Field(i);
}

void SubtractParFormat(TParFormat& Fmt, const TParFormat& Base) {
  // First-line and left indent are removed as a pair, since the first line's position depends on
  // both. With -360/720 against a base of -360/1080, both stay. The exception is a first-line
  // indent of 0 on both sides, which can go by itself.
  if (Fmt.FirstIndent == Base.FirstIndent && Fmt.LeftIndent == Base.LeftIndent) {
    Fmt.FirstIndent = FormatUnset;
    Fmt.LeftIndent = FormatUnset;
  } else if (Fmt.FirstIndent == 0 && Base.FirstIndent == 0) {
    Fmt.FirstIndent = FormatUnset;
  }
  // The number means a multiple or a height depending on LineMultiple, so neither is removed
  // unless both agree.
  if (Fmt.LineSpacing == Base.LineSpacing && Fmt.LineMultiple == Base.LineMultiple) {
    Fmt.LineSpacing = FormatUnset;
    Fmt.LineMultiple = FormatUnset;
  }
  // Starting at pfRightIndent keeps this loop off the paired fields, provided they come before it
  // in field order. Otherwise it would split pairs kept above.
  for (int i = pfRightIndent; i < ParFormatFieldCount; ++i)
    if (Fmt.Field(i) == Base.Field(i)) Fmt.Field(i) = FormatUnset;
}

bool IsParFormatUnset(const TParFormat& Fmt) {
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (Fmt.Field(i) != FormatUnset) return false;
  return true;
}

bool ParFormatsEqual(const TParFormat& A, const TParFormat& B) {
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (A.Field(i) != B.Field(i)) return false;
  return true;
}

// Works on a bare array, so the caller must make sure that it holds Count fields; a Count of 0 or
// less writes nothing.
void FillUnset(std::int32_t* Fields, int Count) {
  for (int i = 0; i < Count; ++i) Fields[i] = FormatUnset;
}
