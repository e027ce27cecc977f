// The e-book package: the size passes, the chapter division and merging, the
// format statistics, the style sheet, the OPF package document, the NCX
// table of contents and the zip with its stored "mimetype" first.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "formats/html/HtmlNames.h"
#include "formats/web/EpubWriter.h"
#include "formats/web/HtmlWriter.h"
#include "codecs/zip/Zip.h"
#include "platform/nls/CodePages.h"

namespace fs = std::filesystem;

namespace {

bool given(std::int32_t V) { return V != FormatUnset; }

// One record for the whole process, built on first use. SaveAsEbook resets and fills it, and
// LastEbookReport hands it out read-only.
TEbookReport& report() {
  static TEbookReport r;
  return r;
}

// The general decimal form with Digits significant digits plus one for each
// digit of the integer part, trailing zeros and point dropped, "." always.
std::string generalNumber(double V, int Digits) {
  // Counts the digits before the point so that the precision applies to the decimals: with Digits
  // 3, 12.3456 runs the loop twice, asks for 5 significant digits and gives 12.346.
  for (double i = std::abs(V); i >= 1; i /= 10) ++Digits;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, Digits);
  return std::string(buf, r.ptr);
}

// Works on absolute values because integer division cuts toward zero, then puts the sign back: 5 *
// 1 / 2 gives 3 and -5 * 1 / 2 gives -3. A zero divisor gives -1.
std::int32_t mulDiv(std::int64_t A, std::int64_t B, std::int64_t C) {
  if (C == 0) return -1;
  const std::int64_t p = A * B;
  // Rounded half away from zero.
  const std::int64_t q = (p >= 0) == (C > 0) ? (std::abs(p) + std::abs(C) / 2) / std::abs(C)
                                              : -((std::abs(p) + std::abs(C) / 2) / std::abs(C));
  return static_cast<std::int32_t>(q);
}

// Can go byte by byte because the bytes of a multi-byte UTF-8 character are all above the ASCII
// range and match none of the cases. Quotes matter in attributes alone, which TXmlOut puts between
// double quotes.
std::string xmlEscape(std::string_view Utf8, bool Attribute) {
  std::string out;
  out.reserve(Utf8.size());
  for (char c : Utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (Attribute) out += "&quot;";
        else out += c;
        break;
      default: out += c;
    }
  }
  return out;
}
std::string xmlText(const std::u16string& Text) { return xmlEscape(WideToUtf8(Text), false); }
std::string xmlAttr(const std::string& Utf8) { return xmlEscape(Utf8, true); }

// The primary language ids and their codes, first match wins.
struct TLangCode {
  std::int32_t Id;
  const char* Code;
};
// The order counts where an id stands twice: 26 is listed as "hr" and later as "sh", and the
// search in EpubLanguageCode returns "hr".
constexpr TLangCode LangCodes[] = {
    {54, "af"}, {1, "ar"},  {77, "as"}, {44, "az"}, {35, "be"}, {2, "bg"},  {69, "bn"}, {3, "ca"},  {5, "cs"},
    {6, "da"},  {7, "de"},  {8, "el"},  {9, "en"},  {10, "es"}, {37, "et"}, {45, "eu"}, {41, "fa"}, {11, "fi"},
    {56, "fo"}, {12, "fr"}, {86, "gl"}, {71, "gu"}, {13, "he"}, {57, "hi"}, {26, "hr"}, {14, "hu"}, {43, "hy"},
    {33, "id"}, {15, "is"}, {16, "it"}, {17, "ja"}, {55, "ka"}, {63, "kk"}, {75, "kn"}, {18, "ko"}, {96, "ks"},
    {64, "ky"}, {118, "la"}, {39, "lt"}, {38, "lv"}, {47, "mk"}, {76, "ml"}, {80, "mn"}, {78, "mr"}, {62, "ms"},
    {97, "ne"}, {19, "nl"}, {20, "no"}, {72, "or"}, {21, "pl"}, {22, "pt"}, {24, "ro"}, {25, "ru"}, {79, "sa"},
    {89, "sd"}, {26, "sh"}, {27, "sk"}, {36, "sl"}, {28, "sq"}, {29, "sv"}, {65, "sw"}, {73, "ta"}, {74, "te"},
    {30, "th"}, {31, "tr"}, {68, "tt"}, {34, "uk"}, {32, "ur"}, {67, "uz"}, {42, "vi"}, {4, "zh"}};
// Pins the number of rows, so a row added or lost by accident stops the build; change the number
// together with the table.
static_assert(std::size(LangCodes) == 71);

// Indexed by the margin unit option in StyleSheet, which limits the index to 5. Reordering the
// names would change the meaning of stored settings.
const char* const EbookUnitNames[] = {"%", "in", "cm", "em", "pt", "px"};

std::string lowerAscii(std::string S) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can be.
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Removes one trailing semicolon, so the CSS builders can end each declaration with one and still
// close the rule without it.
std::string trimSemicolon(std::string S) {
  if (!S.empty() && S.back() == ';') S.pop_back();
  return S;
}

// Pads to three digits, so 7 gives "007.html"; from 1000 on the name simply grows longer.
std::string chapterFileName(std::int32_t N) {
  std::string s = std::to_string(N);
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return s + ".html";
}

// Takes the primary language id, as in LangCodes. AddNotesChapters uses the label for an untitled
// first chapter when the book has more than one chapter.
std::u16string titlePageLabel(std::int32_t PrimaryLang) {
  switch (PrimaryLang) {
    case 7: return u"Titelblatt";
    case 10: return u"T\u00EDtulo p\u00E1gina";
    case 12: return u"Page titre";
    case 16: return u"Titolo pagina";
    case 19: return u"Titelblad";
    case 20: return u"Tittelblad";
    case 22: return u"P\u00E1gina de t\u00EDtulo";
    case 29: return u"Titel siden";
    default: return u"Title page";
  }
}

}  // namespace

// ---- the pieces ----------------------------------------------------------------------------------

const TEbookReport& LastEbookReport() { return report(); }

// Judges by the text from the last dot on, in any letter case: "Book.EPUB" passes, "book.epub.bak"
// and a name without a dot do not.
bool IsEbookName(std::string_view FileName) {
  const std::size_t dot = FileName.rfind('.');
  return dot != std::string_view::npos && lowerAscii(std::string(FileName.substr(dot))) == ".epub";
}

// Shared by the whole process. WritePackage asks MakeGuid for the book's identifier when it is set
// and falls back to MakeGuidText when it is not.
TEbookHooks& EbookHooks() {
  static TEbookHooks hooks;
  return hooks;
}

// A size in half points times 10 is the size in twips, so the em value is Twips / (size * 10).
// With size 22, 720 twips give "3.273em", 110 give ".5em" and -110 give "-.5em". A size of 0
// counts as 22, which also avoids a division by zero.
std::string EpubLength(std::int32_t Twips, std::int32_t SizeInHalfPoints) {
  if (SizeInHalfPoints == 0) SizeInHalfPoints = 22;
  const double v = static_cast<double>(Twips) / SizeInHalfPoints * 0.1;
  std::string s = generalNumber(v, 3);
  if (s == "0" || s == "-0") return "0";
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s + "em";
}

const char* EpubLanguageCode(std::int32_t Language) {
  // The low ten bits of a Windows language id are the primary language: 1033 is 0x409 and leaves
  // 9, "en". The region bits are dropped, and a language not in the table also becomes "en".
  const std::int32_t primary = Language & 0x3FF;
  for (const TLangCode& l : LangCodes)
    if (l.Id == primary) return l.Code;
  return "en";
}

// Moves the last word to the front for the sort name: "First Middle Last" becomes "Last, First
// Middle". A name that has a comma counts as inverted already and, like a single word, is returned
// with just its outer blanks removed.
std::u16string InvertAuthorName(std::u16string_view Name) {
  std::size_t a = 0, b = Name.size();
  while (a < b && Name[a] == u' ') ++a;
  while (b > a && Name[b - 1] == u' ') --b;
  const std::u16string_view name = Name.substr(a, b - a);
  if (name.find(u',') != std::u16string_view::npos) return std::u16string(name);
  const std::size_t blank = name.rfind(u' ');
  if (blank == std::u16string_view::npos) return std::u16string(name);
  std::size_t first = blank;
  while (first > 0 && name[first - 1] == u' ') --first;
  return std::u16string(name.substr(blank + 1)) + u", " + std::u16string(name.substr(0, first));
}

// Reduces a format to what the style sheet can express. Formats that differ solely in a dropped
// field then become equal keys and share one class in the statistics, so changing this changes
// both the class numbers and the sheet.
void NormalizeEpubCharFormat(TCharFormat& F) {
  // With font saving at 0 the font goes first, so the search for a registered font below is
  // skipped and no key differs by font.
  if (Options.LoadSave.EbookFntSave == 0) F.Font = FormatUnset;
  if (given(F.Font))
    if (TFontManager* fm = GetFontManager())
      if (const TRegFont* font = fm->GetFont(F.Font)) {
        // The registered font of the same face with the lowest character set.
        std::int32_t best = F.Font, bestCharset = font->Charset;
        // The comparison is strict, so on equal character sets the earlier choice stays. The
        // result is one font number for a face however many character sets it is registered with.
        for (std::int32_t i = 0; i < fm->Fonts.Count; ++i) {
          const TRegFont* other = fm->GetFont(i);
          if (other->FaceId == font->FaceId && other->Charset < bestCharset) {
            best = i;
            bestCharset = other->Charset;
          }
        }
        F.Font = best;
      }
  // These folds must come before the loop that clears the fields they read: double strike survives
  // as strike, shadow as bold. Automatic, embossed and engraved text all take color 0, so
  // automatic and explicit black become one format.
  if (F.DoubleStrike == 1) F.Strike = 1;
  if (F.Shadow == 1) F.Bold = 1;
  if (F.Color == AutoColor || F.Emboss == 1 || F.Engrave == 1) F.Color = 0;
  for (int field : {cfDoubleStrike, cfUnderlineColor, cfCharStyle, cfSmallCaps, cfAllCaps, cfShadow, cfOutline,
                    cfEmboss, cfEngrave, cfScale, cfKerning, cfLanguage})
    F.Field(field) = FormatUnset;
}

// Writes a declaration for each given field and nothing for an unset one, so subtracting a base
// format beforehand shortens the rule. Size is the font size in half points that the em lengths
// are measured against.
std::string EpubParFormatToCss(const TParFormat& F, std::int32_t Size) {
  std::string css;
  auto length = [&](const char* Name, std::int32_t Twips) { css += std::string(Name) + EpubLength(Twips, Size) + ";"; };
  if (given(F.FirstIndent)) length("text-indent:", F.FirstIndent);
  if (given(F.LeftIndent)) length("margin-left:", F.LeftIndent);
  if (given(F.LineSpacing)) {
    // A proportional spacing counts 240 as one line, so 360 becomes 150%. Otherwise a negative
    // value is a height whose absolute value is written as a length, and the remaining values
    // become plain single spacing.
    if (given(F.LineMultiple) && F.LineMultiple != 0) css += "line-height:" + std::to_string(mulDiv(F.LineSpacing, 100, 240)) + "%;";
    else if (F.LineSpacing < 0) length("line-height:", -F.LineSpacing);
    else css += "line-height:1;";
  }
  if (given(F.RightIndent)) length("margin-right:", F.RightIndent);
  // The range test protects the lookup in HtmlAlignNames from a value the table does not cover.
  if (given(F.Alignment) && F.Alignment >= 0 && F.Alignment < HtmlAlignNameCount)
    css += std::string("text-align:") + HtmlAlignNames[F.Alignment] + ";";
  if (given(F.KeepWithNext)) css += std::string("page-break-after:") + CssBreakValues[F.KeepWithNext ? 1 : 0] + ";";
  if (given(F.KeepTogether)) css += std::string("page-break-inside:") + CssBreakValues[F.KeepTogether ? 1 : 0] + ";";
  // The flag plus one is the number of lines kept together: 1 gives widows:2 and orphans:2, while
  // 0 gives 1 and so lifts the reader's own default.
  if (given(F.WidowControl))
    css += "widows:" + std::to_string(F.WidowControl + 1) + ";orphans:" + std::to_string(F.WidowControl + 1) + ";";
  if (given(F.SpaceBefore)) length("margin-top:", F.SpaceBefore);
  if (given(F.SpaceAfter)) length("margin-bottom:", F.SpaceAfter);
  return trimSemicolon(css);
}

// Two sizes serve as em base. ContextSize is that of the surrounding element, against which CSS
// measures font-size; runSize is the run's own, against which CSS measures letter-spacing and
// vertical-align. BaseSize stands in for the run when its size is unset.
std::string EpubCharFormatToCss(const TCharFormat& F, std::int32_t LineHeight, bool PercentMode,
                                std::int32_t ContextSize, std::int32_t BaseSize) {
  std::int32_t runSize = given(F.Size) ? F.Size : BaseSize;
  // Superscript and subscript text is written at 65 percent: 24 half points become 16, rounded
  // from 15.6.
  if (F.Script == 1 || F.Script == 2) runSize = mulDiv(runSize, 65, 100);
  std::string css;
  if (given(F.Font))
    if (const TRegFont* font = GetFontManager()->GetFont(F.Font)) {
      std::string face;
      GetRegFontFaceName(font, face);
      // The face name goes into a declaration, sometimes between quotes, and these characters
      // would end the string, the declaration or the rule too early.
      std::erase_if(face, [](char c) { return c == ';' || c == '{' || c == '}' || c == '<' || c == '>' || c == '"' || c == '\\'; });
      css += "font-family:" + (face.find(' ') != std::string::npos ? "\"" + face + "\"" : face);
      const TFontFamily* family = font->Bound ? GetFontManager()->GetFamily(font->Family) : nullptr;
      if (family && font->Charset != 2) {
        static const char* const generic[] = {nullptr, "serif", "sans-serif", "monospace", "cursive", "fantasy"};
        // The upper four bits pick the generic fallback family: 0x22 gives 2, "sans-serif". A
        // value of 0 or above 5 adds none, which also keeps the null entry at index 0 from being
        // used.
        const std::int32_t kind = (family->PitchAndFamily >> 4) & 0xF;
        if (kind >= 1 && kind <= 5) css += std::string(",") + generic[kind];
      }
      css += ";";
    }
  if (given(F.Size)) {
    // The rules for tags give the size in percent of 22 half points, so 24 gives 109%. The rules
    // for runs give it in em of the context: 24 in a context of 22 gives "1.091em". The factor 10
    // turns half points into twips.
    if (PercentMode) css += "font-size:" + std::to_string(mulDiv(100, F.Size, 22)) + "%;";
    else css += "font-size:" + EpubLength(runSize * 10, ContextSize) + ";";
    // The line height is written inside the branch for a given size. A caller that needs it must
    // therefore set the size too, as StyleSheet does.
    if (given(LineHeight)) css += "line-height:" + std::to_string(mulDiv(LineHeight, 100, 240)) + "%;";
  }
  if (given(F.Bold)) css += F.Bold ? "font-weight:bold;" : "font-weight:normal;";
  if (given(F.Italic)) css += F.Italic ? "font-style:italic;" : "font-style:normal;";
  if (given(F.Color)) css += "color:" + ColorToHtml(F.Color == AutoColor ? 0 : F.Color) + ";";
  if (given(F.Highlight))
    css += "background:" + (F.Highlight == AutoColor ? std::string("transparent") : ColorToHtml(F.Highlight)) + ";";
  if (given(F.Script))
    css += F.Script == 0 ? "vertical-align:baseline;" : F.Script == 1 ? "vertical-align:super;" : "vertical-align:sub;";
  if (given(F.Spacing)) css += "letter-spacing:" + EpubLength(F.Spacing, runSize) + ";";
  if (given(F.Raise))
    css += F.Raise == 0 ? std::string("vertical-align:baseline;") : "vertical-align:" + EpubLength(F.Raise * 20, runSize) + ";";
  const bool underline = given(F.Underline), strike = given(F.Strike);
  // CSS has one property for both lines, so they are written together. If one is given as off and
  // the other is on, the one that is on is named; "none" appears when at least one is given and
  // neither is on.
  if (underline || strike) {
    const bool u = underline && F.Underline != 0, s = strike && F.Strike != 0;
    css += std::string("text-decoration:") + (!u && !s ? "none;" : !u ? "line-through;" : s ? "underline line-through;" : "underline;");
  }
  return trimSemicolon(css);
}

// ---- the writer: facts of paragraphs -------------------------------------------------------------

TEpubWriter::TEpubWriter(TDoc& ADoc, const std::string& FileName, const TSaveDocAsEbook_Options& Options)
    : Doc(ADoc), Target(FileName), Meta(Options) {}

TEpubWriter::~TEpubWriter() = default;

TPar* TEpubWriter::Par(std::int32_t Index) const { return Doc.GetPar(Index); }

// Depends on MainLast, so Prepare must have set it. Paragraphs of the notes lie beyond it and give
// 0, which also sends them to the body context in the statistics.
std::int32_t TEpubWriter::HeadingId(std::int32_t Index) const {
  if (Index < 0 || Index > MainLast || !Doc.Styles) return 0;
  const TStyle* style = Doc.Styles->GetStyle(Par(Index)->ParFormat().StyleIndex);
  return style && style->IsHeading() ? style->BuiltInId : 0;
}

// Counts from the highest heading level the book uses: if the smallest id is 2, HeadingBase is 1,
// so id 2 gives level 0 and id 3 gives 1. A paragraph that is no heading gets 9, deeper than any
// heading.
std::int32_t TEpubWriter::RelativeLevel(std::int32_t Index) const {
  const std::int32_t id = HeadingId(Index);
  return id == 0 ? 9 : id - HeadingBase - 1;
}

bool TEpubWriter::IsNavigationOnlyHeading(std::int32_t Index) const {
  return Index <= MainLast && ::IsNavigationOnlyHeading(Doc, Index);
}

// True for the paragraphs of a table after its first one. Chapters use it to keep a table whole: a
// table may open a chapter but is not divided by one.
bool TEpubWriter::ContinuesTable(std::int32_t Index) const {
  return TableStart[static_cast<std::size_t>(Index)] >= 0 && TableStart[static_cast<std::size_t>(Index)] < Index;
}

// The first character decides: it must be a picture or object that is no rule and is either fitted
// to the page or the book's cover. CoverObject must be known by then, or the cover would be
// divided like ordinary text.
bool TEpubWriter::IsFullPagePicture(std::int32_t Index) const {
  if (TableStart[static_cast<std::size_t>(Index)] >= 0) return false;
  for (TContentCursor k(Par(Index)->Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) return false;
    if (!k.IsCharRecord()) continue;
    if (k.Code() != ccPicture && k.Code() != ccObject) return false;
    const auto* object = Doc.Refs.GetAs<TDocObject>(k.Value());
    if (!object || !object->Params || object->IsHorizontalRule()) return false;
    return object->Params->ZoomToFitPage || object == CoverObject;
  }
  return false;
}

// Names the places where a file must begin whatever the sizes are: a page break before the
// paragraph, a page or column break as its first character, or a preceding section break of a page
// kind. Paragraph 0 is excluded because it opens a chapter anyway.
bool TEpubWriter::IsHardChapterStart(std::int32_t Index) const {
  if (Index <= 0) return false;
  if (!ContinuesTable(Index)) {
    const TPar* par = Par(Index);
    if (given(par->ParFormat().PageBreakBefore) && par->ParFormat().PageBreakBefore) return true;
    // An empty paragraph has no first character to read.
    if (par->GetLength() > 0) {
      const std::uint8_t first = par->CharText().Data[0];
      if (first == scPageBreak || first == scColumnBreak) return true;
    }
  }
  // A section's break kind is that of the break that ends it.
  if (const auto* s = dynamic_cast<const TSection*>(Par(Index - 1)->GetSectionBreak()))
    if (s->SectFormat.BreakKind >= bkNewPage && s->SectFormat.BreakKind <= bkOddPage) return true;
  // A heading that ends the main text is kept in a chapter of its own, so that AddNotesChapters
  // can hand it over to the notes behind it.
  return Index == MainLast && HeadingId(Index) != 0 && HasNotes;
}

TParFormat TEpubWriter::EffectiveParFormat(std::int32_t Index) const {
  const TPar* par = Par(Index);
  TParFormat f = par->ParFormat();
  // The first paragraph of a story has nothing above it, so its space of -20 becomes 0 even when
  // the layout holds a value.
  const bool firstOfStory = Index == Doc.GetStoryFirstPar(Doc.GetStoryOfPar(Index));
  if (f.SpaceBefore == -20 && firstOfStory) f.SpaceBefore = 0;
  else if (par->LayoutSpaceBefore >= 0) f.SpaceBefore = par->LayoutSpaceBefore;
  else if (f.SpaceBefore == -20) f.SpaceBefore = 0;
  // A space of -20 is not a length and would reach the style sheet as a negative margin. The
  // layout's value replaces it, or 0 where the layout has none, which a negative number shows.
  if (par->LayoutSpaceAfter >= 0) f.SpaceAfter = par->LayoutSpaceAfter;
  else if (f.SpaceAfter == -20) f.SpaceAfter = 0;
  return f;
}

// Copies just the fields that EpubParFormatToCss can write and leaves the rest unset, so
// paragraphs that differ elsewhere share a class. It looks up the paragraph's chapter and
// therefore needs the chapters to be divided first.
TParFormat TEpubWriter::ReducedParFormat(std::int32_t Index) const {
  const TParFormat e = EffectiveParFormat(Index);
  TParFormat f = UnsetParFormat;
  for (int field : {pfFirstIndent, pfLeftIndent, pfLineSpacing, pfLineMultiple, pfRightIndent, pfAlignment,
                    pfKeepWithNext, pfKeepTogether, pfWidowControl, pfSpaceBefore, pfSpaceAfter})
    f.Field(field) = e.Field(field);
  const std::int32_t c = ChapterIndexOfPar(Index);
  // A paragraph in a picture chapter loses its spaces and takes a fixed alignment, whatever the
  // document says, so the picture has the page to itself.
  if (c >= 0 && Chapters[static_cast<std::size_t>(c)].Picture) {
    f.SpaceBefore = 0;
    f.SpaceAfter = 0;
    f.Alignment = 1;
  }
  return f;
}

// Gives the proportional line spacing that goes into a run's key. It is unset when the whole book
// is single spaced or the spacing is not proportional, so such paragraphs add no separate keys.
// SingleSpaced must be set by then.
std::int32_t TEpubWriter::LineHeightOf(std::int32_t Index) const {
  if (SingleSpaced) return FormatUnset;
  const TParFormat& f = Par(Index)->ParFormat();
  return given(f.LineMultiple) && f.LineMultiple != 0 && given(f.LineSpacing) ? f.LineSpacing : FormatUnset;
}

// A list paragraph that HTML cannot number or mark itself has its label written out as text. The
// statistics count those characters too.
bool TEpubWriter::WritesLabelAsText(std::int32_t Index) const {
  const TPar* par = Par(Index);
  return par->GetList() && par->LabelPar && !IsHtmlListItem(Index);
}

// Bullets are judged one by one here, while numbered lists are judged as a whole by
// FindEligibleLists, which must run first. Headings are excluded because they are written as
// heading tags, not as list items.
bool TEpubWriter::IsHtmlListItem(std::int32_t Index) const {
  if (Options.LoadSave.EbookForceManualLists) return false;
  const TPar* par = Par(Index);
  const TAutoList* list = par->GetList();
  if (!list || HeadingId(Index) != 0) return false;
  const TListLevel* level = list->GetLevel(par->ParFormat().ListLevel);
  if (!level) return false;
  if (IsBulletNumberStyle(level->NumberStyle)) {
    if (level->PictureBullet != 0) return true;
    // Apart from picture bullets, a bullet must be a single character in a font of character set
    // 2; other bullet texts stay written labels.
    if (level->LevelText.size() != 1) return false;
    const std::int32_t font = level->LabelCharFormat.Font;
    const TRegFont* f = given(font) ? GetFontManager()->GetFont(font) : nullptr;
    return f && f->Charset == 2;
  }
  return std::find(EligibleLists.begin(), EligibleLists.end(), list) != EligibleLists.end();
}

// Joins the list label and the text into one line for the table of contents. Tabs, line breaks and
// nonbreaking spaces become blanks, other control characters are dropped, and blanks at both ends
// go. A heading without visible text gives an empty title.
std::u16string TEpubWriter::HeadingTitle(std::int32_t Index) const {
  TPar* par = Par(Index);
  std::u16string title;
  if (par->LabelPar) {
    title = par->LabelPar->GetWideText();
    for (char16_t& c : title)
      if (c < 32) c = u' ';
  }
  const std::u16string text = par->GetWideText();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character bytes run parallel to the wide text, so one index serves both. A byte below 32
    // is a control code, except ctWideChar, whose real character is in the wide text.
    const std::uint8_t b = par->CharText().Data[i];
    if (b >= 32 || b == ctWideChar) title += text[i];
    else if (b == scTab || b == scLineBreak || b == scNonBreakingSpace) title += u' ';
  }
  while (!title.empty() && title.back() == u' ') title.pop_back();
  std::size_t a = 0;
  while (a < title.size() && title[a] == u' ') ++a;
  return title.substr(a);
}

// ---- preparing ---------------------------------------------------------------------------------

void TEpubWriter::Prepare() {
  // The order matters: the layout must exist before its spaces are read, list numbers must be
  // current before labels and numbers are used, and MainLast must be set before HeadingId is
  // asked.
  PaginateIfNeeded(Doc);
  if (DocServices().RenumberLists) DocServices().RenumberLists(&Doc);
  MainLast = Doc.GetStoryLastPar(StoryMain);
  // The footnote paragraphs and then the endnote paragraphs are counted on directly after the main
  // text, so one index runs through all of them.
  NotesLast = MainLast + Doc.StoryParCounts[StoryFootnotes] + Doc.StoryParCounts[StoryEndnotes];
  HasNotes = NotesLast > MainLast;
  LangId = Doc.DocCharFormat.Language & 0x3FF;
  Lang = EpubLanguageCode(Doc.DocCharFormat.Language);
  // Starts at 10, above every heading id counted, so a book without headings is recognized by the
  // value left unchanged.
  std::int32_t smallest = 10;
  for (std::int32_t p = 0; p <= MainLast; ++p)
    if (const std::int32_t id = HeadingId(p)) smallest = std::min(smallest, id);
  HeadingBase = smallest == 10 ? 0 : smallest - 1;

  TableStart.assign(static_cast<std::size_t>(NotesLast + 1), -1);
  for (std::int32_t p = 0; p <= NotesLast;) {
    if (!IsParInTable(Doc, p)) {
      ++p;
      continue;
    }
    TFragment range;
    GetCachedTableRows(Doc, p, range);
    // The end is at least p, so the loop moves on even if the reported range lies before it, and
    // at most NotesLast, the end of the vector. A table in paragraphs 4 to 6 stores 4 three times
    // and the search goes on at 7.
    const std::int32_t end = std::min(std::max(range.EndPos.Par, p), NotesLast);
    for (std::int32_t q = p; q <= end; ++q) TableStart[static_cast<std::size_t>(q)] = p;
    p = end + 1;
  }

  // The index is refreshed before positions are taken, since a field's position in it becomes the
  // number in its anchor, "#a" plus that number.
  Doc.UpdateFieldIndex();
  FieldIds.clear();
  for (std::int32_t i = 0; Doc.Fields && i < Doc.Fields->Count; ++i) FieldIds.emplace(Doc.Fields->Get<TField>(i), i);
  const bool enclose = Options.LoadSave.Flags & lsEbookEncloseNoteRefs;
  NoteOpen = enclose ? "{" : "";
  NoteClose = enclose ? "}" : "";
  // Comes last but before any chapter is divided, because IsFullPagePicture compares objects with
  // the cover found here.
  FindCoverAndTargets();
}

void TEpubWriter::FindCoverAndTargets() {
  CoverObject = FindBookCover(Doc, CoverPar);

  TocTarget = nullptr;
  StartTarget = nullptr;
  // Looks at the first table of contents field and no further, as finding it sets TocTarget and so
  // ends the loop.
  for (std::int32_t i = 0; Doc.Fields && i < Doc.Fields->Count && !TocTarget; ++i) {
    TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType != ftToc) continue;
    // A bookmark that starts exactly where the field does is preferred, so the link can use its
    // anchor.
    for (std::int32_t j = 0; j < Doc.Fields->Count; ++j) {
      TField* b = Doc.Fields->Get<TField>(j);
      if (b->Kind == FieldKindBookmark && b->Range.StartPos.Par == f->Range.StartPos.Par &&
          b->Range.StartPos.Offset == f->Range.StartPos.Offset)
        TocTarget = b;
    }
    if (!TocTarget) TocTarget = f;  // an anchor of its own at the field
    // The first hyperlink inside the table of contents leads to its first entry, which is taken as
    // the beginning of the text. The search ends at that hyperlink even if it names no bookmark,
    // and at the first field that starts after the table.
    for (std::int32_t j = i + 1; j < Doc.Fields->Count && !StartTarget; ++j) {
      TField* h = Doc.Fields->Get<TField>(j);
      if (h->Range.StartPos.Par > f->Range.EndPos.Par) break;
      if (h->Kind != FieldKindCode || h->FieldType != ftHyperlink) continue;
      std::u16string target, bookmark, tip;
      ParseHyperlinkInstruction(h->Instruction, target, bookmark, tip);
      if (!bookmark.empty()) StartTarget = FindBookmark(Doc, bookmark);
      break;
    }
  }
  // Bookmarks with these names overrule what was derived from the field, with "start" before
  // "text".
  if (TField* toc = FindBookmark(Doc, u"toc")) TocTarget = toc;
  if (TField* start = FindBookmark(Doc, u"start")) StartTarget = start;
  else if (TField* text = FindBookmark(Doc, u"text")) StartTarget = text;
}

// ---- chapters ----------------------------------------------------------------------------------

void TEpubWriter::DivideChapters(std::int64_t Limit, std::int32_t& BoundaryCount) {
  Chapters.clear();
  // Sizes here are characters, not the bytes of the finished file. SaveAsEbook closes the gap by
  // lowering the limit and trying again.
  auto size = [&](std::int32_t P) { return static_cast<std::int64_t>(Par(P)->GetLength()); };
  std::int32_t p = 0;
  while (p <= MainLast) {
    TEpubChapter c;
    c.FirstPar = p;
    c.Hard = IsHardChapterStart(p);
    c.Size = size(p);
    // The picture gets a chapter of its own, and Forced keeps the merging from joining anything to
    // it.
    if (IsFullPagePicture(p)) {
      c.Picture = c.Forced = true;
      ++p;
    } else {
      ++p;
      while (p <= MainLast && (HeadingId(p) == 0 || ContinuesTable(p))) {
        const bool keepTable = ContinuesTable(p);
        // With a limit of 100, paragraphs of 60, 30 and 20 give a chapter of 90 and a new one at
        // the third. Paragraphs that continue a table skip the test, so a chapter can exceed the
        // limit through a table or through a single long first paragraph.
        if (!keepTable && (c.Size + size(p) > Limit || IsFullPagePicture(p) || IsHardChapterStart(p))) break;
        c.Size += size(p);
        ++p;
      }
      // A navigation-only heading directly before a full-page picture takes the picture into its
      // chapter, so the heading provides the title for the picture page. Picture stays false here,
      // which is what lets the title be set below.
      if (p == c.FirstPar + 1 && IsNavigationOnlyHeading(c.FirstPar) && p <= MainLast && IsFullPagePicture(p)) {
        c.Size += size(p);
        c.Forced = true;
        ++p;
      }
    }
    if (!c.Picture && HeadingId(c.FirstPar) != 0) c.Title = HeadingTitle(c.FirstPar);
    Chapters.push_back(std::move(c));
  }
  // An empty main text still yields one chapter, since AddNotesChapters reads the first one
  // without asking.
  if (Chapters.empty()) {
    TEpubChapter c;
    Chapters.push_back(c);
  }

  // A chapter right after a heading of a higher level belongs to that heading.
  for (std::size_t i = 1; i < Chapters.size(); ++i) {
    TEpubChapter& c = Chapters[i];
    const std::int32_t before = c.FirstPar - 1;
    // For a part heading directly followed by a chapter heading, the second chapter joins the
    // first. If that one is itself joined, its head is used, so a series of headings ends at one
    // head.
    if (!c.Forced && !c.Hard && !Chapters[i - 1].Forced && HeadingId(before) != 0 &&
        RelativeLevel(before) < RelativeLevel(c.FirstPar))
      c.Head = Chapters[i - 1].Head >= 0 ? Chapters[i - 1].Head : static_cast<std::int32_t>(i - 1);
  }
  // Counts the boundaries that are free to move, before the merging removes any. SaveAsEbook reads
  // the count to choose its next pass.
  BoundaryCount = 0;
  for (std::size_t i = 1; i < Chapters.size(); ++i)
    if (Chapters[i].Head < 0 && !Chapters[i].Forced && !Chapters[i].Hard) ++BoundaryCount;
  MergeChaptersBySize(Limit);
}

void TEpubWriter::MergeChaptersBySize(std::int64_t Limit) {
  // Units: the chapters not merged yet, with the sizes of the chapters merged into them.
  std::vector<std::size_t> units;
  std::vector<std::int64_t> sizes;
  for (std::size_t i = 0; i < Chapters.size(); ++i) {
    if (Chapters[i].Head >= 0) {
      // The first chapter cannot have a head, so a unit is present whenever a size is added to the
      // last one.
      sizes.back() += Chapters[i].Size;
      continue;
    }
    units.push_back(i);
    sizes.push_back(Chapters[i].Size);
  }
  const std::size_t n = units.size();
  auto chapter = [&](std::size_t U) -> TEpubChapter& { return Chapters[units[U]]; };
  // Gives -1 for a unit that does not open with a heading, which keeps it apart from level 0, the
  // book's highest headings.
  auto headingLevel = [&](std::size_t U) {
    return HeadingId(chapter(U).FirstPar) != 0 && !chapter(U).Picture ? RelativeLevel(chapter(U).FirstPar) : -1;
  };
  // Chains as runs of units [start, end).
  using TChains = std::vector<std::pair<std::size_t, std::size_t>>;
  // A chain is a run of units that may share a file. Forced units belong to no chain, a hard unit
  // begins a new one, and with ByHeadings so does every unit with a heading of level 0.
  auto makeChains = [&](bool ByHeadings) {
    TChains chains;
    std::size_t u = 0;
    while (u < n) {
      if (chapter(u).Forced) {
        ++u;
        continue;
      }
      std::size_t e = u + 1;
      while (e < n && !chapter(e).Forced && !chapter(e).Hard && (!ByHeadings || headingLevel(e) != 0)) ++e;
      chains.emplace_back(u, e);
      u = e;
    }
    return chains;
  };
  auto total = [&](std::size_t A, std::size_t B) {
    std::int64_t t = 0;
    for (std::size_t u = A; u < B; ++u) t += sizes[u];
    return t;
  };
  auto fits = [&](const TChains& Chains) {
    return std::all_of(Chains.begin(), Chains.end(), [&](const auto& c) { return total(c.first, c.second) <= Limit; });
  };
  std::vector<std::size_t> head(n);
  // A unit that is its own head gets its own file; this is the state of units nothing is merged
  // into or out of.
  for (std::size_t u = 0; u < n; ++u) head[u] = u;
  // Tries the coarsest division first: whole runs between hard starts. If one of them is too
  // large, all are divided at the highest headings, and if a chain is still too large, the units
  // are packed one after another.
  TChains chains = makeChains(false);
  if (!fits(chains)) chains = makeChains(true);
  if (fits(chains)) {
    for (const auto& [a, b] : chains)
      for (std::size_t u = a + 1; u < b; ++u) head[u] = a;
  } else {
    for (const auto& [a, b] : chains) {
      std::size_t start = a;
      std::int64_t running = sizes[a];
      bool open = true;
      // With a limit of 100 and heading units of 40, 50, 30 and 60, the first two share a file of
      // 90, the third does not fit and starts another, and the fourth joins it for 90 again.
      for (std::size_t u = a + 1; u < b; ++u) {
        if (open && running + sizes[u] <= Limit) {
          head[u] = start;
          running += sizes[u];
          continue;
        }
        // The first one that does not fit starts a chain of its own when it
        // opens with a heading; otherwise it stands alone.
        start = u;
        running = sizes[u];
        // A unit without a heading that does not fit closes the chain, so the next unit cannot
        // join it. That next unit finds the chain closed, starts anew and opens it again, with or
        // without a heading.
        open = headingLevel(u) >= 0 || !open;
      }
    }
  }
  for (std::size_t u = 0; u < n; ++u)
    if (head[u] != u) {
      const std::int32_t h = static_cast<std::int32_t>(units[head[u]]);
      // The range runs up to the next unit and so includes the chapters already joined to this
      // one; they must move to the new head with it.
      for (std::size_t i = units[u]; i < (u + 1 < n ? units[u + 1] : Chapters.size()); ++i) Chapters[i].Head = h;
    }
  for (TEpubChapter& c : Chapters)
    if (c.Head >= 0)
      while (Chapters[static_cast<std::size_t>(c.Head)].Head >= 0) c.Head = Chapters[static_cast<std::size_t>(c.Head)].Head;
  std::int32_t number = 0;
  // Numbers are given to chapters with their own file alone, so the file names run on without
  // gaps. Merged chapters get their names in AddNotesChapters.
  for (TEpubChapter& c : Chapters)
    if (c.Head < 0) c.FileName = chapterFileName(++number);
}

void TEpubWriter::AddNotesChapters(std::int64_t Limit) {
  NotesFirstChapter = -1;
  if (HasNotes) {
    std::int32_t p = MainLast + 1;
    std::int32_t chunk = 0;
    // Packs the notes by the same limit as the text. The first paragraph is taken whatever its
    // size, so the loop advances, and a table is not divided.
    while (p <= NotesLast) {
      TEpubChapter c;
      c.Notes = true;
      c.FirstPar = p;
      c.Size = Par(p)->GetLength();
      ++p;
      while (p <= NotesLast && (ContinuesTable(p) || c.Size + Par(p)->GetLength() <= Limit)) c.Size += Par(p++)->GetLength();
      ++chunk;
      c.FileName = chunk == 1 ? "notes.html" : "notes" + std::to_string(chunk) + ".html";
      if (chunk == 1 && !Chapters.empty()) {
        // A main text that ends with a heading gives that heading to the notes.
        TEpubChapter& last = Chapters.back();
        // Starts from a last chapter that has its own file and checks that it consists of headings
        // alone, as in a closing "Notes" heading.
        bool allHeadings = last.Head < 0;
        for (std::int32_t q = last.FirstPar; allHeadings && q <= MainLast; ++q) allHeadings = HeadingId(q) != 0;
        // The notes take over the first paragraph, title and hard start, and the old chapter goes.
        // Heads point backwards, so none can refer to the removed last entry. A sole chapter is
        // kept.
        if (allHeadings && Chapters.size() > 1) {
          c.FirstPar = last.FirstPar;
          c.Title = last.Title;
          c.Hard = last.Hard;
          Chapters.pop_back();
        }
      }
      // Read before the chapter is appended, so the size is the index it is about to get.
      if (NotesFirstChapter < 0) NotesFirstChapter = static_cast<std::int32_t>(Chapters.size());
      Chapters.push_back(std::move(c));
    }
  }
  // Merged chapters are reached through the anchor at their first paragraph.
  MergedStarts.assign(static_cast<std::size_t>(NotesLast + 2), false);
  for (TEpubChapter& c : Chapters)
    if (c.Head >= 0) {
      // Gives a name such as "003.html#ncx57". MergedStarts marks paragraph 57 as needing that
      // anchor.
      c.FileName = Chapters[static_cast<std::size_t>(c.Head)].FileName + "#ncx" + std::to_string(c.FirstPar);
      MergedStarts[static_cast<std::size_t>(c.FirstPar)] = true;
    }
  TEpubChapter& first = Chapters.front();
  if (first.Title.empty() && !first.Picture && !IsNavigationOnlyHeading(first.FirstPar))
    first.Title = Chapters.size() == 1 ? Meta.Title : titlePageLabel(LangId);
  // The sentinel begins one past the last paragraph, so the end of any chapter is the start of the
  // next entry. Loops over real chapters must therefore stop one entry early.
  TEpubChapter sentinel;
  sentinel.FirstPar = NotesLast + 1;
  sentinel.FileName.clear();
  Chapters.push_back(std::move(sentinel));
  // The cover page.
  if (CoverObject)
    for (std::size_t i = 0; i + 1 < Chapters.size(); ++i) {
      TEpubChapter& c = Chapters[i];
      if (c.Head >= 0 || c.Notes) continue;
      const std::int32_t end = Chapters[i + 1].FirstPar;
      // The chapter must contain the cover paragraph and either begin with it or be a picture
      // chapter, with or without its navigation heading. A cover in the middle of ordinary text
      // marks no chapter.
      if (c.FirstPar <= CoverPar && CoverPar < end && (c.FirstPar == CoverPar || c.Picture || c.Forced)) c.Cover = true;
    }
}

// A binary search, which relies on the first paragraphs ascending and on the sentinel being in
// place. The result is replaced by its head, so the index names a chapter with a file of its own,
// or is -1 when there is none.
std::int32_t TEpubWriter::ChapterIndexOfPar(std::int32_t Index) const {
  if (Chapters.empty()) return -1;
  // The last entry whose first paragraph is at or before Index (the sentinel excluded).
  std::int32_t lo = 0, hi = static_cast<std::int32_t>(Chapters.size()) - 2, found = -1;
  while (lo <= hi) {
    const std::int32_t mid = (lo + hi) / 2;
    if (Chapters[static_cast<std::size_t>(mid)].FirstPar <= Index) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (found >= 0 && Chapters[static_cast<std::size_t>(found)].Head >= 0) found = Chapters[static_cast<std::size_t>(found)].Head;
  return found;
}

std::string TEpubWriter::ChapterOfPar(std::int32_t Index) const {
  const std::int32_t c = ChapterIndexOfPar(Index);
  return c < 0 ? std::string() : Chapters[static_cast<std::size_t>(c)].FileName;
}

// ---- statistics --------------------------------------------------------------------------------

TEpubCharKey TEpubWriter::KeyOf(const TCharFormat& Format) const {
  TEpubCharKey key;
  // The key is cleared before it is filled because keys are compared as raw bytes, in CharClass
  // with memcmp, and stray padding would make equal formats differ.
  std::memset(&key, 0, sizeof key);
  key.Format = Format;
  NormalizeEpubCharFormat(key.Format);
  key.LineHeight = FormatUnset;
  return key;
}

// Finds the numbered lists an HTML ordered list can reproduce. The judgment covers the whole book:
// one unsuitable paragraph drops the list everywhere, so its items do not end up half numbered by
// the reader and half by written labels.
void TEpubWriter::FindEligibleLists() {
  EligibleLists.clear();
  if (Options.LoadSave.EbookForceManualLists) return;
  std::vector<const void*> dropped;
  for (std::int32_t p = 0; p <= NotesLast; ++p) {
    const TPar* par = Par(p);
    const TAutoList* list = par->GetList();
    if (!list) continue;
    const bool known = std::find(EligibleLists.begin(), EligibleLists.end(), list) != EligibleLists.end();
    // A list is judged by its first level when it first appears. Dropped lists are remembered, or
    // a later paragraph would admit them again.
    if (!known && std::find(dropped.begin(), dropped.end(), list) == dropped.end()) {
      const TListLevel& l0 = list->LevelDefs[0];
      const bool numbered = !IsBulletNumberStyle(l0.NumberStyle) &&
                            ((l0.NumberStyle >= 0 && l0.NumberStyle <= 4) || l0.NumberStyle == 22);
      // The label must be the number placeholder followed by a period, counting from 1, with a tab
      // behind it.
      const bool eligible = numbered && l0.StartAt == 1 && l0.LevelText == std::u16string(1, char16_t(0)) + u"." &&
                            l0.Follow == ListFollowTab;
      if (eligible) EligibleLists.push_back(list);
      else dropped.push_back(list);
    }
    if (std::find(EligibleLists.begin(), EligibleLists.end(), list) == EligibleLists.end()) continue;
    const bool otherLevel = !list->SingleLevel && par->ParFormat().ListLevel != 0;
    const bool noHanging = !(given(par->ParFormat().FirstIndent) && par->ParFormat().FirstIndent < 0);
    // An item numbered 2 or higher must directly follow another paragraph of its list. With items
    // 1 and 2, a plain paragraph and then item 3, the HTML list would end and restart at 1, so the
    // list is dropped.
    const bool interrupted = par->ListState().ListNumber >= 2 && p > 0 && Par(p - 1)->GetList() != list;
    if (otherLevel || noHanging || interrupted) {
      EligibleLists.erase(std::find(EligibleLists.begin(), EligibleLists.end(), list));
      dropped.push_back(list);
    }
  }
}

void TEpubWriter::GatherStatistics() {
  TParFormat merged = Par(0)->ParFormat();
  for (std::int32_t p = 1; p <= NotesLast; ++p) MergeParFormat(merged, Par(p)->ParFormat());
  SingleSpaced = merged.LineSpacing == 240 && merged.LineMultiple == 1;
  // Must run before the loop below, since both IsHtmlListItem and WritesLabelAsText depend on the
  // eligible lists.
  FindEligibleLists();

  Contexts.clear();
  // Ten contexts: 0 for body text and one for each heading id from 1 to 9, indexed directly by
  // HeadingId.
  for (int i = 0; i < 10; ++i) {
    auto c = std::make_unique<TEpubContext>();
    c->Pars = std::make_unique<TFrequencyMemList>(static_cast<std::int32_t>(sizeof(TParFormat)));
    c->Chars = std::make_unique<TFrequencyMemList>(static_cast<std::int32_t>(sizeof(TEpubCharKey)));
    Contexts.push_back(std::move(c));
  }
  ListItems = std::make_unique<TFrequencyMemList>(static_cast<std::int32_t>(sizeof(TEpubListKey)));
  NoteNumbers.assign(FieldIds.size() + 1, 0);
  std::int32_t noteCounters[2] = {0, 0};

  for (std::int32_t p = 0; p <= NotesLast; ++p) {
    TPar* par = Par(p);
    TEpubContext& ctx = *Contexts[static_cast<std::size_t>(HeadingId(p))];
    ctx.Used = true;
    const TParFormat pf = ReducedParFormat(p);
    ctx.Pars->Add(&pf, 1);
    const std::int32_t lineHeight = LineHeightOf(p);
    TCharFormat cur = Doc.DocCharFormat;
    std::int32_t count = 0;
    // Adds the finished run weighted by its number of characters, so the most frequent key is the
    // format of most text, not of most runs.
    auto addRun = [&]() {
      if (count <= 0) return;
      TEpubCharKey key = KeyOf(cur);
      key.LineHeight = lineHeight;
      ctx.Chars->Add(&key, count);
      // Small capitals are no longer in the key, so the same run is also entered at 80 percent of
      // its size, 18 for 22, which gives the reduced letters a class to use.
      if (given(cur.SmallCaps) && cur.SmallCaps) {
        key.Format.Size = mulDiv(given(key.Format.Size) ? key.Format.Size : Doc.DocCharFormat.Size, 80, 100);
        ctx.Chars->Add(&key, count);
      }
      count = 0;
    };
    if (WritesLabelAsText(p)) count += par->LabelPar->GetLength();
    for (TContentCursor k(par->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText()) {
        count += static_cast<std::int32_t>(k.Text().size());
        continue;
      }
      const std::uint8_t code = k.Code();
      if (code <= ccLastFormat) {
        // The run is closed before the format changes, or its characters would be counted under
        // the new format.
        addRun();
        if (code == cfFont) {
          // A change to another font number of the same face is ignored, so it does not create a
          // second key.
          if (!SameFontFace(cur.Font, k.Value())) cur.Font = k.Value();
        } else {
          cur.Field(code) = k.Value();
        }
      } else if (IsCharCode(code)) {
        ++count;
      } else if (code == ccFieldStart) {
        auto* f = Doc.Refs.GetAs<TField>(k.Value());
        // Footnotes and endnotes are counted separately in the order their references occur, and
        // the number is stored under the reference's field id.
        if (f && f->Kind == FieldKindNoteReference && (f->NoteFlags & nfAutoNumbered)) {
          const auto id = FieldIds.find(f);
          if (id != FieldIds.end()) NoteNumbers[static_cast<std::size_t>(id->second)] = ++noteCounters[f->IsEndnote ? 1 : 0];
        }
      }
    }
    addRun();
    if (IsHtmlListItem(p)) {
      TEpubListKey item;
      std::memset(&item, 0, sizeof item);
      item.Format = pf;
      // The first-line indent is left out because the list marker takes its place; items differing
      // in it alone share a class.
      item.Format.FirstIndent = FormatUnset;
      const TAutoList* list = par->GetList();
      item.NumberStyle = list->GetLevel(par->ParFormat().ListLevel)->NumberStyle;
      item.Level = list->SingleLevel ? 0 : par->ParFormat().ListLevel;
      ListItems->Add(&item, 1);
    }
  }

  for (auto& c : Contexts) {
    // A context that is unused or has no characters falls back to the document's format, so its
    // default and base size can be read without a test.
    if (!c->Used || c->Chars->MaxIndex < 0) {
      c->Default = KeyOf(Doc.DocCharFormat);
      c->BaseSize = given(c->Default.Format.Size) ? c->Default.Format.Size : 22;
      continue;
    }
    // The format of most characters becomes the rule of the tag itself, so most text needs no
    // class and no span.
    const auto* heaviest = static_cast<const TEpubCharKey*>(c->Chars->RecordAt(c->Chars->MaxIndex));
    c->Default = *heaviest;
    c->DefaultIndex = c->Chars->MaxIndex;
    const TCharFormat& f = heaviest->Format;
    const bool decorated = (given(f.Underline) && f.Underline) || (given(f.Strike) && f.Strike) ||
                           (given(f.Highlight) && f.Highlight != AutoColor);
    // Lines and backgrounds must not come from the tag, because CSS does not let an inner element
    // remove its parent's text decoration. The default loses them and becomes class 0, a format
    // with no record, so record 4 becomes class 5.
    if (decorated) {
      c->Default.Format.Underline = 0;
      c->Default.Format.Strike = 0;
      c->Default.Format.Highlight = AutoColor;
      c->Shift = 1;
      c->DefaultIndex = 0;
    }
    c->BaseSize = given(c->Default.Format.Size) ? c->Default.Format.Size : 22;
    // The formats whose difference from the default says nothing need no class.
    c->NoClass.assign(static_cast<std::size_t>(c->Chars->Records->Count + c->Shift), false);
    c->NoClass[static_cast<std::size_t>(c->DefaultIndex)] = true;
    for (std::int32_t j = 0; j < c->Chars->Records->Count; ++j) {
      const std::size_t cls = static_cast<std::size_t>(j + c->Shift);
      if (static_cast<std::int32_t>(cls) == c->DefaultIndex) continue;
      TEpubCharKey key = *static_cast<const TEpubCharKey*>(c->Chars->RecordAt(j));
      // Kept before the subtraction, which unsets a size equal to the default's.
      const std::int32_t ownSize = key.Format.Size;
      SubtractCharFormat(key.Format, c->Default.Format);
      if (key.Format.Script == FormatUnset && (c->Default.Format.Script == 1 || c->Default.Format.Script == 2)) {
      }
      if ((key.Format.Script == 1 || key.Format.Script == 2 || (given(key.Format.Script) ? false : (c->Default.Format.Script == 1 || c->Default.Format.Script == 2))) && !given(key.Format.Size))
        key.Format.Size = ownSize;
      if (key.LineHeight == c->Default.LineHeight) key.LineHeight = FormatUnset;
      // Nothing left after the subtraction means the text looks the same without a class.
      c->NoClass[cls] = IsCharFormatUnset(key.Format) && !given(key.LineHeight);
    }
  }
}

// Gives -1 when the text needs no class: its key is the context's default, is not in the
// statistics or was marked in NoClass. Otherwise the number matches the rule StyleSheet writes
// under the same index.
std::int32_t TEpubWriter::CharClass(const TEpubCharKey& Key) const {
  const TEpubContext& c = *Contexts[static_cast<std::size_t>(Context)];
  if (std::memcmp(&Key, &c.Default, sizeof Key) == 0) return -1;
  const std::int32_t j = c.Chars->IndexOf(&Key);
  if (j < 0) return -1;
  const std::int32_t cls = j + c.Shift;
  if (cls == c.DefaultIndex || c.NoClass[static_cast<std::size_t>(cls)]) return -1;
  return cls;
}

void TEpubWriter::CopyFonts() {
  FontFiles.clear();
  if (Options.LoadSave.EbookFntSave != 2) return;
  // The exceptions are stored a face a line, each line end as "||".
  std::vector<std::string> exceptions;
  const std::string& stored = Options.LoadSave.EbookFntEmbedEx;
  // "Face One||Face Two" gives two names. A "||" at the end leaves an empty piece, which is
  // skipped, and the loop leaves when no further separator is found.
  for (std::size_t at = 0; at <= stored.size();) {
    const std::size_t bar = stored.find("||", at);
    const std::string face = stored.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    if (!face.empty()) exceptions.push_back(lowerAscii(face));
    if (bar == std::string::npos) break;
    at = bar + 2;
  }
  auto isException = [&](const std::string& Face) {
    return std::find(exceptions.begin(), exceptions.end(), lowerAscii(Face)) != exceptions.end();
  };
  TStringList names;
  TList files;
  ListFontFiles(names, files);
  std::vector<std::string> seen;
  // Goes through the recorded formats rather than the document, so a font is copied only if some
  // counted text uses it.
  for (const auto& c : Contexts)
    for (std::int32_t j = 0; c->Used && j < c->Chars->Records->Count; ++j) {
      const TCharFormat& f = static_cast<const TEpubCharKey*>(c->Chars->RecordAt(j))->Format;
      if (!given(f.Font)) continue;
      std::string face;
      GetRegFontFaceName(GetFontManager()->GetFont(f.Font), face);
      if (face.empty() || isException(face)) continue;
      const bool bold = given(f.Bold) && f.Bold, italic = given(f.Italic) && f.Italic;
      // Bold counts 1 and italic 2, and the file must have exactly that style: a bold italic run
      // needs an entry with style 3.
      const std::int32_t style = (bold ? 1 : 0) | (italic ? 2 : 0);
      for (std::int32_t n = 0; n < names.Count; ++n) {
        if (lowerAscii(names.Get(n)) != lowerAscii(face)) continue;
        // The object stored with a name is not a pointer but the index of its entry in files.
        const auto* entry = files.Get<TFontFileEntry>(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(names.GetObject(n))));
        if (!entry || entry->Style != style) continue;
        std::string ext = fs::path(entry->FileName).extension().string();
        for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".ttf" && ext != ".otf") continue;
        std::string name = fs::path(entry->FileName).filename().string();
        // The name goes into the style sheet's url() without quotes, where a blank would break it.
        std::erase(name, ' ');
        // Several formats can lead to the same file; it is copied and declared once.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) break;
        seen.push_back(name);
        std::ifstream in(entry->FileName, std::ios::binary);
        if (!in) break;
        Files["Ops/fonts/" + name] = std::string(std::istreambuf_iterator<char>(in), {});
        std::string cleanFace = face;
        std::erase_if(cleanFace, [](char ch) { return ch == '"' || ch == '\\' || ch == ';' || ch == '{' || ch == '}'; });
        FontFiles.emplace_back(name, "@font-face{font-family:\"" + cleanFace + "\";font-style:" +
                                         (italic ? "italic" : "normal") + ";font-weight:" + (bold ? "bold" : "normal") +
                                         ";src:url(fonts/" + name + ")}");
        break;
      }
    }
  // The entries are freed here, after the last use of the pointers taken from the list.
  for (std::int32_t i = 0; i < files.Count; ++i) delete files.Get<TFontFileEntry>(i);
}

// ---- style sheet, OPF, NCX -------------------------------------------------------------------------

std::string TEpubWriter::StyleSheet(bool AfterChapters) const {
  std::vector<std::string> lines;
  for (const auto& f : FontFiles) lines.push_back(f.second);
  const TLoadSaveOptions& ls = Options.LoadSave;
  if (ls.Flags & lsEbookPageMargins) {
    // Limits the stored unit to the last name, so an unexpected setting cannot read past the
    // table.
    const char* unit = EbookUnitNames[std::min<std::size_t>(ls.EbookMargUnit, 5)];
    std::string rule = "@page{margin-left:" + ls.EbookMargL + unit + ";margin-right:" + ls.EbookMargR + unit +
                       ";margin-top:" + ls.EbookMargT + unit + ";margin-bottom:" + ls.EbookMargB + unit + "}";
    // The margins are stored as text and may have a decimal comma; "2,5" becomes "2.5". The rule
    // contains no other commas that this could hurt.
    std::replace(rule.begin(), rule.end(), ',', '.');
    lines.push_back(rule);
    lines.push_back("body{margin:0}");
  }
  lines.push_back("a{text-decoration:inherit;color:inherit}");
  TCharFormat docDefault = Doc.DocCharFormat;
  NormalizeEpubCharFormat(docDefault);
  TParFormat docPar = DefaultParFormat;
  for (int level = 0; level < 10; ++level) {
    const TEpubContext& c = *Contexts[static_cast<std::size_t>(level)];
    if (!c.Used) continue;
    const std::string tag = level == 0 ? "p" : "h" + std::to_string(level);
    TCharFormat f = c.Default.Format;
    // States differences from the document's default, then puts font and size back in full, since
    // the tag rule is where the text gets them from.
    SubtractCharFormat(f, docDefault);
    f.Font = c.Default.Format.Font;
    f.Size = c.Default.Format.Size;
    // Readers show headings bold on their own, so a heading that is not bold must say so.
    if (level > 0 && !(given(c.Default.Format.Bold) && c.Default.Format.Bold)) f.Bold = 0;
    if (f.Color == 0) f.Color = FormatUnset;
    // Script and raise are not put on the tag, as they would shift the whole paragraph.
    f.Script = FormatUnset;
    f.Raise = FormatUnset;
    const std::string decl = EpubCharFormatToCss(f, FormatUnset, true, c.BaseSize, c.BaseSize);
    // HTML has h1 to h6 and no more, so levels 7 to 9 are written as classes such as ".h7".
    lines.push_back((level > 6 ? "." : "") + tag + "{" + decl + "}");
    if (level == 0 && ListItems->Records->Count > 0 && !ls.EbookForceManualLists) {
      lines.push_back("ol,ul{margin:0}");
      lines.push_back("li{" + decl + "}");
      lines.push_back(".linone{list-style-type:none}");
    }
    for (std::int32_t k = 0; k < c.Pars->Records->Count; ++k) {
      TParFormat pf = *static_cast<const TParFormat*>(c.Pars->RecordAt(k));
      const TParFormat own = pf;
      SubtractParFormat(pf, docPar);
      // Indents, spaces and widow control are stated even when they equal the default, because the
      // reader's own style for the tag would otherwise show through.
      for (int field : {pfFirstIndent, pfLeftIndent, pfRightIndent, pfWidowControl, pfSpaceBefore, pfSpaceAfter})
        pf.Field(field) = own.Field(field);
      lines.push_back("." + tag + std::to_string(k) + "{" + EpubParFormatToCss(pf, c.BaseSize) + "}");
    }
  }
  const std::int32_t liSize = Contexts[0]->BaseSize;
  for (std::int32_t j = 0; j < ListItems->Records->Count; ++j) {
    const auto& item = *static_cast<const TEpubListKey*>(ListItems->RecordAt(j));
    const char* type = "decimal";
    switch (item.NumberStyle) {
      case 1: type = "upper-roman"; break;
      case 2: type = "lower-roman"; break;
      case 3: type = "upper-alpha"; break;
      case 4: type = "lower-alpha"; break;
      case 22: type = "decimal-leading-zero"; break;
      default:
        // Bullets change with the level in a cycle of three: level 0 is a disc, 1 a circle, 2 a
        // square, and 3 a disc again.
        if (item.NumberStyle >= 23 && item.NumberStyle != 255)
          type = item.Level % 3 == 1 ? "circle" : item.Level % 3 == 2 ? "square" : "disc";
    }
    TParFormat pf = item.Format;
    const TParFormat own = pf;
    SubtractParFormat(pf, docPar);
    for (int field : {pfLeftIndent, pfRightIndent, pfWidowControl, pfSpaceBefore, pfSpaceAfter}) pf.Field(field) = own.Field(field);
    pf.FirstIndent = FormatUnset;
    const std::string rest = EpubParFormatToCss(pf, liSize);
    lines.push_back(".li" + std::to_string(j) + "{list-style-type:" + type + (rest.empty() ? "" : ";" + rest) + "}");
  }
  for (int level = 0; level < 10; ++level) {
    const TEpubContext& c = *Contexts[static_cast<std::size_t>(level)];
    if (!c.Used) continue;
    const std::string tag = level == 0 ? "" : "h" + std::to_string(level);
    const std::int32_t count = c.Chars->Records->Count + c.Shift;
    for (std::int32_t cls = 0; cls < count; ++cls) {
      // The same test as in CharClass, so a class has a rule exactly when it can be handed out.
      // With a shift of 1 it also skips class 0, whose record index would be -1.
      if (cls == c.DefaultIndex || c.NoClass[static_cast<std::size_t>(cls)]) continue;
      TEpubCharKey key = *static_cast<const TEpubCharKey*>(c.Chars->RecordAt(cls - c.Shift));
      const std::int32_t ownSize = key.Format.Size;
      SubtractCharFormat(key.Format, c.Default.Format);
      const bool script = key.Format.Script == 1 || key.Format.Script == 2;
      // EpubCharFormatToCss writes the reduced size of raised and lowered text when a size is
      // given, so the run's own size is restored after the subtraction unset it. The line height
      // below needs the size for the same reason.
      if (script && !given(key.Format.Size)) key.Format.Size = ownSize;
      const std::int32_t lineHeight = key.LineHeight == c.Default.LineHeight ? FormatUnset : key.LineHeight;
      if (given(lineHeight) && !given(key.Format.Size)) key.Format.Size = ownSize;
      // Body text gives names such as ".t5", a run in a first-level heading ".th15", the level
      // followed by the class.
      lines.push_back(".t" + tag + std::to_string(cls) + "{" +
                      EpubCharFormatToCss(key.Format, lineHeight, false, c.BaseSize, c.BaseSize) + "}");
    }
  }
  // The cell and rule styles are complete after the chapters are written, so WritePackage asks for
  // them after its loop.
  if (AfterChapters) {
    for (std::size_t i = 0; i < CellStyles.size(); ++i)
      lines.push_back(".td" + std::to_string(i) + "{" + trimSemicolon(CellStyles[i]) + "}");
    for (std::size_t i = 0; i < RuleStyles.size(); ++i)
      lines.push_back(".hr" + std::to_string(i) + "{" + trimSemicolon(RuleStyles[i]) + "}");
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

namespace {

// A small writer of the package's XML: a CR LF before every element and
// before the end tag of every element that has children.
class TXmlOut {
 public:
  // The markup written so far. Callers may also append ready markup to it, as is done with the
  // picture items and the navPoints.
  std::string Text;
  void Open(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& Attrs = {}) {
    Text += "\r\n<" + Name + attrs(Attrs) + ">";
    // Remembers the name for Close, so each Open needs one Close, in nested order.
    stack_.push_back(Name);
  }
  void Close() {
    Text += "\r\n</" + stack_.back() + ">";
    stack_.pop_back();
  }
  void Empty(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& Attrs) {
    Text += "\r\n<" + Name + attrs(Attrs) + "/>";
  }
  // Keeps the value on one line with its tags, so no line break becomes part of the text.
  void Element(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& Attrs,
               const std::u16string& Value) {
    Text += "\r\n<" + Name + attrs(Attrs) + ">" + xmlText(Value) + "</" + Name + ">";
  }

 private:
  static std::string attrs(const std::vector<std::pair<std::string, std::string>>& Attrs) {
    std::string s;
    for (const auto& [name, value] : Attrs) s += " " + name + "=\"" + xmlAttr(value) + "\"";
    return s;
  }
  std::vector<std::string> stack_;
};

}  // namespace

// A field without an id gives an empty string, which callers take as no link. For a bookmark in
// the chapter being written the bare anchor is enough; the package document passes false because
// its links need the file name.
std::string TEpubWriter::LinkToField(const TField* Field, bool Bookmark) const {
  const auto id = FieldIds.find(Field);
  if (id == FieldIds.end()) return std::string();
  const std::string anchor = "#a" + std::to_string(id->second);
  const std::int32_t chapter = ChapterIndexOfPar(Field->Range.StartPos.Par);
  if (Bookmark && chapter == ChapterIndex) return anchor;
  return (chapter >= 0 ? Chapters[static_cast<std::size_t>(chapter)].FileName : std::string()) + anchor;
}

std::string TEpubWriter::ContentOpf() const {
  TXmlOut x;
  x.Open("package", {{"xmlns", "http://www.idpf.org/2007/opf"}, {"version", "2.0"}, {"unique-identifier", "BookId"}});
  x.Open("metadata", {{"xmlns:dc", "http://purl.org/dc/elements/1.1/"}, {"xmlns:opf", "http://www.idpf.org/2007/opf"}});
  x.Element("dc:title", {}, Meta.Title);
  const std::u16string author = Meta.Author.empty() ? u"Anonymous" : Meta.Author;
  x.Element("dc:creator", {{"opf:file-as", WideToUtf8(InvertAuthorName(author))}, {"opf:role", "aut"}}, author);
  if (!Meta.Subject.empty()) x.Element("dc:subject", {}, Meta.Subject);
  if (!Meta.Description.empty()) x.Element("dc:description", {}, Meta.Description);
  if (!Meta.Publisher.empty()) x.Element("dc:publisher", {}, Meta.Publisher);
  if (!Meta.Date.empty()) x.Element("dc:date", {}, Meta.Date);
  // The id must match the package's unique-identifier attribute, and the text must equal the
  // dtb:uid that TocNcx writes.
  x.Element("dc:identifier", {{"id", "BookId"}}, Utf8ToWide(Identifier));
  x.Element("dc:language", {}, Utf8ToWide(Lang));
  if (!Meta.Coverage.empty()) x.Element("dc:coverage", {}, Meta.Coverage);
  if (!Meta.Rights.empty()) x.Element("dc:rights", {}, Meta.Rights);
  if (!Meta.Price.empty()) x.Empty("meta", {{"name", "price"}, {"content", WideToUtf8(Meta.Price)}});
  std::string coverFile;
  for (std::size_t i = 0; i + 1 < Chapters.size(); ++i)
    if (Chapters[i].Cover) coverFile = Chapters[i].FileName;
  if (CoverObject) x.Empty("meta", {{"name", "cover"}, {"content", "cover"}});
  x.Close();
  x.Open("manifest");
  x.Empty("item", {{"id", "ncx"}, {"href", "toc.ncx"}, {"media-type", "application/x-dtbncx+xml"}});
  x.Empty("item", {{"id", "style"}, {"href", "style.css"}, {"media-type", "text/css"}});
  if (!coverFile.empty()) x.Empty("item", {{"id", "coverstyle"}, {"href", "cover.css"}, {"media-type", "text/css"}});
  // Turns "003.html" into "id003"; the prefix is needed because an XML id may not begin with a
  // digit.
  auto idOf = [](const std::string& File) { return "id" + File.substr(0, File.rfind('.')); };
  for (std::size_t i = 0; i + 1 < Chapters.size(); ++i)
    if (Chapters[i].Head < 0)
      x.Empty("item", {{"id", idOf(Chapters[i].FileName)}, {"href", Chapters[i].FileName}, {"media-type", "application/xhtml+xml"}});
  for (std::size_t i = 0; i < FontFiles.size(); ++i)
    x.Empty("item", {{"id", "idfont" + std::to_string(i + 1)}, {"href", "fonts/" + FontFiles[i].first},
                     {"media-type", "application/vnd.ms-opentype"}});
  // This is finished markup and goes in unescaped. WritePackage empties it before the chapters and
  // calls this method after them.
  x.Text += PictureItems;
  x.Close();
  x.Open("spine", {{"toc", "ncx"}});
  for (std::size_t i = 0; i + 1 < Chapters.size(); ++i) {
    if (Chapters[i].Head >= 0) continue;
    // A cover page is marked as outside the linear reading order, so reading begins with the text
    // behind it.
    if (Chapters[i].Cover && (Chapters[i].Picture || Chapters[i].Forced))
      x.Empty("itemref", {{"idref", idOf(Chapters[i].FileName)}, {"linear", "no"}});
    else
      x.Empty("itemref", {{"idref", idOf(Chapters[i].FileName)}});
  }
  x.Close();
  const std::string toc = TocTarget ? const_cast<TEpubWriter*>(this)->LinkToField(TocTarget, false) : std::string();
  const std::string start = StartTarget ? const_cast<TEpubWriter*>(this)->LinkToField(StartTarget, false) : std::string();
  // The guide is written when there is a cover or a table of contents; a start target alone does
  // not open it.
  if (!coverFile.empty() || !toc.empty()) {
    x.Open("guide");
    if (!coverFile.empty()) x.Empty("reference", {{"type", "cover"}, {"title", "Cover"}, {"href", coverFile}});
    if (!toc.empty()) x.Empty("reference", {{"type", "toc"}, {"title", "Table of Contents"}, {"href", toc}});
    if (!start.empty()) x.Empty("reference", {{"type", "text"}, {"title", "Beginning"}, {"href", start}});
    x.Close();
  }
  x.Close();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + x.Text;
}

std::string TEpubWriter::TocNcx() const {
  // The navPoints first, to know the depth.
  TXmlOut nav;
  std::int32_t playOrder = 0, depth = 1;
  const std::size_t count = Chapters.size() - 1;
  auto level = [&](std::size_t I) { return Chapters[I].Notes && I != static_cast<std::size_t>(NotesFirstChapter) ? 9 : RelativeLevel(Chapters[I].FirstPar); };
  // Writes one chapter and, through recursion, the deeper ones behind it, then returns the first
  // index not covered. Levels 0, 1, 1, 0 put chapters 1 and 2 inside chapter 0 and return 3. A
  // chapter without a title gets no entry, and those below it move up to its depth.
  std::function<std::size_t(std::size_t, std::int32_t)> write = [&](std::size_t I, std::int32_t Depth) -> std::size_t {
    const TEpubChapter& c = Chapters[I];
    std::size_t next = I + 1;
    const bool written = !c.Title.empty();
    if (written) {
      depth = std::max(depth, Depth);
      ++playOrder;
      nav.Open("navPoint", {{"id", "navpoint-" + std::to_string(playOrder)}, {"playOrder", std::to_string(playOrder)}});
      nav.Open("navLabel");
      nav.Element("text", {}, c.Title);
      nav.Close();
      nav.Empty("content", {{"src", c.FileName}});
    }
    while (next < count && level(next) > level(I)) next = write(next, written ? Depth + 1 : Depth);
    if (written) nav.Close();
    return next;
  };
  // Advances by the returned index, since write has already handled everything nested below.
  for (std::size_t i = 0; i < count;) i = write(i, 1);

  TXmlOut x;
  x.Open("ncx", {{"xmlns", "http://www.daisy.org/z3986/2005/ncx/"}, {"xml:lang", Lang}, {"version", "2005-1"}});
  x.Open("head");
  x.Empty("meta", {{"name", "dtb:uid"}, {"content", Identifier}});
  x.Empty("meta", {{"name", "dtb:depth"}, {"content", std::to_string(depth)}});
  x.Empty("meta", {{"name", "dtb:totalPageCount"}, {"content", "0"}});
  x.Empty("meta", {{"name", "dtb:maxPageNumber"}, {"content", "0"}});
  x.Close();
  x.Open("docTitle");
  x.Element("text", {}, Meta.Title);
  x.Close();
  x.Open("navMap");
  x.Text += nav.Text;
  x.Close();
  x.Close();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">" +
         x.Text;
}

// ---- one package -----------------------------------------------------------------------------------

void TEpubWriter::WritePackage(std::int64_t Limit, std::int32_t& BoundaryCount, std::int64_t& TotalSize,
                               std::int64_t& MaxFileSize) {
  // SaveAsEbook may call this several times on one writer, so all that the last pass collected is
  // dropped first.
  Files.clear();
  CellStyles.clear();
  RuleStyles.clear();
  PictureFiles.clear();
  PictureNames.clear();
  PictureCounter = 0;
  Glyphs = TSymbolGlyphCache{};
  PictureItems.clear();
  // Taken once per pass, so that the package document and the table of contents carry the same
  // identifier.
  Identifier = !Meta.Identifier.empty() ? WideToUtf8(Meta.Identifier)
                                        : "QLR-" + (EbookHooks().MakeGuid ? EbookHooks().MakeGuid() : MakeGuidText());
  // The order is fixed: the notes extend the divided chapters and add the sentinel, the statistics
  // look up chapters, and the fonts are picked from the statistics.
  DivideChapters(Limit, BoundaryCount);
  AddNotesChapters(Limit);
  GatherStatistics();
  CopyFonts();

  TotalSize = 0;
  MaxFileSize = 0;
  for (std::size_t i = 0; i + 1 < Chapters.size(); ++i) {
    // Merged chapters are part of their head's file and are not written separately.
    if (Chapters[i].Head >= 0) continue;
    const std::int64_t size = WriteChapter(static_cast<std::int32_t>(i));
    TotalSize += size;
    MaxFileSize = std::max(MaxFileSize, size);
  }
  // Comes after the chapters because writing them can add cell and rule styles.
  Files["Ops/style.css"] = StyleSheet(true);
  for (const TEpubChapter& c : Chapters)
    if (c.Cover) Files["Ops/cover.css"] = "body{margin:0}\r\n.p0{text-indent:0;margin:0;text-align:center}\r\n";
  Files["META-INF/container.xml"] =
      "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
      "<rootfiles><rootfile full-path=\"Ops/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
      "</container>";
  Files["Ops/toc.ncx"] = TocNcx();
  Files["Ops/content.opf"] = ContentOpf();

  TZipFile zip;
  if (!zip.Open(Target)) throw EFileError("Cannot create file \"" + Target + "\".");
  const std::string mime = "application/epub+zip";
  // EPUB wants this entry first and uncompressed, so a reader can recognize the file type from the
  // first bytes.
  zip.Store = 1;
  bool ok = zip.AddData(mime.data(), mime.size(), "mimetype");
  zip.Store = 0;
  // Level 6 packs the chapters' markup nearly as small as 9 in a fraction of
  // the time; pictures, already compressed, are stored as they are.
  struct TLevelGuard {
    int Level = ZlibCompressionLevel;
    ~TLevelGuard() { ZlibCompressionLevel = Level; }
  } levelGuard;
  // The level is a global setting; the guard declared before restores it at the end of the method,
  // also when an exception leaves it.
  ZlibCompressionLevel = 6;
  for (const auto& [name, data] : Files) {
    zip.Store = name.rfind("Ops/images/", 0) == 0 ? 1 : 0;
    // After a failure no more data is added, and the error is raised below.
    ok = ok && zip.AddData(data.data(), data.size(), name);
  }
  zip.Store = 0;
  if (!ok || !zip.Close()) throw EFileError("Cannot write file \"" + Target + "\".");
}

// ---- the size passes -------------------------------------------------------------------------------

namespace {

// The splits a book needs, made in one operation that is taken back once the
// book is written: a page break inside a paragraph starts a paragraph of its
// own, and so does a horizontal rule or (in the main text, outside tables) a
// picture fitted to the page, with what follows it. The paragraph that begins
// at a split loses its page break before.
class TBookSplits {
 public:
  explicit TBookSplits(TDoc& ADoc) : Doc(ADoc) {}
  // Undoes the splits on every way out of SaveAsEbook, so the user's document is left undivided
  // even when writing fails.
  ~TBookSplits() { takeBack(); }
  TBookSplits(const TBookSplits&) = delete;
  TBookSplits& operator=(const TBookSplits&) = delete;

  void Make() {
    // The splits are editing steps the program's editing operations make.
    if (!DocServices().InsertParagraphMark || !DocServices().ApplyParFormat) return;
    const std::int32_t mainLast = Doc.GetStoryLastPar(StoryMain);
    const std::int32_t last = mainLast + Doc.StoryParCounts[StoryFootnotes] + Doc.StoryParCounts[StoryEndnotes];
    try {
      // Goes from the last paragraph to the first, and within a paragraph from the last offset
      // back. Each split adds a paragraph behind it, so the positions still to come stay valid.
      for (std::int32_t p = std::min(last, Doc.GetParCount() - 1); p >= 0; --p) {
        const std::vector<std::int32_t> at = splitsOf(p, p <= mainLast);
        for (auto it = at.rbegin(); it != at.rend(); ++it) split(p, *it);
      }
    } catch (...) {
      // An exception between the steps would leave the operation open. takeBack closes and
      // reverses it, and the destructor then finds nothing to do.
      takeBack();
      throw;
    }
    if (Operation) {
      Doc.EndOperation();
      Open = false;
      Doc.RefreshAfterOperation();
    }
  }

 private:
  TDoc& Doc;
  // Null as long as nothing was split. Once made, this class owns it and deletes it in takeBack.
  TOperation* Operation = nullptr;
  // Tells whether EndOperation is still due, so that it is called exactly once.
  bool Open = false;

  // The offsets before which paragraph P is split, ascending.
  std::vector<std::int32_t> splitsOf(std::int32_t P, bool MainText) {
    std::vector<std::int32_t> at;
    const TPar* par = Doc.GetPar(P);
    const std::int32_t length = par->GetLength();
    bool inTable = false, tableKnown = false;
    for (TContentCursor k(par->Content); !k.AtEnd(); k.Next()) {
      if (!k.AtRecord()) continue;
      const std::int32_t offset = k.Offset();
      if (k.Code() == ccSpecialChar && (k.Value() & 0xFF) == scPageBreak) {
        // A page break at offset 0 already begins its paragraph and needs no split.
        if (offset > 0) at.push_back(offset);
        continue;
      }
      // A paragraph shorter than 3 holds at most the object and the paragraph mark, so the object
      // already stands alone.
      if ((k.Code() != ccPicture && k.Code() != ccObject) || length < 3) continue;
      const auto* object = Doc.Refs.GetAs<TDocObject>(k.Value());
      if (!object || !object->Params) continue;
      bool alone = object->IsHorizontalRule();
      if (!alone && MainText && object->Params->ZoomToFitPage) {
        // The table lookup is made at most once per paragraph, and just when a page-fitted picture
        // asks for it.
        if (!tableKnown) {
          inTable = IsParInTable(Doc, P);
          tableKnown = true;
        }
        alone = !inTable;
      }
      if (!alone) continue;
      if (offset > 0) at.push_back(offset);
      // Splits behind the picture when more than the paragraph mark follows. In a paragraph of
      // length 6, a picture at 2 gives offsets 2 and 3, while one at 4 gives 4 alone.
      if (k.Code() == ccPicture && offset + 1 < length - 1) at.push_back(offset + 1);
    }
    std::sort(at.begin(), at.end());
    // Two pictures side by side name the offset between them twice; splitting there twice would
    // create an extra paragraph.
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
  }

  void split(std::int32_t P, std::int32_t Offset) {
    // The operation begins with the first split, so a book that needs none leaves the document
    // untouched.
    if (!Operation) {
      Operation = new TOperation(&Doc, unSplitParagraphs);
      Doc.BeginOperation(Operation);
      Open = true;
    }
    TTextPos pos;
    MakeTextPos(P, Offset, pos);
    DocServices().InsertParagraphMark(Doc, pos);
    // The new paragraph can carry the page break before of the one it came from, which would then
    // act a second time.
    if (P + 1 < Doc.GetParCount() && Doc.GetPar(P + 1)->ParFormat().PageBreakBefore > 0) {
      // All other fields are unset, so applying this format changes the page break and nothing
      // else.
      TParFormat off = UnsetParFormat;
      off.PageBreakBefore = 0;
      TFragment range;
      MakeTextPos(P + 1, 0, range.StartPos);
      range.EndPos = range.StartPos;
      DocServices().ApplyParFormat(Doc, range, off);
    }
  }

  // Can be called more than once, as it does nothing without an operation. An open operation is
  // ended before the rollback, and caret and selection are read from it before it is deleted.
  void takeBack() {
    if (!Operation) return;
    if (Open) Doc.EndOperation();
    Open = false;
    Operation->Rollback();
    Doc.Caret = Operation->CaretBefore;
    Doc.Selection->Assign(*Operation->SelectionBefore);
    delete Operation;
    Operation = nullptr;
    RelayoutDocument(Doc);
  }
};

}  // namespace

void SaveAsEbook(TDoc& Doc, const std::string& FileName, const TSaveDocAsEbook_Options& Options) {
  PaginateIfNeeded(Doc);
  // Declared before the writer and so destroyed after it; the writer sees the divided document
  // throughout. Prepare must follow Make, because it records paragraph numbers that the splits
  // shift.
  TBookSplits splits(Doc);
  splits.Make();
  TEpubWriter writer(Doc, FileName, Options);
  writer.Prepare();
  TEbookReport& r = report();
  r = TEbookReport{};
  std::int32_t boundaries = 0;
  std::int64_t total = 0, largest = 0;
  constexpr std::int64_t NoLimit = 0x7FFFFFFF;
  // Each pass writes the whole file anew, so the file and the report left at the end are those of
  // the last pass.
  auto pass = [&](std::int64_t Limit) {
    writer.WritePackage(Limit, boundaries, total, largest);
    ++r.Passes;
    r.ChapterLimit = static_cast<std::int32_t>(Limit);
    r.TotalSize = total;
    r.MaxFileSize = largest;
    r.BoundaryCount = boundaries;
  };
  // The qualified name is needed because the parameter Options hides the program's settings.
  if (::Options.LoadSave.Ebook300KB) {
    std::int64_t limit = 245000;
    pass(limit);
    // A small book with at least two free boundaries is written once more without a limit.
    // Otherwise the limit is lowered until the largest file fits.
    if (total > 250000 || boundaries < 2) {
      std::int64_t previous = -1;
      // Ends when the largest file fits, when a lower limit no longer changes it, as with one long
      // table that cannot be divided, or when the limit has reached 1.
      while (largest > 250000 && largest != previous && limit > 1) {
        previous = largest;
        // Scales the limit by how far the largest file overshot: 245000 with a largest file of
        // 500000 becomes 122010.
        limit = mulDiv(limit, 249000, largest);
        pass(limit);
      }
    } else {
      pass(NoLimit);
    }
  } else {
    pass(NoLimit);
  }
}
