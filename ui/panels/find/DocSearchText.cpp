#include "ui/panels/find/DocSearchText.h"

#include <algorithm>
#include <iterator>

#include "core/containers/List.h"
#include "core/text/CharClasses.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "platform/nls/CodePages.h"

namespace {

void readParText(TPar& p, std::u16string& out, std::vector<bool>& symbols) {
  out.clear();
  const TMemory& c = p.Content;
  std::int32_t font = DefaultCharFormat.Font;
  for (TContentCursor k(c); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      const std::string_view run = k.Text();
      const auto n = static_cast<int>(run.size());
      std::u16string w(run.size(), u'\0');
      const int got = MultiByteToWideChar(CodePageOfFont(font), MB_PRECOMPOSED, run.data(), n,
                                          reinterpret_cast<WCHAR*>(w.data()), n);
      // One character per position: a conversion that changes the count keeps the bytes.
      if (got == n) {
        out += w;
      } else {
        for (const char b : run) out += static_cast<char16_t>(static_cast<std::uint8_t>(b));
      }
    } else if (k.Code() == cfFont) {
      font = k.Value();
    } else if (k.IsCharRecord()) {
      // A graphic (^g) is a picture or an object alike.
      const char16_t unit = WideCharOfRecord(k.Code(), k.Value());
      out += unit == ctObject ? static_cast<char16_t>(ctPicture) : unit;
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
    for (TContentCursor k(c); !k.AtEnd(); k.Next()) {
      if (k.AtText())
        passChars(static_cast<std::int32_t>(k.Text().size()));
      else if (k.IsCharRecord())
        passChars(1);
      else
        ApplyFormatRecord(running, k.Code(), k.Value());
    }
    if (FormatRuns.empty()) FormatRuns.emplace_back(0, running);
  }
  // The run that holds Offset (offsets past the text take the last character's).
  auto after = std::upper_bound(FormatRuns.begin(), FormatRuns.end(), Offset,
                                [](std::int32_t o, const std::pair<std::int32_t, TCharFormat>& run) { return o < run.first; });
  Format = after == FormatRuns.begin() ? FormatRuns.front().second : std::prev(after)->second;
}

bool TDocSearchText::FontFacesEqual(std::int32_t FontA, std::int32_t FontB) { return SameFontFace(FontA, FontB); }
