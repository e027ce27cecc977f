/*
 * Decodes paragraph content streams into UTF-16 for pattern matching, one unit per character
 * position, so an offset found in the text is also an offset in the paragraph. Decoded texts are
 * kept for each paragraph read, while character formats are kept as runs for the latest paragraph
 * asked only. Both caches fill on demand and Invalidate drops them together. Text, separator and
 * format queries answer paragraph numbers out of range with an empty, separator or default result.
 */
#include "ui/panels/find/DocSearchText.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/containers/List.h"
#include "core/containers/PooledList.h"
#include "core/text/CharClasses.h"
#include "document/model/ByteUnits.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"

namespace {

void readParText(TPar& p, std::u16string& out, std::vector<bool>& symbols) {
  out.clear();
  out.reserve(static_cast<std::size_t>(p.GetLength()));
  const TMemory& c = p.Content;
  // Every font's code page is a single-byte one: a byte is one character.
  const std::array<char16_t, 256>* units = &ByteUnitsOfFont(DefaultCharFormat.Font);
  // A byte's meaning depends on the last font record before it, so the walk must go in stream
  // order. Records that are neither text nor characters add nothing and leave the offsets aligned.
  for (TContentCursor k(c); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      for (const char b : k.Text()) out += (*units)[static_cast<std::uint8_t>(b)];
    } else if (k.Code() == cfFont) {
      units = &ByteUnitsOfFont(k.Value());
    } else if (k.IsCharRecord()) {
      // A graphic (^g) is a picture or an object alike.
      const char16_t unit = WideCharOfRecord(k.Code(), k.Value());
      out += unit == ctObject ? static_cast<char16_t>(ctPicture) : unit;
    }
  }
  // The positions of symbol-font characters (none, the usual case, costs nothing).
  symbols.clear();
  const TPooledList offsets(p.GetSymbolCharOffsets());
  // Symbols stays empty when there are none, so readers must test for that before indexing.
  if (offsets->Count > 0) symbols.assign(out.size(), false);
  for (std::int32_t i = 0; i < offsets->Count; ++i) {
    const auto o = static_cast<std::size_t>(offsets->GetInt(i));
    if (o < symbols.size()) symbols[o] = true;
  }
}

}  // namespace

void TDocSearchText::Invalidate() {
  Texts.clear();
  // No valid paragraph is -1, so the next format query rebuilds FormatRuns.
  FormatPar = -1;
}

std::int32_t TDocSearchText::GetParCount() const { return Doc.GetParCount(); }

TDocSearchText::TParText& TDocSearchText::Read(std::int32_t Par) {
  // Par must be checked by the caller. Map elements don't move when others are added, so views
  // into a text last until Invalidate.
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
  // Positions outside the text count as separators, which lets a whole word end at a paragraph's
  // edge.
  if (Offset < 0 || static_cast<std::size_t>(Offset) >= t.Text.size()) return true;
  if (!t.Symbols.empty() && t.Symbols[static_cast<std::size_t>(Offset)]) return true;
  const TPar* p = Doc.GetPar(Par);
  // The class is tested on the paragraph's own byte, not on the decoded unit.
  const std::uint8_t c = Offset < p->GetLength() ? p->CharAt(Offset) : 2;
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
  // The field must start exactly here, so later positions within a reference give 0. An endnote
  // gives 2, another note 1.
  if (!f || f->Range.StartPos.Par != Par || f->Range.StartPos.Offset != Offset) return 0;
  const bool endnote = f->NoteText ? f->NoteText->IsEndnote : f->IsEndnote;
  return endnote ? 2 : 1;
}

const TParFormat& TDocSearchText::GetParFormat(std::int32_t Par) {
  return Par >= 0 && Par < Doc.GetParCount() ? Doc.GetPar(Par)->ParFormat() : DefaultParFormat;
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
    // Adds a run only when the format differs from the last run's. Three plain characters, a bold
    // record and two more characters give runs at 0 and 3; offset 2 then finds the plain run,
    // offset 4 the bold one.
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
    // A paragraph without characters still gets one run, with the format left by its records, so
    // the lookup below can rely on a first run.
    if (FormatRuns.empty()) FormatRuns.emplace_back(0, running);
  }
  // The run that holds Offset (offsets past the text take the last character's).
  auto after = std::upper_bound(FormatRuns.begin(), FormatRuns.end(), Offset,
                                [](std::int32_t o, const std::pair<std::int32_t, TCharFormat>& run) { return o < run.first; });
  // Only a negative offset lands before the first run, and it takes that run's format.
  Format = after == FormatRuns.begin() ? FormatRuns.front().second : std::prev(after)->second;
}

bool TDocSearchText::FontFacesEqual(std::int32_t FontA, std::int32_t FontB) { return SameFontFace(FontA, FontB); }
