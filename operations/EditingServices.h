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
  // Several ranges of a document as one RTF text (the clipboard manager's
  // working copy): TableKind as for a copy, FieldsAsText writes field results only.
  void (*FragmentsAsRtf)(TDoc& Doc, const TCompoundFragment& Fragments, std::uint8_t TableKind, bool FieldsAsText,
                         TMemory& Rtf) = nullptr;
};

TEditingServices& EditingServices();
