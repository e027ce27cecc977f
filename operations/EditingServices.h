#pragma once
// What insertion, deletion and typing ask of the modules that own the rest
// of the editing work (smart spacing, lists, hyperlinks) and of the shell (the overtype state). Each owner fills its
// entries when it starts; an empty entry means the feature is not there and
// its step is skipped.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;
class TField;
class TCompoundFragment;
class TMemory;

struct TSpacesAdjusted {
  std::int32_t RemovedBefore = 0;
  std::int32_t RemovedAfter = 0;
  std::int32_t Added = 0;  // 0 or 1
};

// Bits of the document dispatcher's state word that the paste reads: a clip
// of the clip library is being inserted, that clip comes from the library's
// "Symbols" folder, Ctrl was held when it was inserted.
constexpr std::uint16_t dsInsertingClip = 0x0080;
constexpr std::uint16_t dsSymbolsClip = 0x0100;
constexpr std::uint16_t dsClipWithCtrl = 0x0200;

struct TEditingServices {
  // Smart spacing at an edit boundary, inside the open operation.
  TSpacesAdjusted (*AdjustSpacesAt)(TDoc& Doc, const TTextPos& Pos) = nullptr;
  // Removes list formatting from the paragraphs of the selection.
  void (*RemoveListFromParagraphs)(TDoc& Doc) = nullptr;
  // Turns the hyperlink field that spans exactly Start..End into plain text.
  void (*DeactivateHyperlink)(TDoc& Doc, const TTextPos& Start, const TTextPos& End) = nullptr;

  // The shell's insert/overtype state: true in overtype mode.
  bool (*Overtype)() = nullptr;
  // The document dispatcher's fast-navigation slots (0-9): a slot given to a
  // document with an emptied list of markers, and a marker added to a slot.
  void (*ResetFastNavSlot)(std::int32_t Slot, TDoc& Doc) = nullptr;
  void (*AddFastNavMarker)(std::int32_t Slot, TField* Marker) = nullptr;
  // The document dispatcher's state word: read, and bits set or cleared.
  // Unset: no bit is ever set.
  std::uint16_t (*DispatcherFlags)() = nullptr;
  void (*SetDispatcherFlags)(std::uint16_t Bits, bool On) = nullptr;
  // Several ranges of a document as one RTF text (the clipboard manager's
  // working copy): TableKind as for a copy, FieldsAsText writes field results only.
  void (*FragmentsAsRtf)(TDoc& Doc, const TCompoundFragment& Fragments, std::uint8_t TableKind, bool FieldsAsText,
                         TMemory& Rtf) = nullptr;
};

TEditingServices& EditingServices();
