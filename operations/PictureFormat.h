#pragma once
// Changing pictures already in a document, each changed picture one step of
// the operation: new format parameters (size, scale, shape properties), and
// fewer colours (a palette PNG in place of the picture, to make the document
// smaller).
#include <cstdint>

class TDoc;
class TList;

// Worker of okFormatPictures: Objects[i] (nil: the pictures of the
// selection) gets the parameter set ParamsList[i] (TDocObjFormatParams),
// unless it has those already. Caret and selection stay.
void FormatPictures(TDoc& Doc, const TList& ParamsList, const TList* Objects);
// Worker of okProcessPictures: each selected picture with more than
// 2^(Bits + 1) colours (Bits 0-7) becomes a palette PNG of that many.
void ReducePictureColors(TDoc& Doc, std::uint8_t Bits);

void RegisterPictureFormatWorkers();
