#pragma once
// Saving part of a document: the selection as a document file of its own
// (Save Selection As) and the names of picture files written from a
// document, numbered on from the last one. None of them changes the
// document: its name, format, modified state and properties stay.
#include <cstdint>
#include <string>

#include "files/DocFormats.h"

class TDoc;
class TDocObjectImage;

// Save Selection As: the save dialog proposes an untitled name in the
// format used last; the selection is written to the chosen file in the
// chosen format (asking before formatting is lost, and for a password of an
// encrypted file). The document's title for that file is the sentence the
// selection begins with.
void SaveSelectionAs(TDoc& Doc);
// Writes the selection (the caret's paragraph without one) to a new file
// FileName in Format. False only when the file could not be made.
bool WriteSelectionToFile(TDoc& Doc, const std::string& FileName, TDocFormat Format);

// Picture file names. The template's first "%s" takes the number, padded
// with zeros to Digits, the second the extension; every other character,
// "%" included, stays as it is.
std::string ExpandPictureTemplate(const std::string& Template, std::int32_t Number, std::int32_t Digits,
                                  const std::string& Extension);
// What a chosen picture file name teaches the numbering (the options'
// "SavePict_Template", "SavePict_Index" and "SavePict_Digits"): a name
// ending in digits goes on from that number with as many digits; another
// name starts again from 1 (asked for one selected picture: the default
// "Picture%s.%s"). The index then moves on by one (after the largest it
// comes back to 1).
struct TPictureNaming {
  std::string Template = "Picture%s.%s";
  std::int32_t Index = 1;
  std::int32_t Digits = 3;
};
void LearnPictureName(TPictureNaming& Naming, const std::string& ChosenFile, bool Asked, bool OneObjectSelected);
// Pattern with its first "%d" replaced by 1, 2, 3 ... until the name is
// free (every other character stays as it is).
std::string FirstFreeNumberedName(const std::string& Pattern);

// Picture files: the kinds in the order of the Save Picture dialog's filter.
constexpr std::int32_t pkBmp = 0, pkEmf = 1, pkWmf = 2, pkJpeg = 3, pkGif = 4, pkPng = 5, pkTiff = 6;
extern const char* const PictureKindExtensions[7];
extern const char* const SavePictureFilter;
// The Open Picture dialog's filter: the kinds above, three read-only kinds,
// all picture types (line 11) and all files.
extern const char* const OpenPictureFilter;
constexpr std::int32_t OpenPictureAllTypesIndex = 11;
// The Save Picture dialog: its title, the proposed name and the filter
// (kind + 1), then the chosen ones.
struct TPictureDialogRequest {
  std::string Title = "Save Picture As";
  std::string FileName;
  std::int32_t FilterIndex = 1;
};
// The bytes of a picture file of Kind made from a document's picture: the
// picture's own data when it already is of that kind, else the picture
// drawn at its size and encoded. Throws when the picture cannot be read.
std::string EncodePictureFile(TDocObjectImage& Image, std::int32_t Kind);
// Writes the picture file (through a new file renamed over the old one).
// False, with the reason shown, when it could not be written.
bool WritePictureFile(TDocObjectImage& Image, const std::string& FileName, std::int32_t Kind);
// Save Pictures: the first selected picture is named in the dialog, the
// others after it by running number in the same folder and kind.
void SavePictures(TDoc& Doc);
