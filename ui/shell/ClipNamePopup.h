#pragma once
// The clip-name pop-up's decisions: what the text typed before the caret
// asks for (one asterisk: clips of every folder, two: folders, three: clips
// of the current folder, each followed by the start of a name), where the
// pop-up stands at the caret, and how many entries its list shows.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

// What the text before the caret asks the clip library for.
struct TClipNameQuery {
  std::int32_t Mode = 0;      // 0 nothing, else csmAllClips, csmFolders or csmFolderClips
  std::u16string Prefix;      // the name typed after the asterisks
  std::int32_t Start = -1;    // where the asterisks start, within the text given
  // A search is made only for more than two characters, or for the current folder.
  bool Searches() const { return Mode == 3 || (Mode != 0 && Prefix.size() > 2); }
};
// At most this many characters before the caret are looked at.
constexpr std::int32_t ClipNameLookBack = 260;
// Text is what the caret's paragraph holds before the caret (only its last
// ClipNameLookBack characters count); Start is an index into Text.
TClipNameQuery ParseClipNameText(const std::u16string& Text);

class TClipLibFolder;

// What the pop-up offers: full paths (folders end with "/"), sorted.
struct TClipNameOffer {
  std::vector<std::string> Entries;
  bool Folders = false;        // the entries are folders ("Press Enter to open highlighted folder:")
  bool ThumbnailMode = false;  // clips of which one lies in "Images" or "Symbols"
  std::int32_t ReplaceStart = -1;  // where the typed text an insertion replaces starts (-1: none)
};
// The entries for the text typed before the caret (Root the library's root,
// Current the folder of "Clips of the current folder"); or, with a folder
// the user opened, its clips. Nothing offered: no entries.
TClipNameOffer OfferClipNames(const std::u16string& TextBeforeCaret, TClipLibFolder* Root, TClipLibFolder* Current);
TClipNameOffer OfferFolderClips(TClipLibFolder& Folder);

// The pop-up's top-left corner: below the caret line, moved left to end
// within the work area unless already shown, above the caret line when it
// would pass the work area's bottom.
POINT PlaceClipNamePopup(const RECT& CaretLine, SIZE Form, const RECT& WorkArea, bool AlreadyVisible);
// The rows the list shows: as many as fit into two fifths of the screen
// height, at most the number of entries.
std::int32_t ClipNameListRows(std::int32_t Entries, std::int32_t ItemHeight, std::int32_t ScreenHeight);
