// The book's cover: which pictures of a document may be its cover, which one
// is, and the list the e-book dialog offers.
#include <cstdint>
#include <vector>

#include "core/text/Units.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "formats/web/Epub.h"

namespace {

bool hasValue(std::int32_t V) { return V != FormatUnset; }

std::int32_t mainLast(const TDoc& Doc) { return Doc.GetStoryLastPar(StoryMain); }

// Gives 0 for an index outside the main text, for a document without styles and for a style that
// is no heading, so callers need no range test of their own.
std::int32_t headingId(const TDoc& Doc, std::int32_t Index) {
  if (Index < 0 || Index > mainLast(Doc) || !Doc.Styles) return 0;
  const TStyle* style = Doc.Styles->GetStyle(Doc.GetPar(Index)->ParFormat().StyleIndex);
  return style && style->IsHeading() ? style->BuiltInId : 0;
}

// The picture (not a rule) at Offset of paragraph Par, passing format records.
TDocObject* pictureAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  TContentCursor k(Doc.GetPar(Par)->Content);
  k.SkipChars(Offset);
  while (!k.AtEnd() && k.AtRecord() && !k.IsCharRecord()) k.Next();
  if (k.AtEnd() || !k.AtRecord() || k.Code() != ccPicture) return nullptr;
  auto* object = Doc.Refs.GetAs<TDocObject>(k.Value());
  return object && object->Image && object->Params && !object->IsHorizontalRule() ? object : nullptr;
}

bool emptyRange(const TFragment& R) { return R.StartPos.Par == R.EndPos.Par && R.StartPos.Offset == R.EndPos.Offset; }

}  // namespace

// Replays the format records on top of the document's default format, so the verdict is the
// strikeout in force at the first character. Leading page breaks are passed over, and a paragraph
// that reaches its mark first gives false.
bool IsNavigationOnlyHeading(const TDoc& Doc, std::int32_t Index) {
  if (headingId(Doc, Index) == 0) return false;
  TCharFormat f = Doc.DocCharFormat;
  for (TContentCursor k(Doc.GetPar(Index)->Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) return hasValue(f.Strike) && f.Strike != 0;
    if (k.IsFormatRecord()) {
      f.Field(k.Code()) = k.Value();
    } else if (k.IsCharRecord()) {
      if (k.Code() == ccSpecialChar && (k.Value() & 0xFF) == scPageBreak) continue;
      if (k.Code() == ccSpecialChar && (k.Value() & 0xFF) == scParagraphMark) return false;
      return hasValue(f.Strike) && f.Strike != 0;
    }
  }
  return false;
}

bool IsCoverCandidate(const TDocObject& Object) {
  if (!Object.Params) return false;
  if (Object.Params->ZoomToFitPage) return true;
  // The scales are percentages, and both scaled sides must come to at least 200 pixels. The 64-bit
  // product keeps a large twip width times its scale from overflowing before the division by 100.
  std::int32_t sx = 100, sy = 100;
  Object.GetScale(sx, sy);
  return TwipsToPixels96(static_cast<std::int32_t>(static_cast<std::int64_t>(Object.Params->Width) * sx / 100)) > 199 &&
         TwipsToPixels96(static_cast<std::int32_t>(static_cast<std::int64_t>(Object.Params->Height) * sy / 100)) > 199;
}

TDocObject* FindBookCover(TDoc& Doc, std::int32_t& Par) {
  Par = -1;
  const std::int32_t last = mainLast(Doc);
  // Once the bookmark exists it decides alone: an empty range or a paragraph holding more than the
  // picture and its mark gives no cover, without falling back to the first page. IsCoverCandidate
  // is not asked here, so a small picture can be the cover.
  if (TField* mark = FindBookmark(Doc, u"_ebook_cover")) {
    const TFragment& r = mark->Range;
    if (emptyRange(r) || r.StartPos.Par > last || Doc.GetPar(r.StartPos.Par)->GetLength() != 2) return nullptr;
    TDocObject* object = pictureAt(Doc, r.StartPos.Par, r.StartPos.Offset);
    if (object) Par = r.StartPos.Par;
    return object;
  }
  // Without a bookmark, the picture must fill the first paragraph, or the second when the first is
  // a navigation-only heading.
  std::int32_t p = 0;
  if (last >= 1 && IsNavigationOnlyHeading(Doc, 0)) p = 1;
  if (p > last || IsParInTable(Doc, p) || Doc.GetPar(p)->GetLength() != 2) return nullptr;
  TDocObject* object = pictureAt(Doc, p, 0);
  if (!object || !IsCoverCandidate(*object)) return nullptr;
  Par = p;
  return object;
}

std::vector<TAvailableCover> FindAvailableCovers(TDoc& Doc) {
  std::vector<TAvailableCover> covers;
  const std::int32_t last = mainLast(Doc);
  // The cap bounds this scan; the current cover, if the scan did not list it, is added afterwards.
  for (std::int32_t p = 0; p <= last && covers.size() < MaxAvailableCovers; ++p) {
    if (IsParInTable(Doc, p)) continue;
    for (TContentCursor k(Doc.GetPar(p)->Content); !k.AtEnd() && covers.size() < MaxAvailableCovers; k.Next()) {
      if (!k.AtRecord() || k.Code() != ccPicture) continue;
      if (auto* object = Doc.Refs.GetAs<TDocObject>(k.Value()))
        if (object->Image && object->Params && !object->IsHorizontalRule() && IsCoverCandidate(*object))
          covers.push_back(TAvailableCover{false, object, p, k.Offset(), {}});
    }
  }
  // The cover the book gets is the current entry; a bookmarked picture that
  // is no candidate joins the list.
  std::int32_t par = -1;
  if (TDocObject* cover = FindBookCover(Doc, par)) {
    bool found = false;
    for (TAvailableCover& c : covers)
      if (c.Picture == cover) c.Current = found = true;
    if (!found) {
      // With no bookmark the cover was found at the start of its paragraph, hence offset 0.
      const TField* mark = FindBookmark(Doc, u"_ebook_cover");
      covers.push_back(TAvailableCover{true, cover, par, mark ? mark->Range.StartPos.Offset : 0, {}});
    }
  }
  return covers;
}
