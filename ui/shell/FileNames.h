#pragma once
// The dispatcher's tests on file names and format numbers, and the filters of
// the open and save dialogs.
#include <cstdint>
#include <string>

#include "files/DocFormats.h"  // IsWritableFormat

// 255 when the extension names no picture format.
constexpr std::uint8_t NoPictureFormat = 255;
std::uint8_t GetPictureFormatFromExtension(const std::string& FileName);
bool IsProjectFile(const std::string& FileName);
bool IsDocumentFileName(const std::string& FileName);
bool IsWebOrMediaFileName(const std::string& FileName);
// 0..6 for "RTF" ... "TXT" (exact), 0x80000000 otherwise.
std::int32_t FormatFromSuffix(const std::string& Suffix);
// The suffix of a format ("RTF" for an unknown one).
std::string SuffixOfFormat(std::int32_t Format);
// The save filter lists only the writable formats: its 1-based indexes.
std::int32_t SaveFilterIndexOfFormat(std::int32_t Format);
std::int32_t FormatOfSaveFilterIndex(std::int32_t Index);
// The name and type a Save As dialog answered, made to agree: an extension
// that names a type of the save filter chooses that type (FilterIndex); a
// name without one (or ending in ".") takes the extension of the chosen type.
void MatchSaveNameAndType(std::string& Name, std::int32_t& FilterIndex);
// The default document format of the options (RTF when it cannot be written).
std::int32_t DefaultDocumentFormat();

// The filters of the Open Document and Save As dialogs.
std::string OpenDocumentFilter();
std::string SaveDocumentFilter();
