// Reading, writing and searching lexicons.
#include "proofing/Lexicon.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "codecs/inflate/Inflater.h"
#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/utils/Utils.h"
#include "platform/nls/Nls.h"
#include "proofing/WordCase.h"

namespace {

// The caller checks the length: At + 4 must lie within B. The step through uint8_t keeps bytes of
// 0x80 and up from being sign-extended.
std::uint32_t readLittleEndian32(std::string_view B, std::size_t At) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 3])) << 24;
}

void appendLittleEndian32(std::string& Out, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) Out += static_cast<char>((V >> (8 * i)) & 0xFF);
}

}  // namespace

TSpellcheckLexicon::TSpellcheckLexicon() {
  // NoLexiconEntry marks a first byte that no entry starts with; searchEntries then gives up
  // without comparing anything.
  std::fill(std::begin(FirstIndex), std::end(FirstIndex), NoLexiconEntry);
  std::fill(std::begin(LastIndex), std::end(LastIndex), NoLexiconEntry);
}

// A zlib stream of exactly Size bytes, inflated a chunk at a time (a
// lexicon's body is read as it comes, never held whole).
struct TCompressedLexiconReader::TBodyReader {
  TBodyReader(std::string_view Packed, std::uint32_t Size) : size(Size) { inflater.SetInput(Packed.data(), Packed.size()); }

  // Appends the next bytes to Out: false once the stream has ended or broken.
  bool Next(std::string& Out) {
    if (ended || broken) return false;
    constexpr std::size_t chunk = 64 << 10;
    // Out is grown by a full chunk and then cut back to what was produced, so the bytes already in
    // it, an entry still waiting for its end, stay in front.
    const std::size_t old = Out.size();
    Out.resize(old + chunk);
    std::size_t produced = 0;
    const TInflateStep step = inflater.Step(Out.data() + old, chunk, produced);
    Out.resize(old + produced);
    if (step == TInflateStep::Ended) ended = true;
    // A stream cut short stops making progress (Stalled).
    else if (step != TInflateStep::Going) broken = true;
    // Going past the declared size stops the stream at once, so a small input that inflates
    // enormously costs at most about one chunk beyond that size.
    if (inflater.TotalOut() > size) broken = true;
    // The call that reaches the end still returns true, because it may have delivered bytes; the
    // next one returns false.
    return !broken;
  }
  // The whole stream was read: it ended after exactly Size bytes.
  bool Complete() const { return ended && !broken && inflater.TotalOut() == size; }

  TInflater inflater;
  std::uint32_t size;
  bool ended = false, broken = false;
};

TCompressedLexiconReader::TCompressedLexiconReader(TSpellcheckLexicon& Lexicon, std::string_view Bytes)
    : lexicon(Lexicon), bytes(Bytes) {}

TCompressedLexiconReader::~TCompressedLexiconReader() = default;

// Leaves the lexicon empty but consistent: no text, no first bytes, and a WordIndex holding just
// the closing offset. The result is kept, so later calls of Read return Damaged without reading
// on.
TCompressedLexiconReader::TLoad TCompressedLexiconReader::fail() {
  TSpellcheckLexicon& l = lexicon;
  l.WordCount = 0;
  l.TextSize = 0;
  l.Text.clear();
  l.WordIndex.assign(1, 0);
  std::fill(std::begin(l.FirstIndex), std::end(l.FirstIndex), NoLexiconEntry);
  std::fill(std::begin(l.LastIndex), std::end(l.LastIndex), NoLexiconEntry);
  result = TLoad::Damaged;
  return TLoad::Damaged;
}

// Reads the 24 bytes of the header: signature, number of entries, body size, text size and LCID,
// four bytes each, then the extras byte at 20 and three unused ones. Any value returned ends the
// load; nullopt means that the entries can be read. The lexicon is not touched until the header
// has passed its checks.
std::optional<TCompressedLexiconReader::TLoad> TCompressedLexiconReader::begin() {
  if (bytes.size() < 24 || readLittleEndian32(bytes, 0) != CompressedLexiconSignature) return result = TLoad::NotCompressed;
  wordCount = readLittleEndian32(bytes, 4);
  const std::uint32_t bodySize = readLittleEndian32(bytes, 8);
  textSize = readLittleEndian32(bytes, 12);
  const std::uint32_t lcid = readLittleEndian32(bytes, 16);
  const bool extras = bytes[20] != 0;
  // The sizes are limited before they are used to reserve memory. An entry takes at least one byte
  // of text, so more entries than bytes cannot be right.
  if (bodySize > MaxLexiconBytes || textSize > MaxLexiconBytes || wordCount > textSize) return result = TLoad::Damaged;
  // A language the comparison does not know could not order the entries.
  if (CompareStringA(lcid, NORM_IGNORECASE | SORT_STRINGSORT, "a", 1, "b", 1) != CSTR_LESS_THAN)
    return result = TLoad::Damaged;
  body = std::make_unique<TBodyReader>(bytes.substr(24), bodySize);

  TSpellcheckLexicon& l = lexicon;
  l.IsText = 0;
  l.LCID = static_cast<std::int32_t>(lcid);
  l.HasExtras = extras;
  l.WordCount = static_cast<std::int32_t>(wordCount);
  l.TextSize = static_cast<std::int32_t>(textSize);
  // Room for all, filled as the entries come: a lexicon read in portions
  // touches its memory a portion at a time.
  l.Text.clear();
  l.Text.reserve(textSize + 4);
  // Remembered lookups are entry numbers of the old contents.
  l.ForgetLookups();
  l.WordIndex.clear();
  l.WordIndex.reserve(wordCount + 1);
  std::fill(std::begin(l.FirstIndex), std::end(l.FirstIndex), NoLexiconEntry);
  std::fill(std::begin(l.LastIndex), std::end(l.LastIndex), NoLexiconEntry);
  more = body->Next(chunk);
  return std::nullopt;
}

// Takes in at most Entries further entries and returns nullopt while there is more to come. The
// position, the unread bytes and the entry before are kept in the reader, so the next call goes on
// where this one stopped. Once there is a result, it is returned again without work.
std::optional<TCompressedLexiconReader::TLoad> TCompressedLexiconReader::Read(std::uint32_t Entries) {
  if (result) return result;
  if (!body)
    if (auto r = begin()) return r;
  TSpellcheckLexicon& l = lexicon;
  TCompareLocaleScope scope(l.LCID);
  // Each entry is written straight into Text. The entry before it is there
  // too, but with its first character as stored (before the toggle) kept
  // aside, as a prefix counts it.
  for (std::uint32_t read = 0; read < Entries && (pos < chunk.size() || more);) {
    // A whole entry: its prefix byte, the first byte of its suffix (part of
    // it whatever its value) and the 0x7F that ends it.
    const bool hasPrefix = n > 0 && pos < chunk.size() && static_cast<std::uint8_t>(chunk[pos]) <= 0x3F;
    const std::size_t from = pos + (hasPrefix ? 1 : 0);
    const std::size_t end = from + 1 < chunk.size() ? chunk.find('\x7F', from + 1) : std::string::npos;
    if (end == std::string::npos) {
      // The entry is cut off by the end of the chunk. What has been used is dropped, more is
      // appended, and the same entry is tried again from its start; with nothing more to come the
      // body is damaged.
      if (!more) return fail();
      chunk.erase(0, pos);
      pos = 0;
      more = body->Next(chunk);
      continue;
    }
    if (n == wordCount) return fail();  // more entries than declared
    const std::size_t prefix = hasPrefix ? static_cast<std::uint8_t>(chunk[pos]) : 0;
    // The prefix is copied from the entry before and cannot be longer than it.
    if (prefix > previousLength) return fail();
    std::size_t suffix = end - from;
    // A zero just before the end mark is no text: it says that the case of the first letter is to
    // be changed.
    const bool toggle = chunk[end - 1] == '\0';
    if (toggle) --suffix;
    const std::size_t length = prefix + suffix;
    // A zero inside an entry would end it early for Entry, which measures with strlen.
    if (length == 0 || std::memchr(chunk.data() + from, '\0', suffix)) return fail();
    if (text + length + 1 > textSize) return fail();  // more text than declared
    l.Text.resize(text + length + 1);  // within the room reserved
    char* entry = l.Text.data() + text;
    if (prefix > 0) {
      std::memcpy(entry, l.Text.data() + previous, prefix);
      // Text holds the entry before with its case already changed, while prefixes count its stored
      // form. After "Apple", stored as "apple", the entry "apply" has prefix 4: "Appl" is copied,
      // and this puts the small "a" back.
      entry[0] = previousFirst;
    }
    std::memcpy(entry + prefix, chunk.data() + from, suffix);
    pos = end + 1;
    // The characters after the first that the prefix repeats were counted with the entry before.
    for (std::size_t i = std::max<std::size_t>(prefix, 1); i < length; ++i) present[static_cast<std::uint8_t>(entry[i])] = true;
    previous = text;
    previousLength = length;
    // Kept before the change of case below, for the next entry's prefix.
    previousFirst = entry[0];
    if (toggle) {
      const auto c = static_cast<std::uint8_t>(entry[0]);
      const std::uint8_t upper = UpperChar8(c);
      entry[0] = static_cast<char>(upper != c ? upper : LowerChar8(c));
    }
    const auto b = static_cast<std::uint8_t>(entry[0]);
    present[b] = true;
    l.WordIndex.push_back(static_cast<std::uint32_t>(text));
    text += length + 1;
    // Entries come in sorted order, so the first and last number seen for a first byte bound the
    // part that searchEntries has to look through.
    if (l.FirstIndex[b] == NoLexiconEntry) l.FirstIndex[b] = static_cast<std::int32_t>(n);
    l.LastIndex[b] = static_cast<std::int32_t>(n);
    ++n;
    ++read;
  }
  // The number asked for is reached but the body is not at its end, so the totals cannot be judged
  // yet.
  if (pos < chunk.size() || more) return std::nullopt;
  // The stream, the number of entries and the text length must each come out exactly as the header
  // declares; a body that stops early at an entry's end is caught only here.
  if (!body->Complete() || n != wordCount || text != textSize) return fail();
  // One offset past the last entry, so that WordIndex[i + 1] also gives the last entry's end.
  l.WordIndex.push_back(textSize);
  l.Text.resize(textSize + 4);

  // Both cases of a letter index one run.
  for (int c = 32; c < 256; ++c) {
    const std::uint8_t u = UpperChar8(static_cast<std::uint8_t>(c)), lower = LowerChar8(static_cast<std::uint8_t>(c));
    if (u == lower) continue;
    // The search ignores case, so "apple" must also find entries under "A". With "A" at 0 to 40
    // and "a" at 3 to 55, both get 0 to 55. If one case has no entries it takes over the other's
    // range; if neither has, both stay NoLexiconEntry.
    if (l.FirstIndex[u] == NoLexiconEntry) {
      l.FirstIndex[u] = l.FirstIndex[lower];
      l.LastIndex[u] = l.LastIndex[lower];
    } else if (l.FirstIndex[lower] != NoLexiconEntry) {
      l.FirstIndex[u] = std::min(l.FirstIndex[u], l.FirstIndex[lower]);
      l.LastIndex[u] = std::max(l.LastIndex[u], l.LastIndex[lower]);
    }
    l.FirstIndex[lower] = l.FirstIndex[u];
    l.LastIndex[lower] = l.LastIndex[u];
  }

  l.Alphabet.Clear();
  l.Alphabet.Lang = l.LCID;
  // The bytes found in the entries become the letters that MatchWildcard tries; control characters
  // such as the tab are left out. The list has to be sorted, because MatchWildcard halves it.
  for (int c = 32; c < 256; ++c)
    if (present[c]) l.Alphabet.Add(std::string(1, static_cast<char>(c)));
  l.Alphabet.SetSorted(true);
  // A tab divides an entry from its replacements. The tabs turn into zeros only now, since
  // prefixes read earlier may repeat them. The length stays the same, so the offsets in WordIndex
  // still hold.
  if (l.HasExtras) std::replace(l.Text.begin(), l.Text.end(), '\t', '\0');
  return result = TLoad::Loaded;
}

TSpellcheckLexicon::TLoad TSpellcheckLexicon::LoadCompressed(std::string_view Bytes) {
  TCompressedLexiconReader reader(*this, Bytes);
  for (;;)
    if (const auto r = reader.Read(std::numeric_limits<std::uint32_t>::max())) return *r;
}

bool TSpellcheckLexicon::LoadText(const std::string& Path, std::int32_t Lang) {
  const std::int64_t size = GetFileSizeByName(Path);
  // The size is tested before loading, so an oversized file is refused without being read.
  if (size < 0 || size > static_cast<std::int64_t>(MaxLexiconBytes)) return false;
  TMemory data;
  try {
    data.LoadFromFile(Path);
  } catch (const std::exception&) {
    return false;
  }
  LoadTextBytes(data.View(), Lang);
  return true;
}

void TSpellcheckLexicon::LoadTextBytes(std::string_view Bytes, std::int32_t Lang) {
  IsText = 1;
  Words.Clear();
  Words.Lang = Lang;
  // Sorting is off while the words are put in by position, and is done once at the end.
  Words.SetSorted(false);
  std::string_view text = Bytes;
  // The text ends at its first zero byte; what follows is ignored.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  // Comment lines go before the sort, so that many of them cost no more than words.
  TStringList lines;
  lines.SetTextStr(text);
  std::int32_t kept = 0;
  Words.SetCount(lines.Count);
  for (std::int32_t i = 0; i < lines.Count; ++i) {
    const std::string& w = lines.Ref(i);
    // Dropped lines leave no gap, since kept only moves on for words: five lines with two comments
    // give three words. Modified is set because the list no longer equals the file.
    if (w.empty() || w[0] == '#' || w[0] == ';') Modified = true;
    else Words.Put(kept++, w);
  }
  Words.SetCount(kept);
  Words.SetSorted(true);
}

// Writes the words alone, one per line in list order, without the comments that loading left out.
// Modified is not reset here.
void TSpellcheckLexicon::SaveText() const {
  std::string out;
  for (std::int32_t i = 0; i < Words.Count; ++i) out += Words.Ref(i) + "\r\n";
  SaveTextToFile(FileName, out);
}

void TSpellcheckLexicon::AddWord(const std::string& Word) {
  Words.Add(Word);
  Modified = true;
}

std::string_view TSpellcheckLexicon::Entry(std::int32_t Index) const {
  const char* p = Text.data() + WordIndex[static_cast<std::size_t>(Index)];
  return std::string_view(p, std::strlen(p));
}

bool TSpellcheckLexicon::HasReplacements(std::int32_t Index) const {
  const auto i = static_cast<std::size_t>(Index);
  // The span up to the next entry is longer than the word and its zero exactly when replacements
  // follow. "teh", a zero, "the" and a zero span 8 bytes, while the word alone needs 4.
  return WordIndex[i + 1] - WordIndex[i] > Entry(Index).size() + 1;
}

// Walks the zero-ended strings between the word and the next entry's offset. The views point into
// Text, so they do not survive a reload of the lexicon.
std::vector<std::string_view> TSpellcheckLexicon::EntryReplacements(std::int32_t Index) const {
  std::vector<std::string_view> out;
  const auto i = static_cast<std::size_t>(Index);
  std::size_t at = WordIndex[i] + Entry(Index).size() + 1;
  while (at < WordIndex[i + 1]) {
    const char* p = Text.data() + at;
    const std::size_t len = std::strlen(p);
    out.emplace_back(p, len);
    at += len + 1;
  }
  return out;
}

// The entries must lie in the order of this comparison, or the halving in searchEntries and
// MatchWildcard misses them. A text lexicon goes by the language of its list, a compressed one by
// its LCID with case ignored.
int TSpellcheckLexicon::CompareText(std::string_view A, std::string_view B) const {
  if (IsText) {
    TCompareLocaleScope scope(Words.Lang);
    return LocaleCompareText(A, B);
  }
  const int r = CompareStringA(static_cast<std::uint32_t>(LCID), NORM_IGNORECASE | SORT_STRINGSORT, A, B);
  return r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
}

std::string_view TSpellcheckLexicon::entryText(std::int32_t Index) const {
  return IsText ? std::string_view(Words.Ref(Index)) : Entry(Index);
}

bool TSpellcheckLexicon::FindEntries(std::string_view Word, std::int32_t& First, std::int32_t& Last) const {
  if (Word.empty()) return false;
  // A text lexicon's words change under it (words added, a list edited): it
  // is searched each time.
  if (IsText) return searchEntries(Word, First, Last);
  if (found_.empty()) found_.resize(foundSlots);
  // Each word has one slot, chosen by its hash; another word with the same slot simply replaces
  // it. The stored word is compared below, so a collision costs a new search and cannot give a
  // wrong answer.
  TFoundEntries& slot = found_[std::hash<std::string_view>()(Word) % foundSlots];
  // The number of entries belongs to the key: a lexicon read in portions grows, and what was or
  // was not found earlier must then be searched again. The 1 keeps the value above zero even with
  // an empty WordIndex.
  const std::size_t entries = WordIndex.size() + 1;
  if (slot.Entries != entries || slot.Word != Word) {
    slot.Word.assign(Word);
    slot.Entries = entries;
    // A miss is remembered too, as an empty range whose last entry lies before its first.
    if (!searchEntries(Word, slot.First, slot.Last)) slot.Last = slot.First - 1;
  }
  if (slot.Last < slot.First) return false;
  First = slot.First;
  Last = slot.Last;
  return true;
}

// A binary search for one equal entry, widened to its neighbours. Word must not be empty, as its
// first byte picks the range; FindEntries sees to that.
bool TSpellcheckLexicon::searchEntries(std::string_view Word, std::int32_t& First, std::int32_t& Last) const {
  std::int32_t lo, hi;
  if (IsText) {
    lo = 0;
    hi = Words.Count - 1;
  } else {
    const auto b = static_cast<std::uint8_t>(Word[0]);
    if (FirstIndex[b] == NoLexiconEntry) return false;
    lo = FirstIndex[b];
    hi = LastIndex[b];
  }
  // lo and hi close in during the search, so the limits for the widening are kept apart.
  const std::int32_t rangeLo = lo, rangeHi = hi;
  // A compressed lexicon's comparison with the word converted once.
  std::optional<TAnsiComparison> withWord;
  if (!IsText) withWord.emplace(static_cast<std::uint32_t>(LCID), NORM_IGNORECASE | SORT_STRINGSORT, Word);
  auto compare = [&](std::int32_t Index) {
    if (!withWord) return CompareText(entryText(Index), Word);
    const int r = withWord->Compare(Entry(Index));
    return r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
  };
  std::int32_t hit = -1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const int c = compare(mid);
    if (c < 0) lo = mid + 1;
    else if (c > 0) hi = mid - 1;
    else {
      hit = mid;
      break;
    }
  }
  if (hit < 0) return false;
  // Entries that differ only in case lie side by side: all of them count.
  First = Last = hit;
  while (First > rangeLo && compare(First - 1) == 0) --First;
  while (Last < rangeHi && compare(Last + 1) == 0) ++Last;
  return true;
}

void TSpellcheckLexicon::MatchWildcard(std::string_view Candidate, std::size_t Position,
                                       const TStringList& TextAlphabet,
                                       const std::function<void(const std::string&)>& OnMatch) const {
  if (Position >= Candidate.size()) return;
  // A text lexicon has no letters of its own, so it is tried with the caller's.
  const TStringList& alphabet = IsText ? TextAlphabet : Alphabet;
  std::int32_t a = 0, b = entryCount() - 1;
  // With the first character fixed, only entries starting with it can match. When the open place
  // is the first character, the whole lexicon is in play.
  if (!IsText && Position > 0) {
    const auto first = static_cast<std::uint8_t>(Candidate[0]);
    if (FirstIndex[first] == NoLexiconEntry) return;
    a = FirstIndex[first];
    b = LastIndex[first];
  }
  TCompareLocaleScope scope(IsText ? Words.Lang : LCID);
  std::string cand(Candidate);
  auto candidate = [&](std::int32_t n) -> const std::string& {
    // Every call writes into the same string, so the reference returned earlier changes with it;
    // two candidates cannot be held at once.
    cand[Position] = alphabet.Ref(n)[0];
    return cand;
  };
  auto matches = [&](std::int32_t Index) {
    // Entries that carry replacements are not offered as matches. The lengths are compared as
    // well, because texts of different length may still compare as equal.
    if (!IsText && HasReplacements(Index)) return false;
    return entryText(Index).size() == Candidate.size();
  };
  struct TRecursion {
    const TSpellcheckLexicon& Lex;
    const TStringList& Alpha;
    std::size_t K;
    decltype(candidate)& Cand;
    decltype(matches)& Fits;
    const std::function<void(const std::string&)>& Report;
    // Matches the sorted entries a to b against the sorted letters c to d. Comparing the middle of
    // both shows which pairs cannot meet, so large parts drop out without a comparison. One part
    // is handled by recursion, the other by the loop.
    void Run(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
      while (a <= b && c <= d) {
        if (a == b) {
          const std::string_view entry = Lex.entryText(a);
          // Also makes sure that the entry is long enough to be read at K.
          if (entry.size() != Cand(c).size()) return;
          const std::uint8_t at = UpperChar8(static_cast<std::uint8_t>(entry[K]));
          for (std::int32_t n = c; n <= d; ++n) {
            if (UpperChar8(static_cast<std::uint8_t>(Alpha.Ref(n)[0])) != at) continue;
            if (Fits(a) && Lex.CompareText(entry, Cand(n)) == 0) Report(std::string(entry));
            return;
          }
          return;
        }
        const std::int32_t m = a + (b - a) / 2, n = c + (d - c) / 2;
        const std::string_view entry = Lex.entryText(m);
        const int cmp = Lex.CompareText(entry, Cand(n));
        if (cmp < 0) {
          // The first alphabet position in [c, n] whose candidate is greater.
          std::int32_t lo = c, hi = n;
          while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (Lex.CompareText(Cand(mid), entry) > 0) hi = mid;
            else lo = mid + 1;
          }
          // Entries after m can only meet letters from lo on, and those up to m only the letters
          // before lo, so the work splits there. Entry m stays in the loop's part, since a letter
          // below n may still match it.
          Run(m + 1, b, lo, d);
          b = m;
          d = lo - 1;
        } else if (cmp > 0) {
          // The last alphabet position in [n, d] whose candidate is smaller.
          std::int32_t lo = n, hi = d;
          while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo + 1) / 2;
            if (Lex.CompareText(Cand(mid), entry) < 0) lo = mid;
            else hi = mid - 1;
          }
          // With "c?t", the entries cat, cup, cut and the letters a, o, u, the middles are "cup"
          // and "cot". "cup" is greater and "o" is the last letter below it, so cat goes with a
          // and o, while cup and cut go on with u. a may stay where it is when two entries are
          // left, but c moves past n, so the loop still ends.
          Run(a, m - 1, c, lo);
          a = m;
          c = lo + 1;
        } else {
          if (Fits(m)) Report(std::string(entry));
          // An equal pair uses up both the entry and the letter; smaller entries go with smaller
          // letters and greater with greater.
          Run(a, m - 1, c, n - 1);
          a = m + 1;
          c = n + 1;
        }
      }
    }
  } recursion{*this, alphabet, Position, candidate, matches, OnMatch};
  // An empty alphabet or lexicon gives an empty range, and nothing is reported.
  recursion.Run(a, b, 0, alphabet.Count - 1);
}

// Writes the form that TCompressedLexiconReader takes apart, so the two must change together.
// Entries must not be empty and must already be in the order of Lcid's comparison: neither side
// sorts them. "Apple" and "apply" become "apple", a zero and 0x7F, then the prefix 4, "y" and
// 0x7F.
std::string WriteCompressedLexicon(const std::vector<std::string>& Entries, std::uint32_t Lcid, bool HasExtras) {
  TCompareLocaleScope scope(static_cast<std::int32_t>(Lcid));
  std::string body, previous;
  std::uint32_t textSize = 0;
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    std::string raw = Entries[i];
    // Counts the entry with its closing zero, just as the reader adds up its text; the two totals
    // must agree.
    textSize += static_cast<std::uint32_t>(raw.size() + 1);
    bool toggle = false;
    const auto c = static_cast<std::uint8_t>(raw[0]);
    const std::uint8_t lower = LowerChar8(c);
    // The letter is stored small only if the way back gives the same byte, since the reader finds
    // it by changing case again.
    if (lower != c && UpperChar8(lower) == c) {
      raw[0] = static_cast<char>(lower);
      toggle = true;
    }
    std::size_t prefix = 0;
    if (i > 0) {
      // The reader expects at least one byte between the prefix and the end mark. The zero of a
      // case change can be that byte; otherwise one character of the word is held back. 0x3F is
      // the largest prefix the reader recognises.
      const std::size_t most = std::min<std::size_t>({previous.size(), toggle ? raw.size() : raw.size() - 1, 0x3F});
      while (prefix < most && raw[prefix] == previous[prefix]) ++prefix;
      const std::string_view suffix = std::string_view(raw).substr(prefix);
      // A suffix starting with "3" (0x33) would itself be read as a prefix, so a prefix byte is
      // written there even when it is 0.
      if (prefix > 0 || suffix.empty() || static_cast<std::uint8_t>(suffix[0]) <= 0x3F)
        body += static_cast<char>(prefix);
    }
    body.append(raw, prefix);
    if (toggle) body += '\0';
    body += '\x7F';
    // The stored form, with its small first letter, is what the next prefix is counted against.
    previous = raw;
  }
  uLongf packedSize = compressBound(static_cast<uLong>(body.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(body.data()),
            static_cast<uLong>(body.size()), 9);
  packed.resize(packedSize);
  std::string out;
  appendLittleEndian32(out, CompressedLexiconSignature);
  appendLittleEndian32(out, static_cast<std::uint32_t>(Entries.size()));
  // This is the body's length before packing, the figure the reader holds the inflated stream to.
  appendLittleEndian32(out, static_cast<std::uint32_t>(body.size()));
  appendLittleEndian32(out, textSize);
  appendLittleEndian32(out, Lcid);
  out += static_cast<char>(HasExtras ? 1 : 0);
  // Fills the header up to the 24 bytes after which the reader looks for the body.
  out.append(3, '\0');
  return out + packed;
}
