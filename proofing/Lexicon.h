#pragma once
// A lexicon of a spelling checker: a compressed word list that ships with a
// language (".zlx"), a user dictionary (a text lexicon, ".tlx") or a private
// word list of a checker (no file), with the exact lookup and the wildcard
// match that the word check and its suggestions use.
//
// Compressed lexicon, integers little-endian:
//   0   signature 0xBFE54C02      4   WordCount
//   8   BodySize (inflated)       12  TextSize (every entry plus its NUL)
//   16  LCID of the sort order    20  HasExtras (entries may hold TAB replacements)
//   24  a zlib stream of BodySize bytes
// The body is the entries in the order of a case-insensitive string sort
// under the LCID, each ended by 0x7F. Every entry but the first may start
// with a prefix byte (0x3F or less): that many leading characters of the
// entry before it (as stored, before its case toggle). A final 0x00 is
// dropped and toggles the case of the entry's first character ("aachen" 0
// is "Aachen", so that it shares its prefix with the entries around it). An
// entry "word<TAB>replacement..." is a known misspelling.
//
// A compressed lexicon comes from outside and is checked while it is read:
// sizes above 64 MB, a prefix longer than the entry before, or a body that
// disagrees with its header in any count is a failed load.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/StringList.h"

inline constexpr std::uint32_t CompressedLexiconSignature = 0xBFE54C02u;
inline constexpr std::int32_t NoLexiconEntry = static_cast<std::int32_t>(0x80000000u);
// In a wildcard candidate: any character of the alphabet.
inline constexpr char LexiconPlaceholder = 1;
inline constexpr std::uint32_t MaxLexiconBytes = 64u << 20;

// The header and the plain form of one compressed lexicon, as the converter
// writes it and the reader checks it.
struct TCompressedLexiconHeader {
  std::uint32_t Signature = CompressedLexiconSignature;
  std::uint32_t WordCount = 0;
  std::uint32_t BodySize = 0;
  std::uint32_t TextSize = 0;
  std::uint32_t LCID = 0;
  std::uint8_t HasExtras = 0;
};

class TSpellcheckLexicon {
 public:
  enum class TLoad { Loaded, NotCompressed, Damaged };

  std::string FileName;     // full path; empty for a private lexicon
  std::uint8_t IsText = 1;  // 1: the entries are Words; 0: compressed or an engine's placeholder
  std::int32_t WordCount = 0;
  std::vector<std::uint32_t> WordIndex;  // WordCount + 1 offsets into Text
  std::string Text;                      // every entry followed by NUL (TAB too, with extras)
  std::int32_t TextSize = 0;
  std::int32_t FirstIndex[256];
  std::int32_t LastIndex[256];
  std::int32_t LCID = 0;
  bool HasExtras = false;
  TStringList Alphabet;      // one-character strings of the bytes 32-255 in Text
  TStringList Words;         // a text or private lexicon's entries (sorted, case ignored)
  TStringList Replacements;  // only in a checker's Change-All pairs
  bool Modified = false;
  std::int32_t RefCount = 0;

  TSpellcheckLexicon();

  // Reads a compressed lexicon from the bytes of a file: NotCompressed when
  // they are shorter than a header or carry another signature, Damaged when
  // the header and the body disagree.
  TLoad LoadCompressed(std::string_view Bytes);
  // The file's lines become Words (sorted under Lang, case ignored); empty
  // lines and lines starting with "#" or ";" are dropped and mark the lexicon
  // modified. False when the file cannot be read or is above 64 MB.
  bool LoadText(const std::string& Path, std::int32_t Lang);
  // The same from the file's bytes (up to a NUL).
  void LoadTextBytes(std::string_view Bytes, std::int32_t Lang);
  // Writes Words back (CR LF lines) through a temporary file and a rename;
  // throws EFileError and leaves the old file whole on failure.
  void SaveText() const;

  void AddWord(const std::string& Word);

  // Compressed: the text of an entry up to its first NUL, whether it carries
  // replacements, and those replacements.
  std::string_view Entry(std::int32_t Index) const;
  bool HasReplacements(std::int32_t Index) const;
  std::vector<std::string_view> EntryReplacements(std::int32_t Index) const;

  // The entries that equal the word but for case, as a range [First, Last]
  // of entry indexes (Words indexes for a text lexicon); false when none.
  bool FindEntries(std::string_view Word, std::int32_t& First, std::int32_t& Last) const;
  // Forgets the lookups FindEntries remembers (the entries are read again).
  void ForgetLookups() { found_.clear(); }

  // Every entry that equals Candidate (ignoring case) once its
  // LexiconPlaceholder at Position (0-based) is an alphabet character; entries
  // with replacements never match. A text lexicon uses TextAlphabet.
  void MatchWildcard(std::string_view Candidate, std::size_t Position, const TStringList& TextAlphabet,
                     const std::function<void(const std::string&)>& OnMatch) const;

  // Case-insensitive string sort under the lexicon's language.
  int CompareText(std::string_view A, std::string_view B) const;

 private:
  std::int32_t entryCount() const { return IsText ? Words.Count : WordCount; }
  std::string_view entryText(std::int32_t Index) const;
  bool searchEntries(std::string_view Word, std::int32_t& First, std::int32_t& Last) const;

  // What the last lookups of a compressed lexicon found, a slot per hash of
  // the word: typing looks the same few words up again on every key, and a
  // lookup compares under the language's collation. A slot holds for as many
  // entries as were read when it was filled (a lexicon is read in portions).
  struct TFoundEntries {
    std::string Word;
    std::size_t Entries = 0;  // entries read when found; 0: empty slot
    std::int32_t First = 0, Last = -1;  // Last < First: not found
  };
  static constexpr std::size_t foundSlots = 256;
  mutable std::vector<TFoundEntries> found_;
};

// Reads a compressed lexicon into a lexicon a portion of its entries at a
// time, so that a background step reads only what fits in its time; the
// lexicon fills its memory as the entries come. The bytes must stay while it
// reads. TSpellcheckLexicon::LoadCompressed reads all at once.
class TCompressedLexiconReader {
 public:
  using TLoad = TSpellcheckLexicon::TLoad;

  TCompressedLexiconReader(TSpellcheckLexicon& Lexicon, std::string_view Bytes);
  ~TCompressedLexiconReader();
  TCompressedLexiconReader(const TCompressedLexiconReader&) = delete;
  TCompressedLexiconReader& operator=(const TCompressedLexiconReader&) = delete;

  // Reads up to Entries more entries: the result once the lexicon is read
  // (as LoadCompressed's), nothing while entries are left.
  std::optional<TLoad> Read(std::uint32_t Entries);

 private:
  struct TBodyReader;
  TSpellcheckLexicon& lexicon;
  std::string_view bytes;
  std::unique_ptr<TBodyReader> body;
  std::optional<TLoad> result;
  std::uint32_t wordCount = 0, textSize = 0, n = 0;
  std::string chunk;  // inflated bytes not yet read
  bool more = false;
  std::size_t pos = 0, text = 0, previous = 0, previousLength = 0;
  char previousFirst = 0;
  bool present[256] = {};

  std::optional<TLoad> begin();
  TLoad fail();
};

// The bytes of a compressed lexicon of the entries (sorted as the reader
// requires: case-insensitive string sort under Lcid), front-coded with the
// case toggle. Entries may hold TAB replacements when HasExtras.
std::string WriteCompressedLexicon(const std::vector<std::string>& Entries, std::uint32_t Lcid, bool HasExtras);
