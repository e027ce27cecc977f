// The Word 97 writer: the order of writing, the compound file with its three
// streams, the file information block, the piece table, the document
// properties (DOP, associated strings, summary information), and the save
// step that hands the finished file to the save driver.
#include "formats/word/WordWriter.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/TableStructure.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordWriterState.h"
#include "platform/nls/CodePages.h"
#include "platform/storage/PropertySet.h"

namespace {

constexpr char ApplicationName[] = "Quillora Word Processor 3.2.14.0";

}  // namespace

TWordWriter::TWordWriter(TSaveContext& Context) : Ctx(Context), Doc(*Context.Doc), Range(Context.Options.Range) {
  word = &Cfb.Data(Cfb.AddStream(TCompoundFileWriter::Root, u"WordDocument"));
  table = &Cfb.Data(Cfb.AddStream(TCompoundFileWriter::Root, u"1Table"));
  // The first 1536 bytes are kept for the file information block and the text starts after them.
  // Fields that are not set later stay 0.
  word->assign(1536, '\0');
}

std::string& TWordWriter::DataStream() {
  if (!data) data = &Cfb.Data(Cfb.AddStream(TCompoundFileWriter::Root, u"Data"));
  return *data;
}

// Overwrites bytes already in the stream, so fields can be set in any order and at any time. A
// Size other than 2 writes 32 bits.
void TWordWriter::SetFib(std::size_t Offset, std::uint32_t Value, int Size) {
  if (Size == 2) PutWordU16(Word(), Offset, Value);
  else PutWordU32(Word(), Offset, Value);
}

// The length goes 4 bytes after the offset. A length of 0 clears the offset too, so an empty table
// does not point at whatever comes next.
void TWordWriter::SetFcLcb(std::size_t FcOffset, std::uint32_t Fc, std::uint32_t Lcb) {
  SetFib(FcOffset, Lcb ? Fc : 0);
  SetFib(FcOffset + 4, Lcb);
}

// Numbers start at 1, the place in Ctx.UsedLists plus one; 0 covers both an id that names no list
// and a list that is not used.
std::int32_t TWordWriter::ListNumber(std::int32_t ListId) const {
  const auto* list = Doc.Refs.GetAs<TAutoList>(ListId);
  if (!list) return 0;
  const std::int32_t i = Ctx.UsedLists.IndexOfItem(const_cast<TAutoList*>(list));
  return i >= 0 ? i + 1 : 0;
}

void TWordWriter::WriteClx() {
  TWordOut t{Table()};
  const std::uint32_t fc = t.Pos();
  const auto total = static_cast<std::uint32_t>(TextCps);
  t.U8(2);
  // One piece covers the whole text: the 16 bytes are two 4-byte positions, 0 and the total, and
  // one 8-byte descriptor.
  t.U32(16);
  t.U32(0);
  t.U32(total);
  t.U16(0);
  // For 8-bit text the format wants the offset doubled and bit 30 set: 3072 | 0x40000000 =
  // 0x40000C00.
  t.U32(Unicode ? 1536 : (1536 * 2) | 0x40000000);
  t.U16(0);
  SetFcLcb(0x1A2, fc, t.Pos() - fc);
}

void TWordWriter::WriteDop() {
  std::string dop(500, '\0');
  // The properties have room for one set of note settings, so the first section's count for the
  // whole document, which must have a section.
  const TSection* first = Doc.Sections->Get<TSection>(0);
  const TNoteSettings& fn = first->FootnoteSettings;
  const TNoteSettings& en = first->EndnoteSettings;
  dop[0] = static_cast<char>((first->PageParams.FacingPages ? 1 : 0) | (fn.Position & 3) << 5);
  // The restart rule takes the low two bits and the start number the 14 above them: restart 1 with
  // start 5 gives 1 + 20 = 21.
  PutWordU16(dop, 0x02, static_cast<std::uint32_t>((fn.Restart & 3) | (fn.StartNumber & 0x3FFF) << 2));
  dop[5] = static_cast<char>((Doc.Hyphenation.Auto ? 0x10 : 0) | (Doc.Hyphenation.Capitals ? 0x08 : 0));
  dop[6] = static_cast<char>(first->PageParams.MirrorMargins ? 0x20 : 0);
  PutWordU16(dop, 0x0A, static_cast<std::uint32_t>(Doc.DefaultTabWidth));
  PutWordU16(dop, 0x0E, static_cast<std::uint32_t>(Doc.Hyphenation.Zone));
  PutWordU16(dop, 0x10, static_cast<std::uint32_t>(Doc.Hyphenation.ConsecutiveLimit));
  PutWordU16(dop, 0x12, static_cast<std::uint32_t>(Doc.NewTextLanguage));
  PutWordU32(dop, 0x14, PackDttm(Doc.Props.Created));
  PutWordU32(dop, 0x18, PackDttm(Doc.Props.LastModified));
  PutWordU32(dop, 0x1C, PackDttm(Doc.Props.LastPrinted));
  PutWordU16(dop, 0x34, static_cast<std::uint32_t>((en.Restart & 3) | (en.StartNumber & 0x3FFF) << 2));
  PutWordU16(dop, 0x36, static_cast<std::uint32_t>(en.Position & 3));
  // The zoom of the normal view (the driver has put it back for a document
  // in print preview).
  std::uint32_t mode = 0;
  switch (Doc.ZoomMode) {
    case zmPageWidth: mode = 2; break;
    case zmTextWidth: mode = 3; break;
    case zmFixed: mode = 0; break;
    default: mode = 1; break;
  }
  // Zoom fills nine bits from bit 3, hence the limit of 511, and the mode starts at bit 12: fixed
  // at 100 gives 800, page width at 120 gives 960 + 8192 = 9152.
  PutWordU16(dop, 0x52, (static_cast<std::uint32_t>(std::clamp(Doc.Zoom, 0, 511)) << 3) | mode << 12);
  PutWordU16(dop, 0x19A, 18);
  PutWordU16(dop, 0x1EC, static_cast<std::uint32_t>(fn.NumberingStyle));
  PutWordU16(dop, 0x1EE, static_cast<std::uint32_t>(en.NumberingStyle));
  TWordOut t{Table()};
  const std::uint32_t fc = t.Pos();
  t.Bytes(dop);
  SetFcLcb(0x192, fc, 500);
}

void TWordWriter::WriteAssociatedStrings() {
  const TDocProps& p = Doc.Props;
  const std::u16string none;
  // Eight of the 18 slots are named; the other ten are null and written as empty strings, so the
  // count holds and the strings keep their positions. A last author equal to the author is left
  // empty, as in the summary information.
  const std::u16string* strings[18] = {&none, &none, &p.Title, &p.Subject, &p.Keywords, &p.Comments, &p.Author,
                                       p.LastModifiedBy == p.Author ? &none : &p.LastModifiedBy};
  TWordOut t{Table()};
  const std::uint32_t fc = t.Pos();
  t.U16(0xFFFF);
  t.U16(18);
  t.U16(0);
  for (const std::u16string* s : strings) {
    const std::u16string& text = s ? *s : none;
    const std::size_t n = std::min<std::size_t>(text.size(), 256);
    t.U16(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) t.U16(text[i]);
  }
  SetFcLcb(0x19A, fc, t.Pos() - fc);
}

void TWordWriter::WriteSummaryInformation() {
  const TDocProps& p = Doc.Props;
  const std::u16string lastAuthor = p.LastModifiedBy == p.Author ? std::u16string() : p.LastModifiedBy;
  // The name begins with character 5, the mark of a property set stream; the escape ends there
  // because S is no hexadecimal digit. 65001 is UTF-8, hence the conversions.
  Cfb.Data(Cfb.AddStream(TCompoundFileWriter::Root, u"\x0005SummaryInformation")) =
      BuildSummaryInformation(65001, {{PIDSI_TITLE, WideToUtf8(p.Title)},
                                      {PIDSI_SUBJECT, WideToUtf8(p.Subject)},
                                      {PIDSI_AUTHOR, WideToUtf8(p.Author)},
                                      {PIDSI_KEYWORDS, WideToUtf8(p.Keywords)},
                                      {PIDSI_COMMENTS, WideToUtf8(p.Comments)},
                                      {PIDSI_APPNAME, ApplicationName},
                                      {PIDSI_LASTAUTHOR, WideToUtf8(lastAuthor)}});
}

void TWordWriter::AddPrivateBookmarks() {
  // Zero-length bookmarks at the start of the written range; they are the
  // file's only, the document itself gets none.
  auto add = [&](const std::string& Name) {
    const bool exists = std::any_of(Bookmarks.begin(), Bookmarks.end(), [&](const TBookmark& b) {
      return b.Name == Utf8ToWide(Name);
    }) || FindBookmark(Doc, Utf8ToWide(Name));
    if (exists) return;
    // EndIndex is the place the next line fills in BookmarkEnds, so the two pushes belong
    // together.
    Bookmarks.push_back({Utf8ToWide(Name), 0, static_cast<std::int32_t>(BookmarkEnds.size()), nullptr});
    BookmarkEnds.push_back(0);
  };
  const bool copy = (Ctx.Options.Flags & soCopy) != 0;
  // While a header or footer is edited, the caret it left in the text.
  const TTextPos caret = Doc.EditedHeaderFooter ? Doc.HeaderFooterCaret : Doc.Caret;
  // The caret of a crash-recovery copy or a backup (written to a temporary
  // file first), or of a save when the caret is kept in documents, so that
  // the document opens where it was.
  const bool temporarySave = Doc.SavingSafeCopy || Doc.CreatingBackup;
  const bool keepCaret = temporarySave || ((Options.LoadSave.Flags & 0x0008) != 0 && !copy);
  // Paragraph 12 with offset 5 becomes _CursorPos_12_5. A caret at 0, 0 adds no bookmark.
  if (keepCaret && (caret.Par > 0 || caret.Offset > 0))
    add("_CursorPos_" + std::to_string(caret.Par) + "_" + std::to_string(caret.Offset));
  if ((!copy || temporarySave) && Doc.WritingTarget != 0 && Doc.WritingTargetRelTo != INT32_MAX)
    add("_WritingTarget_" + std::to_string(Doc.WritingTargetType) + "_" + std::to_string(Doc.WritingTarget) + "_" +
        std::to_string(Doc.WritingTargetRelTo));
}

void TWordWriter::Write() {
  // The constants of the file information block.
  SetFib(0x00, 0xA5EC, 2);
  SetFib(0x02, 0xC1, 2);
  SetFib(0x06, 0x409, 2);
  SetFib(0x0C, 0x65, 2);
  SetFib(0x18, 1536);
  SetFib(0x20, 14, 2);
  SetFib(0x3E, 22, 2);
  SetFib(0x98, 0xA4, 2);
  SetFib(0x3FA, 2, 2);
  SetFib(0x3FC, 0xD9, 2);
  SetFib(0x5BA, 2, 2);
  SetFib(0x5BC, 0x010C, 2);

  // Settled before any text is written: Cp() divides by the bytes per character and WriteClx
  // describes a single piece, so the choice has to hold for the whole text.
  Unicode = NeedsUnicode();
  // Room for the text at once: the stream grows without copying it again.
  {
    std::int64_t chars = 0;
    for (std::int32_t p = 0; p < Doc.GetParCount(); ++p) chars += Doc.GetPar(p)->GetLength();
    Word().reserve(static_cast<std::size_t>(1536 + chars * (Unicode ? 2 : 1) + chars / 8 + 65536));
  }
  RangeHasTables = false;
  // Tables of headers and footers count too: their rows are written the same way.
  for (std::int32_t p = Range.StartPos.Par; p < Doc.GetParCount() && !RangeHasTables; ++p)
    if (Doc.GetPar(p)->ParFormat().InTable == 1 || IsCellEndPar(Doc, p)) RangeHasTables = true;
  // Numbers come before their users: the style sheet needs FontNumber, Istds and Cstd, and
  // WriteFontTable later follows the order fixed here.
  NumberFonts();
  NumberStyles();
  WriteStyleSheet();

  RunBase = DefaultCharFormat;
  CurChar = DefaultCharFormat;
  // Done before the text, so that these ends at position 0 come ahead of those the text adds and
  // the ends stay in order.
  AddPrivateBookmarks();
  CollectPictureBullets();
  // The stories share one run of character positions in the order of their story numbers, so these
  // calls cannot change places.
  WriteMainText();
  WriteNoteStory(false);
  WriteHeaderStory();
  WriteNoteStory(true);
  Story = wwMain;
  // The extra mark is written when a story besides the main one has text, and TextCps, taken after
  // it, includes it.
  if (CcpFtn || CcpHdd || CcpEdn) WriteLoneMark(Range.EndPos.Par);
  // This offset and TextCps both come from the size of the stream, so they are taken before
  // anything else is appended to it.
  const std::uint32_t textEnd = Fc();
  TextCps = Cp();
  if (!HeaderCps.empty()) {
    TWordOut t{Table()};
    const std::uint32_t fc = t.Pos();
    for (const std::int32_t cp : HeaderCps) t.U32(static_cast<std::uint32_t>(cp));
    SetFcLcb(0xF2, fc, t.Pos() - fc);
  }
  WritePages();
  WriteSections();
  WriteNoteTables();
  WriteBookmarks();
  WriteFieldTables();
  WriteLists();
  WriteClx();
  WriteFontTable();
  WriteDop();
  WriteAssociatedStrings();
  WriteSummaryInformation();

  // These fields wait until the end because they depend on what was written: the picture flag, the
  // lengths of the stories and, in the last line, the full size of the stream.
  SetFib(0x0A, 0x1200 | (HasPicture ? 0x0008 : 0), 2);
  SetFib(0x1C, textEnd);
  SetFib(0x4C, static_cast<std::uint32_t>(CcpText));
  SetFib(0x50, static_cast<std::uint32_t>(CcpFtn));
  SetFib(0x54, static_cast<std::uint32_t>(CcpHdd));
  SetFib(0x60, static_cast<std::uint32_t>(CcpEdn));
  SetFib(0x40, static_cast<std::uint32_t>(Word().size()));
}

std::int32_t WriteDoc(TSaveContext& Context) {
  std::int32_t result = 0;
  {
    TWordWriter writer(Context);
    // An abort goes on to the caller, while other exceptions become result 2. The finished file is
    // sent to the driver further down, and that step is skipped after a failure.
    try {
      writer.Write();
    } catch (const ESaveAborted&) {
      throw;
    } catch (...) {
      result = 2;
    }
    if (result == 0) {
      // The finished file goes out through the driver in pieces of its
      // buffer's size.
      writer.Cfb.Write([&](const char* Bytes, std::size_t Count) {
        // Two and a half buffers go out in three calls, and an empty block makes none. Cutting the
        // block up also keeps the count small enough for the 32-bit argument.
        while (Count > 0) {
          const std::size_t n = std::min<std::size_t>(Count, OutputBufferSize);
          WriteBytes(Context, Bytes, static_cast<std::int32_t>(n));
          Bytes += n;
          Count -= n;
        }
      });
    }
  }
  return result;
}
