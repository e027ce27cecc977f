// The lists of the Word 97 writer: one list definition (LSTF and its levels)
// and one override entry (LFO) per list the written text uses, and the list
// names.
#include <algorithm>

#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Tabs.h"
#include "formats/word/WordWriterState.h"

namespace {


}  // namespace

// Appends one tab modifier to Out, or nothing when the format has no tab table or an empty one.
// The length sits in a single byte, which is why the stops are capped at 84: 2 + 3 * 84 = 254. Two
// stops give a length of 8: two count bytes, four position bytes and two descriptor bytes.
void TWordWriter::BuildLevelTabs(const TParFormat& Format, std::string& Out) const {
  const TTabTable* tabs = Format.TabTable != FormatUnset ? GetTabManager()->GetTable(Format.TabTable) : nullptr;
  if (!tabs || tabs->Count() == 0) return;
  const std::int32_t n = std::min<std::int32_t>(tabs->Count(), 84);
  TWordOut o{Out};
  o.U16(0xC615);
  o.U8(static_cast<std::uint32_t>(2 + 3 * n));
  o.U8(0);  // nothing deleted
  o.U8(static_cast<std::uint32_t>(n));
  for (std::int32_t i = 0; i < n; ++i) o.U16(static_cast<std::uint32_t>(TabStopPosition(tabs->GetStop(i))));
  // The descriptors follow once all positions are out, in the same order; alignment 2 with leader
  // 1 packs to 10.
  for (std::int32_t i = 0; i < n; ++i)
    o.U8(static_cast<std::uint32_t>(TabStopAlignment(tabs->GetStop(i)) + 8 * TabStopLeader(tabs->GetStop(i))));
}

// Notes each used level whose bullet resolves to a document object. The list index and level
// stored here are the key under which WriteLists later looks up the picture's number.
void TWordWriter::CollectPictureBullets() {
  for (std::int32_t i = 0; i < Ctx.UsedLists.Count; ++i) {
    const auto* list = Ctx.UsedLists.Get<TAutoList>(i);
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      const TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      if (level.PictureBullet == 0) continue;
      if (auto* picture = Doc.Refs.GetAs<TDocObject>(level.PictureBullet)) BulletLevels.push_back({i, l, picture});
    }
  }
  // A bookmark of the document under the same name keeps its place; the
  // levels then show their text bullets in the file.
  BulletsPending = !BulletLevels.empty() && !FindBookmark(Doc, u"_PictureBullets");
}

// Puts the bullet pictures into the text as hidden characters inside one bookmark. This has to run
// before WriteLists, which reads BulletNumbers. A picture that WritePicture leaves out uses up no
// number: if the second of three fails, the first gets 0 and the third 1, and the second level
// keeps its text bullet.
void TWordWriter::WritePictureBullets() {
  BulletsPending = false;
  const std::size_t mark = Bookmarks.size();
  Bookmarks.push_back({u"_PictureBullets", Cp(), -1, nullptr});
  std::int32_t next = 0;
  for (const TBulletLevel& b : BulletLevels)
    if (WritePicture(*b.Picture, true)) BulletNumbers[{b.List, b.Level}] = next++;
  CloseRun();
  Bookmarks[mark].EndIndex = static_cast<std::int32_t>(BookmarkEnds.size());
  BookmarkEnds.push_back(Cp());
}

void TWordWriter::WriteLists() {
  const std::int32_t count = Ctx.UsedLists.Count;
  if (count == 0) return;
  TWordOut t{Table()};
  const std::uint32_t lstAt = t.Pos();
  t.U16(static_cast<std::uint32_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const auto* list = Ctx.UsedLists.Get<TAutoList>(i);
    // Identifiers run from 0x10000 upwards by list index; the override entries below repeat the
    // same formula, and that ties each one to its list.
    t.U32(static_cast<std::uint32_t>(i + 1 + 0xFFFF));  // lsid
    t.U32(0);                                          // tplc
    // 0x0FFF means that no paragraph style is linked to the level.
    for (int k = 0; k < 9; ++k) t.U16(0x0FFF);
    t.U8(list->SingleLevel ? 1 : 0);
    t.U8(0);
  }
  // The levels follow after all list entries, in the same list order, since nothing in a level
  // names its list.
  for (std::int32_t i = 0; i < count; ++i) {
    const auto* list = Ctx.UsedLists.Get<TAutoList>(i);
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      const TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      // The level's paragraph modifiers (its tabs as a list of their own).
      TParFormat pf = level.LevelParFormat;
      pf.TabTable = FormatUnset;
      pf.List = pf.ListLevel = pf.StyleIndex = pf.InTable = FormatUnset;
      std::string papx;
      BuildPapx(pf, pf, UnsetParFormat, true, 0, papx);
      // The built list starts with the two-byte style number, but a level stores modifiers only.
      papx.erase(0, 2);
      BuildLevelTabs(level.LevelParFormat, papx);
      TCharFormat cf = level.LabelCharFormat;
      cf.CharStyle = FormatUnset;
      std::string chpx;
      BuildChpx(cf, chpx);
      const auto bullet = BulletNumbers.find({i, l});
      const bool picture = bullet != BulletNumbers.end();
      TWordOut c{chpx};
      c.U16(0x6887);
      c.U32(picture ? static_cast<std::uint32_t>(bullet->second) : 0);  // picture-bullet number
      c.U16(0x4888);
      c.U16(picture ? 1 : 0);  // picture-bullet flag
      const std::u16string numbers = BuildLevelNumbers(level.LevelText);
      t.U32(static_cast<std::uint32_t>(level.StartAt));
      t.U8(static_cast<std::uint32_t>(level.NumberStyle));
      // Alignment fills the low two bits, Legal bit 2 and NoRestart bit 3, so 1, 1 and 1 give 13.
      t.U8(static_cast<std::uint32_t>(level.LabelAlignment + 4 * level.Legal + 8 * level.NoRestart));
      for (std::size_t k = 0; k < 9; ++k) t.U8(k < numbers.size() ? numbers[k] : 0);
      t.U8(level.Follow);
      t.U32(0);
      t.U32(0);
      // The character length comes before the paragraph length, yet the paragraph bytes are
      // written first. Both lengths use the same 255 cap as the data below, so they agree with
      // what is stored.
      t.U8(static_cast<std::uint32_t>(std::min<std::size_t>(chpx.size(), 255)));
      t.U8(static_cast<std::uint32_t>(std::min<std::size_t>(papx.size(), 255)));
      t.U16(0);
      t.Bytes(papx.substr(0, 255));
      t.Bytes(chpx.substr(0, 255));
      const std::size_t n = std::min<std::size_t>(level.LevelText.size(), 255);
      t.U16(static_cast<std::uint32_t>(n));
      for (std::size_t k = 0; k < n; ++k) t.U16(level.LevelText[k]);
    }
  }
  SetFcLcb(0x2E2, lstAt, t.Pos() - lstAt);
  // The overrides: one plain entry per list.
  const std::uint32_t lfoAt = t.Pos();
  t.U32(static_cast<std::uint32_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    t.U32(static_cast<std::uint32_t>(i + 1 + 0xFFFF));
    t.Zeros(12);
  }
  // One closing value per override, after all the 16-byte entries. Two lists thus take 4 + 32 + 8
  // = 44 bytes.
  for (std::int32_t i = 0; i < count; ++i) t.U32(0xFFFFFFFF);
  SetFcLcb(0x2EA, lfoAt, t.Pos() - lfoAt);
  // The list names, all empty.
  const std::uint32_t namesAt = t.Pos();
  // 0xFFFF marks a string table with two-byte characters; the count and a zero size for extra data
  // follow, then a zero length for each name.
  t.U16(0xFFFF);
  t.U16(static_cast<std::uint32_t>(count));
  t.U16(0);
  for (std::int32_t i = 0; i < count; ++i) t.U16(0);
  SetFcLcb(0x372, namesAt, t.Pos() - namesAt);
}
