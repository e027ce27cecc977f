#include "document/model/Formats.h"

#include "core/text/FontManager.h"

namespace {

TCharFormat makeDefaultChar(std::int32_t language) {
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

TCharFormat makeUnsetChar() {
  TCharFormat f;
  FillUnset(&f.Font, CharFormatFieldCount);
  return f;
}

TParFormat makeDefaultPar() {
  TParFormat f{};
  f.LineSpacing = 240;
  f.LineMultiple = 1;
  f.OutlineLevel = 9;
  f.TabTable = -1;
  return f;
}

TParFormat makeUnsetPar() {
  TParFormat f;
  FillUnset(&f.FirstIndent, ParFormatFieldCount);
  return f;
}

constexpr std::int32_t usEnglish = 1033;

}  // namespace

TCharFormat DefaultCharFormat = makeDefaultChar(usEnglish);
TCharFormat UnsetCharFormat = makeUnsetChar();
TCharFormat PlainCharFormat;
TCharFormat LayoutCharFormat;
TCharFormat BoldCharFormat;
TParFormat DefaultParFormat = makeDefaultPar();
TParFormat UnsetParFormat = makeUnsetPar();
TParFormat PardParFormat;
TParFormat WriterParFormat;
TParFormat CellParFormat;

void InitFormatRecords(std::int32_t DefaultLanguage) {
  DefaultCharFormat = makeDefaultChar(DefaultLanguage);
  UnsetCharFormat = makeUnsetChar();
  PlainCharFormat = makeDefaultChar(0);
  PlainCharFormat.Font = FormatUnset;
  PlainCharFormat.Size = FormatUnset;
  LayoutCharFormat = DefaultCharFormat;
  BoldCharFormat = DefaultCharFormat;
  BoldCharFormat.Bold = 1;
  DefaultParFormat = makeDefaultPar();
  UnsetParFormat = makeUnsetPar();
  PardParFormat = makeDefaultPar();
  PardParFormat.FirstIndent = FormatUnset;
  PardParFormat.LeftIndent = FormatUnset;
  PardParFormat.RightIndent = FormatUnset;
  PardParFormat.Alignment = FormatUnset;
  WriterParFormat = PardParFormat;
  WriterParFormat.WidowControl = 1;
  CellParFormat = DefaultParFormat;
  CellParFormat.InTable = 1;
}

namespace {
// The derived records are filled at static start-up too, after the ones above.
const bool formatRecordsReady = (InitFormatRecords(usEnglish), true);
}  // namespace

bool SameFontFace(std::int32_t FontA, std::int32_t FontB) {
  if (FontA == FormatUnset || FontB == FormatUnset) return false;
  if (FontA == FontB) return true;
  TFontManager* fm = GetFontManager();
  const TRegFont* a = fm->GetFont(FontA);
  const TRegFont* b = fm->GetFont(FontB);
  return a && b && a->FaceId == b->FaceId;
}

bool CharFormatsEqual(const TCharFormat& A, const TCharFormat& B) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (A.Field(i) != B.Field(i)) return false;
  return true;
}

void MergeCharFormat(TCharFormat& Acc, const TCharFormat& B) {
  if (Acc.Font != B.Font && !SameFontFace(Acc.Font, B.Font)) Acc.Font = FormatUnset;
  for (int i = 1; i < CharFormatFieldCount; ++i)
    if (Acc.Field(i) != B.Field(i)) Acc.Field(i) = FormatUnset;
}

void FillUnsetCharFormat(TCharFormat& Fmt, const TCharFormat& Source) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (Fmt.Field(i) == FormatUnset) Fmt.Field(i) = Source.Field(i);
}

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

void MergeParFormat(TParFormat& Acc, const TParFormat& B) {
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (Acc.Field(i) != B.Field(i)) Acc.Field(i) = FormatUnset;
}

void FillUnsetParFormat(TParFormat& Fmt, const TParFormat& Source) {
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (Fmt.Field(i) == FormatUnset) Fmt.Field(i) = Source.Field(i);
}

void SubtractParFormat(TParFormat& Fmt, const TParFormat& Base) {
  if (Fmt.FirstIndent == Base.FirstIndent && Fmt.LeftIndent == Base.LeftIndent) {
    Fmt.FirstIndent = FormatUnset;
    Fmt.LeftIndent = FormatUnset;
  } else if (Fmt.FirstIndent == 0 && Base.FirstIndent == 0) {
    Fmt.FirstIndent = FormatUnset;
  }
  if (Fmt.LineSpacing == Base.LineSpacing && Fmt.LineMultiple == Base.LineMultiple) {
    Fmt.LineSpacing = FormatUnset;
    Fmt.LineMultiple = FormatUnset;
  }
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

void FillUnset(std::int32_t* Fields, int Count) {
  for (int i = 0; i < Count; ++i) Fields[i] = FormatUnset;
}
