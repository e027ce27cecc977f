/*
 * Turns a freshly loaded document into the form the editor works with, changing the TDoc of one
 * shared TLoadContext in place. RunPostLoadSteps calls the steps in a fixed order: field ranges,
 * picture bullets, private bookmarks, styles, lists, linked pictures, note references, then the
 * ranges once more. NormalizeImportedTables is an entry point of its own, outside that sequence.
 * The steps edit paragraph content streams directly, so a position found earlier holds only until
 * something is inserted or removed before it, and the character text is rebuilt after marks or
 * characters change. Fields, lists and pictures are named in the streams by their id in doc.Refs,
 * so records and objects have to be removed together.
 */
#include "files/PostLoad.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/DrawingUtils.h"
#include "core/pictures/Raster.h"
#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "core/text/FontManager.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/RecordScan.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "platform/files/Files.h"

namespace {

// ---- content streams ------------------------------------------------------------------------

const std::uint8_t* bytes(const TPar* par) { return reinterpret_cast<const std::uint8_t*>(par->Content.Data); }

// Calls Fn(position, record) for the records of a paragraph's stream from
// From up to Limit (-1: the end), stepping over text runs; stops at the
// first call that returns false and answers that position (-1 when none did).
template <typename Fn>
std::int32_t walkRecords(const TPar* par, Fn fn, std::int32_t from = 0, std::int32_t limit = -1) {
  const TMemory& m = par->Content;
  // A limit beyond the stream is cut to its size. A record that starts exactly at the limit is not
  // visited, so passing the position of the closing character leaves that character out.
  const std::int32_t end = limit < 0 ? m.Size : std::min(limit, m.Size);
  for (TContentCursor k(m, from); !k.AtEnd() && k.Pos() < end; k.Next())
    if (!k.AtText() && !fn(k.Pos(), k.Record())) return k.Pos();
  return -1;
}

// The stream position after the item (a record) at Pos.
std::int32_t afterItem(const TPar* par, std::int32_t pos) {
  TContentCursor k(par->Content, pos);
  k.Next();
  return k.Pos();
}

// The stream position of the first record of Code and Value at or after From; -1 when none.
std::int32_t findRecord(const TPar* par, std::uint8_t code, std::int32_t value, std::int32_t from = 0) {
  // The callback answers false on a match, which makes walkRecords stop there and return the
  // position of the match.
  return walkRecords(
      par, [&](std::int32_t, const TContentRecord& r) { return !(r.Code == code && r.GetValue() == value); }, from);
}

// The stream position where the paragraph's closing character (paragraph
// mark, section break, cell or row end) stands; the stream's end when it has none.
std::int32_t beforeClosingChar(const TPar* par) {
  const TMemory& m = par->Content;
  // The cursor starts at the end and steps back one item, so the length of the paragraph does not
  // matter. An empty stream, or one that ends in text, gives Size, which is still a valid place to
  // insert.
  TContentCursor last(m, m.Size);
  if (!last.Prev() || !last.AtRecord()) return m.Size;
  const std::uint8_t code = last.Code();
  const bool closes = (code == ccSpecialChar && last.Value() == scParagraphMark) || code == ccSectionBreak ||
                      code == ccCellEnd || code == ccRowEnd;
  return closes ? last.Pos() : m.Size;
}

// The id comes from a content record and may name no field, so callers test the result for null.
TField* fieldOf(const TDoc& doc, std::int32_t id) { return doc.Refs.GetAs<TField>(id); }

// Where a field's mark stands: paragraph and stream position.
struct TMarkAt {
  // A Par of -1 means that the mark was not found; Pos has no meaning then.
  std::int32_t Par = -1;
  std::int32_t Pos = -1;
};

// Hint: the paragraph to look in first (the field's range says where it was).
TMarkAt findMark(const TDoc& doc, std::uint8_t code, std::int32_t id, std::int32_t hint = -1) {
  // The hint only saves time. When it is out of range or out of date, the scan below still goes
  // through the whole document from paragraph 0.
  if (hint >= 0 && hint < doc.GetParCount()) {
    const std::int32_t pos = findRecord(doc.GetPar(hint), code, id);
    if (pos >= 0) return {hint, pos};
  }
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    const std::int32_t pos = findRecord(doc.GetPar(p), code, id);
    if (pos >= 0) return {p, pos};
  }
  return {};
}

// Does nothing when the mark is missing, so a field with only one of its two marks can be removed
// in the same way.
void removeMark(TDoc& doc, std::uint8_t code, std::int32_t id, std::int32_t hint) {
  const TMarkAt at = findMark(doc, code, id, hint);
  if (at.Par < 0) return;
  TPar* par = doc.GetPar(at.Par);
  RemoveContentRecord(par->Content, at.Pos);
  par->RebuildCharText();
}

// Removes a field's marks and the field from the document (its bookmark name too).
void forgetField(TDoc& doc, TField* field) {
  // The id has to be read before Refs.Remove, because the marks in the text are found by it. An id
  // of 0 means the field is not registered, so there are no marks to look for.
  const std::int32_t id = doc.Refs.IdOf(field);
  if (id != 0) {
    removeMark(doc, ccFieldStart, id, field->Range.StartPos.Par);
    removeMark(doc, ccFieldEnd, id, field->Range.EndPos.Par);
    doc.Refs.Remove(id);
  }
  // The field keeps a bookmark's name in Instruction as UTF-16, while BookmarkNames is searched by
  // the UTF-8 form.
  if (field->Kind == FieldKindBookmark) {
    std::string name;
    WideToUtf8(field->Instruction, name);
    const std::int32_t i = doc.BookmarkNames.IndexOf(name);
    if (i >= 0) doc.BookmarkNames.Delete(i);
  }
  doc.Fields->RemoveItem(field);
  // A field listed in OwnedFields is left for that list. Any other is deleted here, so callers
  // must not use the pointer after this call.
  if (!doc.OwnedFields->ContainsItem(field)) delete field;
  doc.SetFlag(mfFieldIndexStale, true);
}

// The first bookmark whose name is Name (or, with Prefix, begins with it).
TField* findBookmark(const TDoc& doc, std::u16string_view name, bool prefix) {
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    auto* f = doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindBookmark) continue;
    if (prefix ? f->Instruction.starts_with(name) : f->Instruction == name) return f;
  }
  return nullptr;
}

// Empty parts are kept, so n separators give n + 1 parts. "_CursorPos_3_10" split at '_' gives "",
// "CursorPos", "3" and "10", which is why callers check for an exact count and read from index 2
// on.
std::vector<std::u16string> splitAt(std::u16string_view s, char16_t sep) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    parts.emplace_back(s.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
    if (at == std::u16string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// A decimal number; 0 when the text is none.
std::int32_t decimal(std::u16string_view s) {
  // Nine digits give at most 999999999, which fits in 32 bits, so the loop cannot overflow. A
  // sign, a blank or a tenth digit makes the result 0.
  if (s.empty() || s.size() > 9) return 0;
  std::int32_t n = 0;
  for (char16_t ch : s) {
    if (ch < u'0' || ch > u'9') return 0;
    n = n * 10 + (ch - u'0');
  }
  return n;
}

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts are needed because tolower is undefined for negative char values.
bool sameNameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Both 0 (no list) and FormatUnset (nothing said about lists) count as having none.
bool hasList(std::int32_t list) { return list != 0 && list != FormatUnset; }

TParFormat rowEndParFormat() {
  TParFormat f = DefaultParFormat;
  f.InTable = 1;
  return f;
}

}  // namespace

// ---- field ranges ---------------------------------------------------------------------------

void UpdateLoadedFieldRanges(TDoc& Doc) {
  // Without fields there is nothing to place (and a long document's content
  // need not be walked).
  if (Doc.Fields->Count == 0) return;
  // Each mark carries its field's id, so one walk sets both ends of the ranges. A mark whose id
  // names no field is skipped, and a field without marks keeps the range it had.
  ForEachRecord(Doc, WholeDocument(Doc), [&](std::int32_t p, const TContentCursor& k) {
    if (!k.IsFieldMark()) return;
    if (TField* f = fieldOf(Doc, k.Value()))
      MakeTextPos(p, k.Offset(), k.Code() == ccFieldStart ? f->Range.StartPos : f->Range.EndPos);
  });
  // Sorting has to wait until the walk has written the new start positions.
  SortFieldsByStart(Doc);
}

// ---- picture bullets ------------------------------------------------------------------------

void ResolvePictureBullets(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  doc.UpdateFieldIndex();
  TField* mark = findBookmark(doc, u"_PictureBullets", false);
  if (!mark) return;
  const std::int32_t id = doc.Refs.IdOf(mark);
  // The range is only a hint for the search; it was set by UpdateLoadedFieldRanges, which
  // RunPostLoadSteps calls before this step.
  const TMarkAt start = findMark(doc, ccFieldStart, id, mark->Range.StartPos.Par);
  if (start.Par < 0) {
    forgetField(doc, mark);
    return;
  }
  // The pictures between the marks, in the first paragraph of the range.
  TPar* par = doc.GetPar(start.Par);
  const std::int32_t afterStart = afterItem(par, start.Pos);
  // Only this paragraph is searched. When the bookmark ends in a later one, the pictures are taken
  // up to the paragraph's closing character, which must itself survive the removal below.
  const std::int32_t endMark = findRecord(par, ccFieldEnd, id, afterStart);
  const std::int32_t limit = endMark >= 0 ? endMark : beforeClosingChar(par);
  std::vector<std::int32_t> pictures;
  bool empty = true;
  for (TContentCursor k(par->Content, afterStart); !k.AtEnd() && k.Pos() < limit; k.Next()) {
    // Text and character records both count as content to remove. A picture is a character record
    // too, so a bookmark holding nothing but pictures is not empty.
    if (k.AtText() || k.IsCharRecord()) empty = false;
    if (k.AtRecord() && k.Code() == ccPicture) pictures.push_back(k.Value());
  }
  const auto count = static_cast<std::int32_t>(pictures.size());
  // PendingPictureNumber is a zero-based index into the pictures found. With picture ids 41 and
  // 57, number 1 gives the level bullet 57, while number 2 is out of range and leaves the level
  // pending.
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i) {
    auto* list = doc.Lists->Get<TAutoList>(i);
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      if (!level.PendingPicture) continue;
      if (level.PendingPictureNumber >= 0 && level.PendingPictureNumber < count) {
        level.PictureBullet = pictures[static_cast<std::size_t>(level.PendingPictureNumber)];
        level.PendingPicture = 0;
      }
    }
  }
  if (!empty) {
    // The bookmarked characters go; formatting and other fields' marks stay.
    // The pictures stay with the document as the bullets.
    const std::uint8_t* d = bytes(par);
    // The new content is built in a separate buffer because the old stream is still being read.
    // The walk starts at the start mark, which is no character record and so is copied;
    // forgetField below finds and removes it.
    TMemory kept;
    kept.Append(par->Content.Data, start.Pos);
    for (TContentCursor k(par->Content, start.Pos); !k.AtEnd() && k.Pos() < limit; k.Next())
      if (k.AtRecord() && !k.IsCharRecord()) kept.Append(d + k.Pos(), k.ItemEnd() - k.Pos());
    kept.Append(d + limit, par->Content.Size - limit);
    par->Content.Assign(kept);
    par->RebuildCharText();
  }
  // The field goes last, since its id and its marks were needed to find the pictures.
  forgetField(doc, mark);
}

// ---- private bookmarks ----------------------------------------------------------------------

void TakePrivateBookmarks(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  if (TField* caret = findBookmark(doc, u"_CursorPos_", true)) {
    // The position is stored in the bookmark's name: "_CursorPos_3_10" puts paragraph 3 in
    // parts[2] and offset 10 in parts[3]. The parts are copies, so they outlive the field.
    const std::vector<std::u16string> parts = splitAt(caret->Instruction, u'_');
    if (parts.size() == 4) {
      Context.CaretPar = decimal(parts[2]);
      Context.CaretOffset = decimal(parts[3]);
    }
    // The bookmark is removed even when its name did not have four parts, so it does not stay in
    // the document as a bookmark of the user's.
    forgetField(doc, caret);
  }
  if (TField* target = findBookmark(doc, u"_WritingTarget_", true)) {
    // The same scheme with three values: "_WritingTarget_1_500_0" splits into five parts and gives
    // type 1, target 500 and relation 0. A part that is no plain decimal number counts as 0.
    const std::vector<std::u16string> parts = splitAt(target->Instruction, u'_');
    if (parts.size() == 5) {
      doc.WritingTargetType = static_cast<std::uint8_t>(decimal(parts[2]));
      doc.WritingTarget = decimal(parts[3]);
      doc.WritingTargetRelTo = decimal(parts[4]);
    }
    forgetField(doc, target);
  }
}

// ---- styles ---------------------------------------------------------------------------------

void NormalizeStyles(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  TStyleList& styles = *doc.Styles;
  // 1. "Normal" when missing; every style gets its built-in id by its name.
  GetStyleManager()->AddNormalStyle(styles);
  // Counted after AddNormalStyle, which may have added a style, so that the new one is covered by
  // all the loops below.
  const std::int32_t n = styles.Count();
  // 2. Full formats become differences from the based-on style.
  if (!Context.StyleFormatsAreDeltas) {
    // All styles are resolved into these arrays before the first one is changed. Subtracting in
    // the same pass would turn a base style into a difference while styles based on it still need
    // its full format.
    std::vector<TCharFormat> chars(static_cast<std::size_t>(n));
    std::vector<TParFormat> pars(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
      ResolveStyleFormat(*styles.GetStyle(i), &chars[static_cast<std::size_t>(i)], &pars[static_cast<std::size_t>(i)],
                         rsfKeepLanguage);
    for (std::int32_t i = 0; i < n; ++i) {
      TStyle* s = styles.GetStyle(i);
      const std::int32_t base = s->BasedOn;
      // A style with no valid base is compared with the defaults of the file, so what remains is
      // its difference from those.
      TCharFormat cf = base >= 0 && base < n ? chars[static_cast<std::size_t>(base)] : Context.DefaultCharFormat;
      TParFormat pf = base >= 0 && base < n ? pars[static_cast<std::size_t>(base)] : Context.DefaultParFormat;
      // With these three unset in the base, a style keeps its own list and level even where they
      // equal those of the style it is based on.
      pf.StyleIndex = FormatUnset;
      pf.List = FormatUnset;
      pf.ListLevel = FormatUnset;
      SubtractCharFormat(s->CharFormat, cf);
      SubtractParFormat(s->ParFormat, pf);
    }
  }
  // 3. Languages, outline levels, list references.
  const bool resolveOverrides = (doc.Format == dfRtf || doc.Format == dfEncrypted) && Context.ListsFromTable;
  for (std::int32_t i = 0; i < n; ++i) {
    TStyle* s = styles.GetStyle(i);
    s->CharFormat.Language = FormatUnset;
    // Outline levels count from 0 and the heading ids from 1, so built-in id 3 gives outline level
    // 2.
    if (s->IsHeading()) s->ParFormat.OutlineLevel = s->BuiltInId - 1;
    if (s->ParFormat.List == FormatUnset) s->ParFormat.List = 0;
    if (resolveOverrides && s->ParFormat.List != 0) {
      const std::int32_t number = s->ParFormat.List;
      std::int32_t found = 0;
      // The search runs from the last list to the first, so the later list wins when two carry the
      // same override number. With no match found stays 0 and the style has no list.
      for (std::int32_t k = doc.Lists->Count - 1; k >= 0 && !found; --k) {
        auto* list = doc.Lists->Get<TAutoList>(k);
        for (std::int32_t o = 0; o < list->Overrides->Count; ++o)
          if (list->Overrides->GetInt(o) == number) {
            found = doc.Refs.IdOf(list);
            break;
          }
      }
      s->ParFormat.List = found;
    }
    // A list has levels 0 to 8; any other value, an unset one included, falls back to the top
    // level.
    if (s->HasList() && (s->ParFormat.ListLevel < 0 || s->ParFormat.ListLevel > 8)) s->ParFormat.ListLevel = 0;
  }
  // 4. and 5. Paragraphs follow their style's list and outline level.
  const TParFormat rowEnd = rowEndParFormat();
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    TPar* par = doc.GetPar(p);
    // A paragraph whose style index names no style keeps its own formatting. Where the style has a
    // list, it replaces the one the paragraph had.
    if (const TStyle* s = styles.GetStyle(par->ParFormat().StyleIndex)) {
      if (s->HasList()) {
        par->EditParFormat().List = s->ParFormat.List;
        par->EditParFormat().ListLevel = s->ParFormat.ListLevel;
      }
      if (s->IsHeading()) par->EditParFormat().OutlineLevel = s->ParFormat.OutlineLevel;
    }
    // This comes after the style has been applied, so a row end also loses any list or outline
    // level it was just given.
    if (par->GetLength() > 0 && par->CharAt(0) == ctRowEnd) {
      par->SetParFormat(rowEnd);
      // The cursor stops at the first item that is not a format record, so its position is the
      // length of the leading formatting to cut away.
      TContentCursor k(par->Content);
      while (k.AtRecord() && k.IsFormatRecord()) k.Next();
      if (k.Pos() > 0) par->Content.Delete(0, k.Pos());
    }
  }
}

// ---- lists ----------------------------------------------------------------------------------

void NormalizeLegacyLists(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  // No list is added or deleted before the last loop, so this count and the indexes stay valid
  // through all the steps.
  const std::int32_t count = doc.Lists->Count;
  if (count == 0) return;
  // Maps a list to the one that takes its place. From step 3 on, a list mapped to itself is one
  // that stays.
  std::map<TAutoList*, TAutoList*> replacement;
  // 1.
  for (std::int32_t i = 0; i < count; ++i) {
    auto* list = doc.Lists->Get<TAutoList>(i);
    // Each list is taken as single-level until a paragraph that uses a deeper level is met in step
    // 2.
    list->SingleLevel = 1;
    // Provisional text: step 3 reads an empty one as a level that was not defined, and step 5
    // works on bulleted lists that still have it.
    for (TListLevel& level : list->LevelDefs) level.LevelText = level.Prefix + level.Suffix;
  }
  // 2. Runs of numbered paragraphs that each carry a list of their own share one.
  for (std::int32_t story = 0; story < StoryCount; ++story) {
    // Runs are looked for story by story, so that a list in the body is not joined with one in a
    // note or a header.
    if (doc.StoryParCounts[story] <= 0) continue;
    TAutoList* current = nullptr;
    for (std::int32_t p = doc.GetStoryFirstPar(story); p <= doc.GetStoryLastPar(story); ++p) {
      TPar* par = doc.GetPar(p);
      // A paragraph without a list, or with an id that names none, ends the run; the next numbered
      // paragraph starts a new one.
      auto* list = hasList(par->ParFormat().List) ? doc.Refs.GetAs<TAutoList>(par->ParFormat().List) : nullptr;
      if (!list) {
        current = nullptr;
        continue;
      }
      const std::int32_t level = std::clamp(par->ParFormat().ListLevel, 0, ListLevelCount - 1);
      // A bulleted paragraph at the top level is not drawn into the run and keeps its list for
      // now; step 5 joins those that are equal.
      const bool bulletStart = level == 0 && list->LevelDefs[0].NumberStyle >= nsFirstBullet;
      // Take numbered paragraphs with lists A (level 0), B (level 1) and C (level 0). A becomes
      // current, B's level 1 is copied into A, and C's level 0 replaces A's level 0; all three
      // paragraphs then share A. A list already in the map never becomes current, so the
      // replacements cannot form a circle.
      if (list != current && !replacement.count(list) && !bulletStart) {
        if (!current) {
          current = list;
        } else {
          current->LevelDefs[static_cast<std::size_t>(level)] = list->LevelDefs[static_cast<std::size_t>(level)];
          par->EditParFormat().List = doc.Refs.IdOf(current);
          replacement[list] = current;
        }
      }
      // One paragraph below the top level makes the list of the run multilevel, which lets step 3
      // fill in its undefined levels.
      if (level > 0 && current) current->SingleLevel = 0;
    }
  }
  // 3. and 4.
  std::vector<TAutoList*> kept;
  for (std::int32_t i = 0; i < count; ++i) {
    auto* list = doc.Lists->Get<TAutoList>(i);
    if (replacement.count(list)) continue;
    replacement[list] = list;
    if (!list->SingleLevel) {
      // Going downwards lets a filled level serve as the pattern for the next. With a left indent
      // of 360 at level 0 and nothing defined below, level 1 gets 1080 and level 2 gets 1800.
      for (int l = 1; l < ListLevelCount; ++l) {
        TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
        if (!level.LevelText.empty()) continue;
        level = list->LevelDefs[static_cast<std::size_t>(l - 1)];
        if (level.LevelParFormat.LeftIndent != FormatUnset) level.LevelParFormat.LeftIndent += 720;
        level.IncludePrevious = 1;
      }
    }
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      if (!IsNumberNumberStyle(level.NumberStyle)) continue;
      // A number with nothing around it gets a full stop after it, before the text is put
      // together.
      if (level.Prefix.empty() && level.Suffix.empty() && level.NumberStyle != nsNoNumber) level.Suffix.assign(1, u'.');
      std::u16string text;
      // The level above was finished in the round before, so its text already includes all that it
      // takes from higher levels.
      if (level.IncludePrevious && l > 0) text = list->LevelDefs[static_cast<std::size_t>(l - 1)].LevelText;
      text += level.Prefix;
      // A character whose code is the level index marks where that level's number goes. With "."
      // as suffix, level 0 becomes code 0 and "."; level 1, including the previous one, becomes
      // code 0, ".", code 1, ".".
      text += static_cast<char16_t>(l);
      text += level.Suffix;
      level.LevelText = text;
    }
    kept.push_back(list);
  }
  // 5. Single bulleted lists that repeat an earlier one.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    TAutoList* list = kept[i];
    // Only single-level bullets are joined here. Joining equal numbered lists would make separate
    // numberings run on as one.
    if (!list->SingleLevel || !IsBulletNumberStyle(list->LevelDefs[0].NumberStyle)) continue;
    for (std::size_t k = 0; k < i; ++k)
      if (replacement[kept[k]] == kept[k] && ListLevelsEqual(*kept[k], *list, 0)) {
        replacement[list] = kept[k];
        break;
      }
  }
  // 6.
  auto target = [&](std::int32_t id) {
    // Replacements can be chained: B may have been joined to A in one run and A to X in a later
    // one, so B's paragraphs have to end up at X. An id that names no known list is returned as it
    // is.
    auto* list = doc.Refs.GetAs<TAutoList>(id);
    if (!list || !replacement.count(list)) return id;
    while (replacement[list] != list) list = replacement[list];
    return doc.Refs.IdOf(list);
  };
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    TPar* par = doc.GetPar(p);
    if (hasList(par->ParFormat().List)) par->EditParFormat().List = target(par->ParFormat().List);
  }
  // Styles follow too, so that none names a list that is gone.
  for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
    TStyle* s = doc.Styles->GetStyle(i);
    if (s->HasList()) s->ParFormat.List = target(s->ParFormat.List);
  }
  // Going backwards keeps the indexes of the lists still to be visited unchanged. By now
  // paragraphs and styles point to the lists that stay.
  for (std::int32_t i = doc.Lists->Count - 1; i >= 0; --i) {
    auto* list = doc.Lists->Get<TAutoList>(i);
    if (replacement[list] == list) continue;
    doc.Lists->DeleteAt(i);
    // The id is looked up through the pointer, so the list object may be deleted only after this.
    doc.Refs.Remove(doc.Refs.IdOf(list));
    delete list;
  }
  doc.SetFlag(mfListNumberingStale, true);
}

// Gives every level definite indents and moves symbol-font bullets to the private use range of
// Unicode. It has to follow NormalizeLegacyLists, which still tells an unset left indent from one
// of 0.
void NormalizeListLevels(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i) {
    auto* list = doc.Lists->Get<TAutoList>(i);
    for (TListLevel& level : list->LevelDefs) {
      if (level.LevelParFormat.FirstIndent == FormatUnset) level.LevelParFormat.FirstIndent = 0;
      if (level.LevelParFormat.LeftIndent == FormatUnset) level.LevelParFormat.LeftIndent = 0;
      // A first character above 0xFF is left alone, so running this again changes nothing. In a
      // symbol font 0xB7 becomes 0xF0B7, the code under which such fonts are commonly addressed.
      if (!IsBulletNumberStyle(level.NumberStyle) || level.LevelText.empty() || level.LevelText[0] > 0xFF) continue;
      const TRegFont* font = GetFontManager()->GetFont(level.LabelCharFormat.Font);
      if (font && font->Charset == SYMBOL_CHARSET)
        level.LevelText[0] = static_cast<char16_t>(level.LevelText[0] + 0xF000);
    }
  }
}

// ---- linked pictures ------------------------------------------------------------------------

namespace {

// 64 MiB, that is 67108864 bytes; a linked file above this size is not read.
constexpr std::int64_t maxLinkedPictureBytes = 64LL << 20;

bool readRegularFile(const std::string& name, std::vector<std::uint8_t>& data) {
  // Only a regular file is read: never a device or a pipe.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      st.st_size > maxLinkedPictureBytes)
    return false;
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  data.resize(static_cast<std::size_t>(st.st_size));
  in.read(reinterpret_cast<char*>(data.data()), st.st_size);
  // A short read, for example of a file that shrank after stat, counts as failure. The buffer is
  // then partly filled and must not be used.
  return in.gcount() == st.st_size;
}

// PNG and JPEG pictures as they are, measured by decoding.
TDocObject* loadPlainPictureFile(TDoc& doc, const std::string& name) {
  std::vector<std::uint8_t> data;
  if (!readRegularFile(name, data)) return nullptr;
  static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 255 stands for neither format. The kind is taken from the first bytes and not from the file
  // name, so a wrong extension does no harm.
  std::uint8_t kind = 255;
  if (data.size() >= 8 && std::memcmp(data.data(), png, 8) == 0) kind = ikPng;
  else if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) kind = ikJpeg;
  const TGraphicClass cls = kind == 255 ? nullptr : PictureClassOfKind(kind);
  if (!cls) return nullptr;
  std::int32_t width = 0, height = 0;
  // The picture is decoded only to learn its size, and that also rejects damaged files. What gets
  // stored further down are the unchanged bytes of the file.
  try {
    std::unique_ptr<TGraphic> graphic = cls->Create();
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data.data()), data.size()));
    graphic->LoadFromStream(stream);
    width = graphic->GetWidth();
    height = graphic->GetHeight();
  } catch (const std::exception&) {
    return nullptr;
  }
  if (width <= 0 || height <= 0) return nullptr;
  // Held by a unique_ptr so that nothing leaks if storing the data throws. After release() the
  // object belongs to the caller, which attaches it to the document.
  auto picture = std::make_unique<TDocPicture>(&doc);
  picture->Image->ImageKind = kind;
  picture->Image->StoreData({}, data.data(), data.size());
  picture->Params->ScaleX = picture->Params->ScaleY = 100;
  picture->Params->Width = doc.Pixels96ToTwips(width);
  picture->Params->Height = doc.Pixels96ToTwips(height);
  return picture.release();
}

// What one run of ResolveLinkedPictures knows about its links: the user's answer, the downloaded
// copies and the failures. It cannot be copied, because the destructor deletes the downloaded
// files and a copy would take them from under the original.
struct TLinkState {
  explicit TLinkState(TLoadContext& C) : Context(C) {}
  TLinkState(const TLinkState&) = delete;
  TLinkState& operator=(const TLinkState&) = delete;
  TLoadContext& Context;
  int Allowed = -1;  // -1 not asked yet
  std::map<std::string, std::string> Downloaded;  // address -> file
  // Addresses whose download failed; further fields with the same address give up at once and do
  // not try again.
  std::set<std::string> Failed;
  // Set by the first successful download and passed on as an extra flag with later ones.
  bool CacheUsed = false;

  // Asked once per load, with the first link that would be read; a quiet
  // load cannot ask, so it reads nothing.
  bool allowed(const std::string& link) {
    // One answer covers the whole load: it is asked with the first link, and local files and
    // downloads alike follow it afterwards.
    if (Allowed < 0) {
      // Without a function to ask, or with messages suppressed, the answer is no, and it is kept
      // as such.
      const auto ask = FileServices().AllowLinkedPictures;
      Allowed = ask && !MessagesSuppressed && ask(Context.Doc, link) ? 1 : 0;
    }
    return Allowed == 1;
  }
  ~TLinkState() {
    // The error_code form of remove does not throw when a file is already gone, which matters
    // inside a destructor.
    std::error_code ec;
    for (const auto& [url, file] : Downloaded) std::filesystem::remove(file, ec);
  }
};

// The local path of a "file" URL: with an empty or "localhost" host its
// path (percent escapes decoded), with any other host nothing.
std::string localPathOfFileURL(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string rest = url.substr(colon + 1);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t slash = rest.find('/', 2);
    std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    for (char& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!host.empty() && host != "localhost") return {};
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  // The query and fragment are cut off before the escapes are decoded, so a file name with an
  // escaped "%3F" keeps its question mark.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign that is not followed by two hex digits is kept as an ordinary character.
    // "%00" does decode to a null character, which fileForLink checks for.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

// A file for a link target: a local file, or a downloaded copy. Empty when
// there is none or it may not be read.
std::string fileForLink(TLinkState& state, const TURLComponents& url, const std::string& absolute) {
  // Lower case, so that "HTTPS" and "File" are recognized by the comparisons below.
  const std::string scheme = [&] {
    std::string s = url.Scheme;
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  }();
  if (scheme.empty() || scheme == "file" || scheme.size() == 1) {
    // A drive letter names nothing here, and a relative path is read only
    // against a folder (that of the opened file, or the base address).
    const std::string path = scheme == "file" ? localPathOfFileURL(absolute) : absolute;
    // Only absolute paths get through. A null character is refused because functions taking a C
    // string would stop there and open a different, shorter name.
    if (scheme.size() == 1 || path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return {};
    if (!state.allowed(path)) return {};
    return path;
  }
  // Remote pictures are fetched over https only, and only when downloads are switched on and a
  // download function is set.
  if (scheme != "https" || !FileServices().DownloadLinkedPictures || !FileServices().DownloadFile) return {};
  // Earlier failures and copies already fetched are answered first, so a picture used many times
  // is downloaded once.
  if (state.Failed.count(absolute)) return {};
  if (auto it = state.Downloaded.find(absolute); it != state.Downloaded.end()) return it->second;
  if (!state.allowed(absolute)) return {};
  std::string file;
  try {
    file = MakeTempFileNameOfKind(0);
  } catch (const std::exception&) {
    return {};
  }
  const TFileServices& fs = FileServices();
  std::int32_t flags = 3;
  if (!fs.Quiet) flags |= 0x20;
  if (state.CacheUsed) flags |= 4;
  if (!fs.Quiet && fs.BeginProgress)
    fs.BeginProgress(0, FormatMessage("Retrieving \"%s\" ...", url.Host + "/" + url.Path));
  if (fs.DownloadFile(absolute, file, flags)) {
    // From here on the file belongs to the link state, whose destructor deletes it after the
    // pictures have been loaded.
    state.Downloaded[absolute] = file;
    state.CacheUsed = true;
    return file;
  }
  // A failed download may have left part of a file, and since it never enters Downloaded it has to
  // be removed here.
  std::error_code ec;
  std::filesystem::remove(file, ec);
  state.Failed.insert(absolute);
  return {};
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  WideToUtf8(s, out);
  return out;
}

std::u16string toWide(std::string_view s) {
  std::u16string out;
  Utf8ToWide(s, out);
  return out;
}

}  // namespace

// Tells whether a picture shows nothing but white in its upper and lower thirds, as a placeholder
// does. The image data is loaded for this when it was unloaded. A picture that is missing, has no
// size or cannot be drawn counts as not blank, so the caller keeps it.
bool IsPictureBlank(TDocObject& Picture) {
  TDocObjectImage* image = Picture.Image.get();
  if (!image) return false;
  const bool wasUnloaded = image->Unloaded != 0;
  image->SetUnloaded(false);
  bool blank = false;
  if (image->Picture && image->Picture->GetWidth() > 0 && image->Picture->GetHeight() > 0) {
    try {
      // The picture's pixels: a bitmap's own, anything else drawn on white.
      TRaster r;
      if (auto* bitmap = dynamic_cast<TBitmap*>(image->Picture.get())) {
        r = bitmap->ToRaster();
      } else {
        // Drawing on a white ground makes transparent areas count as white.
        TBitmap drawn;
        drawn.SetPixelFormat(pf24bit);
        drawn.SetSize(image->Picture->GetWidth(), image->Picture->GetHeight());
        const RECT all{0, 0, drawn.GetWidth(), drawn.GetHeight()};
        FillRectColor(drawn.GetCanvas()->DeviceContext(), all, 0xFFFFFF);
        drawn.GetCanvas()->DrawStretched(all, image->Picture.get());
        r = drawn.ToRaster();
      }
      blank = r.Width > 0 && r.Height > 0;
      const std::int32_t rows = r.Height;
      for (std::int32_t y = 0; y < rows && blank; ++y) {
        // The middle third is skipped, so a placeholder with text or a symbol there still counts
        // as blank. With 9 rows, rows 0 to 2 and 6 to 8 are checked and 3 to 5 are not.
        if (y >= rows / 3 && y < 2 * rows / 3) continue;
        for (std::int32_t x = 0; x < r.Width; ++x)
          if ((RasterPixelColor(r, x, y) & 0xFFFFFF) != 0xFFFFFF) {
            blank = false;
            break;
          }
      }
    } catch (const std::exception&) {
      blank = false;
    }
  }
  // The image stays loaded unless memory is short, which saves loading it again when it is shown.
  if (wasUnloaded && IsPictureMemoryHigh()) image->SetUnloaded(true);
  return blank;
}

// Asks with "No" as the default button, so pressing Enter by habit does not load anything. Only
// the first link is named, although the answer holds for the others as well.
bool AskLinkedPictures(TDoc*, const std::string& FirstLink) {
  MessageRequest.DefaultButton = mbNo;
  return ShowMessageBox(FormatMessage("This document shows pictures from other files, the first of them \"%s\". "
                                      "Load the linked pictures?",
                                      FirstLink),
                        mkConfirmation, mbYesNo) == mrYes;
}

// Turns a linked picture into an ordinary one: the field and its marks go, while the picture's own
// record stays in the text. Field must not be used afterwards, as it may have been deleted.
void UnlinkPictureField(TDoc& Doc, TField* Field) { forgetField(Doc, Field); }

// Makes hyperlink targets absolute when there is a base address, and tries to load the picture
// behind each INCLUDEPICTURE field. A field whose picture is loaded or already usable is dissolved
// into that picture; one whose file cannot be had stays, so the link is not lost.
void ResolveLinkedPictures(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  const std::string base = FileServices().LinkBaseAddress ? FileServices().LinkBaseAddress() : std::string();
  // Relative links of a file are taken from the file's folder.
  std::string folder = base;
  TLinkState state(Context);
  // The fields are collected first because dissolving one removes it from doc.Fields, which would
  // upset a loop over that list.
  std::vector<TField*> fields;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    auto* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindCode && (f->FieldType == ftIncludePicture || f->FieldType == ftHyperlink)) fields.push_back(f);
  }
  if (fields.empty()) return;
  // A document loaded from memory has no folder, so its relative links stay unresolved unless
  // there is a base address.
  if (folder.empty() && Context.Options && !Context.Options->FromMemory)
    folder = ExtractFilePath(ExpandToLongPath(Context.Options->FileName));
  for (TField* field : fields) {
    const std::int32_t id = doc.Refs.IdOf(field);
    if (field->FieldType == ftHyperlink) {
      if (base.empty()) continue;
      std::u16string target, bookmark, tip;
      ParseHyperlinkInstruction(field->Instruction, target, bookmark, tip);
      // A link with a bookmark only points into this document and is left as it is.
      if (target.empty()) continue;
      TURLComponents parts;
      std::string absolute;
      CombineURL(base, toUtf8(target), parts, absolute);
      BuildHyperlinkInstruction(toWide(absolute), bookmark, tip, field->Instruction);
      continue;
    }
    // INCLUDEPICTURE: the picture at the field's start, if any.
    const TMarkAt start = findMark(doc, ccFieldStart, id, field->Range.StartPos.Par);
    if (start.Par < 0) continue;
    TPar* par = doc.GetPar(start.Par);
    std::int32_t picturePos = -1;
    TDocObject* existing = nullptr;
    // Formatting between the start mark and the picture is stepped over. Only the first character
    // counts: if it is text or anything but a picture, or the field ends first, there is no
    // existing picture.
    for (TContentCursor k(par->Content, afterItem(par, start.Pos)); k.AtRecord(); k.Next()) {
      if (k.IsCharRecord()) {
        if (k.Code() == ccPicture) {
          picturePos = k.Pos();
          existing = doc.Refs.GetAs<TDocObject>(k.Value());
        }
        break;
      }
      if (k.Code() == ccFieldEnd && k.Value() == id) break;
    }
    if (existing && !IsPictureBlank(*existing)) {
      UnlinkPictureField(doc, field);
      continue;
    }
    std::u16string target;
    // Words that begin with a backslash are switches of the field; the first other word is the
    // picture's address.
    for (const std::u16string& word : SplitFieldInstruction(field->Instruction))
      if (!word.empty() && word[0] != u'\\') {
        target = word;
        break;
      }
    if (target.empty()) continue;
    // The instruction names the target as the base address makes it; the
    // file is looked for from the opened file's folder when there is none.
    TURLComponents parts;
    std::string absolute;
    CombineURL(base, toUtf8(target), parts, absolute);
    std::u16string escaped;
    EscapeFieldArgument(toWide(absolute), escaped);
    field->Instruction = u"INCLUDEPICTURE \"" + escaped + u"\"";
    // This second call overwrites parts and absolute for the file search only; the instruction
    // written above keeps the target without the folder.
    if (base.empty() && folder != base) CombineURL(folder, toUtf8(target), parts, absolute);
    const std::string file = fileForLink(state, parts, absolute);
    // Without a file the field and any blank picture remain, with the rewritten instruction.
    if (file.empty()) continue;
    TDocObject* picture = FileServices().LoadPictureFile ? FileServices().LoadPictureFile(doc, file)
                                                         : loadPlainPictureFile(doc, file);
    if (!picture) continue;
    const std::int32_t pictureId = AttachObject(doc, picture);
    TContentRecord r;
    r.Code = ccPicture;
    r.SetValue(pictureId);
    if (picturePos >= 0) {
      // One record replaces another of the same size, so nothing in the stream moves. The old
      // object is deleted only once no record in this place names it.
      std::memcpy(par->Content.Data + picturePos, &r, sizeof r);
      if (existing) DeleteObject(doc, existing);
    } else {
      // With no picture record to replace, the new one goes directly behind the start mark.
      InsertContentRecord(par->Content, afterItem(par, start.Pos), ccPicture, pictureId);
    }
    par->RebuildCharText();
    // Done last, as removing the marks moves the positions used above.
    UnlinkPictureField(doc, field);
  }
}

// ---- note reference styles ------------------------------------------------------------------

namespace {

// The superscript run that starts at or after From: from its code-17 record
// with value 1 to the next code-17 record of another value (or the closing
// character). False when there is none.
bool findSuperscriptRun(const TPar* par, std::int32_t from, std::int32_t& runStart, std::int32_t& runEnd) {
  const std::int32_t end = beforeClosingChar(par);
  runStart = -1;
  // Before a run is found the callback only looks for value 1; after that, it stops at the first
  // script record of another value. Records with 1 at 10, 1 at 20 and 0 at 35 give a run from 10
  // to 35.
  runEnd = walkRecords(
      par,
      [&](std::int32_t pos, const TContentRecord& r) {
        if (r.Code != cfScript) return true;
        if (runStart < 0) {
          if (r.GetValue() == 1) runStart = pos;
          return true;
        }
        return r.GetValue() == 1;
      },
      from, end);
  if (runStart < 0) return false;
  // Here walkRecords met no closing record, so the superscript lasts up to the closing character.
  if (runEnd < 0) runEnd = end;
  return true;
}

bool hasNoteStart(const TDoc& doc, const TPar* par) {
  // The callback answers false at the first start mark of a note text field, so any position of 0
  // or more means that one was found.
  return walkRecords(par, [&](std::int32_t, const TContentRecord& r) {
           const TField* f = r.Code == ccFieldStart ? fieldOf(doc, r.GetValue()) : nullptr;
           return !(f && f->Kind == FieldKindNoteText);
         }) >= 0;
}

// Wraps the note marks of a note story's paragraphs in the reference style.
void wrapNoteMarks(TDoc& doc, std::int32_t story, std::int32_t style) {
  if (doc.StoryParCounts[story] <= 0) return;
  for (std::int32_t p = doc.GetStoryLastPar(story); p >= doc.GetStoryFirstPar(story); --p) {
    TPar* par = doc.GetPar(p);
    std::vector<std::int32_t> marks;
    // The positions are gathered first and the stream is changed only after the walk.
    walkRecords(par, [&](std::int32_t pos, const TContentRecord& r) {
      if (r.Code == ccSpecialChar && r.GetValue() == scNoteReference) marks.push_back(pos);
      return true;
    });
    if (!marks.empty()) {
      // Working from the last mark to the first keeps the positions of the remaining ones valid.
      // For the same reason, the record that ends the style (-1) is inserted before the one that
      // starts it.
      for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        InsertContentRecord(par->Content, afterItem(par, *it), cfCharStyle, -1);
        InsertContentRecord(par->Content, *it, cfCharStyle, style);
      }
    } else if (hasNoteStart(doc, par)) {
      // A note whose mark was typed by hand has no reference character, so its first superscript
      // run is taken as the mark. The end is again inserted before the start.
      std::int32_t runStart = 0, runEnd = 0;
      if (findSuperscriptRun(par, 0, runStart, runEnd)) {
        InsertContentRecord(par->Content, runEnd, cfCharStyle, -1);
        InsertContentRecord(par->Content, runStart, cfCharStyle, style);
      }
    }
    par->RebuildCharText();
  }
}

}  // namespace

void ApplyNoteReferenceStyles(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  if (!Context.FileStyles) return;
  // 1.
  std::int32_t foot = FormatUnset, end = FormatUnset;
  // In these formats the style records in the text hold the number the style has in its file; in
  // the others they hold its index in the list.
  const bool byNumber = doc.Format == dfRtf || doc.Format == dfEncrypted || doc.Format == dfDoc;
  for (std::int32_t i = 0; i < Context.FileStyles->Count(); ++i) {
    const TStyle* s = Context.FileStyles->GetStyle(i);
    const bool isFoot = sameNameNoCase(s->Name, "Footnote Reference");
    const bool isEnd = !isFoot && sameNameNoCase(s->Name, "Endnote Reference");
    if (!isFoot && !isEnd) continue;
    (isFoot ? doc.FootnoteRefFormat : doc.EndnoteRefFormat) = s->CharFormat;
    (isFoot ? foot : end) = byNumber ? s->FileNumber : i;
  }
  if ((foot == FormatUnset && end == FormatUnset) ||
      (doc.StoryParCounts[StoryFootnotes] == 0 && doc.StoryParCounts[StoryEndnotes] == 0))
    return;
  // Normalized before any position is taken, since it may change the streams.
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) doc.GetPar(p)->NormalizeContent();
  // 2.
  if (foot != FormatUnset) wrapNoteMarks(doc, StoryFootnotes, foot);
  if (end != FormatUnset) wrapNoteMarks(doc, StoryEndnotes, end);
  // 3. Each run in a reference style is bracketed by a field.
  bool added = false;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    TPar* par = doc.GetPar(p);
    for (std::int32_t pos = 0; pos < par->Content.Size;) {
      const TContentCursor k(par->Content, pos);
      if (k.AtEnd()) break;
      const std::int32_t value = k.AtText() ? 0 : k.Value();
      // A value of -1 ends a character style, so it never starts a reference, even when only one
      // of the two styles exists.
      if (k.AtText() || k.Code() != cfCharStyle || value == -1 || (value != foot && value != end)) {
        pos = k.ItemEnd();
        continue;
      }
      // The records just before the style record.
      TField* field = nullptr;
      std::int32_t fieldStart = -1;
      // Looks back over the formatting directly before the style record. Text or any character in
      // between means that a field start found further back belongs to something else.
      for (TContentCursor b = k; b.Prev() && b.AtRecord();) {
        if (b.IsCharRecord()) break;
        if (b.Code() == ccFieldStart) {
          TField* f = fieldOf(doc, b.Value());
          if (f && f->Kind == FieldKindNoteReference) {
            field = f;
            fieldStart = b.Pos();
            break;
          }
        }
      }
      std::int32_t id = 0;
      if (field) {
        id = doc.Refs.IdOf(field);
        // The field keeps its start but gets its end placed anew at the end of the styled run, so
        // the old end mark is removed first.
        const TMarkAt endMark = findMark(doc, ccFieldEnd, id, p);
        if (endMark.Par >= 0) {
          TPar* host = doc.GetPar(endMark.Par);
          const std::int32_t size = host->Content.Size;
          RemoveContentRecord(host->Content, endMark.Pos);
          host->RebuildCharText();
          // If the removed mark stood before the style record, that record moved forward by the
          // length of the mark, and pos has to follow.
          if (host == par && endMark.Pos < pos) pos -= size - host->Content.Size;
        }
      } else {
        // A styled run without a reference field gets a field of its own, registered in Fields and
        // Refs so that the marks can name its id.
        field = new TField(FieldKindNoteMark);
        doc.Fields->Add(field);
        id = doc.Refs.Add(field);
        fieldStart = pos;
        pos = InsertContentRecord(par->Content, pos, ccFieldStart, id);
        added = true;
      }
      // The run ends at the next style record of another value or the next field mark.
      const std::int32_t closing = beforeClosingChar(par);
      // A repeated record of the same style does not end the run. Stopping at any field mark keeps
      // the new field from overlapping its neighbours.
      std::int32_t runEnd = walkRecords(
          par,
          [&](std::int32_t, const TContentRecord& n) {
            return !((n.Code == cfCharStyle && n.GetValue() != value) || n.Code == ccFieldStart ||
                     n.Code == ccFieldEnd);
          },
          afterItem(par, pos), closing);
      if (runEnd < 0) runEnd = closing;
      // Moving the start mark below leaves the end mark where it is.
      const std::int32_t afterRun = InsertContentRecord(par->Content, runEnd, ccFieldEnd, id);
      // A reference that is not numbered automatically starts with its superscript run.
      if (field->Kind == FieldKindNoteReference && !(field->NoteFlags & nfAutoNumbered) && fieldStart >= 0) {
        std::int32_t superStart = -1;
        walkRecords(
            par,
            [&](std::int32_t q, const TContentRecord& s) {
              // After the walk, superStart is where the superscript still in force at the field's
              // start began. Value 1 at 10 and 0 at 30 gives -1, so nothing moves; 1 at 10 and
              // again at 20 gives 10.
              if (s.Code == cfScript) superStart = s.GetValue() == 1 ? (superStart < 0 ? q : superStart) : -1;
              return true;
            },
            0, fieldStart);
        if (superStart >= 0 && superStart < fieldStart) {
          // The later position is removed first, so the earlier one stays correct for the
          // insertion.
          RemoveContentRecord(par->Content, fieldStart);
          InsertContentRecord(par->Content, superStart, ccFieldStart, id);
        }
      }
      par->RebuildCharText();
      // Continuing behind the new end mark keeps the same run from being handled twice.
      pos = afterRun;
    }
  }
  if (added) doc.SetFlag(mfFieldIndexStale, true);
}

// ---- imported tables ------------------------------------------------------------------------

namespace {

std::int32_t* borderAt(TTableRow& row, int index) { return &row.Values[static_cast<std::size_t>(index)]; }

TImportedBorder readBorder(const std::int32_t* b) { return {b[brStyle], b[brWidth], b[brColor]}; }
void writeBorder(std::int32_t* b, const TImportedBorder& v) {
  b[brStyle] = v.Style;
  b[brWidth] = v.Width;
  b[brColor] = v.Color;
}

// A row stores its borders one after another, each BorderRecordSize values long, in the order of
// the side constants below; cells do the same from tcBorders on.
std::int32_t* rowBorder(TTableRow& row, int side) { return borderAt(row, trBorders + side * BorderRecordSize); }
std::int32_t* cellBorder(TTableRow& row, std::int32_t cell, int side) {
  return &TableCellValue(row, cell, tcBorders + side * BorderRecordSize);
}

// Rows have all six sides. Cells have only the first four, which is why loops over cells stop at
// 4.
constexpr int sideLeft = 0, sideTop = 1, sideRight = 2, sideBottom = 3, sideInnerH = 4, sideInnerV = 5;

// The distinct edges of the rows, nearly equal ones merged into the one used most.
std::vector<std::int32_t> columnEdges(const std::vector<TTableRow*>& rows) {
  // The map sorts the edges by position, so nearly equal ones become neighbours. It also counts
  // how many rows and cells use each.
  std::map<std::int32_t, std::int32_t> uses;
  for (TTableRow* row : rows) {
    ++uses[GetTableRowLeft(*row)];
    for (std::int32_t i = 0; i < GetTableRowCellCount(*row); ++i)
      if (GetTableCellRight(*row, i) != BoundaryUnset) ++uses[GetTableCellRight(*row, i)];
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> edges(uses.begin(), uses.end());
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // Merging is done in pairs: the more used edge stays, the left one on a tie, and both are
    // passed over. A third close edge starts a new comparison.
    if (i + 1 < edges.size() && IsNearlyEqual(edges[i].first, edges[i + 1].first)) {
      out.push_back(edges[i].second >= edges[i + 1].second ? edges[i].first : edges[i + 1].first);
      ++i;
      continue;
    }
    out.push_back(edges[i].first);
  }
  return out;
}

// Makes the rows of one table agree, with the last row as the model for padding and, where the
// widths match, alignment. The numbered steps build on each other: edges are snapped before merged
// cells are matched by them, and borders are settled before they are copied down a merge.
void normalizeTable(std::vector<TTableRow*>& rows) {
  if (rows.empty()) return;
  TTableRow& last = *rows.back();
  const std::vector<std::int32_t> edges = columnEdges(rows);
  auto rowWidth = [](const TTableRow& row) {
    const std::int32_t n = GetTableRowCellCount(row);
    return n > 0 ? GetTableCellRight(row, n - 1) - GetTableRowLeft(row) : 0;
  };
  const std::int32_t lastWidth = rowWidth(last);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    TTableRow& row = *rows[r];
    const std::int32_t cells = GetTableRowCellCount(row);
    // 1.
    for (int k = trPadLeft; k <= trPadBottom; ++k) row.Values[static_cast<std::size_t>(k)] = last.Values[static_cast<std::size_t>(k)];
    row.Values[trLeft] = SnapToNearlyEqual(row.Values[trLeft], edges);
    for (std::int32_t i = 0; i < cells; ++i)
      if (GetTableCellRight(row, i) != BoundaryUnset)
        TableCellValue(row, i, tcRight) = SnapToNearlyEqual(GetTableCellRight(row, i), edges);
    // 2.
    bool allContinue = cells > 0;
    // anyContinues decides about header rows: below the first row, a row stays a header only if
    // the one above is a header and a cell reaches down from it. The rows are handled from the
    // top, so the value above is already final.
    bool anyContinues = false;
    for (std::int32_t i = 0; i < cells; ++i) {
      const bool continues = GetTableCellMerge(row, i) == cmMergedContinue;
      allContinue = allContinue && continues;
      anyContinues = anyContinues || continues;
    }
    if (row.Values[trHeight] == 0 && allContinue) row.Values[trHeight] = 180;
    // 3.
    if (r > 0) row.Values[trHeaderRow] = rows[r - 1]->Values[trHeaderRow] == 1 && anyContinues ? 1 : 0;
    // 4.
    if (row.Values[trShading] == 10000 && row.Values[trPatternColor] != FormatUnset)
      row.Values[trBackground] = row.Values[trPatternColor];
    for (std::int32_t i = 0; i < cells; ++i)
      if (TableCellValue(row, i, tcShading) == 10000 && TableCellValue(row, i, tcPatternColor) != FormatUnset)
        TableCellValue(row, i, tcBackground) = TableCellValue(row, i, tcPatternColor);
    // 5.
    for (int side = 0; side < 6; ++side) {
      // Row borders are settled before the cells, which take their defaults from them.
      TImportedBorder b = readBorder(rowBorder(row, side));
      NormalizeBorder(b, nullptr);
      writeBorder(rowBorder(row, side), b);
    }
    for (std::int32_t i = 0; i < cells; ++i) {
      // Cells at the edge of the table default to its outer borders, the others to the inner ones.
      // The first of several cells in the last of several rows gets left, inner horizontal, inner
      // vertical and bottom.
      const int defaults[4] = {i == 0 ? sideLeft : sideInnerV, r == 0 ? sideTop : sideInnerH,
                               i == cells - 1 ? sideRight : sideInnerV, r + 1 == rows.size() ? sideBottom : sideInnerH};
      for (int side = 0; side < 4; ++side) {
        TImportedBorder b = readBorder(cellBorder(row, i, side));
        const TImportedBorder def = readBorder(rowBorder(row, defaults[side]));
        NormalizeBorder(b, &def);
        writeBorder(cellBorder(row, i, side), b);
      }
    }
  }
  // 6. Vertical merges: the cells that continue one take its borders.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    TTableRow& row = *rows[r];
    for (std::int32_t i = 0; i < GetTableRowCellCount(row); ++i) {
      if (GetTableCellMerge(row, i) != cmMergedFirst) continue;
      // Rows can have different numbers of cells, so the cell below is found by its right edge and
      // not by its index.
      const std::int32_t right = GetTableCellRight(row, i);
      std::vector<std::pair<TTableRow*, std::int32_t>> continuation;
      for (std::size_t k = r + 1; k < rows.size(); ++k) {
        TTableRow& below = *rows[k];
        std::int32_t found = -1;
        for (std::int32_t j = 0; j < GetTableRowCellCount(below); ++j)
          if (IsNearlyEqual(GetTableCellRight(below, j), right)) {
            found = j;
            break;
          }
        // The merge ends at the first row with no cell at that edge or with one that does not
        // continue it.
        if (found < 0 || GetTableCellMerge(below, found) != cmMergedContinue) break;
        continuation.emplace_back(&below, found);
      }
      if (continuation.empty()) continue;
      // The lower edge of a merged cell is drawn by its last part, so that bottom border is read
      // before the loop below overwrites it.
      TImportedBorder bottom = readBorder(cellBorder(*continuation.back().first, continuation.back().second, sideBottom));
      NormalizeBorder(bottom, nullptr);
      writeBorder(cellBorder(row, i, sideBottom), bottom);
      for (auto& [below, j] : continuation)
        for (int side = 0; side < 4; ++side)
          writeBorder(cellBorder(*below, j, side), readBorder(cellBorder(row, i, side)));
    }
  }
  // 7.
  for (TTableRow* row : rows)
    if (rowWidth(*row) == lastWidth) row->Values[trAlignment] = last.Values[trAlignment];
}

bool inTable(const TPar* par) { return par->ParFormat().InTable == 1; }

}  // namespace

// Splits a paragraph so that its row end stands alone: characters before it go to a new paragraph
// in front, and a paragraph is added behind when the story or a note or header would otherwise end
// inside the table. Without a row end nothing is changed. Paragraph indexes from Par on may have
// moved on return.
void IsolateRowEnd(TDoc& Doc, std::int32_t Par) {
  TPar* par = Doc.GetPar(Par);
  const std::int32_t story = Doc.GetStoryOfPar(Par);
  // The row end, and the end marks that follow it.
  std::int32_t rowEndAt = -1;
  walkRecords(par, [&](std::int32_t pos, const TContentRecord& r) {
    if (r.Code == ccRowEnd) rowEndAt = pos;
    return true;
  });
  if (rowEndAt < 0) return;
  bool containerEnds = false;
  const std::int32_t tail = afterItem(par, rowEndAt);
  // A note or header field that ends right behind the row end would have no paragraph after its
  // table, even when the story goes on.
  for (TContentCursor k(par->Content, tail); k.AtRecord(); k.Next()) {
    if (k.Code() != ccFieldEnd) continue;
    const TField* f = fieldOf(Doc, k.Value());
    if (f && (f->Kind == FieldKindNoteText || f->Kind == FieldKindHeaderFooter)) containerEnds = true;
  }
  bool changed = false;
  if (Par == Doc.GetStoryLastPar(story) || containerEnds) {
    // A paragraph after the table takes the end marks that followed the row end.
    TPar* added = AllocPar(&Doc, &Doc.Refs);
    added->SetParFormat(par->ParFormat());
    added->EditParFormat().InTable = 0;
    TCharFormat f = DefaultCharFormat;
    Doc.GetRawCharFormatAt(Par, 0, f);
    // Writes every character format field out as a record, so the new paragraph looks the same
    // without depending on what came before it.
    for (int i = CharFormatFieldCount - 1; i >= 0; --i)
      AppendContentRecord(added->Content, static_cast<std::uint8_t>(i), f.Field(i));
    AppendContentRecord(added->Content, ccSpecialChar, scParagraphMark);
    if (tail < par->Content.Size) {
      // The bytes are copied before SetSize cuts them off from the old paragraph.
      added->Content.Append(par->Content.Data + tail, par->Content.Size - tail);
      par->Content.SetSize(tail);
    }
    added->RebuildCharText();
    // The paragraph behind is inserted before the one in front, while Par still names the row end.
    // With Par 5 and both added, the text is at 5, the row end at 6 and the new paragraph at 7.
    Doc.Pars->InsertItem(Par + 1, added);
    ++Doc.StoryParCounts[story];
    changed = true;
  }
  // A length above 1 means that there are characters besides the row end itself.
  if (par->GetLength() > 1) {
    // What stands before the row end is kept, in a paragraph of its own.
    TPar* before = AllocPar(&Doc, &Doc.Refs);
    before->SetParFormat(par->ParFormat());
    before->Content.Append(par->Content.Data, rowEndAt);
    AppendContentRecord(before->Content, ccSpecialChar, scParagraphMark);
    before->RebuildCharText();
    par->Content.Delete(0, rowEndAt);
    par->RebuildCharText();
    Doc.Pars->InsertItem(Par, before);
    ++Doc.StoryParCounts[story];
    changed = true;
  }
  if (!changed) return;
  // The stored indexes are renumbered from the first paragraph that may have moved.
  for (std::int32_t i = Par; i < Doc.GetParCount(); ++i) Doc.GetPar(i)->Index = i;
  Doc.SetFlag(mfFieldIndexStale, true);
  Doc.ClearTableCache();
}

// Repairs the paragraph structure first and the row values second, because the rows of a table are
// collected from paragraphs whose row ends stand alone.
void NormalizeImportedTables(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  // 1. Every run of table paragraphs ends with a row end of its own.
  if (doc.EnsureFinalMark) {
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
      if (!inTable(doc.GetPar(p))) continue;
      const std::int32_t story = doc.GetStoryOfPar(p);
      const std::int32_t last = doc.GetStoryLastPar(story);
      std::int32_t rowEnd = -1;
      for (std::int32_t q = p; q <= last && inTable(doc.GetPar(q)); ++q)
        if (IsRowEndPar(doc, q)) {
          rowEnd = q;
          break;
        }
      // A run of table paragraphs without a row end, or one that begins with it and so has no
      // cells, is not a table; its paragraphs become ordinary text.
      if (rowEnd < 0 || rowEnd == p) {
        for (std::int32_t q = p; q <= last && inTable(doc.GetPar(q)); ++q) doc.GetPar(q)->EditParFormat().InTable = 0;
        continue;
      }
      const std::int32_t before = doc.GetParCount();
      IsolateRowEnd(doc, rowEnd);
      // Skips the paragraphs that were inserted. With the row end at 7 and one paragraph added, p
      // becomes 8 and the loop goes on at 9.
      p = rowEnd + (doc.GetParCount() - before);
    }
  }
  // 2. Each table.
  for (std::int32_t p = 0; p < doc.GetParCount();) {
    if (!inTable(doc.GetPar(p))) {
      ++p;
      continue;
    }
    const std::int32_t story = doc.GetStoryOfPar(p);
    // A table stops at the end of its story, so one that closes a story is not joined with one
    // that opens the next.
    const std::int32_t last = doc.GetStoryLastPar(story);
    std::vector<TTableRow*> rows;
    std::int32_t q = p;
    for (; q <= last && inTable(doc.GetPar(q)); ++q)
      if (IsRowEndPar(doc, q))
        if (TTableRow* row = GetTableRow(doc, q)) rows.push_back(row);
    normalizeTable(rows);
    // Widths, borders and heights may have changed, so the layout of each row has to be worked out
    // again.
    for (TTableRow* row : rows) row->LayoutStale = 1;
    p = q;
  }
  doc.ClearTableCache();
}

// ---- the steps in order ---------------------------------------------------------------------

void NormalizeBorder(TImportedBorder& Border, const TImportedBorder* Default) {
  // Style 0 means that nothing was said and takes the default, while 255 means expressly no border
  // and is kept. A default that is itself 0 falls through to the last branch.
  if (Border.Style == 0 && Default) Border = *Default;
  if (Border.Style == 255) return;
  if (Border.Style != 0) {
    if (Border.Style > 1) Border.Style = 1;
    // Widths from 5 to 120 are kept. Style 3 with width 2 becomes style 1 with width 10, and a
    // width of 200 becomes 120.
    if (Border.Width < 5) Border.Width = 10;
    else if (Border.Width > 120) Border.Width = 120;
  } else {
    Border.Style = 255;
    Border.Width = 0;
  }
}

// The order matters. Styles hand their lists to paragraphs before legacy lists are joined, and
// list levels get their final indents only after that. The format override is set before the note
// references, which read doc.Format to decide how styles are numbered.
void RunPostLoadSteps(TLoadContext& Context) {
  TDoc& doc = *Context.Doc;
  // The later steps use these ranges as hints when they look for field marks.
  UpdateLoadedFieldRanges(doc);
  ResolvePictureBullets(Context);
  if (doc.Format == dfDoc || doc.Format == dfDocx) TakePrivateBookmarks(Context);
  NormalizeStyles(Context);
  if (!Context.ListsFromTable && (doc.Format == dfRtf || doc.Format == dfDoc || doc.Format == dfEncrypted) &&
      doc.Lists->Count > 0)
    NormalizeLegacyLists(Context);
  NormalizeListLevels(Context);
  ResolveLinkedPictures(Context);
  if (doc.FromSafeCopy && Context.FormatOverride != FormatUnset) doc.Format = Context.FormatOverride;
  ApplyNoteReferenceStyles(Context);
  // Fields and marks were added, moved and removed above, so the ranges and the order of the
  // fields are worked out again.
  UpdateLoadedFieldRanges(doc);
}
