// Reading comma-separated addresses and laying their fields out on lines.
#include "printing/CsvAddresses.h"

#include <algorithm>

#include "platform/nls/CodePages.h"

namespace {

// Turns the bytes of a comma-separated file into address entries. DecodeCsvText gives the text,
// and ReadCsvTable splits it through SplitCsvText into field names and rows. A layout then comes
// from InitialCsvLayout or CheckedCsvLayout and can be rearranged by DropCsvField; its Selection
// and Template run in parallel, one digit per field. CsvAddresses asks CsvRowUse which rows count
// and builds an entry from each of those. Fields are looked up by name at each use, so a layout
// holds no column numbers.
const char16_t* const EnglishSet[] = {u"Name",      u"Home Street", u"Home City", u"Home Postal Code",
                                      u"Home State", u"Home Country/Region"};
const char16_t* const FrenchSet[] = {u"Nom", u"Rue (domicile)", u"Code postal (domicile)", u"Ville (domicile)",
                                     u"Pays/r\u00E9gion (domicile)"};
// This column only helps to recognise the French file: it must be present, but it is not among the
// selected fields.
const char16_t* const FrenchRequired = u"D\u00E9partement (domicile)";

bool hasField(const TCsvTable& Table, std::u16string_view Name) {
  return std::find(Table.FieldNames.begin(), Table.FieldNames.end(), Name) != Table.FieldNames.end();
}

// Accepts one digit per field, '0' to '5', never decreasing. The first digit need not be '0': "12"
// passes, and CsvAddressText drops the empty line this puts in front.
bool validTemplate(const std::string& Template, std::size_t Count) {
  if (Template.size() != Count) return false;
  char before = '0';
  for (char c : Template) {
    if (c < before || c > '5') return false;
    before = c;
  }
  return true;
}

std::u16string numberText(std::size_t N) {
  const std::string s = std::to_string(N);
  return std::u16string(s.begin(), s.end());
}

// The result refers into Table or to the shared empty string, so it must not outlive a change to
// Table. When two columns have the same name, the first one is read.
const std::u16string& valueOf(const TCsvTable& Table, std::size_t Row, const std::u16string& Name) {
  static const std::u16string empty;
  const auto it = std::find(Table.FieldNames.begin(), Table.FieldNames.end(), Name);
  if (it == Table.FieldNames.end() || Row >= Table.Rows.size()) return empty;
  const std::size_t column = static_cast<std::size_t>(it - Table.FieldNames.begin());
  return column < Table.Rows[Row].size() ? Table.Rows[Row][column] : empty;
}

// A value's line breaks (from a quoted value) as LF alone.
std::u16string oneBreakKind(const std::u16string& Value) {
  std::u16string out;
  for (std::size_t i = 0; i < Value.size(); ++i) {
    if (Value[i] == u'\r') {
      out += u'\n';
      if (i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
    } else {
      out += Value[i];
    }
  }
  return out;
}

}  // namespace

std::u16string DecodeCsvText(std::string_view Bytes) {
  // The UTF-16 marks are tested first because neither FF nor FE can occur in valid UTF-8;
  // DecodeAddressText would take such a file for ANSI text.
  if (Bytes.size() >= 2 && (Bytes.substr(0, 2) == "\xFF\xFE" || Bytes.substr(0, 2) == "\xFE\xFF")) {
    const bool little = Bytes[0] == '\xFF';
    std::u16string text;
    text.reserve(Bytes.size() / 2);
    // Starts after the mark; an odd byte at the end is ignored.
    for (std::size_t i = 2; i + 1 < Bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(Bytes[i]), b = static_cast<unsigned char>(Bytes[i + 1]);
      text.push_back(static_cast<char16_t>(little ? a | b << 8 : b | a << 8));
    }
    return text;
  }
  return DecodeAddressText(Bytes);
}

bool SplitCsvText(std::u16string_view Text, char16_t ListSeparator, std::vector<std::vector<std::u16string>>& Lines,
                  std::int32_t& OpenLine) {
  Lines.clear();
  OpenLine = 0;
  std::vector<std::u16string> line;
  std::u16string value;
  bool lineHasContent = false;  // a value, a separator or a quote: the line is not empty
  std::int32_t lineNumber = 1;
  const auto isSeparator = [&](char16_t c) { return c == u',' || c == u';' || c == ListSeparator; };
  // Closes the line with its last value, which may be empty: "a," gives "a" and "". A line holding
  // just a separator therefore counts as two empty values, while an empty line adds nothing.
  const auto endLine = [&] {
    if (lineHasContent) {
      line.push_back(std::move(value));
      Lines.push_back(std::move(line));
    }
    line.clear();
    value.clear();
    lineHasContent = false;
  };
  std::size_t i = 0;
  while (i < Text.size()) {
    const char16_t c = Text[i];
    // A quote opens a quoted value only while the value is still empty; in 5"x it is an ordinary
    // character.
    if (c == u'"' && value.empty()) {
      // A quoted value: to the closing quote, a doubled quote standing for one.
      const std::int32_t opened = lineNumber;
      lineHasContent = true;
      ++i;
      for (;;) {
        if (i >= Text.size()) {
          OpenLine = opened;
          Lines.clear();
          return false;
        }
        const char16_t q = Text[i++];
        if (q == u'"') {
          if (i < Text.size() && Text[i] == u'"') {
            value.push_back(u'"');
            ++i;
            continue;
          }
          break;
        }
        // Counts CR LF once, at its LF, and a lone CR or LF as one break, so that OpenLine stays
        // right after values that span lines.
        if (q == u'\n' || (q == u'\r' && !(i < Text.size() && Text[i] == u'\n'))) ++lineNumber;
        value.push_back(q);
      }
      continue;  // what follows the closing quote up to a separator is kept as written
    }
    ++i;
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i < Text.size() && Text[i] == u'\n') ++i;
      ++lineNumber;
      endLine();
    } else if (isSeparator(c)) {
      line.push_back(std::move(value));
      value.clear();
      lineHasContent = true;
    } else {
      value.push_back(c);
      lineHasContent = true;
    }
  }
  // Stores a last line that has no line break; after a final break there is no content left and
  // nothing is added.
  endLine();
  return true;
}

TCsvReadResult ReadCsvTable(std::u16string_view Text, char16_t ListSeparator, TCsvTable& Table,
                            std::int32_t& OpenLine) {
  // Cleared first, so a failed read leaves an empty table.
  Table = TCsvTable{};
  std::vector<std::vector<std::u16string>> lines;
  if (!SplitCsvText(Text, ListSeparator, lines, OpenLine)) return TCsvReadResult::OpenQuote;
  if (lines.size() < 2 || lines[0].size() < 2) return TCsvReadResult::NotValid;
  Table.FieldNames = std::move(lines[0]);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    std::vector<std::u16string>& row = lines[r];
    // Short rows are only padded; a longer row keeps its extra values, which no field name
    // reaches.
    if (row.size() < Table.FieldNames.size()) row.resize(Table.FieldNames.size());
    Table.Rows.push_back(std::move(row));
  }
  return TCsvReadResult::Ok;
}

// For six fields the middle digits are 1, 1, 2, 2 and the last is 2 + 1, giving "011223". A single
// field gives "0", and no fields an empty template.
std::string CheckedFieldsTemplate(std::size_t Count) {
  std::string t;
  for (std::size_t i = 0; i < Count; ++i) {
    int digit = 0;
    if (i == 0)
      digit = 0;
    else if (i + 1 < Count)
      digit = static_cast<int>(std::min<std::size_t>(5, (i + 1) / 2));
    else
      digit = std::min(5, t.back() - '0' + 1);
    t.push_back(static_cast<char>('0' + digit));
  }
  return t;
}

TCsvLayout InitialCsvLayout(const TCsvTable& Table, const std::u16string& RememberedNames,
                            const std::string& RememberedTemplate) {
  TCsvLayout layout;
  // The remembered names, one a line.
  std::vector<std::u16string> names;
  std::size_t start = 0;
  // Runs one step past the end so that a last name without a line break is taken too. The empty
  // piece between CR and LF is skipped.
  for (std::size_t i = 0; i <= RememberedNames.size(); ++i) {
    if (i < RememberedNames.size() && RememberedNames[i] != u'\r' && RememberedNames[i] != u'\n') continue;
    if (i > start) names.emplace_back(RememberedNames.substr(start, i - start));
    start = i + 1;
  }
  // One name missing from the table rejects the whole remembered selection.
  const bool remembered =
      !names.empty() && std::all_of(names.begin(), names.end(), [&](const auto& n) { return hasField(Table, n); });
  if (remembered) {
    layout.Selection = std::move(names);
    if (validTemplate(RememberedTemplate, layout.Selection.size())) {
      layout.Template = RememberedTemplate;
    } else {
      // Without a usable template the fields go two to a line: five names give "00112".
      for (std::size_t i = 0; i < layout.Selection.size(); ++i)
        layout.Template.push_back(static_cast<char>('0' + std::min<std::size_t>(5, i / 2)));
    }
  } else if (std::all_of(std::begin(EnglishSet), std::end(EnglishSet), [&](auto n) { return hasField(Table, n); })) {
    layout.Selection.assign(std::begin(EnglishSet), std::end(EnglishSet));
    layout.Template = "011223";
  } else if (hasField(Table, FrenchRequired) &&
             std::all_of(std::begin(FrenchSet), std::end(FrenchSet), [&](auto n) { return hasField(Table, n); })) {
    layout.Selection.assign(std::begin(FrenchSet), std::end(FrenchSet));
    layout.Template = "01223";
  }
  return layout;
}

TCsvLayout CheckedCsvLayout(std::vector<std::u16string> Checked) {
  TCsvLayout layout;
  // Must come before the move, which takes the names out of Checked.
  layout.Template = CheckedFieldsTemplate(Checked.size());
  layout.Selection = std::move(Checked);
  return layout;
}

void DropCsvField(TCsvLayout& Layout, std::size_t Dragged, std::int32_t DropRow, std::int32_t DropCount) {
  if (Dragged >= Layout.Selection.size() || Layout.Template.size() != Layout.Selection.size()) return;
  DropRow = std::clamp(DropRow, 0, CsvAddressLines - 1);
  const char row = static_cast<char>('0' + DropRow);
  if (Layout.Template[Dragged] == row) {
    // Its place among the boxes of its own line.
    std::int32_t place = 0;
    for (std::size_t i = 0; i < Dragged; ++i) place += Layout.Template[i] == row;
    // DropCount was counted with the dragged box still in place; once that box is removed, the
    // boxes after it move up by one.
    if (place < DropCount) --DropCount;
  }
  std::u16string field = std::move(Layout.Selection[Dragged]);
  Layout.Selection.erase(Layout.Selection.begin() + static_cast<std::ptrdiff_t>(Dragged));
  Layout.Template.erase(Dragged, 1);
  // DropCount never reaches past the boxes of the line (the template stays in order).
  const auto onRow = std::count(Layout.Template.begin(), Layout.Template.end(), row);
  DropCount = static_cast<std::int32_t>(std::clamp<std::ptrdiff_t>(DropCount, 0, onRow));
  // With no box on this line or below it, the field goes to the end.
  std::size_t at = Layout.Template.size();
  for (std::size_t i = 0; i < Layout.Template.size(); ++i)
    if (Layout.Template[i] >= row) {
      at = i + static_cast<std::size_t>(DropCount);
      break;
    }
  Layout.Selection.insert(Layout.Selection.begin() + static_cast<std::ptrdiff_t>(at), std::move(field));
  Layout.Template.insert(Layout.Template.begin() + static_cast<std::ptrdiff_t>(at), row);
  while (!Layout.Template.empty() && Layout.Template[0] != '0')
    for (char& c : Layout.Template) --c;
}

std::u16string CsvAddressText(const TCsvTable& Table, const TCsvLayout& Layout, std::size_t Row) {
  const std::size_t n = std::min(Layout.Selection.size(), Layout.Template.size());
  if (n == 0) return {};
  std::u16string text(static_cast<std::size_t>(std::max(0, Layout.Template[0] - '0')), u'\n');
  text += oneBreakKind(valueOf(Table, Row, Layout.Selection[0]));
  for (std::size_t i = 1; i < n; ++i) {
    const int step = Layout.Template[i] - Layout.Template[i - 1];
    // The first break ends the current line, and each further one makes a line of one space, which
    // survives the removal of empty lines below. Template "03" thus puts two such lines between
    // its two values.
    for (int k = 0; k < step; ++k) text += k == 0 ? u"\n" : u" \n";
    const std::u16string value = oneBreakKind(valueOf(Table, Row, Layout.Selection[i]));
    // The breaks are already written, so an empty value still moves on to its line.
    if (value.empty()) continue;
    if (!text.empty() && text.back() != u'\n' && text.back() != u' ') text += u' ';
    text += value;
  }
  // Lines without text go; a line of one space stays.
  std::u16string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\n') continue;
    if (i > start) {
      out.append(text, start, i - start);
      out += u"\r\n";
    }
    start = i + 1;
  }
  return out;
}

TEnvAddress CsvAddressEntry(const TCsvTable& Table, const TCsvLayout& Layout, std::size_t Row) {
  TEnvAddress entry;
  entry.Address = CsvAddressText(Table, Layout, Row);
  while (!entry.Address.empty() && (entry.Address.back() == u'\r' || entry.Address.back() == u'\n'))
    entry.Address.pop_back();
  // For a one-line address nothing is found, and the substr below takes the whole text.
  const std::size_t end = entry.Address.find(u'\r');
  entry.Name = entry.Address.substr(0, end);
  // Uses the row's place in the table, so row 0 becomes "Address 1".
  if (entry.Address.empty()) entry.Name = u"Address " + numberText(Row + 1);
  if (entry.Name.size() > MaxAddressNameLength) entry.Name.resize(MaxAddressNameLength);
  if (entry.Address.size() > MaxAddressLength) entry.Address.resize(MaxAddressLength);
  return entry;
}

TCsvRowUse CsvRowUse(const TCsvTable& Table, const TCsvLayout& Layout) {
  TCsvRowUse use;
  use.HasData.assign(Table.Rows.size(), true);
  // With fewer than four fields all rows stay marked as having data, and the sample is row 0.
  if (Layout.Selection.size() < 4) return use;
  bool any = false, missing = false;
  for (std::size_t r = 0; r < Table.Rows.size(); ++r) {
    bool data = false;
    for (const std::u16string& name : Layout.Selection) data = data || !valueOf(Table, r, name).empty();
    use.HasData[r] = data;
    any = any || data;
    missing = missing || !data;
  }
  // Set only for a mix of empty and filled rows. If all rows are empty it stays false, and
  // CsvAddresses keeps them all as "Address N" entries.
  use.SomeRowsEmpty = missing && any;
  const auto first = std::find(use.HasData.begin(), use.HasData.end(), true);
  // The first row with data, or 0 when there is none.
  use.SampleRow = first == use.HasData.end() ? 0 : static_cast<std::size_t>(first - use.HasData.begin());
  return use;
}

// Entries keep the order of the rows and may share a name, since MergeAddresses is not called
// here.
TEnvAddressList CsvAddresses(const TCsvTable& Table, const TCsvLayout& Layout) {
  const TCsvRowUse use = CsvRowUse(Table, Layout);
  TEnvAddressList list;
  for (std::size_t r = 0; r < Table.Rows.size(); ++r)
    if (use.HasData[r] || !use.SomeRowsEmpty) list.push_back(CsvAddressEntry(Table, Layout, r));
  return list;
}
