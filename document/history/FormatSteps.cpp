/*
 * Applies formatting changes and takes them back, holding in the step whatever the document does
 * not hold at the moment. Exchange steps write the document's value over the one they just used,
 * so the same routine run again reverses itself. Character formatting instead edits the format
 * records inside paragraph content and logs what it takes out or alters in Saved, which Undo reads
 * back. Tab and style-sheet changes let installed workers edit the paragraphs once, inside an
 * inner operation that later runs replay. Where a change can affect them, the steps also mark list
 * numbering, outline and lines as stale.
 */
#include "document/history/FormatSteps.h"

#include <cstring>

#include "core/text/FontManager.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/DocServices.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"

#include <vector>

namespace {

// The paragraph fields whose change makes TFormatParsOperation mark the list numbering stale:
// indents, tab table, and the list with its level.
bool listField(int f) {
  return f == pfFirstIndent || f == pfLeftIndent || f == pfTabTable || f == pfList || f == pfListLevel;
}

// Copies bytes instead of casting the pointer, because Saved mixes single bytes with integers and
// an integer there can start at an unaligned position.
std::int32_t readInt(const TMemory& m, std::int32_t at) {
  std::int32_t v;
  std::memcpy(&v, m.Data + at, 4);
  return v;
}

void writeInt(TMemory& m, std::int32_t at, std::int32_t v) { std::memcpy(m.Data + at, &v, 4); }

constexpr std::int32_t SymbolCharset = 2;

// The character set of a registered font, or -1.
std::int32_t charsetOf(std::int32_t Font) {
  const TRegFont* f = GetFontManager()->GetFont(Font);
  return f ? f->Charset : -1;
}

// The font of Font's face in Charset: text keeps its letters when only its
// face changes (Greek bytes stay Greek under a new face).
std::int32_t faceInCharset(std::int32_t Font, std::int32_t Charset) {
  // Falls back to Font itself when the font is unknown, the set is -1 or already matches, or the
  // face has no font in that set, so a valid Font never turns into -1.
  TFontManager* fm = GetFontManager();
  const TRegFont* f = fm->GetFont(Font);
  if (!f || Charset < 0 || f->Charset == Charset) return Font;
  const std::int32_t other = fm->GetFontForCharset(f->FaceId, Charset);
  return other >= 0 ? other : Font;
}

// Stream position directly behind character k, in front of any records that stand before character
// k + 1. Both directions of the font step rely on this to reach the records at a piece's edge.
std::int32_t afterChar(const TPar* p, std::int32_t k) {
  TContentCursor at = ContentAt(*p, k);
  at.SkipChars(1);
  return at.Pos();
}

}  // namespace

void TNullOperation::Undo() {
  TPostActions& pa = Doc->GetPostActions();
  pa.FirstChangedPage = Page;
  pa.RepaintRange = ZeroFragment;
}

void TDeactivate_OvertypeMulSelection_Operation::Undo() { Doc->SetFlag(mfMultiOvertype, false); }

void TChangeDocPropsOperation::Undo() {
  // The title, author and similar texts change places, but who saved last, the dates and the file
  // size stay as the document has them now: undoing a title edit must not turn back the record of
  // a later save.
  TDocProps previous = Doc->Props;
  Doc->Props = Props;
  Doc->Props.LastModifiedBy = previous.LastModifiedBy;
  Doc->Props.LastModified = previous.LastModified;
  Doc->Props.LastPrinted = previous.LastPrinted;
  Doc->Props.FileSize = previous.FileSize;
  Props = std::move(previous);
  Doc->SetFlag(mfChangedInOperation, true);
}

std::int64_t TChangeDocPropsOperation::MemorySize() const {
  const TDocProps& p = Props;
  return sizeof(*this) + 2 * static_cast<std::int64_t>(p.Title.capacity() + p.Subject.capacity() +
                                                       p.Author.capacity() + p.LastModifiedBy.capacity() +
                                                       p.Keywords.capacity() + p.Comments.capacity());
}

// Pairs must hold 2 * PairCount integers. A group for paragraph 3 with two pairs takes 8 + 16 = 24
// bytes, which is the stride Undo walks by.
void TFormatParsOperation::AddGroup(std::int32_t Par, const std::int32_t* Pairs, std::int32_t PairCount) {
  Changes.AppendInteger(Par);
  Changes.AppendInteger(PairCount);
  Changes.Append(Pairs, PairCount * 8);
}

// Trades each stored value with the paragraph's own, in place, so the buffer keeps its size and
// the next run restores the former state. Groups are walked forwards in both directions, so a
// field may occur only once per paragraph: with (f, 1) and (f, 2) over an original 0, the second
// run would end at 1.
void TFormatParsOperation::Undo() {
  std::int32_t at = 0;
  while (at + 8 <= Changes.Size) {
    const std::int32_t par = readInt(Changes, at);
    const std::int32_t n = readInt(Changes, at + 4);
    at += 8;
    TPar* p = Doc->GetPar(par);
    for (std::int32_t i = 0; i < n; ++i, at += 8) {
      const std::int32_t field = readInt(Changes, at);
      const std::int32_t value = readInt(Changes, at + 4);
      // An unknown field number is passed over with its value untouched; the loop header still
      // advances by 8, so the pairs after it stay in step.
      if (field < 0 || field >= ParFormatFieldCount) continue;
      writeInt(Changes, at + 4, p->ParFormat().Field(field));
      p->EditParFormat().Field(field) = value;
      if (listField(field)) Doc->SetFlag(mfListNumberingStale, true);
    }
    Doc->NotePostActionPar(par);
    p->RebuildLines(false, 0);
  }
  Doc->SetFlag(mfOutlineChanged, true);
  Doc->ClearTableCache();
}

void TFormatListLevelOperation::Undo() {
  // A missing list or a level out of range exchanges nothing.
  if (List && Level >= 0 && Level < ListLevelCount)
    std::swap(List->LevelDefs[static_cast<std::size_t>(Level)].LabelCharFormat, LabelFormat);
  Doc->SetFlag(mfListNumberingStale, true);
}

TFormatAutoListOperation::TFormatAutoListOperation(TDoc* ADoc, TAutoList* AList, TAutoList* AOther)
    : TSubOperation(ADoc), List(AList), Other(AOther) {}

TFormatAutoListOperation::~TFormatAutoListOperation() { delete Other; }

// The levels change hands through a temporary while both list objects stay where they are, so
// pointers to List remain valid.
void TFormatAutoListOperation::Undo() {
  TAutoList temp;
  temp.AssignLevels(*List);
  List->AssignLevels(*Other);
  Other->AssignLevels(temp);
  Doc->SetFlag(mfListNumberingStale, true);
  Doc->SetFlag(mfOutlineChanged, true);
}

std::int64_t TFormatAutoListOperation::MemorySize() const { return sizeof(*this) + sizeof(TAutoList); }

template <typename F>
void TFormatFontOperation::forEachPiece(F f) const {
  // Yields one range per paragraph. From paragraph 2, offset 4 to paragraph 4, offset 3 the pieces
  // are (2, 4..end), (3, 0..end) and (4, 0..3); an EndOffset of 0 gives no piece in the last
  // paragraph.
  for (std::int32_t par = StartPar; par <= EndPar && par < Doc->GetParCount(); ++par) {
    TPar* p = Doc->GetPar(par);
    const std::int32_t len = p->GetLength();
    const std::int32_t from = par == StartPar ? StartOffset : 0;
    const std::int32_t to = par == EndPar ? EndOffset : len;
    // The end mark of a table row alone, and pieces with nothing in them, are left alone.
    if (from >= len || from >= to) continue;
    if (len == 1 && p->CharText().Data[0] == ctRowEnd) continue;
    f(par, from, to < len ? to : len);
  }
}

// Runs before both directions, so the records are edited in normalized content.
void TFormatFontOperation::prepare() {
  Doc->NotePostActionPar(StartPar);
  for (std::int32_t par = StartPar; par <= EndPar && par < Doc->GetParCount(); ++par) {
    TPar* p = Doc->GetPar(par);
    p->RebuildLines(false, 0);
    p->NormalizeContent();
    // Cleared after normalizing, because the caller edits the records next and the flags would
    // otherwise vouch for content that has changed.
    p->Flags &= static_cast<std::uint16_t>(~(ParNormalized | ParWideCurrent | ParWordsCurrent));
    p->EditStamp = 0;
  }
}

// Puts Format on characters From..To of one paragraph. It walks the records from the paragraph's
// start to learn the format in force, moves those that would override Format inside the range into
// Saved, writes Format at From, and writes the former values back at To. With bold on from offset
// 3 and a piece 2..5 that turns bold off, the record at 3 is saved and removed, "off" goes in at 2
// and "on" at 5.
void TFormatFontOperation::applyPiece(std::int32_t Par, std::int32_t From, std::int32_t To) {
  TPar* p = Doc->GetPar(Par);
  TMemory& s = p->Content;
  // Each paragraph's content starts from the default format, so nothing is carried over from the
  // paragraph before.
  TCharFormat inForce = DefaultCharFormat;
  const bool setsFont = Format.Font != FormatUnset;
  // The character set in force at From, followed through the font records.
  std::int32_t charset = setsFont ? charsetOf(DefaultCharFormat.Font) : -1;
  std::int32_t group = -1, entryCount = -1, entryOffset = -1;
  TContentCursor k(s);
  while (!k.AtEnd()) {
    if (k.AtText() || k.IsCharRecord()) {
      const auto n = k.AtText() ? static_cast<std::int32_t>(k.Text().size()) : 1;
      // Stops at the first run reaching beyond To. A run ending exactly at To is stepped over, so
      // records standing at To still count towards EndFormat, though they are neither saved nor
      // removed.
      if (To - k.Offset() < n) break;
      k.Next();
      continue;
    }
    if (!k.IsFormatRecord()) {  // field marks are stepped over
      k.Next();
      continue;
    }
    TContentRecord r = k.Record();
    const std::int32_t value = r.GetValue();
    const std::int32_t index = k.Offset();
    ApplyFormatRecord(inForce, r.Code, value);
    // Records at From itself count, since they govern the first character of the piece; later ones
    // do not.
    if (setsFont && r.Code == cfFont && index <= From) charset = charsetOf(value);
    if (Format.Field(r.Code) == FormatUnset || index < From || index >= To) {
      k.Next();
      continue;
    }
    // The group header is written only when a first record is saved, so an unaffected paragraph
    // leaves nothing in Saved. Its length is filled in after the walk.
    if (group < 0) {
      group = Saved.Size;
      Saved.AppendInteger(Par);
      Saved.AppendInteger(0);
    }
    // Records at the same offset share one entry, whose count byte is raised as they are added.
    if (entryOffset != index) {
      entryOffset = index;
      Saved.AppendInteger(index);
      entryCount = Saved.Size;
      Saved.AppendByte(0);
    }
    Saved.AppendByte(r.Code);
    Saved.AppendInteger(value);
    ++Saved.Data[entryCount];
    if (r.Code == cfFont) {
      // A font change stays, in the new face and its own character set.
      if (!SameFontFace(value, Format.Font)) {
        r.SetValue(faceInCharset(Format.Font, charsetOf(value)));
        std::memcpy(s.Data + k.Pos(), &r, sizeof r);
      }
      k.Next();
    } else {
      RemoveContentRecord(s, k.Pos());
      // The removal shifts the content under the cursor, so it is rebuilt at the same place. The
      // offset stays, because a format record takes up no character.
      k = TContentCursor(s, k.Pos(), k.Offset());
    }
  }
  // Each piece overwrites this, so after a run it belongs to the last one, which is where Undo
  // needs it.
  EndFormat = inForce;
  // One entry with one record is 4 + 1 + 5 = 10 bytes, so a group starting at 0 gets length 10 and
  // Saved ends at 18.
  if (group >= 0) writeInt(Saved, group + 4, Saved.Size - group - 8);
  // Symbol text takes the new font's character set unless the new font is a
  // symbol font too; so does all text when font changes are told to.
  const std::int32_t newCharset = setsFont ? charsetOf(Format.Font) : -1;
  if (charset == SymbolCharset && newCharset != SymbolCharset) charset = newCharset;
  if (Doc->Flag(mfSymbolCharsetFont)) charset = newCharset;
  std::int32_t at = p->OffsetToStreamPos(From);
  for (int f = 0; f < CharFormatFieldCount; ++f) {
    if (Format.Field(f) == FormatUnset) continue;
    const std::int32_t value = f == cfFont ? faceInCharset(Format.Font, charset) : Format.Field(f);
    at = InsertContentRecord(s, at, static_cast<std::uint8_t>(f), value);
  }
  // Text behind the piece gets its own values back, as Format would otherwise run on to the end of
  // the paragraph. A piece that reaches the end needs no such records.
  if (To < p->GetLength()) {
    at = afterChar(p, To - 1);
    for (int f = 0; f < CharFormatFieldCount; ++f) {
      if (Format.Field(f) == FormatUnset) continue;
      at = InsertContentRecord(s, at, static_cast<std::uint8_t>(f), EndFormat.Field(f));
    }
  }
}

void TFormatFontOperation::Redo() {
  prepare();
  // applyPiece appends, so without this a repeated Redo would leave the groups of the earlier run
  // in front of the new ones.
  Saved.SetSize(0);
  forEachPiece([this](std::int32_t par, std::int32_t from, std::int32_t to) { applyPiece(par, from, to); });
  Doc->SetFlag(mfListNumberingStale, true);
  Doc->SetFlag(mfOutlineChanged, true);
}

// Works in three passes: removes the records at the start of each piece, puts the saved ones back,
// then restates the format behind the last piece. The removal must come first, or it would take
// out restored records that stand at a piece's start.
void TFormatFontOperation::Undo() {
  prepare();
  // The records put at the start of each piece go.
  forEachPiece([this](std::int32_t par, std::int32_t from, std::int32_t) {
    TPar* p = Doc->GetPar(par);
    TMemory& s = p->Content;
    TContentCursor k(s, from > 0 ? afterChar(p, from - 1) : 0);
    while (k.AtRecord() && !k.IsCharRecord()) {
      // Only fields that Format sets are removed; records of other fields at the same place were
      // never saved and must survive.
      if (k.IsFormatRecord() && Format.Field(k.Code()) != FormatUnset) {
        RemoveContentRecord(s, k.Pos());
        k = TContentCursor(s, k.Pos());
      } else {
        k.Next();
      }
    }
  });
  // The saved records go back where they stood.
  std::int32_t at = 0;
  while (at + 8 <= Saved.Size) {
    const std::int32_t par = readInt(Saved, at);
    const std::int32_t end = at + 8 + readInt(Saved, at + 4);
    at += 8;
    TPar* p = Doc->GetPar(par);
    while (at + 5 <= end) {
      const std::int32_t offset = readInt(Saved, at);
      const std::int32_t count = Saved.Data[at + 4];
      at += 5;
      // The position is looked up anew for each entry, because the insertions before it have moved
      // the bytes; character offsets are unaffected by records.
      std::int32_t pos = p->OffsetToStreamPos(offset);
      for (std::int32_t k = 0; k < count; ++k, at += 5) {
        std::int32_t value;
        std::memcpy(&value, Saved.Data + at + 1, 4);
        pos = InsertContentRecord(p->Content, pos, Saved.Data[at], value);
      }
    }
    // Jumps to the group's stated end, so the next header is read from the right place whatever
    // the entry loop left over.
    at = end;
  }
  if (EndPar < Doc->GetParCount()) {
    TPar* p = Doc->GetPar(EndPar);
    // EndFormat is what held at EndOffset when the format was applied. Restating it keeps the text
    // behind the range from taking on whatever the restored piece ends with.
    if (EndOffset > 0 && EndOffset < p->GetLength()) {
      std::int32_t pos = afterChar(p, EndOffset - 1);
      for (int f = 0; f < CharFormatFieldCount; ++f) {
        if (Format.Field(f) == FormatUnset) continue;
        pos = InsertContentRecord(p->Content, pos, static_cast<std::uint8_t>(f), EndFormat.Field(f));
      }
    }
  }
  Doc->SetFlag(mfListNumberingStale, true);
  Doc->SetFlag(mfOutlineChanged, true);
}

TFormatTabsOperation::TFormatTabsOperation(TDoc* ADoc, std::int32_t ADefaultTab, std::int32_t ATabTable,
                                           const TCompoundFragment& AFragments)
    : TSubOperation(ADoc), DefaultTab(ADefaultTab), TabTable(ATabTable) {
  // Works on a compound fragment of its own, since the step needs the ranges after the constructor
  // has returned.
  Fragments = AllocCompoundFragment();
  Fragments->Assign(AFragments);
}

TFormatTabsOperation::~TFormatTabsOperation() {
  delete Inner;
  ReleaseCompoundFragment(Fragments);
}

void TFormatTabsOperation::Undo() {
  GetTabManager()->ForgetCachedTable();
  // Remembered before the exchange, because afterwards the two values differ just the same and the
  // handler below must know whether to swap back.
  const bool swapTab = Doc->DefaultTabWidth != DefaultTab;
  if (swapTab) {
    Doc->NotePostActionPar(0);
    std::swap(Doc->DefaultTabWidth, DefaultTab);
    InvalidateAllLines(*Doc);
    Doc->SetFlag(mfListNumberingStale, true);
  }
  if (Applied) {
    Inner->Redo();
  } else if (TabTable != FormatUnset) {
    const TOperationWorker applyParFormat = GetOperationWorker(okParFormat);
    if (!applyParFormat) throw EOperationUnavailable("The paragraph formatting operation is not available.");
    Inner = new TOperation(Doc, unOperation);
    // Only the tab table is set, so the worker leaves the paragraphs' other fields alone.
    TParFormat format = UnsetParFormat;
    format.TabTable = TabTable;
    void* args[] = {Fragments, nullptr, &format};
    TOperationArgs a;
    a.Items = args;
    a.Count = 3;
    Doc->BeginOperation(Inner);
    try {
      applyParFormat(*Doc, a);
    } catch (...) {
      // The inner operation has to be closed before it is rolled back. Inner is then cleared so
      // that the destructor does not delete it a second time.
      Doc->EndOperation();
      Inner->Rollback();
      delete Inner;
      Inner = nullptr;
      if (swapTab) std::swap(Doc->DefaultTabWidth, DefaultTab);
      throw;
    }
    Doc->EndOperation();
    Applied = 1;
  }
}

std::int64_t TFormatTabsOperation::MemorySize() const {
  return sizeof(*this) + Fragments->Capacity + (Inner ? Inner->MemorySize() : 0);
}

TFormatStyleListInfo::TFormatStyleListInfo() : DeletedStyles(new TList()), RedefinedStyles(new TList()), Lists(new TList()) {}

TFormatStyleListInfo::~TFormatStyleListInfo() {
  delete NewStyles;
  delete DeletedStyles;
  delete RedefinedStyles;
  TList::FreeWithItems(Lists);
}

TFormatStyleListOperation::TFormatStyleListOperation(TDoc* ADoc, TFormatStyleListInfo* AInfo)
    : TSubOperation(ADoc), Inner(new TOperation(ADoc, unFormatDocumentStyles)), Info(AInfo) {}

// Deleting Info also deletes the style sheet it holds at that time, which is the one the document
// is not using.
TFormatStyleListOperation::~TFormatStyleListOperation() {
  delete Inner;
  delete Info;
}

std::int64_t TFormatStyleListOperation::MemorySize() const {
  const std::int64_t styles = Info->NewStyles ? Info->NewStyles->Count() * 400 : 0;
  return sizeof(*this) + sizeof(TFormatStyleListInfo) + styles + Inner->MemorySize();
}

namespace {
// Called after the sheets have changed places, so the handlers find the sheet now in force. Either
// handler may be absent.
void styleSheetChanged() {
  if (DocServices().StylesChanged) DocServices().StylesChanged();
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}
}  // namespace

void TFormatStyleListOperation::Undo() {
  // The paragraphs are restored while the new sheet is still installed, then the sheets change
  // places. Redo goes the opposite way, sheet first.
  Inner->Undo();
  std::swap(Doc->Styles, Info->NewStyles);
  styleSheetChanged();
}

void TFormatStyleListOperation::Redo() {
  if (Applied) {
    std::swap(Doc->Styles, Info->NewStyles);
    Inner->Redo();
  } else {
    std::swap(Doc->Styles, Info->NewStyles);
    Doc->BeginOperation(Inner);
    try {
      firstApplication();
    } catch (...) {
      // Paragraph changes are taken back before the old sheet returns. Inner stays allocated and
      // Applied stays 0, so a later Redo starts as a first application.
      Doc->EndOperation();
      Inner->Rollback();
      std::swap(Doc->Styles, Info->NewStyles);
      throw;
    }
    Doc->EndOperation();
    Applied = 1;
  }
  styleSheetChanged();
}

// Turns old style indices into new ones and re-applies styles only where that matters. Status is
// -1 for an untouched style, 0 for a deleted and 1 for a redefined one; a style in both lists
// counts as redefined.
void TFormatStyleListOperation::firstApplication() {
  const TStyleList& oldSheet = *Info->NewStyles;  // after the exchange the info holds the old sheet
  const TStyleList& newSheet = *Doc->Styles;
  const std::int32_t n = oldSheet.Count();
  if (Info->DeletedStyles->Count > 0 || Info->RedefinedStyles->Count > 0) {
    std::vector<std::int32_t> status(static_cast<std::size_t>(n), -1), mapping(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> reapply(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = 0; i < Info->DeletedStyles->Count; ++i) {
      const auto k = Info->DeletedStyles->GetInt(i);
      if (k >= 0 && k < n) status[static_cast<std::size_t>(k)] = 0;
    }
    for (std::int32_t i = 0; i < Info->RedefinedStyles->Count; ++i) {
      const auto k = Info->RedefinedStyles->GetInt(i);
      if (k >= 0 && k < n) status[static_cast<std::size_t>(k)] = 1;
    }
    for (std::int32_t i = 0; i < n; ++i) mapping[static_cast<std::size_t>(i)] = i;
    for (std::int32_t i = 0; i < n; ++i) {
      const auto si = static_cast<std::size_t>(i);
      if (status[si] == 1) {
        reapply[si] = 1;
      } else if (status[si] == -1) {
        reapply[si] = 0;
      } else {
        // Later styles move down by one. With style 1 of five deleted, old styles 2, 3 and 4 map
        // to 1, 2 and 3.
        for (std::int32_t k = i + 1; k < n; ++k) --mapping[static_cast<std::size_t>(k)];
        // A deleted style passes its paragraphs to a new style of the same display name, else to
        // the first style in its based-on chain that was not deleted, else to style 0.
        std::int32_t m = newSheet.IndexOfDisplayName(oldSheet.GetStyle(i)->DisplayName);
        if (m < 0) {
          TList chain;
          oldSheet.GetBasedOnChain(i, chain);
          for (std::int32_t c = 0; c < chain.Count && m < 0; ++c) {
            const auto b = chain.GetInt(c);
            if (b >= 0 && b < n && status[static_cast<std::size_t>(b)] != 0) m = mapping[static_cast<std::size_t>(b)];
          }
        }
        mapping[si] = m < 0 ? 0 : m;
        reapply[si] = 1;
      }
    }
    const TApplyStyleWorker applyStyle = GetApplyStyleWorker();
    const std::int32_t parCount = Doc->GetParCount();
    // A style index outside the old sheet is treated as style 0.
    auto keyOf = [&](std::int32_t par) {
      const std::int32_t old = Doc->GetPar(par)->ParFormat().StyleIndex;
      const std::size_t k = old >= 0 && old < n ? static_cast<std::size_t>(old) : 0;
      return std::pair<std::int32_t, std::uint8_t>(n > 0 ? mapping[k] : 0, n > 0 ? reapply[k] : 0);
    };
    // Goes through runs of neighbouring paragraphs with equal keys, one worker call per run at
    // most. Each paragraph must be mapped once only, as its index is an old one until its run is
    // done: with style 1 deleted, 3 becomes 2, and a second mapping would make it 1.
    for (std::int32_t first = 0; first < parCount;) {
      const auto key = keyOf(first);
      std::int32_t last = first;
      while (last + 1 < parCount && keyOf(last + 1) == key) ++last;
      bool differs = false;
      for (std::int32_t p = first; p <= last; ++p)
        if (Doc->GetPar(p)->ParFormat().StyleIndex != key.first) differs = true;
      // KeepParFormatting reduces the call to a change of index; a run whose index is also
      // unchanged is then skipped.
      const bool byIndex = key.second && !Info->KeepParFormatting;
      if (differs || byIndex) {
        if (!applyStyle) throw EOperationUnavailable("The style operation is not available.");
        TFragment range;
        MakeFragment(first, 0, last, Doc->GetPar(last)->GetLength(), range);
        const std::int32_t oldIndex = Doc->GetPar(first)->ParFormat().StyleIndex;
        const TStyle* oldStyle = oldSheet.GetStyle(oldIndex);
        const TStyle* newStyle = newSheet.GetStyle(key.first);
        // For a redefined style the worker gets the new formats with the old ones subtracted, in
        // place of the full formats it would resolve itself.
        if (oldStyle && newStyle && oldIndex >= 0 && oldIndex < n && status[static_cast<std::size_t>(oldIndex)] == 1) {
          TCharFormat newChar, oldChar;
          TParFormat newPar, oldPar;
          ResolveStyleFormat(*newStyle, &newChar, &newPar, 0);
          ResolveStyleFormat(*oldStyle, &oldChar, &oldPar, 0);
          TCharFormat charFormat = newChar;
          SubtractCharFormat(charFormat, oldChar);
          TParFormat parFormat = newPar;
          SubtractParFormat(parFormat, oldPar);
          // List styles bypass the subtraction for the two indents: they are passed whole, or left
          // unset when the document flag says so.
          if (oldStyle->HasList()) {
            parFormat.FirstIndent = Doc->Flag(mfListIndentsUnset) ? FormatUnset : newPar.FirstIndent;
            parFormat.LeftIndent = Doc->Flag(mfListIndentsUnset) ? FormatUnset : newPar.LeftIndent;
          }
          applyStyle(*Doc, nullptr, &range, key.first, byIndex ? 1 : 0, &charFormat, &parFormat);
        } else {
          applyStyle(*Doc, nullptr, &range, key.first, byIndex ? 1 : 0, nullptr, nullptr);
        }
      }
      first = last + 1;
    }
  }
  // Runs while Inner is still open. Without an update worker just the current style index is set,
  // whereas a missing style worker above makes the whole step fail.
  if (Info->ReapplyCurrent) {
    Doc->CurrentParFormat.StyleIndex = Info->StyleIndex;
    if (const TOperationWorker updateStyle = GetOperationWorker(okUpdateStyle)) {
      std::int32_t current = -1;
      void* args[] = {&current};
      TOperationArgs a;
      a.Items = args;
      a.Count = 1;
      updateStyle(*Doc, a);
    }
  }
}
