/*
 * Keeps a paragraph's content as one byte stream in which text bytes mix with fixed-size records
 * for formatting, field marks and special characters. Editing leaves the stream loose;
 * NormalizeContent brings it into one canonical form and derives the flags that the wide text,
 * symbol offsets and layout paths consult first. The one-byte-per-character text and the UTF-16
 * text are derived from that stream and can be made again from it. Lines, spell ranges, list
 * labels and note numbers are likewise tied to character offsets or records in it. Paragraph
 * objects circulate through a pool: AllocPar hands them out and ReleasePar empties and returns
 * them.
 */
#include "document/model/Par.h"
#include "document/model/WordLists.h"

#include "document/layout/DocLayout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/containers/PooledList.h"
#include "core/text/FontManager.h"
#include "document/layout/Line.h"
#include "document/model/AutoList.h"
#include "document/model/ByteUnits.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "platform/fonts/SymbolMaps.h"
#include "platform/nls/CodePages.h"

namespace {

constexpr std::int32_t initialParPoolSlots = 0x8000;
// DropRedundantFormatting trims trailing formatting records while the stream is longer than this
// many bytes, so a very short stream, such as that of a nearly empty paragraph, keeps the
// formatting it ends with.
constexpr std::int32_t minStreamForTrim = 15;

// Made on first use and reached by pointer, so no destructor runs for it at exit and a paragraph
// released late still finds its pool.
TList& parPool() {
  static TList* list = [] {
    auto* l = new TList();  // lives to the end of the run with its pooled paragraphs
    l->SetCapacity(initialParPoolSlots);
    return l;
  }();
  return *list;
}

// New paragraphs are cut from blocks of this many: a paragraph is never
// freed (a released one waits in the pool), so a block lives to the end of
// the run, and its paragraphs pay no allocator overhead of their own.
constexpr std::size_t parsPerBlock = 512;

// Carves the next paragraph out of the current block and constructs it in place. Used starts at
// parsPerBlock, so the first call already takes the branch that allocates a block; after that a
// new one is made on calls 513, 1025 and so on.
TPar* newPooledPar() {
  struct TBlocks {
    std::vector<void*> Blocks;  // kept so that the paragraphs stay reachable
    std::size_t Used = parsPerBlock;
  };
  static TBlocks* blocks = new TBlocks();  // lives to the end of the run, like the pool
  if (blocks->Used == parsPerBlock) {
    blocks->Blocks.push_back(::operator new(sizeof(TPar) * parsPerBlock));
    blocks->Used = 0;
  }
  void* at = static_cast<std::uint8_t*>(blocks->Blocks.back()) + sizeof(TPar) * blocks->Used++;
  return new (at) TPar();
}

std::uint32_t codePageOfCharset(std::int32_t charset) {
  switch (charset) {
    case 238: return 1250;  // Eastern Europe
    case 204: return 1251;  // Cyrillic
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 163: return 1258;  // Vietnamese
    default: return 1252;   // Western, symbol, and every code page below 1250
  }
}

// The UTF-16 unit of every byte of a single-byte code page, made once per
// code page (every code page that text runs use is single-byte).
const std::array<char16_t, 256>& byteTable(std::uint32_t codePage) {
  static std::array<std::array<char16_t, 256>, 9> tables;
  static std::array<bool, 9> made{};
  const std::uint32_t slot = codePage >= 1250 && codePage <= 1258 ? codePage - 1250 : 2;
  auto& table = tables[slot];
  if (!made[slot]) {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      WCHAR unit = 0;
      table[static_cast<size_t>(b)] =
          MultiByteToWideChar(1250 + slot, MB_PRECOMPOSED, &byte, 1, &unit, 1) == 1 ? unit : static_cast<char16_t>(b);
    }
    made[slot] = true;
  }
  return table;
}

// A font number that the font manager does not know counts as an ordinary font.
bool isSymbolFont(std::int32_t font) {
  const TRegFont* f = GetFontManager()->GetFont(font);
  return f && f->Charset == SYMBOL_CHARSET;
}

// Tests a range, so it depends on the order of the field kinds: a kind added between
// FieldKindNoteText and FieldKindNoteMark becomes note-related here and changes how MoveFieldMarks
// orders marks.
bool isNoteRelated(std::int32_t kind) { return kind >= FieldKindNoteText && kind <= FieldKindNoteMark; }

void swapRecords(std::uint8_t* data, std::int32_t a, std::int32_t b) {
  std::uint8_t tmp[ContentRecordSize];
  std::memcpy(tmp, data + a, ContentRecordSize);
  std::memcpy(data + a, data + b, ContentRecordSize);
  std::memcpy(data + b, tmp, ContentRecordSize);
}

}  // namespace

// Gives the single byte that stands for a character record in the character text, which keeps that
// text at one byte per character position. Special characters are stored as the low byte of their
// value; wide characters, breaks, pictures and objects get a placeholder, and their real value
// stays in the record. Zero means the record has no such byte.
std::uint8_t CharTextOfRecord(std::uint8_t Code, std::int32_t Value) {
  switch (Code) {
    case ccSpecialChar: return static_cast<std::uint8_t>(Value);
    case ccWideChar: return ctWideChar;
    case ccSectionBreak: return ctSectionBreak;
    case ccCellEnd: return ctCellEnd;
    case ccRowEnd: return ctRowEnd;
    case ccPicture: return ctPicture;
    case ccObject: return ctObject;
    default: return 0;
  }
}

void AppendContentRecord(TMemory& Memory, std::uint8_t Code, std::int32_t Value) {
  TContentRecord r;
  r.Code = Code;
  r.SetValue(Value);
  Memory.Append(&r, ContentRecordSize);
}

// Returns the position just behind the new record, so that passing the result to the next call
// inserts several records in reading order.
std::int32_t InsertContentRecord(TMemory& Memory, std::int32_t Pos, std::uint8_t Code, std::int32_t Value) {
  TContentRecord r;
  r.Code = Code;
  r.SetValue(Value);
  Memory.Insert(&r, Pos, ContentRecordSize);
  return Pos + ContentRecordSize;
}

// Text runs hold no zero byte and a record begins with one, so the next zero ends the run. When
// Pos stands on a record the result is Pos itself; without a further zero, or with Pos at or past
// the end, it is the stream size.
std::int32_t ContentRunEnd(const TMemory& Memory, std::int32_t Pos) {
  const void* zero = Pos < Memory.Size ? std::memchr(Memory.Data + Pos, 0, static_cast<size_t>(Memory.Size - Pos))
                                       : nullptr;
  return zero ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - Memory.Data) : Memory.Size;
}

// Steps back over one whole record when the bytes before Pos have a record's shape, with 0 as its
// first byte and 1 as its last, and otherwise over a single text byte. Pos must be above 0, since
// from 0 the result is -1.
std::int32_t ContentPrevItem(const TMemory& Memory, std::int32_t Pos) {
  if (Pos >= ContentRecordSize && Memory.Data[Pos - 1] == 1 && Memory.Data[Pos - ContentRecordSize] == 0)
    return Pos - ContentRecordSize;
  return Pos - 1;
}

std::uint32_t CodePageOfFont(std::int32_t Font) {
  const TRegFont* f = GetFontManager()->GetFont(Font);
  return f ? codePageOfCharset(f->Charset) : 1252;
}

const std::array<char16_t, 256>& ByteUnitsOfFont(std::int32_t Font) { return byteTable(CodePageOfFont(Font)); }

// A document holds a paragraph object per paragraph (100,000 in 12,000
// pages): rarely used state lives in side records. The line list lives inside
// (16 bytes instead of a pointer to a 56-byte list object of its own).
static_assert(sizeof(TPar) <= 104);

TPar::TPar() = default;

TPar::~TPar() {
  ReleaseLines();
  // A label comes from AllocPar: it goes back to the pool.
  ReleasePar(LabelPar);
}

// Releases each line object but resets just the count of the list, so the list can be filled again
// by the next layout.
void TPar::ReleaseLines() {
  for (std::int32_t i = 0; i < Lines.Count; ++i) ReleaseLine(GetLine(i));
  Lines.Count = 0;
}

namespace {

// The character text of a content stream, appended to Out.
void appendCharText(const TMemory& Content, TMemory& Out) {
  for (TContentCursor k(Content); !k.AtEnd(); k.Next()) {
    if (k.AtText())
      Out.AppendString(k.Text());
    else if (k.IsCharRecord())
      Out.AppendByte(CharTextOfRecord(k.Code(), k.Value()));
  }
}

}  // namespace

// Must follow a change to Content: the character text is a copy, and remakeCharText stops a debug
// build when the length it remembers no longer fits the content.
void TPar::RebuildCharText() {
  charText_.SetSize(0);
  appendCharText(Content, charText_);
}

namespace {

// The innermost pass that collects the paragraphs whose text it made again.
thread_local TParTextScope* activeTextScope = nullptr;

}  // namespace

// Scopes form a stack through outer_: the newest becomes the active one for its thread and its end
// makes the previous one active again. They therefore have to end in the reverse order of their
// creation.
TParTextScope::TParTextScope() : outer_(activeTextScope) { activeTextScope = this; }

TParTextScope::~TParTextScope() {
  DropMade();
  activeTextScope = outer_;
}

// Gives up the texts made since the scope began or since the last call. A paragraph may be listed
// although its text has already gone, because dropCharText returns at once when no text is held.
void TParTextScope::DropMade() {
  for (const TPar* par : made_) par->dropCharText();
  made_.clear();
}

// Brings back a text that dropCharText gave up. Being const, it can run in the middle of a plain
// read, so the paragraph is noted with the innermost scope, which gives the text up again later;
// with no scope active the text stays.
void TPar::remakeCharText() const {
  if (activeTextScope) activeTextScope->made_.push_back(this);
  const std::int32_t length = charText_.Size;
  charText_.SetSize(0);
  appendCharText(Content, charText_);
#ifndef NDEBUG
  // Content changed while the text was given up, without RebuildCharText.
  if (charText_.Size != length) {
    std::fprintf(stderr, "paragraph %d: its text, made again, has %d characters instead of %d\n", Index,
                 charText_.Size, length);
    std::abort();
  }
#else
  (void)length;
#endif
}

// Frees the character text but keeps its length. With a Spare that has no buffer or a smaller one,
// the paragraph's buffer moves into Spare and Spare's old one is freed. A Spare of 64 bytes thus
// takes over a 200-byte buffer, while one of 300 stays and the paragraph's own buffer is cleared.
void TPar::dropCharText(TMemory* Spare) const {
  if (!HoldsCharText()) return;
  const std::int32_t length = charText_.Size;
#ifndef NDEBUG
  {
    // The text is made again from Content alone: it must be what is held.
    TMemory made;
    appendCharText(Content, made);
    if (made.Size != length || (length > 0 && std::memcmp(made.Data, charText_.Data, static_cast<std::size_t>(length)) != 0)) {
      std::fprintf(stderr, "paragraph %d: its character text does not match its content; it cannot be given up\n",
                   Index);
      std::abort();
    }
  }
#endif
  if (Spare && charText_.Data && (!Spare->Data || Spare->Capacity < charText_.Capacity)) {
    std::free(Spare->Data);
    Spare->Data = charText_.Data;
    Spare->Capacity = charText_.Capacity;
    Spare->Size = 0;
    charText_.Data = nullptr;
    charText_.Capacity = 0;
  } else {
    charText_.Clear();
  }
  // The size stays behind without a buffer: it is still the paragraph's length, and remakeCharText
  // compares the text it makes with it.
  charText_.Size = length;
}

// Answers -1 when there is no reference table or the number is not in it, which matches no field
// kind that the callers compare with.
std::int32_t TPar::FieldKindOf(std::int32_t Id) const {
  const TDocRefObject* o = Refs ? Refs->Get(Id) : nullptr;
  return o ? o->RefFieldKind() : -1;
}

std::int32_t TPar::FieldTypeOf(std::int32_t Id) const {
  const TDocRefObject* o = Refs ? Refs->Get(Id) : nullptr;
  return o ? o->RefFieldType() : -1;
}

// Moves field marks towards the start of the stream, past records that should follow them, so that
// equal content ends up with one order of marks. Each mark is swapped with its predecessor until a
// rule says stop or text is reached: the stream [font][size][start 7] becomes [start
// 7][font][size] after two swaps. Formatting is passed by each mark, while other marks are passed
// according to the kinds of the two fields.
void TPar::MoveFieldMarks() {
  TMemory& c = Content;
  // Swapping records moves no other byte: the cursors stay valid.
  for (TContentCursor k(c); !k.AtEnd(); k.Next()) {
    if (k.AtText() || !k.IsFieldMark()) continue;
    const TContentRecord m = k.Record();
    {
      const std::int32_t f = m.GetValue();
      const std::int32_t kind = FieldKindOf(f);
      const bool indexEntry = kind == FieldKindCode && FieldTypeOf(f) == FieldTypeIndexEntry;
      std::int32_t at = k.Pos();
      // The second cursor starts at the mark and walks back in step with it: after a swap the mark
      // lies where this cursor stands, so the next Prev reaches the record now in front of the
      // mark.
      for (TContentCursor before(c, at); before.Prev() && before.AtRecord();) {
        const std::int32_t prev = before.Pos();
        const TContentRecord p = before.Record();
        bool move = false;
        if (p.Code <= ccLastFormat) {
          move = true;
        } else if (p.Code == ccFieldStart || p.Code == ccFieldEnd) {
          const std::int32_t pf = p.GetValue();
          const std::int32_t pk = FieldKindOf(pf);
          const bool pIndexEntry = pk == FieldKindCode && FieldTypeOf(pf) == FieldTypeIndexEntry;
          if (m.Code == ccFieldStart) {
            // Only over the starts of fields that are not note-related: a note
            // text and its number mark starting together keep their order,
            // or every normalisation would swap them again.
            if (isNoteRelated(kind) && p.Code == ccFieldStart && !isNoteRelated(pk)) move = true;
            if (kind == FieldKindNoteText && p.Code == ccFieldEnd && (pk == FieldKindBookmark || pIndexEntry))
              move = true;
          } else {
            if (!isNoteRelated(kind) && p.Code == ccFieldEnd && isNoteRelated(pk)) move = true;
            // The end of an index entry moves past marks of other fields but stops at its own
            // start, which has the same number; without that test the end could come before the
            // start.
            if (indexEntry && pf != f) move = true;
          }
        } else if (m.Code == ccFieldEnd && indexEntry &&
                   (p.Code == ccSectionBreak || p.Code == ccRowEnd || p.Code == ccPicture || p.Code == ccObject)) {
          move = true;
        }
        if (!move) break;
        swapRecords(c.Data, prev, at);
        at = prev;
      }
    }
  }
}

// Removes formatting records that have no effect on a character. It tracks the format in force at
// the current place, the format of the last character passed, and for each field the record that
// set it since that character. If a field goes 0, 1, 0 with no character between, both records go;
// if it goes 0, 1, 2, the first goes and the one setting 2 stays.
void TPar::DropRedundantFormatting() {
  TMemory& c = Content;
  TCharFormat current = DefaultCharFormat;
  TCharFormat atLastChar = DefaultCharFormat;
  std::array<std::int32_t, CharFormatFieldCount> pending;
  pending.fill(-1);
  auto clearPending = [&] { pending.fill(-1); };
  // Deleting shifts the later bytes down, so remembered positions behind the deleted record move
  // with them; otherwise a later deletion would cut into the wrong bytes.
  auto deleteRecord = [&](std::int32_t at) {
    c.Delete(at, ContentRecordSize);
    for (auto& p : pending)
      if (p > at) p -= ContentRecordSize;
  };

  std::int32_t pos = 0;
  for (;;) {
    const TContentCursor k(c, pos);
    if (k.AtEnd()) {
      c.SetSize(pos);  // drops a cut-off record at the end
      break;
    }
    if (k.AtText()) {
      atLastChar = current;
      clearPending();
      pos = k.ItemEnd();
      continue;
    }
    const TContentRecord r = k.Record();
    if (IsCharCode(r.Code)) {
      atLastChar = current;
      clearPending();
      pos = k.ItemEnd();
      continue;
    }
    // The pending records are kept across a field mark, so a formatting record before the mark can
    // still be replaced by one behind it.
    if (r.Code > ccLastFormat) {  // field marks take no character position
      pos = k.ItemEnd();
      continue;
    }
    const int field = r.Code;
    const std::int32_t v = r.GetValue();
    if (v == current.Field(field)) {
      // The position stays as it is, because the next item has slid into the place of the deleted
      // record.
      deleteRecord(pos);
      continue;
    }
    current.Field(field) = v;
    // An earlier record for the same field has affected no character, so it goes. The current
    // record then lies one record size lower, and it goes too if it merely restores what the last
    // character had.
    if (pending[field] >= 0) {
      deleteRecord(pending[field]);
      pos -= ContentRecordSize;
      if (v == atLastChar.Field(field)) {
        deleteRecord(pos);
        pending[field] = -1;
        continue;
      }
    }
    pending[field] = pos;
    pos += ContentRecordSize;
  }

  // Formatting at the very end has no character after it. The loop takes one record at a time and
  // stops at a field mark, a character record or text, or once the stream is down to
  // minStreamForTrim bytes.
  while (c.Size > minStreamForTrim && c.Data[c.Size - 1] == 1 && c.Data[c.Size - ContentRecordSize] == 0 &&
         c.Data[c.Size - ContentRecordSize + 1] <= ccLastFormat)
    c.SetSize(c.Size - ContentRecordSize);
}

// Relies on DropRedundantFormatting having run: with two records for one field in a run, the last
// one counts, and only without such pairs is the order free to change.
void TPar::OrderFormattingRuns() {
  TMemory& c = Content;
  for (TContentCursor k(c); !k.AtEnd();) {
    if (k.AtText() || !k.IsFormatRecord()) {
      k.Next();
      continue;
    }
    // A run of formatting records at one place: each sets its own field
    // (no duplicates are left), so their order carries no meaning; they are
    // put in field order so that equal formatting gives equal streams.
    const std::int32_t start = k.Pos();
    bool sorted = true;
    for (std::uint8_t previous = 0; k.AtRecord() && k.IsFormatRecord(); k.Next()) {
      if (k.Code() < previous) sorted = false;
      previous = k.Code();
    }
    const std::int32_t end = k.Pos();  // sorting moves no byte beyond the run
    if (!sorted) {
      // Insertion sort on the code byte, the second byte of a record. Whole records are swapped,
      // so values travel with their codes; codes 5, 2, 3 become 2, 5, 3 and then 2, 3, 5.
      for (std::int32_t i = start + ContentRecordSize; i < end; i += ContentRecordSize)
        for (std::int32_t j = i; j > start && c.Data[j + 1] < c.Data[j + 1 - ContentRecordSize]; j -= ContentRecordSize)
          swapRecords(c.Data, j - ContentRecordSize, j);
    }
  }
}

// Works out the flags afresh from the records. The flags for the wide text and the words being
// current are cleared and not set here, since normalising may have changed the stream they were
// made from. A picture or object whose reference cannot be found counts as an object, not as a
// rule.
void TPar::DeriveFlags() {
  Flags &= static_cast<std::uint16_t>(~(ParNeedsWide | ParWideCurrent | ParWordsCurrent | ParRaised | ParHasObject |
                                        ParHasRule));
  for (TContentCursor k(Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) continue;
    const std::int32_t v = k.Value();
    switch (k.Code()) {
      case cfFont:
        if (isSymbolFont(v)) Flags |= ParNeedsWide;
        break;
      case cfRaise:
        if (v != 0) Flags |= ParRaised;
        break;
      case ccWideChar: Flags |= ParNeedsWide; break;
      case ccFieldStart:
        if (FieldTypeOf(v) == FieldTypeSymbol && FieldKindOf(v) == FieldKindCode) Flags |= ParNeedsWide;
        break;
      case ccPicture:
      case ccObject: {
        const TDocRefObject* o = Refs ? Refs->Get(v) : nullptr;
        Flags |= (o && o->RefIsHorizontalRule()) ? ParHasRule : ParHasObject;
        break;
      }
      default: break;
    }
  }
}

// The order of the steps matters. Moving the marks first brings formatting records together,
// dropping duplicates then makes sorting harmless, and the flags are read from the finished
// stream. ParNormalized makes repeated calls cheap, so code that edits Content has to clear it or
// the steps are skipped.
void TPar::NormalizeContent() {
  if (Flags & ParNormalized) return;
  MoveFieldMarks();
  DropRedundantFormatting();
  OrderFormattingRuns();
  DeriveFlags();
  Flags |= ParNormalized;
}

namespace {

// Passes the UTF-16 text of a paragraph's content to Put(units, count) piece
// by piece: a text run converted in its font's code page, a character record
// as its one unit.
template <typename TPut>
void putWideTextPieces(const TMemory& Content, TPut&& Put) {
  // The font in force decides how bytes convert, and text before the first font record uses the
  // default font. The same byte can therefore give different units in two runs of one paragraph.
  std::int32_t font = DefaultCharFormat.Font;
  std::u16string buffer;
  for (TContentCursor k(Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      const std::string_view text = k.Text();
      const auto& table = byteTable(CodePageOfFont(font));
      buffer.resize(text.size());
      for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = table[static_cast<std::uint8_t>(text[i])];
      Put(buffer.data(), text.size());
    } else if (k.Code() == cfFont) {
      font = k.Value();
    } else if (k.IsCharRecord()) {
      const char16_t unit = WideCharOfRecord(k.Code(), k.Value());
      Put(&unit, 1);
    }
  }
}

}  // namespace

// Normalising comes before the test of ParWideCurrent because it may clear that flag; tested the
// other way round, an outdated text would pass as current. The buffer holds bytes, hence two per
// unit here and the halving in GetWideText.
void TPar::BuildWideText() {
  NormalizeContent();
  if (Flags & ParWideCurrent) return;
  TMemory& w = EditRare().WideText;
  w.SetSize(0);
  putWideTextPieces(Content, [&w](const char16_t* Units, std::size_t Count) {
    w.Append(Units, static_cast<std::int32_t>(Count * 2));
  });
  Flags |= ParWideCurrent;
}

std::u16string TPar::GetWideText() {
  BuildWideText();
  const TMemory& w = Rare->WideText;
  return std::u16string(reinterpret_cast<const char16_t*>(w.Data), static_cast<size_t>(w.Size / 2));
}

// Uses the stored wide text if it is current, but otherwise builds the string without storing it,
// so that reading many paragraphs once does not leave a wide copy in each of them.
std::u16string TPar::GetWideTextUncached() {
  NormalizeContent();
  if ((Flags & ParWideCurrent) && Rare) {
    const TMemory& w = Rare->WideText;
    return std::u16string(reinterpret_cast<const char16_t*>(w.Data), static_cast<size_t>(w.Size / 2));
  }
  std::u16string out;
  out.reserve(static_cast<std::size_t>(GetLength()));
  putWideTextPieces(Content, [&out](const char16_t* Units, std::size_t Count) { out.append(Units, Count); });
  return out;
}

std::int32_t TPar::OffsetToStreamPos(std::int32_t Offset) const {
  return ContentAt(*this, Offset).Pos();
}

// Offset has to lie below the paragraph's length: the held text is read directly. Without a held
// text the content is searched instead, which avoids making the text again for one character.
std::uint8_t TPar::CharAt(std::int32_t Offset) const {
  if (HoldsCharText()) return charText_.Data[Offset];
  const TContentCursor k = ContentAt(*this, Offset);
  if (k.AtText()) return k.Char();
  return k.AtRecord() ? CharTextOfRecord(k.Code(), k.Value()) : 0;
}

bool TPar::ContainsChar(std::uint8_t C) const {
  if (HoldsCharText()) return std::memchr(charText_.Data, C, static_cast<std::size_t>(charText_.Size)) != nullptr;
  for (TContentCursor k(Content); !k.AtEnd(); k.Next()) {
    if (k.AtText() ? k.Text().find(static_cast<char>(C)) != std::string_view::npos
                   : k.IsCharRecord() && CharTextOfRecord(k.Code(), k.Value()) == C)
      return true;
  }
  return false;
}

// The caret may stand behind the last character unless that character closes the paragraph. Three
// letters and a paragraph mark have length 4 and give 3; three letters without a mark give 3 as
// well, and an empty paragraph gives 0.
std::int32_t TPar::GetLastCaretOffset() const {
  const std::int32_t length = GetLength();
  if (length == 0) return 0;
  std::uint8_t last = 0;
  if (HoldsCharText()) {
    last = charText_.Data[length - 1];
  } else {
    // The last character item of the content, without making the text again.
    TContentCursor k(Content, Content.Size);
    while (k.Prev()) {
      if (k.AtText()) {
        last = static_cast<std::uint8_t>(k.Text().back());
        break;
      }
      if (k.IsCharRecord()) {
        last = CharTextOfRecord(k.Code(), k.Value());
        break;
      }
    }
  }
  const bool closed = last == scParagraphMark || last == ctSectionBreak || last == ctCellEnd || last == ctRowEnd;
  return closed ? length - 1 : length;
}

// Looks back from the end and skips field marks. The first other item decides: text, or a record
// that is not a section break, means there is none.
TDocRefObject* TPar::GetSectionBreak() const {
  TContentCursor k(Content, Content.Size);
  while (k.Prev() && k.AtRecord()) {
    if (k.IsFieldMark()) continue;
    if (k.Code() != ccSectionBreak || !Refs) return nullptr;
    return Refs->Get(k.Value());
  }
  return nullptr;
}

void TPar::noteFormatChange() {
  if (Doc)
    for (TPostActions& pa : Doc->PostActions) pa.NoteOtherChange();
}

// Old lines are released in either case. Without Rebuild the paragraph is just marked as neither
// laid out nor normalised, which leaves the work to a later pass.
void TPar::RebuildLines(bool Rebuild, std::int32_t Width) {
  ReleaseLines();
  if (!Rebuild) {
    Flags &= static_cast<std::uint16_t>(~(ParLaidOut | ParNormalized));
    return;
  }
  NormalizeContent();
  // A paragraph of no document has no layout context: it stays without lines.
  if (Doc) LayoutParOfDoc(*Doc, *this, LayoutWidthOfPar(*Doc, *this, Width));
}

std::int32_t TPar::LayoutLines(std::int32_t FromLine, std::int32_t Width) {
  if (!Doc) return GetLineCount();
  return LayoutParOfDoc(*Doc, *this, Width, FromLine);
}

// Binary search over the lines' first characters. An offset outside the lines gives the line
// probed last, so one past the end gives the last line; without lines the result is -1.
std::int32_t TPar::FindLine(std::int32_t Offset, std::int32_t LineHint, bool PreferPrevious) const {
  const std::int32_t n = GetLineCount();
  if (n == 0) return -1;
  std::int32_t lo = 0, hi = n - 1, mid = 0;
  bool found = false;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    const TLine* l = GetLine(mid);
    if (Offset < l->FirstChar) {
      hi = mid - 1;
    } else if (Offset >= l->FirstChar + l->CharCount()) {
      lo = mid + 1;
    } else {
      found = true;
      break;
    }
  }
  if (!found) return mid;
  const TLine* l = GetLine(mid);
  if (Offset == l->FirstChar && mid > 0 && LineHint < mid && (PreferPrevious || !EndsWithBreak(GetLine(mid - 1))))
    return mid - 1;
  return mid;
}

// Looks at the last line, so a paragraph of which just the first lines have a box is not yet
// paginated; HasPlacedLines looks at the first line and answers true for it.
bool TPar::IsPaginated() const {
  return (Flags & ParLaidOut) && GetLineCount() > 0 && GetLine(GetLineCount() - 1)->Box != nullptr;
}

bool TPar::HasPlacedLines() const {
  return (Flags & ParLaidOut) && GetLineCount() > 0 && GetLine(0)->Box != nullptr;
}

TParSavedState::~TParSavedState() { ReleaseLines(); }

void TParSavedState::ReleaseLines() {
  for (std::int32_t i = 0; i < Lines.Count; ++i) ReleaseLine(Lines.Get<TLine>(i));
  Lines = TSmallList();
}

// Content and text are copied, but the lines move to Saved, which then owns them. The paragraph is
// left without lines, so ParLaidOut is cleared, after the flags were saved with it.
void TPar::SaveState(TParSavedState& Saved) {
  Saved.ReleaseLines();
  Saved.Lines = std::move(Lines);
  Saved.Content.Assign(Content);
  Saved.CharText.Assign(CharText());
  Saved.Flags = Flags;
  Flags &= static_cast<std::uint16_t>(~ParLaidOut);
}

// Uses up the saved state: its lines move back and its buffers are cleared, so it can be restored
// once for each SaveState.
void TPar::RestoreState(TParSavedState& Saved) {
  ReleaseLines();
  Lines = std::move(Saved.Lines);
  Content.Assign(Saved.Content);
  // A text that was given up leaves a size with no buffer behind it; clearing makes the two agree
  // again before the copy.
  charText_.Clear();
  charText_.Assign(Saved.CharText);
  Saved.Content.Clear();
  Saved.CharText.Clear();
  Flags = Saved.Flags;
}

// Collects the offsets of characters shown through a symbol font, inside a symbol field or stored
// as wide characters. When ParNeedsWide is clear the list comes back empty without a scan. The
// caller takes over the returned list.
TList* TPar::GetSymbolCharOffsets() {
  NormalizeContent();
  TPooledList offsets(AcquireList());
  if (!(Flags & ParNeedsWide)) return offsets.release();
  const TMemory& c = Content;
  std::int32_t font = DefaultCharFormat.Font;
  std::int32_t fontAfterField = font;
  std::int32_t openSymbolFields = 0;
  for (TContentCursor k(c); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      if (openSymbolFields > 0 || isSymbolFont(font)) {
        const std::int32_t end = k.Offset() + static_cast<std::int32_t>(k.Text().size());
        for (std::int32_t offset = k.Offset(); offset < end; ++offset) offsets->AddInt(offset);
      }
      continue;
    }
    const std::uint8_t code = k.Code();
    const std::int32_t v = k.Value();
    if (code == cfFont) {
      // A font change inside a symbol field is put aside and takes effect when the outermost such
      // field closes. Until then the count of open fields marks the text as symbols, whatever its
      // font.
      if (openSymbolFields > 0) {
        fontAfterField = v;
      } else {
        font = fontAfterField = v;
      }
    } else if (k.IsFieldMark() && FieldKindOf(v) == FieldKindCode && FieldTypeOf(v) == FieldTypeSymbol) {
      if (code == ccFieldStart) {
        ++openSymbolFields;
      } else if (openSymbolFields > 0 && --openSymbolFields == 0) {
        font = fontAfterField;
      }
    } else if (code == ccWideChar) {
      offsets->AddInt(k.Offset());
    }
  }
  return offsets.release();
}

const TParSpellState TPar::NoSpellState;
const TParListState TPar::NoListState;

TPar::TRareState::TRareState() = default;
TPar::TRareState::~TRareState() = default;

TPar::TRareState& TPar::EditRare() {
  if (!Rare) Rare = std::make_unique<TRareState>();
  return *Rare;
}

// Spell results are valid for one generation. A different number discards the checked range, the
// marks and the language marks together, so results of two generations do not mix.
void TPar::ResetSpellState(std::int32_t Generation) {
  if (Generation == Spell().Stamp) return;
  TParSpellState& s = EditSpell();
  s.Stamp = Generation;
  s.CheckedFrom = s.CheckedTo = 0;
  s.StaleFrom = s.StaleTo = 0;
  s.Marks.clear();
  s.HasErrorMarks = s.HasOtherMarks = 0;
  std::fill(s.LanguageMarks1.begin(), s.LanguageMarks1.end(), 0);
  std::fill(s.LanguageMarks2.begin(), s.LanguageMarks2.end(), 0);
}

// The checked text is kept as a single range, with 0 to 0 meaning none. After 0 to 10, a check of
// 10 to 20 gives 0 to 20, but one of 15 to 20 is ignored, since joining it would claim 10 to 15 as
// checked.
void TPar::MarkSpellChecked(std::int32_t From, std::int32_t To, std::int32_t Generation) {
  ResetSpellState(Generation);
  TParSpellState& s = EditSpell();
  if (s.CheckedFrom == 0 && s.CheckedTo == 0) {
    s.CheckedFrom = From;
    s.CheckedTo = To;
  } else if (From <= s.CheckedTo && To >= s.CheckedFrom) {
    s.CheckedFrom = std::min(s.CheckedFrom, From);
    s.CheckedTo = std::max(s.CheckedTo, To);
  } else {
    return;
  }
  // The edited text that the range covers is checked again: what is left
  // of it at either end stays unchecked (a piece in its middle is left as it is).
  if (s.StaleFrom >= s.StaleTo) return;
  // With 5 to 12 stale, a check of 0 to 8 leaves 8 to 12, one of 9 to 15 leaves 5 to 9, and one of
  // 5 to 12 leaves nothing.
  if (From <= s.StaleFrom && To >= s.StaleTo) {
    s.StaleFrom = s.StaleTo = 0;
  } else if (From <= s.StaleFrom && To > s.StaleFrom) {
    s.StaleFrom = To;
  } else if (To >= s.StaleTo && From < s.StaleTo) {
    s.StaleTo = From;
  }
}

// A second mark on exactly the same range is ignored even if its kind differs, so the first one
// stays.
void TPar::AddSpellMark(std::int32_t From, std::int32_t To, std::int32_t Kind, std::int32_t Generation) {
  ResetSpellState(Generation);
  TParSpellState& s = EditSpell();
  for (const TSpellMark& m : s.Marks)
    if (m.From == From && m.To == To) return;
  s.Marks.push_back(TSpellMark{From, To, Kind});
  if (Kind == SpellMarkOther) {
    s.HasOtherMarks = 1;
  } else {
    s.HasErrorMarks = 1;
  }
}

// Ranges are half open: one that ends where the stale text starts does not touch it. A stamp from
// another generation counts as unchecked, without resetting anything here.
bool TPar::IsRangeSpellChecked(std::int32_t From, std::int32_t To, std::int32_t Generation) const {
  const TParSpellState& s = Spell();
  if (Generation != s.Stamp || (s.CheckedFrom == 0 && s.CheckedTo == 0)) return false;
  if (s.StaleFrom < s.StaleTo && From < s.StaleTo && To > s.StaleFrom) return false;
  return From >= s.CheckedFrom && To <= s.CheckedTo;
}

// A stale range cuts the answer short if it starts after From. Checked up to 40 with 25 to 30
// stale, From 10 gives 25 and From 30 gives 40.
std::int32_t TPar::SpellCheckedTo(std::int32_t From) const {
  const TParSpellState& s = Spell();
  return s.StaleFrom < s.StaleTo && s.StaleFrom > From ? std::min(s.StaleFrom, s.CheckedTo) : s.CheckedTo;
}

// Carries the spell state over an edit that replaced Removed characters at At by Inserted ones.
// With At 10, Removed 3 and Inserted 5, offset 20 becomes 22, 11 becomes 10, and 10 stays.
// StaleFrom and StaleTo count in the text after the edit, as they are compared with offsets
// already shifted.
void TPar::ShiftSpellState(std::int32_t At, std::int32_t Removed, std::int32_t Inserted, std::int32_t StaleFrom,
                           std::int32_t StaleTo) {
  if (!Rare) return;
  TParSpellState& s = Rare->Spell;
  const std::int32_t removedEnd = At + Removed, delta = Inserted - Removed;
  // An offset after the edit moves with the text; one inside removed text
  // goes to where the text was.
  auto shift = [&](std::int32_t& Offset) {
    if (Offset >= removedEnd && Offset > At)
      Offset += delta;
    else if (Offset > At)
      Offset = At;
  };
  // With no checked range there is nothing to shift; the zero stamp makes the next ResetSpellState
  // with another generation start afresh.
  if (s.CheckedFrom == 0 && s.CheckedTo == 0) {
    s.Stamp = 0;
    return;
  }
  shift(s.CheckedFrom);
  shift(s.CheckedTo);
  std::size_t kept = 0;
  for (TSpellMark m : s.Marks) {
    // A mark behind the removed text moves as a whole and one ending at or before the edit stays.
    // One that the edit cuts into is dropped, as is one that overlaps the stale text after
    // shifting.
    if (m.From >= removedEnd) {
      m.From += delta;
      m.To += delta;
    } else if (m.To > At) {
      continue;
    }
    if (m.From < StaleTo && m.To > StaleFrom) continue;
    s.Marks[kept++] = m;
  }
  s.Marks.resize(kept);
  s.HasErrorMarks = 0;
  for (const TSpellMark& m : s.Marks)
    if (m.Kind != SpellMarkOther) s.HasErrorMarks = 1;
  if (s.StaleFrom < s.StaleTo) {
    shift(s.StaleFrom);
    shift(s.StaleTo);
    StaleFrom = std::min(StaleFrom, s.StaleFrom);
    StaleTo = std::max(StaleTo, s.StaleTo);
  }
  // The old and new stale ranges have been joined into one that also covers the gap between them.
  // It is cut to the checked range, because text outside that counts as unchecked anyway.
  s.StaleFrom = std::max(StaleFrom, s.CheckedFrom);
  s.StaleTo = std::min(StaleTo, s.CheckedTo);
  if (s.StaleFrom >= s.StaleTo) s.StaleFrom = s.StaleTo = 0;
  // The language check measures the paragraph again.
  std::fill(s.LanguageMarks1.begin(), s.LanguageMarks1.end(), 0);
  std::fill(s.LanguageMarks2.begin(), s.LanguageMarks2.end(), 0);
}

TAutoList* TPar::GetList() const {
  return Refs && ParFormat().List != FormatUnset ? Refs->GetAs<TAutoList>(ParFormat().List) : nullptr;
}

// Bullets do not count as labels here; GetListLabelAsText deals with them itself.
bool TPar::HasListLabel() const {
  const TAutoList* list = GetList();
  return list && list->GetLevel(ParFormat().ListLevel) && !list->IsBulletLevel(ParFormat().ListLevel);
}

std::u16string TPar::GetListLabelText() {
  std::u16string label;
  if (!HasListLabel() || !LabelPar) return label;
  const TListLevel* level = GetList()->GetLevel(ParFormat().ListLevel);
  label = LabelPar->GetWideText();
  const bool hasFollow = level && level->Follow != ListFollowNothing;
  // The label's last character is the one that follows the number. It is taken off and a plain
  // space put in its place, the latter just when the paragraph has more than one character: "1."
  // and a tab become "1." and a space.
  if (hasFollow && !label.empty()) label.pop_back();
  if (hasFollow && GetLength() > 1) label += u' ';
  return label;
}

// Unlike GetListLabelText this also handles bullets. Their characters go through the symbol map of
// the current font, and where the map gives nothing, or a character that does not fit one UTF-16
// unit, the unmapped unit is used. A picture bullet becomes a round bullet character. Blanks and
// tabs at the end are removed in both cases.
std::u16string TPar::GetListLabelAsText() {
  const TAutoList* list = GetList();
  const TListLevel* level = list ? list->GetLevel(ParFormat().ListLevel) : nullptr;
  if (!level || !LabelPar) return {};
  std::u16string label;
  if (!list->IsBulletLevel(ParFormat().ListLevel)) {
    label = GetListLabelText();
  } else {
    // The label paragraph: its characters in its fonts, then what follows them.
    LabelPar->NormalizeContent();
    std::int32_t font = DefaultCharFormat.Font;
    const fonts::SymbolMap* symbols = nullptr;
    for (TContentCursor k(LabelPar->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText()) {
        const auto& units = byteTable(CodePageOfFont(font));
        for (char ch : k.Text()) {
          const auto b = static_cast<std::uint8_t>(ch);
          const fonts::SymbolChar shown = symbols ? fonts::MapSymbolCode(*symbols, b) : fonts::SymbolChar{};
          label += shown.Char && shown.Char < 0x10000 ? static_cast<char16_t>(shown.Char) : units[b];
        }
      } else if (k.Code() == cfFont) {
        font = k.Value();
        const TRegFont* face = GetFontManager()->GetFont(font);
        symbols = face ? fonts::SymbolMapOf(face->Name) : nullptr;
      } else if (k.Code() == ccPicture) {
        label += u'\u2022';
      } else if (k.Code() == ccWideChar) {
        const char16_t unit = WideCharOfRecord(k.Code(), k.Value());
        const fonts::SymbolChar shown = symbols ? fonts::MapSymbolCode(*symbols, unit) : fonts::SymbolChar{};
        label += shown.Char && shown.Char < 0x10000 ? static_cast<char16_t>(shown.Char) : unit;
      }
    }
  }
  while (!label.empty() && (label.back() == u' ' || label.back() == u'\t')) label.pop_back();
  return label;
}

// Takes the paragraph released last, or a new one if the pool is empty. ReleasePar has already
// emptied the content, lines, format and side record, so just the remaining fields are set here.
TPar* AllocPar(TDoc* Doc, TDocRefTable* Refs) {
  TList& pool = parPool();
  TPar* par;
  if (pool.Count > 0) {
    par = static_cast<TPar*>(pool.Items[pool.Count - 1]);
    --pool.Count;
  } else {
    par = newPooledPar();
  }
  par->Doc = Doc;
  par->Refs = Refs;
  // A pooled paragraph's number is that of its last place; layout reads it
  // before the next renumbering (a new document's first paragraph is 0).
  par->Index = 0;
  par->Flags = 0;
  par->EditStamp = 0;
  par->LayoutSpaceBefore = par->LayoutSpaceAfter = -1;
  return par;
}

// Empties the paragraph and puts it back without destroying it, so AllocPar can hand it out as it
// is. A label paragraph goes back the same way. The caller must drop its pointer: a second release
// would enter the paragraph twice and give it to two owners.
void ReleasePar(TPar* Par) {
  if (!Par) return;
  Par->Content.Clear();
  Par->charText_.Clear();
  Par->ReleaseLines();
  Par->Rare.reset();
  Par->Format.Reset();
  if (Par->LabelPar) {
    ReleasePar(Par->LabelPar);
    Par->LabelPar = nullptr;
  }
  TList& pool = parPool();
  // Doubling depends on the capacity being above zero, which initialParPoolSlots provides.
  if (pool.Count == pool.Capacity) pool.SetCapacity(pool.Capacity * 2);
  pool.Items[pool.Count++] = Par;
}

std::int32_t ParPoolCount() { return parPool().Count; }
std::int32_t ParPoolSlots() { return parPool().Capacity; }

// ---- Note numbers -------------------------------------------------------------

bool TPar::UpdateNoteNumbers(std::int32_t FromLine, std::int32_t& FootNumber, std::int32_t& EndNumber,
                             const TSection& Section, TList* ChangedNotes) {
  if (!Refs) return false;
  TContentCursor k(Content);
  if (FromLine > 0 && FromLine < Lines.Count) {
    k = ContentAt(*this, GetLine(FromLine)->FirstChar);
    // Field marks and formatting records just before the line's first character belong to it.
    for (TContentCursor before = k; before.Prev() && before.AtRecord() && !before.IsCharRecord();) k = before;
  }
  bool changed = false;
  for (; !k.AtEnd(); k.Next()) {
    if (k.AtText() || k.Code() != ccFieldStart) continue;
    TField* f = Refs->GetAs<TField>(k.Value());
    if (!f || f->Kind != FieldKindNoteReference || !(f->NoteFlags & nfAutoNumbered)) continue;
    // The note's text decides whether it is an endnote; the reference's own flag counts when there
    // is no text yet.
    const bool endnote = f->NoteText ? f->NoteText->IsEndnote != 0 : f->IsEndnote != 0;
    std::int32_t& counter = endnote ? EndNumber : FootNumber;
    if (UpdateNoteMarkText(*f, Section, counter)) {
      changed = true;
      if (ChangedNotes && f->NoteText) ChangedNotes->Add(f->NoteText);
    }
    ++counter;
  }
  return changed;
}

// Looks just at the records before the first character, so a note text that begins further on is
// not found.
const TField* TPar::NoteTextAtStart() const {
  if (!Refs) return nullptr;
  for (TContentCursor k(Content); k.AtRecord(); k.Next()) {
    if (k.IsCharRecord()) break;
    if (k.Code() != ccFieldStart) continue;
    const TField* f = Refs->GetAs<TField>(k.Value());
    if (f && f->Kind == FieldKindNoteText) return f;
  }
  return nullptr;
}

// Copies the mark of the note's reference into the mark fields of the note body, so it has to run
// after UpdateNoteNumbers has renewed the reference. The result is true if a mark differed, and
// references that are not numbered automatically are left alone.
bool TPar::UpdateNoteBodyMarks() {
  if (!Refs) return false;
  const TField* note = NoteTextAtStart();
  const TField* reference = note ? note->Reference : nullptr;
  if (!reference || !(reference->NoteFlags & nfAutoNumbered)) return false;
  bool changed = false;
  for (TContentCursor k(Content); !k.AtEnd(); k.Next()) {
    if (k.AtText() || k.Code() != ccFieldStart) continue;
    TField* f = Refs->GetAs<TField>(k.Value());
    if (f && f->Kind == FieldKindNoteMark && f->MarkText != reference->MarkText) {
      f->MarkText = reference->MarkText;
      changed = true;
    }
  }
  return changed;
}
