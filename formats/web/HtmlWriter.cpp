// The web-page writer: head, body defaults by frequency, paragraphs with
// their runs, special characters, field links, bookmarks and notes,
// horizontal rules and picture files.
#include "formats/web/HtmlWriter.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/containers/Memory.h"
#include "core/graphics/DrawingUtils.h"
#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/LayoutFonts.h"
#include "document/layout/Line.h"
#include "document/layout/Scaling.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/SaveDriver.h"
#include "formats/html/HtmlNames.h"
#include "formats/resources/ResourceData.h"
#include "formats/web/HtmlWriterState.h"
#include "platform/nls/CodePages.h"

namespace fs = std::filesystem;

namespace {

// The program's home page, named in the Generator element: the resource
// TEXT/GENERATOR.
std::string productWebAddress() {
  // A resource that leaves data null gives an empty address, and the Generator line is then
  // written without one.
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("GENERATOR", "TEXT", data, size);
  // The bytes are taken by their length, not up to a zero byte. The loop below then drops trailing
  // blanks and control characters, such as the line end of a text resource.
  std::string address = data ? std::string(static_cast<const char*>(data), size) : std::string();
  while (!address.empty() && static_cast<unsigned char>(address.back()) <= ' ') address.pop_back();
  return address;
}

// The link look of the editing options.
std::int32_t linkColor() { return Options.Edit.HLinkColor; }
std::int32_t linkUnderline() { return Options.Edit.HLinkULine; }

// FormatUnset marks a field that has nothing to say. The CSS builders skip such fields, so what
// they write is a difference from an inherited format.
bool isSpecified(std::int32_t V) { return V != FormatUnset; }

// Each code point of UTF-16 text, a surrogate pair as one, a lone half as U+FFFD.
template <typename F>
void forEachCodePoint(std::u16string_view Text, F&& Fn) {
  for (std::size_t i = 0; i < Text.size(); ++i) {
    std::uint32_t c = Text[i];
    // A high half followed by a low half is joined and both units are consumed. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    Fn(c);
  }
}

std::string u8(std::u16string_view Text) { return WideToUtf8(Text); }

// Replaces %s and %d alike with the next argument, which is already text. Arguments go in
// unescaped and are not scanned again, so a percent sign inside one stays as it is. Once the
// arguments run out, a placeholder is copied literally.
std::string format(const char* Pattern, std::initializer_list<std::string> Args) {
  std::string out;
  auto it = Args.begin();
  for (const char* p = Pattern; *p; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && it != Args.end()) {
      out += *it++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// One page record serves the whole process. Title, picture names and flags set on it are what the
// writer reads, so a caller fills it before WriteHtml.
TWebPage& WebPage() {
  static TWebPage page;
  return page;
}

// Compares the part from the last dot on, without regard to case: "Report.HTML" matches,
// "page.htm.txt" does not.
bool IsWebPageName(std::string_view FileName) {
  const std::size_t dot = FileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(FileName.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".htm" || ext == ".html";
}

// ---- lengths, escaping, formats ----------------------------------------------------------------

std::string CssNumber(double Value) {
  // to_chars ignores the locale, so the decimal sign is a point as CSS requires. The general
  // format drops trailing zeros: 12.0 gives "12" and 1.5 gives "1.5".
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// A point is 20 twips, so half the twips are tenths of a point. 240 gives 120 tenths and "12pt";
// 25 gives 12.5, rounded to 13, and "1.3pt"; -25 gives "-1.3pt".
std::string TwipsToCss(std::int32_t Twips) {
  const double tenths = std::round(Twips / 2.0);  // halves away from zero
  return CssNumber(tenths / 10.0) + "pt";
}

// Browsers collapse runs of blanks, so a blank followed by another becomes a no-break space and
// the last one stays ordinary, which still lets the line wrap there. Three blanks become two
// no-break spaces and one blank. A single blank at a line start is left to WriteContent.
std::string EscapeHtmlText(std::u16string_view Text) {
  std::u16string text(Text);
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == u' ' && text[i - 1] == u' ') text[i - 1] = 0x00A0;
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](std::uint32_t c) {
    // The entity table is keyed by one UTF-16 unit, so code points above 0xFFFF skip it. What has
    // no entity is written as UTF-8, matching the charset WriteHead declares.
    if (c < 0x10000)
      if (const char* entity = FindHtmlEntity(static_cast<char16_t>(c))) {
        out += entity;
        return;
      }
    AppendUtf8(out, c);
  });
  return out;
}

// Meant for values between double quotes: an apostrophe passes unchanged. Working byte by byte is
// enough because the bytes of multi-byte UTF-8 characters are 0x80 or above and cannot equal the
// four characters replaced.
std::string EscapeHtmlAttribute(std::string_view Utf8) {
  std::string out;
  out.reserve(Utf8.size());
  for (char c : Utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Going through forEachCodePoint keeps the result valid UTF-8 even when the text holds half a
// surrogate pair.
std::string EscapeHtmlAttribute(std::u16string_view Text) {
  std::string utf8;
  forEachCodePoint(Text, [&](std::uint32_t c) { AppendUtf8(utf8, c); });
  return EscapeHtmlAttribute(std::string_view(utf8));
}

// Blanks and backslashes are the two characters changed. Percent signs stay, so escapes already in
// a path are not doubled, and the result still needs EscapeHtmlAttribute.
std::string HtmlUrlPath(std::string_view Path) {
  std::string out;
  for (char c : Path) {
    if (c == ' ') out += "%20";
    else if (c == '\\') out += '/';
    else out += c;
  }
  return out;
}

// Builds declarations for the specified fields alone. WriteParagraph passes the difference from
// BodyPar, ComputeBodyDefaults the body format itself. An empty result means that no style is
// needed.
std::string ParFormatToCss(const TParFormat& F) {
  std::string css;
  if (isSpecified(F.FirstIndent)) css += "text-indent:" + TwipsToCss(F.FirstIndent) + ";";
  if (isSpecified(F.LeftIndent)) css += "margin-left:" + TwipsToCss(F.LeftIndent) + ";";
  // With LineMultiple set, the spacing counts 240ths of a line: 360 gives line-height 1.5. Without
  // it, a negative value is a fixed height in twips, so -240 gives 12pt, and zero or a positive
  // value falls back to 1.
  if (isSpecified(F.LineSpacing)) {
    if (isSpecified(F.LineMultiple) && F.LineMultiple != 0) css += "line-height:" + CssNumber(F.LineSpacing / 240.0) + ";";
    else if (F.LineSpacing < 0) css += "line-height:" + TwipsToCss(-F.LineSpacing) + ";";
    else css += "line-height:1;";
  }
  if (isSpecified(F.RightIndent)) css += "margin-right:" + TwipsToCss(F.RightIndent) + ";";
  // The range check guards the index into HtmlAlignNames; an alignment outside the table writes
  // nothing.
  if (isSpecified(F.Alignment) && F.Alignment >= 0 && F.Alignment < HtmlAlignNameCount)
    css += std::string("text-align:") + HtmlAlignNames[F.Alignment] + ";";
  if (isSpecified(F.PageBreakBefore))
    css += F.PageBreakBefore ? "page-break-before: always;" : "page-break-before: auto;";
  if (isSpecified(F.SpaceBefore)) css += "margin-top:" + TwipsToCss(F.SpaceBefore) + ";";
  if (isSpecified(F.SpaceAfter)) css += "margin-bottom:" + TwipsToCss(F.SpaceAfter) + ";";
  // The last semicolon goes, so a caller that joins two lists has to put one between them, as
  // ComputeBodyDefaults does.
  if (!css.empty()) css.pop_back();
  return css;
}

namespace {

// Turns effects that declarations has no property for into ones it has. Both output paths call it
// first, so the style rule and the runs treat shadow, emboss and engrave alike.
TCharFormat prepareCharFormat(const TCharFormat& Format) {
  TCharFormat f = Format;
  // Shadow is shown as bold. An explicit zero with Bold unset sets Bold to 0, so that a run
  // without shadow cancels the bold a shadowed body format put into the style rule.
  if (f.Shadow == 1) f.Bold = 1;
  else if (f.Shadow == 0 && !isSpecified(f.Bold)) f.Bold = 0;
  // AutoColor is written as #000000 by declarations, so embossed and engraved text comes out black
  // whatever its own colour.
  if (f.Emboss == 1 || f.Engrave == 1) f.Color = AutoColor;
  return f;
}

// With StyleMode true the whole format goes into CSS. With it false, bold, italic, script and
// raise that are switched on are left out, because CharFormatToHtml writes tags for them. Their
// zero values are written in both modes, since no tag can switch off what the paragraph's style
// turned on.
std::string declarations(const TCharFormat& f, bool StyleMode) {
  std::string css;
  if (isSpecified(f.Font)) {
    std::string face;
    GetRegFontFaceName(GetFontManager()->GetFont(f.Font), face);
    // A face name cannot end the declaration, the rule or the style element.
    std::erase_if(face, [](char c) { return c == ';' || c == '{' || c == '}' || c == '<' || c == '>' || c == '"'; });
    css += "font-family:" + face + ";";
  }
  // Size counts half points: 24 gives 12pt.
  if (isSpecified(f.Size)) css += "font-size:" + CssNumber(f.Size / 2.0) + "pt;";
  if (isSpecified(f.Bold)) {
    if (f.Bold == 0) css += "font-weight:normal;";
    else if (StyleMode) css += "font-weight:bold;";
  }
  if (isSpecified(f.Italic)) {
    if (f.Italic == 0) css += "font-style:normal;";
    else if (StyleMode) css += "font-style:italic;";
  }
  if (isSpecified(f.SmallCaps)) css += f.SmallCaps ? "font-variant:small-caps;" : "font-variant:normal;";
  if (isSpecified(f.AllCaps)) css += f.AllCaps ? "text-transform:uppercase;" : "text-transform:none;";
  if (isSpecified(f.Color)) css += "color:" + (f.Color == AutoColor ? std::string("#000000") : ColorToHtml(f.Color)) + ";";
  if (isSpecified(f.Highlight))
    css += f.Highlight == AutoColor ? std::string("background:transparent;") : "background:" + ColorToHtml(f.Highlight) + ";";
  // Script 1 is superscript and other nonzero values are subscript.
  if (isSpecified(f.Script) && (StyleMode || f.Script == 0))
    css += f.Script == 0 ? "vertical-align:baseline;" : f.Script == 1 ? "vertical-align:super;" : "vertical-align:sub;";
  if (isSpecified(f.Spacing)) css += "letter-spacing:" + TwipsToCss(f.Spacing) + ";";
  if (isSpecified(f.Raise)) {
    if (f.Raise == 0) css += "vertical-align:baseline;";
    else if (StyleMode) css += "vertical-align:" + TwipsToCss(f.Raise * 20) + ";";
  }
  if (!css.empty()) css.pop_back();
  return css;
}

}  // namespace

std::string CharFormatToCss(const TCharFormat& Format) { return declarations(prepareCharFormat(Format), true); }

// Returns the markup to put before and after a run. Format is expected to be a difference from the
// body format, and BodySize stands in when that difference leaves the size unset. A format equal
// to the body gives two empty strings.
void CharFormatToHtml(const TCharFormat& Format, std::int32_t BodySize, std::string& Open, std::string& Close) {
  const TCharFormat f = prepareCharFormat(Format);
  const std::string css = declarations(f, false);
  Open.clear();
  Close.clear();
  if (!css.empty()) {
    Open = "<span style=\"" + EscapeHtmlAttribute(std::string_view(css)) + "\">";
    Close = "</span>";
  }
  // Opening tags are appended and closing tags prepended, which keeps the elements nested: a
  // styled bold italic run opens with span, b, i and closes with i, b, span.
  auto tag = [&](const std::string& open, const std::string& close) {
    Open += open;
    Close = close + Close;
  };
  // The unset marker has to be ruled out first, or an unspecified field could count as switched
  // on.
  auto on = [](std::int32_t v) { return isSpecified(v) && v != 0; };
  if (on(f.Bold)) tag("<b>", "</b>");
  if (on(f.Italic)) tag("<i>", "</i>");
  if (on(f.Strike)) tag("<s>", "</s>");
  if (on(f.DoubleStrike)) tag("<s>", "</s>");
  if (on(f.Underline)) tag("<u>", "</u>");
  if (on(f.Script)) {
    // Size is in half points, so 0.4 times it is 80 percent of the text size in points: a size of
    // 24, which is 12pt, gives 9.6pt.
    const std::int32_t size = isSpecified(f.Size) ? f.Size : BodySize;
    const std::string span = "<span style=\"font-size:" + CssNumber(0.4 * size) + "pt;\">";
    if (f.Script == 1) tag("<sup>", "</sup>");
    else tag("<sub>", "</sub>");
    tag(span, "</span>");
  }
  if (on(f.Raise)) {
    if (f.Raise < 0) tag("<sub>", "</sub>");
    else tag("<sup>", "</sup>");
  }
}

// ---- the writer --------------------------------------------------------------------------------

THtmlWriter::THtmlWriter(TSaveContext& Context) : Ctx(Context), Doc(*Context.Doc) {}

// Goes straight to the save context, while run text waits in Pending. Code that writes an element
// through here calls FlushRun first, or the element would land ahead of the text before it.
void THtmlWriter::Out(const std::string& Text) {
  if (!Text.empty()) WriteBytes(Ctx, Text.data(), static_cast<std::int32_t>(Text.size()));
}

// The result ends with a slash or is empty, so a relative picture name can be appended directly. A
// document name without a folder leaves the path relative to the current directory.
std::string THtmlWriter::DocFolder() const {
  const fs::path folder = fs::path(Doc.FileName).parent_path();
  return folder.empty() ? std::string() : folder.string() + "/";
}

// Ids are field positions recorded by ComputeBodyDefaults. Anchors and links both take theirs from
// here, which is why "_5" in a link meets "_5" at its target. A field not in the map gives -1.
std::int32_t THtmlWriter::NoteId(const TField* Field) const {
  const auto it = NoteIds.find(Field);
  return it == NoteIds.end() ? -1 : it->second;
}

// Turns the automatic colour into a real one by the ground behind the text: the cell's shade, else
// the row's, else the page background, else plain black. It reads ParIndex, so that must be set to
// the paragraph at hand before a call. Other colours pass through unchanged.
std::int32_t THtmlWriter::ResolveAutoColor(std::int32_t Color) const {
  if (Color != AutoColor) return Color;
  if (ParIndex >= 0 && ParIndex < Doc.GetParCount() && IsParInTable(Doc, ParIndex)) {
    if (const TTableRow* row = GetTableRow(Doc, ParIndex)) {
      const std::int32_t cell = GetCellNumber(Doc, ParIndex);
      std::int32_t shade = AutoColor;
      if (cell >= 0 && cell < GetTableRowCellCount(*row)) shade = TableCellValue(*row, cell, tcBackground);
      // A cell with no shade of its own, or a cell number outside the row, takes the row's
      // background.
      if (shade == AutoColor || !isSpecified(shade)) shade = row->Values[trBackground];
      if (shade != AutoColor && isSpecified(shade)) return static_cast<std::int32_t>(AdaptColorToBackground(0, static_cast<COLORREF>(shade)));
    }
  }
  const std::int32_t page = WebPageBackgroundColor();
  if (page != NoValue) return static_cast<std::int32_t>(AdaptColorToBackground(0, static_cast<COLORREF>(page)));
  return 0;
}

// Returns the paragraph format with the spacing the layout arrived at. A stored SpaceBefore or
// SpaceAfter of -20 does not leave this method: it becomes a laid-out value or 0.
TParFormat THtmlWriter::EffectiveParFormat(std::int32_t Index) const {
  const TPar* par = Doc.GetPar(Index);
  TParFormat f = par->ParFormat();
  const bool firstOfStory = Index == Doc.GetStoryFirstPar(Doc.GetStoryOfPar(Index));
  // In a story's first paragraph -20 gives 0 even where the layout has a value. Elsewhere a
  // laid-out value of 0 or more replaces the stored one, so 240 stored and 120 laid out gives 120.
  if (f.SpaceBefore == -20 && firstOfStory) f.SpaceBefore = 0;
  else if (par->LayoutSpaceBefore >= 0) f.SpaceBefore = par->LayoutSpaceBefore;
  else if (f.SpaceBefore == -20) f.SpaceBefore = 0;
  if (par->LayoutSpaceAfter >= 0) f.SpaceAfter = par->LayoutSpaceAfter;
  else if (f.SpaceAfter == -20) f.SpaceAfter = 0;
  return f;
}

// Finds the commonest paragraph and character formats and puts them into BodyPar, BodyChar and
// BodyCss, so that runs and paragraphs write just their differences. It also fills NoteIds and
// numbers the notes. Write must call it before the head and the body.
void THtmlWriter::ComputeBodyDefaults() {
  // The field index has to be current first, because the position of a field in Doc.Fields becomes
  // its id in the page.
  Doc.UpdateFieldIndex();
  NoteIds.clear();
  for (std::int32_t i = 0; Doc.Fields && i < Doc.Fields->Count; ++i) NoteIds.emplace(Doc.Fields->Get<TField>(i), i);

  // A paragraph format counts once per paragraph, a character format once per character, so one
  // long passage outweighs many short runs.
  TFrequencyMemList pars(sizeof(TParFormat));
  TFrequencyMemList chars(sizeof(TCharFormat));
  std::int32_t noteCounters[2] = {0, 0};
  // Covers the three stories that WriteBody writes. Counts of 10, 2 and 3 give a last index of 14;
  // text of other stories has no say in the defaults.
  const std::int32_t last = Doc.StoryParCounts[0] + Doc.StoryParCounts[1] + Doc.StoryParCounts[2] - 1;
  for (std::int32_t p = 0; p <= last && p < Doc.GetParCount(); ++p) {
    ParIndex = p;
    const TParFormat pf = EffectiveParFormat(p);
    pars.Add(&pf, 1);
    // Starts from the document's format with its colour resolved, as WriteParagraph does, so the
    // formats counted here equal those the runs have later.
    TCharFormat cur = Doc.DocCharFormat;
    cur.Color = ResolveAutoColor(cur.Color);
    std::int32_t count = 0;
    const TPar* par = Doc.GetPar(p);
    for (TContentCursor k(par->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText()) {
        count += static_cast<std::int32_t>(k.Text().size());
        continue;
      }
      const std::uint8_t code = k.Code();
      if (code <= ccLastFormat) {
        // The characters so far belong to the format before this record. Three plain letters, a
        // bold record and two more letters count 3 for plain and 2 for bold.
        if (count > 0) chars.Add(&cur, count);
        count = 0;
        if (code == cfColor) cur.Color = ResolveAutoColor(k.Value());
        else if (code == cfFont) {
          // Font numbers with the same face keep the first number, so that one face is not split
          // into several records that each look rarer.
          if (!SameFontFace(cur.Font, k.Value())) cur.Font = k.Value();
        } else cur.Field(code) = k.Value();
      } else if (IsCharCode(code)) {
        ++count;
      } else if (code == ccFieldStart) {
        auto* f = Doc.Refs.GetAs<TField>(k.Value());
        // Automatic numbers follow the order of the references in the text, footnotes and endnotes
        // apart. They are stored in the document's own fields, and NoteMark reads them from there.
        if (f && f->Kind == FieldKindNoteReference && (f->NoteFlags & nfAutoNumbered))
          f->NoteNumber = ++noteCounters[f->IsEndnote ? 1 : 0];
      }
    }
    if (count > 0) chars.Add(&cur, count);
  }

  // MaxIndex stays below zero when nothing was counted; the default format then takes over.
  if (pars.MaxIndex >= 0) BodyPar = *static_cast<const TParFormat*>(pars.RecordAt(pars.MaxIndex));
  else BodyPar = DefaultParFormat;
  if (BodyPar.SpaceBefore == -20) BodyPar.SpaceBefore = 0;
  if (BodyPar.SpaceAfter == -20) BodyPar.SpaceAfter = 0;
  TParFormat parCss = BodyPar;
  // What equals the built-in default is dropped from the rule, but both spacings are put back:
  // browsers give p elements margins of their own, so even a zero must be written.
  SubtractParFormat(parCss, DefaultParFormat);
  parCss.SpaceBefore = BodyPar.SpaceBefore;
  parCss.SpaceAfter = BodyPar.SpaceAfter;
  const std::string pcss = ParFormatToCss(parCss);

  if (chars.MaxIndex >= 0) BodyChar = *static_cast<const TCharFormat*>(chars.RecordAt(chars.MaxIndex));
  else BodyChar = Doc.DocCharFormat;
  // The p rule carries no underline or strike. Were they left in BodyChar, FlushRun would subtract
  // them from the runs and they would vanish from the page. A highlight in the rule would colour
  // the whole paragraph box, not just the text.
  BodyChar.Underline = 0;
  BodyChar.Strike = 0;
  BodyChar.DoubleStrike = 0;
  BodyChar.Highlight = AutoColor;
  TCharFormat charCss = BodyChar;
  SubtractCharFormat(charCss, DefaultCharFormat);
  // Font and size go into the rule even when they equal the defaults, since a browser's own
  // defaults may differ.
  if (!isSpecified(charCss.Font)) charCss.Font = DefaultCharFormat.Font;
  if (!isSpecified(charCss.Size)) charCss.Size = DefaultCharFormat.Size;
  // On a page with a background the text colour is stated as well, because it was chosen to suit
  // that background.
  if (!isSpecified(charCss.Color) && WebPageBackgroundColor() != NoValue) charCss.Color = BodyChar.Color;
  const std::string ccss = CharFormatToCss(charCss);
  // Both parts come without a final semicolon, so one is put between them unless the first is
  // empty.
  BodyCss = pcss + (pcss.empty() ? "" : ";") + ccss;
}

void THtmlWriter::WriteHead() {
  const TWebPage& page = WebPage();
  Out("<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
      "<meta name=Generator content=\"Quillora Word Processor 3.2.14.0, ");
  Out(EscapeHtmlAttribute(std::string_view(productWebAddress())));
  Out("\">\r\n");
  if (!page.Title.empty()) Out("<title>" + EscapeHtmlText(page.Title) + "</title>\r\n");
  if (!page.Author.empty()) Out("<meta name=\"Author\" content=\"" + EscapeHtmlAttribute(page.Author) + "\">\r\n");
  if (!page.Keywords.empty())
    Out("<meta name=\"keywords\" content=\"" + EscapeHtmlAttribute(page.Keywords) + "\">\r\n");
  // BodyCss is written unescaped, because browsers do not decode entities inside a style element.
  // This relies on declarations having removed angle brackets and braces from the font name.
  if (!BodyCss.empty()) Out("<style>p{" + BodyCss + "}</style>\r\n");
  Out("</head>\r\n");
}

void THtmlWriter::Write() {
  // Labels are written as laid out: a document whose lists were never
  // numbered (read outside the program) gets its labels first.
  if (DocServices().RenumberLists) DocServices().RenumberLists(&Doc);
  // Layout comes before the defaults: EffectiveParFormat reads laid-out spacing and TabFillCount
  // reads line positions. With SkipPagination set, both use whatever layout is there or their
  // fallbacks.
  if (!WebPage().SkipPagination) PaginateIfNeeded(Doc);
  ComputeBodyDefaults();
  Out("<html>\r\n");
  WriteHead();
  Out("<body");
  const std::int32_t background = WebPageBackgroundColor();
  const std::string& backgroundPicture = WebPageBackgroundPicture();
  if (background != NoValue) Out(" bgcolor=" + ColorToHtml(background));
  std::error_code ec;
  const TWebPage& page = WebPage();
  // The first picture name belongs to the background. Without one, or when the picture is not a
  // regular file, the body element has no background attribute.
  if (!backgroundPicture.empty() && fs::is_regular_file(backgroundPicture, ec) && !page.PictureNames.empty() &&
      !page.PictureNames[0].empty()) {
    const std::string folder = DocFolder();
    fs::create_directories(folder + page.FilesFolder, ec);
    // This call has no error code, so a failed copy throws and WriteHtml reports 2. A folder that
    // could not be created shows up here too.
    fs::copy_file(backgroundPicture, folder + page.PictureNames[0], fs::copy_options::overwrite_existing);
    Out(" background=\"" + EscapeHtmlAttribute(std::string_view(HtmlUrlPath(page.PictureNames[0]))) + "\"");
  }
  Out(">\r\n");
  // The fragment comments are those of the Windows HTML clipboard format; they tell a pasting
  // program which part of the page is the content.
  if (page.Clipboard) Out("<!--StartFragment-->\r\n\r\n");
  WriteBody();
  if (page.Clipboard) Out("\r\n<!--EndFragment-->\r\n");
  Out("</body>\r\n</html>");
  if (!Ctx.Options.ToMemory) FlushOutput(Ctx);
}

void THtmlWriter::WriteBody() {
  // Story is a member because WriteFieldMark and WriteContent treat note marks differently outside
  // the main text. Main text comes first, and a nonempty story after it starts with a short rule.
  for (Story = StoryMain; Story <= StoryEndnotes; ++Story) {
    if (Doc.StoryParCounts[Story] <= 0) continue;
    if (Story != StoryMain) Out("<p>&nbsp;</p>\r\n<hr align=\"left\" size=\"1\" width=\"33%\">\r\n");
    const std::int32_t first = Doc.GetStoryFirstPar(Story);
    WriteParagraphs(first, first + Doc.StoryParCounts[Story]);
  }
}

// Writes paragraphs From up to but not including To and returns where it stopped. WriteTable
// returns the index to go on from, which may lie beyond To's last paragraph.
std::int32_t THtmlWriter::WriteParagraphs(std::int32_t From, std::int32_t To) {
  std::int32_t p = From;
  while (p < To) {
    // While InTable is set, paragraphs of a table are written as ordinary ones, so content of a
    // cell passing through here does not start the table again.
    if (!InTable && IsParInTable(Doc, p)) {
      p = WriteTable(p);
      continue;
    }
    WriteParagraph(p);
    ++p;
  }
  return p;
}

// ---- paragraphs --------------------------------------------------------------------------------

void THtmlWriter::FlushRun() {
  // Pending holds finished, escaped markup that shares the format in Cur. It must therefore be
  // flushed before Cur changes; an empty run writes no tags.
  if (Pending.empty()) return;
  TCharFormat f = Cur;
  SubtractCharFormat(f, BodyChar);
  // The a element already brings the link colour and underline, so a run with exactly these leaves
  // them out. This works only while OpenLink is set, which is why links are closed after the
  // flush.
  if (OpenLink) {
    if (f.Color == linkColor()) f.Color = FormatUnset;
    if (f.Underline == linkUnderline()) f.Underline = FormatUnset;
  }
  std::string open, close;
  CharFormatToHtml(f, BodyChar.Size, open, close);
  Out(open);
  Out(Pending);
  Out(close);
  Pending.clear();
}

// Sets one field of Cur; the caller flushes first. An automatic colour is resolved here, so Cur
// holds real colours and can be compared with BodyChar.
void THtmlWriter::ApplyFormatRecord(std::uint8_t Code, std::int32_t Value) {
  if (Code == cfColor) Value = ResolveAutoColor(Value);
  Cur.Field(Code) = Value;
  if (Code == cfFont) {
    const TRegFont* font = GetFontManager()->GetFont(Value);
    // A font with Charset 2 leaves CodePage as the font before it set it; a number the font
    // manager does not know still updates it.
    if (!font || font->Charset != 2) CodePage = FontCodePage(Value);
  }
}

// Looks ahead from a field mark and applies the formats that stand right behind it, stopping at
// the first text or other record. It works on a copy of the cursor, so the caller's loop meets the
// same records again and sets the same values a second time.
void THtmlWriter::ApplyFollowingFormats(const TContentCursor& Mark) {
  TContentCursor k = Mark;
  k.Next();
  while (!k.AtEnd() && k.AtRecord() && k.IsFieldMark()) k.Next();
  while (!k.AtEnd() && k.AtRecord() && k.IsFormatRecord()) {
    ApplyFormatRecord(k.Code(), k.Value());
    k.Next();
  }
}

// The numbering style comes from the first paragraph's section and holds for the whole document;
// arabic is used when there is none. The number itself was set by ComputeBodyDefaults.
std::string THtmlWriter::NoteMark(const TField& Reference) const {
  std::int32_t style = nnArabic;
  if (Doc.GetParCount() > 0)
    if (TSection* s = const_cast<TDoc&>(Doc).GetSectionOfPar(0))
      style = Reference.IsEndnote ? s->EndnoteSettings.NumberingStyle : s->FootnoteSettings.NumberingStyle;
  std::string text;
  FormatNoteNumber(Reference.NoteNumber, style, text);
  return EscapeHtmlText(AnsiToWide(text, CodePage));
}

// Web addresses get their prefix completed and targets within the page stay as they are. What
// remains is a file path: forward slashes, and relative to the document's folder if it was
// absolute, so the page can move together with its files. From /docs/out, /docs/img/a.htm becomes
// ../img/a.htm.
std::string THtmlWriter::ResolveLinkTarget(const std::string& Target) const {
  if (LooksLikeURL(Target)) {
    std::string out;
    AddHttpPrefix(Target, out);
    return out;
  }
  if (!Target.empty() && Target[0] == '#') return Target;
  std::string path = Target;
  std::replace(path.begin(), path.end(), '\\', '/');
  const fs::path p(path);
  if (p.is_absolute()) {
    const fs::path folder = fs::path(Doc.FileName).parent_path();
    if (!folder.empty()) {
      const fs::path rel = p.lexically_relative(folder);
      // An empty relative path means that the two have no common root; the absolute path is then
      // kept.
      if (!rel.empty()) return rel.string();
    }
  }
  return path;
}

namespace {

// A target that would run script when followed.
bool isScriptTarget(std::string_view Target) {
  std::string scheme;
  for (char c : Target) {
    if (c == ':') break;
    // Browsers ignore tabs and line breaks inside a scheme, so blanks and control characters are
    // skipped and the rest is compared in lower case.
    if (static_cast<unsigned char>(c) <= ' ') continue;
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

}  // namespace

// Writes the markup for a field's start or end mark. OpenLink ties the two together: the field
// that opened an a element is stored there, and just that field's end mark closes it.
void THtmlWriter::WriteFieldMark(const TContentCursor& Mark) {
  TField* f = Doc.Refs.GetAs<TField>(Mark.Value());
  if (!f) return;
  // HTML does not allow an a element inside another, so within a link anchors become spans and no
  // second link is opened.
  const bool inLink = OpenLink != nullptr;
  if (Mark.Code() == ccFieldStart) {
    switch (f->Kind) {
      case FieldKindCode: {
        const std::uint8_t type = f->FieldType;
        if (type == ftToc) {
          // InToc stays set until the next WriteParagraph clears it; links later in this paragraph
          // are then judged as if they had the link look.
          InToc = true;
        } else if ((type == ftHyperlink || ((type == ftPageRef || type == ftNoteRef) && FieldHasHyperlinkSwitch(*f))) &&
                   !OpenLink) {
          // Text ahead of the link has to be out before OpenLink is set, or it would lose its own
          // colour and underline as part of the link.
          FlushRun();
          OpenLink = f;
          // The changes to Cur below serve the style attribute and the note number; the run
          // formats return with the restore at the end of this branch.
          const TCharFormat saved = Cur;
          if (InToc) {
            Cur.Color = linkColor();
            Cur.Underline = linkUnderline();
          }
          std::string target;
          std::u16string tip;
          TField* note = nullptr;
          if (type == ftHyperlink) {
            std::u16string t, bookmark;
            ParseHyperlinkInstruction(f->Instruction, t, bookmark, tip);
            target = u8(t);
            if (target.size() >= 4) {
              std::string head = target.substr(0, 4);
              for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
              if (head == "www.") target = "http://" + target;
            }
            // The bookmark is the fragment. With no file or address before it, the target is a
            // place in this page, which ResolveLinkTarget leaves alone.
            if (!bookmark.empty()) target += "#" + u8(bookmark);
          } else if (type == ftPageRef) {
            bool link = false, position = false;
            std::u16string bookmark;
            ParseRefInstruction(f->Instruction, link, position, bookmark);
            target = "#" + u8(bookmark);
          } else {
            // Points to the anchor written where the note's text starts. A missing note or note
            // text leaves the target empty, and no link is opened.
            note = FindReferencedNote(*f, Doc);
            if (note && note->NoteText) target = "#_" + std::to_string(NoteId(note->NoteText));
          }
          if (!target.empty()) {
            const std::string resolved = ResolveLinkTarget(target);
            Out("<a href=\"");
            // A script target leaves the href empty; the link text is still written and the
            // element is closed as usual.
            if (!isScriptTarget(resolved)) Out(EscapeHtmlAttribute(std::string_view(HtmlUrlPath(resolved))));
            Out("\"");
            if (!tip.empty()) Out(" title=\"" + EscapeHtmlAttribute(tip) + "\"");
            const bool colorDiffers = Cur.Color != linkColor();
            const bool strike = (isSpecified(Cur.Strike) && Cur.Strike) || (isSpecified(Cur.DoubleStrike) && Cur.DoubleStrike);
            const bool underline = isSpecified(Cur.Underline) && Cur.Underline != 0;
            const bool underlineDiffers = Cur.Underline != linkUnderline();
            // The style attribute is needed where the text departs from the link look, because the
            // a element would otherwise impose its own colour and underline.
            if (colorDiffers || underlineDiffers || strike) {
              Out(" style=\"");
              if (colorDiffers) Out("color:" + ColorToHtml(ResolveAutoColor(Cur.Color)) + ";");
              // One text-decoration value replaces the whole decoration, so underline and strike
              // go in together: neither gives none, strike alone line-through, both "underline
              // line-through".
              if (underlineDiffers || strike)
                Out(std::string("text-decoration:") +
                    (!underline && !strike ? "none" : !underline ? "line-through" : strike ? "underline line-through" : "underline"));
              Out("\"");
            }
            Out(">");
            // The number is computed here and flushed at once, so it is written with the formats
            // behind the mark before Cur is restored.
            if (note && (note->NoteFlags & nfAutoNumbered)) {
              ApplyFollowingFormats(Mark);
              Pending += NoteMark(*note);
              FlushRun();
            }
          } else {
            OpenLink = nullptr;  // nothing to link to: no a element to close
          }
          Cur = saved;
        } else if (type == ftSymbol) {
          FlushRun();
          SymbolField = f;
        }
        break;
      }
      case FieldKindBookmark:
        // A private bookmark gets no anchor in the page.
        if (f->NoteFlags & nfPrivateBookmark) break;
        FlushRun();
        Out(format(inLink ? "<span id=\"%s\"></span>" : "<a id=\"%s\"></a>", {EscapeHtmlAttribute(f->Instruction)}));
        break;
      case FieldKindNoteText:
        // Remembered so that WriteContent can find the reference when it meets the note's own mark
        // character.
        NoteBody = f;
        FlushRun();
        Out(format(inLink ? "<span id=\"_%d\"></span>" : "<a id=\"_%d\"></a>", {std::to_string(NoteId(f))}));
        break;
      case FieldKindNoteReference: {
        // The reference is both a target, by its own id, and a link to the note's text, so a
        // reader can go to the note and back.
        FlushRun();
        const std::string own = std::to_string(NoteId(f));
        if (inLink) Out("<span id=\"_" + own + "\"></span>");
        else Out("<a id=\"_" + own + "\"></a><a href=\"#_" + std::to_string(NoteId(f->NoteText)) + "\">");
        // An automatic number is complete here and its link is closed right away. A mark typed by
        // the user follows as ordinary text, so the link stays open in OpenLink until the end
        // mark.
        if (f->NoteFlags & nfAutoNumbered) {
          ApplyFollowingFormats(Mark);
          Pending += NoteMark(*f);
          FlushRun();
          if (!inLink) Out("</a>");
        } else if (!inLink) {
          OpenLink = f;
        }
        break;
      }
      case FieldKindNoteMark: {
        if (Story == StoryMain) break;
        TField* body = nullptr;
        // Finds the note this paragraph belongs to: the last field in the index that is a note
        // text starting in this paragraph. Without one, or without its reference, nothing is
        // written.
        for (std::int32_t i = Doc.Fields ? Doc.Fields->Count - 1 : -1; i >= 0 && !body; --i) {
          auto* g = Doc.Fields->Get<TField>(i);
          if (g->Kind == FieldKindNoteText && g->Range.StartPos.Par == ParIndex) body = g;
        }
        TField* ref = body ? body->Reference : nullptr;
        if (!ref) break;
        // Tells WriteContent that the mark is written, so that a mark character in the same
        // paragraph does not write it twice.
        NoteMarkDone = true;
        FlushRun();
        if (!inLink) Out("<a href=\"#_" + std::to_string(NoteId(ref)) + "\">");
        ApplyFollowingFormats(Mark);
        if (ref->NoteFlags & nfAutoNumbered) {
          Pending += NoteMark(*ref);
          FlushRun();
          if (!inLink) Out("</a>");
        } else if (!inLink) {
          OpenLink = f;
        }
        break;
      }
      default:
        break;
    }
    return;
  }
  // End marks.
  if (f->Kind == FieldKindCode && (f->FieldType == ftPageRef || f->FieldType == ftNoteRef || f->FieldType == ftHyperlink)) {
    // The flush comes before the closing tag, so the last run stays inside the link.
    FlushRun();
    // A field nested in another link did not open the a element, so its end mark must not close
    // it.
    if (OpenLink == f) {
      Out("</a>");
      OpenLink = nullptr;
    }
  } else if (f->Kind == FieldKindCode && f->FieldType == ftSymbol) {
    SymbolField = nullptr;
  } else if (f->Kind == FieldKindNoteReference || f->Kind == FieldKindNoteMark) {
    if (OpenLink == f) {
      FlushRun();
      Out("</a>");
      OpenLink = nullptr;
    }
  }
}

// Writes a horizontal rule into Pending or a picture as an img element with its file. An object
// without parameters, or a picture with no valid assigned name, writes nothing.
void THtmlWriter::WriteObject(std::int32_t Id, std::int32_t LabelScale) {
  auto* object = Doc.Refs.GetAs<TDocObject>(Id);
  if (!object || !object->Params) return;
  const TDocObjFormatParams& params = *object->Params;
  if (object->IsHorizontalRule()) {
    // A property not set in the shape gives the default passed in.
    auto prop = [&](std::int32_t id, std::int32_t def) {
      const std::int32_t v = params.GetProp(id);
      return v == ShapePropUnset ? def : v;
    };
    const std::int32_t pct = prop(spPctHR, 1000), align = prop(spAlignHR, 1), h = prop(spDxHeightHR, 30),
                       w = prop(spDxWidthHR, 0), fill = prop(spFillColor, 0x808080);
    std::string width;
    // The percentage is in tenths. 500 gives a width of 50% and margins of (100 - 50) / 2 = 25% on
    // both sides. Outside 10 to 1000 the width in twips counts, or 100% if that is below 1.
    if (pct >= 10 && pct <= 1000) {
      const std::int32_t p = pct / 10, m = std::max(0, 100 - p) / 2;
      width = std::to_string(p) + "%;margin-left:" + std::to_string(m) + "%;margin-right:" + std::to_string(m) + "%";
    } else {
      width = w < 1 ? "100%" : TwipsToCss(w);
    }
    // A height outside 2 to 31680 twips becomes 30 twips, which is 1.5pt.
    const std::string height = TwipsToCss(h < 2 || h > 31680 ? 30 : h);
    std::string tail;
    // The tail stands last in the style. In CSS a later declaration wins, so its zero margin
    // replaces the percentage margin on that side and moves the rule to the edge.
    if (align != 1 && align >= 0 && align < HtmlAlignNameCount)
      tail = std::string(";text-align:") + HtmlAlignNames[align] + (align == 0 ? ";margin-left:0" : ";margin-right:0");
    Pending += format("<hr style=\"width:%s;height:%s;background:%s;border:0%s\">",
                      {width, height, ColorToHtml(fill), tail});
    return;
  }
  // A page without a file of its own (written into memory) has no place for picture files.
  if (Doc.FileName.empty()) return;
  TWebPage& page = WebPage();
  const auto number = page.PictureNumbers.find(object);
  if (number == page.PictureNumbers.end() || number->second < 0 ||
      number->second >= static_cast<std::int32_t>(page.PictureNames.size()))
    return;
  const std::string& name = page.PictureNames[static_cast<std::size_t>(number->second)];
  const std::string folder = DocFolder();
  const std::string file = folder + name;
  std::error_code ec;
  fs::create_directories(folder + page.FilesFolder, ec);
  // A file already there is kept, so an object met twice is written once. An object without image
  // data still gets its img element.
  if (!fs::exists(file, ec) && object->Image) {
    TDocObjectImage& image = *object->Image;
    std::ofstream out(file, std::ios::binary);
    // The exception ends the whole page: WriteHtml catches it and returns 2.
    if (!out) throw std::runtime_error("cannot create " + file);
    if (image.ImageKind == ikPng || image.ImageKind == ikJpeg) {
      const std::vector<std::uint8_t> data = image.ReadData();
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    } else {
      // Formats other than PNG and JPEG are written as PNG. The converted bytes are dropped again
      // when picture memory is high.
      image.EnsurePngData();
      out.write(image.PngData.data(), static_cast<std::streamsize>(image.PngData.size()));
      if (IsPictureMemoryHigh()) image.PngData.clear();
    }
    if (!out) throw std::runtime_error("cannot write " + file);
  }
  // The img element goes out directly, so the text before it has to go first.
  FlushRun();
  // A pasted page has no folder to resolve a relative name against, so a clipboard copy names the
  // file by its full path.
  std::string source = page.Clipboard ? "file://" + fs::absolute(file, ec).string() : name;
  Out("<img border=\"0\" src=\"" + EscapeHtmlAttribute(std::string_view(HtmlUrlPath(source))) + "\"");
  if (params.ZoomToFitPage && InTable) {
    Out(" style=\"width:100%;max-height:100%\">");
  } else {
    std::int32_t sx = 100, sy = 100;
    object->GetScale(sx, sy);
    // A picture bullet takes its label's scale.
    if (LabelScale > 0) sx = sy = LabelScale;
    // The scale is a percentage, and the product is taken in 64 bits so that a large width cannot
    // overflow. 1440 twips at 50 percent are 720 twips, or 48 pixels at 96 per inch.
    const std::int32_t w = TwipsToPixels96(static_cast<std::int32_t>(static_cast<std::int64_t>(params.Width) * sx / 100));
    const std::int32_t h = TwipsToPixels96(static_cast<std::int32_t>(static_cast<std::int64_t>(params.Height) * sy / 100));
    Out(" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">");
  }
}

// Writes a symbol font's character as a picture, since the reader may lack the font. False means
// that no picture was made, and the caller then writes the character as text.
bool THtmlWriter::WriteSymbolPicture(std::uint32_t Code) {
  if (Doc.FileName.empty()) return false;
  TWebPage& page = WebPage();
  const std::string folder = DocFolder();
  std::string name;
  // The same character in the same format uses the file written earlier.
  if (const std::string* known = Glyphs.Find(Cur, Code)) {
    name = *known;
  } else {
    ++GlyphCounter;
    // Adding the counter keeps names apart when several glyphs are written within one tick.
    name = page.FilesFolder + "symbol" + std::to_string(WebPageTickCount() + static_cast<std::uint32_t>(GlyphCounter)) +
           ".png";
    // Rendering comes before the file is created, so a failed glyph leaves no empty file behind.
    const std::string png = RenderSymbolGlyph(Cur, Code);
    if (png.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder + page.FilesFolder, ec);
    std::ofstream out(folder + name, std::ios::binary);
    if (!out) throw std::runtime_error("cannot create " + folder + name);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out) throw std::runtime_error("cannot write " + folder + name);
    Glyphs.Add(Cur, Code, name);
  }
  FlushRun();
  std::error_code ec;
  const std::string source = page.Clipboard ? "file://" + fs::absolute(folder + name, ec).string() : HtmlUrlPath(name);
  Out("<img border=\"0\" src=\"" + EscapeHtmlAttribute(std::string_view(source)) + "\">");
  return true;
}

namespace {

// Relies on the break constants lying together, from scParagraphMark to scPageBreak.
bool isBreakSpecial(std::int32_t Special) { return Special >= scParagraphMark && Special <= scPageBreak; }

// The special character that comes next after the cursor's item, -1 for anything else.
std::int32_t nextSpecialChar(const TContentCursor& At) {
  // Walks a copy of the cursor over formats and field marks, which show nothing themselves.
  TContentCursor k = At;
  k.Next();
  while (!k.AtEnd() && k.AtRecord() && !k.IsCharRecord()) k.Next();
  if (k.AtEnd() || !k.AtRecord() || k.Code() != ccSpecialChar) return -1;
  return k.Value() & 0xFF;
}

}  // namespace

void THtmlWriter::WriteParagraph(std::int32_t Index) {
  // Set before anything else, because colour resolution and the search for a note's text depend on
  // the current paragraph.
  ParIndex = Index;
  InToc = false;
  TPar* par = Doc.GetPar(Index);
  par->NormalizeContent();
  TParFormat pf = EffectiveParFormat(Index);
  // The p rule in the head already carries BodyPar, so a paragraph equal to it gets a bare p tag.
  SubtractParFormat(pf, BodyPar);
  const std::string css = ParFormatToCss(pf);
  Out(css.empty() ? std::string("<p>") : "<p style=\"" + css + "\">");

  // Runs, links and note state do not carry over from one paragraph to the next; formats start
  // again from the document's.
  Cur = Doc.DocCharFormat;
  Cur.Color = ResolveAutoColor(Cur.Color);
  CodePage = GetACP();
  Pending.clear();
  OpenLink = nullptr;
  SymbolField = nullptr;
  NoteBody = nullptr;
  NoteMarkDone = false;

  // A list paragraph's label, as laid out (its text, formats, picture bullet
  // and tab), is written as the paragraph's first content; the paragraph's
  // own content then starts from the document's format again.
  const bool hasList = par->GetList() && par->LabelPar && par->LabelPar->GetLength() > 0;
  if (hasList) {
    WriteContent(*par->LabelPar, par->LabelPar->ListState().LabelPictureScale);
    FlushRun();
    Cur = Doc.DocCharFormat;
    Cur.Color = ResolveAutoColor(Cur.Color);
    CodePage = GetACP();
  }
  WriteContent(*par, 0);
  FlushRun();
  // A link whose end mark did not come in this paragraph is closed here, so the a element does not
  // run past the paragraph.
  if (OpenLink) {
    Out("</a>");
    OpenLink = nullptr;
  }
  // Browsers give an empty p element no height, so a paragraph with at most its mark gets a
  // no-break space in the current format. Its underline is dropped, as the blank would otherwise
  // show as a short line.
  if (par->GetLength() <= 1 && !hasList) {
    TCharFormat f = Cur;
    SubtractCharFormat(f, BodyChar);
    f.Underline = FormatUnset;
    std::string open, close;
    CharFormatToHtml(f, BodyChar.Size, open, close);
    Out(open + "&nbsp;" + close);
  }
  Out("</p>\r\n");
}

// Walks the content once and turns text and records into markup, gathering runs in Pending. The
// caller flushes the last run. LabelScale above 0 overrides the scale of pictures in a list label.
void THtmlWriter::WriteContent(TPar& Source, std::int32_t LabelScale) {
  // Browsers drop blanks at the start of a line, so while this is set leading blanks are written
  // as no-break spaces.
  bool lineStart = true;
  // Wide characters come one UTF-16 unit per record. They are collected here so that the two
  // halves of a surrogate pair are escaped together; one at a time, both would become U+FFFD.
  std::u16string wide;
  auto flushWide = [&]() {
    if (!wide.empty()) Pending += EscapeHtmlText(wide);
    wide.clear();
  };
  for (TContentCursor k(Source.Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      flushWide();
      std::string_view text = k.Text();
      if (lineStart)
        while (!text.empty() && text.front() == ' ') {
          Pending += "&nbsp;";
          text.remove_prefix(1);
        }
      lineStart = false;
      if (IsSymbolFont(Cur.Font) && !Doc.FileName.empty()) {
        for (std::size_t i = 0; i < text.size(); ++i)
          if (!WriteSymbolPicture(0xF000u + static_cast<std::uint8_t>(text[i])))
            Pending += EscapeHtmlText(AnsiToWide(text.substr(i, 1), CodePage));
        continue;
      }
      const std::u16string w = AnsiToWide(text, CodePage);
      std::u16string face;
      if (SymbolField && ParseSymbolInstruction(SymbolField->Instruction, face) >= 0 && !face.empty())
        Pending += "<span face=\"" + EscapeHtmlAttribute(face) + "\">" + EscapeHtmlText(w) + "</span>";
      else
        Pending += EscapeHtmlText(w);
      continue;
    }
    const std::uint8_t code = k.Code();
    if (code == ccWideChar) {
      lineStart = false;
      if (IsSymbolFont(Cur.Font) && !Doc.FileName.empty()) {
        flushWide();
        if (!WriteSymbolPicture(static_cast<std::uint32_t>(k.Value() & 0xFFFF)))
          Pending += EscapeHtmlText(std::u16string(1, static_cast<char16_t>(k.Value() & 0xFFFF)));
        continue;
      }
      wide += static_cast<char16_t>(k.Value() & 0xFFFF);
      continue;
    }
    // Records other than wide characters end the collected text, which has to reach Pending before
    // the record adds markup or changes the format.
    flushWide();
    if (code <= ccLastFormat) {
      FlushRun();
      ApplyFormatRecord(code, k.Value());
    } else if (k.IsFieldMark()) {
      FlushRun();
      // The formats behind the mark are applied first, so a link's style is judged by the link
      // text and not by the text before it.
      ApplyFollowingFormats(k);
      WriteFieldMark(k);
    } else if (code == ccSpecialChar) {
      const std::int32_t special = k.Value() & 0xFF;
      switch (special) {
        case scColumnBreak:
        case scLineBreak:
        case scPageBreak: {
          Pending += "<br>";
          const std::int32_t next = nextSpecialChar(k);
          // A break right before another break or the paragraph mark would leave an empty line
          // that browsers do not show; the no-break space gives it height.
          if (next >= 0 && isBreakSpecial(next)) Pending += "&nbsp;";
          break;
        }
        case scTab: {
          // A tab's laid-out width becomes blanks, or its leader's dots, dashes or underscores.
          const std::int32_t leader = (k.Record().Spare >> 4) & 0xF;
          const char* fill = leader == 1 ? "." : leader == 2 ? "-" : leader == 3 ? "_" : "&nbsp;";
          // The blank filler is measured as an ordinary space, although a no-break space is
          // written.
          const std::int32_t count = TabFillCount(Source, k.Offset(), leader == 1 ? '.' : leader == 2 ? '-' : leader == 3 ? '_' : ' ');
          for (std::int32_t i = 0; i < count; ++i) Pending += fill;
          break;
        }
        case scNoteReference:
          // A note's own mark, where no mark field brackets it, links back to its reference.
          if (Story != StoryMain && NoteBody && NoteBody->Reference && !NoteMarkDone && !OpenLink) {
            const TField& ref = *NoteBody->Reference;
            NoteMarkDone = true;
            FlushRun();
            Out("<a href=\"#_" + std::to_string(NoteId(&ref)) + "\">");
            Pending += (ref.NoteFlags & nfAutoNumbered) ? NoteMark(ref) : EscapeHtmlText(AnsiToWide(ref.MarkText, CodePage));
            FlushRun();
            Out("</a>");
          }
          break;
        case scNonBreakingSpace: Pending += "&nbsp;"; break;
        case scNonBreakingHyphen: Pending += "&#8209;"; break;
        case scEmDash: Pending += "&#8212;"; break;
        case scEnDash: Pending += "&#8211;"; break;
        case scOptionalHyphen: Pending += "&shy;"; break;
        case scEnSpace: Pending += "&#8194;"; break;
        case scEmSpace: Pending += "&#8195;"; break;
        case scQuarterEmSpace: Pending += "&#8197;"; break;
        default: break;
      }
      // After a break the next text starts a line again; other special characters end that state.
      // The continue keeps the check at the loop's end from overwriting it.
      lineStart = isBreakSpecial(special);
      continue;
    } else if (code == ccPicture || code == ccObject) {
      WriteObject(k.Value(), LabelScale);
    }
    // Formats and field marks take no room, so blanks after them still count as leading.
    if (IsCharCode(code)) lineStart = false;
  }
  flushWide();
}

// Returns how many filler characters cover the tab at Offset in its laid-out line. Without usable
// line positions it falls back to 4.
std::int32_t THtmlWriter::TabFillCount(TPar& Par, std::int32_t Offset, char Fill) {
  // A page written without pages (a clipboard copy) has no laid-out widths.
  if (Par.GetLineCount() == 0 || !Doc.LayoutState) return 4;
  const std::int32_t l = Par.FindLine(Offset, 0, false);
  if (l < 0 || l >= Par.GetLineCount()) return 4;
  const TLine* line = Par.GetLine(l);
  const std::int32_t at = Offset - line->FirstChar;
  // The tab's width is the distance to the next position, so that entry has to exist as well.
  if (at < 0 || at + 1 >= static_cast<std::int32_t>(line->Positions().size())) return 4;
  const std::int32_t width = line->Positions()[static_cast<std::size_t>(at) + 1] - line->Positions()[static_cast<std::size_t>(at)];
  TLayoutContext& context = GetDocLayoutContext(Doc);
  if (!context.Measurer || width <= 0) return 0;
  // Lines are measured with fonts of the layout's scale (eight times the size).
  TCharFormat format = Cur;
  FillUnsetCharFormat(format, Doc.DocCharFormat);
  format.Size = ScaleLayoutX(format.Size);
  const TMeasureFont& font = context.Measurer->SelectFont(format, context.FontSizeToLayoutHeight(format.Size));
  // The byte table is used when the font has one and is not measured by wide characters; the
  // filler's value is then the index.
  const std::int32_t fillWidth = font.WideMeasure || !font.Widths
                                     ? context.Measurer->WideCharWidth(static_cast<char16_t>(Fill))
                                     : font.Widths[static_cast<std::uint8_t>(Fill)];
  // Rounded down, so the filler does not exceed the tab's width: a width of 1600 with a filler of
  // 300 gives 5.
  return fillWidth > 0 ? width / fillWidth : 0;
}

// ---- entry and page ----------------------------------------------------------------------------

std::int32_t WriteHtml(TSaveContext& Context) {
  TWebPage& page = WebPage();
  // Names assigned by the caller are used and left in place; names assigned here are removed again
  // at the end.
  const bool ownNames = !page.NamesAssigned;
  if (ownNames && !Context.Doc->FileName.empty())
    AssignPictureNames(*Context.Doc, fs::path(Context.Doc->FileName).parent_path().string());
  std::int32_t result = 0;
  try {
    THtmlWriter writer(Context);
    writer.Write();
  } catch (...) {
    result = 2;
  }
  // Runs after a failure too. PictureNumbers is keyed by object addresses, so entries left behind
  // could match an unrelated object of a later document.
  if (ownNames) {
    page.PictureNames.clear();
    page.PictureNumbers.clear();
    page.NamesAssigned = false;
  }
  return result;
}
