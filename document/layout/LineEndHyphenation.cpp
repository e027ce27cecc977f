// The automatic hyphenation attempt at a line end.
#include "document/layout/LineEndHyphenation.h"

#include <algorithm>

#include "core/text/CharClasses.h"
#include "core/text/Languages.h"
#include "document/layout/Layout.h"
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
    if (par->CharText().Data[i] == scOptionalHyphen) continue;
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
  if (!Line.Par) return 0;
  for (std::int32_t i = std::min(Line.Index, Line.Par->GetLineCount()) - 1; i >= 0; --i) {
    if (!(Line.Par->GetLine(i)->Flags & lnHyphenated)) break;
    ++n;
  }
  return n;
}

// The word's lookup text and the paragraph offset of each of its letters:
// apostrophes end the word in elision languages; English drops an ending
// apostrophe (after n it becomes g) and an ending 's. False when nothing is
// left to look up.
bool lookupText(TDoc& Doc, const TTextSpan& Word, std::int32_t LineEnd, std::int32_t Language, std::string& Text,
                std::vector<std::int32_t>& Offsets) {
  const TLineEndHyphenationServices& s = LineEndHyphenationServices();
  wordText(Doc, Word, Text, Offsets);
  if (s.IsElisionLang && s.IsElisionLang(Language)) {
    // Apostrophes separate: the part after the last one before the line end.
    std::size_t cut = 0;
    for (std::size_t k = 0; k < Text.size() && Offsets[k] < LineEnd; ++k)
      if (isApostrophe(Text[k])) cut = k + 1;
    Text.erase(0, cut);
    Offsets.erase(Offsets.begin(), Offsets.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::size_t k = 0; k < Text.size(); ++k)
      if (isApostrophe(Text[k])) {
        Text.resize(k);
        Offsets.resize(k);
        break;
      }
  }
  if ((Language & 0x3FF) == PrimaryEnglish && Text.size() >= 2) {
    const std::size_t n = Text.size();
    if (isApostrophe(Text[n - 1])) {
      if (Text[n - 2] == 'n' || Text[n - 2] == 'N') {
        Text[n - 1] = 'g';  // huntin' is looked up as hunting
      } else {
        Text.pop_back();
        Offsets.pop_back();
      }
    } else if ((Text[n - 1] == 's' || Text[n - 1] == 'S') && isApostrophe(Text[n - 2])) {
      Text.resize(n - 2);
      Offsets.resize(n - 2);
    }
  }
  return !Text.empty();
}

// The language of a word: that of its second character; 0 for none.
std::int32_t wordLanguage(TDoc& Doc, const TTextSpan& Word) {
  TCharFormat format;
  Doc.GetRawCharFormatAt(Word.Pos.Par, Word.Pos.Offset + 1, format);
  if (format.Language == LangNone || format.Language == LangNotSet) return 0;
  return format.Language;
}

// A word of a web or e-mail address or of a file path.
bool inLinkOrPath(TDoc& Doc, const TTextSpan& Word) {
  TTextSpan link;
  GetLinkOrPathAt(Doc, Word.Pos, link);
  return link.Length > 0;
}

// Step 3 for one word: true when it gives points.
bool tryWord(TDoc& Doc, const TTextSpan& Word, std::int32_t LineEnd, std::int32_t LastOpp,
             std::vector<std::int32_t>& Points) {
  const TLineEndHyphenationServices& s = LineEndHyphenationServices();
  if (Word.Length <= 1 || Word.Pos.Offset >= LineEnd || Word.Pos.Offset + Word.Length <= LastOpp) return false;
  if (inLinkOrPath(Doc, Word)) return false;
  const TPar* par = Doc.GetPar(Word.Pos.Par);
  for (std::int32_t i = Word.Pos.Offset + 1; i < LineEnd && i < par->GetLength(); ++i)
    if (par->CharText().Data[i] == scOptionalHyphen) return false;
  const std::int32_t language = wordLanguage(Doc, Word);
  if (language == 0) return false;
  const std::int32_t lang = language & 0x3FF;
  std::string text;
  std::vector<std::int32_t> offsets;
  if (!lookupText(Doc, Word, LineEnd, language, text, offsets)) return false;
  if (static_cast<std::int32_t>(text.size()) > MaxHyphenatedWordLength) return false;
  if (!s.HasData(lang)) return false;
  std::vector<std::int32_t> positions;
  s.Hyphenate(lang, text, positions);
  if (positions.empty()) return false;
  if (!Doc.Hyphenation.Capitals && s.IsAllUpper && s.IsAllUpper(text)) return false;
  for (std::int32_t p : positions)
    if (p > 0 && p < static_cast<std::int32_t>(offsets.size())) Points.push_back(offsets[static_cast<std::size_t>(p - 1)] + 1);
  return !Points.empty();
}

// The query open for a line of one document, or none.
TLineEndQuery* openQuery = nullptr;
const TDoc* openQueryDoc = nullptr;

bool queriedLine(const TDoc& Doc, const TLine& Line) {
  return openQuery && openQueryDoc == &Doc && Line.Par && Line.Par->Index == openQuery->Par &&
         Line.Index == openQuery->Line;
}

// The word at the end of the queried line: no automatic hyphenation, no
// widening; a hit lets every letter but the last end the line with a hyphen,
// so that the line shows how much of the word fits.
void queryWord(TDoc& Doc, const TLine& Line, std::int32_t WordFrom, std::vector<std::int32_t>& Points) {
  const TLineEndHyphenationServices& s = LineEndHyphenationServices();
  TLineEndQuery& q = *openQuery;
  const std::int32_t lineEnd = Line.FirstChar + Line.CharCount(), lastOpp = Line.FirstChar + WordFrom;
  TTextSpan word;
  GetWordAt(Doc, TTextPos{q.Par, lineEnd, 0, 0}, word);
  if (word.Length <= 1 || word.Pos.Offset >= lineEnd || word.Pos.Offset + word.Length <= lastOpp) return;
  if (inLinkOrPath(Doc, word)) return;
  const std::int32_t language = wordLanguage(Doc, word);
  if (language == 0) return;
  std::string text;
  std::vector<std::int32_t> offsets;
  if (!lookupText(Doc, word, lineEnd, language, text, offsets)) return;
  if (word.Length <= 3 || lineEnd - word.Pos.Offset < 2) return;
  if (static_cast<std::int32_t>(text.size()) > MaxHyphenatedWordLength) return;
  const std::int32_t lang = language & 0x3FF;
  q.Positions.clear();
  if (s.HasData && s.Hyphenate && s.HasData(lang)) s.Hyphenate(lang, text, q.Positions);
  q.Hit = true;
  q.Language = language;
  q.WordStart = offsets.front();
  q.WordLength = offsets.back() + 1 - offsets.front();
  q.Offsets = offsets;
  q.Text.clear();
  for (std::int32_t at : offsets) {
    std::u16string one;
    GetRangeText(Doc, TTextSpan{{q.Par, at, 0, 0}, 1}, 0, one);
    q.Text += one;
  }
  for (std::size_t k = 0; k + 1 < offsets.size(); ++k) Points.push_back(offsets[k] + 1);
}

}  // namespace

TLineEndHyphenationServices& LineEndHyphenationServices() {
  static TLineEndHyphenationServices services;
  return services;
}

void HyphenateLineEndWord(TDoc& Doc, const TLine& Line, std::int32_t WordFrom, std::vector<std::int32_t>& Points) {
  if (queriedLine(Doc, Line)) {
    queryWord(Doc, Line, WordFrom, Points);
    return;
  }
  const TLineEndHyphenationServices& s = LineEndHyphenationServices();
  if (!s.HasData || !s.Hyphenate || !Line.Par) return;
  const TPar* par = Line.Par;
  if (par->ParFormat().NoHyphenation || !Doc.Hyphenation.Auto) return;
  if (Doc.Hyphenation.ConsecutiveLimit > 0 && hyphenatedLinesAbove(Line) >= Doc.Hyphenation.ConsecutiveLimit) return;
  const std::int32_t parIndex = par->Index;
  if (parIndex < 0 || parIndex >= Doc.GetParCount() || Doc.GetPar(parIndex) != par) return;
  const std::int32_t lineEnd = Line.FirstChar + Line.CharCount(), lastOpp = Line.FirstChar + WordFrom;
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
    while (start > lastOpp && start > 0 && WordSeparators[par->CharText().Data[start - 1]]) {
      --start;
      moved = true;
    }
    if (!moved || start <= lastOpp) return;
    at = start - 1;
  }
}

bool QueryLineEndWord(TDoc& Doc, std::int32_t Par, std::int32_t Offset, TLineEndQuery& Query) {
  if (Par < 0 || Par >= Doc.GetParCount()) return false;
  TPar* p = Doc.GetPar(Par);
  if (p->GetLineCount() == 0) PaginateThroughPar(Doc, Par);
  const std::int32_t line = p->FindLine(Offset, 0, false);
  if (line < 0) return false;
  Query = TLineEndQuery{};
  Query.Par = Par;
  Query.Line = line;
  // Laid out with the query open, then again without it.
  const auto relayout = [&] {
    ReformatPar(Doc, Par);
    Doc.SetFlag(mfKeepCurrentCharFormat, true);
    Doc.RefreshAfterOperation();
    Doc.SetFlag(mfKeepCurrentCharFormat, false);
    if (Doc.GetPar(Par)->GetLineCount() == 0) PaginateThroughPar(Doc, Par);
  };
  openQuery = &Query;
  openQueryDoc = &Doc;
  try {
    relayout();
  } catch (...) {
    openQuery = nullptr;
    openQueryDoc = nullptr;
    throw;
  }
  openQuery = nullptr;
  openQueryDoc = nullptr;
  p = Doc.GetPar(Par);
  if (line >= p->GetLineCount()) return false;
  const TLine* l = p->GetLine(line);
  Query.LineStart = l->FirstChar;
  Query.LineLength = l->CharCount();
  // The letters of the word that fit on the line with a hyphen.
  const std::int32_t lineEnd = l->FirstChar + l->CharCount();
  Query.Fit = static_cast<std::int32_t>(
      std::count_if(Query.Offsets.begin(), Query.Offsets.end(), [&](std::int32_t At) { return At < lineEnd; }));
  if (Query.Hit && lineEnd - Query.WordStart < 2) Query.Hit = false;
  relayout();
  return true;
}
