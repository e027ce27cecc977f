// Tests on file names and format numbers; the dialogs' filters.
#include "ui/shell/FileNames.h"

#include <array>
#include <cctype>

#include "core/settings/Options.h"
#include "files/DocFormats.h"

namespace {
// Sorts file names by their extension and converts between format numbers, suffixes and the lines
// of the dialogs' filters, without opening a file. A format number is a position in suffixes and
// in formatFilters, so both must keep the same order; saveFormats picks from these numbers, and
// its positions plus one are the save filter's indexes. The name tests go through lowerExtension,
// which gives the lowercase text after the last dot, or nothing when that dot belongs to a folder,
// as in "a.b/c".
std::string lowerExtension(const std::string& FileName) {
  const std::size_t slash = FileName.find_last_of('/');
  const std::size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = FileName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The entries of List must be lowercase and without a dot, or they never match.
bool extensionIn(const std::string& FileName, std::initializer_list<const char*> List) {
  const std::string ext = lowerExtension(FileName);
  if (ext.empty()) return false;
  for (const char* e : List)
    if (ext == e) return true;
  return false;
}

constexpr std::array<const char*, 7> suffixes = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
constexpr std::array<const char*, 7> formatFilters = {
    "Rich Text Format (*.rtf)|*.rtf", "MS Word DOC (*.doc)|*.doc",         "MS Word DOCX (*.docx)|*.docx",
    "OpenDocument ODF (*.odt)|*.odt",  "Encrypted Documents (*.cod)|*.cod", "Windows Write (*.wri)|*.wri",
    "Text Files (*.txt)|*.txt"};
// The writable formats in the order of the save filter.
constexpr std::array<std::int32_t, 5> saveFormats = {0, 1, 2, 4, 6};
}  // namespace

std::uint8_t GetPictureFormatFromExtension(const std::string& FileName) {
  static const std::array<const char*, 10> pictures = {"bmp", "emf", "wmf", "jpg", "gif",
                                                        "png", "tif", "pcd", "pcx", "tga"};
  const std::string ext = lowerExtension(FileName);
  // The second spellings give the positions of "jpg" and "tif" in the array, so reordering it
  // means changing these numbers.
  if (ext == "jpeg") return 3;
  if (ext == "tiff") return 6;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    if (ext == pictures[i]) return static_cast<std::uint8_t>(i);
  return NoPictureFormat;
}

bool IsProjectFile(const std::string& FileName) { return lowerExtension(FileName) == "qdpr"; }

bool IsDocumentFileName(const std::string& FileName) {
  return extensionIn(FileName, {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"});
}

bool IsWebOrMediaFileName(const std::string& FileName) {
  return extensionIn(FileName, {"htm", "html", "shtml", "xml", "cgi", "pl", "php", "asp", "wav", "midi", "wmv", "avi",
                                "mp3", "mpg", "mpeg"});
}

std::int32_t FormatFromSuffix(const std::string& Suffix) {
  for (std::size_t i = 0; i < suffixes.size(); ++i)
    if (Suffix == suffixes[i]) return static_cast<std::int32_t>(i);
  // As a signed number this is the lowest one, so the range check in SuffixOfFormat turns it into
  // "RTF".
  return static_cast<std::int32_t>(0x80000000u);
}

std::string SuffixOfFormat(std::int32_t Format) {
  return Format >= 0 && Format < static_cast<std::int32_t>(suffixes.size()) ? suffixes[static_cast<std::size_t>(Format)]
                                                                            : "RTF";
}

// Format 4 stands fourth in saveFormats and gives index 4, while format 6 gives 5. A format that
// is not listed, such as 3, gives 1, which FormatOfSaveFilterIndex turns back into format 0.
std::int32_t SaveFilterIndexOfFormat(std::int32_t Format) {
  for (std::size_t i = 0; i < saveFormats.size(); ++i)
    if (saveFormats[i] == Format) return static_cast<std::int32_t>(i + 1);
  return 1;
}

std::int32_t FormatOfSaveFilterIndex(std::int32_t Index) {
  return Index >= 1 && Index <= static_cast<std::int32_t>(saveFormats.size()) ? saveFormats[static_cast<std::size_t>(Index - 1)]
                                                                              : 0;
}

void MatchSaveNameAndType(std::string& Name, std::int32_t& FilterIndex) {
  const std::size_t slash = Name.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = Name.rfind('.');
  // A leading dot makes a hidden name, not an extension.
  const bool hasDot = dot != std::string::npos && dot > start;
  std::string ext = hasDot ? Name.substr(dot + 1) : std::string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!ext.empty()) {
    for (std::size_t i = 0; i < saveFormats.size(); ++i)
      if (ext == DocFormatExtensions[saveFormats[i]]) {
        FilterIndex = static_cast<std::int32_t>(i + 1);
        return;
      }
    // An extension outside the save filter stays as typed, and the type stays as chosen:
    // "report.v2" is not renamed.
    return;
  }
  // An empty name, or one that ends in a slash, has no file part to extend.
  if (Name.size() <= start) return;
  // The closing dot goes first so that it is not doubled: "letter." with index 3 becomes "letter"
  // plus a dot and the extension of format 2.
  if (hasDot) Name.erase(dot);
  Name += std::string(".") + DocFormatExtensions[FormatOfSaveFilterIndex(FilterIndex)];
}

std::int32_t DefaultDocumentFormat() {
  const std::int32_t f = Options.General.DefDocTemplates.DefDocFmt;
  // The range is tested first, so IsWritableFormat is asked only about 0 to 6.
  return f >= 0 && f <= 6 && IsWritableFormat(f) ? f : 0;
}

std::string OpenDocumentFilter() {
  std::string filter;
  for (const char* f : formatFilters) filter += std::string(f) + "|";
  return filter + "All Document Types|*.rtf;*.doc;*.docx;*.dot;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*";
}

std::string SaveDocumentFilter() {
  std::string filter;
  for (std::int32_t f : saveFormats) {
    if (!filter.empty()) filter += "|";
    filter += formatFilters[static_cast<std::size_t>(f)];
  }
  return filter;
}
