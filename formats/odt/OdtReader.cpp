// The OpenDocument text reader's frame: the package and its parts, the name
// table, values, settings, styles with their resolution, list styles and the
// pictures taken out of the package. The body walk is in OdtContent.cpp.
#include "formats/odt/OdtReader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string_view>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "files/rtf/RtfPictureConversions.h"
#include "codecs/images/PictureClasses.h"
#include "formats/odt/OdtReaderState.h"
#include "codecs/xml/Xml.h"
#include "codecs/zip/Zip.h"
#include "platform/nls/CodePages.h"

namespace odt {

namespace {

// Turns an OpenDocument text package into the document model. ReadOdt unpacks the package into a
// temporary folder and hands it to the reader's Run, which parses the XML parts and then reads
// settings, styles and the body in that order, because each step uses values the earlier ones left
// behind. Each style record pairs the format as the file states it with a resolved copy in which
// inherited values are filled in, and an index found in a style list is used again in the matching
// vector of records. The parsed trees stay alive until the reader is destroyed, so the steps pass
// plain node pointers around.
struct TNameEntry {
  std::string_view Name;
  TOdtName Id;
};

// Sorted once; looked up by halving.
std::vector<TNameEntry> makeNameTable() {
  // The names are views of string literals, which last as long as the program, so the entries need
  // no storage of their own. The order here is free because the table is sorted before it is
  // returned.
  std::vector<TNameEntry> t = {
      {"content:qlr", onText}, {"text:p", onP}, {"text:h", onH}, {"text:span", onSpan}, {"text:s", onS},
      {"text:tab", onTab}, {"text:line-break", onLineBreak}, {"text:list", onList},
      {"text:list-item", onListItem}, {"text:list-header", onListHeader}, {"text:note", onNote},
      {"text:bookmark", onBookmark}, {"text:bookmark-start", onBookmarkStart},
      {"text:bookmark-end", onBookmarkEnd}, {"text:a", onA}, {"draw:a", onDrawA}, {"draw:frame", onFrame},
      {"text:section", onSection}, {"table:table", onTable}, {"table:table-row", onTableRow},
      {"table:table-cell", onTableCell}, {"table:table-column", onTableColumn},
      {"table:table-header-rows", onTableHeaderRows}, {"text:page-number", onPageNumber},
      {"text:page-count", onPageCount}, {"text:word-count", onWordCount},
      {"text:character-count", onCharacterCount}, {"text:title", onTitle}, {"text:subject", onSubject},
      {"text:initial-creator", onInitialCreator}, {"text:keywords", onKeywords},
      {"text:description", onDescription}, {"text:creator", onCreator}, {"text:file-name", onFileName},
      {"text:date", onDate}, {"text:time", onTime}, {"text:creation-date", onCreationDate},
      {"text:creation-time", onCreationTime}, {"text:modification-date", onModificationDate},
      {"text:modification-time", onModificationTime}, {"text:print-date", onPrintDate},
      {"text:print-time", onPrintTime}, {"text:chapter", onChapter},
      {"text:table-of-content", onTableOfContent}, {"dc:title", onDcTitle}, {"dc:subject", onDcSubject},
      {"dc:description", onDcDescription}, {"dc:creator", onDcCreator},
      {"meta:initial-creator", onMetaInitialCreator}, {"meta:keyword", onMetaKeyword}, {"dc:date", onDcDate},
      {"meta:creation-date", onMetaCreationDate}, {"meta:print-date", onMetaPrintDate},
      // Read through: their children take their place.
      {"draw:g", onReadThrough}, {"text:author-initials", onReadThrough}, {"text:author-name", onReadThrough},
      {"text:bibliography-mark", onReadThrough}, {"text:bookmark-ref", onReadThrough},
      {"text:conditional-text", onReadThrough}, {"text:drop-down", onReadThrough},
      {"text:editing-cycles", onReadThrough}, {"text:editing-duration", onReadThrough},
      {"text:image-count", onReadThrough}, {"text:index-body", onReadThrough},
      {"text:index-title", onReadThrough}, {"text:note-ref", onReadThrough},
      {"text:numbered-paragraph", onReadThrough}, {"text:object-count", onReadThrough},
      {"text:page-continuation", onReadThrough}, {"text:paragraph-count", onReadThrough},
      {"text:printed-by", onReadThrough}, {"text:reference-ref", onReadThrough},
      {"text:sender-city", onReadThrough}, {"text:sender-company", onReadThrough},
      {"text:sender-country", onReadThrough}, {"text:sender-email", onReadThrough},
      {"text:sender-fax", onReadThrough}, {"text:sender-firstname", onReadThrough},
      {"text:sender-initials", onReadThrough}, {"text:sender-lastname", onReadThrough},
      {"text:sender-phone-private", onReadThrough}, {"text:sender-phone-work", onReadThrough},
      {"text:sender-position", onReadThrough}, {"text:sender-postal-code", onReadThrough},
      {"text:sender-state-or-province", onReadThrough}, {"text:sender-street", onReadThrough},
      {"text:sender-title", onReadThrough}, {"text:sequence", onReadThrough},
      {"text:sequence-ref", onReadThrough}, {"text:table-count", onReadThrough},
      {"text:table-index", onReadThrough}, {"text:template-name", onReadThrough},
      {"text:text-input", onReadThrough}, {"text:user-defined", onReadThrough},
      {"text:user-field-get", onReadThrough},
      // The paragraph's own visible text: read through, not skipped (the
      // annotation of a ruby is left out by its reader).
      {"text:meta", onReadThrough}, {"text:ruby", onReadThrough}, {"text:ruby-base", onReadThrough},
  };
  // Must order the names the same way as the compare in LookupOdtName, or the halving would miss
  // entries.
  std::sort(t.begin(), t.end(), [](const TNameEntry& a, const TNameEntry& b) { return a.Name < b.Name; });
  return t;
}

std::string narrow(const std::u16string& s) { return WideToUtf8(s); }

// Gives -1 for anything but a hexadecimal digit, which is what ends the digit loop in
// decodedStyleName.
int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A style name as the model keeps names (8-bit, as shown): producers encode
// what a name may not hold as "_" + hex digits + "_" ("Titre_20_centré" for
// "Titre centré"), which is decoded.
std::string decodedStyleName(const std::u16string& s) {
  std::u16string decoded;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'_') {
      std::size_t j = i + 1;
      // At most four digits are taken, so the value never exceeds 0xFFFF and fits one char16_t.
      std::uint32_t value = 0;
      while (j < s.size() && j - i <= 4 && hexValue(s[j]) >= 0) value = value * 16 + static_cast<std::uint32_t>(hexValue(s[j++]));
      // Needs at least one digit, the closing underscore and a value that is not a control
      // character; otherwise the underscore is kept as ordinary text. For "Heading_20_2" the
      // digits give 0x20, a blank is appended, and setting i to the closing underscore lets the
      // loop go on at "2", giving "Heading 2".
      if (j > i + 1 && j < s.size() && s[j] == u'_' && value >= 0x20) {
        decoded += static_cast<char16_t>(value);
        i = j;
        continue;
      }
    }
    decoded += s[i];
  }
  return WideToAnsi(decoded);
}

// Value is emptied first, so a caller that uses one string for several attributes cannot see the
// text of the previous one. The result tells a missing attribute from an empty one.
bool attr(TXML* E, const char* Name, std::u16string& Value) {
  Value.clear();
  return E->GetAttr(Name, Value);
}

// For callers to whom a missing attribute and an empty one mean the same; attr is the one to use
// when they differ.
std::u16string attribute(TXML* E, const char* Name) {
  std::u16string v;
  E->GetAttr(Name, v);
  return v;
}

// An integer of the text; Default when it is not one.
std::int64_t parseInt(std::u16string_view s, std::int64_t Default) {
  // Leading blanks and one sign are accepted, and reading stops at the first character that is not
  // a digit, so "100%" gives 100 while "abc" or a lone "-" gives Default.
  std::size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return Default;
  std::int64_t v = 0;
  // The cap at 2 to the power of 40 is applied after each digit, so the multiplication by ten
  // cannot overflow however long the number is.
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = std::min<std::int64_t>(v * 10 + (s[i] - u'0'), 1LL << 40);
  return negative ? -v : v;
}

}  // namespace

// The table is built on the first call and kept. The search keeps the wanted name, if it exists,
// within lo up to but not including hi, and ends with onUnknown when that range is empty.
TOdtName LookupOdtName(const std::string& Name) {
  static const std::vector<TNameEntry> table = makeNameTable();
  std::size_t lo = 0, hi = table.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const int cmp = table[mid].Name.compare(Name);
    if (cmp == 0) return table[mid].Id;
    if (cmp < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return onUnknown;
}

// Computes A * B / C with halves rounded away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives
// -3. A zero divisor gives 0.
std::int32_t MulDivRound(std::int64_t A, std::int64_t B, std::int64_t C) {
  if (C == 0) return 0;
  const long double v = static_cast<long double>(A) * static_cast<long double>(B) / static_cast<long double>(C);
  const long double r = v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L);
  // The clamp comes before the cast because converting a floating value that does not fit the
  // integer type is undefined.
  return static_cast<std::int32_t>(std::clamp<long double>(r, -2147483647.0L, 2147483647.0L));
}

// Gives twips for a known unit and the bare rounded number for anything else, so "150%" gives 150,
// which the callers that handle percentages count on. "2.5cm" becomes 250 hundredths, and 250 *
// 1440 / 254 is rounded to 1417. Empty text gives 0.
std::int32_t ReadOdtLength(std::u16string_view Text) {
  std::size_t n = 0;
  while (n < Text.size() && ((Text[n] >= u'0' && Text[n] <= u'9') || Text[n] == u'-' || Text[n] == u'.')) ++n;
  // The number is read with "." as its decimal separator, whatever the locale.
  double v = 0, scale = 0;
  bool negative = false;
  // A scale of 0 means that no decimal point has been met yet; after the point it shrinks by ten
  // for each digit. A second point, or a minus that is not the first character, ends the number.
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t ch = Text[i];
    if (ch == u'-') {
      if (i == 0) negative = true;
      else break;
    } else if (ch == u'.') {
      if (scale != 0) break;
      scale = 1;
    } else if (scale != 0) {
      scale /= 10;
      v += (ch - u'0') * scale;
    } else if (v < 1e9) {
      // Whole digits are dropped once the value has reached 1e9, which keeps the hundredths below
      // well within 64 bits.
      v = v * 10 + (ch - u'0');
    }
  }
  if (negative) v = -v;
  const std::u16string_view unit = Text.substr(n);
  // The value goes on in hundredths, and the divisors carry that factor: an inch is 1440 twips or
  // 2.54 cm, hence 1440 / 254 for centimetres and 1440 / 2540 for millimetres. A pixel counts as
  // 15 twips, which is 96 to the inch.
  const auto r = static_cast<std::int64_t>(std::llround(v * 100));
  if (unit == u"pt") return MulDivRound(r, 20, 100);
  if (unit == u"in") return MulDivRound(r, 1440, 100);
  if (unit == u"cm") return MulDivRound(r, 1440, 254);
  if (unit == u"mm") return MulDivRound(r, 1440, 2540);
  if (unit == u"pc") return MulDivRound(r, 240, 100);
  if (unit == u"px") return MulDivRound(r, 15, 100);
  return static_cast<std::int32_t>(std::llround(v));
}

// The first character is skipped without a check, and text that is too short or has a character
// that is no hexadecimal digit gives AutoColor. That is how "transparent" turns into the automatic
// colour: its second letter already fails.
std::int32_t ReadOdtColour(std::u16string_view Text) {
  if (Text.size() < 7) return AutoColor;
  std::uint32_t v = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char16_t ch = Text[i];
    std::uint32_t d;
    if (ch >= u'0' && ch <= u'9') d = ch - u'0';
    else if (ch >= u'a' && ch <= u'f') d = ch - u'a' + 10;
    else if (ch >= u'A' && ch <= u'F') d = ch - u'A' + 10;
    else return AutoColor;
    v = v << 4 | d;
  }
  // RRGGBB into the model's red-low order.
  return static_cast<std::int32_t>((v >> 16) | (v & 0xFF00) | (v & 0xFF) << 16);
}

// Only the first letter counts, and empty text, "1" or any other start gives 0. These codes differ
// from the ones readStyles writes into the note settings, where "I" is 1, so the two mappings
// cannot replace each other.
std::int32_t ReadOdtNumberLetter(std::u16string_view Text) {
  if (Text.empty()) return 0;
  switch (Text[0]) {
    case u'A': return 2;
    case u'I': return 4;
    case u'a': return 1;
    case u'i': return 3;
    default: return 0;
  }
}

// ---- frame ----------------------------------------------------------------------------------

TOdtReader::TOdtReader(TLoadContext& Context) : c(Context), doc(*Context.Doc) {
  autoParList = std::make_unique<TStyleList>(&doc);
  autoTextList = std::make_unique<TStyleList>(&doc);
  if (!c.FileStyles) ownTextList = std::make_unique<TStyleList>(&doc);
  // commonTextList owns nothing: it points to the caller's list or to ownTextList, so the other
  // methods need not ask which one is in use.
  commonTextList = c.FileStyles ? c.FileStyles : ownTextList.get();
  // These copies hold the default format as it was before the file was read. readStyles may
  // replace that default, which is why Run sets runFormat again before the body.
  baseFormat = runFormat = lastWritten = c.DefaultCharFormat;
}

TOdtReader::~TOdtReader() {
  // Frees the trees that ParseXmlFile and Run put into the list. It also runs when Run throws,
  // because the reader is a local object of ReadOdt.
  for (std::int32_t i = 0; i < trees.Count; ++i) trees.Get<TXML>(i)->FreeTree();
  trees.Count = 0;
}

namespace {

// XML parts above this size are refused (a real document stays far below).
constexpr std::int64_t maxPartSize = std::int64_t{256} << 20;

}  // namespace

// One reader serves one call: the lists of automatic styles made in the constructor are given up
// at the end and are not made again.
void TOdtReader::Run(TUnpackedZip& Zip) {
  zip = &Zip;
  auto parsePart = [&](const char* Name) -> TXML* {
    const std::string path = Zip.TargetFolder() + Name;
    std::int32_t index;
    // A part that is not in the package gives NullXml, and the code below loops over its Count and
    // chains FindChild on it without a test, so a package without settings or metadata still goes
    // through.
    if (!Zip.Find(path, index)) return NullXml;
    // The size is tested before the entry is extracted, so an oversized part is refused before it
    // takes up disk space or memory.
    if (Zip.Entry(index)->UnpackedSize > maxPartSize)
      throw EFormatError(FormatMessage("The archive entry \"%s\" is too large to unpack.", Name));
    ExtractZipEntry(Zip, path, {});
    return ParseXmlFile(path, &trees);
  };
  // An encrypted package cannot be read: its parts would parse as nothing
  // and the document would open empty without a word.
  TXML* manifest = parsePart("META-INF/manifest.xml");
  for (std::int32_t i = 0; i < manifest->Count; ++i) {
    TXML* entry = manifest->Child(i);
    std::u16string path;
    // Only encryption data on these two parts stops the load. The exception ends up in ReadOdt,
    // which reports the failure and returns false.
    if (entry->GetAttr("manifest:full-path", path) && (path == u"content.xml" || path == u"styles.xml") &&
        entry->FindChild("manifest:encryption-data") != NullXml)
      throw EFormatError("The document is encrypted.");
  }
  // 2. The content is parsed in memory, its body a child at a time as it is read.
  {
    const std::string path = Zip.TargetFolder() + "content.xml";
    std::int32_t index;
    // Stays 0 when the package has no content.xml, and the child reader is then made for an empty
    // buffer.
    std::size_t size = 0;
    if (Zip.Find(path, index)) {
      if (Zip.Entry(index)->UnpackedSize > maxPartSize)
        throw EFormatError(FormatMessage("The archive entry \"%s\" is too large to unpack.", "content.xml"));
      size = Zip.Entry(index)->UnpackedSize;
    }
    // The function holds references to path and size, which are locals of this block, so it may be
    // called only while the block is running.
    contentStream = std::make_unique<TXmlChildReader>(
        size, [&](unsigned char* Buffer) { ReadZipEntry(Zip, path, Buffer, size); }, "office:text");
    content = contentStream->Root();
    // The content tree does not come from parsePart, so it has to be added to the list by hand for
    // the destructor to free it.
    if (content != NullXml) trees.Add(content);
  }
  styles = parsePart("styles.xml");
  // styles.xml is parsed with the switch as TXmlSwitches set it; the settings and the metadata are
  // parsed with it off.
  XmlOdfSpaces = false;
  settings = parsePart("settings.xml");
  meta = parsePart("meta.xml");
  // 3.
  readSettings();
  // 4.
  readStyles();
  // 5.
  runFormat = c.DefaultCharFormat;
  // The settings and styles must be in place by now, because the body refers to styles by name and
  // finds them through the lookup methods below.
  TXML* text = content->FindChild("office:body")->FindChild("office:text");
  readBody(text);
  // 6.
  autoParList.reset();
  autoTextList.reset();
  // The records hold plain pointers to the styles of the two lists just given up, so they are
  // cleared along with them. From here on findAutoPar returns null and findTextStyle searches the
  // common styles alone.
  autoPar.clear();
  autoText.clear();
  bodyDepth = static_cast<std::int32_t>(0x80000000u);
  readMetaPart(meta->FindChild("office:meta"));
  finishDocument();
}

void TOdtReader::readSettings() {
  TXML* root = settings;
  for (std::int32_t i = 0; i < root->Count; ++i) {
    TXML* set = root->Child(i);
    if (set->Name != "config:config-item-set") continue;
    const std::u16string name = attribute(set, "config:name");
    if (name == u"ooo:view-settings") {
      TXML* views = set->FindChildByAttr("config:config-item-map-indexed", "config:name", u"Views");
      TXML* entry = views->FindChild("config:config-item-map-entry");
      TXML* type = entry->FindChildByAttr("config:config-item", "config:name", u"ZoomType");
      if (type != NullXml) {
        const std::int64_t t = parseInt(type->Text, 0);
        // The model numbers its zoom modes differently from the file: 1 becomes 2, 2 becomes 3, 3
        // becomes 1, and anything else, including text that is no number, becomes 0.
        doc.ZoomMode = static_cast<std::uint8_t>(t == 1 ? 2 : t == 2 ? 3 : t == 3 ? 1 : 0);
      }
      TXML* factor = entry->FindChildByAttr("config:config-item", "config:name", u"ZoomFactor");
      const std::int64_t zoom = factor != NullXml ? parseInt(factor->Text, 100) : 100;
      // A missing or unreadable factor counts as 100, and the result is kept between MinZoom and
      // MaxZoom whatever the file asks for.
      doc.Zoom = static_cast<std::int32_t>(std::clamp<std::int64_t>(zoom, MinZoom, MaxZoom));
    } else if (name == u"ooo:configuration-settings") {
      TXML* item = set->FindChildByAttr("config:config-item", "config:name", u"TabsRelativeToIndent");
      // Any text other than "false" counts as true. adjustTabsForIndent reads this flag while the
      // styles are resolved, so the settings have to be read before them.
      tabsRelativeToIndent = item->Text != u"false";
    }
  }
}

// ---- properties -----------------------------------------------------------------------------

std::u16string TOdtReader::fontFace(const std::u16string& Name) const {
  // The declarations of the content part are tried before those of the styles part, and the first
  // match decides. A name declared in neither is taken to be the face name itself.
  for (TXML* root : {content, styles}) {
    TXML* decl = root->FindChild("office:font-face-decls")->FindChildByAttr("style:font-face", "style:name", Name);
    if (decl == NullXml) continue;
    std::u16string family = attribute(decl, "svg:font-family");
    // Reduces a font list to its first face: "'My Face', serif" loses its quotes, is cut at the
    // comma and ends as "My Face". If nothing remains, the declared name is returned instead.
    family.erase(std::remove(family.begin(), family.end(), u'\''), family.end());
    if (const auto comma = family.find(u','); comma != std::u16string::npos) family.resize(comma);
    while (!family.empty() && family.back() == u' ') family.pop_back();
    while (!family.empty() && family.front() == u' ') family.erase(0, 1);
    return family.empty() ? Name : family;
  }
  return Name;
}

// Combines the family bits with the pitch bit, so a declaration with "modern" and "fixed" gives
// FF_MODERN | FIXED_PITCH. A font without a declaration gives 0, and the first declaration found
// decides even when it names no family.
std::uint8_t TOdtReader::fontKind(const std::u16string& Name) const {
  for (TXML* root : {content, styles}) {
    TXML* decl = root->FindChild("office:font-face-decls")->FindChildByAttr("style:font-face", "style:name", Name);
    if (decl == NullXml) continue;
    static const std::pair<std::u16string_view, std::uint8_t> kinds[] = {
        {u"roman", FF_ROMAN}, {u"swiss", FF_SWISS}, {u"modern", FF_MODERN}, {u"script", FF_SCRIPT},
        {u"decorative", FF_DECORATIVE}};
    const std::u16string generic = attribute(decl, "style:font-family-generic");
    std::uint8_t kind = 0;
    for (const auto& [name, bits] : kinds)
      if (generic == name) kind = bits;
    if (attribute(decl, "style:font-pitch") == u"fixed") kind |= FIXED_PITCH;
    return kind;
  }
  return 0;
}

namespace {

// Double wins over bold, so a bold double wave gives 43 and a bold single one 27. Skipping white
// space counts only for a solid line, where it wins over both. A style name that is not in the
// table leaves the current value.
std::int32_t underlineKind(std::u16string_view style, bool bold, bool twice, bool skipWhite, std::int32_t current) {
  struct TRow {
    std::u16string_view Name;
    std::int32_t Plain, Bold, Double;
  };
  // Where a line style has no double form of its own, its plain code is repeated in the last
  // column.
  static constexpr TRow rows[] = {{u"solid", 1, 6, 3},          {u"dotted", 4, 20, 4}, {u"dash", 7, 23, 7},
                                  {u"long-dash", 39, 55, 39},   {u"dot-dash", 9, 25, 9},
                                  {u"dot-dot-dash", 10, 26, 10}, {u"wave", 11, 27, 43}, {u"none", 0, 0, 0}};
  if (style == u"solid" && skipWhite) return 2;
  for (const TRow& r : rows)
    if (r.Name == style) return twice ? r.Double : bold ? r.Bold : r.Plain;
  return current;
}

}  // namespace

// Writes just the fields whose attributes are present, so the others stay unset and can be
// inherited later. Either target may be null when the caller has no use for it.
void TOdtReader::readProperties(TXML* E, TParFormat* P, TCharFormat* F) {
  if (E == NullXml || E->Attrs().empty()) {
    // An element without attributes may still hold tab stops as children, so they are read before
    // leaving.
    if (P && E != NullXml) readTabStops(E, *P);
    return;
  }
  // Stand in for a null target, so the branches below can write to p and f without testing; what
  // lands here is thrown away.
  TParFormat scratchPar = UnsetParFormat;
  TCharFormat scratchChar = UnsetCharFormat;
  TParFormat& p = P ? *P : scratchPar;
  TCharFormat& f = F ? *F : scratchChar;
  // Read ahead of the loop because the underline code depends on four attributes together and XML
  // gives them in no fixed order.
  const std::u16string underlineWidth = attribute(E, "style:text-underline-width");
  const std::u16string underlineType = attribute(E, "style:text-underline-type");
  const std::u16string underlineMode = attribute(E, "style:text-underline-mode");
  // The attributes are taken in file order, so when two of them set the same field the later one
  // wins.
  for (const TXmlAttr& a : E->Attrs()) {
    const std::string& name = a.Name;
    const std::u16string_view v = a.Value;
    if (name == "fo:text-indent") p.FirstIndent = ReadOdtLength(v);
    else if (name == "fo:margin-left") p.LeftIndent = ReadOdtLength(v);
    else if (name == "fo:margin-right") p.RightIndent = ReadOdtLength(v);
    else if (name == "fo:margin-top") p.SpaceBefore = ReadOdtLength(v);
    else if (name == "fo:margin-bottom") p.SpaceAfter = ReadOdtLength(v);
    else if (name == "fo:line-height") {
      // A percentage becomes a multiple of 240, which stands for single spacing: "150%" gives 360
      // with LineMultiple 1. A fixed height is stored negative, so "12pt" gives -240, while the
      // height of style:line-height-at-least below is stored positive. "normal" leaves the fields
      // alone.
      if (!v.empty() && v.back() == u'%') {
        p.LineSpacing = MulDivRound(240, ReadOdtLength(v), 100);
        p.LineMultiple = 1;
      } else if (v != u"normal") {
        p.LineSpacing = -ReadOdtLength(v);
        p.LineMultiple = 0;
      }
    } else if (name == "style:line-height-at-least") {
      p.LineSpacing = ReadOdtLength(v);
      p.LineMultiple = 0;
    } else if (name == "style:line-spacing") {
      // The attribute gives the gap between lines, so a single line of 240 is added: "2pt" gives
      // 40 + 240 = 280.
      p.LineSpacing = ReadOdtLength(v) + 240;
      p.LineMultiple = 0;
    } else if (name == "fo:text-align") {
      p.Alignment = v == u"center" ? 1 : (v == u"end" || v == u"right") ? 2 : v == u"justify" ? 3 : 0;
    } else if (name == "fo:keep-with-next") p.KeepWithNext = v == u"always";
    else if (name == "fo:keep-together") p.KeepTogether = v == u"always";
    else if (name == "fo:break-before") p.PageBreakBefore = v == u"page";
    else if (name == "fo:orphans" || name == "fo:widows") p.WidowControl = parseInt(v, 0) != 0;
    else if (name == "fo:hyphenate") p.NoHyphenation = v != u"true";
    else if (name == "style:tab-stop-distance") {
      // This changes the whole document and not just the format being read, so the last positive
      // distance met in any style is the one that stays. Zero and negative widths are ignored.
      const std::int32_t w = ReadOdtLength(v);
      if (w > 0) doc.DefaultTabWidth = w;
    } else if (name == "fo:font-size") {
      // A percentage cannot be worked out before the parent is known, so it is stored as a
      // negative number, "80%" as -80, for the resolve methods to turn into a size. An absolute
      // size is in half-points: "12pt" is 240 twips and gives 24.
      if (!v.empty() && v.back() == u'%')
        f.Size = -std::clamp(ReadOdtLength(v), 1, 10000);
      else
        f.Size = std::clamp(MulDivRound(ReadOdtLength(v), 2, 20), 2, 3276);
    } else if (name == "fo:font-weight") f.Bold = v != u"normal";
    else if (name == "fo:font-style") f.Italic = v != u"normal";
    else if (name == "fo:font-variant") {
      f.SmallCaps = v == u"small-caps";
      // Small capitals and all capitals exclude each other. The other field is set to 0 rather
      // than left unset, so that it cannot come back by inheritance; shadow and outline below are
      // treated the same way.
      if (f.SmallCaps) f.AllCaps = 0;
    } else if (name == "fo:text-transform") {
      f.AllCaps = v == u"uppercase";
      if (f.AllCaps) f.SmallCaps = 0;
    } else if (name == "fo:text-shadow") {
      f.Shadow = v != u"none";
      if (f.Shadow) f.Outline = 0;
    } else if (name == "style:text-outline") {
      f.Outline = v == u"true";
      if (f.Outline) f.Shadow = 0;
    } else if (name == "style:font-relief") {
      f.Emboss = v == u"embossed";
      f.Engrave = v == u"engraved";
    } else if (name == "fo:color") f.Color = ReadOdtColour(v);
    else if (name == "style:use-window-font-color") {
      // "false" changes nothing, so a colour set by fo:color stays in force.
      if (v == u"true") f.Color = AutoColor;
    } else if (name == "fo:background-color") f.Highlight = ReadOdtColour(v);
    else if (name == "fo:letter-spacing") f.Spacing = v == u"normal" ? 0 : ReadOdtLength(v);
    else if (name == "style:letter-kerning") f.Kerning = v == u"true" ? 20 : 0;
    else if (name == "style:text-scale") f.Scale = std::clamp(ReadOdtLength(v), 1, 600);
    else if (name == "style:text-position") {
      // Just the leading word is looked at: "super 58%" gives 1, "sub 58%" gives 2, and the
      // percentage after it is not used.
      f.Script = v.rfind(u"super", 0) == 0 ? 1 : v.rfind(u"sub", 0) == 0 ? 2 : 0;
    } else if (name == "fo:language") {
      // "zxx" is the standard code for text without linguistic content, so it needs no country and
      // is not looked up.
      if (v == u"zxx") {
        f.Language = 1024;
      } else {
        std::u16string country;
        // The lookup needs both halves: "fr" with the country "CA" is looked up as "fr-CA".
        // Without a country, or with a pair that is not known, the language stays as it was.
        if (E->GetAttr("fo:country", country)) {
          const std::int32_t id = LanguageIdFromName(narrow(std::u16string(v) + u"-" + country));
          if (id > 0) f.Language = id;
        }
      }
    } else if (name == "style:font-name") {
      const std::string face = WideToAnsi(fontFace(std::u16string(v)), 1252);
      if (!face.empty()) {
        TFontManager* fm = GetFontManager();
        const std::int32_t font = fm->FindOrAddFont(face, TFontManager::DefaultCharset(), false);
        if (font >= 0) f.Font = font;
        // A face that is not installed shows as one of the kind the file declares.
        if (TRegFont* reg = fm->GetFont(font); reg && !reg->Bound && reg->PitchAndFamily == 0)
          reg->PitchAndFamily = fontKind(std::u16string(v));
      }
    } else if (name == "style:text-line-through-style") {
      f.Strike = v != u"none";
      f.DoubleStrike = 0;
    } else if (name == "style:text-line-through-type") {
      f.DoubleStrike = v == u"double";
      f.Strike = v != u"double" && v != u"none";
    } else if (name == "style:text-underline-color") f.UnderlineColor = v == u"font-color" ? AutoColor : ReadOdtColour(v);
    else if (name == "style:text-underline-style") {
      // The present value is passed in so that an unknown line style does not remove an underline
      // that is already set.
      f.Underline = underlineKind(v, underlineWidth == u"bold", underlineType == u"double",
                                  underlineMode == u"skip-white-space", f.Underline);
    }
  }
  if (P) readTabStops(E, *P);
}

void TOdtReader::readTabStops(TXML* E, TParFormat& Par) {
  TXML* stops = E->FindChild("style:tab-stops");
  // No tab-stops element leaves the table as it was, so the parent's stops can be inherited. An
  // element without a usable stop sets -1 further down, which is a value of its own and keeps the
  // parent's stops out.
  if (stops == NullXml) return;
  TTabTable table;
  for (std::int32_t i = 0; i < stops->Count && table.Count() < 64; ++i) {
    TXML* s = stops->Child(i);
    if (s->Name != "style:tab-stop") continue;
    const std::int32_t position = ReadOdtLength(attribute(s, "style:position"));
    // Stops at or left of zero and stops beyond the limit are dropped, and the loop ends once 64
    // have been collected.
    if (position <= 0 || position > TabLimitTwips) continue;
    const std::u16string type = attribute(s, "style:type");
    const std::int32_t alignment = type == u"center" ? 1 : type == u"right" ? 2 : type == u"char" ? 3 : 0;
    const std::u16string leaderText = attribute(s, "style:leader-text");
    // The leader is chosen by the first character alone; a character other than these three gives
    // no leader.
    const char16_t l = leaderText.empty() ? 0 : leaderText[0];
    const std::int32_t leader = l == u'.' ? 1 : l == u'-' ? 2 : l == u'_' ? 3 : 0;
    table.AddStop(MakeTabStop(position, alignment, leader));
  }
  if (table.Count() == 0) {
    Par.TabTable = -1;
    return;
  }
  table.Sort();
  // The format holds the index of a table in the tab manager and not the stops themselves, so a
  // changed set of stops needs a new table.
  Par.TabTable = GetTabManager()->FindOrAddTable(table);
}

// Turns stops measured from the indent into stops measured from the margin: with a left indent of
// 567, a stop at 1134 moves to 1701. It needs the resolved indent, and a second call on the same
// format would move the stops again.
void TOdtReader::adjustTabsForIndent(TParFormat& Par) const {
  if (!tabsRelativeToIndent || Par.TabTable == FormatUnset || Par.TabTable < 0) return;
  if (Par.LeftIndent == FormatUnset || Par.LeftIndent == 0) return;
  const TTabTable* source = GetTabManager()->GetTable(Par.TabTable);
  if (!source) return;
  // The stops are copied into a new table because other formats may hold the same index, and
  // changing the shared one would move their stops too.
  TTabTable moved;
  for (std::int32_t i = 0; i < source->Count(); ++i) {
    std::int32_t position, alignment, leader;
    UnpackTabStop(source->GetStop(i), position, alignment, leader);
    // A negative indent could push a stop to zero or below, so the result is kept between 1 and
    // the limit.
    position = std::clamp(position + Par.LeftIndent, 1, TabLimitTwips);
    moved.AddStop(MakeTabStop(position, alignment, leader));
  }
  moved.Sort();
  Par.TabTable = GetTabManager()->FindOrAddTable(moved);
}

// ---- styles ---------------------------------------------------------------------------------

void TOdtReader::readStyle(TXML* E, bool Prefix, bool Common) {
  std::u16string name, family;
  // Styles without a name, and those of families other than paragraph and text, are passed over.
  if (!attr(E, "style:name", name) || name.empty()) return;
  attr(E, "style:family", family);
  const bool paragraph = family == u"paragraph";
  if (!paragraph && family != u"text") return;
  // Content and styles parts may both have an automatic style of the same name, such as "P1". The
  // prefix keeps those of the styles part apart, and findAutoPar and findTextStyle must put on the
  // same one.
  if (Prefix) name = u"_qlr_" + name;
  TStyleList* list = Common ? (paragraph ? doc.Styles : commonTextList)
                            : (paragraph ? autoParList.get() : autoTextList.get());
  auto* style = new TStyle(list);
  style->Name = decodedStyleName(name);
  std::u16string display;
  style->DisplayName = attr(E, "style:display-name", display) && !display.empty() ? WideToAnsi(display) : style->Name;
  TOdtStyle s;
  s.Style = style;
  attr(E, "style:parent-style-name", s.Parent);
  attr(E, "style:next-style-name", s.Next);
  attr(E, "style:master-page-name", s.MasterPage);
  TXML* parProps = E->FindChild("style:paragraph-properties");
  // Both elements may write to both formats; the text properties come second and so win where the
  // two set the same field.
  readProperties(parProps, &style->ParFormat, &style->CharFormat);
  readProperties(E->FindChild("style:text-properties"), &style->ParFormat, &style->CharFormat);
  // Kept beside the format because readProperties turns any other break value into an explicit
  // zero, and resolveAutomaticStyles adds the break of the parent to this flag.
  s.BreaksPage = attribute(parProps, "fo:break-before") == u"page";
  std::u16string level;
  if (attr(E, "style:default-outline-level", level)) {
    // The file counts levels from 1 and the model from 0, so level 1 becomes 0. -1000 marks text
    // that is no number, such as an empty attribute, and gives 9, which readOutlineNumbering
    // passes over as having no outline level.
    const std::int64_t n = parseInt(level, -1000);
    style->ParFormat.OutlineLevel = n == -1000 ? 9 : static_cast<std::int32_t>(std::clamp<std::int64_t>(n - 1, 0, 9));
  }
  s.ResolvedChar = style->CharFormat;
  s.ResolvedPar = style->ParFormat;
  // The style and its record are added in the same step, because the find methods use the index
  // from the list to pick the record.
  list->Add(style);
  (Common ? (paragraph ? commonPar : commonText) : (paragraph ? autoPar : autoText)).push_back(s);
}

void TOdtReader::readStyles() {
  TXML* office = styles->FindChild("office:styles");
  // 1. Notes.
  if (doc.Sections->Count > 0) {
    // The note settings are written to the first section only.
    TSection* first = doc.Sections->Get<TSection>(0);
    for (const auto& [cls, settings] : {std::pair<const char16_t*, TNoteSettings*>{u"footnote", &first->FootnoteSettings},
                                        {u"endnote", &first->EndnoteSettings}}) {
      TXML* n = office->FindChildByAttr("text:notes-configuration", "text:note-class", cls);
      if (n == NullXml) continue;
      std::u16string v;
      if (attr(n, "style:num-format", v) && !v.empty()) {
        const char16_t ch = v[0];
        settings->NumberingStyle = ch == u'I' ? 1 : ch == u'i' ? 2 : ch == u'A' ? 3 : ch == u'a' ? 4 : 0;
      }
      // An unknown position keeps the value the section already has.
      if (attr(n, "text:footnotes-position", v))
        settings->Position = v == u"section" ? 0 : v == u"page" ? 1 : v == u"text" ? 2 : v == u"document" ? 3
                                                                                                       : settings->Position;
      if (attr(n, "text:start-numbering-at", v))
        settings->Restart = static_cast<std::uint8_t>(v == u"chapter" ? 1 : v == u"page" ? 2 : 0);
      // The file counts from 0 and the model from 1, so "4" gives 5; text that is no number gives
      // 1.
      if (attr(n, "text:start-value", v))
        settings->StartNumber = static_cast<std::int32_t>(std::clamp<std::int64_t>(parseInt(v, 0) + 1, 1, 32767));
    }
  }
  // 2.
  doc.Styles->Clear();
  // Child order matters to the defaults: each paragraph default found is laid over the one before.
  // Parents and following styles are linked only after the loop, since a style may name one that
  // comes later.
  for (std::int32_t i = 0; i < office->Count; ++i) {
    TXML* e = office->Child(i);
    if (e->Name == "style:default-style") {
      if (attribute(e, "style:family") != u"paragraph") continue;
      // Starts from the present defaults and writes the result back, so fields the file does not
      // mention keep their values. The resolve methods later use these as the last source for
      // unset fields.
      TParFormat p = c.DefaultParFormat;
      TCharFormat f = c.DefaultCharFormat;
      readProperties(e->FindChild("style:paragraph-properties"), &p, &f);
      readProperties(e->FindChild("style:text-properties"), &p, &f);
      // A default style has no parent that a percentage could refer to, so the earlier default
      // size is kept.
      if (f.Size < 0) f.Size = c.DefaultCharFormat.Size;
      adjustTabsForIndent(p);
      c.DefaultParFormat = p;
      c.DefaultCharFormat = f;
    } else if (e->Name == "style:style") {
      readStyle(e, false, true);
    }
  }
  // 3.
  auto indexOf = [&](const std::u16string& name) -> std::int32_t {
    // No name and an unknown name both give -1, which means no parent for BasedOn.
    if (name.empty()) return -1;
    return doc.Styles->IndexOfName(decodedStyleName(name));
  };
  for (std::size_t i = 0; i < commonPar.size(); ++i) {
    TStyle* s = commonPar[i].Style;
    s->BasedOn = indexOf(commonPar[i].Parent);
    const std::int32_t next = indexOf(commonPar[i].Next);
    // A style that names no following style, or one that does not exist, is followed by the first
    // style.
    s->NextStyle = next < 0 ? 0 : next;
    s->ParFormat.StyleIndex = static_cast<std::int32_t>(i);
  }
  // 4.
  ResolveStyleInheritance(*doc.Styles);
  // 5.
  resolveCommonStyles();
  // 6.
  if (doc.Styles->Count() == 0) {
    // The body needs at least one paragraph style to refer to. The records are rebuilt from the
    // list so that both again have the same length and order.
    GetStyleManager()->AddNormalStyle(*doc.Styles);
    commonPar.clear();
    for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
      TOdtStyle s;
      s.Style = doc.Styles->GetStyle(i);
      s.ResolvedChar = c.DefaultCharFormat;
      s.ResolvedPar = c.DefaultParFormat;
      s.ResolvedPar.StyleIndex = i;
      commonPar.push_back(s);
    }
  }
  // 7.
  for (const auto& [root, prefix] : {std::pair<TXML*, bool>{content, false}, {styles, true}}) {
    // The styles part is read with the prefix and the content part without. This happens after the
    // common styles are resolved, because automatic styles take their values from them.
    TXML* automatic = root->FindChild("office:automatic-styles");
    for (std::int32_t i = 0; i < automatic->Count; ++i)
      if (automatic->Child(i)->Name == "style:style") readStyle(automatic->Child(i), prefix, false);
  }
  // 8.
  resolveAutomaticStyles();
  // 9.
  readOutlineNumbering();
}

void TOdtReader::resolveCommonStyles() {
  const std::int32_t count = static_cast<std::int32_t>(commonPar.size());
  // Each style is worked out from its own chain of ancestors, starting with copies of its own
  // formats.
  for (std::int32_t i = count - 1; i >= 0; --i) {
    TOdtStyle& s = commonPar[static_cast<std::size_t>(i)];
    TCharFormat rc = s.Style->CharFormat;
    TParFormat rp = s.Style->ParFormat;
    std::int32_t at = s.Style->BasedOn;
    // The step count is a guard against styles based on each other in a circle, which would
    // otherwise keep the walk going for good.
    for (std::int32_t steps = 0; at >= 0 && at < count && steps < count; ++steps) {
      const TStyle* a = commonPar[static_cast<std::size_t>(at)].Style;
      // FormatUnset is ruled out first so that it is not taken for a percentage. Percentages
      // multiply on the way up: 80% of a parent with 50% gives -40, and an ancestor of 24
      // half-points turns that into 40 * 24 / 100, rounded to 10.
      if (rc.Size != FormatUnset && rc.Size < 0 && a->CharFormat.Size != FormatUnset) {
        if (a->CharFormat.Size < 0)
          rc.Size = -std::clamp(MulDivRound(-rc.Size, -a->CharFormat.Size, 100), 1, 100000);
        else
          rc.Size = std::clamp(MulDivRound(-rc.Size, a->CharFormat.Size, 100), 2, 3276);
      }
      // Fills only what is still unset, so the nearest ancestor wins. An unset size may take over
      // an ancestor's percentage here, which the next round then scales further.
      FillUnsetCharFormat(rc, a->CharFormat);
      FillUnsetParFormat(rp, a->ParFormat);
      at = a->BasedOn;
    }
    // No ancestor had an absolute size, so the percentage refers to the default size.
    if (rc.Size != FormatUnset && rc.Size < 0)
      rc.Size = std::clamp(MulDivRound(-rc.Size, c.DefaultCharFormat.Size, 100), 2, 3276);
    FillUnsetCharFormat(rc, c.DefaultCharFormat);
    FillUnsetParFormat(rp, c.DefaultParFormat);
    // The style in the model gets the absolute size too, so that no negative size is left for code
    // that knows nothing of this convention.
    if (s.Style->CharFormat.Size != FormatUnset && s.Style->CharFormat.Size < 0) s.Style->CharFormat.Size = rc.Size;
    rp.StyleIndex = i;
    if (rp.TabTable != FormatUnset && rp.TabTable >= 0) {
      adjustTabsForIndent(rp);
      if (s.Style->ParFormat.TabTable != FormatUnset) s.Style->ParFormat.TabTable = rp.TabTable;
    }
    s.ResolvedChar = rc;
    s.ResolvedPar = rp;
  }
}

void TOdtReader::resolveAutomaticStyles() {
  for (TOdtStyle& s : autoPar) {
    TCharFormat rc = s.Style->CharFormat;
    TParFormat rp = s.Style->ParFormat;
    std::int32_t parent = -1;
    // An automatic style has its parent among the common styles, whose resolved formats are
    // already complete, so one step replaces the walk up the chain.
    const TOdtStyle* p = s.Parent.empty() ? nullptr : findCommonPar(s.Parent, &parent);
    if (p) {
      if (rc.Size != FormatUnset && rc.Size < 0)
        rc.Size = std::clamp(MulDivRound(-rc.Size, p->ResolvedChar.Size, 100), 2, 3276);
      FillUnsetCharFormat(rc, p->ResolvedChar);
      FillUnsetParFormat(rp, p->ResolvedPar);
      rp.StyleIndex = parent;
      // A page break set by the parent must also count for paragraphs that use the automatic
      // style.
      if (!s.BreaksPage && rp.PageBreakBefore == 1) s.BreaksPage = true;
    } else {
      if (rc.Size != FormatUnset && rc.Size < 0)
        rc.Size = std::clamp(MulDivRound(-rc.Size, c.DefaultCharFormat.Size, 100), 2, 3276);
      FillUnsetCharFormat(rc, c.DefaultCharFormat);
      FillUnsetParFormat(rp, c.DefaultParFormat);
      // Without a parent that can be found, the paragraph belongs to the first common style and
      // takes its unset fields from the defaults.
      rp.StyleIndex = 0;
    }
    // Just the stops the style sets itself are moved here; an inherited table comes from a
    // resolved format, where the indent has already been dealt with.
    if (rp.TabTable >= 0 && s.Style->ParFormat.TabTable != FormatUnset) adjustTabsForIndent(rp);
    s.ResolvedChar = rc;
    s.ResolvedPar = rp;
  }
  // Automatic text styles are not resolved: spans apply only the fields they set.
  for (TOdtStyle& s : autoText) s.ResolvedChar = s.Style->CharFormat;
  for (TOdtStyle& s : commonText) s.ResolvedChar = s.Style->CharFormat;
}

// The result points into the commonPar vector, so it holds only until that vector changes. Index
// is written only when a style is found.
const TOdtStyle* TOdtReader::findCommonPar(const std::u16string& Name, std::int32_t* Index) const {
  if (Name.empty()) return nullptr;
  std::int32_t i = doc.Styles->IndexOfName(decodedStyleName(Name));
  // Producers encode blanks in style names ("Heading_20_2"); the name the
  // reader makes for a heading without a style is the shown one.
  if (i < 0) i = doc.Styles->IndexOfDisplayName(decodedStyleName(Name));
  if (i < 0 || i >= static_cast<std::int32_t>(commonPar.size())) return nullptr;
  if (Index) *Index = i;
  return &commonPar[static_cast<std::size_t>(i)];
}

// While part is 3 the name gets the prefix that readStyle gave to the automatic styles of the
// styles part; without it the style of the same name from the content would be found.
const TOdtStyle* TOdtReader::findAutoPar(const std::u16string& Name) const {
  if (Name.empty() || !autoParList) return nullptr;
  const std::int32_t i = autoParList->IndexOfName(decodedStyleName(part == 3 ? u"_qlr_" + Name : Name));
  return i < 0 || i >= static_cast<std::int32_t>(autoPar.size()) ? nullptr : &autoPar[static_cast<std::size_t>(i)];
}

// Automatic styles are tried before common ones, so a local name hides a common one.
const TOdtStyle* TOdtReader::findTextStyle(const std::u16string& Name) const {
  if (Name.empty()) return nullptr;
  if (autoTextList) {
    const std::int32_t i = autoTextList->IndexOfName(decodedStyleName(part == 3 ? u"_qlr_" + Name : Name));
    if (i >= 0 && i < static_cast<std::int32_t>(autoText.size())) return &autoText[static_cast<std::size_t>(i)];
  }
  const std::int32_t i = commonTextList->IndexOfName(decodedStyleName(Name));
  return i < 0 || i >= static_cast<std::int32_t>(commonText.size()) ? nullptr : &commonText[static_cast<std::size_t>(i)];
}

// ---- lists ----------------------------------------------------------------------------------

TXML* TOdtReader::findListStyle(const std::u16string& Name) const {
  // Each later place is tried only while nothing has been found, and the outline style of a part
  // stands in for a list style it does not have. The result is NullXml when all four attempts
  // fail.
  TXML* automatic = content->FindChild("office:automatic-styles");
  TXML* found = automatic->FindChildByAttr("text:list-style", "style:name", Name);
  if (found == NullXml) found = automatic->FindChild("text:outline-style");
  TXML* office = styles->FindChild("office:styles");
  if (found == NullXml) found = office->FindChildByAttr("text:list-style", "style:name", Name);
  if (found == NullXml) found = office->FindChild("text:outline-style");
  return found;
}

TAutoList* TOdtReader::buildList(TXML* ListStyle) {
  auto* list = new TAutoList();
  list->Doc = &doc;
  // Adds a row of flags, one for each level, before the levels are built, because buildLevel
  // writes to the last row.
  oldModeIndents.emplace_back(ListLevelCount, false);
  for (std::int32_t i = 0; i < ListStyle->Count; ++i) buildLevel(*list, ListStyle->Child(i));
  doc.Lists->Add(list);
  // Ties the list to its row of flags: the first list built gets 0, the next one 1.
  list->Value1 = static_cast<std::int32_t>(oldModeIndents.size() - 1);
  doc.Refs.Add(list);
  return list;
}

void TOdtReader::buildLevel(TAutoList& List, TXML* E) {
  const bool bullet = E->Name == "text:list-level-style-bullet";
  const bool image = E->Name == "text:list-level-style-image";
  const bool number = E->Name == "text:list-level-style-number" || E->Name == "text:outline-level-style";
  if (!bullet && !image && !number) return;
  const std::int64_t l = parseInt(attribute(E, "text:level"), 0);
  // The file counts levels from 1 to 9 and the array from 0 to 8. A missing or unreadable level
  // gives 0 and is passed over like any other outside the range.
  if (l < 1 || l > 9) return;
  const int index = static_cast<int>(l - 1);
  TListLevel& level = List.LevelDefs[static_cast<std::size_t>(index)];
  // 1.
  std::u16string styleName;
  if (attr(E, "text:style-name", styleName)) {
    // The named style comes first and the level's own text properties are read after it, so those
    // win.
    if (const TOdtStyle* s = findTextStyle(styleName)) {
      level.LabelCharFormat = s->Style->CharFormat;
      level.LevelParFormat = s->Style->ParFormat;
      if (level.LabelCharFormat.Color != FormatUnset && level.LabelCharFormat.Highlight != FormatUnset)
        level.LabelCharFormat.Color = FormatUnset;
    }
  }
  if (bullet) {
    // 2.
    level.LevelText = attribute(E, "text:bullet-char");
    level.NumberStyle = nsFirstBullet;
  } else if (image) {
    // 3.
    std::u16string href;
    if (attr(E, "xlink:href", href)) {
      const std::string file = extractEntry(href);
      if (!file.empty()) {
        const std::int32_t id = loadPicture(file);
        if (id != 0) {
          level.PictureBullet = id;
          const auto* picture = doc.Refs.GetAs<TDocObject>(id);
          const std::int32_t height = picture ? doc.TwipsToLayoutPixels(picture->Params->Height) : 0;
          // Looks for the smallest font size whose layout height, taken at 85 percent, reaches the
          // height of the picture, so that the line has room for it. Sizes are half-points, tried
          // a whole point at a time: for 20 the height of 17 is compared. If none is large enough,
          // the size stays as it was.
          for (std::int32_t s = 4; s <= 4002; s += 2) {
            if (std::abs(doc.FontSizeToLayoutHeight(MulDivRound(s, 85, 100))) >= height) {
              level.LabelCharFormat.Size = s;
              break;
            }
          }
        }
      }
    }
    // Set whether or not the picture could be loaded, so the level has a bullet character in both
    // cases.
    level.LevelText = u"\uF0B7";
    level.NumberStyle = nsFirstBullet;
  } else {
    // 4.
    const std::u16string format = attribute(E, "style:num-format");
    std::u16string text;
    // With an empty format no number is put into the label, and just the prefix and suffix are
    // left.
    if (format.empty()) {
      level.NumberStyle = nsNoNumber;
    } else {
      const char16_t ch = format[0];
      level.NumberStyle = ch == u'a' ? nsLowerLetter : ch == u'A' ? nsUpperLetter : ch == u'i' ? nsLowerRoman
                          : ch == u'I' ? nsUpperRoman : nsDecimal;
      const std::int64_t shown = parseInt(attribute(E, "text:display-levels"), 1);
      if (index > 0 && shown > 1) {
        // Level numbers stand in the label text as characters whose code is the level's index. On
        // level 3, with index 2, and two levels shown, k runs from 1 to 1, and the text becomes
        // the character 1, a point and the character 2. Limiting the shown levels to 9 keeps the
        // cast to int in range.
        for (int k = std::max<int>(0, index + 1 - static_cast<int>(std::min<std::int64_t>(shown, 9))); k <= index - 1; ++k) {
          text += static_cast<char16_t>(k);
          text += u'.';
        }
      }
      text += static_cast<char16_t>(index);
    }
    level.LevelText = attribute(E, "style:num-prefix") + text + attribute(E, "style:num-suffix");
    level.StartAt = static_cast<std::int32_t>(std::clamp<std::int64_t>(parseInt(attribute(E, "text:start-value"), 1), 0, 32767));
  }
  // 5.
  readProperties(E->FindChild("style:text-properties"), nullptr, &level.LabelCharFormat);
  bool oldMode = false;
  // Has to come after the label text is set, because the choice of what follows the label looks at
  // its first character.
  readLevelPosition(level, E->FindChild("style:list-level-properties"), oldMode);
  oldModeIndents.back()[static_cast<std::size_t>(index)] = oldMode;
}

void TOdtReader::readLevelPosition(TListLevel& Level, TXML* E, bool& OldModeIndent) {
  // Without position properties the first character of the label decides: an empty label or one
  // that starts with a blank gets nothing after it, any other gets a space.
  if (E == NullXml) {
    Level.Follow = Level.LevelText.empty() || Level.LevelText[0] == u' ' ? ListFollowNothing : ListFollowSpace;
    return;
  }
  // The file has two ways to place a label. This one states the indents directly, and those that
  // are missing stay unset; the older one below has to work them out from widths.
  if (attribute(E, "text:list-level-position-and-space-mode") == u"label-alignment") {
    TXML* a = E->FindChild("style:list-level-label-alignment");
    const std::u16string follow = attribute(a, "text:label-followed-by");
    Level.Follow = follow == u"space" ? ListFollowSpace : follow == u"nothing" ? ListFollowNothing : ListFollowTab;
    const std::u16string align = attribute(a, "text:label-alignment");
    Level.LabelAlignment = align == u"center" ? 1 : align == u"right" ? 2 : 0;
    std::u16string v;
    if (attr(a, "fo:margin-left", v)) Level.LevelParFormat.LeftIndent = ReadOdtLength(v);
    if (attr(a, "fo:text-indent", v)) Level.LevelParFormat.FirstIndent = ReadOdtLength(v);
    return;
  }
  // The label starts at the space before and takes the minimum label width; the
  // text, and every line after the first, starts after it: a hanging indent
  // that the label's tab reaches.
  const std::int32_t width = std::max(0, ReadOdtLength(attribute(E, "text:min-label-width")));
  const std::int32_t a = attribute(E, "fo:text-align") == u"end"
                             ? width + ReadOdtLength(attribute(E, "text:min-label-distance"))
                             : width;
  const std::int32_t space = ReadOdtLength(attribute(E, "text:space-before"));
  // With a label width of 360 and a space before of 360, the left indent becomes 720 and the first
  // line indent -360, so the label starts at 360 and the text at 720. The flag records that the
  // indent came from this older form.
  if (a != 0 || space != 0) {
    Level.LevelParFormat.LeftIndent = a + space;
    OldModeIndent = true;
  }
  if (width > 0) {
    Level.LevelParFormat.FirstIndent = -a;
    Level.Follow = ListFollowTab;
  } else if (Level.LevelParFormat.LeftIndent == FormatUnset) {
    Level.Follow = Level.LevelText.empty() || Level.LevelText[0] == u' ' ? ListFollowNothing : ListFollowSpace;
  } else {
    Level.Follow = ListFollowSpace;
  }
}

void TOdtReader::readOutlineNumbering() {
  TXML* outline = styles->FindChild("office:styles")->FindChild("text:outline-style");
  if (outline == NullXml) return;
  TAutoList* list = buildList(outline);
  const std::int32_t id = doc.Refs.IdOf(list);
  for (TOdtStyle& s : commonPar) {
    const std::int32_t level = s.Style->ParFormat.OutlineLevel;
    // Styles without an outline level stay unnumbered, and the test also keeps the index within
    // the nine levels.
    if (level == FormatUnset || level == 9 || level < 0 || level > 8) continue;
    const TListLevel& def = list->LevelDefs[static_cast<std::size_t>(level)];
    // The list and level go into the style as well as into its resolved copy, since the record was
    // resolved before the list existed.
    s.Style->ParFormat.List = s.ResolvedPar.List = id;
    s.Style->ParFormat.ListLevel = s.ResolvedPar.ListLevel = level;
    // The indents of the level go into the resolved copy alone, and there they replace the ones
    // the style had; the style's own format is left as it is.
    if (def.LevelParFormat.LeftIndent != FormatUnset) s.ResolvedPar.LeftIndent = def.LevelParFormat.LeftIndent;
    if (def.LevelParFormat.FirstIndent != FormatUnset) s.ResolvedPar.FirstIndent = def.LevelParFormat.FirstIndent;
  }
}

// ---- pictures -------------------------------------------------------------------------------

std::string TOdtReader::extractEntry(std::u16string Href) {
  std::string path = narrow(Href);
  NormalizePathSeparators(path);
  std::replace(path.begin(), path.end(), '\\', '/');
  // Some references start at the package root with "./", while entries are looked up without it:
  // "./Pictures/a.png" becomes "Pictures/a.png".
  if (path.rfind("./", 0) == 0) path.erase(0, 2);
  // The name comes from the file, so it is checked before it is joined to the target folder. A
  // refused name is treated like a missing picture.
  if (!IsSafeZipEntryName(path)) return {};
  const std::string entry = zip->TargetFolder() + path;
  std::int32_t index;
  if (!zip->Find(entry, index)) return {};
  std::string ext;
  // The point must lie behind the last slash, so "a.b/c" has no extension.
  if (const auto dot = path.rfind('.'); dot != std::string::npos && path.find('/', dot) == std::string::npos)
    ext = path.substr(dot);
  // A picture that cannot be written out gives an empty name and the load goes on without it;
  // exceptions other than file errors are passed on.
  try {
    const std::string file = MakeTempFileName(ext);
    if (!ExtractZipEntry(*zip, entry, file)) return {};
    return file;
  } catch (const EFileError&) {
    return {};
  }
}

// Returns the id under which the picture is attached to the document, or 0 when there is none,
// which buildLevel tests for. File is expected to be a temporary copy, as extractEntry makes it.
std::int32_t TOdtReader::loadPicture(const std::string& File) {
  TDocObject* picture = nullptr;
  if (FileServices().LoadPictureFile) {
    picture = FileServices().LoadPictureFile(doc, File);
  } else {
    // Without the shell's picture loader: PNG and JPEG pictures as they are.
    EnsurePictureCodecs();
    std::string bytes;
    {
      FILE* f = std::fopen(File.c_str(), "rb");
      if (!f) return 0;
      char buf[65536];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      std::fclose(f);
    }
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::uint8_t kind = 255;
    // The kind is taken from the first bytes and not from the file name; 255 means that neither
    // was recognised.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0) kind = ikPng;
    else if (bytes.size() >= 3 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
             static_cast<std::uint8_t>(bytes[1]) == 0xD8 && static_cast<std::uint8_t>(bytes[2]) == 0xFF)
      kind = ikJpeg;
    const TGraphicClass cls = kind == 255 ? nullptr : PictureClassOfKind(kind);
    if (!cls) return 0;
    std::int32_t width = 0, height = 0;
    try {
      // The picture is decoded here just to learn its size and to see that it can be read; what is
      // stored below are the bytes of the file unchanged.
      std::unique_ptr<TGraphic> graphic = cls->Create();
      std::istringstream stream(bytes);
      graphic->LoadFromStream(stream);
      width = graphic->GetWidth();
      height = graphic->GetHeight();
    } catch (const std::exception&) {
      return 0;
    }
    if (width <= 0 || height <= 0) return 0;
    auto p = std::make_unique<TDocPicture>(&doc);
    p->Image->ImageKind = kind;
    p->Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    p->Params->ScaleX = p->Params->ScaleY = 100;
    p->Params->Width = doc.Pixels96ToTwips(width);
    p->Params->Height = doc.Pixels96ToTwips(height);
    // From here the picture is a plain pointer with no owner until AttachObject takes it over.
    picture = p.release();
  }
  std::error_code ec;
  // The error code form does not throw, so a temporary file that cannot be deleted does not cost
  // the picture.
  std::filesystem::remove(File, ec);
  if (!picture) return 0;
  return AttachObject(doc, picture);
}

}  // namespace odt

// ---- the load step --------------------------------------------------------------------------

namespace {

// The switches of the XML tree are the reader's while it works.
struct TXmlSwitches {
  // These are global switches and not settings of one parser, so they apply to any XML parsed
  // while this object lives.
  TXmlSwitches() {
    XmlTextNodes = true;
    XmlOdfSpaces = true;
  }
  // Sets both to false instead of restoring earlier values, so a caller cannot count on a switch
  // it turned on before ReadOdt. As a destructor it also runs when the load fails.
  ~TXmlSwitches() {
    XmlTextNodes = false;
    XmlOdfSpaces = false;
  }
};

}  // namespace

// Returns false after an ordinary failure, while ELoadAborted is passed on to the caller. The
// temporary folder is removed on each of these ways out.
bool ReadOdt(TLoadContext& c) {
  std::string folder;
  bool ok = true;
  try {
    folder = MakeTempFolder();
    std::unique_ptr<TUnpackedZip> zip;
    if (c.Options->FromMemory) {
      // The view copies nothing; it covers the first Limit bytes of the caller's buffer.
      zip = std::make_unique<TUnpackedZip>(
          std::string_view(reinterpret_cast<const char*>(c.Buffer), static_cast<std::size_t>(c.Limit)), folder);
    } else {
      ::lseek(c.FileHandle, 0, SEEK_SET);
      zip = std::make_unique<TUnpackedZip>(c.FileHandle, folder);
    }
    if (zip->Count == 0) throw EFormatError("The package holds no entries.");
    // Declared before the reader, so it is destroyed after it, and zip, to which the reader keeps
    // a pointer, outlives both.
    TXmlSwitches switches;
    {
      odt::TOdtReader reader(c);
      try {
        reader.Run(*zip);
      } catch (...) {
        // Runs while the reader still exists, so the switch is off before its destructor frees the
        // trees.
        XmlOdfSpaces = false;
        throw;
      }
    }
  } catch (const ELoadAborted&) {
    // Both handlers release what the interrupted load left in the story lists before control goes
    // back.
    ReleaseStoryLists(c);
    std::error_code ec;
    // The rethrow below skips the cleanup at the end of the function, so the folder has to be
    // removed here as well. It is empty when making the folder was what failed.
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    throw;
  } catch (const std::exception&) {
    ReleaseStoryLists(c);
    // A failed load from memory shows no message; the result false is the only sign of it.
    if (!c.Options->FromMemory)
      ShowMessageBox(FormatMessage("Error opening document \"%s\".", c.Options->FileName), mkError, mbOKOnly);
    ok = false;
  }
  if (!folder.empty()) {
    std::error_code ec;
    // The package object is gone by now, since it was local to the try block. An error while
    // deleting is ignored and does not change the result.
    std::filesystem::remove_all(folder, ec);
  }
  return ok;
}
