#pragma once
// List definitions: TAutoList with nine TListLevel records. Paragraphs refer
// to a definition through the List (an id in the document's reference table)
// and ListLevel fields of their paragraph format.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "document/model/Formats.h"
#include "document/model/RefTable.h"

class TDoc;

// Numbering styles (the RTF list table's level numbering formats).
constexpr std::int32_t nsDecimal = 0, nsUpperRoman = 1, nsLowerRoman = 2, nsUpperLetter = 3, nsLowerLetter = 4,
                       nsOrdinal = 5, nsCardinalText = 6, nsOrdinalText = 7, nsDecimalLeadingZero = 22,
                       nsFirstBullet = 23, nsNoNumber = 255;

constexpr std::uint8_t ListFollowTab = 0, ListFollowSpace = 1, ListFollowNothing = 2;
constexpr int ListLevelCount = 9;

// ListLevelsEqual flags.
constexpr std::uint32_t lleIgnoreStartNumbers = 0x01;
constexpr std::uint32_t lleStylesOnly = 0x02;

struct TListLevel {
  std::int32_t StartAt = 1;
  std::int32_t NumberStyle = nsDecimal;
  std::int32_t PictureBullet = 0;  // id of a TDocObject in the reference table, 0 = none
  TCharFormat LabelCharFormat = UnsetCharFormat;
  TParFormat LevelParFormat = UnsetParFormat;
  std::int32_t LabelAlignment = 0;  // 0 left, 1 centred, 2 right
  // Literal characters, and 0-8 as the placeholders of the numbers of levels 1-9.
  std::u16string LevelText;
  std::uint8_t Follow = ListFollowTab;
  std::uint8_t NoRestart = 0;
  std::uint8_t Legal = 0;
  // Old-style numbering: the label shows the previous level's number before its own.
  std::uint8_t IncludePrevious = 0;
  // Old-style numbering: the text before and after the number, as the file
  // gave them; the load builds the level text from them.
  std::u16string Prefix;
  std::u16string Suffix;
  // A picture bullet named by its number in a file whose pictures are not
  // read yet; the load resolves it.
  std::uint8_t PendingPicture = 0;
  std::int32_t PendingPictureNumber = 0;
  std::string DialogText1;  // kept for the list dialogs
  std::string DialogText2;
};

class TAutoList : public TDocRefObject {
 public:
  TAutoList();
  ~TAutoList() override;
  TAutoList(const TAutoList&) = delete;
  TAutoList& operator=(const TAutoList&) = delete;

  std::int32_t ListId = 0;  // \listid
  std::int32_t Value1 = 0;
  std::int32_t Value2 = 0;
  std::string Name;
  std::string StyleLink;
  std::uint8_t SingleLevel = 0;
  std::array<TListLevel, ListLevelCount> LevelDefs;
  TList* Overrides;  // \ls numbers that map to this definition
  TList* Extra;
  // The document whose reference table the levels' picture bullets are ids
  // of; nil for a definition that belongs to no document yet.
  TDoc* Doc = nullptr;

  void AssignLevels(const TAutoList& Other);
  // AssignLevels, then every picture bullet of the used levels refers to a
  // picture of ADoc (a copy of Other's picture when Other belongs to another
  // document); the definition then belongs to ADoc.
  void AssignToDoc(const TAutoList& Other, TDoc& ADoc);
  // A new list for ADoc with Other's levels, list id, name and style link.
  static TAutoList* CopyFor(const TAutoList& Other, TDoc& ADoc);
  // 0 bulleted, 1 numbered, 2 multi-level.
  std::int32_t GetListKind() const;
  bool IsBulletLevel(std::int32_t Level) const;
  // The level record that answers for Level (level 0 of a single-level
  // list); nil for a level outside 0-8.
  const TListLevel* GetLevel(std::int32_t Level) const;
  std::int32_t UsedLevelCount() const { return SingleLevel ? 1 : ListLevelCount; }
};

bool IsNumberedListLevel(const TAutoList& List, std::int32_t Level);
bool IsBulletNumberStyle(std::int32_t Style);
bool IsNumberNumberStyle(std::int32_t Style);
bool IsAllBullets(const TAutoList& List);
// Picture bullets are equal when both are absent, or both present with equal
// picture data (read through each definition's document; without one the ids
// must be equal).
bool ListLevelsEqual(const TAutoList& A, const TAutoList& B, std::uint32_t Flags);
// The RTF \levelnumbers string.
std::u16string BuildLevelNumbers(std::u16string_view LevelText);
// Recognises a typed label such as "1." "(iv)" "b)"; appends candidate
// styles and values in pairs.
bool ParseListLabel(std::u16string_view Label, std::u16string& LevelText, std::vector<std::int32_t>& Styles,
                    std::vector<std::int32_t>& Values);
