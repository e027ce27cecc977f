#pragma once
// Addresses from a comma-separated file: the file read into field names and
// rows, the fields chosen and laid out on up to six address lines (a
// template of one digit per chosen field), and the address text of a row.
//
// Values follow the usual CSV quoting: a value that starts with a double
// quote runs to the closing quote and keeps separators, line breaks and
// doubled quotes (as one quote). Outside quotes ",", ";" and the locale's
// list separator all separate values. Empty lines are ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printing/AddressBook.h"

struct TCsvTable {
  std::vector<std::u16string> FieldNames;          // the values of the first line
  std::vector<std::vector<std::u16string>> Rows;   // the data rows, each padded to the field count
};

// The file's text: UTF-8 (with or without a byte order mark), UTF-16 with a
// byte order mark, else the ANSI code page.
std::u16string DecodeCsvText(std::string_view Bytes);

// Splits Text into lines of values with the separators "," ";" and
// ListSeparator. False when a quoted value is never closed; OpenLine is then
// the 1-based line on which it opened.
bool SplitCsvText(std::u16string_view Text, char16_t ListSeparator, std::vector<std::vector<std::u16string>>& Lines,
                  std::int32_t& OpenLine);

enum class TCsvReadResult { Ok, NotValid, OpenQuote };
// Reads the text into Table. NotValid: fewer than two lines, or a first line
// of fewer than two values.
TCsvReadResult ReadCsvTable(std::u16string_view Text, char16_t ListSeparator, TCsvTable& Table,
                            std::int32_t& OpenLine);

// The chosen fields and the address line of each ('0'..'5', never decreasing).
struct TCsvLayout {
  std::vector<std::u16string> Selection;
  std::string Template;
};
constexpr std::int32_t CsvAddressLines = 6;

// The template the checked fields get: "0" first, then min(5, (i + 1) / 2),
// the last one line below the one before (at most 5).
std::string CheckedFieldsTemplate(std::size_t Count);
// The layout an import starts with: the remembered names (one a line) and
// template when every name is a field; else the English or French built-in
// set when the file has its columns; else nothing.
TCsvLayout InitialCsvLayout(const TCsvTable& Table, const std::u16string& RememberedNames,
                            const std::string& RememberedTemplate);
// The layout after the check list changed: Checked are the checked field
// names in list order.
TCsvLayout CheckedCsvLayout(std::vector<std::u16string> Checked);
// Moves field Dragged to line DropRow (0-5) after DropCount boxes of that line.
void DropCsvField(TCsvLayout& Layout, std::size_t Dragged, std::int32_t DropRow, std::int32_t DropCount);

// The address text of row Row (0-based) as lines each ended by CR LF: fields
// of one line joined by spaces, empty values leaving no blank line, lines
// skipped by the template holding one space.
std::u16string CsvAddressText(const TCsvTable& Table, const TCsvLayout& Layout, std::size_t Row);
// Row Row as an entry: the address without its last line break, named by its
// first line, or "Address N" (N the 1-based row) when it is empty.
TEnvAddress CsvAddressEntry(const TCsvTable& Table, const TCsvLayout& Layout, std::size_t Row);

// Which rows hold data for the layout: with four or more fields a row has
// data when a chosen value is not empty; with fewer every row counts.
struct TCsvRowUse {
  std::vector<bool> HasData;
  bool SomeRowsEmpty = false;
  std::size_t SampleRow = 0;
};
TCsvRowUse CsvRowUse(const TCsvTable& Table, const TCsvLayout& Layout);
// The entries an import makes: every row, skipping those without data when some are empty.
TEnvAddressList CsvAddresses(const TCsvTable& Table, const TCsvLayout& Layout);
