// Address books: the file read and written, names kept unique, and books
// written so that a failure never cuts one short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <string>

#include "platform/nls/CodePages.h"
#include "printing/AddressBook.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The entries as "Name=Address" with "|" for line breaks, joined by "; ".
std::string show(const TEnvAddressList& List) {
  std::string s;
  for (const TEnvAddress& e : List) {
    std::string address = WideToUtf8(e.Address);
    for (std::size_t p; (p = address.find("\r\n")) != std::string::npos;) address.replace(p, 2, "|");
    s += (s.empty() ? "" : "; ") + WideToUtf8(e.Name) + "=" + address;
  }
  return s;
}

std::string parse(const std::string& Text) {
  TEnvAddressList list;
  ParseAddressBook(Utf8ToWide(Text), list);
  return show(list);
}

void writeBytes(const fs::path& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

std::string readBytes(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(AddressBookTest, ReadingAndMerging) {
  struct TCase {
    const char* Text;
    const char* Entries;
  } const cases[] = {
      {"", ""},
      {"Home\r\nA\r\nB\r\n", "Home=A|B"},
      {"\r\n\r\nHome\nA\n\n\nWork\nB", "Home=A; Work=B"},
      // Names clash: numbered from 2, in sorted order.
      {"Home\r\nA\r\n\r\nHome\r\nB\r\n", "Home=A; Home (2)=B"},
      {"Home\r\nA\r\n\r\nHome\r\nB\r\n\r\nHome\r\nC\r\n", "Home=A; Home (2)=B; Home (3)=C"},
      // Equal entries collapse, ignoring case.
      {"Home\r\nMain St\r\n\r\nhome\r\nMAIN ST\r\n", "Home=Main St"},
      {"Home\r\nA\r\n\r\nHOME\r\nB\r\n", "Home=A; HOME (2)=B"},
      // A clashing numbered name gets the next free number of its base.
      {"Smith\r\nA\r\n\r\nSmith (2)\r\nB\r\n\r\nSmith (2)\r\nC\r\n", "Smith=A; Smith (2)=B; Smith (3)=C"},
      {"(2)\r\nA\r\n\r\n(2)\r\nB\r\n", "(2)=A; (2) (2)=B"},
      // A name without address lines is dropped.
      {"Lonely\r\n\r\nHome\r\nA\r\n", "Home=A"},
      {"Lonely", ""},
      // A line of one space keeps an address whole.
      {"Home\r\nA\r\n \r\nB\r\n", "Home=A| |B"},
  };
  for (const TCase& c : cases) EXPECT_EQ(parse(c.Text), c.Entries) << c.Text;
}

TEST(AddressBookTest, NamesAndAddressesAreCut) {
  const std::string name(200, 'n'), line(300, 'a');
  TEnvAddressList list;
  ParseAddressBook(Utf8ToWide(name + "\r\n" + line + "\r\n" + line + "\r\n"), list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name.size(), MaxAddressNameLength);
  EXPECT_EQ(list[0].Address.size(), MaxAddressLength);
  EXPECT_EQ(list[0].Address.substr(298, 6), u"aa\r\naa");
}

TEST(AddressBookTest, AnAddressTypedWithABlankLineComesBackWhole) {
  TEnvAddressList list{{u"Home", KeepBlankAddressLines(u"Jane Doe\r\n\r\n12 Main St\r\n")}};
  EXPECT_EQ(list[0].Address, u"Jane Doe\r\n \r\n12 Main St\r\n");
  TEnvAddressList back;
  ParseAddressBook(Utf8ToWide(FormatAddressBook(list)), back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Address, u"Jane Doe\r\n \r\n12 Main St");
}

TEST(AddressBookTest, TheFileLayout) {
  const TEnvAddressList list{{u"A", u"1\r\n2"}, {u"B", u"3\r\n\r\n4\r\n"}};
  EXPECT_EQ(FormatAddressBook(list), "A\r\n1\r\n2\r\n\r\nB\r\n3\r\n4\r\n");
}

TEST(AddressBookTest, EncodingsOnDisk) {
  const fs::path dir = testsupport::TempDir("address-books");
  // One book in cp1252 and in UTF-8 (with and without a byte order mark) reads alike.
  writeBytes(dir / "ansi.txt", "J\xFCrgen M\xFCller\r\nStra\xDF" "e 5\r\n");
  writeBytes(dir / "utf8.txt", "J\xC3\xBCrgen M\xC3\xBCller\r\nStra\xC3\x9F" "e 5\r\n");
  writeBytes(dir / "bom.txt", "\xEF\xBB\xBFJ\xC3\xBCrgen M\xC3\xBCller\r\nStra\xC3\x9F" "e 5\r\n");
  TEnvAddressList ansi, utf8, bom;
  ASSERT_TRUE(ReadAddressBook((dir / "ansi.txt").string(), ansi));
  ASSERT_TRUE(ReadAddressBook((dir / "utf8.txt").string(), utf8));
  ASSERT_TRUE(ReadAddressBook((dir / "bom.txt").string(), bom));
  EXPECT_EQ(show(ansi), "J\xC3\xBCrgen M\xC3\xBCller=Stra\xC3\x9F" "e 5");
  EXPECT_EQ(show(utf8), show(ansi));
  EXPECT_EQ(show(bom), show(ansi));

  // A name outside cp1252 survives a write.
  const TEnvAddressList greek{{u"\u0391\u03B8\u03AE\u03BD\u03B1", u"\u039F\u03B4\u03CC\u03C2 1\r\n\u0391\u03B8\u03AE\u03BD\u03B1"}};
  ASSERT_TRUE(WriteAddressBook((dir / "greek.txt").string(), greek));
  TEnvAddressList back;
  ASSERT_TRUE(ReadAddressBook((dir / "greek.txt").string(), back));
  EXPECT_EQ(show(back), show(greek));

  // A missing book reads as empty.
  TEnvAddressList none{{u"x", u"y"}};
  EXPECT_TRUE(ReadAddressBook((dir / "missing.txt").string(), none));
  EXPECT_TRUE(none.empty());
}

TEST(AddressBookTest, AFailedWriteKeepsTheBook) {
  const fs::path dir = testsupport::TempDir("address-books-full");
  const fs::path book = dir / "Home.txt";
  writeBytes(book, "Home\r\nA\r\n");
  // A file size limit makes the new book's write fail half way (as a full disk would).
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64;
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  const bool written = WriteAddressBook(book.string(), {{u"Other", std::u16string(400, u'x')}}, &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readBytes(book), "Home\r\nA\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file left
}
