// The chapters of an e-book: XHTML 1.1 files whose paragraphs are single
// lines with classes instead of inline styles, lists as ol/ul, anchors and
// links between chapters, pictures stored once, and tables as a grid.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <sstream>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/DrawingUtils.h"
#include "core/graphics/JPEGImage.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/SaveDriver.h"
#include "formats/html/HtmlNames.h"
#include "formats/web/EpubWriter.h"
#include "formats/web/HtmlWriter.h"
#include "formats/web/TableGrid.h"
#include "platform/nls/CodePages.h"

namespace {

// Turns document paragraphs into the XHTML lines of a chapter and stores the finished chapter and
// its pictures in Files. WriteChapter clears the state of the chapter before and sends its
// paragraphs through WriteParagraphs, which hands each to WriteParagraph or, at the start of a
// table, to WriteTable; that calls back for the paragraphs of its cells. Within a paragraph,
// WriteRuns gathers characters in Text under the current format Cur, and FlushText moves them as
// spans into Line, which joins Lines when complete. Text must therefore be flushed before Cur
// changes or a tag is put straight into Line. Class numbers are positions in style lists, so an
// entry must keep its place once a line names it.
bool isSet(std::int32_t V) { return V != FormatUnset; }

// Switches Text between document characters and finished markup, so that both can wait in one
// buffer in their right order. WriteTextRun escapes what lies outside a pair of marks and copies
// what lies inside.
constexpr char16_t RawMark = 0x0001;

// Text of a chapter as UTF-8: XML's own five characters as their entities,
// the other characters that have HTML names as numeric references (reading
// systems that skip the DTD do not know the names), beyond U+FFFF one
// four-byte sequence.
std::string escapeXhtml(std::u16string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    std::uint32_t c = Text[i];
    // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D shl 10) + 0x200 =
    // 0x1F600. The second unit is consumed here, so the loop must skip it.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // Half a pair has no valid UTF-8 form and would make the file unreadable as XML; the
      // replacement character stands in for it.
      c = 0xFFFD;
    }
    switch (c) {
      // These continue statements belong to the for loop: a character written as an entity skips
      // the tests and the output below.
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      default: break;
    }
    if (c < 0x20 && c != '\t') continue;  // no control character is XML
    // The range test comes first because the lookup takes 16 bits: U+100E9 would be cut to U+00E9
    // and come out as another character. U+00E9 itself is written as &#233;.
    if (c < 0x10000 && FindHtmlEntity(static_cast<char16_t>(c))) {
      out += "&#" + std::to_string(c) + ";";
      continue;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string lower(std::string S) {
  // tolower is undefined for negative values, and char may be signed, so each byte passes through
  // unsigned char.
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Relies on the codes from scParagraphMark to scPageBreak lying together; a code added between
// them counts as a break.
bool isBreak(std::int32_t Special) { return Special >= scParagraphMark && Special <= scPageBreak; }

// The special character that comes next after the cursor's item, -1 for anything else.
std::int32_t nextSpecial(const TContentCursor& At) {
  // Moves a copy, so the caller's cursor stays where it is. Format records and field marks between
  // the two characters are passed over; ordinary text gives -1.
  TContentCursor k = At;
  k.Next();
  while (!k.AtEnd() && k.AtRecord() && !k.IsCharRecord()) k.Next();
  if (k.AtEnd() || !k.AtRecord() || k.Code() != ccSpecialChar) return -1;
  return k.Value() & 0xFF;
}

// The pixel size a PNG or JPEG file states; false when it states none.
bool imageSize(const std::string& Data, std::int32_t& Width, std::int32_t& Height) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(Data.data());
  // After the 8 signature bytes come the length and name of the first chunk, 4 bytes each, so
  // width and height stand at 16 and 20, high byte first. The length of 24 covers the last byte
  // read.
  if (Data.size() >= 24 && std::memcmp(b, "\x89PNG", 4) == 0) {
    Width = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    Height = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return true;
  }
  // Starts behind the two-byte start marker and goes from segment to segment. The bound keeps the
  // reads up to i + 8 inside the data; data that ends before a frame header gives false.
  for (std::size_t i = 2; i + 9 < Data.size();) {
    if (b[i] != 0xFF) return false;
    const std::uint8_t marker = b[i + 1];
    const std::size_t length = static_cast<std::size_t>(b[i + 2] << 8 | b[i + 3]);
    // The frame headers C0 to CF hold the size; C4, C8 and CC lie in the same range but are no
    // frame headers. Height comes before width, after the segment's length and one byte of
    // precision.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      Height = b[i + 5] << 8 | b[i + 6];
      Width = b[i + 7] << 8 | b[i + 8];
      return true;
    }
    // The stated length counts its own two bytes but not the marker's: a segment at 2 with length
    // 16 is followed by one at 20.
    i += 2 + length;
  }
  return false;
}

// A picture as JPEG bytes: JPEG data as it is, any other drawn on a bitmap
// and compressed.
std::string jpegOf(TDocObjectImage& Image) {
  if (Image.ImageKind == ikJpeg) {
    const std::vector<std::uint8_t> data = Image.ReadData();
    return std::string(data.begin(), data.end());
  }
  Image.EnsurePngData();
  std::unique_ptr<TGraphic> png =
      ConvertToPng(reinterpret_cast<const std::uint8_t*>(Image.PngData.data()), Image.PngData.size());
  // PictureFile sends a picture that is not JPEG here only when it is the cover, hence the
  // wording.
  if (!png) throw EFormatError("The cover picture cannot be converted.");
  TBitmap bitmap;
  bitmap.Assign(png.get());
  TJPEGImage jpeg;
  jpeg.Assign(&bitmap);
  std::ostringstream out;
  jpeg.SaveToStream(out);
  return out.str();
}

}  // namespace

// ---- a chapter file ----------------------------------------------------------------------------

std::int64_t TEpubWriter::WriteChapter(std::int32_t Index) {
  ChapterIndex = Index;
  const TEpubChapter& chapter = Chapters[static_cast<std::size_t>(Index)];
  // Nothing may carry over from the chapter before: an open list or a waiting anchor would put its
  // tags into the wrong file.
  Lines.clear();
  PendingAnchors.clear();
  OpenLists.clear();
  CoverPage = chapter.Cover;
  // Such a chapter has its pictures sized to the page by WritePicture, and PictureFile does not
  // look for an equal earlier file for them.
  PictureChapter = chapter.Picture || chapter.Forced;
  InTable = false;
  Lines.push_back("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  Lines.push_back("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
  Lines.push_back("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"" + Lang + "\">");
  Lines.push_back("<head>");
  Lines.push_back("<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>");
  Lines.push_back("<meta name=\"Generator\" content=\"Quillora Word Processor 3.2.14.0\"/>");
  Lines.push_back(std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") +
                  (CoverPage ? "cover.css" : "style.css") + "\"/>");
  Lines.push_back("<title>" + escapeXhtml(chapter.Title) + "</title>");
  Lines.push_back("</head>");
  Lines.push_back("<body>");
  const std::size_t bodyStart = Lines.size();
  // Entries whose Head is this chapter were merged into it, so their paragraphs are written here
  // too. Chapters[next] is read next without a test, so an entry must follow the last chapter,
  // with FirstPar one past the final paragraph. With FirstPar 10 here and 25 there, paragraphs 10
  // to 24 are written.
  std::size_t next = static_cast<std::size_t>(Index) + 1;
  while (next < Chapters.size() && Chapters[next].Head == Index) ++next;
  const std::int32_t last = Chapters[next].FirstPar - 1;
  WriteParagraphs(chapter.FirstPar, last + 1);
  CloseLists(0);
  if (!PendingAnchors.empty()) {
    // A navigation-only heading leaves its anchors for the paragraph after it. When the chapter
    // ends first they get a paragraph of their own, or links to them would lead nowhere.
    std::string line = "<p>";
    for (const std::string& a : PendingAnchors) line += "<a id=\"" + a + "\"></a>";
    PendingAnchors.clear();
    Lines.push_back(line + "</p>");
  } else if (Lines.size() == bodyStart) {
    // XHTML 1.1 wants at least one block element in the body.
    Lines.push_back("<p></p>");
  }
  Lines.push_back("</body>");
  Lines.push_back("</html>");
  std::string file;
  for (const std::string& l : Lines) file += l + "\r\n";
  // Taken before the text is moved into Files; the size counts UTF-8 bytes and the two line-end
  // bytes of each line.
  const std::int64_t size = static_cast<std::int64_t>(file.size());
  Files["Ops/" + chapter.FileName] = std::move(file);
  return size;
}

void TEpubWriter::WriteParagraphs(std::int32_t From, std::int32_t To) {
  std::int32_t p = From;
  while (p < To) {
    // To is exclusive. The InTable test stops endless recursion: the first cell begins at the
    // paragraph where the table starts, so without it WriteTable would start the same table again
    // from inside its own cell.
    if (!InTable && TableStart[static_cast<std::size_t>(p)] >= 0) {
      std::int32_t after = p + 1;
      WriteTable(p, after);
      // Goes on by at least one paragraph, whatever end the table reports, so the loop cannot
      // stand still.
      p = std::max(after, p + 1);
      continue;
    }
    WriteParagraph(p);
    ++p;
  }
}

void TEpubWriter::EmitAnchors() {
  // Called once the paragraph's start tag is in Line, so the anchors lie inside an element. A
  // paragraph written as a rule does not call it, and they wait for the next one.
  for (const std::string& a : PendingAnchors) Line += "<a id=\"" + a + "\"></a>";
  PendingAnchors.clear();
}

// ---- lists -------------------------------------------------------------------------------------

void TEpubWriter::CloseLists(std::size_t Depth) {
  // Depth is the number of lists that stay open. With three numbered lists open, a Depth of 1
  // writes </ol>, </li>, </ol>, </li>.
  while (OpenLists.size() > Depth) {
    Lines.push_back(OpenLists.back().Numbered ? "</ol>" : "</ul>");
    OpenLists.pop_back();
    // A nested list sits in an item of the list around it, which OpenListItem left open; it ends
    // with the nested list.
    if (!OpenLists.empty()) Lines.push_back("</li>");
  }
}

void TEpubWriter::OpenListItem(std::int32_t Index) {
  TPar* par = Par(Index);
  const TAutoList* list = par->GetList();
  // Levels count from 0, and level + 1 lists must be open for the item. A single-level list
  // ignores the level of the paragraph.
  const std::int32_t level = list->SingleLevel ? 0 : std::clamp(par->ParFormat().ListLevel, 0, 8);
  const TListLevel* def = list->GetLevel(level);
  const std::int32_t style = def->NumberStyle;
  const bool numbered = !IsBulletNumberStyle(style);
  const std::int64_t number = par->ListState().ListNumber;
  // Lists deeper than this item end first, so that the innermost open one, if deep enough, is the
  // one the item may continue.
  CloseLists(static_cast<std::size_t>(level) + 1);
  if (OpenLists.size() == static_cast<std::size_t>(level) + 1) {
    const TOpenList& open = OpenLists.back();
    // Another style, or a number that does not follow on, starts afresh: after 3, a 4 continues
    // the list, while a 1 closes it. The outer lists close as well and are opened again below.
    // Bullets are compared by style only.
    if (open.Style != style || (numbered && number != open.LastNumber + 1)) CloseLists(0);
  }
  // Opens what is missing, each inner list wrapped in an unmarked item of the outer one, since a
  // list may hold only items. An item of level 2 with nothing open gets three lists and two such
  // wrappers, all of the item's own kind.
  while (OpenLists.size() < static_cast<std::size_t>(level) + 1) {
    if (!OpenLists.empty()) Lines.push_back("<li class=\"linone\">");
    Lines.push_back(numbered ? "<ol>" : "<ul>");
    OpenLists.push_back({static_cast<std::int32_t>(OpenLists.size()), style, number - 1, numbered});
  }
  // Only the innermost list is brought up to date; the next item of this level is compared with
  // these values.
  OpenLists.back().Style = style;
  OpenLists.back().Numbered = numbered;
  OpenLists.back().LastNumber = number;
}

// ---- paragraphs --------------------------------------------------------------------------------

void TEpubWriter::WriteParagraph(std::int32_t Index) {
  ParIndex = Index;
  // Paragraphs run through the main text, then the footnotes, then the endnotes. With MainLast 99
  // and 10 footnote paragraphs, 100 to 109 are footnotes and 110 begins the endnotes.
  Story = Index <= MainLast ? StoryMain : Index <= MainLast + Doc.StoryParCounts[StoryFootnotes] ? StoryFootnotes : StoryEndnotes;
  const std::int32_t heading = HeadingId(Index);
  Context = heading;
  TPar* par = Par(Index);
  par->NormalizeContent();

  if (IsNavigationOnlyHeading(Index)) {
    // The heading is not shown, but what links to it must still arrive. Its chapter anchor and
    // those of its bookmarks and note references are kept, and EmitAnchors puts them at the start
    // of the next paragraph.
    if (MergedStarts[static_cast<std::size_t>(Index)]) PendingAnchors.push_back("ncx" + std::to_string(Index));
    for (TContentCursor k(par->Content); !k.AtEnd(); k.Next()) {
      if (!k.AtRecord() || k.Code() != ccFieldStart) continue;
      const TField* f = Doc.Refs.GetAs<TField>(k.Value());
      if (!f || f->IsPrivateBookmark()) continue;
      if (f->Kind == FieldKindBookmark || f->Kind == FieldKindNoteReference) {
        const auto id = FieldIds.find(f);
        if (id != FieldIds.end()) PendingAnchors.push_back("a" + std::to_string(id->second));
      }
    }
    return;
  }

  const bool listItem = !CoverPage && IsHtmlListItem(Index);
  // Pushes the list tags into Lines now; the item itself is built in Line and follows them at the
  // end. A paragraph that is no item ends all open lists.
  if (listItem) OpenListItem(Index);
  else CloseLists(0);

  // A horizontal rule that begins the paragraph is the paragraph.
  {
    // Formats and field marks before the first character are passed over, as they do not show.
    TContentCursor k(par->Content);
    while (!k.AtEnd() && k.AtRecord() && !k.IsCharRecord()) k.Next();
    if (!k.AtEnd() && k.AtRecord() && (k.Code() == ccPicture || k.Code() == ccObject))
      if (const auto* object = Doc.Refs.GetAs<TDocObject>(k.Value()); object && object->IsHorizontalRule()) {
        WriteRule(*object, Index);
        return;
      }
  }

  Line.clear();
  std::string endTag;
  if (listItem) {
    TEpubListKey item;
    // Clears the padding too, so that equal items give equal bytes whatever the stack held.
    std::memset(&item, 0, sizeof item);
    item.Format = ReducedParFormat(Index);
    // Items that differ only in their first-line indent share a class.
    item.Format.FirstIndent = FormatUnset;
    const TAutoList* list = par->GetList();
    item.NumberStyle = list->GetLevel(par->ParFormat().ListLevel)->NumberStyle;
    item.Level = list->SingleLevel ? 0 : par->ParFormat().ListLevel;
    // A key that is not in the list gives a negative index, which falls back to class 0.
    Line = "<li class=\"li" + std::to_string(std::max(0, ListItems->IndexOf(&item))) + "\">";
    endTag = "</li>";
  } else {
    // XHTML has six heading elements: headings 7 to 9 are paragraphs of
    // their heading's class.
    Tag = heading ? "h" + std::to_string(heading) : "p";
    const std::string element = heading <= 6 ? Tag : "p";
    const std::string own = heading <= 6 ? std::string() : Tag + " ";
    if (CoverPage) {
      Line = "<" + element + " class=\"p0\">";
    } else {
      const TParFormat pf = ReducedParFormat(Index);
      const std::int32_t k = std::max(0, Contexts[static_cast<std::size_t>(Context)]->Pars->IndexOf(&pf));
      Line = "<" + element + " class=\"" + own + Tag + std::to_string(k) + "\">";
    }
    endTag = "</" + element + ">";
  }
  // From here Tag serves the names of the text classes, where body text has no tag: WriteTextRun
  // makes t3 in body text and th23 in heading 2.
  Tag = heading ? "h" + std::to_string(heading) : "";
  EmitAnchors();
  if (MergedStarts[static_cast<std::size_t>(Index)]) Line += "<a id=\"ncx" + std::to_string(Index) + "\"></a>";
  WriteContent(Index);
  Line += endTag;
  Lines.push_back(std::move(Line));
  Line.clear();
}

void TEpubWriter::WriteRule(const TDocObject& Object, std::int32_t Index) {
  CloseLists(0);
  const TDocObjFormatParams& params = *Object.Params;
  // Reads a shape property; an unset one takes the default, so the lines below work with real
  // values.
  auto prop = [&](std::int32_t Id, std::int32_t Default) {
    const std::int32_t v = params.GetProp(Id);
    return v == ShapePropUnset ? Default : v;
  };
  const std::int32_t size = Contexts[0]->BaseSize;
  const std::int32_t pct = prop(spPctHR, 1000), align = prop(spAlignHR, 1), h = prop(spDxHeightHR, 30),
                     w = prop(spDxWidthHR, 0), fill = prop(spFillColor, 0x808080);
  std::string width;
  // The percentage is in tenths: 500 gives a width of 50% and margins of 25% on both sides.
  // Outside 10 to 1000 the width in twips counts, and without one the rule takes the full width.
  if (pct >= 10 && pct <= 1000) {
    const std::int32_t p = pct / 10, m = std::max(0, 100 - p) / 2;
    width = std::to_string(p) + "%;margin-left:" + std::to_string(m) + "%;margin-right:" + std::to_string(m) + "%;";
  } else {
    width = w < 1 ? "100%;" : EpubLength(w, size) + ";";
  }
  // A height outside 2 to 31680 twips is replaced by 30, which is 1.5 points.
  const std::string height = EpubLength(h < 2 || h > 31680 ? 30 : h, size) + ";";
  std::string tail;
  // Alignment 1 keeps the equal margins set with the width. Any other sets one margin to 0, which
  // works because the tail stands after the width and the later declaration wins.
  if (align != 1 && align >= 0 && align < HtmlAlignNameCount)
    tail = std::string(";text-align:") + HtmlAlignNames[align] + (align == 0 ? ";margin-left:0" : ";margin-right:0");
  const TParFormat pf = EffectiveParFormat(Index);
  std::string style = "width:" + width + "height:" + height + "background:" + ColorToHtml(fill) + ";border:0" + tail + ";" +
                      "margin-top:" + EpubLength(pf.SpaceBefore, size) + ";margin-bottom:" + EpubLength(pf.SpaceAfter, size);
  auto it = std::find(RuleStyles.begin(), RuleStyles.end(), style);
  // Equal rules share one class. New styles go only to the end, as lines already written name the
  // earlier ones by position.
  if (it == RuleStyles.end()) it = RuleStyles.insert(RuleStyles.end(), style);
  Lines.push_back("<hr class=\"hr" + std::to_string(it - RuleStyles.begin()) + "\"/>");
}

std::int32_t TEpubWriter::ResolveAutoColor(std::int32_t Color) const {
  // Text of automatic colour needs a real one, as the classes hold fixed colours: inside a table
  // it is fitted to the shading behind it, elsewhere it is 0, black.
  if (Color != AutoColor) return Color;
  if (InTable)
    if (const TTableRow* row = GetTableRow(Doc, ParIndex)) {
      const std::int32_t cell = GetCellNumber(Doc, ParIndex);
      std::int32_t shade = AutoColor;
      if (cell >= 0 && cell < GetTableRowCellCount(*row)) shade = TableCellValue(*row, cell, tcBackground);
      // The shading of the cell comes first and that of its row only when the cell has none; with
      // neither, the text is black.
      if (shade == AutoColor || !isSet(shade)) shade = row->Values[trBackground];
      if (shade != AutoColor && isSet(shade)) return static_cast<std::int32_t>(AdaptColorToBackground(0, static_cast<COLORREF>(shade)));
    }
  return 0;
}

void TEpubWriter::ApplyFormatRecord(std::uint8_t Code, std::int32_t Value) {
  if (Code == cfFont) {
    // A font number with the same face keeps the old one, so that the change does not split the
    // text into another class. The code page is still taken from the new number, except for a font
    // of charset 2, which leaves it as it was.
    if (!SameFontFace(Cur.Font, Value)) Cur.Font = Value;
    const TRegFont* font = GetFontManager()->GetFont(Value);
    if (!font || font->Charset != 2) CodePage = FontCodePage(Value);
    return;
  }
  Cur.Field(Code) = Value;
}

void TEpubWriter::ApplyFollowingFormats(const TContentCursor& Mark) {
  // Looks ahead on a copy: the formats behind a field mark must hold already when WriteFieldMark
  // writes a note number, or the number would appear in the format of the text before it.
  // WriteRuns meets the same records again afterwards.
  TContentCursor k = Mark;
  k.Next();
  while (!k.AtEnd() && k.AtRecord() && k.IsFieldMark()) k.Next();
  while (!k.AtEnd() && k.AtRecord() && k.IsFormatRecord()) {
    ApplyFormatRecord(k.Code(), k.Value());
    k.Next();
  }
}

void TEpubWriter::Raw(const std::string& Markup) {
  // Puts markup into Text rather than Line, so that it keeps its place among characters still
  // waiting for their span.
  Text += RawMark;
  Text += Utf8ToWide(Markup);
  Text += RawMark;
}

void TEpubWriter::FlushText() {
  if (Text.empty()) return;
  if (OpenLink && OpenLink->Kind == FieldKindCode && OpenLink->FieldType == ftNoteRef) {
    const TField* note = FindReferencedNote(*OpenLink, Doc);
    if (note && (note->NoteFlags & nfAutoNumbered)) {
      // Its number stands in for the result; only markup is kept.
      std::u16string raw;
      bool inRaw = false;
      for (char16_t c : Text) {
        // The opening mark turns inRaw on before the test and the closing one passes by the second
        // condition, so both marks of a pair are kept along with the markup.
        if (c == RawMark) inRaw = !inRaw;
        if (inRaw || c == RawMark) raw += c;
      }
      Text = raw;
      if (Text.empty()) return;
    }
  }
  const std::u16string text = std::move(Text);
  // A string that was moved from may hold anything, so it is emptied before new text is gathered.
  Text.clear();
  // Small capitals are imitated: lower-case stretches are written as capitals at 80% of the size,
  // the rest at full size. Abc1d becomes A, bc, 1 and d, of which bc and d are small.
  if (isSet(Cur.SmallCaps) && Cur.SmallCaps) {
    TCharFormat small = Cur;
    // Sizes are in half-points and rounded to the nearest: 22 x 80 = 1760 gives 17, and the
    // remainder 60 makes it 18.
    small.Size = (isSet(Cur.Size) ? Cur.Size : Doc.DocCharFormat.Size) * 80;
    small.Size = small.Size / 100 + (small.Size % 100 >= 50 ? 1 : 0);
    std::size_t i = 0;
    while (i < text.size()) {
      bool inRaw = false;
      auto isLowerAt = [&](std::size_t j) { return !inRaw && text[j] != RawMark && std::iswlower(text[j]); };
      const bool low = isLowerAt(i);
      std::size_t j = i;
      for (; j < text.size(); ++j) {
        // Markup goes with the full-size stretches: a small stretch ends before it, a full-size
        // one takes it in whole. Its letters are not tested for case, so a tag is never cut in
        // two.
        if (text[j] == RawMark) {
          inRaw = !inRaw;
          if (low) break;
          continue;
        }
        if (!inRaw && (std::iswlower(text[j]) != 0) != low) break;
      }
      if (j == i) j = i + 1;
      WriteTextRun(text.substr(i, j - i), low ? small : Cur);
      i = j;
    }
    return;
  }
  WriteTextRun(text, Cur);
}

void TEpubWriter::WriteTextRun(const std::u16string& Run, const TCharFormat& Format) {
  // A cover page gets its text without a span, as it links cover.css and not the sheet with these
  // classes.
  std::int32_t cls = -1;
  if (!CoverPage) {
    TEpubCharKey key = KeyOf(Format);
    key.LineHeight = LineHeightOf(ParIndex);
    cls = CharClass(key);
  }
  // Small capitals are raised here as well; FlushText has only cut the text and set the smaller
  // size.
  const bool upper = (isSet(Format.SmallCaps) && Format.SmallCaps) || (isSet(Format.AllCaps) && Format.AllCaps);
  std::string out;
  bool inRaw = false;
  std::u16string plain;
  auto flushPlain = [&]() {
    out += escapeXhtml(plain);
    plain.clear();
  };
  for (std::size_t i = 0; i < Run.size(); ++i) {
    const char16_t c = Run[i];
    // Each mark ends a stretch: characters before an opening mark are escaped, markup before a
    // closing one is copied as it stands.
    if (c == RawMark) {
      if (!inRaw) flushPlain();
      else {
        out += WideToUtf8(plain);
        plain.clear();
      }
      inRaw = !inRaw;
      continue;
    }
    if (inRaw) {
      plain += c;
      continue;
    }
    char16_t ch = upper ? static_cast<char16_t>(std::towupper(c)) : c;
    // Browsers fold runs of spaces into one. Each space followed by another becomes a no-break
    // space and the last stays ordinary, so three spaces become two no-break ones and one at which
    // the line may still wrap.
    if (ch == u' ' && i + 1 < Run.size() && Run[i + 1] == u' ') ch = 0x00A0;
    plain += ch;
  }
  if (inRaw) out += WideToUtf8(plain);
  else flushPlain();
  if (out.empty()) return;
  if (cls >= 0) Line += "<span class=\"t" + Tag + std::to_string(cls) + "\">" + out + "</span>";
  else Line += out;
}

std::string TEpubWriter::NoteNumberText(const TField& Reference) const {
  std::string text;
  // Continuous numbering takes the number from NoteNumbers, by the note's id, and the number style
  // from the section of the first paragraph for the whole book. Otherwise the note's own mark text
  // is used or, without one, its stored number in Arabic figures.
  if (Options.LoadSave.Flags & lsEbookContinuousNotes) {
    std::int32_t style = nnArabic;
    if (TSection* s = Doc.GetSectionOfPar(0))
      style = Reference.IsEndnote ? s->EndnoteSettings.NumberingStyle : s->FootnoteSettings.NumberingStyle;
    const auto id = FieldIds.find(&Reference);
    const std::int32_t number = id != FieldIds.end() ? NoteNumbers[static_cast<std::size_t>(id->second)] : Reference.NoteNumber;
    FormatNoteNumber(number, style, text);
  } else if (!Reference.MarkText.empty()) {
    text = Reference.MarkText;
  } else {
    FormatNoteNumber(Reference.NoteNumber, nnArabic, text);
  }
  return text;
}

void TEpubWriter::WriteContent(std::int32_t Index) {
  TPar* par = Par(Index);
  // Each paragraph starts from the document's format, not from the end of the one before; its own
  // records bring the differences. Links start closed too, since an a element cannot reach across
  // paragraphs.
  Cur = Doc.DocCharFormat;
  Cur.Color = ResolveAutoColor(Cur.Color);
  CodePage = GetACP();
  Text.clear();
  OpenLink = nullptr;
  SymbolField = nullptr;
  NoteBody = nullptr;
  NoteMarkDone = false;

  const std::int32_t length = par->GetLength();
  // A length of 2 is the break and the paragraph mark: nothing visible, so it is treated like an
  // empty paragraph. An empty list item takes the normal way below.
  const bool onlyBreak = length == 2 && (par->CharText().Data[0] == scColumnBreak || par->CharText().Data[0] == scPageBreak);
  if ((length <= 1 || onlyBreak) && !par->GetList()) {
    // An empty paragraph: its anchors and a no-break space in the mark's format.
    for (TContentCursor k(par->Content); !k.AtEnd(); k.Next()) {
      if (!k.AtRecord()) continue;
      if (k.IsFormatRecord()) ApplyFormatRecord(k.Code(), k.Code() == cfColor ? ResolveAutoColor(k.Value()) : k.Value());
      else if (k.Code() == ccFieldStart)
        if (const TField* f = Doc.Refs.GetAs<TField>(k.Value()); f && f->Kind == FieldKindBookmark && !f->IsPrivateBookmark())
          if (const auto id = FieldIds.find(f); id != FieldIds.end()) Line += "<a id=\"a" + std::to_string(id->second) + "\"></a>";
    }
    std::int32_t cls = -1;
    if (!CoverPage) {
      TEpubCharKey key = KeyOf(Cur);
      key.LineHeight = LineHeightOf(Index);
      cls = CharClass(key);
    }
    // The no-break space gives the paragraph a line of its own; without content it would fold to
    // nothing.
    Line += cls >= 0 ? "<span class=\"t" + Tag + std::to_string(cls) + "\">&#160;</span>" : "&#160;";
    return;
  }

  if (WritesLabelAsText(Index)) {
    // The label in the formats of the paragraph's start and its own (a
    // symbol font's bullet, a picture bullet), then back to the paragraph's.
    TCharFormat start = Cur;
    for (TContentCursor k(par->Content); !k.AtEnd() && !k.AtText() && !k.IsCharRecord(); k.Next())
      if (k.IsFormatRecord()) ApplyFormatRecord(k.Code(), k.Code() == cfColor ? ResolveAutoColor(k.Value()) : k.Value());
    WriteRuns(*par->LabelPar);
    // FlushText writes with Cur, so the label has to be out before the paragraph's format is put
    // back.
    FlushText();
    // WriteRuns goes through the same opening records again, so it must start from the format that
    // held before them.
    Cur = start;
    CodePage = GetACP();
  }

  WriteRuns(*par);
  FlushText();
  // A link whose end mark lies in a later paragraph is closed here to keep the line well formed.
  // When that mark comes it finds OpenLink empty and writes nothing.
  if (OpenLink) {
    Line += "</a>";
    OpenLink = nullptr;
  }
}

void TEpubWriter::WriteRuns(const TPar& Par) {
  bool lineStart = true;
  for (TContentCursor k(Par.Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      if (IsSymbolFont(Cur.Font)) {
        const std::string_view bytes = k.Text();
        // Each byte of a symbol font is tried as a picture at 0xF000 plus its value, 0xB7 as
        // U+F0B7. Where none can be drawn, it becomes ordinary text of the current code page.
        for (std::size_t i = 0; i < bytes.size(); ++i)
          if (!WriteSymbolPicture(0xF000u + static_cast<std::uint8_t>(bytes[i])))
            Text += AnsiToWide(bytes.substr(i, 1), CodePage);
        lineStart = false;
        continue;
      }
      std::u16string w = AnsiToWide(k.Text(), CodePage);
      if (lineStart) {
        // Browsers drop blanks at the start of a line, so they become no-break spaces; lineStart
        // is set again after each break.
        std::size_t i = 0;
        while (i < w.size() && w[i] == u' ') w[i++] = 0x00A0;
      }
      lineStart = false;
      Text += w;
      continue;
    }
    const std::uint8_t code = k.Code();
    if (code == ccWideChar) {
      char16_t c = static_cast<char16_t>(k.Value() & 0xFFFF);
      if (IsSymbolFont(Cur.Font) && WriteSymbolPicture(c)) {
        lineStart = false;
        continue;
      }
      if (lineStart && c == u' ') c = 0x00A0;
      Text += c;
      lineStart = false;
      continue;
    }
    if (code <= ccLastFormat) {
      const std::int32_t value = code == cfColor ? ResolveAutoColor(k.Value()) : k.Value();
      // Tries the record on a copy, so that one which changes nothing does not cut the text into a
      // further span. On a real change the waiting text is written first, as it belongs to the old
      // format.
      TCharFormat next = Cur;
      if (code == cfFont) {
        if (!SameFontFace(Cur.Font, value)) next.Font = value;
      } else {
        next.Field(code) = value;
      }
      if (!CharFormatsEqual(next, Cur)) FlushText();
      ApplyFormatRecord(code, value);
      continue;
    }
    if (k.IsFieldMark()) {
      // The order matters: text before the mark goes out in its own format, then the formats
      // behind the mark take effect, then the mark writes its anchor, link or number.
      FlushText();
      ApplyFollowingFormats(k);
      WriteFieldMark(k);
      continue;
    }
    if (code == ccSpecialChar) {
      const std::int32_t special = k.Value() & 0xFF;
      switch (special) {
        case scLineBreak: {
          Raw("<br/>");
          const std::int32_t next = nextSpecial(k);
          // A line break right before another break would leave an empty line that browsers do not
          // show; the no-break space gives it height.
          if (next >= 0 && isBreak(next)) Text += char16_t(0x00A0);
          break;
        }
        case scTab: Text += u' '; break;
        case scNonBreakingSpace: Text += char16_t(0x00A0); break;
        case scNonBreakingHyphen: Raw("&#8209;"); break;
        case scEmDash: Raw("&#8212;"); break;
        case scEnDash: Raw("&#8211;"); break;
        case scEnSpace: Raw("&#8194;"); break;
        case scEmSpace: Raw("&#8195;"); break;
        case scQuarterEmSpace: Raw("&#8197;"); break;
        case scNoteReference:
          // A note's own mark, where no mark field brackets it, links back to its reference.
          if (Story != StoryMain && NoteBody && NoteBody->Reference && !NoteMarkDone && !OpenLink) {
            const TField& ref = *NoteBody->Reference;
            // The note links back once only: WriteFieldMark sets the same flag when a mark field
            // has already written the link.
            NoteMarkDone = true;
            FlushText();
            Line += "<a href=\"" + EscapeHtmlAttribute(std::string_view(LinkToField(&ref, false))) + "\">";
            Text += Utf8ToWide(NoteOpen) + AnsiToWide(NoteNumberText(ref), CodePage) + Utf8ToWide(NoteClose);
            FlushText();
            Line += "</a>";
          }
          break;
        default: break;
      }
      lineStart = isBreak(special);
      continue;
    }
    if (code == ccPicture || code == ccObject) {
      // A rule that does not begin its paragraph is left out here, as an hr cannot stand within a
      // line of text.
      if (auto* object = Doc.Refs.GetAs<TDocObject>(k.Value()); object && object->Params && !object->IsHorizontalRule()) {
        FlushText();
        WritePicture(*object);
      }
    }
    if (IsCharCode(code)) lineStart = false;
  }
}

// ---- fields ------------------------------------------------------------------------------------

namespace {

// The link target of a HYPERLINK: web and mail addresses only; a file gives none.
std::string hyperlinkTarget(const std::u16string& Target) {
  std::string t = WideToUtf8(Target);
  const std::string head = lower(t.substr(0, 4));
  // Only the test is made in lower case; the address keeps its own. The prefix http covers https
  // as well. An empty result makes WriteFieldMark write the field's text without a link.
  if (head == "www.") return "http://" + t;
  if (head == "http") return t;
  if (t.find('@') != std::string::npos) {
    // A mail address, never a script.
    const std::size_t colon = t.find(':');
    if (colon == std::string::npos) return t;
    return lower(t.substr(0, colon)) == "mailto" ? t : std::string();
  }
  return std::string();
}

}  // namespace

void TEpubWriter::WriteFieldMark(const TContentCursor& Mark) {
  TField* f = Doc.Refs.GetAs<TField>(Mark.Value());
  if (!f) return;
  // XHTML forbids an a element inside another. While a link is open, anchors are therefore written
  // as span, and further links are dropped with their text kept.
  const bool inLink = OpenLink != nullptr;
  auto idOf = [&](const TField* Field) {
    const auto id = FieldIds.find(Field);
    return id == FieldIds.end() ? std::string("0") : std::to_string(id->second);
  };
  auto anchor = [&](const TField* Field) {
    Raw(inLink ? "<span id=\"a" + idOf(Field) + "\"></span>" : "<a id=\"a" + idOf(Field) + "\"></a>");
  };
  // Links open and close on the line itself, never inside a run's span.
  auto openLink = [&](const std::string& Link) {
    // Text gathered so far must reach Line before the tag, or it would end up inside the link.
    FlushText();
    Line += "<a href=\"" + EscapeHtmlAttribute(std::string_view(Link)) + "\">";
  };
  if (Mark.Code() == ccFieldStart) {
    switch (f->Kind) {
      case FieldKindCode: {
        const std::uint8_t type = f->FieldType;
        if (f == TocTarget) anchor(f);  // the guide's table of contents
        if (type == ftSymbol) {
          SymbolField = f;
          break;
        }
        // A hyperlink field always counts as a link, page and note references only with their
        // hyperlink switch.
        const bool linkField = type == ftHyperlink || ((type == ftPageRef || type == ftNoteRef) && FieldHasHyperlinkSwitch(*f));
        if (!linkField || inLink) break;
        std::string link;
        TField* note = nullptr;
        if (type == ftHyperlink) {
          std::u16string target, bookmark, tip;
          ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
          // An outside target goes first, with the bookmark as its fragment. Without a target, the
          // bookmark is looked for in this document, and an unknown one gives no link.
          if (!target.empty()) {
            link = hyperlinkTarget(target);
            if (!link.empty() && !bookmark.empty()) link += "#" + WideToUtf8(bookmark);
          } else if (!bookmark.empty()) {
            if (const TField* b = FindBookmark(Doc, bookmark)) link = LinkToField(b, true);
          }
        } else if (type == ftPageRef) {
          bool hyperlink = false, position = false;
          std::u16string bookmark;
          ParseRefInstruction(f->Instruction, hyperlink, position, bookmark);
          if (const TField* b = FindBookmark(Doc, bookmark)) link = LinkToField(b, true);
        } else {
          note = FindReferencedNote(*f, Doc);
          if (note && note->NoteText) link = LinkToField(note->NoteText, false);
        }
        if (link.empty()) break;
        openLink(link);
        OpenLink = f;
        if (note && (note->NoteFlags & nfAutoNumbered)) {
          Text += Utf8ToWide(NoteOpen) + AnsiToWide(NoteNumberText(*note), CodePage) + Utf8ToWide(NoteClose);
          // Written now: the field's own result is dropped while the link is open.
          OpenLink = nullptr;
          FlushText();
          OpenLink = f;
        } else if (note) {
          // A note with a mark of its own gets only the opening enclosure here; the field's stored
          // text follows through WriteRuns, and the end mark adds the closing one.
          Text += Utf8ToWide(NoteOpen);
        }
        break;
      }
      case FieldKindBookmark:
        if (!f->IsPrivateBookmark()) anchor(f);
        break;
      case FieldKindNoteText:
        // Remembered for the note reference character in WriteRuns, which needs the way back to
        // the reference.
        NoteBody = f;
        anchor(f);
        break;
      case FieldKindNoteReference: {
        if (inLink) {
          anchor(f);
        } else {
          // The anchor stands before the link, not in it: openLink flushes it into Line first.
          Raw("<a id=\"a" + idOf(f) + "\"></a>");
          openLink(f->NoteText ? LinkToField(f->NoteText, false) : std::string());
        }
        // An automatic number is complete at once, so the link closes here and OpenLink stays
        // empty. With a mark of its own, the link stays open over the mark's text until the end
        // mark.
        if (f->NoteFlags & nfAutoNumbered) {
          Text += Utf8ToWide(NoteOpen) + AnsiToWide(NoteNumberText(*f), CodePage) + Utf8ToWide(NoteClose);
          FlushText();
          if (!inLink) Line += "</a>";
        } else if (!inLink) {
          Text += Utf8ToWide(NoteOpen);
          OpenLink = f;
        }
        break;
      }
      case FieldKindNoteMark: {
        if (Story == StoryMain) break;
        TField* body = nullptr;
        // Finds the note whose text starts in this very paragraph, searching from the last field
        // back. A mark in a later paragraph of the note finds none and gets no link.
        for (std::int32_t i = Doc.Fields ? Doc.Fields->Count - 1 : -1; i >= 0 && !body; --i) {
          auto* g = Doc.Fields->Get<TField>(i);
          if (g->Kind == FieldKindNoteText && g->Range.StartPos.Par == ParIndex) body = g;
        }
        TField* ref = body ? body->Reference : nullptr;
        if (!ref) break;
        NoteMarkDone = true;
        if (!inLink) openLink(LinkToField(ref, false));
        if (ref->NoteFlags & nfAutoNumbered) {
          Text += Utf8ToWide(NoteOpen) + AnsiToWide(NoteNumberText(*ref), CodePage) + Utf8ToWide(NoteClose);
          FlushText();
          if (!inLink) Line += "</a>";
        } else if (!inLink) {
          Text += Utf8ToWide(NoteOpen);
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
  if (OpenLink != f) {
    if (f->Kind == FieldKindCode && f->FieldType == ftSymbol) SymbolField = nullptr;
    return;
  }
  // Tells whether the closing enclosure is left out: it is for hyperlinks, page references and
  // notes whose number was already written complete. Note references and note marks that are still
  // open need it.
  const bool numberedNote = [&] {
    if (f->Kind == FieldKindCode && f->FieldType == ftNoteRef) {
      const TField* note = FindReferencedNote(*f, Doc);
      return !note || (note->NoteFlags & nfAutoNumbered);
    }
    return f->Kind == FieldKindCode;  // hyperlinks and page references have no enclosure
  }();
  if (!numberedNote) Text += Utf8ToWide(NoteClose);
  // Must run while OpenLink is still set: FlushText uses it to drop the stored result of a
  // reference to an automatically numbered note.
  FlushText();
  OpenLink = nullptr;
  Line += "</a>";
}

// ---- pictures ----------------------------------------------------------------------------------

std::string TEpubWriter::PictureFile(TDocObject& Object, bool& New) {
  New = false;
  const bool cover = &Object == CoverObject;
  TDocObjectImage& image = *Object.Image;
  std::string data, name, type;
  // The cover is always stored as JPEG under one fixed name. Other pictures keep JPEG data as it
  // is, and the rest become PNG.
  if (cover || image.ImageKind == ikJpeg) {
    data = jpegOf(image);
    name = cover ? "cover.jpg" : "img" + std::to_string(PictureCounter + 1) + ".jpg";
    type = "image/jpeg";
  } else {
    if (image.ImageKind == ikPng) {
      const std::vector<std::uint8_t> bytes = image.ReadData();
      data.assign(bytes.begin(), bytes.end());
    } else {
      image.EnsurePngData();
      data = image.PngData;
      // The PNG made for this picture is dropped when memory is short; data already holds a copy.
      if (IsPictureMemoryHigh()) image.PngData.clear();
    }
    name = "img" + std::to_string(PictureCounter + 1) + ".png";
    type = "image/png";
  }
  if (data.empty()) throw EFormatError("A picture of the document cannot be converted.");
  if (cover) {
    if (Files.count("Ops/images/cover.jpg")) return name;
  } else if (!PictureChapter) {
    // A file equal to one written before is that one.
    for (const std::string& earlier : PictureFiles)
      if (Files["Ops/images/" + earlier] == data) return earlier;
  }
  // Names above use the counter plus one, and it moves on only now, so a picture that turns out to
  // be an earlier file uses up no number.
  if (!cover) ++PictureCounter;
  New = true;
  const std::string id = cover ? "cover" : "img" + std::to_string(PictureCounter);
  PictureItems += "\r\n<item id=\"" + id + "\" href=\"images/" + name + "\" media-type=\"" + type + "\"/>";
  Files["Ops/images/" + name] = std::move(data);
  PictureFiles.push_back(name);
  return name;
}

bool TEpubWriter::WriteSymbolPicture(std::uint32_t Code) {
  std::string name;
  // The same glyph in the same format is drawn and stored once. New ones take their numbers from
  // the counter that PictureFile uses, so names and ids do not clash.
  if (const std::string* known = Glyphs.Find(Cur, Code)) {
    name = *known;
  } else {
    std::string png = RenderSymbolGlyph(Cur, Code, true);
    if (png.empty()) return false;
    ++PictureCounter;
    name = "img" + std::to_string(PictureCounter) + ".png";
    PictureItems += "\r\n<item id=\"img" + std::to_string(PictureCounter) + "\" href=\"images/" + name +
                    "\" media-type=\"image/png\"/>";
    Files["Ops/images/" + name] = std::move(png);
    PictureFiles.push_back(name);
    Glyphs.Add(Cur, Code, name);
  }
  Raw("<img src=\"images/" + name + "\" alt=\"" + name + "\"/>");
  return true;
}

void TEpubWriter::WritePicture(TDocObject& Object) {
  if (!Object.Image) return;
  bool isNew = false;
  const std::string name = PictureFile(Object, isNew);
  const TDocObjFormatParams& params = *Object.Params;
  // The string stops inside the src value. Each branch below closes that quote and leaves its own
  // last value open, and the alt part closes it.
  std::string img = "<img src=\"images/" + name;
  std::int32_t sx = 100, sy = 100;
  Object.GetScale(sx, sy);
  // Scales by per cent, in 64 bits so that the product cannot overflow, then turns twips into
  // pixels: 1440 at 50% is 720 twips, or 48 pixels.
  const std::int32_t w = TwipsToPixels96(static_cast<std::int32_t>(static_cast<std::int64_t>(params.Width) * sx / 100));
  const std::int32_t h = TwipsToPixels96(static_cast<std::int32_t>(static_cast<std::int64_t>(params.Height) * sy / 100));
  if (params.ZoomToFitPage && InTable) {
    img += "\" style=\"width:100%;max-height:100%";
  } else if (PictureChapter) {
    // The longer side fills the page and the other is only limited, so the picture keeps its
    // proportions.
    img += h > w ? "\" style=\"height:100%;max-width:100%" : "\" style=\"width:100%;max-height:100%";
  } else {
    std::int32_t pw = 0, ph = 0;
    const std::string& data = Files["Ops/images/" + name];
    // Width and height are left out when the file itself states the size shown; an unreadable size
    // has them written.
    if (!imageSize(data, pw, ph) || pw != w || ph != h)
      img += "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h);
  }
  img += "\" alt=\"" + name + "\"/>";
  Raw(img);
  FlushText();
}

// ---- tables ------------------------------------------------------------------------------------

std::int32_t TEpubWriter::CellClass(const std::string& Style) {
  auto it = std::find(CellStyles.begin(), CellStyles.end(), Style);
  // New styles are only added at the end, because cells already written carry the position as
  // their class number.
  if (it == CellStyles.end()) it = CellStyles.insert(CellStyles.end(), Style);
  return static_cast<std::int32_t>(it - CellStyles.begin());
}

void TEpubWriter::WriteTable(std::int32_t Index, std::int32_t& Next) {
  CloseLists(0);
  const TWebTableGrid grid(Doc, Index);
  // Set before the test below, so that the caller goes on behind the table even when nothing is
  // written for it.
  Next = grid.After;
  if (!grid.Usable()) return;
  auto border = [](const std::int32_t* B, const char* Name) {
    const std::int32_t type = B[brStyle], color = B[brColor];
    if (type == 255 || type == 0 || type == FormatUnset) return std::string(Name) + ":none;";
    std::string s = std::string(Name) + ":" + TWebTableGrid::BorderStyleName(type);
    if (color != AutoColor && color != FormatUnset) s += " " + ColorToHtml(color);
    return s + ";";
  };
  auto none = [&]() { return CellClass("border:none"); };
  Lines.push_back("<table style=\"border-spacing:0;border-collapse:collapse\">");
  const bool savedInTable = InTable;
  // Makes WriteParagraphs write the cells paragraph by paragraph and ResolveAutoColor look at
  // their shading. The old value comes back at the end.
  InTable = true;
  for (std::size_t r = 0; r < grid.Rows.size(); ++r) {
    const TTableRow& row = grid.Rows[r].Row;
    const std::int32_t height = row.Values[trHeight];
    // A negative height counts by its size. Lengths in the table are relative to 22 half-points:
    // 440 twips / 22 x 0.1 is 2em.
    Lines.push_back(height != 0 ? "<tr style=\"height:" + EpubLength(std::abs(height), 22) + "\">" : std::string("<tr>"));
    if (const std::int32_t leftEdge = grid.LeftEdge(r); leftEdge > 0)
      Lines.push_back("<td colspan=\"" + std::to_string(leftEdge) + "\" class=\"td" + std::to_string(none()) + "\"></td>");
    std::int32_t prevRight = GetTableRowLeft(row);
    for (const TWebTableGrid::TCell& cell : grid.Cells(r)) {
      // Set before the skip, so that a cell covered from above still moves the row's right end.
      // Such a cell gets no td, because the rowspan of the first merged cell already fills its
      // place.
      prevRight = cell.Right;
      if (cell.Continues) continue;
      std::string td = "<td";
      const std::int32_t valign = TableCellValue(row, cell.Index, tcVertAlign);
      td += valign == 0 ? " valign=\"top\"" : valign == 1 ? " valign=\"middle\"" : " valign=\"bottom\"";
      if (GetTableCellMerge(row, cell.Index) == cmMergedFirst) td += " rowspan=\"" + std::to_string(cell.RowSpan) + "\"";
      if (cell.ColSpan > 1) td += " colspan=\"" + std::to_string(cell.ColSpan) + "\"";
      std::string style;
      const std::int32_t* p = cell.Pad;
      // The padding stands in the order left, top, right, bottom, as do the border records below;
      // four equal values share one declaration.
      if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) style += "padding:" + EpubLength(p[0], 22) + ";";
      else
        style += "padding-left:" + EpubLength(p[0], 22) + ";padding-right:" + EpubLength(p[2], 22) + ";padding-top:" +
                 EpubLength(p[1], 22) + ";padding-bottom:" + EpubLength(p[3], 22) + ";";
      const std::int32_t shade = TableCellValue(row, cell.Index, tcBackground);
      if (shade != AutoColor && shade != FormatUnset) style += "background:" + ColorToHtml(shade) + ";";
      const std::int32_t* b = cell.Borders;
      if (TWebTableGrid::SameBorders(b)) style += border(b, "border");
      else
        style += border(b, "border-left") + border(b + 2 * BorderRecordSize, "border-right") +
                 border(b + BorderRecordSize, "border-top") + border(b + 3 * BorderRecordSize, "border-bottom");
      Lines.push_back(td + " class=\"td" + std::to_string(CellClass(style)) + "\">");
      WriteParagraphs(cell.FirstPar, cell.LastPar + 1);
      // A list must end inside its cell, or its closing tags would follow the td.
      CloseLists(0);
      Lines.push_back("</td>");
    }
    const std::int32_t lastEdge = static_cast<std::int32_t>(grid.Edges.size()) - 1;
    // A row that ends before the last edge is filled with one borderless cell: with last edge 4
    // and the row ending at edge 2, it spans 2 columns.
    const std::int32_t at = grid.FindEdge(prevRight);
    if (at >= 0 && at < lastEdge)
      Lines.push_back("<td colspan=\"" + std::to_string(lastEdge - at) + "\" class=\"td" + std::to_string(none()) + "\"></td>");
    if (grid.ExtraHeight)
      Lines.push_back("<td class=\"td" +
                      std::to_string(CellClass("width:0;height:" + EpubLength(std::abs(height), 22) + ";border:none")) +
                      "\"></td>");
    Lines.push_back("</tr>");
  }
  // With FullRow negative, a last row without height gives each column a cell of its own, one for
  // each gap between edges: five edges make four cells.
  if (grid.FullRow < 0) {
    Lines.push_back("<tr style=\"height:0;border:none\">");
    for (std::size_t e = 1; e < grid.Edges.size(); ++e) Lines.push_back("<td class=\"td" + std::to_string(none()) + "\"></td>");
    if (grid.ExtraHeight) Lines.push_back("<td class=\"td" + std::to_string(CellClass("width:0;border:none")) + "\"></td>");
    Lines.push_back("</tr>");
  }
  Lines.push_back("</table>");
  InTable = savedInTable;
}
