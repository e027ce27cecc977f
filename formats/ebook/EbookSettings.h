#pragma once
// What the e-book writer and its dialogs share: the metadata and option
// flags of a book, and what the dialogs check and keep: publication dates, margin texts,
// and the metadata of a book as the records the program remembers per
// document (a 3-character tag, a 32-bit little-endian byte length and the
// UTF-16 text, one record per non-empty field in field order).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


// The book's metadata, all optional except the title.
struct TSaveDocAsEbook_Options {
  std::u16string Title, Author, Subject, Description, Publisher, Identifier, Coverage, Rights, Price, Date;
};

// Load/save option flags of the e-book writer.
constexpr std::uint16_t lsEbookPageMargins = 0x400;      // write the page margins (@page)
constexpr std::uint16_t lsEbookContinuousNotes = 0x800;  // number notes through the book
constexpr std::uint16_t lsEbookEncloseNoteRefs = 0x1000; // "{1}" instead of "1"

// The record tags of the ten metadata fields, in field order.
extern const char* const EbookMetaTags[10];

// "YYYY", "YYYY-MM" or "YYYY-MM-DD" with a year 1-9999, a month 1-12 and a
// day 1-31 (not checked against the month's length).
bool IsValidEbookDate(std::u16string_view Date);
// A margin text: a number of at least 0 with "." or "," as separator.
bool IsValidMarginText(std::string_view Text);
// The text as stored: every "," replaced by ".".
std::string StoredMarginText(std::string_view Text);

std::vector<std::uint8_t> EncodeEbookRecords(const TSaveDocAsEbook_Options& Options);
// Fills the fields whose records the data holds; records of other tags are
// skipped by their length, a damaged tail is ignored. With PublisherAndRights
// only those two fields are taken over.
void DecodeEbookRecords(const std::vector<std::uint8_t>& Data, TSaveDocAsEbook_Options& Options,
                     bool PublisherAndRights = false);
