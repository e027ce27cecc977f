#pragma once
// Address books: text files of named addresses ("*.txt" in the address book
// folder). An entry is a name line followed by its address lines; entries are
// separated by one empty line. Books are written as UTF-8 with CR LF line
// ends, through a temporary file that replaces the book only when it is
// complete; they are read as UTF-8 when the bytes are valid UTF-8 (a byte
// order mark is skipped), else as text in the ANSI code page, so books
// written by older versions still read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One entry: a name and an address whose lines are separated by CR LF.
struct TEnvAddress {
  std::u16string Name;
  std::u16string Address;
};
using TEnvAddressList = std::vector<TEnvAddress>;

constexpr std::size_t MaxAddressNameLength = 128, MaxAddressLength = 512;

// The text of a file read as UTF-8 (BOM skipped) when it is valid UTF-8, else
// in the ANSI code page.
std::u16string DecodeAddressText(std::string_view Bytes);

// Parses the text of a book into List (replacing it): empty lines are
// skipped, a non-empty line starts an entry and is its name, the lines up to
// the next empty line its address; names are cut to 128 and addresses to 512
// characters; an entry without a name or an address is dropped. The list is
// merged (MergeAddresses).
void ParseAddressBook(std::u16string_view Text, TEnvAddressList& List);
// Reads the book at FileName into List; a missing file gives no entries.
// False with Error (a readable reason) when the file exists but cannot be read.
bool ReadAddressBook(const std::string& FileName, TEnvAddressList& List, std::string* Error = nullptr);

// The book's bytes: each entry's name and address lines, an empty line
// between entries; an empty line inside an address is not written.
std::string FormatAddressBook(const TEnvAddressList& List);
// Replaces the book with List; false with Error when it cannot be written,
// and then the old book is untouched.
bool WriteAddressBook(const std::string& FileName, const TEnvAddressList& List, std::string* Error = nullptr);

// Keeps names unique (compared by the user's locale without regard to case):
// an entry equal to a kept one in name and address (ignoring case) is
// dropped; one whose name is taken with another address is renamed to
// "base (k)" with the smallest free k from 2 upward (base: the name without a
// final " (n)"). The list ends sorted by name.
void MergeAddresses(TEnvAddressList& List);

// An address as the address editor stores it: every empty line but the last
// becomes a single space, so the address reads back whole.
std::u16string KeepBlankAddressLines(std::u16string_view Address);

// The names compared as the books compare them (locale, ignoring case).
int CompareAddressNames(std::u16string_view A, std::u16string_view B);
