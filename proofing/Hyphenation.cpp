// The hyphenation engine: user words, exception words, the syllable pass and
// the patterns that move or veto its breaks; the manager of the module file.
#include "proofing/Hyphenation.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/text/Languages.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "proofing/WordCase.h"

namespace {

// Finds where a word may take hyphens, and gets the language data for this from the module file
// and the settings. The manager builds one cached data object per primary language; its Hyphenate
// tries the user's words, then the module's exceptions, then PatternHyphenate. That last step
// takes rough breaks from SyllableBreaks and lets the pattern values keep, shift or delete them.
// Patterns are parsed into a trie and a wildcard list at the first lookup after SetModuleData.
// User words work without the module, and Save writes them back to the settings.
struct TPrefix {
  std::string_view Word, Form;
};
// The order matters, because SyllableBreaks takes the first entry that fits: "under" has to stand
// before "un", and "des" before "de". The forms end in a hyphen, so the treated rest of the word
// can be appended directly.
constexpr std::array<TPrefix, 27> EnglishHyphPrefixes{{
    {"after", "af-ter-"}, {"air", "air-"},     {"anti", "an-ti-"},   {"under", "un-der-"},
    {"over", "over-"},    {"trans", "trans-"}, {"back", "back-"},    {"un", "un-"},
    {"in", "in-"},        {"non", "non-"},     {"re", "re-"},        {"out", "out-"},
    {"per", "per-"},      {"psycho", "psy-cho-"}, {"sub", "sub-"},   {"sup", "sup-"},
    {"para", "para-"},    {"semi", "semi-"},   {"pre", "pre-"},      {"tele", "tele-"},
    {"en", "en-"},        {"des", "des-"},     {"dis", "dis-"},      {"de", "de-"},
    {"mis", "mis-"},      {"micro", "mi-cro-"}, {"stereo", "stereo-"},
}};

constexpr std::int8_t NoPatternValue = -1;  // below every digit

// Neither 0 nor NoPatternValue counts as even here, so a gap with no value does not veto a
// syllable break.
bool isEven(std::int8_t V) { return V == 2 || V == 4 || V == 6 || V == 8; }
bool isOdd579(std::int8_t V) { return V == 5 || V == 7 || V == 9; }
bool isOdd3579(std::int8_t V) { return V == 3 || isOdd579(V); }

bool isConsonant(char C) { return !IsHyphVowel(static_cast<std::uint8_t>(C)); }

std::int8_t valueAt(const std::vector<std::int8_t>& V, std::int64_t I) {
  return I >= 0 && I < static_cast<std::int64_t>(V.size()) ? V[I] : NoPatternValue;
}

// A "?" stands for one character other than ".", so it cannot reach over a word edge. A pattern
// that would run past the end of W fails before a character is read.
bool matchesAt(std::string_view Letters, std::string_view W, std::size_t At) {
  if (At + Letters.size() > W.size()) return false;
  for (std::size_t k = 0; k < Letters.size(); ++k) {
    const char l = Letters[k], c = W[At + k];
    if (l == '?' ? c == '.' : l != c) return false;
  }
  return true;
}

template <typename List>
auto findKey(List& Sorted, std::string_view Key) {
  // The list must be sorted by key. lower_bound finds the first of equal keys, so among duplicate
  // user words the earliest stored line wins, thanks to the stable sort in SetUserWordsText.
  auto it = std::lower_bound(Sorted.begin(), Sorted.end(), Key,
                             [](const auto& E, std::string_view K) { return std::string_view(E.first) < K; });
  return it != Sorted.end() && it->first == Key ? it : Sorted.end();
}

std::unique_ptr<THyphManager>& managerHolder() {
  static std::unique_ptr<THyphManager> manager;
  return manager;
}

constexpr std::int32_t swShutDown = 15;

std::string userWordsPrefix() { return std::string(SettingsPrefix) + HyphenationSettingsKey; }

}  // namespace

// Expects lower case: 'A' would count as a consonant, so Hyphenate lowers the word first. In
// Windows-1252 the ranges hold accented vowels and step over 231, 240, 241 and 247, which are not
// vowels.
bool IsHyphVowel(std::uint8_t C) {
  switch (C) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
      return true;
    default:
      return (C >= 224 && C <= 230) || (C >= 232 && C <= 239) || (C >= 242 && C <= 246) || (C >= 248 && C <= 253);
  }
}

// "un-der-stand" gives 2 and 5. A hyphen before the first letter is skipped and a doubled one is
// listed once, so the result is strictly ascending.
std::vector<std::int32_t> HyphenPositions(std::string_view Hyphenated) {
  std::vector<std::int32_t> out;
  std::int32_t letters = 0;
  for (char c : Hyphenated) {
    if (c != '-') {
      ++letters;
    } else if (letters > 0 && (out.empty() || out.back() != letters)) {
      out.push_back(letters);
    }
  }
  // A hyphen after the last letter is no break.
  while (!out.empty() && out.back() >= letters) out.pop_back();
  return out;
}

// ---------------------------------------------------------------------------
// TLangHyphData

void TLangHyphData::SetModuleData(THyphBlock Block) {
  HyphPatterns = std::move(Block.Patterns);
  HyphExceptions = std::move(Block.Exceptions);
  std::sort(HyphExceptions.begin(), HyphExceptions.end());
  indexed_ = false;
}

void TLangHyphData::SetUserWordsText(std::string_view Text) {
  UserHyphKeys.clear();
  UserHyphForms.clear();
  std::vector<std::string> lines;
  std::size_t at = 0;
  // With <=, an empty text or one ending in "||" yields a last empty line. Lines without letters
  // are dropped below but still count in n, so n keeps indexing the right entry of lines.
  while (at <= Text.size()) {
    std::size_t end = Text.find("||", at);
    if (end == std::string_view::npos) end = Text.size();
    lines.emplace_back(Text.substr(at, end - at));
    at = end + 2;
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string key;
    for (char c : lines[n])
      if (c != '-') key += c;
    if (key.empty()) continue;
    UserHyphKeys.emplace_back(LowerCase8(key), static_cast<std::int32_t>(n));
  }
  std::stable_sort(UserHyphKeys.begin(), UserHyphKeys.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  // Filled after the sort, so that a key and its hyphenated form share the same index; Hyphenate
  // depends on this.
  for (const auto& key : UserHyphKeys) UserHyphForms.push_back(lines[key.second]);
}

// The words come out in key order and without the lines that had no letters, so a text read and
// written back can differ from the stored one.
std::string TLangHyphData::UserWordsText() const {
  std::string out;
  for (std::size_t i = 0; i < UserHyphForms.size(); ++i) {
    if (i) out += "||";
    out += UserHyphForms[i];
  }
  return out;
}

void TLangHyphData::Hyphenate(std::string_view Word, std::vector<std::int32_t>& Positions) {
  Positions.clear();
  const std::string w = LowerCase8(Word);
  // The user's word wins over the module and is looked up even when there is no module data. One
  // stored without hyphens returns no positions, which keeps that word whole.
  if (auto it = findKey(UserHyphKeys, w); it != UserHyphKeys.end()) {
    Positions = HyphenPositions(UserHyphForms[it - UserHyphKeys.begin()]);
    return;
  }
  if (!HasModuleData) return;
  // A mask of 20 has bits 2 and 4 set and gives the positions 2 and 4. A mask of 0 forbids breaks,
  // since the patterns are not asked after a hit.
  if (auto it = findKey(HyphExceptions, w); it != HyphExceptions.end()) {
    for (std::int32_t k = 0; k < 32; ++k)
      if (it->second & (1u << k)) Positions.push_back(k);
    return;
  }
  Positions = HyphenPositions(PatternHyphenate(w));
}

// Walks from the end of the word to its start and puts a hyphen before the syllable just passed.
// Going leftwards keeps the smaller indexes valid in copy, while the letters are read from the
// unchanged W.
std::string TLangHyphData::SyllableBreaks(std::string_view W) const {
  if (W.size() <= 3) return std::string(W);
  if (Language == PrimaryLangEnglish) {
    // The rest after a prefix is treated as a word of its own, so prefixes can follow one another.
    // "understand" becomes "un-der-" plus "stand", which gets no break: "un-der-stand".
    for (const TPrefix& p : EnglishHyphPrefixes)
      if (W.size() > p.Word.size() && W.substr(0, p.Word.size()) == p.Word)
        return std::string(p.Form) + SyllableBreaks(W.substr(p.Word.size()));
  }
  std::string copy(W);
  // Positions are 1-based: ch(a) is the a-th character of the word.
  auto ch = [&](std::int64_t A) { return W[static_cast<std::size_t>(A - 1)]; };
  const bool english = Language == PrimaryLangEnglish;
  std::int64_t a = static_cast<std::int64_t>(W.size());
  while (a > 0) {
    std::int32_t c = 0;
    while (a > 0 && isConsonant(ch(a))) {
      ++c;
      --a;
    }
    // An English syllable takes one vowel and at most one consonant before it. In "window" the
    // letters w, o and d are passed, a stops at 3, and the result is "win-dow".
    if (english) {
      if (a > 0 && !isConsonant(ch(a))) --a;
      if (a > 0 && isConsonant(ch(a))) {
        ++c;
        --a;
      }
    } else {
      while (a > 0 && !isConsonant(ch(a))) --a;
      // Outside English the count starts again, so a break needs a consonant before the vowel
      // group. Of several consonants the first stays with the syllable before: "fenster" stops at
      // a = 3 and gives "fen-ster".
      c = 0;
      if (a > 0 && isConsonant(ch(a))) {
        ++c;
        --a;
        while (a > 0 && isConsonant(ch(a)) && (a == 1 || isConsonant(ch(a - 1)))) {
          ++c;
          --a;
        }
      }
    }
    // Leaves at least two letters before the break and three after it.
    if (a > 1 && a < static_cast<std::int64_t>(copy.size()) - 2 && c > 0)
      copy.insert(static_cast<std::size_t>(a), 1, '-');
  }
  // A break inside the consonants before the first vowel goes.
  for (std::size_t i = 0; i + 1 < copy.size(); ++i) {
    // English "string" first becomes "st-ring"; the hyphen stands before the first vowel and is
    // erased. The vowel test comes first, so a break right after that vowel stays.
    if (copy[i] != '-' && !isConsonant(copy[i])) break;
    if (copy[i] != '-' && copy[i + 1] == '-') {
      copy.erase(i + 1, 1);
      break;
    }
  }
  return copy;
}

// Turns the pattern texts into the trie, the point list and the wildcard list. It starts from
// empty tables, so it can run again after new module data.
void TLangHyphData::buildIndex() {
  patterns_.clear();
  points_.clear();
  nodes_.assign(1, TNode{});
  ends_.clear();
  wildcards_.clear();
  std::vector<std::int8_t> values;
  for (const std::string& text : HyphPatterns) {
    TPattern p;
    // There is one value more than letters, for the gap before each letter and the one at the end.
    // "hy3ph" gives the letters "hyph" and the single point gap 2, value 3.
    values.assign(1, NoPatternValue);
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        // Two digits at one gap (some files have them): the greater counts.
        values.back() = std::max(values.back(), static_cast<std::int8_t>(c - '0'));
      } else {
        p.Letters += c;
        values.push_back(NoPatternValue);
      }
    }
    // A gap can be as large as the letter count and is stored in one byte, hence 255. Skipping
    // before anything is added keeps a pattern's id equal to its index in patterns_.
    if (p.Letters.empty() || p.Letters.size() > 255) continue;
    p.First = static_cast<std::uint32_t>(points_.size());
    for (std::size_t k = 0; k < values.size(); ++k)
      if (values[k] != NoPatternValue) points_.push_back({static_cast<std::uint8_t>(k), values[k]});
    p.Count = static_cast<std::uint32_t>(points_.size()) - p.First;
    const auto id = static_cast<std::int32_t>(patterns_.size());
    // The trie compares characters exactly, so patterns with "?" are kept apart and tried one by
    // one. The place limits where they are tried.
    if (p.Letters.find('?') != std::string::npos) {
      const std::string_view l = p.Letters;
      TWildcardPlace place = TWildcardPlace::Anywhere;
      // A pattern with a dot at both ends counts as AtStart; matchesAt still checks its closing
      // dot.
      if (l.front() == '.') place = TWildcardPlace::AtStart;
      else if (l.back() == '.') place = TWildcardPlace::AtEnd;
      else if (l.find_first_not_of('?') == std::string_view::npos) place = TWildcardPlace::AnyLetters;
      wildcards_.push_back({id, place});
    } else {
      std::int32_t node = 0;
      for (char c : p.Letters) {
        std::int32_t child = nodes_[node].FirstChild;
        while (child >= 0 && nodes_[child].Ch != c) child = nodes_[child].Next;
        if (child < 0) {
          // Nodes refer to each other by index, because push_back may move the whole array. The
          // new child goes to the front of its parent's list.
          child = static_cast<std::int32_t>(nodes_.size());
          TNode n;
          n.Ch = c;
          n.Next = nodes_[node].FirstChild;
          nodes_.push_back(n);
          nodes_[node].FirstChild = child;
        }
        node = child;
      }
      // Patterns with the same letters but different digits end at the same node and share one
      // list, so all of them are applied.
      if (nodes_[node].Patterns < 0) {
        nodes_[node].Patterns = static_cast<std::int32_t>(ends_.size());
        ends_.emplace_back();
      }
      ends_[nodes_[node].Patterns].push_back(id);
    }
    patterns_.push_back(std::move(p));
  }
  std::fill(std::begin(rootChild_), std::end(rootChild_), -1);
  for (std::int32_t child = nodes_[0].FirstChild; child >= 0; child = nodes_[child].Next)
    rootChild_[static_cast<std::uint8_t>(nodes_[child].Ch)] = child;
  indexed_ = true;
}

// Raises values, never lowers them, so the order in which patterns are applied does not matter. A
// point in the gap behind the last character has no slot in V and is dropped.
void TLangHyphData::apply(std::int32_t Pattern, std::size_t At, std::vector<std::int8_t>& V) const {
  const TPattern& p = patterns_[static_cast<std::size_t>(Pattern)];
  const TPoint* point = points_.data() + p.First;
  for (std::uint32_t k = 0; k < p.Count; ++k, ++point) {
    const std::size_t at = At + point->Gap;
    if (at < V.size() && point->Value > V[at]) V[at] = point->Value;
  }
}

std::vector<std::int8_t> TLangHyphData::PatternValues(std::string_view DottedWord) {
  std::vector<std::int8_t> v;
  patternValues(DottedWord, v);
  return v;
}

// v[s] is the value of the gap before character s of the dotted word. The trie is walked from
// every start until no child fits.
void TLangHyphData::patternValues(std::string_view DottedWord, std::vector<std::int8_t>& v) {
  if (!indexed_) buildIndex();
  v.assign(DottedWord.size(), NoPatternValue);
  // Every place where a pattern matches counts, as in TeX.
  for (std::size_t s = 0; s < DottedWord.size(); ++s) {
    std::int32_t node = 0;
    for (std::size_t k = s; k < DottedWord.size(); ++k) {
      std::int32_t child;
      if (node == 0) {
        child = rootChild_[static_cast<std::uint8_t>(DottedWord[k])];
      } else {
        child = nodes_[node].FirstChild;
        while (child >= 0 && nodes_[child].Ch != DottedWord[k]) child = nodes_[child].Next;
      }
      if (child < 0) break;
      node = child;
      // Shorter patterns met on the way count too: with "hy" and "hyph" both present, the walk
      // applies the first and goes on to the second.
      if (nodes_[node].Patterns < 0) continue;
      for (std::int32_t id : ends_[nodes_[node].Patterns]) apply(id, s, v);
    }
  }
  const std::size_t size = DottedWord.size();
  // A "." inside the word (an abbreviation) is a place for "." too.
  const bool innerDot = size > 2 && DottedWord.substr(1, size - 2).find('.') != std::string_view::npos;
  for (const TWildcard& w : wildcards_) {
    const std::size_t length = patterns_[static_cast<std::size_t>(w.Pattern)].Letters.size();
    // Also keeps size - length below from wrapping around.
    if (length > size) continue;
    // With a dot inside the word, ".?" could match in the middle and "?" could fall on a dot, so
    // the shortcuts no longer hold and each place is compared.
    switch (innerDot ? TWildcardPlace::Anywhere : w.Place) {
      case TWildcardPlace::AtStart:
        if (matchesAt(patterns_[static_cast<std::size_t>(w.Pattern)].Letters, DottedWord, 0)) apply(w.Pattern, 0, v);
        break;
      case TWildcardPlace::AtEnd:
        if (matchesAt(patterns_[static_cast<std::size_t>(w.Pattern)].Letters, DottedWord, size - length))
          apply(w.Pattern, size - length, v);
        break;
      case TWildcardPlace::AnyLetters:
        // Every place between the word's edges.
        for (std::size_t s = 1; s + length < size; ++s) apply(w.Pattern, s, v);
        break;
      case TWildcardPlace::Anywhere:
        for (std::size_t s = 0; s + length <= size; ++s)
          if (matchesAt(patterns_[static_cast<std::size_t>(w.Pattern)].Letters, DottedWord, s)) apply(w.Pattern, s, v);
        break;
    }
  }
}

// Patterns only judge the syllable breaks and add none to them, so a word without such a break
// returns before the patterns are consulted.
std::string TLangHyphData::PatternHyphenate(std::string_view W) {
  std::string r = SyllableBreaks(W);
  if (r.find('-') == std::string::npos) return r;
  dotted_.assign(1, '.');
  dotted_ += W;
  dotted_ += '.';
  patternValues(dotted_, values_);
  // Without the edge characters: the value of the gap before letter P.
  const std::vector<std::int8_t>& v = values_;
  const auto letters = static_cast<std::int64_t>(W.size());
  // The leading dot shifts the word by one, hence P + 1. The gaps before the first and after the
  // last letter and beyond read as no value or as the value at the edge.
  auto val = [&](std::int64_t P) { return P >= 0 && P < letters ? valueAt(v, P + 1) : NoPatternValue; };
  const bool english = Language == PrimaryLangEnglish;
  // When the next place already holds a hyphen, the two merge into one.
  auto moveRight = [&](std::size_t I) {
    r.erase(I, 1);
    if (!(I + 1 < r.size() && r[I + 1] == '-')) r.insert(I + 1, 1, '-');
  };
  std::size_t i = 0;
  while (i < r.size()) {
    if (r[i] != '-') {
      ++i;
      continue;
    }
    const auto p = static_cast<std::int64_t>(std::count_if(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(i),
                                                           [](char c) { return c != '-'; }));
    // A break stays where its gap has an odd value or none; an even one from 2 to 8 sends it to a
    // neighbour or deletes it.
    if (!isEven(val(p))) {
      ++i;
      continue;
    }
    const auto len = static_cast<std::int64_t>(r.size());
    const auto si = static_cast<std::int64_t>(i);
    // A 5, 7 or 9 one letter back attracts the break, unless it would land beside another hyphen.
    // i then passes the letter that changed sides, so the moved break is not judged twice.
    if (si > 3 && isOdd579(val(p - 1)) && r[i - 2] != '-') {
      r.erase(i, 1);
      r.insert(i - 1, 1, '-');
      i += 1;
    } else if (si > 4 && isOdd579(val(p - 2)) && r[i - 3] != '-') {
      r.erase(i, 1);
      r.insert(i - 2, 1, '-');
      i += 1;
    } else if (english) {
      // Moves over a consonant, or over a vowel if the next gap has 5, 7 or 9. In "win-dow" with 2
      // at gap 3 and no value at gap 4, the break passes the d: "wind-ow". It is then met again
      // and kept, as gap 4 is not even.
      if (si < len - 3 && !isEven(val(p + 1)) && (isConsonant(W[static_cast<std::size_t>(p)]) || isOdd579(val(p + 1)))) {
        moveRight(i);
        i += 1;
      } else if (si > 3 && isOdd3579(val(p - 1))) {
        r.erase(i, 1);
        r.insert(i - 1, 1, '-');
        i += 1;
      } else {
        // i stays, since the next letter has moved into its place.
        r.erase(i, 1);
      }
    } else {
      // Other languages need 5, 7 or 9 to move right, but going left accepts a gap that is merely
      // not even, one without a value included.
      if (si < len - 3 && isOdd579(val(p + 1))) {
        moveRight(i);
        i += 1;
      } else if (si > 3 && !isEven(val(p - 1))) {
        r.erase(i, 1);
        r.insert(i - 1, 1, '-');
        i += 1;
      } else {
        r.erase(i, 1);
      }
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// THyphManager

THyphManager::THyphManager(const std::string& Path) : path_(Path) {
  // Loaded stays false and no file is open, yet GetLangData still works and supplies the user's
  // words, which Save needs.
  if (IsSwitchPresent(swShutDown)) return;
  std::error_code ec;
  if (!std::filesystem::exists(Path, ec)) {
    if (!(OptionsHolder().Flags & 1))
      QueueMessage(std::string(OptionalMessages[26].Text), mkInformation, mbOKOnly, 26);
    return;
  }
  bool ok = false;
  file_ = std::fopen(Path.c_str(), "rb");
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) {
    const long size = std::ftell(file_);
    std::string head(4, '\0');
    if (size >= 0 && std::fseek(file_, 0, SEEK_SET) == 0) {
      fileSize_ = static_cast<std::uint64_t>(size);
      const bool tagRead = fileSize_ >= 4 && std::fread(head.data(), 1, 4, file_) == 4;
      std::uint32_t tag = 0;
      // Little-endian; the cast to an unsigned byte keeps values from 128 up from spreading their
      // sign into the higher bits.
      for (int i = 0; i < 4 && tagRead; ++i) tag |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[i])) << (8 * i);
      // From here a wrong tag gets its own message, so the general open error at the end must not
      // follow.
      ok = true;
      if (tag != HyphModuleTag) {
        ShowInformation(FormatMessage(
            "The current Quillora hyphenation module (\"%s\") is of a wrong version, or is corrupted. Please use the "
            "setup of Quillora to re-install the hyphenation module.",
            Path));
      } else {
        std::string tail(4, '\0');
        std::uint32_t dirSize = 0;
        // The last 4 bytes hold the size of the directory, which lies right before them: in a file
        // of 1000 bytes with a size of 96 it starts at 900.
        ok = std::fseek(file_, -4, SEEK_END) == 0 && std::fread(tail.data(), 1, 4, file_) == 4;
        for (int i = 0; i < 4 && ok; ++i) dirSize |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(tail[i])) << (8 * i);
        // A directory that cannot fit the file is a damaged module.
        if (ok && HyphDirSizeFits(dirSize, fileSize_)) {
          std::string dir(dirSize, '\0');
          ok = std::fseek(file_, static_cast<long>(fileSize_ - 4 - dirSize), SEEK_SET) == 0 &&
               std::fread(dir.data(), 1, dirSize, file_) == dirSize;
          if (ok) {
            ParseHyphDirectory(dir, fileSize_, directory_);
            Loaded = true;
          }
        } else if (ok) {
          ShowInformation(FormatMessage(
              "The current Quillora hyphenation module (\"%s\") is of a wrong version, or is corrupted. Please use "
              "the setup of Quillora to re-install the hyphenation module.",
              Path));
        }
      }
    }
  }
  if (!ok) ShowError(FormatMessage("Cannot open file \"%s\".", Path));
}

THyphManager::~THyphManager() {
  if (file_) std::fclose(file_);
}

void THyphManager::queueUnsupported(std::int32_t Lang) {
  std::string name;
  // Adds the default sublanguage to the primary id, as Windows language ids are built: 9 becomes
  // 1033.
  if (TLangManager* langs = GetLangManager()) langs->GetLanguageName(Lang | (1 << 10), name);
  QueueMessage(FormatMessage(std::string(OptionalMessages[27].Text), name), mkInformation, mbOKOnly, 27);
}

// A missing entry or a block that fails to read or unpack leaves HasModuleData false; the user's
// words are loaded all the same.
std::unique_ptr<TLangHyphData> THyphManager::makeLangData(std::int32_t Lang, const THyphDirEntry* Entry) {
  auto data = std::make_unique<TLangHyphData>(Lang);
  if (Entry && Entry->Size > 0 && file_) {
    std::string packed(static_cast<std::size_t>(Entry->Size), '\0');
    std::string text;
    THyphBlock block;
    if (std::fseek(file_, Entry->Offset, SEEK_SET) == 0 &&
        std::fread(packed.data(), 1, packed.size(), file_) == packed.size() && InflateHyphBlock(packed, text) &&
        UnpackHyphBlockText(text, block)) {
      data->SetModuleData(std::move(block));
      data->HasModuleData = true;
    }
  }
  TSettingsStorage& store = OptionsHolder().GetStorage();
  const std::string saved = store.Prefix;
  // The prefix belongs to the shared settings storage, so it is put back right after the read.
  store.Prefix = userWordsPrefix();
  data->SetUserWordsText(store.ReadLongString(std::to_string(Lang), ""));
  store.Prefix = saved;
  return data;
}

TLangHyphData* THyphManager::GetLangData(std::int32_t Lang) {
  // The low 10 bits are the primary language: 1033 gives 9, so regional variants share one object.
  const std::int32_t l = Lang & 0x3FF;
  for (auto it = languages_.rbegin(); it != languages_.rend(); ++it)
    if ((*it)->Language == l) return it->get();
  const THyphDirEntry* entry = nullptr;
  if (Loaded)
    for (const THyphDirEntry& e : directory_)
      if (e.Lang == l) {
        entry = &e;
        break;
      }
  // Languages without module data are cached too, so the notice below is queued once per language.
  // The objects are held by pointer, so those handed out stay valid when the vector grows.
  languages_.push_back(makeLangData(l, entry));
  if (Loaded && !languages_.back()->HasModuleData) queueUnsupported(l);
  return languages_.back().get();
}

void THyphManager::Save(TSettingsStorage& Storage) {
  const bool all = (OptionsHolder().Flags & 2) || IsSwitchPresent(swShutDown);
  if (all) {
    const bool suppressed = MessagesSuppressed;
    MessagesSuppressed = true;
    TSettingsStorage& source = OptionsHolder().GetStorage();
    const std::string saved = source.Prefix;
    // Loads stored words of languages not used in this run, so that the loop below writes them to
    // Storage as well. Messages are off meanwhile, as GetLangData may queue a notice.
    for (std::int32_t lang = 0; lang <= HyphCarryOverLastLang; ++lang) {
      source.Prefix = userWordsPrefix();
      const bool stored = source.SectionExists(std::to_string(lang));
      source.Prefix = saved;
      if (stored) GetLangData(lang);
    }
    MessagesSuppressed = suppressed;
  }
  for (auto it = languages_.rbegin(); it != languages_.rend(); ++it) {
    // Outside a full save, only languages whose words were changed are written.
    if (!all && !(*it)->UserWordsModified) continue;
    const std::string saved = Storage.Prefix;
    Storage.Prefix = userWordsPrefix();
    Storage.WriteLongString(std::to_string((*it)->Language), (*it)->UserWordsText());
    Storage.Prefix = saved;
  }
}

std::string HyphenationModulePath() {
  std::string folder;
  GetProgramFolder(0, folder);
  // The name is appended directly, so the folder has to end in a path separator.
  return folder + "Hyphenation.dat";
}

THyphManager& GetHyphManager() {
  auto& m = managerHolder();
  if (!m) m = std::make_unique<THyphManager>(HyphenationModulePath());
  return *m;
}

// Pointers obtained from GetLangData die with the manager; the next GetHyphManager opens the
// module afresh.
void FreeHyphManager() { managerHolder().reset(); }
