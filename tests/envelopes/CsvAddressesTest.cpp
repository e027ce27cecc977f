// Addresses from comma-separated files: splitting with quotes, the layouts an
// import starts with, checking fields, dragging them to other lines, and the
// address text of a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/nls/CodePages.h"
#include "printing/CsvAddresses.h"

namespace {

// The values of every line as "a|b|c", lines joined by " / "; or "open at N".
std::string split(const std::string& Text) {
  std::vector<std::vector<std::u16string>> lines;
  std::int32_t open = 0;
  if (!SplitCsvText(Utf8ToWide(Text), u',', lines, open)) return "open at " + std::to_string(open);
  std::string s;
  for (const auto& line : lines) {
    std::string l;
    for (std::size_t i = 0; i < line.size(); ++i) l += (i ? "|" : "") + WideToUtf8(line[i]);
    s += (s.empty() ? "" : " / ") + l;
  }
  return s;
}

TCsvTable table(const std::string& Text) {
  TCsvTable t;
  std::int32_t open = 0;
  EXPECT_EQ(ReadCsvTable(Utf8ToWide(Text), u',', t, open), TCsvReadResult::Ok) << Text;
  return t;
}

std::string address(const TCsvTable& Table, const TCsvLayout& Layout, std::size_t Row) {
  std::string a = WideToUtf8(CsvAddressText(Table, Layout, Row));
  for (std::size_t p; (p = a.find("\r\n")) != std::string::npos;) a.replace(p, 2, "|");
  return a;
}

TCsvLayout layout(std::vector<std::u16string> Names, std::string Template) {
  return TCsvLayout{std::move(Names), std::move(Template)};
}

std::string names(const TCsvLayout& L) {
  std::string s;
  for (const auto& n : L.Selection) s += WideToUtf8(n);
  return s + " " + L.Template;
}

}  // namespace

TEST(CsvAddressesTest, Splitting) {
  struct TCase {
    const char* Text;
    const char* Lines;
  } const cases[] = {
      {"a,b;c\r\nd", "a|b|c / d"},
      {"a,b\r\n\r\n\nc,d\r\n", "a|b / c|d"},
      {"\"Smith, John\",12 Main St", "Smith, John|12 Main St"},
      {"\"12 Main St; Apt 4\",x", "12 Main St; Apt 4|x"},
      {"\"say \"\"hi\"\"\",b", "say \"hi\"|b"},
      {"\"two\r\nlines\",b\r\nc", "two\r\nlines|b / c"},
      {"a\"b\",c", "a\"b\"|c"},  // a quote inside a value is text
      {"\"\",b", "|b"},
      {",", "|"},
      {"a,\"open\r\nb\r\n", "open at 1"},
      {"x\r\ny\r\n\"still open,z", "open at 3"},
  };
  for (const TCase& c : cases) EXPECT_EQ(split(c.Text), c.Lines) << c.Text;
}

TEST(CsvAddressesTest, TheLocaleListSeparatorAlsoSeparates) {
  std::vector<std::vector<std::u16string>> lines;
  std::int32_t open = 0;
  ASSERT_TRUE(SplitCsvText(u"a\tb,c", u'\t', lines, open));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 3u);
}

TEST(CsvAddressesTest, FilesThatAreNotValid) {
  for (const char* text : {"Name,Street\r\n", "Name\r\nJohn\r\n", "", "\r\n\r\n"}) {
    TCsvTable t;
    std::int32_t open = 0;
    EXPECT_EQ(ReadCsvTable(Utf8ToWide(text), u',', t, open), TCsvReadResult::NotValid) << text;
  }
  TCsvTable t;
  std::int32_t open = 0;
  EXPECT_EQ(ReadCsvTable(u"a,b\r\n\"c,d", u',', t, open), TCsvReadResult::OpenQuote);
  EXPECT_EQ(open, 2);
}

TEST(CsvAddressesTest, TextEncodings) {
  EXPECT_EQ(DecodeCsvText("\xEF\xBB\xBFN\xC3\xA9"), u"N\u00E9");
  EXPECT_EQ(DecodeCsvText("N\xC3\xA9"), u"N\u00E9");
  EXPECT_EQ(DecodeCsvText("N\xE9"), u"N\u00E9");
  EXPECT_EQ(DecodeCsvText(std::string("\xFF\xFEN\0\xE9\0", 6)), u"N\u00E9");
  EXPECT_EQ(DecodeCsvText(std::string("\xFE\xFF\0N\0\xE9", 6)), u"N\u00E9");
}

TEST(CsvAddressesTest, TheEnglishHeaderInAnyMixOfSeparators) {
  const TCsvTable t = table(
      "Name;Home Street,Home City;Home Postal Code,Home State;Home Country/Region;E-mail\r\n"
      "John Smith,12 Main St;Springfield,12345;IL,USA,john@example.com\r\n");
  const TCsvLayout l = InitialCsvLayout(t, u"", "");
  EXPECT_EQ(l.Template, "011223");
  EXPECT_EQ(l.Selection.size(), 6u);
  EXPECT_EQ(address(t, l, 0), "John Smith|12 Main St Springfield|12345 IL|USA|");
}

TEST(CsvAddressesTest, TheFrenchSet) {
  const std::string header =
      "Nom,Rue (domicile),Ville (domicile),Code postal (domicile),Pays/r\xC3\xA9gion (domicile)";
  const TCsvTable t = table(header + ",D\xC3\xA9partement (domicile)\r\nDupont,1 rue Haute,Paris,75001,France,75\r\n");
  const TCsvLayout l = InitialCsvLayout(t, u"", "");
  EXPECT_EQ(names(l), "NomRue (domicile)Code postal (domicile)Ville (domicile)Pays/r\xC3\xA9gion (domicile) 01223");
  EXPECT_EQ(address(t, l, 0), "Dupont|1 rue Haute|75001 Paris|France|");
  // Without the department column the French set is not recognised.
  EXPECT_TRUE(InitialCsvLayout(table(header + "\r\nx\r\n"), u"", "").Selection.empty());
}

TEST(CsvAddressesTest, RememberedLayouts) {
  const TCsvTable t = table("A,B,C,D\r\n1,2,3,4\r\n");
  EXPECT_EQ(names(InitialCsvLayout(t, u"C\r\nA", "01")), "CA 01");
  EXPECT_EQ(names(InitialCsvLayout(t, u"C\r\nA\r\nB", "010")), "CAB 001");  // a decreasing template is rebuilt
  EXPECT_EQ(names(InitialCsvLayout(t, u"C\r\nA\r\nB", "0123")), "CAB 001");
  EXPECT_EQ(names(InitialCsvLayout(t, u"C\r\nX", "01")), " ");  // a name the file lacks
}

TEST(CsvAddressesTest, CheckedFieldsTemplates) {
  struct TCase {
    std::size_t Count;
    const char* Template;
  } const cases[] = {{0, ""}, {1, "0"}, {2, "01"}, {3, "012"}, {4, "0112"}, {6, "011223"},
                     {12, "011223344555"}, {14, "01122334455555"}};
  for (const TCase& c : cases) EXPECT_EQ(CheckedFieldsTemplate(c.Count), c.Template) << c.Count;
}

TEST(CsvAddressesTest, AddressTexts) {
  const TCsvTable t = table("A,B,C,D\r\nJohn,,Main St,\r\n,,,\r\n");
  struct TCase {
    const char* Template;
    std::size_t Row;
    const char* Address;
  } const cases[] = {
      {"0000", 0, "John Main St|"},
      {"0123", 0, "John|Main St|"},  // an empty value leaves no blank line
      {"0035", 0, "John| | |Main St| |"},  // skipped lines hold a space
      {"1111", 0, "John Main St|"},  // leading breaks vanish
      {"0123", 1, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(address(t, layout({u"A", u"B", u"C", u"D"}, c.Template), c.Row), c.Address) << c.Template;
}

TEST(CsvAddressesTest, EmptyRowsAndNames) {
  // Three fields: every row counts, an empty one is named by its row.
  const TCsvTable three = table("A,B,C\r\nJohn,x,y\r\n,,\r\n");
  const TEnvAddressList list = CsvAddresses(three, layout({u"A", u"B", u"C"}, "012"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, u"John");
  EXPECT_EQ(list[0].Address, u"John\r\nx\r\ny");
  EXPECT_EQ(list[1].Name, u"Address 2");
  // Four fields: rows without data are skipped while some have data.
  const TCsvTable four = table("A,B,C,D\r\n,,,\r\nJane,1,2,3\r\n");
  const TCsvLayout l = layout({u"A", u"B", u"C", u"D"}, "0123");
  const TCsvRowUse use = CsvRowUse(four, l);
  EXPECT_TRUE(use.SomeRowsEmpty);
  EXPECT_EQ(use.SampleRow, 1u);
  ASSERT_EQ(CsvAddresses(four, l).size(), 1u);
  EXPECT_EQ(CsvAddresses(four, l)[0].Name, u"Jane");
  // No row with data: every row is imported.
  EXPECT_EQ(CsvAddresses(table("A,B,C,D\r\n,,,\r\n,,,\r\n"), l).size(), 2u);
}

TEST(CsvAddressesTest, Drops) {
  struct TCase {
    const char* Template;
    std::size_t Dragged;
    std::int32_t Row, Count;
    const char* Result;
  } const cases[] = {
      // Below all others: appended there.
      {"0112", 1, 5, 0, "ACDB 0125"},
      // The only field of line 0 moved down: lines renumbered from 0.
      {"0112", 0, 3, 0, "BCDA 0012"},
      {"0112", 0, 1, 1, "BACD 0001"},
      // Within its own line, after the other field.
      {"0112", 1, 1, 2, "ACBD 0112"},
      // To the front of another line.
      {"0112", 3, 1, 0, "ADBC 0111"},
      // Line 0 after the first field.
      {"0112", 2, 0, 1, "ACBD 0012"},
  };
  for (const TCase& c : cases) {
    TCsvLayout l = layout({u"A", u"B", u"C", u"D"}, c.Template);
    DropCsvField(l, c.Dragged, c.Row, c.Count);
    EXPECT_EQ(names(l), c.Result) << c.Template << " " << c.Dragged << " to " << c.Row << "/" << c.Count;
  }
}
