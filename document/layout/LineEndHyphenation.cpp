// The automatic hyphenation attempt at a line end.
#include "document/layout/LineEndHyphenation.h"

#include "core/text/CharClasses.h"
#include "core/text/Languages.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"

namespace {

constexpr std::int32_t PrimaryEnglish = 9;

bool isApostrophe(char C) { return C == '\'' || C == '`' || C == '\x91' || C == '\x92'; }

// The word's 8-bit text without its optional hyphens, with the paragraph
// offset of each of its characters.
void wordText(TDoc& Doc, const TTextSpan& Word, std::string& Text, std::vector<std::int32_t>& Offsets) {
  Text.clear();
  Offsets.clear();
  const TPar* par = Doc.GetPar(Word.Pos.Par);
  for (std::int32_t i = Word.Pos.Offset; i < Word.Pos.Offset + Word.Length && i < par->GetLength(); ++i) {
    if (par->CharText.Data[i] == scOptionalHyphen) continue;
    std::string one;
    GetSpanText8(Doc, TTextSpan{{Word.Pos.Par, i, 0, 0}, 1}, one);
    if (one.size() != 1) continue;
    Text += one;
    Offsets.push_back(i);
  }
}

// Hyphenated lines directly above the line in its paragraph.
std::int32_t hyphenatedLinesAbove(const TLine& Line) {
  std::int32_t n = 0;
  if (!Line.Par || !Line.Par->Lines) return 0;
  for (std::int32_t i = std::min(Line.Index, Line.Par->GetLineCount()) - 1; i >= 0; --i) {
    if (!(Line.Par->GetLine(i)->Flags & lnHyphenated)) break;
    ++n;
  }
  return n;
}

// Step 3 for one word: true when it gives points.
bool tryWord(TDoc& Doc, const TTextSpan& Word, std::int32_t LineEnd, std::int32_t LastOpp,
             std::vector<std::int32_t>& Points) {
  const TLineEndHyphenationServices& s = LineEndHyphenationServices();
  if (Word.Length <= 1 || Word.Pos.Offset >= LineEnd || Word.Pos.Offset + Word.Length <= LastOpp) return false;
  TTextSpan link;
  GetLinkOrPathAt(Doc, Word.Pos, link);
  if (link.Length > 0) return false;
  const TPar* par = Doc.GetPar(Word.Pos.Par);
  for (std::int32_t i = Word.Pos.Offset + 1; i < LineEnd && i < par->GetLength(); ++i)
    if (par->CharText.Data[i] == scOptionalHyphen) return false;
  TCharFormat format;
  Doc.GetRawCharFormatAt(Word.Pos.Par, Word.Pos.Offset + 1, format);
  if (format.Language == LangNone || format.Language == LangNotSet) return false;
  const std::int32_t lang = format.Language & 0x3FF;
  std::string text;
  std::vector<std::int32_t> offsets;
  wordText(Doc, Word, text, offsets);
  if (s.IsElisionLang && s.IsElisionLang(format.Language)) {
    // Apostrophes separate: the part after the last one before the line end.
    std::size_t cut = 0;
    for (std::size_t k = 0; k < text.size() && offsets[k] < LineEnd; ++k)
      if (isApostrophe(text[k])) cut = k + 1;
    text.erase(0, cut);
    offsets.erase(offsets.begin(), offsets.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::size_t k = 0; k < text.size(); ++k)
      if (isApostrophe(text[k])) {
        text.resize(k);
        offsets.resize(k);
        break;
      }
  }
  if (lang == PrimaryEnglish && text.size() >= 2) {
    const std::size_t n = text.size();
    if (isApostrophe(text[n - 1])) {
      if (text[n - 2] == 'n' || text[n - 2] == 'N') {
        text[n - 1] = 'g';  // huntin' is looked up as hunting
      } else {
        text.pop_back();
        offsets.pop_back();
      }
    } else if ((text[n - 1] == 's' || text[n - 1] == 'S') && isApostrophe(text[n - 2])) {
      text.resize(n - 2);
      offsets.resize(n - 2);
    }
  }
  if (text.empty() || static_cast<std::int32_t>(text.size()) > MaxHyphenatedWordLength) return false;
  if (!s.HasData(lang)) return false;
  std::vector<std::int32_t> positions;
  s.Hyphenate(lang, text, positions);
  if (positions.empty()) return false;
  if (!Doc.Hyphenation.Capitals && s.IsAllUpper && s.IsAllUpper(text)) return false;
  for (std::int32_t p : positions)
    if (p > 0 && p < static_cast<std::int32_t>(offsets.size())) Points.push_back(offsets[static_cast<std::size_t>(p - 1)] + 1);
  return !Points.empty();
}

}  // namespace

TLineEndHyphenationServices& LineEndHyphenationServices() {
  static TLineEndHyphenationServices services;
  return services;
}

void HyphenateLineEndWord(TDoc& Doc, const TLine& Line, std::int32_t WordFrom, std::vector<std::int32_t>& Points) {
  const TLineEndHyphenationServices& s = LineEndHyphenationServices();
  if (!s.HasData || !s.Hyphenate || !Line.Par) return;
  const TPar* par = Line.Par;
  if (par->ParFormat.NoHyphenation || !Doc.Hyphenation.Auto) return;
  if (Doc.Hyphenation.ConsecutiveLimit > 0 && hyphenatedLinesAbove(Line) >= Doc.Hyphenation.ConsecutiveLimit) return;
  const std::int32_t parIndex = par->Index;
  if (parIndex < 0 || parIndex >= Doc.GetParCount() || Doc.GetPar(parIndex) != par) return;
  const std::int32_t lineEnd = Line.FirstChar + Line.CharCount, lastOpp = Line.FirstChar + WordFrom;
  std::int32_t at = lineEnd;
  for (;;) {
    TTextSpan word;
    GetWordAt(Doc, TTextPos{parIndex, at, 0, 0}, word);
    if (tryWord(Doc, word, lineEnd, lastOpp, Points)) return;
    Points.clear();
    if (word.Length <= 1) return;
    // Widen to the left over the separators before the word.
    std::int32_t start = word.Pos.Offset;
    bool moved = false;
    while (start > lastOpp && start > 0 && WordSeparators[par->CharText.Data[start - 1]]) {
      --start;
      moved = true;
    }
    if (!moved || start <= lastOpp) return;
    at = start - 1;
  }
}
