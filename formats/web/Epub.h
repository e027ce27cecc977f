#pragma once
// E-books: a document written as an EPUB 2 book. The package holds the
// stored "mimetype" first, "META-INF/container.xml", the OPF package
// document, the NCX table of contents, one style sheet built from the formats
// the document uses, the chapters as XHTML 1.1 files, the pictures and, when
// asked, the font files. The chapters are cut at headings, page and section
// breaks and full-page pictures, merged again while they are small, and kept
// under about 250 KB each when the e-book options ask for it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/model/Formats.h"
#include "formats/ebook/EbookSettings.h"

class TDoc;
class TDocObject;

// Writes Doc as an e-book into FileName (an existing file of that name is
// replaced only when the new book is complete). The document is left as it
// was. Throws EFileError when a file cannot be written and EFormatError when
// a picture cannot be converted.
void SaveAsEbook(TDoc& Doc, const std::string& FileName, const TSaveDocAsEbook_Options& Options);

// ".epub", in any case.
bool IsEbookName(std::string_view FileName);

// What the last SaveAsEbook did: how many packages it wrote (the size
// passes), and the sizes of the last one's chapter files.
struct TEbookReport {
  std::int32_t Passes = 0;
  std::int32_t ChapterLimit = 0;
  std::int64_t TotalSize = 0;
  std::int64_t MaxFileSize = 0;
  std::int32_t BoundaryCount = 0;
};
const TEbookReport& LastEbookReport();

// Services the writer takes from outside; tests replace them.
struct TEbookHooks {
  // A new GUID text without braces (MakeGuidText when unset).
  std::string (*MakeGuid)() = nullptr;
};
TEbookHooks& EbookHooks();

// ---- pieces of the book, shared with its dialogs and tests ----

// A length relative to a font size: Twips / SizeInHalfPoints x 0.1 as "em"
// with three significant digits (three decimals from 1 up), no leading 0,
// and "0" for nothing.
std::string EpubLength(std::int32_t Twips, std::int32_t SizeInHalfPoints);
// The language code of the book ("en" when the language has none).
const char* EpubLanguageCode(std::int32_t Language);
// "Last, First" of an author's name; a single word, or a name that already
// has a comma, as it stands.
std::u16string InvertAuthorName(std::u16string_view Name);
// The character format as the book writes it: fonts dropped when fonts are
// not saved, doubled strike-out as strike-out, shadow as bold, embossed or
// engraved or automatic colour as black, the fields CSS has no word for unset.
void NormalizeEpubCharFormat(TCharFormat& Format);
// Declarations of a paragraph format, lengths relative to ContextSize
// (half-points); no trailing semicolon.
std::string EpubParFormatToCss(const TParFormat& Format, std::int32_t ContextSize);
// Declarations of a character format. LineHeight is the paragraph's line
// spacing in 240ths (FormatUnset: none). In percent mode sizes are relative
// to 11 points, else lengths relative to ContextSize; BaseSize stands in for
// an unset size.
std::string EpubCharFormatToCss(const TCharFormat& Format, std::int32_t LineHeight, bool PercentMode,
                                std::int32_t ContextSize, std::int32_t BaseSize);

// ---- the cover ----

// A cover the e-book dialog offers: a picture of the document (its paragraph
// and offset) or, with no picture, a picture file.
struct TAvailableCover {
  bool Current = false;
  TDocObject* Picture = nullptr;
  std::int32_t Par = -1;
  std::int32_t Offset = 0;
  std::string FileName;
};
constexpr std::size_t MaxAvailableCovers = 10;

// A heading paragraph of the main text whose first visible character (after
// page breaks) is struck out: it names a chapter but is not shown.
bool IsNavigationOnlyHeading(const TDoc& Doc, std::int32_t Index);
// A picture that may be a cover: it is fitted to the page, or shown larger
// than 199 pixels both ways at 96 dpi.
bool IsCoverCandidate(const TDocObject& Object);
// The book's cover and its paragraph (Par -1 and nil for none). With the
// bookmark "_ebook_cover": the picture at its start when its range is not
// empty and its paragraph holds one character. Without it: the picture of a
// one-character first paragraph (the second after a navigation-only heading)
// outside a table, when it is a candidate.
TDocObject* FindBookCover(TDoc& Doc, std::int32_t& Par);
// The candidates of the main text outside tables, in order, at most
// MaxAvailableCovers; the book's cover is marked current (and appended when
// it is no candidate).
std::vector<TAvailableCover> FindAvailableCovers(TDoc& Doc);
