#include "ui/panels/find/DocSearchText.h"

#include <algorithm>
#include <iterator>

#include "core/containers/List.h"
#include "core/text/CharClasses.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "platform/nls/CodePages.h"

namespace {

void readParText(TPar& p, std::u16string& out, std::vector<bool>& symbols) {
  out.clear();
  const TMemory& c = p.Content;
  std::int32_t font = DefaultCharFormat.Font;
  for (std::int32_t pos = 0; pos < c.Size;) {
    if (c.Data[pos] != 0) {
      const std::int32_t end = ContentRunEnd(c, pos);
      const int n = end - pos;
      std::u16string w(static_cast<std::size_t>(n), u'\0');
      const int got = MultiByteToWideChar(CodePageOfFont(font), MB_PRECOMPOSED,
                                          reinterpret_cast<const char*>(c.Data + pos), n,
                                          reinterpret_cast<WCHAR*>(w.data()), n);
      // One character per position: a conversion that changes the count keeps the bytes.
      if (got == n) {
        out += w;
      } else {
        for (int i = 0; i < n; ++i) out += static_cast<char16_t>(c.Data[pos + i]);
      }
      pos = end;
      continue;
    }
    if (pos + ContentRecordSize > c.Size) break;
    const TContentRecord r = ReadContentRecord(c.Data, pos);
    pos += ContentRecordSize;
    const std::int32_t v = r.GetValue();
    switch (r.Code) {
      case cfFont: font = v; break;
      case ccSpecialChar: out += static_cast<char16_t>(v & 0xFF); break;
      case ccWideChar: out += static_cast<char16_t>(v & 0xFFFF); break;
      case ccSectionBreak: out += u'\x03'; break;
      case ccCellEnd: out += u'\x04'; break;
      case ccRowEnd: out += u'\x05'; break;
      case ccPicture:
      case ccObject: out += u'\x0A'; break;
      default: break;
    }
  }
  symbols.assign(out.size(), false);
  TList* offsets = p.GetSymbolCharOffsets();
  for (std::int32_t i = 0; i < offsets->Count; ++i) {
    const auto o = static_cast<std::size_t>(offsets->GetInt(i));
    if (o < symbols.size()) symbols[o] = true;
  }
  offsets->Release();
}

}  // namespace

void TDocSearchText::Invalidate() {
  Texts.clear();
  FormatPar = -1;
}

std::int32_t TDocSearchText::GetParCount() const { return Doc.GetParCount(); }

TDocSearchText::TParText& TDocSearchText::Read(std::int32_t Par) {
  auto [at, added] = Texts.try_emplace(Par);
  if (added) readParText(*Doc.GetPar(Par), at->second.Text, at->second.Symbols);
  return at->second;
}

std::u16string_view TDocSearchText::GetParText(std::int32_t Par) {
  if (Par < 0 || Par >= Doc.GetParCount()) return {};
  return Read(Par).Text;
}

bool TDocSearchText::IsWordSeparatorAt(std::int32_t Par, std::int32_t Offset) {
  if (Par < 0 || Par >= Doc.GetParCount()) return true;
  const TParText& t = Read(Par);
  if (Offset < 0 || static_cast<std::size_t>(Offset) >= t.Text.size()) return true;
  if (t.Symbols[static_cast<std::size_t>(Offset)]) return true;
  const TPar* p = Doc.GetPar(Par);
  const std::uint8_t c = Offset < p->GetLength() ? p->CharText.Data[Offset] : 2;
  return InClass(WordSeparators, c);
}

std::int32_t TDocSearchText::GetStoryOfPar(std::int32_t Par) { return Doc.GetStoryOfPar(Par); }

std::int32_t TDocSearchText::GetMainAndNotesLastPar() {
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  return range.EndPos.Par;
}

std::int32_t TDocSearchText::GetNoteKindAt(std::int32_t Par, std::int32_t Offset) {
  const TField* f = FindFieldAt(Doc, {Par, Offset, 0, 0}, FieldKindNoteReference);
  if (!f || f->Range.StartPos.Par != Par || f->Range.StartPos.Offset != Offset) return 0;
  const bool endnote = f->NoteText ? f->NoteText->IsEndnote : f->IsEndnote;
  return endnote ? 2 : 1;
}

const TParFormat& TDocSearchText::GetParFormat(std::int32_t Par) {
  return Par >= 0 && Par < Doc.GetParCount() ? Doc.GetPar(Par)->ParFormat : DefaultParFormat;
}

void TDocSearchText::GetCharFormatInPar(std::int32_t Par, std::int32_t Offset, TCharFormat& Format) {
  if (Par < 0 || Par >= Doc.GetParCount()) {
    Format = DefaultCharFormat;
    return;
  }
  if (Par != FormatPar) {
    // One walk of the stream gives the format of every character.
    FormatRuns.clear();
    FormatPar = Par;
    const TMemory& c = Doc.GetPar(Par)->Content;
    TCharFormat running = DefaultCharFormat;
    std::int32_t offset = 0;
    auto passChars = [&](std::int32_t n) {
      if (FormatRuns.empty() || !CharFormatsEqual(FormatRuns.back().second, running))
        FormatRuns.emplace_back(offset, running);
      offset += n;
    };
    for (std::int32_t pos = 0; pos < c.Size;) {
      if (c.Data[pos] != 0) {
        const std::int32_t end = ContentRunEnd(c, pos);
        passChars(end - pos);
        pos = end;
        continue;
      }
      if (pos + ContentRecordSize > c.Size) break;
      const TContentRecord r = ReadContentRecord(c.Data, pos);
      if (IsCharCode(r.Code))
        passChars(1);
      else if (r.Code <= ccLastFormat)
        running.Field(r.Code) = r.GetValue();
      pos += ContentRecordSize;
    }
    if (FormatRuns.empty()) FormatRuns.emplace_back(0, running);
  }
  // The run that holds Offset (offsets past the text take the last character's).
  auto after = std::upper_bound(FormatRuns.begin(), FormatRuns.end(), Offset,
                                [](std::int32_t o, const std::pair<std::int32_t, TCharFormat>& run) { return o < run.first; });
  Format = after == FormatRuns.begin() ? FormatRuns.front().second : std::prev(after)->second;
}

bool TDocSearchText::FontFacesEqual(std::int32_t FontA, std::int32_t FontB) { return SameFontFace(FontA, FontB); }
