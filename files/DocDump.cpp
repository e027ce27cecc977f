/*
 * Turns a document in memory into a line-by-line text listing: the paragraphs with their
 * formatting and content, then the styles, lists, sections, fields, notes and objects.
 * DumpDocument drives it and builds one string; the helpers before it append to that stream or
 * return a piece of a line. The bits of Extras add table rows, settings and the edit state. The
 * dump is not a pure read: it normalises the paragraphs' content and brings the field index up to
 * date, and those steps have to stay ahead of the loops that print the results.
 */
#include "files/DocDump.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>
#include <iomanip>
#include <set>
#include <sstream>

#include "core/text/FontManager.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/DocFormats.h"
#include "platform/nls/CodePages.h"

namespace {

const char* storyName(int s) {
  static const char* names[] = {"main", "footnotes", "endnotes", "headers-footers"};
  return names[s];
}

// Keeps a value on one line with its end recognisable: quotes and backslashes get a backslash, and
// control characters become hex, so a tab prints as \x09. Bytes from 128 up pass through, which
// leaves UTF-8 intact; they are read as unsigned so that they do not count as below 32.
std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') q += '\\', q += static_cast<char>(ch);
    else if (ch < 32) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", ch);
      q += b;
    } else q += static_cast<char>(ch);
  }
  return q + "\"";
}

const char* pictureKind(const TDocObjectImage& Image) {
  switch (Image.ImageKind) {
    case ikPng: return "png";
    case ikJpeg: return "jpeg";
    default: return Image.FromWmf ? "wmf" : "emf";
  }
}

// A row definition: the values that differ from those of a new (zeroed) row,
// without the ones layout keeps.
void dumpRow(std::ostream& out, const TTableRow& row) {
  out << "  row:";
  for (int v = 0; v < TableRowValueCount; ++v) {
    if (v == trSpreadWidth || v == trPercentWidth || v == trSerial) continue;
    // A width unit without a preferred width means nothing.
    if (v == trWidthUnit && row.Values[trPreferredWidth] == 0) continue;
    // Values go by their index and a zero is left out, so a value missing from the line reads as
    // zero unless it is one of those skipped above.
    if (const std::int32_t value = row.Values[static_cast<std::size_t>(v)]) out << " " << v << "=" << value;
  }
  out << "\n";
}

std::string utf8(const std::u16string& s) { return quoted(WideToUtf8(s)); }

// A list level: its number style, start, level text (placeholders as <n>,
// the number of the level n shown; symbol-font characters as <U+XXXX>),
// label font and indents.
void dumpListLevel(std::ostream& out, std::int32_t index, const TListLevel& level) {
  std::u16string text;
  for (char16_t ch : level.LevelText) {
    // A character below ListLevelCount is no text but the number of a level, so the units 0, ".",
    // 1 print as <0>.<1>. A single digit is written, which is enough for level numbers 0 to 9.
    if (ch < ListLevelCount) {
      text += u'<';
      text += static_cast<char16_t>(u'0' + ch);
      text += u'>';
    } else if (ch >= 0xE000 && ch <= 0xF8FF) {
      char b[12];
      std::snprintf(b, sizeof b, "<U+%04X>", static_cast<unsigned>(ch));
      for (const char* c = b; *c; ++c) text += static_cast<char16_t>(*c);
    } else {
      text += ch;
    }
  }
  out << "    level " << index << " style=" << level.NumberStyle << " start=" << level.StartAt << " text=" << utf8(text)
      << " font=" << level.LabelCharFormat.Font << " follow=" << int(level.Follow)
      << " indent=" << level.LevelParFormat.FirstIndent << "/" << level.LevelParFormat.LeftIndent;
  if (level.PictureBullet) out << " picture";
  if (level.NoRestart) out << " norestart";
  if (level.Legal) out << " legal";
  out << "\n";
}

void dumpSettings(std::ostream& out, const TDoc& doc) {
  const TDocProps& p = doc.Props;
  // Fifteen significant digits keep the time of day in the stamps: with the stream's default of
  // six, 46000.512 would print as 46000.5. The precision stays set on the stream for what is
  // written later.
  out << "properties title=" << utf8(p.Title) << " subject=" << utf8(p.Subject) << " author=" << utf8(p.Author)
      << " lastsavedby=" << utf8(p.LastModifiedBy) << " keywords=" << utf8(p.Keywords)
      << " comments=" << utf8(p.Comments) << std::setprecision(15) << " created=" << p.Created
      << " modified=" << p.LastModified << " printed=" << p.LastPrinted << "\n";
  out << "default language " << doc.DocCharFormat.Language << "\n";
  out << "note separators " << int(doc.NoteSeparator) << "\n";
}

// The names of the default font and of the fonts that the paragraphs' font
// records name, by number.
void dumpFonts(std::ostream& out, const TDoc& doc) {
  // A set, so that a font used many times is named once and the numbers come out in ascending
  // order.
  std::set<std::int32_t> used{DefaultCharFormat.Font};
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i)
    for (TContentCursor k(doc.GetPar(i)->Content); !k.AtEnd(); k.Next())
      if (k.AtRecord() && k.Code() == cfFont) used.insert(k.Value());
  // A paragraph starts in the default font until a font record says otherwise.
  out << "fonts default=" << DefaultCharFormat.Font;
  for (std::int32_t f : used) {
    const TRegFont* font = GetFontManager()->GetFont(f);
    out << " " << f << "=" << quoted(font ? font->Name : std::string());
  }
  out << "\n";
}

// The fields of a format record that are set (not 0x80000000) as " name=value".
void dumpSetFields(std::ostringstream& out, const char* prefix, const std::int32_t* fields, int count) {
  // Unlike the row dump, this prints a zero, because here zero is a value that was set.
  for (int f = 0; f < count; ++f)
    if (fields[f] != static_cast<std::int32_t>(0x80000000u)) out << " " << prefix << f << "=" << fields[f];
}

std::string rangeText(const TFragment& r) {
  std::ostringstream out;
  out << r.StartPos.Par << ":" << r.StartPos.Offset << "-" << r.EndPos.Par << ":" << r.EndPos.Offset;
  return out.str();
}

// FNV-1a over a picture's encoded data, from memory or its data file.
std::uint64_t pictureDigest(const TDocObjectImage& image) {
  // The data in memory goes first, and the file is read if that is empty; the same bytes give the
  // same digest either way. With no data and no file name, or a file that cannot be opened, the
  // starting value comes back unchanged, so such pictures share one digest.
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
  if (!image.Data.empty()) {
    for (const std::uint8_t c : image.Data) add(c);
  } else if (!image.FileName.empty()) {
    std::ifstream in(image.FileName, std::ios::binary);
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) add(static_cast<unsigned char>(*it));
  }
  return h;
}

void dumpNoteSettings(std::ostringstream& out, const char* name, const TNoteSettings& n) {
  out << " " << name << "=" << n.Position << "/" << n.NumberingStyle << "/" << n.StartNumber << "/" << int(n.Restart);
}

void dumpEditState(std::ostringstream& out, TDoc& doc) {
  for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
    const TStyle* s = doc.Styles->GetStyle(i);
    out << "  style " << i << " format:";
    // The format records are read as plain arrays of 32-bit integers, so they must hold nothing
    // but such fields, as many as the count says; a field of another size would shift the numbers
    // of those after it.
    dumpSetFields(out, "c", reinterpret_cast<const std::int32_t*>(&s->CharFormat), CharFormatFieldCount);
    dumpSetFields(out, "p", reinterpret_cast<const std::int32_t*>(&s->ParFormat), ParFormatFieldCount);
    out << "\n";
  }
  for (std::int32_t i = 0; doc.Sections && i < doc.Sections->Count; ++i) {
    const TSection* s = doc.Sections->Get<TSection>(i);
    if (!s) continue;
    const TPageParams& p = s->PageParams;
    const TSectFormat& f = s->SectFormat;
    out << "  section " << i << " break=" << int(f.BreakKind) << " columns=" << f.ColumnCount << "/"
        << f.EqualColumns << "/" << f.ColumnSpacing << "/" << f.LineBetween << " page=" << p.PageWidth << "x"
        << p.PageHeight << (p.Landscape ? " landscape" : "") << " margins=" << p.LeftMargin << "," << p.RightMargin
        << "," << p.TopMargin << "," << p.BottomMargin << " header/footer=" << p.HeaderDistance << ","
        << p.FooterDistance << " mirror=" << int(p.MirrorMargins) << " title=" << int(p.TitlePage)
        << " numbers=" << int(s->PageNumberFormat) << "/" << s->PageNumberStart << " links=";
    // One entry per header or footer slot, by position: a slot without an area prints "-", so the
    // place in the list still tells which slot it is.
    for (int k = 0; k < HeaderFooterCount; ++k) {
      const TField* area = s->HeadersFooters[static_cast<std::size_t>(k)];
      out << (k ? "," : "") << (area ? rangeText(area->Range) : "-");
    }
    dumpNoteSettings(out, "footnotes", s->FootnoteSettings);
    dumpNoteSettings(out, "endnotes", s->EndnoteSettings);
    out << "\n";
  }
  // The fields in the order of their ranges: the list's order is the field index's business.
  std::vector<std::string> fields;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const auto* f = dynamic_cast<const TField*>(doc.Fields->Get<TObject>(i));
    if (!f) continue;
    std::ostringstream line;
    line << "  field range=" << rangeText(f->Range) << " kind=" << int(f->Kind) << " type=" << int(f->FieldType)
         << " instruction=" << quoted(WideToUtf8(f->Instruction));
    if (f->NoteFlags) line << " noteflags=" << int(f->NoteFlags);
    fields.push_back(line.str());
  }
  // Whole lines are compared as text, so "range=10:0" comes before "range=2:0". What counts is
  // that the order follows from the lines' content and not from the list.
  std::sort(fields.begin(), fields.end());
  for (const std::string& line : fields) out << line << "\n";
  // n advances for the objects shown, so the numbers match those of the object list in
  // DumpDocument, which skips the same entries.
  for (std::int32_t i = 0, n = 0; i < doc.Objects->Count; ++i) {
    const auto* o = doc.Objects->Get<TDocObject>(i);
    if (!o || o->Deleted) continue;
    out << "  object " << n++;
    if (o->Params) {
      out << " fit=" << int(o->Params->ZoomToFitPage) << "/" << o->Params->FitScale << " props=";
      for (const auto& [id, value] : o->Params->Props) out << id << ":" << value << ";";
    }
    // hex stays in force on a stream until it is changed; without the switch back, the numbers of
    // the next objects would print in hex.
    if (o->Image) out << " digest=" << std::hex << pictureDigest(*o->Image) << std::dec;
    out << "\n";
  }
}

}  // namespace

std::string DumpDocument(TDoc& doc, unsigned Extras) {
  const bool RowDefinitions = (Extras & ddRowDefinitions) != 0;
  std::ostringstream out;
  out << "format " << doc.Format << " (" << DocFormatName(doc.Format) << ")\n";
  out << "stories";
  for (int s = 0; s < StoryCount; ++s) out << " " << storyName(s) << "=" << doc.StoryParCounts[s];
  out << "\n";
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) {
    TPar* par = doc.GetPar(i);
    out << "par " << i << " story=" << storyName(doc.GetStoryOfPar(i)) << " format:";
    // Compared with DefaultParFormat field by field, so a paragraph in the default format prints
    // nothing after "format:".
    for (int f = 0; f < ParFormatFieldCount; ++f) {
      const std::int32_t v = reinterpret_cast<const std::int32_t*>(&par->ParFormat())[f];
      if (v != reinterpret_cast<const std::int32_t*>(&DefaultParFormat)[f]) out << " p" << f << "=" << v;
    }
    out << "\n  ";
    // The stream in its normal form: no redundant formatting records, field
    // marks before the formatting of the same place.
    par->NormalizeContent();
    const TMemory& m = par->Content;
    for (TContentCursor k(m); !k.AtEnd(); k.Next()) {
      // Text runs are bytes in code page 1252 and become UTF-8 in two steps, so byte E9 prints as
      // é. Everything else appears as {code:value}.
      if (k.AtText())
        out << quoted(WideToUtf8(AnsiToWide(std::string(k.Text()), 1252)));
      else
        out << "{" << static_cast<int>(k.Code()) << ":" << k.Value() << "}";
    }
    out << "\n";
    // The list label the numbering built for the paragraph.
    if (par->LabelPar && par->LabelPar->Content.Size > 0)
      out << "  label " << quoted(WideToUtf8(par->LabelPar->GetWideText())) << "\n";
    // The row-end record holds a number to look up in the paragraph's references; one that leads
    // to no row prints nothing.
    if (RowDefinitions)
      for (TContentCursor k(m); !k.AtEnd(); k.Next())
        if (k.AtRecord() && k.Code() == ccRowEnd && par->Refs)
          if (const auto* row = par->Refs->GetAs<TTableRow>(k.Value())) dumpRow(out, *row);
  }
  // The field index catches up with the text lazily, when it is next read:
  // what it shows here is what a lookup would find, not what the last edit
  // happened to leave behind.
  doc.UpdateFieldIndex();
  out << "styles " << doc.Styles->Count() << "\n";
  for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
    const TStyle* s = doc.Styles->GetStyle(i);
    out << "  style " << i << " " << quoted(s->Name) << " builtin=" << s->BuiltInId << " based=" << s->BasedOn
        << " next=" << s->NextStyle << "\n";
  }
  out << "lists " << doc.Lists->Count << "\n";
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i) {
    const TAutoList* l = doc.Lists->Get<TAutoList>(i);
    out << "  list " << i << " id=" << l->ListId << " kind=" << l->GetListKind() << "\n";
    if (Extras & ddSettings) {
      if (l->SingleLevel) out << "    single level\n";
      for (std::int32_t k = 0; k < l->UsedLevelCount(); ++k) dumpListLevel(out, k, l->LevelDefs[static_cast<std::size_t>(k)]);
    }
  }
  const THyphenationSettings& h = doc.Hyphenation;
  // A fresh record supplies the defaults, so the line appears when one of the four settings
  // compared differs from them.
  const THyphenationSettings defaults;
  if (h.Auto != defaults.Auto || h.Capitals != defaults.Capitals || h.Zone != defaults.Zone ||
      h.ConsecutiveLimit != defaults.ConsecutiveLimit)
    out << "hyphenation auto=" << int(h.Auto) << " capitals=" << int(h.Capitals) << " zone=" << h.Zone
        << " limit=" << h.ConsecutiveLimit << "\n";
  if (Extras & ddSettings) {
    dumpSettings(out, doc);
    dumpFonts(out, doc);
  }
  out << "sections " << doc.Sections->Count << "\n";
  out << "fields " << doc.Fields->Count << "\n";
  // Numbered by place in the list, and entries that are no field are skipped, so the lines can be
  // fewer than the count above.
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const auto* f = dynamic_cast<const TField*>(doc.Fields->Get<TObject>(i));
    if (f) out << "  field " << i << " kind=" << static_cast<int>(f->Kind) << "\n";
  }
  out << "notes footnotes=" << doc.StoryParCounts[StoryFootnotes] << " endnotes="
            << doc.StoryParCounts[StoryEndnotes] << "\n";
  // Objects held by an undone insertion (marked deleted) are not the document's.
  std::int32_t shown = 0;
  // Counted in a pass of its own because the total is printed ahead of the list; the test must
  // stay the same as in the loop below or the two would disagree.
  for (std::int32_t i = 0; i < doc.Objects->Count; ++i) {
    const auto* o = doc.Objects->Get<TDocObject>(i);
    if (o && !o->Deleted) ++shown;
  }
  out << "objects " << shown << "\n";
  for (std::int32_t i = 0, n = 0; i < doc.Objects->Count; ++i) {
    const auto* o = doc.Objects->Get<TDocObject>(i);
    if (!o || o->Deleted) continue;
    out << "  object " << n++ << (dynamic_cast<const TDocOLEObject*>(o) ? " ole" : " picture");
    if (o->IsHorizontalRule()) out << " rule";
    else if (o->Image) out << " " << pictureKind(*o->Image);
    if (o->Params)
      out << " size=" << o->Params->Width << "x" << o->Params->Height << " scale=" << o->Params->ScaleX << ","
          << o->Params->ScaleY;
    out << "\n";
  }
  // Has to come after UpdateFieldIndex above, because the edit state prints field ranges.
  if (Extras & ddEditState) {
    out << "edit state\n";
    dumpEditState(out, doc);
  }
  return out.str();
}

