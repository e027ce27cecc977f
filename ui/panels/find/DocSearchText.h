#pragma once
// The pattern matcher's view of a document: each paragraph's characters as
// UTF-16 with the special characters as their codes, read from the content
// stream when first needed and kept until Invalidate (after the document
// changes). Making a view costs nothing until paragraphs are read.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/panels/find/SearchText.h"

class TDoc;

class TDocSearchText : public ISearchText {
 public:
  explicit TDocSearchText(TDoc& Doc) : Doc(Doc) {}

  // Forgets the texts read so far.
  void Invalidate();

  std::int32_t GetParCount() const override;
  std::u16string_view GetParText(std::int32_t Par) override;
  bool IsWordSeparatorAt(std::int32_t Par, std::int32_t Offset) override;
  std::int32_t GetStoryOfPar(std::int32_t Par) override;
  std::int32_t GetMainAndNotesLastPar() override;
  std::int32_t GetNoteKindAt(std::int32_t Par, std::int32_t Offset) override;
  const TParFormat& GetParFormat(std::int32_t Par) override;
  void GetCharFormatInPar(std::int32_t Par, std::int32_t Offset, TCharFormat& Format) override;
  bool FontFacesEqual(std::int32_t FontA, std::int32_t FontB) override;

 private:
  struct TParText {
    std::u16string Text;
    std::vector<bool> Symbols;  // the positions of symbol-font characters
  };
  TParText& Read(std::int32_t Par);
  TDoc& Doc;
  std::unordered_map<std::int32_t, TParText> Texts;
  // The character formats of one paragraph (the last asked for), as runs:
  // the offset where each starts and its format.
  std::int32_t FormatPar = -1;
  std::vector<std::pair<std::int32_t, TCharFormat>> FormatRuns;
};
