#pragma once
// What insertion, deletion, typing and paste ask of the modules that own the
// rest of the editing work (smart spacing, table normalisation, lists,
// hyperlinks, field updates) and of the shell (overtype, clipboard manager
// and history, dropped files, fast-navigation slots, the dispatcher's flags).
// Each owner fills its entries when it starts; an empty entry means the
// feature is not there: its step is skipped, or the paste that needs it is
// refused with a clear reason.
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;

struct TSpacesAdjusted {
  std::int32_t RemovedBefore = 0;
  std::int32_t RemovedAfter = 0;
  std::int32_t Added = 0;  // 0 or 1
};

struct TEditingServices {
  // Smart spacing at an edit boundary, inside the open operation.
  TSpacesAdjusted (*AdjustSpacesAt)(TDoc& Doc, const TTextPos& Pos) = nullptr;
  // Brings the table whose first paragraph is Par into a consistent state.
  void (*NormalizeTable)(TDoc& Doc, std::int32_t Par) = nullptr;
  // Removes list formatting from the paragraphs of the selection.
  void (*RemoveListFromParagraphs)(TDoc& Doc) = nullptr;
  // Turns the hyperlink field that spans exactly Start..End into plain text.
  void (*DeactivateHyperlink)(TDoc& Doc, const TTextPos& Start, const TTextPos& End) = nullptr;

  // The shell's insert/overtype state: true in overtype mode.
  bool (*Overtype)() = nullptr;
  // The dispatcher's flags (clip insertion, file loading, dropped files).
  std::int32_t (*DispatcherFlags)() = nullptr;
  // The clipboard manager: whether the clipboard holds a format by name,
  // reading it; unset, the platform clipboard is read directly.
  bool (*ClipboardHasFormat)(const std::string& Name) = nullptr;
  // Hands dropped files to the dispatcher.
  void (*DropFiles)(TDoc& Doc) = nullptr;
  // A fast-navigation slot (0-9): the document it belongs to and its bookmarks.
  void (*SetFastNavigationSlot)(std::int32_t Slot, TDoc* Doc) = nullptr;
  void (*AddFastNavigationMark)(std::int32_t Slot, const std::u16string& Name) = nullptr;
};

TEditingServices& EditingServices();
