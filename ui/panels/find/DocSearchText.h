#pragma once
// The pattern matcher's view of a document: each paragraph's characters as
// UTF-16 with the special characters as their codes, read from the content
// stream once and kept until Invalidate (after the document changes).
#include <cstdint>
#include <string>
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
  const TParFormatFields& GetParFormat(std::int32_t Par) override;
  void GetCharFormatInPar(std::int32_t Par, std::int32_t Offset, TCharFormatFields& Format) override;
  bool FontFacesEqual(std::int32_t FontA, std::int32_t FontB) override;

 private:
  TDoc& Doc;
  std::vector<std::u16string> Texts;
  std::vector<bool> Read;
  std::vector<std::vector<bool>> Symbols;
  TParFormatFields ParFormat{};
};
