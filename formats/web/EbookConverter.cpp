// The outside e-book converter: found, given its arguments, started.
#include "formats/web/EbookConverter.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/settings/OptionsHolder.h"
#include "core/ui/Folders.h"
#include "platform/shell/Shell.h"

namespace {

// Looks for the converter in the install folder first and then in the data folder, and splits the
// command line of the options into arguments for it. RunKindleGen ties the steps together: with no
// converter it stops before making arguments, otherwise the program's path leads the vector.
constexpr const char* ConverterName = "kindlegen";

bool isProgram(const std::string& Path) {
  struct stat st {};
  // A folder can pass the execute test too, so the file must also be a regular one.
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindEbookConverter() {
  std::string folder = GetProgramInstallFolder();
  AddTrailingBackslash(folder);
  if (!folder.empty() && isProgram(folder + ConverterName)) return folder + ConverterName;
  std::string data;
  GetProgramFolder(3, data);
  if (!data.empty() && isProgram(data + ConverterName)) return data + ConverterName;
  return std::string();
}

std::vector<std::string> EbookConverterArguments(const std::string& CmdLine, const std::string& Book) {
  std::vector<std::string> args;
  std::string arg;
  // any tells a quoted empty argument from plain blanks: a pair of quotes gives one empty
  // argument, two blanks in a row give none.
  bool inQuotes = false, any = false;
  auto finish = [&]() {
    if (!any) return;
    // "%1" becomes the book here, after splitting: its name is one argument.
    std::string out;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      // Only arg is scanned, not the inserted Book, so a %1 inside the book's name stays as it is.
      if (arg.compare(i, 2, "%1") == 0) {
        out += Book;
        ++i;
      } else {
        out += arg[i];
      }
    }
    args.push_back(out);
    arg.clear();
    any = false;
  };
  for (char c : CmdLine) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      finish();
    } else {
      arg += c;
      any = true;
    }
  }
  finish();
  return args;
}

bool RunKindleGen(const std::string& EpubFile) {
  const std::string converter = FindEbookConverter();
  if (converter.empty()) return false;
  std::vector<std::string> argv = {converter};
  for (std::string& a : EbookConverterArguments(GetKindlegenCmdLine(), EpubFile)) argv.push_back(std::move(a));
  return SpawnProgram(argv, std::string()) == 0;
}
