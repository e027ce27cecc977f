// The OpenDocument reader's body walk: paragraphs and headings, spans and
// text, lists, notes, bookmarks, hyperlinks, fields, frames and pictures,
// text sections, tables read as paragraphs, master pages with their headers
// and footers, and the metadata; then the end of the document, the links of
// a table of contents and the chapter fields.
#include <algorithm>
#include <cstring>
#include <set>

#include <unicode/uchar.h>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/ui/Dates.h"
#include "core/utils/Locale.h"
#include "document/model/ContentCursor.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/odt/OdtReaderState.h"
#include "codecs/xml/Xml.h"
#include "platform/nls/CodePages.h"

namespace odt {

namespace {

// The most characters one load builds: far above any real document, and a
// stop for "text:s" elements that ask for 65,535 blanks each.
constexpr std::int64_t maxCharacters = std::int64_t{64} << 20;

// Gives up GetAttr's found flag, so a caller gets just the string. Code that has to tell a missing
// attribute from an empty one calls GetAttr itself, as readNote does for text:label.
std::u16string attrOf(TXML* E, const char* Name) {
  std::u16string v;
  E->GetAttr(Name, v);
  return v;
}

// Accepts an optional sign and digits that fill the whole string, else returns Default: "12" gives
// 12, "-3" gives -3, while "12pt", "+" and the empty string give Default.
std::int64_t toInt(std::u16string_view s, std::int64_t Default) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i >= s.size() || s[i] < u'0' || s[i] > u'9') return Default;
  std::int64_t v = 0;
  // The cap of 2^40 is applied after each digit, so v * 10 stays far inside 64 bits however long
  // the digit string is.
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = std::min<std::int64_t>(v * 10 + (s[i] - u'0'), 1LL << 40);
  if (i < s.size()) return Default;
  return negative ? -v : v;
}

// The text of an element: its text runs.
std::u16string textOf(TXML* E) {
  // Gathers direct children only; text inside nested elements is not collected.
  std::u16string out;
  for (std::int32_t i = 0; i < E->Count; ++i)
    if (E->Child(i)->Name == "content:qlr") out += E->Child(i)->Text;
  // When the children give no text, the element's own Text is used, so a caller need not know in
  // which of the two forms the text is held.
  return out.empty() ? E->Text.str() : out;
}

// The unsigned cast lets the result be compared with the ct and sc codes; -1 stands for a
// paragraph without characters and equals none of them.
int lastCharOf(const TPar* p) {
  return p->CharText().Size > 0 ? static_cast<std::uint8_t>(p->CharText().Data[p->CharText().Size - 1]) : -1;
}

// Replaces the last record of a paragraph that takes a character (its mark
// or section break) by another; field ends and formats after it stay.
void replaceLastRecord(TPar* p, std::uint8_t Code, std::int32_t Value) {
  const std::int32_t pos = LastCharRecordPos(p->Content);
  if (pos < 0) return;  // text: no mark to replace
  ReplaceContentRecord(p->Content, pos, Code, Value);
  // The character text mirrors the content records, so a changed record has to be followed by a
  // rebuild.
  p->RebuildCharText();
}

}  // namespace

// The paragraph being filled. readNote and readHeaderFooter swap c.CurrentPar, and that alone
// steers the append methods into a note or header story.
TPar* TOdtReader::par() const { return c.CurrentPar; }

// The section still open at the end of the text. It has no break record yet: that is written into
// a paragraph when the section is closed. The list must hold at least one section.
TSection* TOdtReader::lastSection() const { return doc.Sections->Get<TSection>(doc.Sections->Count - 1); }

// Keeps one total for the whole load, main text and stories together. A text:s element can add
// 65,535 blanks, so 1,024 of them (67,107,840) still fit under 67,108,864 and the next one throws.
void TOdtReader::countCharacters(std::int64_t N) {
  charactersBuilt += N;
  if (charactersBuilt > maxCharacters) throw EFormatError("The document builds more text than a document holds.");
}

// Writes a record to the open paragraph and keeps its two buffers in step: a record that stands
// for a character also adds one byte to the character text, while formats and field marks go into
// the content alone.
void TOdtReader::appendRecord(std::uint8_t Code, std::int32_t Value) {
  AppendContentRecord(par()->Content, Code, Value);
  if (IsCharCode(Code)) {
    par()->EditCharText().AppendByte(CharTextOfRecord(Code, Value));
    countCharacters(1);
  }
}

void TOdtReader::appendSpecial(std::uint8_t Code) { appendRecord(ccSpecialChar, Code); }

// Writes just the differences. For each field the run's value counts, then the paragraph's base
// value; a field unset in both is skipped. With run size unset, base size 24 and 20 written last,
// a size record of 24 is added; a second flush then adds nothing. The field index doubles as the
// record code.
void TOdtReader::flushCharFormat() {
  for (int i = CharFormatFieldCount - 1; i >= 0; --i) {
    if (i == cfCharStyle) continue;
    std::int32_t v = runFormat.Field(i);
    if (v == FormatUnset) v = baseFormat.Field(i);
    if (v == FormatUnset || v == lastWritten.Field(i)) continue;
    AppendContentRecord(par()->Content, static_cast<std::uint8_t>(i), v);
    // Must follow each record written, since the next flush compares against it to decide what the
    // text already has.
    lastWritten.Field(i) = v;
  }
}

// Splits the text into runs of one code page and stores each character as a special record, a
// wide-character record or a single byte of its run's code page. A run may need another font of
// the same face; that switch is undone at the run's end, so lastWritten stays true without being
// changed here.
void TOdtReader::appendText(std::u16string_view Text) {
  if (Text.empty()) return;
  // Counted before the buffers are made, so a text over the limit throws before any of it is
  // stored.
  countCharacters(static_cast<std::int64_t>(Text.size()));
  std::string bytes(Text.size(), '\0');
  TList ends, pages;
  SplitTextByCodePage(Text.data(), bytes.data(), static_cast<std::int32_t>(Text.size()), ends, pages);
  TPar* p = par();
  std::int32_t from = 0;
  // ends holds the index just past each run, and pages the run's code page; with ends 3 and 5 the
  // runs cover characters 0 to 2 and 3 to 4.
  for (std::int32_t r = 0; r < ends.Count; ++r) {
    const auto to = static_cast<std::int32_t>(ends.GetInt(r));
    const auto page = static_cast<UINT>(pages.GetInt(r));
    std::int32_t font = lastWritten.Font;
    if (page != NoCodePage) {
      TFontManager* fm = GetFontManager();
      if (const TRegFont* reg = fm->GetFont(lastWritten.Font)) {
        // Looks for the same face in the charset of the run's code page. A negative answer keeps
        // the current font rather than changing the face.
        const std::int32_t same = fm->GetFontForCharset(reg->FaceId, CodePageToCharset(page));
        if (same >= 0) font = same;
      }
      if (font != lastWritten.Font) AppendContentRecord(p->Content, cfFont, font);
    }
    for (std::int32_t i = from; i < to; ++i) {
      const char16_t ch = Text[static_cast<std::size_t>(i)];
      // 255 means an ordinary character. The test comes before the code page test, so special
      // characters are recognised in both kinds of run.
      const std::uint8_t special = GetSpecialCharKind(ch);
      if (special != 255) {
        AppendContentRecord(p->Content, ccSpecialChar, special);
        p->EditCharText().AppendByte(special);
        continue;
      }
      // A character outside the code pages is kept whole in its record, and a placeholder byte in
      // the character text holds its position, one byte for one character.
      if (page == NoCodePage) {
        AppendContentRecord(p->Content, ccWideChar, ch);
        p->EditCharText().AppendByte(ctWideChar);
        continue;
      }
      const auto b = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
      if (b == 0xAD) {
        AppendContentRecord(p->Content, ccSpecialChar, scOptionalHyphen);
        p->EditCharText().AppendByte(scOptionalHyphen);
      } else if (b < 32) {
        // Control characters are no text.
      } else {
        p->Content.AppendByte(b);
        p->EditCharText().AppendByte(b);
      }
    }
    // Puts the font back that lastWritten names; without this the next flushCharFormat would see
    // no difference and the following text would keep the run's font.
    if (font != lastWritten.Font) AppendContentRecord(p->Content, cfFont, lastWritten.Font);
    from = to;
  }
}

// ---- the walk -------------------------------------------------------------------------------

void TOdtReader::readBody(TXML* E) {
  // Streaming applies only to the element the content stream stands in; the other elements are
  // walked as trees in the second half of the method.
  if (contentStream && E == contentStream->Element() && E != NullXml) {
    // The body arrives a child at a time; each is freed once read, unless a
    // paragraph inside it still waits in the queue.
    ++bodyDepth;
    // Progress is reported from the outermost call alone, so nested bodies cannot move the display
    // back and forth.
    const auto setProgress = FileServices().SetProgress;
    const bool progress = bodyDepth == 1 && c.ShowProgress && setProgress && contentStream->Size() > 0;
    std::vector<TXML*> held;
    // Frees the children still held when the loop ends or a child throws. They have to outlive
    // their own turn because the queue points into their trees.
    struct THeld {
      std::vector<TXML*>& Items;
      ~THeld() {
        for (TXML* e : Items) e->FreeTree();
      }
    } heldGuard{held};
    for (std::int32_t i = 0;; ++i) {
      TXML* child = contentStream->Next();
      if (!child) break;
      held.push_back(child);
      readChild(child);
      if (queued.empty()) {
        // Taken off the list before it is handed back, so that the guard cannot free the same
        // child again.
        held.pop_back();
        contentStream->Done(child);
        // An empty queue means that no waiting element points into the earlier children any more.
        for (TXML* e : held) e->FreeTree();
        held.clear();
      }
      // Reports at child 0, 256, 512 and so on. The value is the file size scaled by the share of
      // the stream consumed: size 1000 at offset 250 of 500 reports 500.
      if (progress && (i & 255) == 0)
        setProgress(static_cast<std::int64_t>(static_cast<double>(c.FileSize) *
                                              static_cast<double>(contentStream->Offset()) /
                                              static_cast<double>(contentStream->Size())));
    }
    --bodyDepth;
    return;
  }
  ++bodyDepth;
  const bool progress = bodyDepth == 1 && c.ShowProgress && FileServices().SetProgress && E->Count > 0;
  for (std::int32_t i = 0; i < E->Count; ++i) {
    readChild(E->Child(i));
    // Here the share is counted in children: after the third of four with a file size of 1000, 750
    // is reported.
    if (progress) FileServices().SetProgress(c.FileSize * (i + 1) / E->Count);
  }
  --bodyDepth;
}

// Sends an element to its reader by name. Unknown elements are dropped with all they contain.
// Names without a case of their own go to readField, which reads the body of whatever it does not
// take for a field, so a newly added name keeps its text by default.
void TOdtReader::readChild(TXML* E) {
  const TOdtName name = LookupOdtName(E->Name);
  switch (name) {
    case onText: appendText(E->Text); return;
    case onP:
    case onH: readParagraph(E); return;
    case onSpan: readSpan(E); return;
    case onS: {
      std::u16string count;
      std::int64_t n = 1;
      // A missing text:c means one blank, while an unreadable one becomes 0 and adds none.
      if (E->GetAttr("text:c", count)) n = toInt(count, 0);
      // Counts out of range are ignored, not clamped: a request for 70,000 blanks adds nothing.
      if (n < 1 || n > 65535) return;
      countCharacters(n);
      par()->Content.Append(std::string(static_cast<std::size_t>(n), ' ').data(), static_cast<std::int32_t>(n));
      par()->EditCharText().Append(std::string(static_cast<std::size_t>(n), ' ').data(), static_cast<std::int32_t>(n));
      return;
    }
    case onTab: appendSpecial(scTab); return;
    case onLineBreak: {
      TPar* p = par();
      // In a justified paragraph (alignment 3) without a tab table, a tab goes in front of the
      // first line break. A later break finds that tab in the character text and adds no other.
      if (p->ParFormat().Alignment == 3 && p->ParFormat().TabTable < 0 &&
          (p->CharText().Size == 0 ||
           std::memchr(p->CharText().Data, scTab, static_cast<std::size_t>(p->CharText().Size)) == nullptr))
        appendSpecial(scTab);
      appendSpecial(scLineBreak);
      return;
    }
    case onList: readList(E); return;
    case onListItem: readListItem(E); return;
    case onListHeader: {
      // The old value is kept because list headers may nest. While the flag is set, readParagraph
      // gives paragraphs neither a list number nor the level's indents.
      const bool before = listHeader;
      listHeader = true;
      readBody(E);
      listHeader = before;
      return;
    }
    case onNote: {
      std::u16string cls;
      // A note without a class is left out entirely; any class other than "footnote" makes an
      // endnote.
      if (!E->GetAttr("text:note-class", cls)) return;
      readNote(E, cls != u"footnote");
      return;
    }
    case onBookmark:
    case onBookmarkStart:
    case onBookmarkEnd: readBookmark(E, name); return;
    case onA:
    case onDrawA: {
      std::u16string href;
      // An anchor without an address is read through as ordinary content, so its text is not lost.
      if (E->GetAttr("xlink:href", href))
        readHyperlink(E);
      else
        readBody(E);
      return;
    }
    case onFrame: readFrame(E); return;
    case onSection: readSection(E); return;
    case onTable: readTable(E); return;
    case onTableRow:
    case onTableCell:
    case onTableColumn:
    case onTableHeaderRows: readTablePart(E); return;
    case onDcTitle:
    case onDcSubject:
    case onDcDescription:
    case onDcCreator:
    case onMetaInitialCreator:
    case onMetaKeyword:
    case onDcDate:
    case onMetaCreationDate:
    case onMetaPrintDate: readMeta(E, name); return;
    case onReadThrough:
      if (E->Name == "text:ruby") {
        // The base is the paragraph's text; the annotation is left out.
        readBody(E->FindChild("text:ruby-base"));
        return;
      }
      readBody(E);
      return;
    case onUnknown: return;
    default: readField(E, name); return;
  }
}

// Lays the fields that the style itself sets over the running format, reads the content, then puts
// the old format back. Nested spans therefore add up, and each undoes just its own part.
void TOdtReader::readSpan(TXML* E) {
  const TOdtStyle* style = findTextStyle(attrOf(E, "text:style-name"));
  if (!style) {
    // A span without a known style changes no format, but its content still counts.
    readBody(E);
    return;
  }
  const TCharFormat savedBase = baseFormat, savedRun = runFormat;
  const TCharFormat& own = style->Style->CharFormat;
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (own.Field(i) != FormatUnset) runFormat.Field(i) = own.Field(i);
  // A negative size is a percentage of the size around the span: -50 inside size 24 gives 12. The
  // surrounding run size is used if it is set and positive, else the paragraph's base size, and
  // the result is held between 2 and 3276.
  if (runFormat.Size != FormatUnset && runFormat.Size < 0) {
    const std::int32_t base = savedRun.Size != FormatUnset && savedRun.Size > 0 ? savedRun.Size : baseFormat.Size;
    runFormat.Size = std::clamp(MulDivRound(-runFormat.Size, base, 100), 2, 3276);
  }
  flushCharFormat();
  readBody(E);
  baseFormat = savedBase;
  runFormat = savedRun;
  // Text after the span follows in the same paragraph, so the restored format must be written out
  // again as records.
  flushCharFormat();
}

// ---- paragraphs -----------------------------------------------------------------------------

void TOdtReader::readParagraph(TXML* E) {
  // 1.
  if (inParagraph) {
    // A paragraph met inside an open one, such as a frame's text, cannot be written yet because
    // the model's paragraphs do not nest. It waits, by pointer, until the outer one is finished.
    queued.push_back(E);
    firstItemPar = false;
    return;
  }
  // The paragraph already exists, since endParagraph always leaves an open one behind. Its content
  // is not cleared here: a header story's field start may already stand in it.
  TPar* p = par();
  // 2.
  p->SetParFormat(c.DefaultParFormat);
  // Level 0 is the top heading and 9 is body text. A text:outline-level of 3 becomes 2, 12 is held
  // at 9, and an unreadable value (-1000 from toInt) gives 9.
  std::int32_t outline = E->Name == "text:h" ? 0 : 9;
  std::u16string levelText;
  if (E->GetAttr("text:outline-level", levelText)) {
    const std::int64_t n = toInt(levelText, -1000);
    outline = n == -1000 ? 9 : static_cast<std::int32_t>(std::clamp<std::int64_t>(n - 1, 0, 9));
  }
  // 3.
  std::u16string styleName = attrOf(E, "text:style-name");
  // A heading that names no style takes the one its level implies: outline 2 looks for "Heading
  // 3".
  if (E->Name == "text:h" && styleName.empty() && outline < 9)
    styleName = u"Heading " + Utf8ToWide(std::to_string(outline + 1));
  // 4.
  std::int32_t index = -1;
  // Common styles win over automatic ones of the same name. An unknown name falls back to the
  // first common style, and a document without common styles falls back to the loader's defaults.
  const TOdtStyle* style = findCommonPar(styleName, &index);
  if (!style) style = findAutoPar(styleName);
  if (!style && !commonPar.empty()) style = &commonPar[0];
  if (style) {
    p->SetParFormat(style->ResolvedPar);
    baseFormat = style->ResolvedChar;
  } else {
    baseFormat = c.DefaultCharFormat;
  }
  // Set after the style, because SetParFormat has just replaced the whole paragraph format,
  // outline level included.
  p->EditParFormat().OutlineLevel = outline;
  // 5.
  if (currentList && !listHeader) {
    // A list level has definitions for depths 0 to 8; deeper lists use the last of them.
    const int depth = std::clamp(listDepth, 0, 8);
    // Only the first paragraph of an item carries the list number; the ones after it merely line
    // up with it through the left indent below.
    if (firstItemPar) {
      p->EditParFormat().List = doc.Refs.IdOf(currentList);
      p->EditParFormat().ListLevel = depth;
    }
    const TListLevel& level = currentList->LevelDefs[static_cast<std::size_t>(depth)];
    const auto set = static_cast<std::size_t>(currentList->Value1);
    const bool oldMode = set < oldModeIndents.size() && oldModeIndents[set][static_cast<std::size_t>(depth)];
    // In this mode the level's indent is added to the paragraph's own: 200 from the style and 360
    // from the level give 560. In the other mode the level's indent replaces it, but only where
    // the style has none.
    if (oldMode) {
      p->EditParFormat().LeftIndent += level.LevelParFormat.LeftIndent;
      if (firstItemPar && level.LevelParFormat.FirstIndent != FormatUnset)
        p->EditParFormat().FirstIndent = level.LevelParFormat.FirstIndent;
    } else if (!style || style->Style->ParFormat.LeftIndent == FormatUnset) {
      // The condition looks at what the style itself sets, not at ResolvedPar, so an indent merely
      // inherited gives way to the list level's.
      if (level.LevelParFormat.LeftIndent != FormatUnset) p->EditParFormat().LeftIndent = level.LevelParFormat.LeftIndent;
      if (firstItemPar && level.LevelParFormat.FirstIndent != FormatUnset)
        p->EditParFormat().FirstIndent = level.LevelParFormat.FirstIndent;
    }
  }
  // Cleared before the body is read, so the item's next paragraph counts as a continuation.
  firstItemPar = false;
  // 6. A paragraph's text starts in the model's default format: what the
  // file's default style sets (its font, say) is written as any other format.
  lastWritten = DefaultCharFormat;
  runFormat = baseFormat;
  flushCharFormat();
  // 7.
  if (hasPendingMark) {
    // The first paragraph of a note takes over the mark that readNote prepared. It goes in after
    // the paragraph's formats and before its text, and the flag makes sure that just one paragraph
    // gets it.
    p->Content.Append(pendingMarkContent.data(), static_cast<std::int32_t>(pendingMarkContent.size()));
    p->EditCharText().Append(pendingMarkText.data(), static_cast<std::int32_t>(pendingMarkText.size()));
    hasPendingMark = false;
    if (p->ParFormat().FirstIndent != 0) appendSpecial(scTab);
  }
  // 8.
  // Inside a table only its first paragraph may start a master page: no section ends within a table.
  if (part == 0 && !doc.Flag(mfNoSectionStructure) && (!table || doc.Pars->Count - 1 == table->FirstPar)) {
    // The master page comes from a name noted on a table part, else from the paragraph's style. If
    // neither names one, a page break or the document's first paragraph falls back to "Standard";
    // an empty name starts nothing.
    std::u16string master = pendingMaster;
    if (master.empty() && style) master = style->MasterPage;
    const bool first = doc.Pars->Count == 1;
    if (master.empty()) {
      if (style && (style->BreaksPage || p->ParFormat().PageBreakBefore == 1))
        master = masterNames.count(lastSection()) || first ? u"Standard" : u"";
      else if (first)
        master = u"Standard";
    }
    // Runs before the paragraph's text is read, as the section break has to land in the paragraph
    // before this one.
    if (!master.empty()) startMasterPage(master);
    pendingMaster.clear();
  }
  // 9.
  inParagraph = true;
  // While the flag is set, paragraphs and lists found inside go to the queue instead of breaking
  // this paragraph apart.
  readBody(E);
  inParagraph = false;
  // 10.
  endParagraph();
  // 11.
  if (!queued.empty() && !queueRunning) {
    // Stops the paragraphs read below from starting this loop again; what they queue is picked up
    // by the loop already running.
    queueRunning = true;
    TAutoList* savedList = currentList;
    const int savedDepth = listDepth;
    // Queued text is not part of the list around the outer paragraph, so it starts outside any
    // list and the list state returns afterwards.
    currentList = nullptr;
    listDepth = -1;
    // Indexes and asks for the size each time round, because reading an element can append to the
    // vector and move its storage.
    for (std::size_t i = 0; i < queued.size(); ++i) {
      TXML* q = queued[i];
      if (q->Name == "text:list")
        readList(q);
      else
        readParagraph(q);
    }
    // Emptying the queue is also the signal for readBody that the held children may be freed.
    queued.clear();
    currentList = savedList;
    listDepth = savedDepth;
    queueRunning = false;
  }
}

// Ends the open paragraph and opens the next with the same format. The rule that follows from it
// is used throughout: the last entry of doc.Pars is the open paragraph, and the last finished one
// stands at Count - 2.
void TOdtReader::endParagraph() {
  appendSpecial(scParagraphMark);
  FitLoadedPar(par());
  TPar* next = AllocPar(&doc, &doc.Refs);
  next->SetParFormat(par()->ParFormat());
  // The open paragraph is in no list until a list item makes it one.
  next->EditParFormat().List = 0;
  next->EditParFormat().ListLevel = 0;
  doc.Pars->Add(next);
  c.CurrentPar = next;
}

// ---- master pages ---------------------------------------------------------------------------

void TOdtReader::closeLastSection(TSection* Next) {
  // A section's break stands at its end and refers to the section it closes, so the last finished
  // paragraph gives up its mark for it. At least two paragraphs must exist. Next then becomes the
  // open section and has to be entered in all three holders.
  TPar* before = doc.GetPar(doc.Pars->Count - 2);
  replaceLastRecord(before, ccSectionBreak, doc.Refs.IdOf(lastSection()));
  doc.Refs.Add(Next);
  doc.Sections->Add(Next);
  doc.SectionsByStart->Add(Next);
}

void TOdtReader::keepBreakOffRowEnd() {
  // A row end cannot hold a section break: an empty paragraph after the table takes it.
  if (doc.Pars->Count < 2 || lastCharOf(doc.GetPar(doc.Pars->Count - 2)) != ctRowEnd) return;
  TPar* spacer = AllocPar(&doc, &doc.Refs);
  spacer->SetParFormat(c.DefaultParFormat);
  // Both buffers are filled by hand since appendRecord writes to the open paragraph, not to this
  // one.
  AppendContentRecord(spacer->Content, ccSpecialChar, scParagraphMark);
  spacer->EditCharText().AppendByte(scParagraphMark);
  // Goes in just ahead of the open paragraph, which stays last; c.CurrentPar therefore needs no
  // change.
  doc.Pars->InsertItem(doc.Pars->Count - 1, spacer);
}

// Makes the open section follow the named master page. If text has been finished since the last
// break, that text's section is closed first and a new one begins; otherwise the open section is
// still empty and is used as it is, as happens for the document's first paragraph.
void TOdtReader::startMasterPage(const std::u16string& Name) {
  keepBreakOffRowEnd();
  TSection* before = nullptr;
  if (doc.Pars->Count > 1 && lastCharOf(doc.GetPar(doc.Pars->Count - 2)) != ctSectionBreak) {
    before = lastSection();
    auto* next = new TSection(&doc);
    next->SetDefaults();
    // The kind of a break belongs to the section it closes, so the new page is requested on the
    // old section.
    before->SectFormat.BreakKind = bkNewPage;
    closeLastSection(next);
  } else if (doc.Sections->Count > 1) {
    // The open section was started by an earlier break; the one before it is still needed to
    // compare names, page numbers and headers.
    before = doc.Sections->Get<TSection>(doc.Sections->Count - 2);
  }
  TSection* section = lastSection();
  // Entered before the page is read: the name is what the next section compares with to see
  // whether it goes on in the same style.
  masterNames[section] = Name;
  // Reading headers and footers runs whole paragraphs through readParagraph, which overwrites
  // these members while the paragraph that asked for the master page is still being set up.
  const TCharFormat savedBase = baseFormat, savedRun = runFormat, savedLast = lastWritten;
  TAutoList* savedList = currentList;
  const int savedDepth = listDepth;
  currentList = nullptr;
  listDepth = -1;
  readMasterPage(Name, *section, before);
  baseFormat = savedBase;
  runFormat = savedRun;
  lastWritten = savedLast;
  currentList = savedList;
  listDepth = savedDepth;
}

// Fills the section from a master page: headers and footers, page size and margins, columns, then
// the room for the header and footer. The order matters, for the column widths need the side
// margins and the header room is added to margins already read. An unknown name leaves the section
// unchanged.
void TOdtReader::readMasterPage(const std::u16string& Name, TSection& Section, TSection* Before) {
  TXML* masters = styles->FindChild("office:master-styles");
  TXML* master = masters->FindChildByAttr("style:master-page", "style:name", Name);
  if (master == NullXml) return;
  // 1.
  if (!doc.Flag(mfNoSectionStructure)) {
    // The section's first page is a first page of its style unless the
    // section before went on in the same style (a page break alone).
    const auto before = Before ? masterNames.find(Before) : masterNames.end();
    const bool continues = before != masterNames.end() && before->second == Name;
    // A master page followed by another (a first page style) is the first
    // page only: its header and footer are the title page's, the pages after
    // it take those of the next.
    TXML* running = master;
    TXML* firstOnly = NullXml;
    const std::u16string nextName = attrOf(master, "style:next-style-name");
    if (!continues && !nextName.empty() && nextName != Name) {
      TXML* next = masters->FindChildByAttr("style:master-page", "style:name", nextName);
      if (next != NullXml) {
        // With a master page "Title" whose next is "Standard", the running slots are filled from
        // "Standard" and the first-page slots from the ordinary header and footer of "Title".
        running = next;
        firstOnly = master;
      }
    }
    TXML* header = running->FindChild("style:header");
    TXML* headerLeft = running->FindChild("style:header-left");
    TXML* footer = running->FindChild("style:footer");
    TXML* footerLeft = running->FindChild("style:footer-left");
    // The plain header and footer fill the odd slots and the left ones the even slots. Missing
    // elements are passed on too, since readHeaderFooter may still have to make an empty story for
    // them.
    readHeaderFooter(header, Section, Before, hfOddHeader);
    readHeaderFooter(headerLeft, Section, Before, hfEvenHeader);
    readHeaderFooter(footer, Section, Before, hfOddFooter);
    readHeaderFooter(footerLeft, Section, Before, hfEvenFooter);
    // Facing pages are decided once, by the first section; later master pages do not change them.
    if (&Section == doc.Sections->Get<TSection>(0))
      Section.PageParams.FacingPages = headerLeft != NullXml || footerLeft != NullXml;
    // The first page of the style has a header and footer of its own when
    // either is given and shown; an empty one leaves that page without.
    auto shown = [](TXML* E) { return E != NullXml && attrOf(E, "style:display") != u"false"; };
    TXML* headerFirst = firstOnly != NullXml ? firstOnly->FindChild("style:header") : master->FindChild("style:header-first");
    TXML* footerFirst = firstOnly != NullXml ? firstOnly->FindChild("style:footer") : master->FindChild("style:footer-first");
    // A header switched off by style:display counts as missing from here on, for the story as well
    // as for the title page flag.
    if (!shown(headerFirst)) headerFirst = NullXml;
    if (!shown(footerFirst)) footerFirst = NullXml;
    readHeaderFooter(headerFirst, Section, Before, hfFirstHeader);
    readHeaderFooter(footerFirst, Section, Before, hfFirstFooter);
    // A first-only master page always makes a title page, even without header or footer, as its
    // first page must differ from the running ones.
    Section.PageParams.TitlePage =
        firstOnly != NullXml || (!continues && (headerFirst != NullXml || footerFirst != NullXml));
  }
  // 2.
  TXML* layout = styles->FindChild("office:automatic-styles")
                     ->FindChildByAttr("style:page-layout", "style:name", attrOf(master, "style:page-layout-name"));
  TXML* props = layout->FindChild("style:page-layout-properties");
  if (props != NullXml) {
    TPageParams& pp = Section.PageParams;
    std::u16string v;
    // A missing attribute leaves the field as it was; a given one is held within the limits, so an
    // odd value cannot produce a page without size.
    auto length = [&](const char* Attr, std::int32_t& Field, std::int32_t Low, std::int32_t High) {
      if (props->GetAttr(Attr, v)) Field = std::clamp(ReadOdtLength(v), Low, High);
    };
    length("fo:page-width", pp.PageWidth, 720, 31680 * 4);
    length("fo:page-height", pp.PageHeight, 720, 31680 * 4);
    length("fo:margin-left", pp.LeftMargin, 0, 31680);
    length("fo:margin-right", pp.RightMargin, 0, 31680);
    length("fo:margin-top", pp.TopMargin, 0, 31680);
    length("fo:margin-bottom", pp.BottomMargin, 0, 31680);
    // Any value but "portrait" counts as landscape.
    if (props->GetAttr("style:print-orientation", v)) pp.Landscape = v == u"portrait" ? 0 : 1;
    if (props->GetAttr("style:num-format", v)) {
      Section.PageNumberFormat = static_cast<std::uint8_t>(ReadOdtNumberLetter(v));
      // Numbering starts again at 1 when the number format changes from the section before, as
      // from roman to arabic numbers; with the same format it runs on.
      if (Before && Before->PageNumberFormat != Section.PageNumberFormat) Section.PageNumberStart = 1;
    }
    // 3.
    readColumns(props, Section);
  }
  // 4.
  for (const auto& [name, header] : {std::pair<const char*, bool>{"style:header-style", true}, {"style:footer-style", false}}) {
    TXML* hf = layout->FindChild(name)->FindChild("style:header-footer-properties");
    std::u16string margin;
    // Without this margin attribute the distance and the page margin keep their values.
    if (!hf->GetAttr(header ? "fo:margin-bottom" : "fo:margin-top", margin)) continue;
    // The larger of the gap and the least height is taken, not their sum. Top margin 720, gap 200
    // and height 400 give a header distance of 720 and a new top margin of 1120.
    const std::int32_t space = std::max(ReadOdtLength(margin), ReadOdtLength(attrOf(hf, "fo:min-height")));
    TPageParams& pp = Section.PageParams;
    if (header) {
      // The distance takes the old margin, so this has to come before the margin grows.
      pp.HeaderDistance = pp.TopMargin;
      pp.TopMargin = std::clamp(pp.TopMargin + space, 0, 31680);
    } else {
      pp.FooterDistance = pp.BottomMargin;
      pp.BottomMargin = std::clamp(pp.BottomMargin + space, 0, 31680);
    }
  }
}

// Reads a header or footer as a story of its own. The document's paragraph list and the open
// paragraph are exchanged for temporary ones, the normal walk fills them, and the result is
// wrapped in a field that the section's slot points to.
void TOdtReader::readHeaderFooter(TXML* E, TSection& Section, TSection* Before, int Slot) {
  const auto slot = static_cast<std::size_t>(Slot);
  if (E == NullXml) {
    // Without an element the slot stays empty, unless the section before has a story there; then
    // this section gets a story of one empty paragraph.
    if (!Before || !Before->HeadersFooters[slot]) return;
    auto* field = new TField(FieldKindHeaderFooter);
    const std::int32_t id = doc.Refs.Add(field);
    TPar* p = AllocPar(&doc, &doc.Refs);
    AppendContentRecord(p->Content, ccFieldStart, id);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    AppendContentRecord(p->Content, ccFieldEnd, id);
    // The records were added directly to the content, so the character text is made from them
    // afterwards.
    p->RebuildCharText();
    c.StoryLists[2].Add(p);
    doc.Fields->Add(field);
    Section.HeadersFooters[slot] = field;
    return;
  }
  const int savedPart = part;
  const bool savedIn = inParagraph;
  TList* savedPars = doc.Pars;
  TPar* savedPar = c.CurrentPar;
  // Part 3 marks header and footer text: no bookmark starts there, notes are left out and no
  // paragraph opens a section.
  part = 3;
  inParagraph = false;
  auto* body = new TList();
  TPar* first = AllocPar(&doc, &doc.Refs);
  body->Add(first);
  doc.Pars = body;
  c.CurrentPar = first;
  auto* field = new TField(FieldKindHeaderFooter);
  const std::int32_t id = doc.Refs.Add(field);
  // Stands in the paragraph before the first readParagraph call, which only appends and so keeps
  // it in front.
  AppendContentRecord(first->Content, ccFieldStart, id);
  auto restore = [&] {
    doc.Pars = savedPars;
    c.CurrentPar = savedPar;
    part = savedPart;
    inParagraph = savedIn;
  };
  try {
    readBody(E);
  } catch (...) {
    // The document gets its own list back before the temporary one is destroyed, so doc.Pars never
    // points to freed memory. The field is not in doc.Fields yet and must be freed here as well.
    restore();
    for (std::int32_t i = 0; i < body->Count; ++i) ReleasePar(body->Get<TPar>(i));
    delete body;
    doc.Refs.Remove(id);
    delete field;
    throw;
  }
  // endParagraph leaves an open paragraph without characters; it is no part of the story. Field
  // marks do not count as characters.
  if (body->Count > 0 && body->Get<TPar>(body->Count - 1)->CharText().Size == 0) {
    TPar* last = body->Get<TPar>(body->Count - 1);
    body->DeleteAt(body->Count - 1);
    // The field start of an element without paragraphs goes with it.
    ReleasePar(last);
  }
  restore();
  // Nothing was read, so the field is withdrawn and the slot stays unset.
  if (body->Count == 0) {
    delete body;
    doc.Refs.Remove(id);
    delete field;
    return;
  }
  AppendContentRecord(body->Get<TPar>(body->Count - 1)->Content, ccFieldEnd, id);
  doc.Fields->Add(field);
  Section.HeadersFooters[slot] = field;
  // The paragraphs now belong to the story list; only the temporary container is deleted below.
  for (std::int32_t i = 0; i < body->Count; ++i) c.StoryLists[2].Add(body->GetItem(i));
  delete body;
}

// Reads the columns of a page layout or a text section. The section's page width and side margins
// must be set already, because relative widths are shares of the space between them.
void TOdtReader::readColumns(TXML* E, TSection& Section) {
  TXML* columns = E->FindChild("style:columns");
  if (columns == NullXml) return;
  TSectFormat& f = Section.SectFormat;
  const std::int64_t count = toInt(attrOf(columns, "fo:column-count"), 1);
  // Also bounds the loop that collects the columns, and with it the index into f.Columns.
  f.ColumnCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 1, MaxColumnCount));
  std::u16string gap;
  f.ColumnSpacing = columns->GetAttr("fo:column-gap", gap) ? std::clamp(ReadOdtLength(gap), 0, 31680) : 0;
  f.EqualColumns = 0;
  TXML* sep = columns->FindChild("style:column-sep");
  if (sep != NullXml) {
    std::u16string style;
    // A separator without a style still draws a line; only "none" turns it off.
    f.LineBetween = !sep->GetAttr("style:style", style) || style != u"none";
  }
  std::vector<std::int64_t> rel;
  std::vector<std::int32_t> after;
  for (std::int32_t i = 0; i < columns->Count && static_cast<std::int32_t>(rel.size()) < f.ColumnCount; ++i) {
    TXML* col = columns->Child(i);
    if (col->Name != "style:column") continue;
    std::u16string w = attrOf(col, "style:rel-width");
    // A relative width ends in an asterisk, as in "3*", which toInt would reject.
    if (!w.empty()) w.pop_back();
    rel.push_back(std::max<std::int64_t>(0, toInt(w, 0)));
    std::u16string v;
    // after[k] is the gap to the right of column k. The next column's start indent is added to it:
    // an end indent of 100 followed by a start indent of 100 gives a gap of 200.
    after.push_back(col->GetAttr("fo:end-indent", v) ? std::clamp(ReadOdtLength(v), 0, 31680) : f.ColumnSpacing);
    if (after.size() > 1 && col->GetAttr("fo:start-indent", v))
      after[after.size() - 2] = std::clamp(after[after.size() - 2] + ReadOdtLength(v), 0, 31680 * 2);
  }
  if (rel.empty()) return;
  const TPageParams& pp = Section.PageParams;
  const std::int64_t available = std::max<std::int64_t>(0, pp.PageWidth - pp.LeftMargin - pp.RightMargin);
  std::int64_t sum = 0;
  for (std::int64_t r : rel) sum += r;
  const std::size_t n = rel.size();
  for (std::size_t k = 0; k < n; ++k) {
    TColumnExtent& col = f.Columns[k];
    col.Gap = after[k];
    // A zero sum leaves the widths unscaled.
    std::int64_t width = sum > 0 ? MulDivRound(rel[k], available, sum) : rel[k];
    // Each gap is paid for half by the column on either side. With 9000 available, widths 1* and
    // 2* and a gap of 200, the shares 3000 and 6000 become 2900 and 5900, which with the gap fill
    // 9000 again.
    if (k + 1 < n) width -= after[k] / 2;
    if (k > 0) width -= after[k - 1] / 2;
    col.Width = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, 31680 * 4));
  }
}

// ---- lists ----------------------------------------------------------------------------------

void TOdtReader::readList(TXML* E) {
  // 1.
  if (inParagraph) {
    // Like a paragraph, a list inside an open paragraph waits until that paragraph is finished.
    queued.push_back(E);
    return;
  }
  // 2.
  TAutoList* saved = currentList;
  // The depth is -1 outside lists, so the outermost list has depth 0. Only that one chooses a list
  // object; nested lists share it and use the depth as their level.
  ++listDepth;
  // 3.
  if (listDepth == 0) {
    const std::u16string styleName = attrOf(E, "text:style-name");
    std::u16string v;
    TAutoList* chosen = nullptr;
    if (E->GetAttr("text:continue-numbering", v) && v == u"true" && doc.Lists->Count > 0) {
      chosen = doc.Lists->Get<TAutoList>(doc.Lists->Count - 1);
      // Starts at the last finished paragraph and goes back to the nearest one in a list. That
      // paragraph's list is continued if no style is named or the styles agree; if they differ,
      // the newest list stays chosen. The search ends there either way.
      for (std::int32_t i = doc.Pars->Count - 2; i >= 0; --i) {
        const TAutoList* l = doc.GetPar(i)->GetList();
        if (!l) continue;
        if (styleName.empty() || Utf8ToWide(l->StyleLink) == styleName) chosen = const_cast<TAutoList*>(l);
        break;
      }
    } else if (E->GetAttr("text:continue-list", v)) {
      // Searches from the newest list back. If no list has the name, chosen stays null and the
      // items are read as plain paragraphs.
      for (std::int32_t i = doc.Lists->Count - 1; i >= 0 && !chosen; --i)
        if (Utf8ToWide(doc.Lists->Get<TAutoList>(i)->Name) == v) chosen = doc.Lists->Get<TAutoList>(i);
      std::u16string id;
      // The list takes the name of this element, so a later list that continues this one finds the
      // same object.
      if (chosen && E->GetAttr("xml:id", id)) chosen->Name = WideToUtf8(id);
    } else {
      TXML* listStyle = findListStyle(styleName);
      chosen = buildList(listStyle);
      // The name and the style link are what the two searches above compare with when a later list
      // wants to continue this one.
      chosen->Name = WideToUtf8(attrOf(E, "xml:id"));
      chosen->StyleLink = WideToUtf8(styleName);
    }
    currentList = chosen;
  }
  // 4.
  readBody(E);
  --listDepth;
  // Text after a nested list belongs to the outer list again, and after the outermost one to none.
  currentList = saved;
}

void TOdtReader::readListItem(TXML* E) {
  if (currentList && listDepth >= 0 && listDepth <= 8) {
    // Tells the next paragraph that it opens the item. readParagraph clears the flag once used;
    // clearing it again below covers an item without paragraphs, whose flag would otherwise number
    // the text that follows.
    firstItemPar = true;
    readBody(E);
    firstItemPar = false;
  } else {
    readBody(E);
  }
}

// ---- notes ----------------------------------------------------------------------------------

void TOdtReader::readNote(TXML* E, bool Endnote) {
  // Notes are kept in the main text only. In a header, a footer or another note the whole element
  // is left out, citation included.
  if (part != 0 || doc.Flag(mfNoSectionStructure)) return;
  TXML* citation = E->FindChild("text:note-citation");
  std::u16string label;
  // A label given in the file is fixed text; without one the program numbers the note itself.
  const bool automatic = !citation->GetAttr("text:label", label);
  // The mark: the note number or the citation's text ("?" when it has none).
  auto writeMark = [&] {
    const std::int32_t before = par()->CharText().Size;
    if (automatic) {
      appendSpecial(scNoteReference);
    } else {
      readBody(citation);
      if (par()->CharText().Size == before) appendText(u"?");
    }
  };
  // Writes the mark raised, then sets the script back to what lastWritten holds. It serves twice,
  // for the reference in the text and for the mark at the start of the note.
  auto superscriptMark = [&] {
    const std::int32_t script = lastWritten.Script;
    if (script != 1) AppendContentRecord(par()->Content, cfScript, 1);
    writeMark();
    if (script != 1) AppendContentRecord(par()->Content, cfScript, script);
  };
  // 1.
  auto* reference = new TField(FieldKindNoteReference);
  if (automatic) reference->NoteFlags |= nfAutoNumbered;
  doc.Fields->Add(reference);
  const std::int32_t refId = doc.Refs.Add(reference);
  appendRecord(ccFieldStart, refId);
  superscriptMark();
  appendRecord(ccFieldEnd, refId);
  // 2.
  const int savedPart = part;
  const bool savedIn = inParagraph;
  TList* savedPars = doc.Pars;
  TPar* savedPar = c.CurrentPar;
  const TCharFormat savedBase = baseFormat, savedRun = runFormat, savedLast = lastWritten;
  TAutoList* savedList = currentList;
  const int savedDepth = listDepth;
  const bool savedFirst = firstItemPar;
  // Records which story is being read: 1 for footnotes, 2 for endnotes. Bookmarks use it to end in
  // the story they began in, and a note inside a note is refused by it.
  part = Endnote ? 2 : 1;
  inParagraph = false;
  currentList = nullptr;
  listDepth = -1;
  auto* body = new TList();
  TPar* first = AllocPar(&doc, &doc.Refs);
  body->Add(first);
  doc.Pars = body;
  c.CurrentPar = first;
  auto* note = new TField(FieldKindNoteText);
  // The two fields point at each other, so either end can find the other.
  note->Reference = reference;
  reference->NoteText = note;
  note->IsEndnote = Endnote ? 1 : 0;
  doc.Fields->Add(note);
  const std::int32_t noteId = doc.Refs.Add(note);
  AppendContentRecord(first->Content, ccFieldStart, noteId);
  auto* markField = new TField(FieldKindNoteMark);
  doc.Fields->Add(markField);
  const std::int32_t markId = doc.Refs.Add(markField);
  // The mark opens a paragraph of its own, so its formats are compared with the model's default
  // and not with the text around the reference.
  lastWritten = DefaultCharFormat;
  AppendContentRecord(first->Content, ccFieldStart, markId);
  superscriptMark();
  AppendContentRecord(first->Content, ccFieldEnd, markId);
  // The mark was built in the first paragraph just to get its records. They are lifted out and
  // kept, because readParagraph has to write the paragraph's formats before them.
  pendingMarkContent.assign(first->Content.Data, first->Content.Data + first->Content.Size);
  pendingMarkText.assign(first->CharText().Data, first->CharText().Data + first->CharText().Size);
  // Emptied again, or the mark would appear twice when readParagraph adds the kept copy.
  first->Content.SetSize(0);
  first->EditCharText().SetSize(0);
  hasPendingMark = true;
  auto restore = [&] {
    doc.Pars = savedPars;
    c.CurrentPar = savedPar;
    part = savedPart;
    inParagraph = savedIn;
    baseFormat = savedBase;
    runFormat = savedRun;
    lastWritten = savedLast;
    currentList = savedList;
    listDepth = savedDepth;
    firstItemPar = savedFirst;
    // Cleared here as well, so an unused mark cannot slip into the next paragraph of the main
    // text.
    hasPendingMark = false;
  };
  // 3.
  try {
    readBody(E->FindChild("text:note-body"));
  } catch (...) {
    restore();
    // The note's fields are already in doc.Fields and stay there; just the paragraphs and their
    // list are released.
    for (std::int32_t i = 0; i < body->Count; ++i) ReleasePar(body->Get<TPar>(i));
    delete body;
    throw;
  }
  // Text straight in the note body (no text:p) took no mark and has no
  // paragraph mark of its own: both are given, so the note's fields keep
  // their start marks and the story holds only whole paragraphs.
  if (hasPendingMark && body->Count > 0 && body->Get<TPar>(0)->CharText().Size > 0) {
    TPar* p = body->Get<TPar>(0);
    p->Content.Insert(pendingMarkContent.data(), 0, static_cast<std::int32_t>(pendingMarkContent.size()));
    p->RebuildCharText();
    hasPendingMark = false;
  }
  if (TPar* p = body->Count > 0 ? body->Get<TPar>(body->Count - 1) : nullptr;
      p && p->CharText().Size > 0 && lastCharOf(p) != scParagraphMark) {
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
  }
  // 4.
  if (body->Count > 0 && body->Get<TPar>(body->Count - 1)->CharText().Size == 0 &&
      !(body->Count == 1 && hasPendingMark == false && body->Get<TPar>(0)->Content.Size > 0)) {
    // Drops the open paragraph that endParagraph left after the last one. A single paragraph that
    // has taken the mark and holds records is kept even without characters.
    ReleasePar(body->Get<TPar>(body->Count - 1));
    body->DeleteAt(body->Count - 1);
  }
  if (body->Count == 0) {
    // A note without any text still gets a whole paragraph: the mark, a blank and a paragraph
    // mark, so the field end below has a place to stand.
    TPar* p = AllocPar(&doc, &doc.Refs);
    p->Content.Append(pendingMarkContent.data(), static_cast<std::int32_t>(pendingMarkContent.size()));
    p->EditCharText().Append(pendingMarkText.data(), static_cast<std::int32_t>(pendingMarkText.size()));
    p->Content.AppendByte(' ');
    p->EditCharText().AppendByte(' ');
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->EditCharText().AppendByte(scParagraphMark);
    body->Add(p);
  }
  // Has to come before the note's own end and before restore, while part still names this story; a
  // bookmark left open would otherwise reach beyond the note.
  closeOpenBookmarks(part, body->Get<TPar>(body->Count - 1));
  // Closes the field whose start was kept among the pending mark's records.
  AppendContentRecord(body->Get<TPar>(body->Count - 1)->Content, ccFieldEnd, noteId);
  for (std::int32_t i = 0; i < body->Count; ++i) c.StoryLists[Endnote ? 1 : 0].Add(body->GetItem(i));
  delete body;
  restore();
}

// ---- bookmarks, hyperlinks, fields ---------------------------------------------------------

void TOdtReader::readBookmark(TXML* E, TOdtName Name) {
  std::u16string name;
  // A bookmark without a name cannot be matched or referred to, so it is skipped.
  if (!E->GetAttr("text:name", name) || name.empty()) return;
  if (Name == onBookmarkEnd) {
    // Goes from the newest open bookmark back and closes the first that matches; an end without a
    // start is ignored.
    for (std::int32_t i = openBookmarks.Count - 1; i >= 0; --i) {
      auto* field = openBookmarks.Get<TField>(i);
      // A bookmark ends in the story it began in.
      if (field->Instruction != name || openBookmarkParts[static_cast<std::size_t>(i)] != part) continue;
      const std::int32_t id = doc.Refs.IdOf(field);
      TPar* target = par();
      // An end at the very beginning of an empty paragraph belongs to the text before it, so it
      // goes to the last finished paragraph and the bookmark does not take in the new one.
      if (target->CharText().Size == 0 && doc.Pars->Count > 1) {
        // Unless the paragraph begins with the bookmark's own start.
        bool startsHere = false;
        for (TContentCursor k(target->Content); !k.AtEnd(); k.Next())
          if (!k.AtText() && k.Code() == ccFieldStart && k.Value() == id) startsHere = true;
        if (!startsHere) target = doc.GetPar(doc.Pars->Count - 2);
      }
      AppendContentRecord(target->Content, ccFieldEnd, id);
      // The two lists run in parallel and must lose the same index together.
      openBookmarks.DeleteAt(i);
      openBookmarkParts.erase(openBookmarkParts.begin() + i);
      return;
    }
    return;
  }
  if (part == 3) return;
  // Names must be unique; the first bookmark keeps the name and a later one is dropped.
  if (bookmarkTaken(name)) return;
  auto* field = new TField(FieldKindBookmark);
  field->Instruction = name;
  doc.Fields->Add(field);
  const std::int32_t id = doc.Refs.Add(field);
  doc.BookmarkNames.Add(WideToUtf8(name));
  noteBookmark(name);
  appendRecord(ccFieldStart, id);
  // A point bookmark closes at once. A range stays open until its end element arrives or its story
  // ends.
  if (Name == onBookmark)
    appendRecord(ccFieldEnd, id);
  else {
    openBookmarks.Add(field);
    openBookmarkParts.push_back(part);
  }
}

// Ends the bookmarks still open in one story at the given paragraph. The loop runs downwards
// because deleting an entry moves the later ones.
void TOdtReader::closeOpenBookmarks(int Part, TPar* At) {
  for (std::int32_t i = openBookmarks.Count - 1; i >= 0; --i) {
    if (openBookmarkParts[static_cast<std::size_t>(i)] != Part) continue;
    AppendContentRecord(At->Content, ccFieldEnd, doc.Refs.IdOf(openBookmarks.Get<TField>(i)));
    openBookmarks.DeleteAt(i);
    openBookmarkParts.erase(openBookmarkParts.begin() + i);
  }
}

// Writes the start mark only; finishField has to follow with the same field to write the end, or
// the field stays open.
TField* TOdtReader::startField(std::uint8_t Type, const std::u16string& Instruction) {
  auto* field = new TField(FieldKindCode);
  field->FieldType = Type;
  field->Instruction = Instruction;
  doc.Fields->Add(field);
  appendRecord(ccFieldStart, doc.Refs.Add(field));
  return field;
}

void TOdtReader::finishField(TXML* E, TField* Field) {
  const std::int32_t pars = doc.Pars->Count;
  const std::int32_t chars = par()->CharText().Size;
  readBody(E);
  // A field whose result added neither a character nor a paragraph gets one blank, so that there
  // is a result between its marks.
  if (doc.Pars->Count == pars && par()->CharText().Size == chars) appendText(u" ");
  const std::int32_t id = doc.Refs.IdOf(Field);
  TPar* target = par();
  // A result that ended in a finished paragraph, as a table of contents does, puts the end mark
  // there and not into the empty open one. Without a new paragraph the mark stays here, where the
  // start is.
  if (target->CharText().Size == 0 && doc.Pars->Count > 1 && doc.Pars->Count != pars)
    target = doc.GetPar(doc.Pars->Count - 2);
  AppendContentRecord(target->Content, ccFieldEnd, id);
}

// Turns a date or time style into a picture string: long year, text "-", long month, text "-",
// long day become "yyyy-MM-dd". The content's automatic styles are searched first, then those of
// the styles part, then the common ones; an unknown name gives an empty string.
std::u16string TOdtReader::dateFormat(const std::u16string& Name) const {
  TXML* style = NullXml;
  for (TXML* holder : {content->FindChild("office:automatic-styles"), styles->FindChild("office:automatic-styles"),
                       styles->FindChild("office:styles")}) {
    style = holder->FindChildByAttr("number:date-style", "style:name", Name);
    if (style == NullXml) style = holder->FindChildByAttr("number:time-style", "style:name", Name);
    if (style != NullXml) break;
  }
  if (style == NullXml) return {};
  // Found before the loop because the letter for the hours depends on it, wherever the am-pm
  // element stands.
  const bool amPm = style->FindChild("number:am-pm") != NullXml;
  std::u16string out;
  for (std::int32_t i = 0; i < style->Count; ++i) {
    TXML* e = style->Child(i);
    const bool isLong = attrOf(e, "number:style") != u"short";
    if (e->Name == "number:year") out += isLong ? u"yyyy" : u"yy";
    else if (e->Name == "number:month") {
      if (attrOf(e, "number:textual") == u"true") out += isLong ? u"MMMM" : u"MMM";
      else out += isLong ? u"MM" : u"M";
    } else if (e->Name == "number:day") out += isLong ? u"dd" : u"d";
    else if (e->Name == "number:day-of-week") out += isLong ? u"dddd" : u"ddd";
    else if (e->Name == "number:hours") out += amPm ? (isLong ? u"hh" : u"h") : (isLong ? u"HH" : u"H");
    else if (e->Name == "number:minutes") out += isLong ? u"mm" : u"m";
    else if (e->Name == "number:seconds") out += isLong ? u"ss" : u"s";
    else if (e->Name == "number:am-pm") out += u"tt";
    else if (e->Name == "number:text") out += textOf(e);
  }
  return out;
}

// Translates a field element into a type and an instruction, adds the number or date format where
// the file names one, and reads the element's content as the field's result. Elements that are no
// field are simply read through.
void TOdtReader::readField(TXML* E, TOdtName Name) {
  std::uint8_t type = 0;
  std::u16string instruction;
  bool counted = false, dated = false;
  switch (Name) {
    case onPageNumber: type = ftPage; instruction = u"PAGE"; counted = true; break;
    case onPageCount: type = ftNumPages; instruction = u"NUMPAGES"; counted = true; break;
    case onWordCount: type = ftNumWords; instruction = u"NUMWORDS"; counted = true; break;
    case onCharacterCount: type = ftNumChars; instruction = u"NUMCHARS"; counted = true; break;
    case onTitle: type = ftTitle; instruction = u"TITLE"; break;
    case onSubject: type = ftSubject; instruction = u"SUBJECT"; break;
    case onInitialCreator: type = ftAuthor; instruction = u"AUTHOR"; break;
    case onKeywords: type = ftKeywords; instruction = u"KEYWORDS"; break;
    case onDescription: type = ftComments; instruction = u"COMMENTS"; break;
    case onCreator: type = ftLastSavedBy; instruction = u"LASTSAVEDBY"; break;
    case onFileName:
      type = ftFileName;
      // The backslash switch asks for the file name with its path.
      instruction = attrOf(E, "text:display") == u"full" ? u"FILENAME \\p" : u"FILENAME";
      break;
    case onDate: type = ftDate; instruction = u"DATE"; dated = true; break;
    case onTime: type = ftTime; instruction = u"TIME"; dated = true; break;
    case onCreationDate:
    case onCreationTime: type = ftCreateDate; instruction = u"CREATEDATE"; dated = true; break;
    case onModificationDate:
    case onModificationTime: type = ftSaveDate; instruction = u"SAVEDATE"; dated = true; break;
    case onPrintDate:
    case onPrintTime: type = ftPrintDate; instruction = u"PRINTDATE"; dated = true; break;
    case onChapter: {
      std::int64_t n = toInt(attrOf(E, "text:outline-level"), 1);
      n = std::clamp<std::int64_t>(n, 1, 10);
      type = ftStyleRef;
      instruction = u"STYLEREF \"Heading " + Utf8ToWide(std::to_string(n)) + u"\"";
      // Which style really serves a level is known only after all paragraphs are read, so the name
      // is a first guess and finishDocument corrects it.
      chapterFieldsSeen = true;
      break;
    }
    case onTableOfContent: {
      type = ftToc;
      instruction = u"TOC \\h \\o \"1-9\"";
      const std::u16string level = attrOf(E->FindChild("text:table-of-content-source"), "text:outline-level");
      // Kept for the links inside the table: readHyperlink stores it with each link, and
      // linkTocEntries uses it to skip headings too deep for the table.
      contentsLevel = static_cast<std::int32_t>(std::clamp<std::int64_t>(toInt(level, 9), 1, 9));
      break;
    }
    default: readBody(E); return;
  }
  std::u16string v;
  if (counted && E->GetAttr("style:num-format", v)) {
    static const char16_t* const names[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};
    instruction += u" \\* ";
    // The index must lie within the five names; index 3 turns PAGE into "PAGE \* roman".
    instruction += names[ReadOdtNumberLetter(v)];
  }
  if (dated && E->GetAttr("style:data-style-name", v)) {
    const std::u16string picture = dateFormat(v);
    // A style that yields no picture leaves the instruction without a format switch.
    if (!picture.empty()) instruction += u" \\@ \"" + picture + u"\"";
  }
  TField* field = startField(type, instruction);
  if (Name == onTableOfContent) {
    const bool before = inToc;
    // Tells readHyperlink to leave the entries in their own look; the old value returns so nested
    // tables work.
    inToc = true;
    finishField(E, field);
    inToc = before;
  } else {
    finishField(E, field);
  }
}

void TOdtReader::readHyperlink(TXML* E) {
  const std::u16string href = attrOf(E, "xlink:href");
  std::u16string target = href, bookmark;
  // The first # divides the address: "page.htm#top" gives target "page.htm" and bookmark "top",
  // while "#top" has an empty target and points into this document.
  if (const auto hash = href.find(u'#'); hash != std::u16string::npos) {
    target = href.substr(0, hash);
    bookmark = href.substr(hash + 1);
  }
  std::u16string instruction;
  BuildHyperlinkInstruction(target, bookmark, u"", instruction);
  TField* field = startField(ftHyperlink, instruction);
  hyperlinks.push_back(field);
  // Runs in parallel with hyperlinks, one level for each link.
  hyperlinkLevels.push_back(contentsLevel);
  const TCharFormat savedBase = baseFormat, savedRun = runFormat;
  // Links take the options' hyperlink look, except in a table of contents.
  if (!inToc) {
    runFormat.Underline = Options.Edit.HLinkULine;
    runFormat.Color = Options.Edit.HLinkColor;
  }
  flushCharFormat();
  finishField(E, field);
  baseFormat = savedBase;
  runFormat = savedRun;
  // Writes the old underline and colour back after the field end, so they do not run on into the
  // text behind the link.
  flushCharFormat();
}

// ---- frames, sections, tables, metadata -----------------------------------------------------

void TOdtReader::readFrame(TXML* E) {
  TXML* image = E->FindChild("draw:image");
  std::u16string width, height, href;
  // A picture needs both sizes and an address; without them only the frame's text box is read.
  if (E->GetAttr("svg:width", width) && E->GetAttr("svg:height", height) && image->GetAttr("xlink:href", href)) {
    const std::string file = extractEntry(href);
    if (!file.empty()) {
      const std::int32_t id = loadPicture(file);
      if (auto* picture = id ? doc.Refs.GetAs<TDocObject>(id) : nullptr) {
        // The scale is a percentage of the picture's natural size: a frame 3000 wide around a
        // picture of 6000 gives 50. It is held between 1 and 1000.
        TDocObjFormatParams& p = *picture->Params;
        // A picture of zero natural size keeps its scale.
        if (p.Width > 0) p.ScaleX = std::clamp(MulDivRound(ReadOdtLength(width), 100, p.Width), 1, 1000);
        if (p.Height > 0) p.ScaleY = std::clamp(MulDivRound(ReadOdtLength(height), 100, p.Height), 1, 1000);
        appendRecord(ccPicture, id);
      }
    }
  }
  // The frame's fill is not kept: the text of its box must show without it.
  TPar* holder = c.CurrentPar;
  // Remembers where the paragraph's content ended, so text that stood before the frame is left
  // alone.
  const std::int32_t from = holder->Content.Size;
  const std::int32_t firstPar = doc.Pars->Count - 1;
  readBody(E->FindChild("draw:text-box"));
  // The loop counts on the holder still being at its index; a paragraph inserted ahead of it would
  // have moved it.
  if (firstPar < 0 || doc.GetPar(firstPar) != holder) return;
  for (std::int32_t i = firstPar; i < doc.Pars->Count; ++i)
    ShowTextOfDroppedFill(*doc.GetPar(i), i == firstPar ? from : 0);
}

void TOdtReader::readSection(TXML* E) {
  // Only a text section of the main text, outside tables and other text sections, becomes a
  // section of the model; elsewhere its text is read through.
  if (part != 0 || inSection || table || doc.Flag(mfNoSectionStructure)) {
    readBody(E);
    return;
  }
  keepBreakOffRowEnd();
  // The open paragraph is the first of the section's text, as nothing of it has been finished yet.
  const std::int32_t firstPar = doc.Pars->Count - 1;
  inSection = true;
  readBody(E);
  inSection = false;
  const std::int32_t lastPar = doc.Pars->Count - 2;
  // The section finished no paragraph, so there is nothing that breaks could enclose.
  if (lastPar < firstPar) return;
  // A section's break kind is that of the break closing it: a section
  // "starts continuously" when the one before it is closed continuously.
  // 1.
  TSection* before = lastSection();
  // Read now, because the kind may be overwritten with a continuous break before the section
  // behind this one needs it.
  const std::uint8_t closingKind = before->SectFormat.BreakKind;
  // Text stands in front within the same section, so it is closed there and the section's own text
  // continues in a copy with the same settings, headers and footers.
  if (firstPar > 0 && lastCharOf(doc.GetPar(firstPar - 1)) != ctSectionBreak) {
    auto* copy = new TSection(&doc);
    copy->Assign(*before);
    copy->HeadersFooters = before->HeadersFooters;
    before->SectFormat.BreakKind = bkContinuous;
    TPar* p = doc.GetPar(firstPar - 1);
    replaceLastRecord(p, ccSectionBreak, doc.Refs.IdOf(before));
    doc.Refs.Add(copy);
    doc.Sections->Add(copy);
    doc.SectionsByStart->Add(copy);
  }
  // 2.
  auto* after = new TSection(&doc);
  // Copied before readColumns changes the columns. If no break was needed in front, before is the
  // very section that gets them, and the text behind would lose the old columns.
  after->Assign(*before);
  after->HeadersFooters = before->HeadersFooters;
  after->SectFormat.BreakKind = closingKind;
  TSection* contentSection = lastSection();
  TXML* style = content->FindChild("office:automatic-styles")
                    ->FindChildByAttr("style:style", "style:name", attrOf(E, "text:style-name"));
  TXML* props = style->FindChild("style:section-properties");
  if (props != NullXml) readColumns(props, *contentSection);
  // 3.
  TPar* last = doc.GetPar(lastPar);
  // Only a plain paragraph mark can be exchanged for a break. If the last paragraph ends
  // otherwise, no section is added behind it.
  if (lastCharOf(last) == scParagraphMark) {
    contentSection->SectFormat.BreakKind = bkContinuous;
    replaceLastRecord(last, ccSectionBreak, doc.Refs.IdOf(contentSection));
    doc.Refs.Add(after);
    doc.Sections->Add(after);
    doc.SectionsByStart->Add(after);
  } else {
    // Not entered in the references or lists yet, so deleting it is all that is needed.
    delete after;
  }
}

void TOdtReader::readTablePart(TXML* E) {
  // Comes before the body, because readParagraph uses and clears pendingMaster while the body is
  // read.
  notePendingMaster(E);
  readBody(E);
}

void TOdtReader::readMetaPart(TXML* E) {
  // Only the properties are read: the blanks between them are no text of the document.
  for (std::int32_t i = 0; i < E->Count; ++i) {
    TXML* child = E->Child(i);
    const TOdtName name = LookupOdtName(child->Name);
    switch (name) {
      case onDcTitle: case onDcSubject: case onDcDescription: case onDcCreator: case onMetaInitialCreator:
      case onMetaKeyword: case onDcDate: case onMetaCreationDate: case onMetaPrintDate: readMeta(child, name); break;
      default: break;
    }
  }
}

void TOdtReader::readMeta(TXML* E, TOdtName Name) {
  TDocProps& props = doc.Props;
  const std::u16string text = textOf(E);
  auto date = [&](double& Field) {
    TDateTime t = 0;
    // A date that cannot be parsed leaves the property as it was.
    if (ParseISODateTime(WideToUtf8(text), t)) Field = t;
  };
  switch (Name) {
    case onDcTitle: props.Title = text; break;
    case onDcSubject: props.Subject = text; break;
    case onDcDescription: props.Comments = text; break;
    case onDcCreator: props.LastModifiedBy = text; break;
    case onMetaInitialCreator: props.Author = text; break;
    case onMetaKeyword:
      // The file gives each keyword in its own element; "red" and "blue" are joined to "red,
      // blue". The other properties keep the last value read.
      if (!props.Keywords.empty()) props.Keywords += u", ";
      props.Keywords += text;
      break;
    case onDcDate: date(props.LastModified); break;
    case onMetaCreationDate: date(props.Created); break;
    case onMetaPrintDate: date(props.LastPrinted); break;
    default: break;
  }
}

// ---- the end --------------------------------------------------------------------------------

void TOdtReader::finishDocument() {
  // Bookmarks left open end with the text.
  {
    TPar* target = par();
    // An empty open paragraph holds no text to enclose, so the ends go to the last finished one.
    if (target->CharText().Size == 0 && doc.Pars->Count > 1) target = doc.GetPar(doc.Pars->Count - 2);
    closeOpenBookmarks(0, target);
  }
  // 9.
  if (doc.Pars->Count > 1 && par()->CharText().Size == 0 &&
      lastCharOf(doc.GetPar(doc.Pars->Count - 2)) == ctSectionBreak) {
    // The text ended with a section break. The empty paragraph behind it, and the section opened
    // for it, would add an empty part to the document, so both are taken away.
    TPar* empty = par();
    doc.Pars->DeleteAt(doc.Pars->Count - 1);
    ReleasePar(empty);
    TPar* last = doc.GetPar(doc.Pars->Count - 1);
    c.CurrentPar = last;
    // Read before the break is replaced below, since the paragraph then no longer refers to a
    // section.
    const TDocRefObject* closed = last->GetSectionBreak();
    TSection* extra = lastSection();
    if (extra != closed && doc.Sections->Count > 1) {
      doc.Sections->DeleteAt(doc.Sections->Count - 1);
      // The section is taken out of each holder, masterNames included, before it is deleted; a
      // stale pointer there could later match another section.
      doc.SectionsByStart->RemoveItem(extra);
      doc.Refs.Remove(doc.Refs.IdOf(extra));
      masterNames.erase(extra);
      delete extra;
    }
    // The last section ends with the document, so its closing break turns back into a plain
    // paragraph mark.
    replaceLastRecord(last, ccSpecialChar, scParagraphMark);
  }
  // 10.
  linkTocEntries();
  if (chapterFieldsSeen) resolveChapterFields();
}

// Names are compared without regard to case: after "Intro" the name "INTRO" is taken. An empty
// name never is.
bool TOdtReader::bookmarkTaken(std::u16string_view Name) const {
  if (Name.empty()) return false;
  std::u16string key(Name);
  for (char16_t& ch : key) ch = static_cast<char16_t>(u_tolower(ch));
  return bookmarkKeys.count(key) != 0;
}

void TOdtReader::noteBookmark(std::u16string_view Name) {
  std::u16string key(Name);
  // The same folding as in bookmarkTaken; if one changed alone, names in capitals would no longer
  // be found.
  for (char16_t& ch : key) ch = static_cast<char16_t>(u_tolower(ch));
  bookmarkKeys.insert(std::move(key));
}

// Gives links to headings a real target. Such links name no bookmark but end in "|outline"; they
// are paired with the headings of the main text by order alone, the first link with the first
// heading of a fitting level, and each heading gets a new bookmark. Links left over keep their
// instruction.
void TOdtReader::linkTocEntries() {
  std::vector<std::pair<TField*, std::int32_t>> links;
  for (std::size_t i = 0; i < hyperlinks.size(); ++i) {
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(hyperlinks[i]->Instruction, target, bookmark, tip);
    // The ending is 8 characters long, and something must stand before it: "1.Intro|outline"
    // passes, "|outline" alone does not.
    if (bookmark.size() <= 8 || bookmark.substr(bookmark.size() - 8) != u"|outline") continue;
    // A bookmark that really has this name is a valid target already.
    if (bookmarkTaken(bookmark)) continue;
    links.emplace_back(hyperlinks[i], hyperlinkLevels[i]);
  }
  std::size_t next = 0;
  std::int32_t number = 1;
  const std::int32_t mainPars = doc.Pars->Count;
  for (std::int32_t i = 0; i < mainPars && next < links.size(); ++i) {
    TPar* p = doc.GetPar(i);
    const std::int32_t level = p->ParFormat().OutlineLevel;
    // The level stored with the link is a count, the outline level starts at 0: a table of 3
    // levels takes outlines 0 to 2.
    if (level == FormatUnset || level >= links[next].second) continue;
    std::u16string name;
    // Tries h1, h2 and so on, passing over names the document already uses; the number never goes
    // back.
    do {
      name = u"h" + Utf8ToWide(std::to_string(number++));
    } while (bookmarkTaken(name));
    auto* mark = new TField(FieldKindBookmark);
    mark->Instruction = name;
    doc.Fields->Add(mark);
    const std::int32_t id = doc.Refs.Add(mark);
    doc.BookmarkNames.Add(WideToUtf8(name));
    noteBookmark(name);
    // Both go to position 0, so the end is inserted first and the start then lands in front of it.
    InsertContentRecord(p->Content, 0, ccFieldEnd, id);
    InsertContentRecord(p->Content, 0, ccFieldStart, id);
    std::u16string instruction;
    BuildHyperlinkInstruction(u"", name, u"", instruction);
    links[next].first->Instruction = instruction;
    ++next;
  }
}

// Replaces the assumed "Heading n" in chapter fields by the name of the style that the main text
// uses most at that outline level.
void TOdtReader::resolveChapterFields() {
  const std::int32_t count = doc.Styles->Count();
  std::vector<std::int32_t> uses(static_cast<std::size_t>(std::max(count, 0)), 0);
  for (std::int32_t i = 0; i < doc.Pars->Count; ++i) {
    const std::int32_t s = doc.GetPar(i)->ParFormat().StyleIndex;
    if (s >= 0 && s < count) ++uses[static_cast<std::size_t>(s)];
  }
  std::array<std::int32_t, 9> picked;
  picked.fill(-1);
  // Relies on commonPar and doc.Styles having the same order, as one index serves both; the
  // shorter of the two ends the loop.
  for (std::int32_t s = 0; s < count && s < static_cast<std::int32_t>(commonPar.size()); ++s) {
    const std::int32_t level = commonPar[static_cast<std::size_t>(s)].ResolvedPar.OutlineLevel;
    // Styles without a heading level and styles that no paragraph uses cannot be picked.
    if (level < 0 || level > 8 || uses[static_cast<std::size_t>(s)] == 0) continue;
    std::int32_t& best = picked[static_cast<std::size_t>(level)];
    // On equal use the later style wins, as the comparison includes equality: with 3 uses each,
    // styles 4 and 7 give 7.
    if (best < 0 || uses[static_cast<std::size_t>(s)] >= uses[static_cast<std::size_t>(best)]) best = s;
  }
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    auto* f = doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType != ftStyleRef) continue;
    // The name in quotes ends with the level digit.
    const std::u16string& ins = f->Instruction;
    if (ins.size() < 2 || ins.back() != u'"') continue;
    const char16_t d = ins[ins.size() - 2];
    // "Heading 3" selects level index 2. "Heading 10", which readField can write, ends in 0 and is
    // left as it is.
    if (d < u'1' || d > u'9') continue;
    const std::int32_t s = picked[static_cast<std::size_t>(d - u'1')];
    // No used style has this level, so the instruction keeps the name it was given.
    if (s < 0) continue;
    f->Instruction = u"STYLEREF \"" + Utf8ToWide(doc.Styles->GetStyle(s)->Name) + u"\"";
  }
}

}  // namespace odt
