#pragma once
// The view of a document that the pattern matcher reads: paragraphs of
// UTF-16 text with their marks, word separators, stories, note marks and
// formats. The document model implements it; tests implement it over plain
// strings.
#include <cstdint>
#include <string_view>

#include "ui/panels/find/Pattern.h"

struct TSearchPos {
  std::int32_t Par = 0;
  std::int32_t Offset = 0;
  friend bool operator==(const TSearchPos&, const TSearchPos&) = default;
};

inline bool PosBefore(const TSearchPos& A, const TSearchPos& B) {
  return A.Par < B.Par || (A.Par == B.Par && A.Offset < B.Offset);
}

class ISearchText {
 public:
  virtual ~ISearchText() = default;

  virtual std::int32_t GetParCount() const = 0;
  // The paragraph's characters, one per character position, ending with its
  // final mark. Special characters stand as their codes (2 paragraph mark,
  // 3 section break, 4 cell end, 5 row end, 6-9 breaks and tab, 10 object,
  // 12-16 special spaces, hyphens and dashes, 17 note reference mark, 19-21
  // special spaces); other characters as themselves. The view stays valid
  // until the document changes.
  virtual std::u16string_view GetParText(std::int32_t Par) = 0;
  // True when the character at Offset separates words.
  virtual bool IsWordSeparatorAt(std::int32_t Par, std::int32_t Offset) = 0;
  // 0 main text, 1 footnotes, 2 endnotes, 3 headers and footers.
  virtual std::int32_t GetStoryOfPar(std::int32_t Par) = 0;
  // The last paragraph a match may reach (the end of the endnotes, or of the
  // header or footer being edited).
  virtual std::int32_t GetMainAndNotesLastPar() = 0;
  // The note whose reference mark is at the position: 0 none, 1 footnote, 2 endnote.
  virtual std::int32_t GetNoteKindAt(std::int32_t Par, std::int32_t Offset) = 0;
  // Formats: the paragraph's own format and the format of the character at
  // Offset (without the substitutions made at field boundaries).
  virtual const TParFormat& GetParFormat(std::int32_t Par) = 0;
  virtual void GetCharFormatInPar(std::int32_t Par, std::int32_t Offset, TCharFormat& Format) = 0;
  // True when the two registered fonts have the same face.
  virtual bool FontFacesEqual(std::int32_t FontA, std::int32_t FontB) = 0;
};
