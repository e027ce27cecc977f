// The clip-name pop-up's reading of the typed text and its placement.
#include "ui/shell/ClipNamePopup.h"

#include <algorithm>

#include "core/containers/StringList.h"
#include "platform/nls/CodePages.h"
#include "ui/shell/ClipLibrary.h"

// Turns typed text into a library search and gives the measures for the window that shows the
// result. OfferClipNames parses the text here, searches the library and has finish sort the paths
// and set the display flags. In "a**bc" the run starts at 1 and is two long, giving mode 2, prefix
// "bc" and Start 1. Nothing is kept between calls.
TClipNameQuery ParseClipNameText(const std::u16string& Text) {
  TClipNameQuery q;
  const std::size_t from = Text.size() > static_cast<std::size_t>(ClipNameLookBack) ? Text.size() - ClipNameLookBack : 0;
  const std::size_t last = Text.find_last_of(u'*');
  if (last == std::u16string::npos || last < from) return q;
  std::size_t first = last;
  while (first > from && Text[first - 1] == u'*') --first;
  const std::size_t run = last - first + 1;
  if (run >= 4) return q;
  q.Mode = static_cast<std::int32_t>(run == 3 ? 3 : run == 2 ? 2 : 1);
  q.Prefix = Text.substr(last + 1);
  q.Start = static_cast<std::int32_t>(first);
  return q;
}

POINT PlaceClipNamePopup(const RECT& CaretLine, SIZE Form, const RECT& WorkArea, bool AlreadyVisible) {
  POINT p{CaretLine.left, CaretLine.bottom};
  // Only a newly shown window moves left, and never past the work area's left edge.
  if (!AlreadyVisible && p.x + Form.cx > WorkArea.right) p.x = std::max<LONG>(WorkArea.left, WorkArea.right - Form.cx);
  if (p.y + Form.cy > WorkArea.bottom) p.y = CaretLine.top - Form.cy;
  return p;
}

std::int32_t ClipNameListRows(std::int32_t Entries, std::int32_t ItemHeight, std::int32_t ScreenHeight) {
  if (ItemHeight <= 0) return std::max(Entries, 0);
  // On a screen 1080 high, two fifths are 432, which hold 27 rows of 16. One row is allowed even
  // if it is taller than that.
  const std::int32_t fit = std::max<std::int32_t>(1, ScreenHeight * 2 / 5 / ItemHeight);
  return std::max(0, std::min(Entries, fit));
}

namespace {

void finish(TClipNameOffer& Offer, const TClipSearchResult& Found) {
  for (const auto& e : Found) Offer.Entries.push_back(e.first);
  std::sort(Offer.Entries.begin(), Offer.Entries.end(),
            [](const std::string& a, const std::string& b) { return LocaleCompareText(a, b) < 0; });
  // The first entry speaks for all, as a search yields either folders or clips.
  Offer.Folders = !Offer.Entries.empty() && Offer.Entries.front().back() == '/';
  if (!Offer.Folders)
    for (const auto& e : Found)
      if (e.second && (e.second->IsImagesFolder() || e.second->IsSymbolsFolder())) Offer.ThumbnailMode = true;
}

}  // namespace

TClipNameOffer OfferClipNames(const std::u16string& TextBeforeCaret, TClipLibFolder* Root, TClipLibFolder* Current) {
  TClipNameOffer offer;
  const TClipNameQuery q = ParseClipNameText(TextBeforeCaret);
  if (!q.Searches() || !Root) return offer;
  TClipSearchResult found;
  const std::string prefix = WideToUtf8(q.Prefix);
  // Without a current folder the root takes its place.
  if (q.Mode == 3) SearchClipLibrary(Current ? Current : Root, prefix, q.Mode, found);
  else SearchClipLibrary(Root, prefix, q.Mode, found);
  finish(offer, found);
  if (!offer.Entries.empty()) offer.ReplaceStart = q.Start;
  return offer;
}

TClipNameOffer OfferFolderClips(TClipLibFolder& Folder) {
  TClipNameOffer offer;
  TClipSearchResult found;
  // The empty prefix leaves the names unrestricted.
  SearchClipLibrary(&Folder, "", 3, found);
  finish(offer, found);
  return offer;
}
