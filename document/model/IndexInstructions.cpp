// The XE and INDEX instructions written from the index dialogs' choices.
#include "document/model/IndexInstructions.h"

#include <algorithm>

#include "platform/nls/CodePages.h"

namespace {

// The outer quotes are added after escaping, so they stay plain delimiters while the text between
// them is escaped.
std::u16string quoted(std::u16string_view Text) {
  std::u16string escaped;
  EscapeFieldArgument(Text, escaped);
  return u"\"" + escaped + u"\"";
}

// Digits and a minus sign are ASCII, so widening char by char is exact.
std::u16string decimal(std::int32_t Value) {
  const std::string s = std::to_string(Value);
  return std::u16string(s.begin(), s.end());
}

bool isBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\u00A0'; }

}  // namespace

void BuildXEInstruction(const TXEOptions& Options, TXEReference Reference, std::u16string& Instruction) {
  Instruction = u"XE " + quoted(Options.Text);
  if (Reference == xrCrossReference) {
    Instruction += u" \\t " + quoted(Options.SeeAlso);
  } else if (Reference == xrPageRange) {
    // The bookmark is a byte string, read as code page 1252 before it is quoted.
    Instruction += u" \\r " + quoted(AnsiToWide(Options.Bookmark, 1252));
  }
  if (Options.Bold) Instruction += u" \\b";
  if (Options.Italic) Instruction += u" \\i";
}

bool IsValidIndexEntryText(std::u16string_view Text) {
  std::u16string packed;
  for (char16_t c : Text)
    if (!isBlank(c)) packed.push_back(c);
  // Empty or all-blank text passes. Blanks went first, so "a: :b" is seen as "a::b" and fails
  // below.
  if (packed.empty()) return true;
  return packed.front() != u':' && packed.back() != u':' && packed.find(u"::") == std::u16string::npos;
}

void BuildIndexInstruction(const TIndexOptions& Options, bool ColumnsAllowed, std::u16string& Instruction) {
  Instruction = u"INDEX";
  // A count of 0 or less writes no switch, and 7 is written as 4.
  if (ColumnsAllowed && Options.ColumnCount > 0)
    Instruction += u" \\c \"" + decimal(std::clamp(Options.ColumnCount, 1, 4)) + u"\"";
  if (Options.Headings) Instruction += u" \\h \"A\"";
  // Run-in wins: with both options set, no tab or leader is written.
  if (Options.RunIn) {
    Instruction += u" \\r";
  } else if (Options.TabPageNumbers) {
    Instruction += u" \\e \"\t\" \\y";
    // Leader 0 gives "1"; 3 and above give "4", which keeps the code to one digit.
    Instruction += static_cast<char16_t>(u'1' + std::min<int>(Options.TabLeader, 3));
  }
  Instruction += u" \\z \"" + decimal(Options.Language) + u"\"";
}
